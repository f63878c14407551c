// The list of the exported invoices ("Distinta") written beside each export
// file: what it says, read back with pdftotext; its fonts; a page rendered
// for a person to look at; and a list that cannot be written, which leaves
// the export as it would be without it.
#include "platform/Money.h"
#include "report/ExportList.h"
#include "support/FbFixture.h"
#include "support/Immutable.h"
#include "support/Requirement.h"
#include "support/RunProcess.h"
#include "support/SmallDisk.h"
#include "support/TestProgram.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using FbFixture::Invoice;
using FbFixture::invoice;

namespace {

// This is the closing message that every successful export shows, and the tests compare the
// prompter's informations against it.
const QString kDone = QStringLiteral("Esportazione Terminata");
const QString kExportName = QStringLiteral("EsportazioneVelmora - Sezionale1.csv");
const QString kListName = QStringLiteral("EsportazioneVelmora - Sezionale1.pdf");
// The period covers every invoice made in initTestCase. The latest is 2 March plus 28 days, which
// is 30 March 2025.
const QDate kFrom(2025, 1, 1);
const QDate kTo(2025, 3, 31);

// The program on a folder of its own, the export folder <folder>/out.
struct Program : TestProgram
{
    // Tolm.ini maps heading 01 to sezionale 1 and exports straight into outFolder. The generale
    // lines come last, still inside [Generale], so a test can add keys such as Distinta=0. The
    // window opens only after start has written the settings.
    Program(const QString &config, const QString &patients, const QString &generale = QString())
    {
        start(settingsFileText(config, {patients},
                               QStringLiteral("[AssSezionale]\n01=1\n[Generale]\nCreaSottocartelle=0\n"
                                              "CartellaSalvataggio=%1\n")
                                       .arg(outFolder())
                                   + accountingCodeLines() + generale));
        openWindow();
    }
    QString outFolder() const { return folder.filePath(QStringLiteral("out")); }
    QString exportFile() const { return outFolder() + QLatin1Char('/') + kExportName; }
    QString listFile() const { return outFolder() + QLatin1Char('/') + kListName; }
    // The journal is written in the program's folder, not in the export folder.
    QString journal() const { return folder.filePath(QStringLiteral("TolmRegistro.csv")); }
    // Button1 extracts and Button3 exports. Each wait has its own limit: 60 s for reading, 30 s
    // for exporting. The single queued answer covers the one question that exportPeriod expects.
    void exportPeriod()
    {
        window->DateTimePickerDal->setDate(kFrom);
        window->DateTimePickerAl->setDate(kTo);
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isReading(), 60000);
        QVERIFY(window->Button3->isEnabled());
        prompter.yesNoAnswers = {true}; // the invoice without a tax code
        QTest::mouseClick(window->Button3, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isExporting(), 30000);
    }
};

// A tool of poppler-utils; its standard output.
QByteArray poppler(const QString &tool, const QStringList &arguments)
{
    // On failure it warns and returns empty, so a caller's text checks fail instead of the test
    // crashing here.
    const ProcessResult result = runProcess({tool, arguments});
    if (!result.ok()) {
        qWarning("%s failed: %s %s", qPrintable(tool), qPrintable(result.errorString), result.errorOutput.constData());
        return {};
    }
    return result.output;
}

// The sums of the export file: fees (IMPONIB of the fee rows), VAT (IVA)
// and stamp duty (IMPONIB of the stamp-duty rows), in ten-thousandths.
struct FileSums
{
    // The sums are kept in ten-thousandths, so "17,6" counts as 176000.
    qint64 fee = 0, vat = 0, stampDuty = 0;
    int invoices = 0;
};

// An empty field counts as 0. llround keeps binary fractions such as 0.1 times 10000 from landing
// one unit short: "100,5" gives 1005000.
qint64 amountOf(const QByteArray &field)
{
    if (field.isEmpty())
        return 0;
    return std::llround(QByteArray(field).replace(',', '.').toDouble() * 10000);
}

