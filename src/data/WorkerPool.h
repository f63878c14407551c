#pragma once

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

// Runs call(news) on a thread of the pool; the future holds what it returns,
// or what it throws, and its progress value grows at each news().
template <typename T, typename Call>
QFuture<T> run(Call call)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    pool().start([promise, call = std::move(call)]() mutable {
        int told = 0;
        const std::function<void()> news = [&promise, &told] { promise->setProgressValue(++told); };
        try {
            promise->addResult(call(news));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace WorkerPool
