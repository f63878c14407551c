#pragma once

#include <QString>

#include <chrono>
#include <functional>

// Whoever started the program and waits while the configuration database is
// attached and its headings read on a worker thread: the window layer shows
// that a server is slow to answer, so that nobody starts the program a second
// time meanwhile.
class ConnectionWait
{
public:
    // waitFor(limit) waits for the start-up's read at most limit and says
    // whether it has ended (returned, failed, or given up after
    // ReadSilence::kGiveUpAfter without an answer); silentMs() says how long
    // the server has not answered. Returns when the read has ended, or when
    // the program is to end (the read is then left to finish on its own).
    virtual void wait(const QString &database, const std::function<bool(std::chrono::milliseconds)> &waitFor,
                      const std::function<qint64()> &silentMs) = 0;

protected:
    ~ConnectionWait() = default;
};
