/*
 * Checks that analizzaconnessione splits a connection text into host and file, that confirmedText
 * writes those parts back, and when the text is flagged malformed. A second table sets the same
 * parser beside readDatabaseLocation, which finds the server a probe would reach. Each data
 * function fills rows whose columns the matching test fetches by name. A TestPrompter lives for
 * each parse row so the test can confirm the parser shows nothing.
 */
#include "settings/ConnectionString.h"

#include "platform/DatabaseLocation.h"

// GCC 12 reports a false "maybe uninitialized" inside std::optional<QString>.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "support/TestPrompter.h"
#pragma GCC diagnostic pop

#include <QTest>

class TestConnectionString : public QObject
{
    Q_OBJECT

private slots:
    void parseAndWrite_data();
    void parseAndWrite();
    void clientForms_data();
    void clientForms();
};

void TestConnectionString::parseAndWrite_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("written");
    // Only the two named pipe rows without a backslash after the host expect true; every other row
    // parses cleanly.
    QTest::addColumn<bool>("malformed");

    // A single backslash, used to build the pipe text of the "named pipe" row without a long
    // escaped literal.
    const QString bs = QStringLiteral("\\");
    const QString path = QStringLiteral("C:\\dati\\x.fdb");

    QTest::newRow("tcp") << "srv:" + path << "srv" << path << "srv:" + path << false;
    QTest::newRow("tcp with port") << "srv/3051:" + path << "srv/3051" << path << "srv/3051:" + path << false;
    QTest::newRow("tcp empty file") << "srv:" << "srv" << "" << "srv:" << false;
    QTest::newRow("drive letter") << path << "" << path << path << false;
    // A one-letter text before the first colon is read as a drive, so the host stays empty and the
    // whole text is the file.
    QTest::newRow("one-letter host is a drive") << "a:C:\\x.fdb" << "" << "a:C:\\x.fdb" << "a:C:\\x.fdb" << false;
    QTest::newRow("bare name") << "pazienti.fdb" << "" << "pazienti.fdb" << "pazienti.fdb" << false;
    QTest::newRow("unix path") << "/dati/x.fdb" << "" << "/dati/x.fdb" << "/dati/x.fdb" << false;
    QTest::newRow("empty") << "" << "" << "" << "" << false;
    // A pipe text with an ordinary host is written back in the host:file form, not in its own
    // form.
    QTest::newRow("named pipe") << bs + bs + "srv" + bs + path << "srv" << path << "srv:" + path << false;
    // The leading backslashes and the one after the host are dropped, so the file starts at
    // "dati".
    QTest::newRow("named pipe share path") << "\\\\srv\\dati\\x.fdb" << "srv" << "dati\\x.fdb" << "srv:dati\\x.fdb" << false;
    // An SPX host is split at "@" and, like the pipe form, written back with a colon.
    QTest::newRow("spx") << "srv@" + path << "srv" << path << "srv:" + path << false;
    // With no colon in the text, "@" marks no host and the text stays local.
    QTest::newRow("at sign without colon is local") << "srv@x.fdb" << "" << "srv@x.fdb" << "srv@x.fdb" << false;

    // A named pipe without a backslash after the host is kept whole.
    QTest::newRow("named pipe without path") << "\\\\srv" << "" << "\\\\srv" << "\\\\srv" << true;
    QTest::newRow("named pipe with colon, no path") << "\\\\srv:C:x.fdb" << "" << "\\\\srv:C:x.fdb"
                                                    << "\\\\srv:C:x.fdb" << true;
    // "@" after the first colon belongs to the file of a TCP text.
    QTest::newRow("at sign in the tcp file") << "srv:C:\\dati\\a@b.fdb" << "srv" << "C:\\dati\\a@b.fdb"
                                             << "srv:C:\\dati\\a@b.fdb" << false;

    // Where host:file would read back as another host or file, the entry
    // keeps its own text.
    QTest::newRow("one-letter pipe host") << "\\\\a\\x.fdb" << "a" << "x.fdb" << "\\\\a\\x.fdb" << false;
    QTest::newRow("one-letter spx host") << "a@x:y" << "a" << "x:y" << "a@x:y" << false;
    QTest::newRow("pipe host with colon") << "\\\\a:b\\x" << "a:b" << "x" << "\\\\a:b\\x" << false;
    QTest::newRow("pipe host with at sign") << "\\\\h@x\\f" << "h@x" << "f" << "\\\\h@x\\f" << false;
    // The host is empty yet the file loses the colon, so the written text must keep ":" to read
    // back the same way.
    QTest::newRow("empty tcp host") << ":x.fdb" << "" << "x.fdb" << ":x.fdb" << false;
    QTest::newRow("empty spx host") << "@C:\\x" << "" << "C:\\x" << "@C:\\x" << false;

    // 60 and 400 characters check that neither part is cut to a fixed length.
    const QString longHost(60, QLatin1Char('h'));
    const QString longFile = "C:\\" + QString(400, QLatin1Char('f')) + ".fdb";
    QTest::newRow("long host and file held whole") << longHost + ":" + longFile << longHost << longFile
                                                   << longHost + ":" + longFile << false;
    QTest::newRow("accents kept") << "Studio:C:\\Città\\è.fdb" << "Studio" << "C:\\Città\\è.fdb"
                                  << "Studio:C:\\Città\\è.fdb" << false;
}

