// Extraction of invoices into the invoice table, the export of that table and
// the association action, through the data module against real Firebird
// databases (embedded engine; the private test server where a row names it).
#include "firebird/IBDataSet.h"
#include "firebird/IBDatabase.h"
#include "firebird/IBTransaction.h"
#include "data/ExtractionRun.h"
#include "data/TDataModule1.h"
#include "prompts/ErrorReport.h"
#include "dialogs/AssociationAction.h"
#include "dialogs/TDlgSezionale.h"
#include "export/ExportJournal.h"
#include "platform/ProfileFile.h"
#include "platform/Today.h"
#include "platform/TolmError.h"
#include "settings/TConfigurazione.h"
#include "support/DataModuleSteps.h"
#include "support/ExportSamples.h"
#include "support/FbFixture.h"
#include "support/Immutable.h"
#include "support/NextDialog.h"
#include "support/TestFolder.h"
#include "support/TestProgram.h"
// GCC 12 sees a false "maybe uninitialized" in the optional<QString> queues.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "support/TestPrompter.h"
#pragma GCC diagnostic pop

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using FbFixture::Invoice;
using FbFixture::invoice;

namespace {

// The date range most January tests extract, from 15 to 31 January; the expected tables show that
// both ends are included, so invoices dated on either day are in.
const QDate kFrom(2025, 1, 15);
const QDate kTo(2025, 1, 31);

// Tolm.ini: the configuration database, the patient databases (keys 1, 2,
// ...), the stored associations and the accounting codes.
QByteArray settings(const QString &config, const QStringList &patients, const QString &more = QString())
{
    // Heading 02 has no stored association and so gets "Nessun Sezionale impostato". Heading 03
    // maps to "ab", which is not a number, and ZZ names no heading in the configuration database.
    // The text in `more` is appended after the accounting codes, so a test can add a section such
    // as the server password.
    return settingsFileText(config, patients,
                            QStringLiteral("[AssSezionale]\nZZ=9\n01=1\n03=ab\nIJ=456\n"
                                           "[Generale]\nCreaSottocartelle=0\n")
                                + accountingCodeLines() + more);
}

// A data module started on its own program folder, with a recording prompter.
using Program = TestProgram;

// One invoice as stored, every field in the table's order joined by "|":
// data, numero, Apice, Cognome, nome, cf, importo, bollo, importoiva,
// importora, totale (ten-thousandths), P.Iva, Descrizione, indirizzo, cap,
// citta, provincia. Texts are the stored Windows-1252 bytes.
QByteArray record(const InvoiceRecord &r)
{
    // Amounts are joined as the stored ten-thousandths, and the total comes from totale(). For the
    // first January invoice, 1000000 + 20000 + 220000 + 200000 gives 1440000: amount, stamp, VAT
    // and withholding added together.
    return QByteArrayList{r.data.toString(Qt::ISODate).toLatin1(), QByteArray::number(r.numero), r.Apice.bytes(),
                          r.Cognome.bytes(), r.nome.bytes(), r.cf.bytes(), QByteArray::number(r.importo),
                          QByteArray::number(r.bollo), QByteArray::number(r.importoiva),
                          QByteArray::number(r.importora), QByteArray::number(r.totale()), r.sogiva.bytes(),
                          r.descrizione(), r.indirizzo.bytes(), r.cap.bytes(), r.citta.bytes(), r.provincia.bytes()}
        .join('|');
}

// One joined line per record, in the table's own order, so a comparison checks both the content
// and the order.
QByteArrayList records(const InvoiceTable &table)
{
    QByteArrayList rows;
    for (const InvoiceRecord &r : table.records())
        rows << record(r);
    return rows;
}

// Only the surname bytes, for tests where the order and choice of rows matter but not the other
// fields.
QByteArrayList surnames(const InvoiceTable &table)
{
    QByteArrayList rows;
    for (const InvoiceRecord &r : table.records())
        rows << r.Cognome.bytes();
    return rows;
}

// The Sezionale column of each association row, in row order, read as Latin-1.
QStringList sezionali(const AssociationTable &table)
{
    QStringList values;
    for (int i = 0; i < table.size(); ++i)
        values << QString::fromLatin1(table.row(i).Sezionale);
    return values;
}

// Edits a cell through the dialog's grid, as its editor does.
void editCell(TDlgSezionale &dialog, int row, int column, const QString &text)
{
    // The value goes through the model's setData, as the grid's editor would commit it. A QVERIFY
    // failure here only returns from this helper.
    QAbstractItemModel *model = dialog.DBGrid1->model();
    QVERIFY(model->setData(model->index(row, column), text));
}

using ExportSamples::kHeader;

} // namespace

// All databases are built once in initTestCase and shared by every test function. Each test starts
// its own Program on them with its own settings.
class TestExtraction : public QObject
{
    Q_OBJECT

private:
    // The XXXXXX is replaced by a unique suffix. By QTemporaryDir's default the folder is removed
    // when the object is destroyed, taking every database and export folder with it.
    QTemporaryDir m_dir{QStringLiteral("/tmp/tolm-extraction-XXXXXX")};
    QString m_config;
    QString m_main3, m_main1;    // the same January in dialect 3 and 1
    QString m_orderA, m_orderB;  // invoices of equal day and number
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Builds the SQL that fills one patient database with the same January invoices, whether its
    // dialect is 1 or 3.
    static QString invoicesOfJanuary(int dialect);

private slots:
    // Runs once before all test functions; init runs before each one.
    void initTestCase();
    void init();

    void bothDialectsGiveTheSameTable_data();
    void bothDialectsGiveTheSameTable();
    void lastDayCountsWhole_data();
    void lastDayCountsWhole();
    void orderAcrossDatabases_data();
    void orderAcrossDatabases();
    void readAtOnceAsOneAfterAnother();
    void cancontinue_data();
    void cancontinue();
    void headingCodeIsCut();
    void sezionaleRefusal_data();
    void sezionaleRefusal();
    void unreachableDatabaseHalfway();
    void unusualDatabaseNames_data();
    void unusualDatabaseNames();
    void amountsAtTheLimits_data();
    void amountsAtTheLimits();

