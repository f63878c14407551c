/*
 * Builds and fills Firebird test databases by running the isql-fb, gfix and make-database tools as
 * child processes and checking their output. It also renders rows of contab, anagrafica and
 * intestazioni as SQL insert text. Every tool call goes through runTool, which stores the failure
 * text for lastError() and clears it on success. SQL runs from a temporary script that starts with
 * a connect line and ends with COMMIT. The file also installs a terminate handler that prints an
 * escaping exception's text, and reads the test server's address and password from the
 * environment.
 */
#include "support/FbFixture.h"

#include "platform/TolmError.h"
#include "support/RunProcess.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace FbFixture {
namespace {

// Text of the most recent tool failure; cleared by each successful tool run.
QString g_lastError;

// QTest reports an exception that escapes a test function without its text
// and then ends the program: show the text first.
[[noreturn]] void reportUncaught()
{
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "Uncaught exception: %s\n", qPrintable(errorText(e)));
        } catch (...) {
        }
    }
    // A terminate handler must not return, so it aborts even when there is no exception or the
    // exception is not a std::exception.
    std::abort();
}

// The bool exists so that set_terminate runs during static initialisation, before any test
// function starts.
const bool g_terminateHandlerSet = (std::set_terminate(reportUncaught), true);

QString isqlProgram()
{
    return QStringLiteral("isql-fb");
}

bool fail(const QString &text)
{
    // Returns false so that callers can write "return fail(...)".
    g_lastError = text;
    qWarning().noquote() << "FbFixture:" << text;
    return false;
}

// Runs a Firebird tool through the embedded engine; false, with its output
// kept, when it fails or writes "Statement failed".
bool runTool(const QString &program, const QStringList &arguments, const QString &shown)
{
    ProcessRun run{program, arguments, 120000};
    run.mergeOutput = true;
    const ProcessResult tool = runProcess(run);
    if (!tool.started)
        return fail(QStringLiteral("cannot start %1: %2").arg(program, tool.errorString));
    const QString output = QString::fromUtf8(tool.output) + tool.errorString;
    // A run that exits normally but prints "Statement failed" still counts as a failure. The
    // message shows the exit code, the output, the arguments and the script or fixture names.
    if (!tool.ok() || output.contains(QLatin1String("Statement failed")))
        return fail(QStringLiteral("%1 failed (%2):\n%3\n--- %4 ---\n%5")
                        .arg(program)
                        .arg(tool.exitCode)
                        .arg(output, arguments.join(QLatin1Char(' ')), shown));
    g_lastError.clear();
    return true;
}

// Runs an isql script through the embedded engine.
bool runIsql(const QString &script)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tolm-fixture-XXXXXX.sql"));
    if (!file.open())
        return fail(QStringLiteral("cannot write a temporary script"));
    file.write(script.toUtf8());
    // Closes the file so that its content is flushed before isql reads it; QTemporaryFile removes
    // the file when it goes out of scope.
    file.close();
    return runTool(isqlProgram(), {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-i"), file.fileName()},
                   script);
}

bool setForcedWrites(const QString &path, bool on)
{
    // Turns forced writes on with "sync" or off with "async", run through gfix as SYSDBA.
    return runTool(QStringLiteral("gfix"),
                   {QStringLiteral("-write"), on ? QStringLiteral("sync") : QStringLiteral("async"),
                    QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                    QStringLiteral("masterkey"), path},
                   QString());
}

// A new database through tests/support/make-database, the scripts of
// tests/fixtures run on it.
bool makeDatabase(const QString &path, int dialect, const QStringList &fixtureNames)
{
    // make-database takes the path, the dialect, then the full paths of the fixture scripts.
    QStringList arguments{path, QString::number(dialect)};
    for (const QString &name : fixtureNames)
        arguments << fixturePath(name);
    return runTool(QStringLiteral(TOLM_MAKE_DATABASE), arguments, fixtureNames.join(QLatin1Char(' ')));
}

QString connectLine(const QString &path)
{
    // The path goes through literal(), so an apostrophe in it is doubled.
    return QStringLiteral("SET NAMES UTF8;\nCONNECT %1 USER 'SYSDBA' PASSWORD 'masterkey';\n").arg(literal(path));
}

} // namespace

QString lastError()
{
    return g_lastError;
}

QString literal(const std::optional<QString> &text)
{
    if (!text)
        return QStringLiteral("NULL");
    QString quoted = *text;
    // Doubles each quote: O'Neil becomes 'O''Neil'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString fixturePath(const QString &fixtureName)
{
    return QStringLiteral(TOLM_FIXTURES_DIR) + QLatin1Char('/') + fixtureName;
}

bool createDatabase(const QString &path, int dialect)
{
    return makeDatabase(path, dialect, {});
}

bool runSql(const QString &path, const QString &sql)
{
    return runIsql(connectLine(path) + sql + QStringLiteral("\nCOMMIT;\n"));
}

bool bulkLoad(const QString &path, const QString &sql)
{
    // Short-circuits: if the load fails, forced writes are left off.
    return setForcedWrites(path, false) && runSql(path, sql) && setForcedWrites(path, true);
}

bool runScript(const QString &path, const QString &fixtureName)
{
    QFile file(fixturePath(fixtureName));
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(file.fileName()));
    return runSql(path, QString::fromUtf8(file.readAll()));
}