void TestConnectionString::parseAndWrite()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(QString, file);
    QFETCH(QString, written);
    QFETCH(bool, malformed);

    // Created before the parse so that anything shown during this row would land in all.
    TestPrompter prompter;
    const ParsedConnection connection = analizzaconnessione(text);
    QCOMPARE(connection.parts.host, host);
    QCOMPARE(connection.parts.file, file);
    // Only the parts are passed. Rows such as "one-letter pipe host" still expect the input text
    // back, so the parts must carry more than host and file.
    QCOMPARE(confirmedText(connection.parts), written);
    QCOMPARE(connection.malformed, malformed);
    // The parser itself shows nothing: its reader reports a malformed text.
    QVERIFY(prompter.all.isEmpty());
}

// The forms the Firebird 3 client accepts, as the database list shows them
// (analizzaconnessione) and as the probe before an attach sees them (the
// server the client reaches over TCP). The list keeps its own rules, so an
// "inet://" or "[v6]" text shows a host that is not the server's ("[::1]:"
// even reads as a drive letter's colon).
void TestConnectionString::clientForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("server"); // host|service; empty: the probe asks no server

    QTest::newRow("host:path") << "srv:/data/a.fdb" << "srv" << "/data/a.fdb" << "srv|3050";
    QTest::newRow("host:drive path") << "srv:C:\\dati\\a.fdb" << "srv" << "C:\\dati\\a.fdb" << "srv|3050";
    QTest::newRow("host/port:path") << "srv/3051:/data/a.fdb" << "srv/3051" << "/data/a.fdb" << "srv|3051";
    QTest::newRow("host/service:path") << "srv/gds_db:/data/a.fdb" << "srv/gds_db" << "/data/a.fdb" << "srv|gds_db";
    QTest::newRow("localhost:path") << "localhost:/data/a.fdb" << "localhost" << "/data/a.fdb" << "localhost|3050";
    QTest::newRow("[v6]:path") << "[::1]:/data/a.fdb" << "" << "[::1]:/data/a.fdb" << "::1|3050";
    // The list splits at the first colon, inside the brackets. The probe drops the brackets and
    // takes the service after "/".
    QTest::newRow("[v6]/port:path") << "[fe80::1]/3051:/data/a.fdb" << "[fe80" << ":1]/3051:/data/a.fdb"
                                    << "fe80::1|3051";
    // The list takes the scheme as the host and keeps "//" in the file. The probe finds srv with
    // the default service 3050.
    QTest::newRow("inet://host/path") << "inet://srv//data/a.fdb" << "inet" << "//srv//data/a.fdb" << "srv|3050";
    QTest::newRow("inet://host:port/path") << "inet://srv:3052/C:\\dati\\a.fdb" << "inet"
                                           << "//srv:3052/C:\\dati\\a.fdb" << "srv|3052";
    QTest::newRow("inet4://") << "inet4://127.0.0.1/employee" << "inet4" << "//127.0.0.1/employee"
                              << "127.0.0.1|3050";
    QTest::newRow("inet6://") << "inet6://[::1]:3051/employee" << "inet6" << "//[::1]:3051/employee" << "::1|3051";
    // The xnet scheme and the pipe form below give the probe no TCP server.
    QTest::newRow("xnet://") << "xnet://employee" << "xnet" << "//employee" << "";
    QTest::newRow("\\\\host\\path") << "\\\\srv\\C:\\dati\\a.fdb" << "srv" << "C:\\dati\\a.fdb" << "";
    QTest::newRow("drive letter") << "C:\\x.fdb" << "" << "C:\\x.fdb" << "";
    QTest::newRow("alias") << "employee" << "" << "employee" << "";
    QTest::newRow("local path") << "/data/a.fdb" << "" << "/data/a.fdb" << "";
    // The text before the colon is longer than one letter, so the list makes it a host, while the
    // probe still sees a local path.
    QTest::newRow("local path with a colon") << "/data/a:b.fdb" << "/data/a" << "b.fdb" << "";
    QTest::newRow("host@path") << "srv@C:\\dati\\a.fdb" << "srv" << "C:\\dati\\a.fdb" << "srv|3050";
    QTest::newRow("@ after the colon") << "srv:/data/a@b.fdb" << "srv" << "/data/a@b.fdb" << "srv|3050";
}

void TestConnectionString::clientForms()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(QString, file);
    QFETCH(QString, server);

    const ParsedConnection listed = analizzaconnessione(text);
    QCOMPARE(listed.parts.host, host);
    QCOMPARE(listed.parts.file, file);
    // No client form may be flagged malformed.
    QVERIFY(!listed.malformed);
    const auto probed = readDatabaseLocation(text).server;
    // A missing server maps to an empty string, so rows with an empty server column assert that
    // the probe asks no server.
    QCOMPARE(probed ? probed->host + QLatin1Char('|') + probed->service : QString(), server);
}

// Runs the tests without creating a Qt application object.
QTEST_APPLESS_MAIN(TestConnectionString)
#include "test_connectionstring.moc"