FileSums sumsOf(const QByteArray &file)
{
    FileSums sums;
    const QList<QByteArray> lines = file.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].trimmed().split(';');
        if (fields.size() < 14)
            continue;
        if (fields[6] == "1") {
            ++sums.invoices;
            sums.fee += amountOf(fields[12]);
            sums.vat += amountOf(fields[13]);
        } else {
            sums.stampDuty += amountOf(fields[12]);
        }
    }
    return sums;
}

// Blanks, the locale's no-break ones too, collapsed: the tests look for
// words in the text of the list.
QString plain(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("[ \\t\\x{a0}\\x{202f}]+")), QStringLiteral(" "));
}

QString euro(qint64 amount)
{
    // The amount is formatted as the program formats it for it_IT, with blanks collapsed so it can
    // be compared with the pdftotext text.
    return plain(CurrencyFormat(QLocale(QLocale::Italian, QLocale::Italy)).text(amount));
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private:
    // One folder serves every test of the class. The databases in it are created once, in
    // initTestCase.
    QTemporaryDir m_dir{QStringLiteral("/tmp/tolm-report-XXXXXX")};
    QString m_config;
    // Only entries 1 and 3 are filled, indexed by the dialect passed to createPatientDatabase.
    QString m_patients[4]; // by dialect: 1 and 3
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase();
    void listOfAnExport_data();
    void listOfAnExport();
    void listCannotBeWritten_data();
    void listCannotBeWritten();
    void secondExportMarksItsInvoices();
    void listTurnedOff();
};

void TestReport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The Italian default locale makes the program's numbers and dates read as the expected
    // strings do.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    for (const char *tool : {"pdftotext", "pdffonts", "pdftoppm"})
        TOLM_REQUIRE(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                     "poppler-utils (pdftotext, pdffonts, pdftoppm) is not installed");

    m_config = path(QStringLiteral("config.fdb"));
    QVERIFY(FbFixture::createConfigDatabase(m_config));
    QVERIFY(FbFixture::runSql(m_config, FbFixture::insertHeading(QStringLiteral("01"), QStringLiteral("Studio Uno"))));

    // Fees with VAT and stamp duty, a credit note, an Apice, a name longer
    // than its column, no tax code, and enough invoices for three pages.
    Invoice rossi = invoice(1, QDate(2025, 1, 15), QStringLiteral("Rossi"), QStringLiteral("RSSMRA80A01H501U"),
                            QStringLiteral("100.00"));
    // Rossi's total is 100 + 22 + 2 = 124,00, which the list row checks later.
    rossi.nome = QStringLiteral("Mario");
    rossi.importoIva = QStringLiteral("22.00");
    rossi.importoTasse = QStringLiteral("2.00");
    Invoice apice = invoice(2, QDate(2025, 1, 20), QStringLiteral("Bianchi"), QStringLiteral("BNCGVN80A01H501J"),
                            QStringLiteral("1234.56"));
    // The Apice follows the number in the list, so this row reads "2bis".
    apice.apice = QStringLiteral("bis");
    Invoice longName = invoice(3, QDate(2025, 2, 10), QStringLiteral("Dell'Acqua Santacroce De Benedictis"),
                               QStringLiteral("DLLCQS80A01H501X"), QStringLiteral("80"));
    longName.nome = QStringLiteral("Maria Beatrice Ludovica");
    const Invoice credit = invoice(4, QDate(2025, 2, 11), QStringLiteral("Neri"), QStringLiteral("NRENRE80A01H501H"),
                                   QStringLiteral("-40.50"));
    // Having no tax code, this invoice raises the yes/no question and is marked C in the list.
    const Invoice noTaxCode = invoice(5, QDate(2025, 3, 1), QStringLiteral("Verdi"), std::nullopt,
                                      QStringLiteral("30.25"));
    QString sql;
    for (const Invoice &i : {rossi, apice, longName, credit, noTaxCode})
        sql += FbFixture::insertInvoice(i);
    // Invoices 6 to 130 bring the count to 130. The amount is n.nn, for example n=7 gives "7.07"
    // and n=106 gives "106.06". Stamp duty of 2.00 applies when n is divisible by 3, and VAT of
    // n.00 when n is divisible by 4.
    for (int n = 6; n <= 130; ++n) {
        Invoice more = invoice(n, QDate(2025, 3, 2).addDays(n % 29), QStringLiteral("Paziente %1").arg(n),
                               QStringLiteral("RSSMRA80A01H501U"), QStringLiteral("%1.%2").arg(n).arg(n % 100, 2, 10, QLatin1Char('0')));
        more.importoTasse = n % 3 == 0 ? QStringLiteral("2.00") : QStringLiteral("0");
        more.importoIva = n % 4 == 0 ? QStringLiteral("%1.00").arg(n) : QStringLiteral("0");
        sql += FbFixture::insertInvoice(more);
    }
    // The same SQL fills both databases, so each dialect exports the same 130 invoices.
    for (int dialect : {1, 3}) {
        m_patients[dialect] = path(QStringLiteral("patients%1.fdb").arg(dialect));
        QVERIFY(FbFixture::createPatientDatabase(m_patients[dialect], dialect));
        QVERIFY(FbFixture::runSql(m_patients[dialect], sql));
    }
}

