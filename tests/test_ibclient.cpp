// The Firebird client layer against real databases: the embedded engine for
// plain paths, the private test server (scripts/firebird-server) for
// connection strings with a host.
#include "firebird/FbClient.h"
#include "firebird/IBDataSet.h"
#include "firebird/IBDatabase.h"
#include "firebird/IBTransaction.h"
#include "platform/DatabaseLocation.h"
#include "platform/TolmError.h"
#include "support/FbFixture.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Selects each invoice (tipo=1) of one heading dated between two bounds, with two correlated
// subqueries into anagrafica for the invoice's CF; "first 1" keeps each subquery to one row. The
// named markers :Data1, :Data2 and :Intest are bound by name through the dataset.
const QString kInvoicesSql = QStringLiteral(
    "select contab.*, (select first 1 BADGE from anagrafica where anagrafica.cf= contab.cf )as badge,"
    "(select first 1  CF_ZAFFRIN from anagrafica where anagrafica.cf= contab.cf )as sogiva "
    "from contab where  tipo=1 and data between :Data1 and  :Data2  and intestazione=:Intest");

// A patient connection as the program builds it: its own transaction,
// linked both ways.
struct Connection
{
    IBDatabase db;
    IBTransaction tr;
    IBDataSet ds;

    // Logs in as SYSDBA with the ISO8859_1 character set, so text columns come back as Latin-1
    // bytes (see accentedTextIsLatin1). setDefaultDatabase sets the link in both directions, and
    // the dataset then picks up the database's default transaction. Members are destroyed in
    // reverse order: ds, then tr, then db.
    explicit Connection(const QString &name, const QString &password = QStringLiteral("masterkey"))
    {
        db.setDatabaseName(name);
        db.Params() << QStringLiteral("user_name=SYSDBA") << QStringLiteral("password=") + password
                    << QStringLiteral("lc_ctype=ISO8859_1");
        tr.Params() << QStringLiteral("read_committed") << QStringLiteral("rec_version") << QStringLiteral("nowait");
        tr.setDefaultDatabase(&db);
        ds.setDatabase(&db);
    }
};

