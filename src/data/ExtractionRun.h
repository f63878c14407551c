#pragma once

#include "data/DatabaseReader.h"
#include "records/ExportHistory.h"
#include "records/InvoiceChecks.h"
#include "records/InvoiceRecord.h"

#include <QFuture>
#include <QPromise>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// What an extraction needs, copied for its threads: nothing of it is shared
// with the window or the data module while it runs.
struct ExtractionRequest
{
    std::vector<PatientDatabase> databases; // in list order
    InvoiceQuery query;
    int sezionale = 0;
    QString journalPath; // the export journal to look the invoices up in
};

// What an extraction ended with.
struct ExtractionResult
{
    enum class Outcome { Complete, Failed, ShortOfMemory };
    Outcome outcome = Outcome::Complete;
    // Complete, Failed: in order and checked; after an error, the records of
    // the databases listed before the failed one and those the failed one
    // gave before its error.
    std::vector<InvoiceRecord> records;
    InvoiceChecks checks;
    ExportHistory history;
    bool everyTaxCode = true;
    std::exception_ptr error; // Failed: the first error in list order
};

// How far a read has come, as the window shows it.
struct ExtractionProgress
{
    int database = 1; // from 1: the first, in list order, still being read
    int databases = 0;
    qint64 invoices = 0; // read so far, over all databases
    // When not empty, the database (as listed) whose server has not answered
    // its read for silentSeconds, ReadSilence::kTellAfter or more: at
    // ReadSilence::kGiveUpAfter the read fails.
    QString silentDatabase;
    int silentSeconds = 0;
};

// One extraction on the worker pool: the patient databases read at once,
// each on its own attachment (at most kReadersAtOnce at a time, so that a
// small server is not swamped), the order of each database's records found
// by its reader as it ends; then the records put in order in list order,
// checked and looked up in the export journal, on a job that follows the
// read. The result is the one a read of one database after another would
// give; an error ends the extraction at the first database, in list order,
// that fails.
//
// The future is the run's face: its progress value grows whenever there is
// news (progress() then says what), it ends with the result, and cancel()
// is the one way to stop the read: the jobs stop at their next look, a
// reader that waits in the client as soon as its call returns, and each
// database's connection ends as after a complete read. A database whose
// server stops answering in the middle of its read is told after
// ReadSilence::kTellAfter and fails the read after ReadSilence::kGiveUpAfter.
class ExtractionRun
{
public:
    static constexpr int kReadersAtOnce = 4;
    // Readers at once from the next run on (kReadersAtOnce unless set): one
    // reads the databases one after another, as the tests compare.
    static void setReadersAtOnce(int readers);
    // The longest the future goes without news of the read.
    static constexpr int kReportIntervalMs = 100;

    // Queues every job of the run on the worker pool, or none: when the pool
    // cannot take them all this throws, and those it took end at once,
    // having touched nothing. Then spare() gives the earlier table's memory,
    // emptied, for the ordered copy, and the jobs begin.
    static std::shared_ptr<ExtractionRun> start(ExtractionRequest request,
                                                const std::function<std::vector<InvoiceRecord>()> &spare);

    explicit ExtractionRun(ExtractionRequest request);

    QFuture<ExtractionResult> future() { return m_promise.future(); }
    ExtractionProgress progress() const;

private:
    struct Part;
    enum class Gate { Closed, Open, Dropped };
    // Waits until the jobs may begin; false when they are to end at once.
    bool passGate();
    bool stopped() const;
    void readNext();
    void follow();
    // A new snapshot of the progress, and news of it on the future; false
    // when the read is to stop.
    bool report();
    // A database whose server has not answered for ReadSilence::kGiveUpAfter
    // fails; its reader is left waiting in the client and ends on its own.
    // The longest silence of a database still read goes into the progress.
    void lookForSilence();
    // The databases up to the first that failed, or all, have ended.
    bool readEnded();
    void finish(std::optional<ExtractionResult> result);
    ExtractionResult assemble(size_t parts);

    ExtractionRequest m_request;
    std::vector<std::unique_ptr<Part>> m_parts;
    QPromise<ExtractionResult> m_promise;
    std::atomic<size_t> m_next{0};
    // The read is over for the jobs still going: it ended, or failed early.
    std::atomic<bool> m_over{false};
    std::atomic<size_t> m_failedAt;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Gate m_gate = Gate::Closed;
    std::vector<InvoiceRecord> m_spare;
    ExtractionProgress m_progress;
    int m_news = 0;
    // The database, as listed, that has been silent longest, and for how
    // long.
    QString m_silentDatabase;
    qint64 m_silentMs = 0;
};
