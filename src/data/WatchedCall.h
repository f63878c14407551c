#pragma once

#include "data/HandOff.h"
#include "data/ReadSilence.h"
#include "data/WorkerPool.h"

#include <QFuture>
#include <QPromise>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// One call to a server on the worker pool, with a watch on the server's
// silence beside it: the call says answered() whenever the server answers.
// The future's progress value grows when the server first answers, and
// whenever the silence comes to be told (ReadSilence::kTellAfter), grows by a
// second, or ends (silentSeconds() then says how long); at ReadSilence::kGiveUpAfter the future ends with
// giveUp's error, and the call, left waiting in the client, ends on its own
// and its result goes with it.
template <typename T>
class WatchedCall
{
public:
    using Call = std::function<T(const std::function<void()> &answered)>;
    using GiveUp = std::function<std::exception_ptr(int seconds)>;

    static std::shared_ptr<WatchedCall> start(Call call, GiveUp giveUp)
    {
        auto watched = std::shared_ptr<WatchedCall>(new WatchedCall(std::move(giveUp)));
        WorkerPool::start([watched, call = std::move(call)] { watched->run(call); });
        WorkerPool::start([watched] { watched->watch(); });
        return watched;
    }

    QFuture<T> future() { return m_promise.future(); }

    // Waits for the future's end, then takes its result, or throws its
    // error.
    T takeResult() { return WorkerPool::takeResult(future(), this); }

    // 0 while the server answers, or has been silent for less than
    // ReadSilence::kTellAfter.
    int silentSeconds() const
    {
        const std::lock_guard lock(m_mutex);
        return m_silentSeconds;
    }

private:
    explicit WatchedCall(GiveUp giveUp) : m_giveUp(std::move(giveUp)) { m_promise.start(); }

    // The first of the call and the watch to end the future.
    bool claim() { return !m_claimed.exchange(true); }

    void run(const Call &call)
    {
        const auto answered = [this] {
            m_lastAnswer = ReadSilence::nowMs();
            m_heard = true;
        };
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(call(answered));
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        if (!claim())
            return; // given up long ago
        if (error)
            m_promise.setException(error);
        else
            m_promise.addResult(std::move(*value));
        HandOff::give(this);
        m_promise.finish();
    }

    void watch()
    {
        constexpr auto kLook = std::chrono::milliseconds(250);
        const qint64 tellMs = std::chrono::milliseconds(ReadSilence::kTellAfter).count();
        const qint64 giveUpMs = std::chrono::milliseconds(ReadSilence::kGiveUpAfter).count();
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            m_changed.wait_for(lock, kLook, [this] { return m_done; });
            if (m_done)
                return;
            const qint64 silent = ReadSilence::nowMs() - m_lastAnswer.load();
            if (silent >= giveUpMs) {
                lock.unlock();
                if (claim()) {
                    m_promise.setException(m_giveUp(int(silent / 1000)));
                    HandOff::give(this);
                    m_promise.finish();
                }
                return;
            }
            const int seconds = silent >= tellMs ? int(silent / 1000) : 0;
            const bool firstAnswer = !m_answered && m_heard.load();
            if (seconds != m_silentSeconds || firstAnswer) {
                m_silentSeconds = seconds;
                m_answered = m_answered || firstAnswer;
                const int news = ++m_news;
                lock.unlock();
                m_promise.setProgressValue(news);
                lock.lock();
            }
        }
    }

    GiveUp m_giveUp;
    QPromise<T> m_promise;
    std::atomic<bool> m_claimed{false};
    std::atomic<qint64> m_lastAnswer{ReadSilence::nowMs()};
    std::atomic<bool> m_heard{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_answered = false;
    int m_silentSeconds = 0;
    int m_news = 0;
};