// Returns the TolmError message of a failed Open. If Open succeeds, it returns a fixed marker that
// no expected message equals, so the caller's comparison still fails.
QString openError(IBDatabase &db)
{
    try {
        db.Open();
    } catch (const TolmError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// Closes first because the dataset may still be open from an earlier query. It rebinds all three
// markers and gathers NUMERO from every row. A set is returned so that row order does not matter.
// The dataset is closed again on return.
QSet<qint64> numbersBetween(IBDataSet &ds, QDate from, QDate to)
{
    ds.Close();
    ds.setSQL(kInvoicesSql);
    ds.setParamDate(QStringLiteral("Data1"), from);
    ds.setParamDate(QStringLiteral("Data2"), to);
    ds.setParamText(QStringLiteral("Intest"), QStringLiteral("01"));
    QSet<qint64> numbers;
    // The column index is looked up once by name and reused for each fetched row.
    const int numero = ds.fieldIndex(QStringLiteral("NUMERO"));
    for (ds.Open(); !ds.Eof(); ds.Next())
        numbers << ds.asInteger(numero);
    ds.Close();
    return numbers;
}

} // namespace

// QTest runs initTestCase first and then each private slot in declaration order. A slot's _data
// function feeds one run per row to the slot of the same name.
class TestIBClient : public QObject
{
    Q_OBJECT

private:
    // The XXXXXX is replaced by a unique suffix. The directory and every database created in it
    // are removed when the object is destroyed.
    QTemporaryDir m_dir{QStringLiteral("/tmp/tolm-ibclient-XXXXXX")};
    QString m_d3; // dialect 3 patient database
    QString m_d1; // dialect 1 patient database

private slots:
    void initTestCase();

    void openAndClose();
    void emptyNameFailsWithoutClient();
    void dialectThreeSendsDates();
    void dialectOneSendsMidnightTimestamps();
    void askedDialectOne();
    void textKeepsTrailingBlanks();
    void accentedTextIsLatin1();
    void money_data();
    void money();
    void scaledMoney_data();
    void scaledMoney();
    void nullsReadAsEmpty();
    void toPositional_data();
    void toPositional();
    void repeatedParameterBindsTwice();
    void columnsByName();
    void closeCommitsAndDetaches();
    void dataSetsFollowWhatTheyRunOn_data();
    void dataSetsFollowWhatTheyRunOn();
    void emptyTransactionParams();
    void unreachableHost();
    void remoteHostOfName_data();
    void remoteHostOfName();
    void missingFile();
    void serverConnection();
    void wrongPassword();
    void missingFileThroughServer();
    void missingClientLibrary();
};

// Builds the two patient databases that most tests read. In the dialect 3 one, only invoices 1 and
// 2 are meant to match January with heading 01. Each other row is kept out by a single field: 3
// and 4 by date, 5 by heading 02, 6 by tipo 2 and 7 by its March date. Fields left unset take the
// fixture's defaults.
void TestIBClient::initTestCase()
{
    QVERIFY(m_dir.isValid());
    using FbFixture::Invoice;
    m_d3 = m_dir.filePath(QStringLiteral("pazienti3.fdb"));
    m_d1 = m_dir.filePath(QStringLiteral("pazienti1.fdb"));

    QVERIFY(FbFixture::createPatientDatabase(m_d3, 3));
    QString sql;
    Invoice a;
    a.numero = 1;
    a.data = QDate(2025, 1, 1);
    // The two trailing blanks must survive the round trip; textKeepsTrailingBlanks reads them
    // back.
    a.cognome = QStringLiteral("Rossi  ");
    a.cap = QStringLiteral("12");
    a.provincia = QStringLiteral("R");
    a.cf = QStringLiteral("RSSMRA80A01H501U");
    a.importo = QStringLiteral("100.00");
    a.importoTasse = QStringLiteral("2.00");
    a.importoIva = QStringLiteral("22.00");
    a.importoRa = QStringLiteral("20.00");
    sql += FbFixture::insertInvoice(a);
    Invoice b;
    b.numero = 2;
    b.data = QDate(2025, 1, 31);
    // Accented letters that exist in Latin-1, read back by accentedTextIsLatin1 both as bytes and
    // as a QString.
    b.cognome = QStringLiteral("Niccolò");
    b.citta = QStringLiteral("Perù");
    b.cf = QStringLiteral("NCCLGU70B02F205X");
    b.importo = QStringLiteral("-2.50");
    // In dialect 3 the value is rounded when stored, so money_data expects 26800, not 26750.
    b.importoTasse = QStringLiteral("2.675"); // NUMERIC(15,2) stores 2.68
    b.importoIva = QStringLiteral("0.01");
    // The text is pasted into the INSERT as the SQL keyword, so the column is NULL; asMoney must
    // read it as 0.
    b.importoRa = QStringLiteral("NULL");
    sql += FbFixture::insertInvoice(b);
    Invoice before, after, otherHeading, notInvoice, nulls;
    before.numero = 3;
    before.data = QDate(2024, 12, 31);
    after.numero = 4;
    after.data = QDate(2025, 2, 1);
    otherHeading.numero = 5;
    otherHeading.intestazione = QStringLiteral("02");
    notInvoice.numero = 6;
    notInvoice.tipo = 2;
    nulls.numero = 7;
    nulls.importo = nulls.importoTasse = nulls.importoIva = nulls.importoRa = QStringLiteral("NULL");
    nulls.data = QDate(2025, 3, 1);
    sql += FbFixture::insertInvoice(before) + FbFixture::insertInvoice(after)
        + FbFixture::insertInvoice(otherHeading) + FbFixture::insertInvoice(notInvoice)
        + FbFixture::insertInvoice(nulls);
    // Only invoice 1's CF has a patient row, so only invoice 1 gets a non-null sogiva
    // ("01234567890").
    sql += FbFixture::insertPatient(QStringLiteral("RSSMRA80A01H501U"), QStringLiteral("01234567890"));
    // All the statements collected above are run in a single call on the dialect 3 database.
    QVERIFY(FbFixture::runSql(m_d3, sql));

    // In dialect 1, DATE holds a date and a time. The last two rows sit just after the last day's
    // midnight and just before the first day's midnight, testing how date parameters are sent.
    QVERIFY(FbFixture::createPatientDatabase(m_d1, 1));
    Invoice first, last, lastLater, earlier;
    first.numero = 1;
    first.data = QDate(2025, 1, 1);
    first.cf = QStringLiteral("RSSMRA80A01H501U");
    last.numero = 2;
    last.data = QDate(2025, 1, 31);
    // The money values are SQL expressions evaluated by the server. The money rows read them back
    // as doubles, for example 0.1 + 0.2.
    last.importo = QStringLiteral("2.675");
    last.importoTasse = QStringLiteral("0.1 + 0.2");
    last.importoIva = QStringLiteral("1234567.89");
    last.importoRa = QStringLiteral("-2.675");
    lastLater.numero = 3;
    lastLater.data = QDate(2025, 1, 31);
    lastLater.ora = QTime(10, 30);
    earlier.numero = 4;
    earlier.data = QDate(2024, 12, 31);
    earlier.ora = QTime(23, 59, 59);
    QVERIFY(FbFixture::runSql(m_d1, FbFixture::insertInvoice(first) + FbFixture::insertInvoice(last)
                                        + FbFixture::insertInvoice(lastLater) + FbFixture::insertInvoice(earlier)
                                        + FbFixture::insertPatient(QStringLiteral("RSSMRA80A01H501U"),
                                                                   QStringLiteral("01234567890"))));
}

// The constructor alone must set both links. Open and Close must each be harmless when repeated.
void TestIBClient::openAndClose()
{
    Connection c(m_d3);
    QVERIFY(!c.db.Connected());
    QCOMPARE(c.tr.DefaultDatabase(), &c.db);
    QCOMPARE(c.db.DefaultTransaction(), &c.tr);
    c.db.Open();
    QVERIFY(c.db.Connected());
    // SQLDialect is the connection's dialect and DBSQLDialect is the database's; askedDialectOne
    // shows that the two can differ.
    QCOMPARE(c.db.SQLDialect(), 3);
    QCOMPARE(c.db.DBSQLDialect(), 3);
    c.db.Open(); // already open: nothing happens
    c.db.Close();
    QVERIFY(!c.db.Connected());
    c.db.Close(); // closed: nothing happens
    QVERIFY(!c.db.Connected());
}

// The missing name must be reported by the client layer itself, with its own message.
void TestIBClient::emptyNameFailsWithoutClient()
{
    Connection c(QString{});
    QCOMPARE(openError(c.db), QStringLiteral("Database name is missing"));
    QVERIFY(!c.db.Connected());
}

void TestIBClient::dialectThreeSendsDates()
{
    Connection c(m_d3);
    c.db.Open();
    QCOMPARE(numbersBetween(c.ds, QDate(2025, 1, 1), QDate(2025, 1, 31)), (QSet<qint64>{1, 2}));
    // With the bounds reversed, BETWEEN matches nothing, so the set is empty rather than an error.
    QCOMPARE(numbersBetween(c.ds, QDate(2025, 1, 31), QDate(2025, 1, 1)), QSet<qint64>{});
}

void TestIBClient::dialectOneSendsMidnightTimestamps()
{
    Connection c(m_d1);
    c.db.Open();
    QCOMPARE(c.db.DBSQLDialect(), 1);
    QCOMPARE(c.db.SQLDialect(), 1);
    // 31 January at 10:30 lies after the last day's midnight; 31 December
    // at 23:59:59 before the first day.
    QCOMPARE(numbersBetween(c.ds, QDate(2025, 1, 1), QDate(2025, 1, 31)), (QSet<qint64>{1, 2}));

    // The left join keeps invoice 3 even though it has no patient row; only its DATA is checked.
    c.ds.setSQL(QStringLiteral("select DATA, CF_ZAFFRIN from contab left join anagrafica "
                               "on anagrafica.cf = contab.cf where numero = :n"));
    c.ds.setParamInteger(QStringLiteral("n"), 3);
    c.ds.Open();
    QVERIFY(!c.ds.Eof());
    QCOMPARE(c.ds.asDate(0), QDate(2025, 1, 31)); // time of day dropped
    c.ds.Close();

    // A one-day range on 1 January picks only invoice 1, whose CF has a patient. The subquery
    // alias is then read by name.
    c.ds.setSQL(kInvoicesSql);
    c.ds.setParamDate(QStringLiteral("Data1"), QDate(2025, 1, 1));
    c.ds.setParamDate(QStringLiteral("Data2"), QDate(2025, 1, 1));
    c.ds.setParamText(QStringLiteral("Intest"), QStringLiteral("01"));
    c.ds.Open();
    QVERIFY(!c.ds.Eof());
    QCOMPARE(c.ds.asBytes(QStringLiteral("sogiva")), QByteArrayView("01234567890"));
    // At the end of the rows, Next returns false and Eof becomes true.
    QVERIFY(!c.ds.Next());
    QVERIFY(c.ds.Eof());
}

void TestIBClient::askedDialectOne()
{
    Connection c(m_d3);
    // Asks for a dialect 1 client connection on a dialect 3 database. The database keeps reporting
    // 3, and a parameterised query must still work.
    c.db.Params() << QStringLiteral("sql_dialect=1");
    c.db.Open();
    QCOMPARE(c.db.DBSQLDialect(), 3);
    QCOMPARE(c.db.SQLDialect(), 1);
    c.ds.setSQL(QStringLiteral("select NUMERO from contab where numero = :n"));
    c.ds.setParamInteger(QStringLiteral("n"), 2);
    c.ds.Open();
    QCOMPARE(c.ds.asInteger(0), 2);
}

void TestIBClient::textKeepsTrailingBlanks()
{
    Connection c(m_d3);
    c.db.Open();
    // asBytes returns the stored bytes without trimming, so CHAR padding and VARCHAR trailing
    // blanks both show.
    c.ds.setSQL(QStringLiteral("select COGNOME, CAP, PROVINCIA from contab where numero = 1"));
    c.ds.Open();
    QCOMPARE(c.ds.asBytes(0), QByteArrayView("Rossi  "));  // VARCHAR stored with blanks
    QCOMPARE(c.ds.asBytes(1), QByteArrayView("12   "));    // CHAR(5)
    QCOMPARE(c.ds.asBytes(2), QByteArrayView("R "));       // CHAR(2)
}

void TestIBClient::accentedTextIsLatin1()
{
    Connection c(m_d3);
    c.db.Open();
    c.ds.setSQL(QStringLiteral("select COGNOME, CITTA from contab where cognome = :c"));
    // The parameter is sent in Latin-1 so that the WHERE matches the stored name. asBytes then
    // shows the single Latin-1 byte of each accented letter, and asString decodes it back.
    c.ds.setParamText(QStringLiteral("c"), QStringLiteral("Niccolò"));
    c.ds.Open();
    QVERIFY(!c.ds.Eof());
    QCOMPARE(c.ds.asBytes(0), QByteArrayView("Niccol\xF2"));
    QCOMPARE(c.ds.asBytes(1), QByteArrayView("Per\xF9"));
    QCOMPARE(c.ds.asString(1), QStringLiteral("Perù"));
}

// asMoney returns the value times 10000, i.e. four decimals: 100.00 gives 1000000 and -2.50 gives
// -25000. The dialect 1 doubles must land on the intended decimal even when the double is slightly
// off. For example 0.1+0.2 (0.30000000000000004) gives 3000, and 2.675 gives 26750.
void TestIBClient::money_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("column");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("d3 100.00") << 3 << 1 << "IMPORTO" << qint64(1000000);
    QTest::newRow("d3 -2.50") << 3 << 2 << "IMPORTO" << qint64(-25000);
    QTest::newRow("d3 2.675 stored as 2.68") << 3 << 2 << "IMPORTO_TASSE" << qint64(26800);
    QTest::newRow("d3 0.01") << 3 << 2 << "IMPORTOIVA" << qint64(100);
    QTest::newRow("d3 null") << 3 << 2 << "IMPORTORA" << qint64(0);
    QTest::newRow("d1 double 2.675") << 1 << 2 << "IMPORTO" << qint64(26750);
    QTest::newRow("d1 double 0.1+0.2") << 1 << 2 << "IMPORTO_TASSE" << qint64(3000);
    QTest::newRow("d1 double 1234567.89") << 1 << 2 << "IMPORTOIVA" << qint64(12345678900);
    QTest::newRow("d1 double -2.675") << 1 << 2 << "IMPORTORA" << qint64(-26750);
}