    void exportWithoutDatabases();
    void exportFailure_data();
    void exportFailure();

    void associationDialog_data();
    void associationDialog();
    void associationFailedWriteKeepsEdits();
    void associationKeepsAnotherProgramsSave();
};

// Each invoice tries one rule. first has every field, last is a credit note with a long surname,
// and zero has an empty tax code. before and after fall outside the range, otherHeading has
// another heading, and notIssued has another kind. cut and whole try how heading codes are
// matched.
QString TestExtraction::invoicesOfJanuary(int dialect)
{
    // invoice() takes the number, the date, the surname and the tax code; the other fields are set
    // on the returned value.
    Invoice first = invoice(1, QDate(2025, 1, 15), QStringLiteral("Niccolò"), QStringLiteral("NCCLGU70B02F205X"));
    first.apice = QStringLiteral("bis");
    first.nome = QStringLiteral("Luigi");
    first.indirizzo = QStringLiteral("Via Roma 1");
    first.cap = QStringLiteral("00100");
    first.citta = QStringLiteral("Perù");
    first.provincia = QStringLiteral("RM");
    first.importo = QStringLiteral("100.00");
    first.importoTasse = QStringLiteral("2.00");
    first.importoIva = QStringLiteral("22.00");
    first.importoRa = QStringLiteral("20.00");
    // 35 characters
    Invoice last = invoice(2, QDate(2025, 1, 31), QStringLiteral("Abcdefghij").repeated(3) + QStringLiteral("Klmno"),
                           QStringLiteral("RSSMRA80A01H501U"));
    // A negative amount; the expected table shows this record described as "Nota di Credito"
    // instead of "Fattura Emessa".
    last.importo = QStringLiteral("-50.00");
    // An empty tax code, as opposed to the null one made with std::nullopt in initTestCase; the
    // cancontinue rows try both.
    Invoice zero = invoice(3, QDate(2025, 1, 20), QStringLiteral("Verdi"), QString());
    Invoice before = invoice(4, QDate(2025, 1, 14), QStringLiteral("Prima"), QStringLiteral("X"));
    Invoice after = invoice(5, QDate(2025, 2, 1), QStringLiteral("Dopo"), QStringLiteral("X"));
    Invoice otherHeading = invoice(6, QDate(2025, 1, 20), QStringLiteral("Altra"), QStringLiteral("X"));
    otherHeading.intestazione = QStringLiteral("02");
    Invoice notIssued = invoice(7, QDate(2025, 1, 20), QStringLiteral("Tipo2"), QStringLiteral("X"));
    // Kind 2 is not extracted; only the default kind from invoice() reaches the table.
    notIssued.tipo = 2;
    Invoice cut = invoice(10, QDate(2025, 1, 20), QStringLiteral("Taglio"), QStringLiteral("X"));
    // Heading IJ matches the configuration database's IJK only once that code is cut to two
    // characters, as headingCodeIsCut checks.
    cut.intestazione = QStringLiteral("IJ");
    Invoice whole = invoice(11, QDate(2025, 1, 20), QStringLiteral("Intero"), QStringLiteral("X"));
    whole.intestazione = QStringLiteral("IJK");

    QString sql;
    for (const Invoice &i : {first, last, zero, before, after, otherHeading, notIssued, cut, whole})
        sql += FbFixture::insertInvoice(i);
    // In dialect 1 DATA holds a time, so an invoice at 23:59:59 on the day before the range must
    // still be left out. Dialect 3's DATE cannot carry that time, so the row is added only here.
    if (dialect == 1) {
        // DATA is a timestamp: just before the first day.
        Invoice eveBefore = invoice(9, QDate(2025, 1, 14), QStringLiteral("Vigilia"), QStringLiteral("X"));
        eveBefore.ora = QTime(23, 59, 59);
        sql += FbFixture::insertInvoice(eveBefore);
    }
    // The patient row links the tax code of the first invoice to the P.Iva that its record shows.
    return sql + FbFixture::insertPatient(QStringLiteral("NCCLGU70B02F205X"), QStringLiteral("01234567890"));
}

void TestExtraction::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The Italian locale sets the decimal comma seen in the export, "50,5", and in the
    // out-of-range message, "922337203685478,0000".
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));

    m_config = path(QStringLiteral("config.fdb"));
    QVERIFY(FbFixture::createConfigDatabase(m_config));
    // The configuration database's headings. IJK is longer than the two-character heading codes
    // used elsewhere.
    QVERIFY(FbFixture::runSql(m_config, FbFixture::insertHeading(QStringLiteral("01"), QStringLiteral("Studio Uno"))
                                            + FbFixture::insertHeading(QStringLiteral("02"), QStringLiteral("Studio Due"))
                                            + FbFixture::insertHeading(QStringLiteral("03"), QStringLiteral("Studio Tre"))
                                            + FbFixture::insertHeading(QStringLiteral("IJK"), QStringLiteral("Studio Quattro"))));

    m_main3 = path(QStringLiteral("main3.fdb"));
    m_main1 = path(QStringLiteral("main1.fdb"));
    QVERIFY(FbFixture::createPatientDatabase(m_main3, 3));
    QVERIFY(FbFixture::createPatientDatabase(m_main1, 1));
    // main1 gets only January; main3 also gets the months below for the cancontinue rows.
    QVERIFY(FbFixture::runSql(m_main1, invoicesOfJanuary(1)));
    // Months that try the tax code flag.
    Invoice nullCf = invoice(22, QDate(2025, 4, 5), QStringLiteral("Nullo"), std::nullopt);
    QString months;
    for (const Invoice &i : {invoice(20, QDate(2025, 3, 5), QStringLiteral("Marzo"), QStringLiteral("CF1")),
                             invoice(21, QDate(2025, 3, 6), QStringLiteral("Marzo"), QStringLiteral("CF2")),
                             nullCf,
                             invoice(23, QDate(2025, 4, 6), QStringLiteral("Aprile"), QStringLiteral("CF3")),
                             invoice(24, QDate(2025, 5, 5), QStringLiteral("Vuoto"), QString()),
                             invoice(25, QDate(2025, 6, 5), QStringLiteral("Spazi"), QStringLiteral("   "))})
        months += FbFixture::insertInvoice(i);
    // From March to June, each month holds a tax code case: all present, a null one first, an
    // empty one, and only blanks.
    QVERIFY(FbFixture::runSql(m_main3, invoicesOfJanuary(3) + months));

    // Day 10 March: numbers 12 and 5 in A, 7 and 5 in B; B also has 9 March.
    m_orderA = path(QStringLiteral("orderA.fdb"));
    // The two order databases share day and number 5, so their relative order shows which database
    // was listed first. B's 9 March invoice, number 20, must still come before every invoice of 10
    // March.
    m_orderB = path(QStringLiteral("orderB.fdb"));
    const QDate day(2025, 3, 10);
    QVERIFY(FbFixture::createPatientDatabase(m_orderA));
    QVERIFY(FbFixture::createPatientDatabase(m_orderB));
    QVERIFY(FbFixture::runSql(m_orderA, FbFixture::insertInvoice(invoice(12, day, QStringLiteral("A12"), QStringLiteral("CF")))
                                            + FbFixture::insertInvoice(invoice(5, day, QStringLiteral("A5"), QStringLiteral("CF")))));
    QVERIFY(FbFixture::runSql(m_orderB, FbFixture::insertInvoice(invoice(7, day, QStringLiteral("B7"), QStringLiteral("CF")))
                                            + FbFixture::insertInvoice(invoice(5, day, QStringLiteral("B5"), QStringLiteral("CF")))
                                            + FbFixture::insertInvoice(invoice(20, day.addDays(-1), QStringLiteral("B20"), QStringLiteral("CF")))));
}