void TestReport::listOfAnExport_data()
{
    QTest::addColumn<int>("dialect");
    QTest::newRow("dialect 1") << 1;
    QTest::newRow("dialect 3") << 3;
}

void TestReport::listOfAnExport()
{
    QFETCH(int, dialect);
    Program p(m_config, m_patients[dialect]);
    p.exportPeriod();
    // No errors means the list was written.
    QCOMPARE(p.prompter.errors, QStringList());
    QCOMPARE(p.prompter.informations, QStringList{kDone});
    QVERIFY(QFileInfo::exists(p.listFile()));

    const QString text = plain(QString::fromUtf8(
        poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), p.listFile(), QStringLiteral("-")})));
    QVERIFY(text.contains(QStringLiteral("Distinta delle fatture esportate")));
    QVERIFY(text.contains(QStringLiteral("Intestazione: Studio Uno Sezionale: 1")));
    QVERIFY(text.contains(QStringLiteral("Periodo: dal 01/01/2025 al 31/03/2025")));
    QVERIFY(text.contains(QStringLiteral("File: ") + kExportName));
    // The day comes from the program's own record of the export, not from the test's clock.
    const QString exportDay = p.dm->lastExport()->moment.date().toString(QStringLiteral("dd/MM/yyyy"));
    QVERIFY(text.contains(QStringLiteral("Esportazione del ") + exportDay));
    // Every page: its heading and its number.
    const int pages = int(text.count(QStringLiteral("Distinta delle fatture esportate")));
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    for (int page = 1; page <= pages; ++page)
        QVERIFY(text.contains(QStringLiteral("Pagina %1 di %2").arg(page).arg(pages)));

    // Every invoice, with its number (and Apice) and its date, once.
    const auto &records = p.dm->dxMemDataFatture.records();
    QCOMPARE(records.size(), size_t(130));
    // A row reads date, space, number with Apice, space, as in "20/01/2025 2bis ". The trailing
    // space keeps "1" from also matching "10" or "1bis".
    for (const InvoiceRecord &r : records) {
        const QByteArrayView apice = r.comparedApice();
        const QString row = r.data.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') + QString::number(r.numero)
                            + QString::fromLatin1(apice.data(), apice.size()) + QLatin1Char(' ');
        QVERIFY2(text.count(row) == 1, qPrintable(row));
    }
    QVERIFY(text.contains(QStringLiteral("Rossi Mario RSSMRA80A01H501U 100,00 € 22,00 € 2,00 € 124,00 €")));
    QVERIFY(text.contains(QStringLiteral("Neri NRENRE80A01H501H -40,50 € -40,50 €")));
    // Verdi's empty VAT and stamp-duty cells collapse away, and C marks the missing tax code.
    QVERIFY(text.contains(QStringLiteral("Verdi 30,25 € 30,25 € C")));
    QVERIFY(text.contains(QStringLiteral("Dell'Acqua Santacroce")));

    // The totals are the export file's sums and the grid's summary line.
    const FileSums sums = sumsOf(readWholeFile(p.exportFile()));
    QCOMPARE(sums.invoices, 130);
    const qint64 total = sums.fee + sums.vat + sums.stampDuty;
    const QString totals = QStringLiteral("Totali %1 %2 %3 %4")
                               .arg(euro(sums.fee), euro(sums.vat), euro(sums.stampDuty), euro(total));
    // On failure, the expected line and the end of the text are printed.
    QVERIFY2(text.contains(totals), qPrintable(totals + QStringLiteral("\n") + text.right(600)));
    QVERIFY(text.contains(QStringLiteral("Fatture: 130 Totale: %1").arg(euro(total))));
    QVERIFY(plain(p.window->LabelRiepilogo->text()).contains(QStringLiteral("Fatture: 130 Totale: %1").arg(euro(total))));
    QVERIFY(text.contains(QStringLiteral("Senza C.F.: 1 ")));
    QVERIFY(text.contains(QStringLiteral("C = senza C.F.")));

    // Fonts embedded, so that it prints the same anywhere.
    const QList<QByteArray> fonts = poppler(QStringLiteral("pdffonts"), {p.listFile()}).split('\n');
    QVERIFY(fonts.size() > 3);
    for (qsizetype i = 2; i < fonts.size(); ++i) {
        if (fonts[i].trimmed().isEmpty())
            continue;
        // name, type (one or two words), encoding, emb, sub, uni, object ID
        const QList<QByteArray> words = fonts[i].simplified().split(' ');
        QVERIFY2(words.size() >= 7 && words[words.size() - 5] == "yes", fonts[i].constData());
    }

    // The first page, for a person to look at.
    const QString output = QStringLiteral(TOLM_TEST_OUTPUT_DIR);
    QVERIFY(QDir().mkpath(output));
    const QString picture = output + QStringLiteral("/distinta-dialect%1").arg(dialect);
    // Only page 1 is rendered, at 100 dpi. -singlefile names the file picture plus ".png", with no
    // page suffix.
    poppler(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                                          QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("1"), QStringLiteral("-singlefile"), p.listFile(), picture});
    // More than 10000 bytes means a page with content on it.
    QVERIFY(QFileInfo(picture + QStringLiteral(".png")).size() > 10000);
    qInfo("first page: %s.png", qPrintable(picture));
}