// Each row opens its own connection to the database of its dialect and reads the column by name
// from the whole contab row.
void TestIBClient::money()
{
    QFETCH(int, dialect);
    QFETCH(int, numero);
    QFETCH(QString, column);
    QFETCH(qint64, expected);
    Connection c(dialect == 1 ? m_d1 : m_d3);
    c.db.Open();
    c.ds.setSQL(QStringLiteral("select * from contab where numero = :n"));
    c.ds.setParamInteger(QStringLiteral("n"), numero);
    c.ds.Open();
    QVERIFY(!c.ds.Eof());
    QCOMPARE(c.ds.asMoney(column), expected);
}

// Each scale is brought to four decimals. Scale 0 multiplies by 10^4 (5 → 50000), and scale 1
// multiplies by 10^3 (-12.3 → -123000). Scale 5 divides by 10 and rounds half away from zero:
// 123455 → 12346, -123455 → -12346, 123454 → 12345. The raw 9223372036854 of the int64 row times
// 100 is 922337203685400, still inside qint64.
void TestIBClient::scaledMoney_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("scale 0") << "cast(5 as numeric(9,0))" << qint64(50000);
    QTest::newRow("smallint scale 1") << "cast(-12.3 as numeric(4,1))" << qint64(-123000);
    QTest::newRow("scale 4") << "cast(1.2345 as numeric(18,4))" << qint64(12345);
    QTest::newRow("scale 5 half up") << "cast(1.23455 as numeric(18,5))" << qint64(12346);
    QTest::newRow("scale 5 half away below 0") << "cast(-1.23455 as numeric(18,5))" << qint64(-12346);
    QTest::newRow("scale 5 down") << "cast(1.23454 as numeric(18,5))" << qint64(12345);
    QTest::newRow("large int64") << "cast(92233720368.54 as numeric(18,2))" << qint64(922337203685400);
    QTest::newRow("float") << "cast(2.675 as float)" << qint64(26750);
    QTest::newRow("integer") << "cast(-7 as integer)" << qint64(-70000);
}