void TestExtraction::init()
{
    // Forgets dialogs left unanswered by an earlier test, so that missedDialog() in this test sees
    // only its own.
    clearMissedDialogs();
}

void TestExtraction::bothDialectsGiveTheSameTable_data()
{
    QTest::addColumn<int>("dialect");
    QTest::newRow("dialect 3") << 3;
    QTest::newRow("dialect 1") << 1;
}

// Both dialects must give the same three records, byte for byte; cut and whole drop out because
// heading 01 is selected.
void TestExtraction::bothDialectsGiveTheSameTable()
{
    QFETCH(int, dialect);
    // Only the chosen dialect's database is listed, so every row comes from it.
    Program p(settings(m_config, {dialect == 1 ? m_main1 : m_main3}));
    selectHeading(*p.dm, "01");
    // Action 1 fills the invoice table from the databases. Action 2 writes the export from the
    // table alone, and action 0 reads the databases and writes the file.
    p.dm->EstraiDati(1, kFrom, kTo);

    // First and last day included; 14 January (in dialect 1 also at
    // 23:59:59) and 1 February, another heading and another kind of entry
    // left out. Accented letters as Windows-1252, the surname cut to 30,
    // the withholding tax in the total.
    QCOMPARE(records(p.dm->dxMemDataFatture),
             (QByteArrayList{
                 "2025-01-15|1|bis|Niccol\xF2|Luigi|NCCLGU70B02F205X|1000000|20000|220000|200000|1440000|"
                 "01234567890|Fattura Emessa|Via Roma 1|00100|Per\xF9|RM",
                 "2025-01-20|3||Verdi|||0|0|0|0|0||Fattura Emessa||||",
                 "2025-01-31|2||AbcdefghijAbcdefghijAbcdefghij||RSSMRA80A01H501U|-500000|0|0|0|-500000||"
                 "Nota di Credito||||",
             }));
    QVERIFY(!p.dm->cancontinue); // Verdi has an empty tax code
    // A missing tax code only clears cancontinue; it must raise no prompt.
    QCOMPARE(p.prompter.all, QStringList());
}

void TestExtraction::lastDayCountsWhole_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QString>("dataType"); // DATA's own type; empty: the fixture's DATE

    QTest::newRow("dialect 1: DATE holds a time") << 1 << QString();
    QTest::newRow("dialect 3: DATE") << 3 << QString();
    QTest::newRow("dialect 3: TIMESTAMP") << 3 << QStringLiteral("TIMESTAMP");
}

// Each data row gets its own database, named from dialect and type, for example
// "whole-day-3TIMESTAMP.fdb". Invoice n gets the surname Nn, so the list of surnames names exactly
// which invoices were kept.
void TestExtraction::lastDayCountsWhole()
{
    QFETCH(int, dialect);
    QFETCH(QString, dataType);
    const QString file = path(QStringLiteral("whole-day-%1%2.fdb").arg(dialect).arg(dataType));
    QVERIFY(FbFixture::createPatientDatabase(file, dialect));
    if (!dataType.isEmpty())
        QVERIFY(FbFixture::runSql(file, QStringLiteral("ALTER TABLE contab ALTER COLUMN DATA TYPE %1;\n").arg(dataType)));
    // A time is only given where the column can hold one; otherwise the three invoices of a day
    // are stored alike.
    const bool withTime = dialect == 1 || !dataType.isEmpty();
    QString sql;
    int numero = 0;
    // Numbers go up one per call, so the comments on the calls below give the surnames they make.
    const auto add = [&](QDate day, QTime time) {
        ++numero;
        Invoice i = invoice(numero, day, QStringLiteral("N%1").arg(numero), QStringLiteral("X"));
        if (withTime)
            i.ora = time;
        sql += FbFixture::insertInvoice(i);
    };
    const QTime midnight(0, 0), noon(12, 0), last(23, 59, 59);
    add(kFrom.addDays(-1), last); // 1: the day before
    for (const QDate &day : {kFrom, kTo}) {
        for (const QTime &time : {midnight, noon, last})
            add(day, time); // 2 to 7
    }
    add(kTo.addDays(1), midnight); // 8: the day after
    QVERIFY(FbFixture::runSql(file, sql));

    Program p(settings(m_config, {file}));
    selectHeading(*p.dm, "01");
    p.dm->EstraiDati(1, kFrom, kTo);
    // Every time of the first and the last day; without a time, a day's
    // three invoices are the same day's.
    QCOMPARE(surnames(p.dm->dxMemDataFatture), (QByteArrayList{"N2", "N3", "N4", "N5", "N6", "N7"}));
    QCOMPARE(p.prompter.all, QStringList());
}

