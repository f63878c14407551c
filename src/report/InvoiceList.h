#pragma once

#include "data/ExportedInvoices.h"

class InvoiceTable;
class QIODevice;

// "Distinta delle fatture esportate": the PDF list of an export, A4
// portrait. Every page repeats the heading (the heading's description and
// sezionale, the period, the moment of the export, the export file's name)
// and the column titles, and ends with "Pagina n di m"; a row per invoice
// in the table's order (date, number with Apice, surname and name, tax code
// or else VAT number, fee, VAT, stamp duty, total, marks); after the last
// row the totals and the legend of the marks. Italian formats whatever the
// regional settings: dates dd/MM/yyyy, amounts with a decimal comma and €.
//
// Pages are painted one after the other and handed to the PDF writer as
// they end, so the memory stays that of a page however many invoices there
// are; the columns are laid out once. Fonts are embedded.
//
// Needs a QGuiApplication. Writes to an open device; raises TolmError when
// the painter cannot begin.
void writeInvoiceList(QIODevice &device, const ExportedInvoices &exported, const InvoiceTable &table);