void TestIBClient::scaledMoney()
{
    QFETCH(QString, expression);
    QFETCH(qint64, expected);
    Connection c(m_d3);
    c.db.Open();
    // rdb$database has exactly one row, so each expression yields a single value; it is spliced
    // into the SQL with arg.
    c.ds.setSQL(QStringLiteral("select %1 from rdb$database").arg(expression));
    c.ds.Open();
    QCOMPARE(c.ds.asMoney(0), expected);
}

// Row 7's text and money columns are NULL, and the two casts add NULL integer and date columns.
// Every accessor must then return its type's empty value instead of failing: empty bytes, a null
// QString, 0, or a null QDate.
void TestIBClient::nullsReadAsEmpty()
{
    Connection c(m_d3);
    c.db.Open();
    c.ds.setSQL(QStringLiteral("select COGNOME, CAP, IMPORTO, cast(null as integer) as N, "
                               "cast(null as date) as D from contab where numero = 7"));
    c.ds.Open();
    QVERIFY(!c.ds.Eof());
    for (int i = 0; i < c.ds.fieldCount(); ++i)
        QVERIFY(c.ds.isNull(i));
    QVERIFY(c.ds.asBytes(0).isEmpty());
    QVERIFY(c.ds.asBytes(1).isEmpty());
    QCOMPARE(c.ds.asString(0), QString());
    QCOMPARE(c.ds.asMoney(2), 0);
    QCOMPARE(c.ds.asInteger(3), 0);
    QVERIFY(c.ds.asDate(4).isNull());
}