void TestExtraction::orderAcrossDatabases_data()
{
    QTest::addColumn<bool>("aFirst");
    QTest::addColumn<QByteArrayList>("expected");

    // The expected order runs by date, then by number, and for equal date and number the database
    // listed first comes first. A then B puts A5 before B5; B then A puts B5 first.
    QTest::newRow("A then B") << true << QByteArrayList{"B20", "A5", "B5", "B7", "A12"};
    QTest::newRow("B then A") << false << QByteArrayList{"B20", "B5", "A5", "B7", "A12"};
}

void TestExtraction::orderAcrossDatabases()
{
    QFETCH(bool, aFirst);
    QFETCH(QByteArrayList, expected);
    Program p(settings(m_config, aFirst ? QStringList{m_orderA, m_orderB} : QStringList{m_orderB, m_orderA}));
    selectHeading(*p.dm, "01");
    // Counts the table's resets, so a test can tell one refill from a row-by-row build.
    QSignalSpy resets(&p.dm->dxMemDataFatture, &InvoiceTable::reset);
    p.dm->EstraiDati(1, QDate(2025, 3, 1), QDate(2025, 3, 31));
    QCOMPARE(surnames(p.dm->dxMemDataFatture), expected);
    // Emptied as the read begins, filled once when it ends.
    QCOMPARE(resets.count(), 2);
    QVERIFY(p.dm->cancontinue);
    // Each database was read on an attachment of the read's own, closed when
    // its rows were in.
    for (size_t i = 0; i < p.dm->listDB->size(); ++i) {
        QVERIFY(!(*p.dm->listDB)[i]->Connected());
        QVERIFY(!(*p.dm->listTR)[i]->InTransaction());
    }

    // A second extraction reads everything again, once.
    p.dm->EstraiDati(1, QDate(2025, 3, 1), QDate(2025, 3, 31));
    QCOMPARE(surnames(p.dm->dxMemDataFatture), expected);
    // The second run gives the same rows, not doubled, and again costs exactly two resets.
    QCOMPARE(resets.count(), 4);
}

// The databases read at once give the file that reading them one after
// another gives, byte for byte: three databases, one of them listed twice.
void TestExtraction::readAtOnceAsOneAfterAnother()
{
    // orderA is listed twice, so its invoices must appear twice in both runs, in the same places.
    const QStringList databases{m_orderA, m_main3, m_orderB, m_orderA};
    QByteArrayList files;
    // The first pass reads one database at a time and the second reads the default number at once.
    for (int readers : {1, ExtractionRun::kReadersAtOnce}) {
        ExtractionRun::setReadersAtOnce(readers);
        Program p(settings(m_config, databases));
        selectHeading(*p.dm, "01");
        // Each pass gets its own folder, so the second file cannot overwrite the first before they
        // are compared.
        const QString out = path(QStringLiteral("at-once-%1").arg(readers));
        p.dm->configurazione->setCartellaEsportazione(out);
        // errorOf gives "<no error>" when nothing is thrown, so any exception text would show up
        // in the failure.
        QCOMPARE(errorOf([&] { p.dm->EstraiDati(0, QDate(2025, 1, 1), QDate(2025, 3, 31)); }),
                 QStringLiteral("<no error>"));
        files << readWholeFile(out + QStringLiteral("/EsportazioneVelmora - Sezionale1.csv"));
        QCOMPARE(p.prompter.all, QStringList());
    }
    // The reader count is global to ExtractionRun, so it is put back for the tests that follow.
    ExtractionRun::setReadersAtOnce(ExtractionRun::kReadersAtOnce);
    // More than ten lines, so the comparison below cannot pass on two empty or header-only files.
    QVERIFY(files[0].count("\r\n") > 10);
    QCOMPARE(files[1], files[0]);
}

void TestExtraction::cancontinue_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("expected");

    // March has two invoices, both with a tax code.
    QTest::newRow("every tax code present") << QDate(2025, 3, 1) << QDate(2025, 3, 31) << 2 << true;
    // April's first invoice has a null tax code; both April invoices are still counted.
    QTest::newRow("a null tax code first") << QDate(2025, 4, 1) << QDate(2025, 4, 30) << 2 << false;
    // May's only invoice has an empty code, which clears the flag.
    QTest::newRow("an empty tax code") << QDate(2025, 5, 1) << QDate(2025, 5, 31) << 1 << false;
    // Blanks count as a tax code: the flag stays set.
    QTest::newRow("a tax code of blanks") << QDate(2025, 6, 1) << QDate(2025, 6, 30) << 1 << true;
    QTest::newRow("no invoice in the range") << QDate(2025, 7, 1) << QDate(2025, 7, 31) << 0 << true;
    // A first day after the last gives no rows and leaves the flag set, as an empty range does.
    QTest::newRow("first day after the last") << QDate(2025, 3, 31) << QDate(2025, 3, 1) << 0 << true;
}

void TestExtraction::cancontinue()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, count);
    QFETCH(bool, expected);
    Program p(settings(m_config, {m_main3}));
    selectHeading(*p.dm, "01");
    // An earlier extraction with a missing tax code does not carry over.
    p.dm->EstraiDati(1, QDate(2025, 4, 1), QDate(2025, 4, 30));
    QVERIFY(!p.dm->cancontinue);

    p.dm->EstraiDati(1, from, to);
    QCOMPARE(p.dm->dxMemDataFatture.size(), count);
    QCOMPARE(p.dm->cancontinue, expected);
    QCOMPARE(p.prompter.all, QStringList());
}

void TestExtraction::headingCodeIsCut()
{
    // The configuration database says IJK; the heading is IJ.
    Program p(settings(m_config, {m_main3}));
    // The heading is selected as IJ. Only the invoice whose heading is IJ is taken; the one whose
    // heading is stored as IJK is not.
    selectHeading(*p.dm, "IJ");
    p.dm->EstraiDati(1, kFrom, kTo);
    QCOMPARE(surnames(p.dm->dxMemDataFatture), QByteArrayList{"Taglio"});
}

