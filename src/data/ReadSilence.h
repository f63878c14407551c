#pragma once

#include <QtGlobal>

#include <chrono>

// A read whose server stops answering in the middle (a link that drops every
// packet, a VPN gone quiet): the client library has no receive time-out of
// its own and would wait until TCP gives up, many minutes on. These are the
// program's own limits, counted from the server's last answer (the attach,
// the query's opening, a row).
namespace ReadSilence {

// From here on the window says which database is not answering and that
// Escape stops the read.
constexpr std::chrono::seconds kTellAfter{10};
// From here on the read has failed: the server stopped answering.
constexpr std::chrono::seconds kGiveUpAfter{60};

// The clock the silences are measured on, in milliseconds.
inline qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace ReadSilence