void TestIBClient::toPositional_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("positional");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("names in order") << "select * from t where a between :Data1 and  :Data2 and b=:Intest"
                                    << "select * from t where a between ? and  ? and b=?"
                                    << QStringList{"Data1", "Data2", "Intest"};
    QTest::newRow("single quotes") << "select ':x', 'it''s :y' from t where a = :z"
                                   << "select ':x', 'it''s :y' from t where a = ?" << QStringList{"z"};
    QTest::newRow("double quotes") << "select \"A:B\" from t where a=:a"
                                   << "select \"A:B\" from t where a=?" << QStringList{"a"};
    QTest::newRow("repeated name") << "where a = :n or b = :n" << "where a = ? or b = ?"
                                   << QStringList{"n", "n"};
    QTest::newRow("comments") << "select 1 -- :a\nfrom t /* :b */ where c=:c"
                              << "select 1 -- :a\nfrom t /* :b */ where c=?" << QStringList{"c"};
    // A colon not followed by a name is not a marker, so the text is unchanged and no names are
    // listed.
    QTest::newRow("lone colon") << "select a : b, :" << "select a : b, :" << QStringList{};
}

void TestIBClient::toPositional()
{
    QFETCH(QString, sql);
    QFETCH(QString, positional);
    QFETCH(QStringList, names);
    QStringList found;
    // toPositional is static: it needs no dataset and fills the list passed by pointer.
    QCOMPARE(IBDataSet::toPositional(sql, &found), positional);
    QCOMPARE(found, names);
}

void TestIBClient::repeatedParameterBindsTwice()
{
    Connection c(m_d3);
    c.db.Open();
    // The ':d' inside quotes is not a marker. The two real markers differ only in case, and
    // paramNames lists both in order.
    c.ds.setSQL(QStringLiteral("select NUMERO, ':d' as T from contab where data between :d and :D order by numero"));
    QCOMPARE(c.ds.paramNames(), (QStringList{"d", "D"}));
    // With both bounds on 31 January, only invoice 2 is selected.
    c.ds.setParamDate(QStringLiteral("d"), QDate(2025, 1, 31)); // both markers, any case
    c.ds.Open();
    QVERIFY(!c.ds.Eof());
    QCOMPARE(c.ds.asInteger(0), 2);
    QCOMPARE(c.ds.asBytes(1), QByteArrayView(":d"));
    QVERIFY(!c.ds.Next());
    QVERIFY(c.ds.Eof());
    c.ds.Close();
    // Binding a name that no marker has must throw TolmError instead of being ignored.
    try {
        c.ds.setParamDate(QStringLiteral("nope"), QDate(2025, 1, 1));
        QFAIL("no error for an unknown parameter");
    } catch (const TolmError &e) {
        QCOMPARE(e.message(), QStringLiteral("Parameter nope not found"));
    }
}