void TestExtraction::sezionaleRefusal_data()
{
    QTest::addColumn<QByteArray>("sigla");
    QTest::addColumn<QString>("information");
    QTest::addColumn<bool>("raises");

    // Heading 02 has no association: the user only gets this information and nothing is thrown.
    QTest::newRow("no sezionale") << QByteArray("02") << QStringLiteral("Nessun Sezionale impostato") << false;
    // Heading 03 is associated with "ab". The error raised must name that value.
    QTest::newRow("not a number") << QByteArray("03") << QString() << true;
}

void TestExtraction::sezionaleRefusal()
{
    QFETCH(QByteArray, sigla);
    QFETCH(QString, information);
    QFETCH(bool, raises);
    Program p(settings(m_config, {m_main3}));
    selectHeading(*p.dm, "01");
    // A first extraction with 01 fills three records. The refused actions below must leave these
    // records untouched.
    p.dm->EstraiDati(1, kFrom, kTo);
    const QByteArrayList before = records(p.dm->dxMemDataFatture);
    QCOMPARE(before.size(), 3);
    const QString out = path(QStringLiteral("refused"));
    p.dm->configurazione->setCartellaEsportazione(out);

    // The refused heading is chosen after the table was filled, so every action below starts with
    // a filled table.
    selectHeading(*p.dm, sigla);
    QSignalSpy resets(&p.dm->dxMemDataFatture, &InvoiceTable::reset);
    // Each of the three actions must be refused before it changes the table or writes a file.
    for (int azione : {1, 2, 0}) {
        // The prompts are cleared each round, so the counts below belong to one action alone.
        p.prompter.clear();
        // Told as every window tells what the data module throws.
        guarded([&] { p.dm->EstraiDati(azione, kFrom, kTo); });
        QCOMPARE(p.prompter.errors.size(), raises ? 1 : 0);
        if (raises)
            QVERIFY2(p.prompter.errors[0].contains(QLatin1String("ab")), qPrintable(p.prompter.errors[0]));
        else
            QCOMPARE(p.prompter.all, QStringList{information});
    }
    // The table holds the same records, and no reset fired, so it was never emptied and refilled
    // either.
    QCOMPARE(records(p.dm->dxMemDataFatture), before);
    QCOMPARE(resets.count(), 0);
    QVERIFY(!QFileInfo::exists(out)); // nothing exported
}

void TestExtraction::unreachableDatabaseHalfway()
{
    const QString missing = path(QStringLiteral("missing.fdb"));
    // The missing database sits between two readable ones, so the test shows what happens to the
    // one before it and the one after.
    Program p(settings(m_config, {m_orderA, missing, m_orderB}));
    selectHeading(*p.dm, "01");
    QSignalSpy resets(&p.dm->dxMemDataFatture, &InvoiceTable::reset);
    const QString error = errorOf([&] { p.dm->EstraiDati(1, QDate(2025, 3, 1), QDate(2025, 3, 31)); });
    // The client's message after the database's name as listed.
    QCOMPARE(error, QStringLiteral("%1: I/O error during \"open\" operation for file \"%1\"\n"
                                   "Error while trying to open file\n"
                                   "No such file or directory").arg(missing));
    // The first database's invoices stay, in order, as if the databases had
    // been read one after another; the grid was emptied, then filled once.
    QCOMPARE(surnames(p.dm->dxMemDataFatture), (QByteArrayList{"A5", "A12"}));
    // One reset empties the table and one fills it with what was read before the failure; nothing
    // is built row by row.
    QCOMPARE(resets.count(), 2);
    // Both the failed attachment and the one after it are closed when the error comes out.
    QVERIFY(!(*p.dm->listDB)[1]->Connected());
    QVERIFY(!(*p.dm->listDB)[2]->Connected());
    QCOMPARE(p.prompter.all, QStringList());
}

void TestExtraction::unusualDatabaseNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("throughServer");

    // A blank in the file name.
    QTest::newRow("blanks") << QStringLiteral("dati pazienti.fdb") << false;
    // An accented folder that mkpath must create, and a file name with both an accent and a blank.
    QTest::newRow("accents and blanks") << QStringLiteral("città/città dati.fdb") << false;
    // Goes through the test server's connection string and needs that server, with the password
    // that the row adds to the settings.
    QTest::newRow("connection string") << QStringLiteral("server dati.fdb") << true;
}

void TestExtraction::unusualDatabaseNames()
{
    QFETCH(QString, file);
    QFETCH(bool, throughServer);
    if (throughServer)
        FB_REQUIRE_SERVER();
    const QString database = path(file);
    QVERIFY(QDir().mkpath(QFileInfo(database).path()));
    QVERIFY(FbFixture::createPatientDatabase(database));
    QVERIFY(FbFixture::runSql(database, FbFixture::insertInvoice(invoice(1, kFrom, QStringLiteral("Rossi"), QStringLiteral("CF")))));
    // Only the server row lists a connection string; the others list the plain path.
    const QString name = throughServer ? FbFixture::serverConnectionString(database) : database;
    // The [Database] section is passed as the extra text and lands after the accounting codes.
    Program p(settings(m_config, {name}, QStringLiteral("[Database]\npwd=%1\n").arg(FbFixture::serverPassword())));
    selectHeading(*p.dm, "01");
    // File names here are UTF-8: blanks and accents must reach the client whole.
    QCOMPARE(errorOf([&] { p.dm->EstraiDati(1, kFrom, kTo); }), QStringLiteral("<no error>"));
    QCOMPARE(surnames(p.dm->dxMemDataFatture), QByteArrayList{"Rossi"});
}

