/*
 * Derives what the list shows of each invoice and of them all: the amounts as the export writes
 * them, the letters of each row's marks and the overall totals. Row marks are gathered from the
 * record, the grid's checks and the export history as a bit set; the totals count the missing tax
 * codes from the records themselves and take the other counts from the checks and the history.
 */
#include "report/ListFigures.h"

#include "export/ExportText.h"

ListAmounts listAmounts(const InvoiceRecord &record)
{
    ListAmounts amounts;
    amounts.fee = record.importo;
    // Zero or negative VAT is listed as 0.
    amounts.vat = record.importoiva > 0 ? record.importoiva : 0;
    // A stamp duty that nearestWholeUnits turns into zero is listed as 0 even though the record
    // keeps its value.
    amounts.stampDuty = nearestWholeUnits(record.bollo) != 0 ? record.bollo : 0;
    amounts.total = record.totale();
    return amounts;
}

const char *markLetter(ListMark mark)
{
    // Indexed by ListMark: C, V, D, P and E in the enum's order.
    static const char *const letters[MarkCount] = {"C", "V", "D", "P", "E"};
    return letters[mark];
}

QString markMeaning(ListMark mark)
{
    switch (mark) {
    case MarkNoTaxCode: return QStringLiteral("senza C.F.");
    case MarkInvalidTaxCode: return QStringLiteral("C.F. non valido");
    case MarkDuplicate: return QStringLiteral("fattura doppia");
    case MarkSameProtocol: return QStringLiteral("protocollo ripetuto");
    case MarkExported: return QStringLiteral("già esportata in precedenza");
    case MarkCount: break;
    }
    // Reached only for MarkCount, which has no words.
    return {};
}

namespace {
// The marks of a row, bit i for ListMark i.
unsigned marksOf(const InvoiceRecord &record, qsizetype row, const InvoiceChecks &checks,
                 const ExportHistory &earlier)
{
    unsigned marks = 0;
    // The tests are independent, so a row can carry several marks: no tax code and exported before
    // set bits 0 and 4, which rowMarks writes as "CE".
    if (record.cf.isEmpty())
        marks |= 1u << MarkNoTaxCode;
    if (checks.taxCodeProblem(row) != TaxCodeProblem::None)
        marks |= 1u << MarkInvalidTaxCode;
    if (checks.duplicateOf(row) >= 0)
        marks |= 1u << MarkDuplicate;
    if (checks.sameProtocolAs(row) >= 0)
        marks |= 1u << MarkSameProtocol;
    if (earlier.exportOf(row))
        marks |= 1u << MarkExported;
    return marks;
}
} // namespace

QString rowMarks(const InvoiceRecord &record, qsizetype row, const InvoiceChecks &checks,
                 const ExportHistory &earlier)
{
    const unsigned marks = marksOf(record, row, checks, earlier);
    QString letters;
    // Letters always come out in ListMark's order, whatever order the tests found them in.
    for (int mark = 0; mark < MarkCount; ++mark) {
        if (marks & (1u << mark))
            letters += QLatin1String(markLetter(ListMark(mark)));
    }
    return letters;
}

ListTotals listTotals(const std::vector<InvoiceRecord> &records, const InvoiceChecks &checks,
                      const ExportHistory &earlier)
{
    ListTotals totals;
    // Every record counts, with or without marks.
    totals.invoices = qsizetype(records.size());
    for (size_t row = 0; row < records.size(); ++row) {
        const ListAmounts amounts = listAmounts(records[row]);
        totals.fee.add(amounts.fee);
        totals.vat.add(amounts.vat);
        totals.stampDuty.add(amounts.stampDuty);
        totals.total.add(amounts.total);
        // The only mark that depends on the record alone is counted here, row by row.
        if (records[row].cf.isEmpty())
            ++totals.marks[MarkNoTaxCode];
    }
    // The checks and the journal keep only the rows concerned: their counts
    // are the grid's.
    totals.marks[MarkInvalidTaxCode] = checks.invalidTaxCodeCount();
    totals.marks[MarkDuplicate] = checks.duplicateCount();
    totals.marks[MarkSameProtocol] = checks.sameProtocolCount();
    totals.marks[MarkExported] = earlier.exportedCount();
    return totals;
}