void TestIBClient::columnsByName()
{
    Connection c(m_d3);
    c.db.Open();
    // 48 columns: more than the first description holds.
    c.ds.setSQL(QStringLiteral("select contab.*, contab.*, contab.*, "
                               "(select first 1 CF_ZAFFRIN from anagrafica where anagrafica.cf = contab.cf) as sogiva "
                               "from contab where numero = 1"));
    // Prepare alone gives the column count: three copies of contab's 16 columns plus sogiva make
    // 49.
    c.ds.Prepare();
    QCOMPARE(c.ds.fieldCount(), 49);
    // Column names are matched regardless of case; findField reports an unknown name as -1, while
    // the accessors throw.
    QCOMPARE(c.ds.fieldIndex(QStringLiteral("cognome")), c.ds.fieldIndex(QStringLiteral("COGNOME")));
    QCOMPARE(c.ds.findField(QStringLiteral("nope")), -1);
    c.ds.Open();
    QCOMPARE(c.ds.asBytes(QStringLiteral("SOGIVA")), QByteArrayView("01234567890"));
    // The copies start at indexes 0, 16 and 32. IMPORTO is at index 12 within contab, so the third
    // copy's is at 32 + 12 = 44.
    QCOMPARE(c.ds.asMoney(48 - 16 + 12), 1000000); // IMPORTO of the third copy
    QCOMPARE(c.ds.asDate(QStringLiteral("data")), QDate(2025, 1, 1));
    try {
        c.ds.asInteger(QStringLiteral("nope"));
        QFAIL("no error for an unknown field");
    } catch (const TolmError &e) {
        QCOMPARE(e.message(), QStringLiteral("Field nope not found"));
    }
}

void TestIBClient::closeCommitsAndDetaches()
{
    // A fresh database, so the row counts start from zero.
    const QString path = m_dir.filePath(QStringLiteral("commit.fdb"));
    QVERIFY(FbFixture::createPatientDatabase(path));
    {
        Connection c(path);
        c.db.Open();
        c.ds.setSQL(QStringLiteral("select count(*) from contab"));
        c.ds.Open(); // starts the transaction
        QVERIFY(c.tr.InTransaction());
        // The second dataset, built on the same database, shares its default transaction. The
        // insert therefore runs inside the transaction started by the count query.
        IBDataSet insert(&c.db);
        // The fixture's statement ends in ";\n", and the two characters are chopped so that
        // ExecSQL gets the bare INSERT.
        insert.setSQL(FbFixture::insertInvoice({}).chopped(2)); // without ";\n"
        insert.ExecSQL();
        // Closing the database must commit the open transaction and leave both datasets inactive
        // and unprepared. The count after reopening proves that the insert was committed.
        c.db.Close();
        QVERIFY(!c.tr.InTransaction());
        QVERIFY(!c.ds.Active());
        QVERIFY(!c.ds.Prepared());
        QVERIFY(!c.db.Connected());

        // Reopening prepares again and sees the committed row.
        c.db.Open();
        c.ds.Open();
        QCOMPARE(c.ds.asInteger(0), 1);
        // This second insert is still uncommitted when the block ends. The final count of 2 shows
        // that destroying the open connection commits it.
        insert.ExecSQL();
    } // destroyed while open: committed as well
    Connection c(path);
    c.db.Open();
    c.ds.setSQL(QStringLiteral("select count(*) from contab"));
    c.ds.Open();
    QCOMPARE(c.ds.asInteger(0), 2);
}

void TestIBClient::dataSetsFollowWhatTheyRunOn_data()
{
    QTest::addColumn<QString>("step");
    // Ending the transaction keeps the datasets prepared; closing or destroying the database drops
    // their statements.
    QTest::addColumn<bool>("prepared"); // the datasets keep their statements

    QTest::newRow("commit") << "commit" << true;
    QTest::newRow("rollback") << "rollback" << true;
    QTest::newRow("transaction destroyed") << "transaction destroyed" << true;
    QTest::newRow("connection closed") << "connection closed" << false;
    QTest::newRow("connection destroyed") << "connection destroyed" << false;
}