// Amounts are held as ten-thousandths in a qint64, whose largest value is 9223372036854775807. The
// largest whole amount is therefore 922337203685477, stored as 9223372036854770000. One more would
// need 9223372036854780000 and does not fit.
void TestExtraction::amountsAtTheLimits_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QString>("column");      // IMPORTO's type; empty: as the fixture has it
    QTest::addColumn<QString>("importo");
    QTest::addColumn<QString>("importoTasse");
    QTest::addColumn<qint64>("stored");       // ten-thousandths, when it fits
    // The export writes a whole amount without decimals, between semicolons.
    QTest::addColumn<QByteArray>("inFile");   // the amount's field in the file; empty: not checked
    QTest::addColumn<QString>("outOfRange");  // the value the error names; empty: it fits

    const QString n18 = QStringLiteral("NUMERIC(18,0)");
    QTest::newRow("largest whole amount") << 3 << n18 << "922337203685477" << "0" << Q_INT64_C(9223372036854770000)
                                          << QByteArray(";922337203685477;") << QString();
    QTest::newRow("smallest whole amount") << 3 << n18 << "-922337203685477" << "0"
                                           << Q_INT64_C(-9223372036854770000) << QByteArray(";-922337203685477;")
                                           << QString();
    QTest::newRow("one more") << 3 << n18 << "922337203685478" << "0" << qint64(0) << QByteArray()
                              << "922337203685478";
    QTest::newRow("one less") << 3 << n18 << "-922337203685478" << "0" << qint64(0) << QByteArray()
                              << "-922337203685478";
    QTest::newRow("1e15") << 3 << n18 << "1000000000000000" << "0" << qint64(0) << QByteArray()
                          << "1000000000000000";
    // NUMERIC(18,4) keeps all four decimals, so this amount fills the qint64 exactly.
    QTest::newRow("every bit, four decimals") << 3 << QStringLiteral("NUMERIC(18,4)") << "922337203685477.5807"
                                              << "0" << std::numeric_limits<qint64>::max() << QByteArray()
                                              << QString();
    // The amount itself fits, but the one unit of stamp added to it does not. The message names
    // the total, with the locale's decimal comma.
    QTest::newRow("total out of range") << 3 << n18 << "922337203685477" << "1.00" << qint64(0) << QByteArray()
                                        << "totale 922337203685478,0000";
    // In dialect 1, 1E14 becomes 1000000000000000000 ten-thousandths and fits. 1E16 would need
    // 1e20 and is refused, its value named as "1e+16".
    QTest::newRow("dialect 1, 1e14") << 1 << QString() << "1E14" << "0" << Q_INT64_C(1000000000000000000)
                                     << QByteArray(";100000000000000;") << QString();
    QTest::newRow("dialect 1, 1e16") << 1 << QString() << "1E16" << "0" << qint64(0) << QByteArray() << "1e+16";
}

void TestExtraction::amountsAtTheLimits()
{
    QFETCH(int, dialect);
    QFETCH(QString, column);
    QFETCH(QString, importo);
    QFETCH(QString, importoTasse);
    QFETCH(qint64, stored);
    QFETCH(QByteArray, inFile);
    QFETCH(QString, outOfRange);

    // The data tag without blanks names the database, for example "limitslargestwholeamount.fdb".
    const QString database = path(QStringLiteral("limits%1.fdb").arg(QTest::currentDataTag()).remove(QLatin1Char(' ')));
    QVERIFY(FbFixture::createPatientDatabase(database, dialect));
    // IMPORTO is dropped and added again with the row's type, since the fixture's column type
    // differs.
    if (!column.isEmpty())
        QVERIFY(FbFixture::runSql(database, QStringLiteral("ALTER TABLE contab DROP IMPORTO;"
                                                           "ALTER TABLE contab ADD IMPORTO %1;").arg(column)));
    // A second database, listed first, holds one ordinary invoice. It shows what stays in the
    // table when the next database fails.
    const QString before = path(QStringLiteral("before%1.fdb").arg(QTest::currentDataTag()).remove(QLatin1Char(' ')));
    QVERIFY(FbFixture::createPatientDatabase(before));
    QVERIFY(FbFixture::runSql(before, FbFixture::insertInvoice(invoice(7, QDate(2025, 1, 16), QStringLiteral("Prima"),
                                                                       QStringLiteral("CF7")))));
    Invoice large = invoice(1, QDate(2025, 1, 15), QStringLiteral("Grande"), QStringLiteral("CF1"));
    large.importo = importo;
    large.importoTasse = importoTasse;
    QVERIFY(FbFixture::runSql(database, FbFixture::insertInvoice(large)));

    Program p(settings(m_config, {before, database}));
    selectHeading(*p.dm, "01");
    const QString error = errorOf([&] { p.dm->EstraiDati(1, kFrom, kTo); });
    if (!outOfRange.isEmpty()) {
        // The message names the database as listed, the invoice's number and its date in Italian
        // form, and the offending value.
        QCOMPARE(error, QStringLiteral("Importo fuori intervallo nel database %1, fattura 1 del 15/01/2025: %2")
                            .arg(database, outOfRange));
        // The invoices read before stay; nothing out of range reaches the table.
        QCOMPARE(surnames(p.dm->dxMemDataFatture), QByteArrayList{"Prima"});
        return;
    }
    QCOMPARE(error, QStringLiteral("<no error>"));
    // The amount invoice sorts first because its date, 15 January, comes before Prima's 16
    // January, even though its database was listed second.
    QCOMPARE(surnames(p.dm->dxMemDataFatture), (QByteArrayList{"Grande", "Prima"}));
    QCOMPARE(p.dm->dxMemDataFatture.at(0).importo, stored);
    if (inFile.isEmpty())
        return;
    p.dm->configurazione->setCartellaEsportazione(path(QStringLiteral("limits-out")));
    // Export only, from the table; the dates are ignored, so null ones are passed.
    QCOMPARE(errorOf([&] { p.dm->EstraiDati(2, QDate(), QDate()); }), QStringLiteral("<no error>"));
    const QByteArray content =
        readWholeFile(path(QStringLiteral("limits-out/EsportazioneVelmora - Sezionale1.csv")));
    QVERIFY2(content.contains(inFile), content.constData());
}

