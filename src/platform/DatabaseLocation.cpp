#include "platform/DatabaseLocation.h"

namespace {

const QString kDoubleBackslash = QStringLiteral("\\\\");

// The port the client uses where the text gives none.
const QString kDefaultService = QStringLiteral("3050");

// "host", "host/port", "[v6]" or "[v6]/port" (portMark standing for "/"),
// blanks around it passed over.
std::optional<DatabaseServer> serverOf(QString host, QChar portMark)
{
    host = host.trimmed();
    QString service = kDefaultService;
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        const qsizetype mark = host.indexOf(portMark, close);
        if (mark >= 0)
            service = host.mid(mark + 1);
        host = host.mid(1, close - 1);
    } else if (const qsizetype mark = host.indexOf(portMark); mark >= 0) {
        service = host.mid(mark + 1);
        host.truncate(mark);
    }
    if (host.isEmpty() || service.isEmpty())
        return std::nullopt;
    return DatabaseServer{host, service};
}

// The server of a URL: "inet://host[:port]/path" and its inet4 and inet6
// kinds; none for the other protocols.
std::optional<DatabaseServer> serverOfUrl(const QString &text)
{
    const QString name = text.trimmed();
    for (const char *scheme : {"inet://", "inet4://", "inet6://"}) {
        const QLatin1String prefix(scheme);
        if (name.startsWith(prefix, Qt::CaseInsensitive)) {
            const QString rest = name.mid(prefix.size());
            const qsizetype slash = rest.indexOf(QLatin1Char('/'));
            return slash <= 0 ? std::nullopt : serverOf(rest.left(slash), QLatin1Char(':'));
        }
    }
    return std::nullopt;
}

// The TCP reading of a text that starts with an IPv6 address in brackets:
// its host ends at the first colon after the closing bracket.
std::optional<DatabaseServer> serverOfBracketed(const QString &text)
{
    const QString name = text.trimmed();
    const qsizetype close = name.indexOf(QLatin1Char(']'));
    const qsizetype colon = close < 0 ? -1 : name.indexOf(QLatin1Char(':'), close);
    return colon < 0 ? std::nullopt : serverOf(name.left(colon), QLatin1Char('/'));
}

// Whether the text before the first colon (or an SPX text's "@") names a
// server: one letter before a colon is a drive, and a path before it
// ("/srv/a:b", "a\\b:c") a local file's.
bool isServerName(const QString &host, bool spx)
{
    const QString name = host.trimmed();
    return (spx || name.size() > 1) && !name.contains(QLatin1Char('\\')) && !name.startsWith(QLatin1Char('/'));
}

} // namespace

DatabaseLocation readDatabaseLocation(const QString &text)
{
    DatabaseLocation location;
    if (text.startsWith(kDoubleBackslash)) {
        // A named pipe reaches its server without TCP.
        const QString rest = text.mid(2);
        const qsizetype backslash = rest.indexOf(QLatin1Char('\\'));
        if (backslash < 0) {
            // Kept whole, so that confirming the list stores it unchanged.
            location.file = text;
            location.malformed = true;
        } else {
            location.host = rest.left(backslash);
            location.file = rest.mid(backslash + 1);
        }
        return location;
    }

    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    const bool local = colon < 0 || colon == 1;
    const qsizetype hostEnd = at >= 0 && at < colon ? at : colon;
    location.host = local ? QString() : text.left(hostEnd);
    location.file = local ? text : text.mid(hostEnd + 1);

    // The client's own forms, which the list's rules above do not know.
    if (text.contains(QLatin1String("://")))
        location.server = serverOfUrl(text);
    else if (text.trimmed().startsWith(QLatin1Char('[')))
        location.server = serverOfBracketed(text);
    else if (!local && isServerName(location.host, hostEnd == at))
        location.server = serverOf(location.host, QLatin1Char('/'));
    return location;
}