bool createPatientDatabase(const QString &path, int dialect)
{
    return makeDatabase(path, dialect, {QStringLiteral("patients.sql")});
}

bool createConfigDatabase(const QString &path, int dialect)
{
    return makeDatabase(path, dialect, {QStringLiteral("config.sql")});
}

Invoice invoice(int numero, QDate data, const QString &cognome, std::optional<QString> cf, const QString &importo)
{
    Invoice i;
    i.numero = numero;
    i.data = data;
    i.cognome = cognome;
    i.cf = cf;
    i.importo = importo;
    return i;
}

QString insertInvoice(const Invoice &invoice)
{
    // Gives "2025-01-15", or "2025-01-15 08:30:00" when a time is set.
    QString when = invoice.data.toString(Qt::ISODate);
    if (invoice.ora.isValid())
        when += QLatin1Char(' ') + invoice.ora.toString(QStringLiteral("HH:mm:ss"));
    // The first arg() call fills %1 to %9; the second fills the remaining lowest markers, %10 to
    // %16, in order. Amounts are inserted raw, as numeric literals.
    return QStringLiteral("INSERT INTO contab (TIPO, DATA, INTESTAZIONE, NUMERO, APICE, COGNOME, NOME, CF, "
                          "INDIRIZZO, CAP, CITTA, PROVINCIA, IMPORTO, IMPORTO_TASSE, IMPORTOIVA, IMPORTORA) "
                          "VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14, %15, %16);\n")
        .arg(QString::number(invoice.tipo), literal(when), literal(invoice.intestazione),
             invoice.numero ? QString::number(*invoice.numero) : QStringLiteral("NULL"),
             literal(invoice.apice), literal(invoice.cognome), literal(invoice.nome), literal(invoice.cf),
             literal(invoice.indirizzo))
        .arg(literal(invoice.cap), literal(invoice.citta), literal(invoice.provincia), invoice.importo,
             invoice.importoTasse, invoice.importoIva, invoice.importoRa);
}

QString insertInvoices(int count, const QString &heading, QDate firstDay, int days)
{
    // SET TERM makes ^ the statement end, so the semicolons inside the block stay part of it. Row
    // i gets number i + 1 and the date firstDay plus (i mod days) days; with 31 days, row 40 lands
    // nine days after firstDay.
    return QStringLiteral(
               "SET TERM ^ ;\n"
               "EXECUTE BLOCK AS DECLARE i INTEGER = 0;\nBEGIN\n  WHILE (i < %1) DO BEGIN\n"
               "    INSERT INTO contab (TIPO, DATA, INTESTAZIONE, NUMERO, COGNOME, NOME, CF, INDIRIZZO, CAP, CITTA,\n"
               "      PROVINCIA, IMPORTO, IMPORTO_TASSE, IMPORTOIVA, IMPORTORA)\n"
               "    VALUES (1, DATEADD(MOD(:i, %4) DAY TO DATE %3), %2, :i + 1, 'Rossi', 'Mario',\n"
               "      'RSSMRA80A01H501U', 'Via Roma 1', '20100', 'Milano', 'MI', 100, 2, 22, 0);\n"
               "    i = i + 1;\n  END\nEND^\nSET TERM ; ^\n")
        .arg(count)
        .arg(literal(heading), literal(firstDay.toString(Qt::ISODate)))
        .arg(days);
}

QString insertPatient(const QString &cf, const std::optional<QString> &partitaIva)
{
    return QStringLiteral("INSERT INTO anagrafica (CF, BADGE, TELEFONO, EMAIL, ESCLUSO_ELENCO, CF_ZAFFRIN, "
                          "CODICE_CLIENTE) VALUES (%1, 'B1', '0612345678', 'paziente@example.com', 0, %2, 'C1');\n")
        .arg(literal(cf), literal(partitaIva));
}

QString insertHeading(const QString &sigla, const QString &descrizione)
{
    return QStringLiteral("INSERT INTO intestazioni (sigla, descrizione) VALUES (%1, %2);\n")
        .arg(literal(sigla), literal(descrizione));
}

QString serverAddress()
{
    return qEnvironmentVariable("TOLM_TEST_FB_SERVER");
}

QString serverPassword()
{
    const QString password = qEnvironmentVariable("TOLM_TEST_FB_PASSWORD");
    // An unset or empty variable gives "masterkey".
    return password.isEmpty() ? QStringLiteral("masterkey") : password;
}

QString serverConnectionString(const QString &path)
{
    return serverAddress() + QLatin1Char(':') + path;
}

} // namespace FbFixture