// The export must write the file from the table alone: after the extraction, the only database is
// closed and its file deleted.
void TestExtraction::exportWithoutDatabases()
{
    const QString database = path(QStringLiteral("export.fdb"));
    QVERIFY(FbFixture::createPatientDatabase(database));
    Invoice withStamp = invoice(1, kFrom, QStringLiteral("Niccolò"), QStringLiteral("NCCLGU70B02F205X"));
    withStamp.nome = QStringLiteral("Luigi");
    withStamp.indirizzo = QStringLiteral("Via Roma 1");
    withStamp.cap = QStringLiteral("00100");
    withStamp.citta = QStringLiteral("Perù");
    withStamp.provincia = QStringLiteral("RM");
    withStamp.importo = QStringLiteral("100.00");
    withStamp.importoTasse = QStringLiteral("2.00");
    withStamp.importoIva = QStringLiteral("22.00");
    Invoice plain = invoice(3, QDate(2025, 1, 20), QStringLiteral("Bianchi"), QStringLiteral("BNCGVN80A01H501X"));
    plain.importo = QStringLiteral("50.50");
    // plain is inserted before withStamp, yet the file lists withStamp first because its date, 15
    // January, is the earlier one.
    QVERIFY(FbFixture::runSql(database, FbFixture::insertInvoice(plain) + FbFixture::insertInvoice(withStamp)
                                            + FbFixture::insertPatient(QStringLiteral("NCCLGU70B02F205X"),
                                                                       QStringLiteral("01234567890"))));
    Program p(settings(m_config, {database}));
    selectHeading(*p.dm, "01");
    p.dm->EstraiDati(1, kFrom, kTo);
    QCOMPARE(p.dm->dxMemDataFatture.size(), 2);
    const QByteArrayList extracted = records(p.dm->dxMemDataFatture);

    // The export reads only the table.
    p.dm->listDB->front()->Close();
    QVERIFY(QFile::remove(database));
    // Three folder levels that do not exist yet, to show that the export creates them all.
    const QString out = path(QStringLiteral("out/nested/deeper"));
    p.dm->configurazione->setCartellaEsportazione(out);
    // The moment of the export comes from the program's clock.
    setNow(QDateTime(QDate(2025, 2, 3), QTime(10, 30, 5)));
    // Puts the real clock back however the test ends, so later tests do not see the fixed time.
    const auto clock = qScopeGuard([] { setNow(QDateTime()); });
    p.dm->EstraiDati(2, QDate(), QDate());
    QCOMPARE(p.prompter.all, QStringList());
    // The journal line ends with the export moment in day/month/year form.
    QVERIFY(readWholeFile(ExportJournal::defaultPath()).contains(";03/02/2025 10:30:05\r\n"));
    // The export did not reopen the database.
    QVERIFY(!p.dm->listDB->front()->Connected());
    // Exporting leaves the table as it was.
    QCOMPARE(records(p.dm->dxMemDataFatture), extracted);

    QCOMPARE(entriesOf(out), QStringList{"EsportazioneVelmora - Sezionale1.csv"});
    // Dates appear as ddMMyy, so 15 January 2025 is 150125. The invoice with a stamp gives a
    // second line for the stamp's 2, with the codes ending in B. Bianchi has no patient row, so
    // the P.Iva is empty and the name part is "Bianchi=".
    QCOMPARE(readWholeFile(out + QStringLiteral("/EsportazioneVelmora - Sezionale1.csv")),
             kHeader
                 + "1;V;1;150125;1;;1;150125;00000;;22;;100;22;S;D;A;V1;;;;NCCLGU70B02F205X;01234567890;"
                   "Niccol\xF2=Luigi;Via Roma 1;00100;Per\xF9;RM;N;N;;;;\r\n"
                   "1;V;1;150125;1;;2;150125;00000;;0;EB;2;;SB;DB;AB;VB;;;;NCCLGU70B02F205X;01234567890;"
                   "Niccol\xF2=Luigi;Via Roma 1;00100;Per\xF9;RM;N;N;;;;\r\n"
                   "1;V;1;200125;3;;1;200125;00000;;0;E1;50,5;;S;D;A;V1;;;;BNCGVN80A01H501X;;"
                   "Bianchi=;;;;;P;N;;;;\r\n");
}

void TestExtraction::exportFailure_data()
{
    QTest::addColumn<bool>("readOnlyFile"); // else a folder under a read-only one
    QTest::newRow("folder under a read-only folder") << false;
    QTest::newRow("read-only export file") << true;
}

void TestExtraction::exportFailure()
{
    QFETCH(bool, readOnlyFile);
    // No database is listed; the export needs only the table.
    Program p(settings(m_config, {}));
    selectHeading(*p.dm, "01");
    const QString parent = path(readOnlyFile ? QStringLiteral("rofile") : QStringLiteral("rofolder"));
    QVERIFY(QDir().mkpath(parent));
    const QString out = readOnlyFile ? parent : parent + QStringLiteral("/sub");
    const QString file = out + QStringLiteral("/EsportazioneVelmora - Sezionale1.csv");
    p.dm->configurazione->setCartellaEsportazione(out);

    QString expected;
    // Lives until the function returns, so the parent folder stays as the Immutable made it while
    // the export runs.
    std::unique_ptr<Immutable> locked;
    if (readOnlyFile) {
        writeWholeFile(file, "old\r\n");
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // The old file is left read-only, so creating the export over it must fail with this text.
        expected = QStringLiteral("Cannot create file \"%1\". Permission denied").arg(file);
    } else {
        locked = std::make_unique<Immutable>(parent);
        QVERIFY(locked->ok());
        expected = QStringLiteral("Unable to create directory %1").arg(out);
    }
    QCOMPARE(errorOf([&] { p.dm->EstraiDati(2, QDate(), QDate()); }), expected);
    // In the folder case the parent stays empty, so the missing sub is not created either. In the
    // file case only the old file is there.
    QCOMPARE(entriesOf(parent), readOnlyFile ? QStringList{QFileInfo(file).fileName()} : QStringList());
    if (readOnlyFile)
        QCOMPARE(readWholeFile(file), QByteArray("old\r\n"));
    // The data module throws and prompts nothing; reporting the error is left to its caller.
    QCOMPARE(p.prompter.all, QStringList()); // the caller reports it
}

void TestExtraction::associationDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("rowWithoutSigla");
    QTest::addColumn<QStringList>("section");
    QTest::addColumn<QStringList>("afterReload");

    // Stored: ZZ=9, 01=1, 03=ab, IJ=456; the table holds 01, 02, 03, IJ.
    const QStringList edited{"01=5", "02=-1", "03=ab", "IJ=45"};
    QTest::newRow("OK") << true << false << edited << QStringList{"5", "-1", "ab", "45"};
    QTest::newRow("OK, a row without Sigla") << true << true << edited << QStringList{"5", "-1", "ab", "45"};
    // On Cancel the file keeps its lines, and the table goes back to the values shown before the
    // edit.
    QTest::newRow("Cancel") << false << true << QStringList{"ZZ=9", "01=1", "03=ab", "IJ=456"}
                            << QStringList{"1", "-1", "ab", "45"};
}

