/*
 * Keeps the ordered records in m_records, with their checks and export history beside them. A
 * filling collects records in m_staging and only endFill() orders them into m_records, reusing the
 * earlier memory held in m_spare. Each change to the rows sits between aboutToReset() and reset(),
 * or between rowsAboutToBeAppended() and rowsAppended(). releaseRecords() drops records, spare
 * memory, checks, history and staging together.
 */
#include "records/InvoiceTable.h"

#include "records/InvoiceOrdering.h"

#include <algorithm>
#include <array>
#include <new>

namespace {
// field() indexes this by Column, so its entries follow the enum's order.
const std::array<InvoiceTable::Field, InvoiceTable::ColumnCount> kFields = {{
    {"data", 0},
    {"numero", 0},
    {"Apice", 8},
    {"Cognome", 30},
    {"nome", 30},
    {"cf", 16},
    {"importo", 0},
    {"bollo", 0},
    {"importoiva", 0},
    {"importora", 0},
    {"totale", 0},
    {"P.Iva", 16},
    {"Descrizione", 30},
    {"indirizzo", 35},
    {"cap", 5},
    {"citta", 25},
    {"provincia", 2},
}};
} // namespace

const InvoiceTable::Field &InvoiceTable::field(int column)
{
    // column must lie in 0 to ColumnCount - 1.
    return kFields[size_t(column)];
}

InvoiceTable::InvoiceTable(QObject *parent) : QObject(parent) {}

InvoiceTable::~InvoiceTable() = default;

void InvoiceTable::reopen()
{
    emit aboutToReset();
    releaseRecords();
    m_open = true;
    emit reset();
}

void InvoiceTable::appendNow(const InvoiceRecord &record)
{
    if (!m_open) {
        // A table that was never opened has no rows to add to: it opens.
        emit aboutToReset();
        m_open = true;
        m_records.push_back(record);
        m_checks = InvoiceChecks(m_records);
        emit reset();
        return;
    }
    const qsizetype row = size();
    // first and last are both the new row's index, the size before the push.
    emit rowsAboutToBeAppended(row, row);
    m_records.push_back(record);
    // The checks are built anew from the whole vector after each single append.
    m_checks = InvoiceChecks(m_records);
    emit rowsAppended();
}

void InvoiceTable::beginFill()
{
    // A second beginFill() during a filling keeps what is staged and signals nothing.
    if (m_filling)
        return;
    emit aboutToReset();
    m_filling = true;
    // The earlier records' memory waits, emptied, for the ordered copy at
    // the end: a new read of about as many invoices then writes into pages
    // the process already has, instead of asking the system for fresh ones.
    std::vector<InvoiceRecord> earlier;
    earlier.swap(m_records);
    releaseRecords();
    earlier.clear();
    m_spare.swap(earlier);
    m_open = true;
}

bool InvoiceTable::endFill(const std::function<bool()> &goOn, const HistoryLookUp &lookUp)
{
    if (!m_filling)
        return true;
    bool complete = false;
    try {
        // The staged records are the one part; putInOrder() gets m_spare's memory and writes the
        // ordered copy into m_records.
        SortedPart part{&m_staging, {}};
        complete = sortPart(part, goOn) && putInOrder({&part}, m_spare, m_records, goOn);
        // Staging is emptied whether or not the ordering completed.
        m_staging.clear();
        if (complete)
            m_checks = InvoiceChecks(m_records);
        // History comes after the checks, so a throwing lookUp still leaves checked records.
        if (complete && lookUp)
            m_history = lookUp(m_records);
    } catch (const std::bad_alloc &) {
        // Short of memory, everything is dropped before the error goes on.
        abandonFill();
        throw;
    } catch (...) {
        // The records stand in order and checked; only their history is
        // missing.
        m_filling = false;
        emit reset();
        throw;
    }
    // goOn answered false: the same as abandoning.
    if (!complete) {
        abandonFill();
        return false;
    }
    m_filling = false;
    emit reset();
    return true;
}

void InvoiceTable::abandonFill()
{
    if (!m_filling)
        return;
    releaseRecords();
    m_filling = false;
    emit reset();
}

void InvoiceTable::markExported(const QDate &day, const QTime &time, const QString &file)
{
    m_history.setEveryRow(m_records, day, time, file);
    emit exportHistoryChanged();
}

void InvoiceTable::releaseRecords()
{
    // Swapping with a temporary gives the capacity back, which clear() alone would keep.
    std::vector<InvoiceRecord>().swap(m_records);
    std::vector<InvoiceRecord>().swap(m_spare);
    m_checks = InvoiceChecks();
    m_history = ExportHistory();
    m_staging.clear();
}

std::vector<InvoiceRecord> InvoiceTable::emptyForRead()
{
    emit aboutToReset();
    std::vector<InvoiceRecord> earlier;
    // Only capacity travels: earlier is cleared before it is returned, and m_spare is released.
    earlier.swap(m_records);
    releaseRecords();
    earlier.clear();
    m_open = true;
    emit reset();
    return earlier;
}

void InvoiceTable::adopt(std::vector<InvoiceRecord> records, InvoiceChecks checks, ExportHistory history)
{
    emit aboutToReset();
    releaseRecords();
    // The caller's vector comes in by swap; the empty one left in records dies on return.
    m_records.swap(records);
    m_checks = std::move(checks);
    m_history = std::move(history);
    m_open = true;
    emit reset();
}