// Two datasets open on one connection and transaction; then either of those
// ends or goes away first.
void TestIBClient::dataSetsFollowWhatTheyRunOn()
{
    QFETCH(QString, step);
    QFETCH(bool, prepared);
    // Held through unique_ptr so the test can destroy the database or the transaction in the
    // middle. After reset, get() is null, and the datasets must then report null links.
    auto db = std::make_unique<IBDatabase>();
    db->setDatabaseName(m_d3);
    db->Params() << QStringLiteral("user_name=SYSDBA") << QStringLiteral("password=masterkey")
                 << QStringLiteral("lc_ctype=ISO8859_1");
    // This transaction has no Params, so it starts with the client layer's defaults.
    auto tr = std::make_unique<IBTransaction>();
    tr->setDefaultDatabase(db.get());
    db->Open();
    // Constructing a dataset on the database gives it the database's default transaction, tr.
    IBDataSet first(db.get());
    IBDataSet second(db.get());
    first.setSQL(QStringLiteral("select NUMERO from contab order by numero"));
    second.setSQL(QStringLiteral("select count(*) from contab"));
    first.Open();
    second.Open();
    QVERIFY(first.Active() && second.Active() && tr->InTransaction());

    if (step == QLatin1String("commit"))
        tr->Commit();
    else if (step == QLatin1String("rollback"))
        tr->Rollback();
    else if (step == QLatin1String("transaction destroyed"))
        tr.reset();
    else if (step == QLatin1String("connection closed"))
        db->Close();
    else
        db.reset();

    // Whatever happened, both datasets must be closed and at Eof. Their links must equal the
    // surviving objects, or be null for the one that was destroyed.
    for (IBDataSet *ds : {&first, &second}) {
        QVERIFY(!ds->Active());
        QVERIFY(ds->Eof());
        QCOMPARE(ds->Prepared(), prepared);
        QCOMPARE(ds->Database(), db.get());
        QCOMPARE(ds->Transaction(), tr.get());
    }
    if (tr) {
        QVERIFY(!tr->InTransaction());
        QCOMPARE(tr->DefaultDatabase(), db.get());
    }
    if (!db)
        return; // the datasets and the transaction are destroyed unbound

    // The database's default transaction is null here after "transaction destroyed"; it is the
    // same tr otherwise.
    QCOMPARE(db->DefaultTransaction(), tr.get());
    // The destroyed transaction is replaced by a new one, set by hand only on first, because only
    // first is reopened.
    if (!tr) {
        tr = std::make_unique<IBTransaction>();
        tr->setDefaultDatabase(db.get());
        first.setTransaction(tr.get());
    }
    // Reopens after "connection closed"; in the other steps the database is still open and Open
    // does nothing.
    db->Open();
    first.Open();
    // The ordered query's first row is invoice 1; opening it must start the transaction again.
    QCOMPARE(first.asInteger(0), 1);
    QVERIFY(tr->InTransaction());
}

void TestIBClient::emptyTransactionParams()
{
    IBDatabase db;
    db.setDatabaseName(m_d3);
    db.Params() << QStringLiteral("user_name=SYSDBA") << QStringLiteral("password=masterkey")
                << QStringLiteral("lc_ctype=ISO8859_1");
    IBTransaction tr;
    tr.setDefaultDatabase(&db); // the link goes both ways
    QCOMPARE(db.DefaultTransaction(), &tr);
    db.Open();
    IBDataSet ds(&db);
    QCOMPARE(ds.Transaction(), &tr);
    ds.setSQL(QStringLiteral("select count(*) from contab"));
    ds.Open();
    QVERIFY(tr.InTransaction());
    // The dialect 3 database holds the seven invoices from initTestCase.
    QCOMPARE(ds.asInteger(0), 7);
    ds.Close();
    QVERIFY(tr.InTransaction()); // closing the dataset leaves the transaction
    tr.Commit();
    QVERIFY(!tr.InTransaction());
}

void TestIBClient::unreachableHost()
{
    // Host/port syntax aimed at port 1 on the loopback address, where the connection is meant to
    // fail. The client's network message must come through unchanged.
    Connection c(QStringLiteral("127.0.0.1/1:") + m_dir.filePath(QStringLiteral("none.fdb")));
    QCOMPARE(openError(c.db), QStringLiteral("Unable to complete network request to host \"127.0.0.1\".\n"
                                             "Failed to establish a connection."));
    QVERIFY(!c.db.Connected());
}