void TestExtraction::associationDialog()
{
    QFETCH(bool, accept);
    QFETCH(bool, rowWithoutSigla);
    QFETCH(QStringList, section);
    QFETCH(QStringList, afterReload);
    Program p(settings(m_config, {m_main3}));
    // The settings file as it was, to compare byte for byte after a Cancel.
    const QByteArray ini = p.folder.readIni();
    TDataModule1 &dm = *p.dm;
    // 02 shows -1 with nothing stored, and IJ shows 45 where 456 is stored.
    QCOMPARE(sezionali(dm.MTableAssIntest), (QStringList{"1", "-1", "ab", "45"}));

    // The handler runs once the dialog opens; missedDialog() afterwards proves that it did.
    answerNextDialog<TDlgSezionale>([&](TDlgSezionale &dialog) {
        editCell(dialog, 0, AssociationTable::ColSezionale, QStringLiteral("5"));
        if (rowWithoutSigla) {
            // Appends a row with no Sigla and gives it a Sezionale. That value must not reach the
            // file.
            dm.MTableAssIntest.insertEmptyRow(dm.MTableAssIntest.size());
            editCell(dialog, dm.MTableAssIntest.size() - 1, AssociationTable::ColSezionale, QStringLiteral("8"));
        }
        QTest::mouseClick(accept ? dialog.OKBtn : dialog.CancelBtn, Qt::LeftButton);
    });
    runAssociationDialog(nullptr, dm);
    QVERIFY(!missedDialog());

    ProfileFile file(p.folder.iniPath());
    QCOMPARE(file.sectionLines(QStringLiteral("AssSezionale")), section);
    QCOMPARE(dm.configurazione->listasez, section);
    QCOMPARE(sezionali(dm.MTableAssIntest), afterReload);
    // Rewriting AssSezionale must leave the other sections of the settings file as they were.
    QCOMPARE(file.readString(QStringLiteral("Config"), QStringLiteral("file"), QString()), m_config);
    QCOMPARE(file.sectionValues(QStringLiteral("File")), QStringList{m_main3});
    QCOMPARE(file.readString(QStringLiteral("Generale"), QStringLiteral("ContoAvereBollo"), QString()),
             QStringLiteral("AB"));
    if (!accept)
        QCOMPARE(p.folder.readIni(), ini);
    // A row without a code leaves no line behind, not even one without a key.
    for (const QByteArray &line : p.folder.readIni().split('\n'))
        QVERIFY2(!line.trimmed().startsWith('='), line.constData());
    QCOMPARE(p.prompter.all, QStringList());
}

void TestExtraction::associationFailedWriteKeepsEdits()
{
    Program p(settings(m_config, {m_main3}));
    const QByteArray ini = p.folder.readIni();
    TDataModule1 &dm = *p.dm;
    answerNextDialog<TDlgSezionale>([&](TDlgSezionale &dialog) {
        editCell(dialog, 0, AssociationTable::ColSezionale, QStringLiteral("5"));
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    {
        // The lock holds only within this block, so the later readIni compares against a file that
        // could not be written.
        Immutable locked(p.folder.iniPath());
        QVERIFY(locked.ok());
        QCOMPARE(errorOf([&] { runAssociationDialog(nullptr, dm); }),
                 QStringLiteral("Unable to write to %1").arg(p.folder.iniPath()));
    }
    QVERIFY(!missedDialog());
    // The user's edit of 01 to 5 stays in the table after the failed write.
    QCOMPARE(sezionali(dm.MTableAssIntest), (QStringList{"5", "-1", "ab", "45"}));
    QCOMPARE(p.folder.readIni(), ini);
    // The association list in memory keeps the stored values, matching the unchanged file.
    QCOMPARE(dm.configurazione->listasez, (QStringList{"ZZ=9", "01=1", "03=ab", "IJ=456"}));
}

void TestExtraction::associationKeepsAnotherProgramsSave()
{
    // While the dialog is open, another program saves 01=2 and 03=cd and adds
    // KL=7; the user sets 01 to 5. The save keeps the user's 01, says so, and
    // keeps the other program's 03 and KL.
    Program p(settings(m_config, {m_main3}));
    TDataModule1 &dm = *p.dm;
    answerNextDialog<TDlgSezionale>([&](TDlgSezionale &dialog) {
        // Written from inside the handler, so the other program's save lands while the dialog is
        // open and before the user's edit.
        ProfileFile(p.folder.iniPath())
            .replaceSection(QStringLiteral("AssSezionale"),
                            {{"ZZ", "9"}, {"01", "2"}, {"03", "cd"}, {"IJ", "456"}, {"KL", "7"}});
        editCell(dialog, 0, AssociationTable::ColSezionale, QStringLiteral("5"));
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    runAssociationDialog(nullptr, dm);
    QVERIFY(!missedDialog());

    // 01 keeps the user's 5, while 03 and KL keep the other program's values. ZZ, kept by both
    // sides, does not come back. IJ is still written as 45.
    const QStringList section{"01=5", "02=-1", "03=cd", "IJ=45", "KL=7"};
    QCOMPARE(ProfileFile(p.folder.iniPath()).sectionLines(QStringLiteral("AssSezionale")), section);
    QCOMPARE(dm.configurazione->listasez, section);
    QCOMPARE(sezionali(dm.MTableAssIntest), (QStringList{"5", "-1", "cd", "45"}));
    // One prompt names the heading whose value both sides changed, and says that the choice made
    // here stays.
    QCOMPARE(p.prompter.all, QStringList{"Un altro Tolm Export ha salvato nel frattempo un sezionale diverso per 01: "
                                         "resta quello scelto qui."});
}

// Generates main() for the test class; the moc include that follows is needed because
// TestExtraction is declared in this .cpp.
QTEST_MAIN(TestExtraction)
#include "test_extraction.moc"
