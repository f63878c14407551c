#include "data/WorkerPool.h"

namespace {
// Enough for every read at once and for readers left waiting on servers
// that stopped answering: a job is never queued behind one of those.
constexpr int kMostThreads = 256;
} // namespace

QThreadPool &WorkerPool::pool()
{
    // Never destroyed: a job may still end while the program's statics go.
    static QThreadPool *const threads = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(kMostThreads);
        return p;
    }();
    return *threads;
}

int WorkerPool::running()
{
    return pool().activeThreadCount();
}

bool WorkerPool::waitForAll(std::chrono::milliseconds limit)
{
    return pool().waitForDone(int(limit.count()));
}
