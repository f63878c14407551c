#pragma once

#include <QString>

#include <optional>

// The one reader of a connection string, for its two users: the database
// list, which shows a host and a file, and the probe before an attach, which
// asks the server the client will reach over TCP whether it answers.

// A server as the client reaches it over TCP.
struct DatabaseServer
{
    QString host;    // a name or an address, an IPv6 address without brackets
    QString service; // a port number or a service name; 3050 where none is given
};

struct DatabaseLocation
{
    // As the database list shows the text. The forms are tried in this order:
    //   \\host\file   named pipe (without a backslash after the host the text
    //                 is malformed and kept whole as the file)
    //   file          local: no colon, or the first colon is a drive letter's
    //   host@file     SPX: only when the "@" stands before the first colon
    //   host:file     TCP: the host is all before the first colon, so that
    //                 "srv/3051:x" shows the host "srv/3051" and an
    //                 "inet://" or "[v6]" text splits at its first colon too
    // Nothing is trimmed or changed in case; neither text is cut.
    QString host;
    QString file;
    bool malformed = false;

    // The server the client reaches, read by the client's own rules:
    // "host:path", "host/port:path", "[v6]:path" and "[v6]/port:path",
    // "inet://host[:port]/path" (also inet4:// and inet6://), and the host
    // of an SPX text. None for a local path, a drive letter, an alias, a
    // named pipe and every other protocol (xnet://, wnet://).
    std::optional<DatabaseServer> server;
};

DatabaseLocation readDatabaseLocation(const QString &text);
