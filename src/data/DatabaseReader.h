#pragma once

#include "records/InvoiceStaging.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// One patient database as the settings name it: what a read needs to attach
// to it on a thread of its own.
struct PatientDatabase
{
    QString name;                 // as listed in [File]
    QStringList params;           // the connection's parameter lines
    QStringList transactionParams;
};

// What a read looks for: the heading's invoices between two days.
struct InvoiceQuery
{
    QDate from;
    QDate to;
    QString heading;
};

// Reads one patient database's invoices into a staging of its own, on the
// calling thread, through a connection, a transaction and a query that it
// makes and releases itself: a read that is no longer wanted ends at its next
// look at stop, or when the client's call it waits in returns, and closes its
// attachment then (the transaction committed, as after a whole read).
class DatabaseReader
{
public:
    // lastAnswer, when given, is set to ReadSilence::nowMs() whenever the
    // server answers: the attach, the query's opening, the rows.
    DatabaseReader(const PatientDatabase &database, quint16 source, InvoiceStaging &staging,
                   std::atomic<qint64> &invoicesRead, std::atomic<qint64> *lastAnswer = nullptr)
        : m_database(database), m_source(source), m_staging(staging), m_invoicesRead(invoicesRead),
          m_lastAnswer(lastAnswer)
    {
    }

    // False when stop() turned true before the end. Errors name the database:
    // its name as listed, then the client's message; an amount that does
    // not fit, the invoice. The records read before an error stay in the
    // staging.
    bool read(const InvoiceQuery &query, const std::function<bool()> &stop);

    // True while every invoice read has a tax code.
    bool everyTaxCode() const { return m_everyTaxCode; }

private:
    bool readRows(const InvoiceQuery &query, const std::function<bool()> &stop);
    void answered();

    const PatientDatabase &m_database;
    quint16 m_source;
    InvoiceStaging &m_staging;
    std::atomic<qint64> &m_invoicesRead;
    std::atomic<qint64> *m_lastAnswer;
    bool m_everyTaxCode = true;
};
