#pragma once

#include "platform/Money.h"
#include "records/ExportHistory.h"
#include "records/InvoiceChecks.h"
#include "records/InvoiceRecord.h"

#include <QString>

#include <vector>

// What the list of an export says of each invoice and of them all: the
// amounts as the export file writes them, the marks the grid gives, and
// the totals, which are the grid's summary line and the export file's own
// sums.

// The amounts of one invoice as the export writes them: the fee, the VAT
// (written only when above zero), the stamp duty (written only where the
// export writes its row), and the total as the grid shows it.
struct ListAmounts
{
    qint64 fee = 0;
    qint64 vat = 0;
    qint64 stampDuty = 0;
    qint64 total = 0;
};
ListAmounts listAmounts(const InvoiceRecord &record);

// The marks of the grid, one letter each, in this order: no tax code,
// invalid tax code, counted twice, protocol repeated, exported before.
enum ListMark { MarkNoTaxCode, MarkInvalidTaxCode, MarkDuplicate, MarkSameProtocol, MarkExported, MarkCount };
const char *markLetter(ListMark mark);
// The legend's words for a mark.
QString markMeaning(ListMark mark);
// The letters of a row's marks, e.g. "CE"; empty when it has none.
QString rowMarks(const InvoiceRecord &record, qsizetype row, const InvoiceChecks &checks,
                 const ExportHistory &earlier);

struct ListTotals
{
    qsizetype invoices = 0;
    AmountSum fee;
    AmountSum vat;
    AmountSum stampDuty;
    AmountSum total;
    // How many rows carry each mark: the grid's counts.
    qsizetype marks[MarkCount] = {};
};
ListTotals listTotals(const std::vector<InvoiceRecord> &records, const InvoiceChecks &checks,
                      const ExportHistory &earlier);
