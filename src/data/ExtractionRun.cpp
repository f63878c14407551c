#include "data/ExtractionRun.h"

#include "data/HandOff.h"
#include "data/ReadSilence.h"
#include "data/WorkerPool.h"
#include "export/ExportJournal.h"
#include "platform/TolmError.h"
#include "records/InvoiceOrdering.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace {
std::atomic<int> g_readersAtOnce{ExtractionRun::kReadersAtOnce};
} // namespace

void ExtractionRun::setReadersAtOnce(int readers)
{
    g_readersAtOnce = std::max(1, readers);
}

// One database's share of the read.
struct ExtractionRun::Part
{
    InvoiceStaging staging; // as the read adds them
    SortedPart sorted{&staging, {}};
    std::atomic<qint64> invoicesRead{0};
    // When its server last answered (ReadSilence::nowMs()).
    std::atomic<qint64> lastAnswer{0};
    bool started = false; // these under the run's mutex
    bool ended = false;
    // Given up while its reader still waits in the client: the staging is
    // the reader's until it returns, and nothing of it is kept.
    bool silent = false;
    bool everyTaxCode = true;
    bool shortOfMemory = false;
    std::exception_ptr error;
};

std::shared_ptr<ExtractionRun> ExtractionRun::start(ExtractionRequest request,
                                                    const std::function<std::vector<InvoiceRecord>()> &spare)
{
    auto run = std::make_shared<ExtractionRun>(std::move(request));
    const size_t readers = std::min(run->m_parts.size(), size_t(g_readersAtOnce.load()));
    bool queued = WorkerPool::tryStart([run] { run->follow(); });
    for (size_t i = 0; queued && i < readers; ++i)
        queued = WorkerPool::tryStart([run] { run->readNext(); });
    std::unique_lock lock(run->m_mutex);
    if (!queued) {
        run->m_gate = Gate::Dropped;
        lock.unlock();
        run->m_changed.notify_all();
        throw TolmError(QStringLiteral("Impossibile avviare la lettura: troppe letture attendono ancora "
                                       "la risposta di un server"));
    }
    lock.unlock();
    std::vector<InvoiceRecord> memory = spare();
    lock.lock();
    run->m_spare.swap(memory);
    run->m_gate = Gate::Open;
    lock.unlock();
    run->m_changed.notify_all();
    return run;
}

ExtractionRun::ExtractionRun(ExtractionRequest request)
    : m_request(std::move(request)), m_failedAt(m_request.databases.size())
{
    for (size_t i = 0; i < m_request.databases.size(); ++i)
        m_parts.push_back(std::make_unique<Part>());
    m_progress.databases = int(m_parts.size());
    m_promise.start();
}

bool ExtractionRun::passGate()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_gate != Gate::Closed; });
    return m_gate == Gate::Open;
}

bool ExtractionRun::stopped() const
{
    return m_over.load() || m_promise.isCanceled();
}

ExtractionProgress ExtractionRun::progress() const
{
    const std::lock_guard lock(m_mutex);
    return m_progress;
}

// A reader's job: the next database not yet taken, until none is left or
// the read is to end.
void ExtractionRun::readNext()
{
    if (!passGate())
        return;
    const auto stop = [this] { return stopped(); };
    for (;;) {
        const size_t i = m_next.fetch_add(1);
        if (i >= m_parts.size() || stopped() || i > m_failedAt.load())
            return;
        Part &part = *m_parts[i];
        {
            const std::lock_guard lock(m_mutex);
            part.lastAnswer = ReadSilence::nowMs();
            part.started = true;
        }
        m_changed.notify_all();
        DatabaseReader reader(m_request.databases[i], quint16(i), part.staging, part.invoicesRead,
                              &part.lastAnswer);
        std::exception_ptr error;
        bool shortOfMemory = false;
        try {
            reader.read(m_request.query, stop);
        } catch (const std::bad_alloc &) {
            shortOfMemory = true;
        } catch (...) {
            error = std::current_exception();
        }
        const auto failed = [this, i] {
            // The databases listed after it are no longer needed.
            size_t first = m_failedAt.load();
            while (i < first && !m_failedAt.compare_exchange_weak(first, i)) {
            }
        };
        if (error || shortOfMemory)
            failed();
        {
            const std::lock_guard lock(m_mutex);
            if (part.silent)
                return; // the read failed without it long ago
        }
        // The order of what the database gave, found here while the others
        // are still read; after an error too, as its records up to the error
        // count.
        if (!shortOfMemory && !stopped() && i <= m_failedAt.load()) {
            try {
                sortPart(part.sorted, [this] { return !stopped(); });
            } catch (const std::bad_alloc &) {
                shortOfMemory = true;
                failed();
            }
        }
        {
            const std::lock_guard lock(m_mutex);
            part.everyTaxCode = reader.everyTaxCode();
            part.shortOfMemory = shortOfMemory;
            part.error = error;
            part.ended = true;
        }
        m_changed.notify_all();
    }
}

bool ExtractionRun::readEnded()
{
    const size_t last = std::min(m_failedAt.load(), m_parts.size() - 1);
    for (size_t i = 0; i <= last && i < m_parts.size(); ++i) {
        if (!m_parts[i]->ended)
            return false;
    }
    return true;
}