void TestReport::listCannotBeWritten_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("a folder in its place") << "folder";
    QTest::newRow("an earlier list that cannot be replaced") << "immutable";
    QTest::newRow("a disk with room for the export file only") << "disk";
}

void TestReport::listCannotBeWritten()
{
    // The reference run with Distinta=0 is scoped so that its program ends before the second one
    // starts.
    QFETCH(QString, obstacle);
    // The same export without a list, for comparison.
    QByteArray fileWithout;
    QByteArray journalWithout;
    {
        Program p(m_config, m_patients[3], QStringLiteral("Distinta=0\n"));
        p.exportPeriod();
        QCOMPARE(p.prompter.informations, QStringList{kDone});
        QVERIFY(!QFileInfo::exists(p.listFile()));
        fileWithout = readWholeFile(p.exportFile());
        journalWithout = readWholeFile(p.journal());
    }

    Program p(m_config, m_patients[3]);
    // The export folder has to exist first, so that the obstacle can be placed inside it.
    QVERIFY(QDir().mkpath(p.outFolder()));
    std::unique_ptr<Immutable> immutable;
    std::unique_ptr<SmallDisk> disk;
    // These are the expected entries. A folder in the list's place or a frozen earlier list keeps
    // the list's name present, and only the small disk leaves the export file alone.
    QStringList written{kExportName, kListName};
    if (obstacle == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(p.listFile()));
    } else if (obstacle == QLatin1String("disk")) {
        // The export file and 8 KiB more: the list, fonts and all, needs more.
        disk = std::make_unique<SmallDisk>(p.outFolder(), int(fileWithout.size() / 4096 + 3) * 4);
        VERIFY_MOUNTED(*disk);
        written = QStringList{kExportName};
    } else {
        writeWholeFile(p.listFile(), "earlier list");
        immutable = std::make_unique<Immutable>(p.listFile());
        VERIFY_IMMUTABLE(*immutable);
    }
    p.exportPeriod();
    QCOMPARE(p.prompter.informations, QStringList{kDone});
    QCOMPARE(p.prompter.errors.size(), 1);
    const QString message = p.prompter.errors.constFirst();
    // The message names the list's path with native separators and ends by naming the export file,
    // which was still written.
    QVERIFY2(message.startsWith(QStringLiteral("La distinta delle fatture esportate non è stata scritta in %1: ")
                                    .arg(QDir::toNativeSeparators(p.listFile()))),
             qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral(".\nIl file di esportazione è stato scritto: %1")
                                  .arg(QDir::toNativeSeparators(p.exportFile()))),
             qPrintable(message));
    if (disk)
        QVERIFY2(message.contains(QStringLiteral("No space left on device")), qPrintable(message));
    // The message comes before the closing one, which stays as it was.
    QCOMPARE(p.prompter.all.last(), kDone);

    // The export file and the journal as without the list (the journal's
    // moments aside); no temporary file left.
    QCOMPARE(readWholeFile(p.exportFile()), fileWithout);
    // Each line loses its last two ';' fields, the moment and the folder, which differ between the
    // two runs: "a;b;c;d" becomes "a;b".
    const auto withoutMoments = [](const QByteArray &journal) {
        QList<QByteArray> lines = journal.split('\n');
        for (QByteArray &line : lines) {
            line = line.left(line.lastIndexOf(';'));
            line = line.left(line.lastIndexOf(';')); // the export file's folder
        }
        return lines;
    };
    QCOMPARE(withoutMoments(readWholeFile(p.journal())), withoutMoments(journalWithout));
    // The exact entry list shows that no temporary file was left behind.
    QCOMPARE(QDir(p.outFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), written);
    if (immutable) {
        // Releasing the file allows it to be read, and lets the temporary folder be removed later.
        immutable->release();
        QCOMPARE(readWholeFile(p.listFile()), QByteArray("earlier list"));
    }
    // A failed list leaves Button3 enabled.
    QVERIFY(p.window->Button3->isEnabled());
}

