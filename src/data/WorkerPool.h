#pragma once

#include "data/HandOff.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

// The threads on which the data module calls the client library: one pool of
// Qt's, of its own. A job that a server keeps waiting is left to end on its
// own; it holds whatever it uses itself and touches nothing of the window's.
// The pool is never destroyed, so that nothing waits for such a job at the
// program's end; a process that ends while one still runs must end without
// the client library's exit-time shutdown, which would pull the engine from
// under the call (main() ends so).
namespace WorkerPool {

QThreadPool &pool();

// Jobs started and not yet ended.
int running();

// Waits until every job has ended, at most limit; true when they have.
bool waitForAll(std::chrono::milliseconds limit);

// job as the pool runs it: what the calling thread did before is seen by
// the job. The pool's own queue lock is what orders the two; the key of the
// hand-over (HandOff) is the pool itself. Given once the job is built: the
// job reads its own captures, written in the building.
template <typename Job>
std::function<void()> handedOver(Job job)
{
    std::function<void()> run = [job = std::move(job)]() mutable {
        HandOff::take(&pool());
        job();
    };
    HandOff::give(&pool());
    return run;
}

// Runs job on a thread of the pool.
template <typename Job>
void start(Job job)
{
    pool().start(handedOver(std::move(job)));
}

// The same, or nothing and false when the pool has no thread for it.
template <typename Job>
bool tryStart(Job job)
{
    return pool().tryStart(handedOver(std::move(job)));
}

// Waits for future's end; an error it ended with is thrown by the taking of
// its result.
template <typename T>
void waitForEnd(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (...) {
    }
}

// Waits for future's end, then takes its result, or throws its error; taker
// is the key its job gave the result under (HandOff).
template <typename T>
T takeResult(QFuture<T> future, const void *taker)
{
    waitForEnd(future);
    HandOff::take(taker);
    return future.takeResult();
}

// Runs call(news) on a thread of the pool; the future holds what it returns,
// or what it throws, and its progress value grows at each news(). The thread
// that takes the result calls HandOff::take(taker) first, once the future
// has finished.
template <typename T, typename Call>
QFuture<T> run(const void *taker, Call call)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    start([promise, taker, call = std::move(call)]() mutable {
        int told = 0;
        const std::function<void()> news = [&promise, &told] { promise->setProgressValue(++told); };
        try {
            promise->addResult(call(news));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        HandOff::give(taker);
        promise->finish();
    });
    return future;
}

} // namespace WorkerPool