// Without a port, the service defaults to 3050. IPv6 addresses lose their brackets. URL forms
// carry the port after a colon.
void TestIBClient::remoteHostOfName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // host|service; empty: no server

    QTest::newRow("host:path") << "server:/data/a.fdb" << "server|3050";
    QTest::newRow("host/port:path") << "127.0.0.1/3051:/data/a.fdb" << "127.0.0.1|3051";
    QTest::newRow("host:drive") << "server:C:\\dati\\a.fdb" << "server|3050";
    QTest::newRow("service name") << "server/gds_db:a" << "server|gds_db";
    QTest::newRow("IPv6") << "[::1]:/data/a.fdb" << "::1|3050";
    QTest::newRow("IPv6 with port") << "[::1]/3051:/data/a.fdb" << "::1|3051";
    QTest::newRow("URL") << "inet://server:3052//data/a.fdb" << "server|3052";
    QTest::newRow("URL without port") << "inet4://server/a" << "server|3050";
    QTest::newRow("local path") << "/data/a.fdb" << "";
    // A colon after the first slash belongs to the path, not to a host.
    QTest::newRow("local path with a colon") << "/data/a:b.fdb" << "";
    // A single-letter drive before the colon is a local path, not a host.
    QTest::newRow("drive") << "C:\\dati\\a.fdb" << "";
    QTest::newRow("named pipe") << "\\\\server\\dati\\a.fdb" << "";
    QTest::newRow("local protocol") << "xnet://a.fdb" << "";
    QTest::newRow("alias") << "pazienti" << "";
}

void TestIBClient::remoteHostOfName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const auto remote = readDatabaseLocation(name).server;
    // server is empty for local names, which turns into the empty expected string; otherwise host
    // and service are joined with |.
    QCOMPARE(remote ? remote->host + QLatin1Char('|') + remote->service : QString(), expected);
}

void TestIBClient::missingFile()
{
    const QString path = m_dir.filePath(QStringLiteral("missing.fdb"));
    Connection c(path);
    // The engine's multi-line message must pass through with its newlines and the full path.
    QCOMPARE(openError(c.db), QStringLiteral("I/O error during \"open\" operation for file \"%1\"\n"
                                             "Error while trying to open file\n"
                                             "No such file or directory").arg(path));
    QVERIFY(!c.db.Connected());
}

void TestIBClient::serverConnection()
{
    // Needs the private test server; the database is created locally and then reached through the
    // server's connection string.
    FB_REQUIRE_SERVER();
    const QString path = m_dir.filePath(QStringLiteral("server.fdb"));
    QVERIFY(FbFixture::createPatientDatabase(path));
    // One invoice with the fixture's defaults, which the January range below must find as number
    // 1.
    QVERIFY(FbFixture::runSql(path, FbFixture::insertInvoice({})));
    Connection c(FbFixture::serverConnectionString(path), FbFixture::serverPassword());
    c.db.Open();
    QCOMPARE(c.db.SQLDialect(), 3);
    QCOMPARE(numbersBetween(c.ds, QDate(2025, 1, 1), QDate(2025, 1, 31)), QSet<qint64>{1});
    c.db.Close();
    QVERIFY(!c.db.Connected());
}

void TestIBClient::wrongPassword()
{
    FB_REQUIRE_SERVER();
    const QString path = m_dir.filePath(QStringLiteral("password.fdb"));
    QVERIFY(FbFixture::createPatientDatabase(path));
    Connection c(FbFixture::serverConnectionString(path), QStringLiteral("wrong"));
    // The server's login failure must surface as the error text, with the database left closed.
    QCOMPARE(openError(c.db), QStringLiteral("Your user name and password are not defined. "
                                             "Ask your database administrator to set up a Firebird login."));
    QVERIFY(!c.db.Connected());
}

void TestIBClient::missingFileThroughServer()
{
    FB_REQUIRE_SERVER();
    const QString path = m_dir.filePath(QStringLiteral("missing-on-server.fdb"));
    Connection c(FbFixture::serverConnectionString(path), FbFixture::serverPassword());
    // Through the server, the reported path must be the same one passed in.
    QCOMPARE(openError(c.db), QStringLiteral("I/O error during \"open\" operation for file \"%1\"\n"
                                             "Error while trying to open file\n"
                                             "No such file or directory").arg(path));
}

void TestIBClient::missingClientLibrary()
{
    const QString name = QStringLiteral("libfbclient-missing.so.9");
    // The library name is set globally, and constructing an IBDatabase must throw when the library
    // cannot be loaded.
    FbClient::setLibraryName(name);
    QString message;
    try {
        IBDatabase db;
    } catch (const TolmError &e) {
        message = e.message();
    }
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the missing name in place.
    FbClient::setLibraryName(QString::fromLatin1(FbClient::kDefaultLibraryName));
    QCOMPARE(message, QStringLiteral("InterBase library libfbclient-missing.so.9 not found in the path. "
                                     "Please install InterBase to use this functionality"));
    // A later construction loads the default library, so the earlier failure is not kept.
    Connection c(m_d3); // the real library loads again
    c.db.Open();
    QVERIFY(c.db.Connected());
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestIBClient)
#include "test_ibclient.moc"
