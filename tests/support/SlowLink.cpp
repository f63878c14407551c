/*
 * A TCP relay on the loopback address that holds back every chunk it reads for a fixed delay
 * before passing it on. The constructor listens on a port the kernel picks, and an acceptor thread
 * opens a connection to the server for each client that connects. Each of the two directions gets
 * a Pipe with its own reader and writer thread: the reader queues each chunk with its due time,
 * and the writer sends it once that time has come. The destructor stops accepting, shuts every
 * socket so that all threads end, joins them and only then closes the sockets.
 */
#include "support/SlowLink.h"

#include "platform/TolmError.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// One direction of one connection: what was read, each chunk with the
// moment it may be written.
struct Pipe
{
    // Shared by the one reader and the one writer of this direction, guarding both chunks and
    // ended.
    std::mutex mutex;
    std::condition_variable changed;
    // In read order; with one fixed delay the due times never decrease, so the front chunk is
    // always the next one due.
    std::deque<std::pair<Clock::time_point, std::vector<char>>> chunks;
    bool ended = false;
};

// The lock is taken only after read returns, so a read that blocks never holds up the writer. With
// a delay of 50 ms, a chunk read at time 0 is queued as due at 50 ms.
void readInto(int from, Pipe &pipe, std::chrono::milliseconds delay)
{
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        const std::lock_guard lock(pipe.mutex);
        // Zero is the peer's orderly close, and a negative value is an error, including one caused
        // by the destructor's shutdown. Either ends the pipe once the queued chunks have been
        // written.
        if (got <= 0) {
            pipe.ended = true;
            pipe.changed.notify_all();
            return;
        }
        pipe.chunks.emplace_back(Clock::now() + delay, std::vector<char>(buffer.begin(), buffer.begin() + got));
        pipe.changed.notify_all();
    }
}

void writeFrom(Pipe &pipe, int to)
{
    std::unique_lock lock(pipe.mutex);
    for (;;) {
        pipe.changed.wait(lock, [&pipe] { return pipe.ended || !pipe.chunks.empty(); });
        // Ended and drained: half-closing passes the end of stream on only after every earlier
        // chunk has been sent.
        if (pipe.chunks.empty()) {
            ::shutdown(to, SHUT_WR);
            return;
        }
        const Clock::time_point due = pipe.chunks.front().first;
        if (Clock::now() < due) {
            // This wakes early when a new chunk arrives, so the loop checks the front's due time
            // again.
            pipe.changed.wait_until(lock, due);
            continue;
        }
        std::vector<char> chunk = std::move(pipe.chunks.front().second);
        pipe.chunks.pop_front();
        // The lock is released during the send, so the reader can keep queueing while send blocks.
        lock.unlock();
        for (size_t sent = 0; sent < chunk.size();) {
            // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising
            // SIGPIPE in the test process. The loop handles partial sends, and on a failure the
            // rest of the chunk is dropped.
            const ssize_t put = ::send(to, chunk.data() + sent, chunk.size() - sent, MSG_NOSIGNAL);
            if (put <= 0)
                break;
            sent += size_t(put);
        }
        lock.lock();
    }
}

int connectTo(quint16 port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || ::connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (s >= 0)
            ::close(s);
        return -1;
    }
    // No Nagle batching, which would add waits beyond the chosen delay.
    const int on = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return s;
}

} // namespace

struct SlowLink::State
{
    int listener = -1;
    quint16 port = 0;
    quint16 serverPort = 0;
    std::chrono::milliseconds delay{0};
    std::mutex mutex;
    std::vector<int> sockets;
    // Heap-held, so each Pipe keeps its address when the vector grows, since its threads hold
    // references to it.
    std::vector<std::unique_ptr<Pipe>> pipes;
    std::vector<std::thread> threads;
    std::thread acceptor;

    // Runs on the acceptor thread. If the server cannot be reached, the client is simply closed.
    void relay(int client)
    {
        const int server = connectTo(serverPort);
        if (server < 0) {
            ::close(client);
            return;
        }
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // The destructor walks sockets and threads under this lock.
        const std::lock_guard lock(mutex);
        sockets.push_back(client);
        sockets.push_back(server);
        for (const auto &[from, to] : {std::pair{client, server}, std::pair{server, client}}) {
            pipes.push_back(std::make_unique<Pipe>());
            Pipe &pipe = *pipes.back();
            threads.emplace_back(readInto, from, std::ref(pipe), delay);
            threads.emplace_back(writeFrom, std::ref(pipe), to);
        }
    }
};

SlowLink::SlowLink(quint16 serverPort, int delayMs) : m_state(std::make_unique<State>())
{
    State &s = *m_state;
    s.serverPort = serverPort;
    s.delay = std::chrono::milliseconds(delayMs);
    s.listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero so the kernel picks a free one, which getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (s.listener < 0 || ::bind(s.listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(s.listener, 16) != 0
        || ::getsockname(s.listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw TolmError(QStringLiteral("the slow link cannot listen"));
    s.port = ntohs(address.sin_port);
    // Captures the State by reference; it stays in place because it lives behind m_state.
    s.acceptor = std::thread([&s] {
        for (;;) {
            const int client = ::accept(s.listener, nullptr, nullptr);
            // accept fails once the destructor has shut the listener down, which ends this thread.
            if (client < 0)
                return;
            s.relay(client);
        }
    });
}

SlowLink::~SlowLink()
{
    State &s = *m_state;
    ::shutdown(s.listener, SHUT_RDWR);
    // The acceptor is joined before the connections are touched, so relay can add no sockets or
    // threads afterwards.
    s.acceptor.join();
    ::close(s.listener);
    {
        const std::lock_guard lock(s.mutex);
        // Shutting every socket makes the blocked reads return, so each reader ends its pipe and
        // each writer then returns.
        for (const int socket : s.sockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    for (std::thread &thread : s.threads)
        thread.join();
    // The sockets are closed only after every thread is joined, so no thread uses a descriptor
    // number the system has already reused.
    for (const int socket : s.sockets)
        ::close(socket);
}

quint16 SlowLink::port() const
{
    return m_state->port;
}