// The following job: news of the read on the future, the wait for the
// databases, then the result.
void ExtractionRun::follow()
{
    if (!passGate())
        return;
    for (;;) {
        if (!report())
            break;
        std::unique_lock lock(m_mutex);
        if (m_parts.empty() || readEnded())
            break;
        m_changed.wait_for(lock, std::chrono::milliseconds(kReportIntervalMs));
    }
    if (stopped()) {
        finish(std::nullopt);
        return;
    }
    const size_t kept = std::min(m_failedAt.load() + 1, m_parts.size());
    finish(assemble(kept));
}

bool ExtractionRun::report()
{
    int news = 0;
    {
        const std::lock_guard lock(m_mutex);
        lookForSilence();
        size_t current = 0;
        while (current + 1 < m_parts.size() && m_parts[current]->ended)
            ++current;
        qint64 invoices = 0;
        for (const auto &part : m_parts)
            invoices += part->invoicesRead.load(std::memory_order_relaxed);
        m_progress.database = int(current) + 1;
        m_progress.invoices = invoices;
        const bool silent = m_silentMs >= std::chrono::milliseconds(ReadSilence::kTellAfter).count();
        m_progress.silentDatabase = silent ? m_silentDatabase : QString();
        m_progress.silentSeconds = silent ? int(m_silentMs / 1000) : 0;
        news = ++m_news;
    }
    // Out of the lock: the future hands the news to whoever watches it.
    m_promise.setProgressValue(news);
    return !stopped();
}

void ExtractionRun::lookForSilence()
{
    const qint64 now = ReadSilence::nowMs();
    const qint64 giveUp = std::chrono::milliseconds(ReadSilence::kGiveUpAfter).count();
    m_silentMs = 0;
    m_silentDatabase.clear();
    for (size_t i = 0; i < m_parts.size() && i <= m_failedAt.load(); ++i) {
        Part &part = *m_parts[i];
        if (!part.started || part.ended)
            continue;
        const qint64 silence = now - part.lastAnswer.load(std::memory_order_relaxed);
        if (silence >= giveUp) {
            part.silent = true;
            part.ended = true;
            part.error = std::make_exception_ptr(
                TolmError(QStringLiteral("%1: il server ha smesso di rispondere durante la lettura "
                                         "(nessuna risposta da %2 secondi)")
                              .arg(m_request.databases[i].name)
                              .arg(silence / 1000)));
            size_t first = m_failedAt.load();
            while (i < first && !m_failedAt.compare_exchange_weak(first, i)) {
            }
        } else if (silence > m_silentMs) {
            m_silentMs = silence;
            m_silentDatabase = m_request.databases[i].name;
        }
    }
}

ExtractionResult ExtractionRun::assemble(size_t kept)
{
    using Outcome = ExtractionResult::Outcome;
    ExtractionResult result;
    std::vector<const SortedPart *> parts;
    for (size_t i = 0; i < kept; ++i) {
        const Part &part = *m_parts[i];
        if (part.silent) {
            if (!result.error)
                result.error = part.error;
            continue;
        }
        if (part.shortOfMemory) {
            result.outcome = Outcome::ShortOfMemory;
            return result;
        }
        if (part.error && !result.error)
            result.error = part.error;
        result.everyTaxCode = result.everyTaxCode && part.everyTaxCode;
        parts.push_back(&part.sorted);
    }
    const auto goOn = [this] { return report(); };
    try {
        std::vector<InvoiceRecord> spare;
        {
            const std::lock_guard lock(m_mutex);
            spare.swap(m_spare);
        }
        if (!putInOrder(parts, spare, result.records, goOn))
            return result; // stopped: nobody takes it
        // The parts after the kept ones may still be written by a reader
        // that was told to stop; they go with the run.
        for (size_t i = 0; i < kept; ++i) {
            if (m_parts[i]->silent)
                continue;
            m_parts[i]->staging.clear();
            std::vector<InvoiceOrderKey>().swap(m_parts[i]->sorted.order);
        }
        result.checks = InvoiceChecks(result.records);
        // A stop asked during the look-up comes too late to matter: the read
        // is complete.
        result.history = ExportJournal(m_request.journalPath).lookUp(result.records, m_request.sezionale, [] {});
    } catch (const std::bad_alloc &) {
        return ExtractionResult{Outcome::ShortOfMemory, {}, {}, {}, true, {}};
    } catch (...) {
        // The records stand in order and checked; only their history is
        // missing. The read's own error, if any, goes first.
        if (!result.error)
            result.error = std::current_exception();
    }
    result.outcome = result.error ? Outcome::Failed : Outcome::Complete;
    return result;
}

void ExtractionRun::finish(std::optional<ExtractionResult> result)
{
    // Readers of databases no longer needed (after one that failed) stop.
    m_over = true;
    m_changed.notify_all();
    {
        const std::lock_guard lock(m_mutex);
        std::vector<InvoiceRecord>().swap(m_spare);
    }
    // A stopped read's future is cancelled: it takes no result.
    if (result && !m_promise.isCanceled())
        m_promise.addResult(std::move(*result));
    HandOff::give(this);
    m_promise.finish();
}