// The list of an export of invoices exported before marks them all: the
// grid's marks as they were when "Esporta" was pressed.
void TestReport::secondExportMarksItsInvoices()
{
    Program p(m_config, m_patients[3]);
    p.exportPeriod();
    // Clearing drops the first run's messages, so the counts below see only the second export.
    p.prompter.clear();
    // The second export asks twice: once for Verdi's missing tax code, and once because the
    // invoices were exported before.
    p.prompter.yesNoAnswers = {true, true}; // a tax code missing; exported before
    QTest::mouseClick(p.window->Button3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!p.window->isExporting(), 30000);
    QCOMPARE(p.prompter.questions.size(), 2);
    QCOMPARE(p.prompter.informations, QStringList{kDone});
    const QString text = plain(QString::fromUtf8(
        poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), p.listFile(), QStringLiteral("-")})));
    // E marks an invoice exported before. Verdi gets both marks, CE.
    QVERIFY(text.contains(QStringLiteral("Rossi Mario RSSMRA80A01H501U 100,00 € 22,00 € 2,00 € 124,00 € E\n")));
    QVERIFY(text.contains(QStringLiteral("Verdi 30,25 € 30,25 € CE\n")));
    QVERIFY(text.contains(QStringLiteral("Già esportate: 130")));
}

void TestReport::listTurnedOff()
{
    Program p(m_config, m_patients[3], QStringLiteral("Distinta=0\n"));
    p.exportPeriod();
    QCOMPARE(p.prompter.all.last(), kDone);
    QVERIFY(QFileInfo::exists(p.exportFile()));
    QVERIFY(!QFileInfo::exists(p.listFile()));
}

// QTEST_MAIN creates a QApplication, which the in-process window needs.
QTEST_MAIN(TestReport)
#include "test_report.moc"
