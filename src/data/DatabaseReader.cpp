#include "data/DatabaseReader.h"

#include "data/InvoiceColumns.h"
#include "data/ReadSilence.h"
#include "data/TDataModule1.h"
#include "firebird/IBDataSet.h"
#include "firebird/IBDatabase.h"
#include "firebird/IBTransaction.h"
#include "platform/TolmError.h"
#include "records/DateText.h"

#include <optional>

namespace {

// Rows between two looks at stop (a power of two).
constexpr qint64 kRowsPerLook = 256;
// Rows between two notes of the server's answer (a power of two): the rows
// of one fetch come in a few microseconds, a silence lasts seconds.
constexpr qint64 kRowsPerAnswer = 16;

// An error of the read that already says where it happened.
class InvoiceError : public TolmError
{
public:
    using TolmError::TolmError;
};

InvoiceError amountOutOfRange(const QString &database, const InvoiceRecord &r, const QString &value)
{
    return InvoiceError(QStringLiteral("Importo fuori intervallo nel database %1, fattura %2 del %3: %4")
                            .arg(database)
                            .arg(r.numero)
                            .arg(dayText(r.data), value));
}

} // namespace

bool DatabaseReader::read(const InvoiceQuery &query, const std::function<bool()> &stop)
{
    try {
        return readRows(query, stop);
    } catch (const InvoiceError &) {
        throw;
    } catch (const TolmError &error) {
        // Several databases are read at once: say which one failed.
        if (m_database.name.isEmpty())
            throw;
        throw TolmError(QStringLiteral("%1: %2").arg(m_database.name, error.message()));
    }
}

bool DatabaseReader::readRows(const InvoiceQuery &query, const std::function<bool()> &stop)
{
    IBDatabase database;
    IBTransaction transaction;
    IBDataSet dataset;
    database.setDatabaseName(m_database.name);
    database.Params() = m_database.params;
    transaction.Params() = m_database.transactionParams;
    transaction.setDefaultDatabase(&database);
    dataset.setSQL(QString::fromLatin1(TDataModule1::kExtractionSql));
    dataset.setDatabase(&database);
    dataset.setTransaction(&transaction);

    database.Open();
    answered();
    if (stop())
        return false;
    dataset.setParamDate(QStringLiteral("Data1"), query.from);
    // Where DATA holds a time, the last day counts whole.
    dataset.setParamDate(QStringLiteral("Data2"), query.to, IBDataSet::DayMoment::LastMoment);
    dataset.setParamText(QStringLiteral("Intest"), query.heading);
    dataset.Open();
    answered();

    const InvoiceColumns columns(dataset);
    InvoiceRecord r;
    r.source = m_source;
    bool stopped = stop();
    for (qint64 row = 1; !stopped && !dataset.Eof(); dataset.Next(), ++row) {
        std::optional<QString> outOfRange;
        try {
            columns.read(dataset, r);
        } catch (const AmountOutOfRange &error) {
            outOfRange = error.value();
        }
        if (r.cf.isEmpty())
            m_everyTaxCode = false;
        if (!outOfRange)
            outOfRange = r.totalOutOfRange();
        if (outOfRange)
            throw amountOutOfRange(m_database.name, r, *outOfRange);
        m_staging.append(r);
        m_invoicesRead.fetch_add(1, std::memory_order_relaxed);
        if ((row & (kRowsPerAnswer - 1)) == 0) {
            answered();
            if ((row & (kRowsPerLook - 1)) == 0)
                stopped = stop();
        }
    }
    dataset.Close();
    // The program only reads: end the transaction and the attachment now
    // rather than holding the database's oldest active transaction back.
    answered();
    transaction.Commit();
    database.Close();
    return !stopped;
}

void DatabaseReader::answered()
{
    if (m_lastAnswer)
        m_lastAnswer->store(ReadSilence::nowMs(), std::memory_order_relaxed);
}
