/*
 * One title and one width in characters for each invoice-table column, in column order;
 * gridColumn() indexes the array directly, so the column must run from 0 to
 * InvoiceTable::ColumnCount − 1.
 */
#include "models/GridColumns.h"

#include "records/InvoiceTable.h"

#include <array>

namespace {
const std::array<GridColumn, InvoiceTable::ColumnCount> kColumns = {{
    {"Data", 10},
    {"Numero", 10},
    {"Apice", 8},
    {"Cognome", 30},
    {"Nome", 30},
    {"C.F.", 16},
    {"Importo", 10},
    {"Bollo", 10},
    {"Iva", 10},
    {"R.A.", 10},
    {"Totale", 10},
    {"P.Iva", 16},
    {"Descrizione", 30},
    {"indirizzo", 35},
    {"cap", 5},
    {"citta", 25},
    {"provincia", 2},
}};
} // namespace

const GridColumn &gridColumn(int column)
{
    return kColumns[size_t(column)];
}
