// The export file: rows, amounts, order, bytes, folder and file writing.
#include "export/ExportFile.h"
#include "export/ExportFolder.h"
#include "export/ExportText.h"
#include "export/ExportWriter.h"
#include "records/DateText.h"
#include "support/ExportSamples.h"
#include "platform/SafeWriter.h"
#include "platform/TolmError.h"
#include "support/SmallDisk.h"
#include "support/Immutable.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

namespace {
using ExportSamples::codes;
using ExportSamples::kHeader;

// Qt test of the invoice export. It checks the bytes rigafattura writes for one record, the whole
// content exportContent builds from an InvoiceTable, the text of amounts and dates, the file path,
// and how esportafile, createFolder and saveFile create folders, replace files and report
// failures. Helpers turn decimal text into exact scaled amounts and build sample invoices, and
// errorOf turns a thrown TolmError into its message so each failure case compares plain text.
// Tables are filled between beginFill and endFill before use. File tests run inside a
// QTemporaryDir and check both the error text and that no stray file is left behind.
const QLocale kItalian(QLocale::Italian, QLocale::Italy);

// "12.5" -> 125000 ten-thousandths, exactly.
qint64 amount(const QString &text)
{
    // The sign is split off first so the fraction is added to the magnitude: "-0.5" gives 0 plus
    // 5000, then -5000, rather than -0 plus 5000.
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QStringList parts = text.mid(negative ? 1 : 0).split(QLatin1Char('.'));
    qint64 value = parts.at(0).toLongLong() * kMoneyScale;
    if (parts.size() > 1)
        value += parts.at(1).leftJustified(4, QLatin1Char('0')).toLongLong();
    return negative ? -value : value;
}

// Takes the sample record for numero and importo from ExportSamples, then sets importoiva and
// bollo. Both default to zero, so most rows carry only an importo.
InvoiceRecord invoice(int numero, const QString &importo, const QString &importoiva = QStringLiteral("0"),
                      const QString &bollo = QStringLiteral("0"))
{
    InvoiceRecord r = ExportSamples::invoice(numero, amount(importo));
    r.importoiva = amount(importoiva);
    r.bollo = amount(bollo);
    return r;
}

// Runs action and returns the message of any TolmError it throws, or an empty string when nothing
// is thrown. Other exceptions pass through to QtTest.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const TolmError &e) {
        return e.message();
    }
    return QString();
}

// The C library's text for an errno value, decoded from the local 8-bit encoding, so expected
// messages match those built from the same code.
QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}


} // namespace

// Each slot ending in _data feeds rows to the slot of the same name, and QtTest runs that slot
// once per row.
class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void everyFieldEmpty();
    void amountText_data();
    void amountText();
    void shortDate();
    void orderAndFraming();
    void bytesKeptAndSeparatorsMended();
    void fileName_data();
    void fileName();
    void exportCreatesFolderAndFile();
    void folderEmptyName();
    void folderCannotBeCreated_data();
    void folderCannotBeCreated();
    void existingFileOverwritten();
    void readOnlyFileLeftUnchanged();
    void unwritableFolder();
    void diskFull();
};

// Fields 10, 11 and 13 follow importoiva. A positive one is written at 10 and 13, with 11 empty.
// Zero or negative gives 0 and N4, with 13 empty. A set sogiva fills the field after CF1 and turns
// P into N. A bollo adds a second row numbered 2, carrying N1B and the SB, DB, CB, VB codes. Here
// 0.5 and -0.5 add no second row, while 0.51, -2 and 2.5 do.
void TestExport::rows_data()
{
    QTest::addColumn<QString>("importo");
    QTest::addColumn<QString>("importoiva");
    QTest::addColumn<QString>("bollo");
    QTest::addColumn<QByteArray>("partitaIva");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("VAT") << "100" << "22" << "0" << QByteArray()
        << QByteArray("A1;R;3;061125;5;;1;061125;00000;;22;;100;22;S1;D1;C1;V1;;;;CF1;;Rossi=Mario;Via Po 1;10100;Torino;TO;P;N;;;;\r\n");
    QTest::newRow("no VAT") << "100" << "0" << "0" << QByteArray()
        << QByteArray("A1;R;3;061125;5;;1;061125;00000;;0;N4;100;;S1;D1;C1;V1;;;;CF1;;Rossi=Mario;Via Po 1;10100;Torino;TO;P;N;;;;\r\n");
    // The negative importo is written as -100, and the negative importoiva is written just like
    // zero.
    QTest::newRow("credit note") << "-100" << "-22" << "0" << QByteArray()
        << QByteArray("A1;R;3;061125;5;;1;061125;00000;;0;N4;-100;;S1;D1;C1;V1;;;;CF1;;Rossi=Mario;Via Po 1;10100;Torino;TO;P;N;;;;\r\n");
    QTest::newRow("VAT number") << "100" << "0" << "0" << QByteArray("01234567890")
        << QByteArray("A1;R;3;061125;5;;1;061125;00000;;0;N4;100;;S1;D1;C1;V1;;;;CF1;01234567890;Rossi=Mario;Via Po 1;10100;Torino;TO;N;N;;;;\r\n");
    QTest::newRow("bollo 2") << "100" << "0" << "2" << QByteArray()
        << QByteArray("A1;R;3;061125;5;;1;061125;00000;;0;N4;100;;S1;D1;C1;V1;;;;CF1;;Rossi=Mario;Via Po 1;10100;Torino;TO;P;N;;;;\r\n"
                      "A1;R;3;061125;5;;2;061125;00000;;0;N1B;2;;SB;DB;CB;VB;;;;CF1;;Rossi=Mario;Via Po 1;10100;Torino;TO;P;N;;;;\r\n");
    QTest::newRow("VAT and bollo 2") << "100" << "22" << "2" << QByteArray("01234567890")
        << QByteArray("A1;R;3;061125;5;;1;061125;00000;;22;;100;22;S1;D1;C1;V1;;;;CF1;01234567890;Rossi=Mario;Via Po 1;10100;Torino;TO;N;N;;;;\r\n"
                      "A1;R;3;061125;5;;2;061125;00000;;0;N1B;2;;SB;DB;CB;VB;;;;CF1;01234567890;Rossi=Mario;Via Po 1;10100;Torino;TO;N;N;;;;\r\n");
    QTest::newRow("bollo 0.5") << "100" << "0" << "0.5" << QByteArray()
        << QByteArray("A1;R;3;061125;5;;1;061125;00000;;0;N4;100;;S1;D1;C1;V1;;;;CF1;;Rossi=Mario;Via Po 1;10100;Torino;TO;P;N;;;;\r\n");
    QTest::newRow("bollo -0.5") << "100" << "0" << "-0.5" << QByteArray()
        << QByteArray("A1;R;3;061125;5;;1;061125;00000;;0;N4;100;;S1;D1;C1;V1;;;;CF1;;Rossi=Mario;Via Po 1;10100;Torino;TO;P;N;;;;\r\n");
    QTest::newRow("bollo 0.51") << "100" << "0" << "0.51" << QByteArray()
        << QByteArray("A1;R;3;061125;5;;1;061125;00000;;0;N4;100;;S1;D1;C1;V1;;;;CF1;;Rossi=Mario;Via Po 1;10100;Torino;TO;P;N;;;;\r\n"
                      "A1;R;3;061125;5;;2;061125;00000;;0;N1B;0,51;;SB;DB;CB;VB;;;;CF1;;Rossi=Mario;Via Po 1;10100;Torino;TO;P;N;;;;\r\n");
    QTest::newRow("bollo -2") << "100" << "0" << "-2" << QByteArray()
        << QByteArray("A1;R;3;061125;5;;1;061125;00000;;0;N4;100;;S1;D1;C1;V1;;;;CF1;;Rossi=Mario;Via Po 1;10100;Torino;TO;P;N;;;;\r\n"
                      "A1;R;3;061125;5;;2;061125;00000;;0;N1B;-2;;SB;DB;CB;VB;;;;CF1;;Rossi=Mario;Via Po 1;10100;Torino;TO;P;N;;;;\r\n");
    QTest::newRow("bollo 1.5") << "100" << "0" << "1.5" << QByteArray()
        << QByteArray("A1;R;3;061125;5;;1;061125;00000;;0;N4;100;;S1;D1;C1;V1;;;;CF1;;Rossi=Mario;Via Po 1;10100;Torino;TO;P;N;;;;\r\n"
                      "A1;R;3;061125;5;;2;061125;00000;;0;N1B;1,5;;SB;DB;CB;VB;;;;CF1;;Rossi=Mario;Via Po 1;10100;Torino;TO;P;N;;;;\r\n");
    QTest::newRow("bollo 2.5") << "100" << "0" << "2.5" << QByteArray()
        << QByteArray("A1;R;3;061125;5;;1;061125;00000;;0;N4;100;;S1;D1;C1;V1;;;;CF1;;Rossi=Mario;Via Po 1;10100;Torino;TO;P;N;;;;\r\n"
                      "A1;R;3;061125;5;;2;061125;00000;;0;N1B;2,5;;SB;DB;CB;VB;;;;CF1;;Rossi=Mario;Via Po 1;10100;Torino;TO;P;N;;;;\r\n");
}

// rigafattura appends to content, which starts empty, so the comparison covers the whole output.
// The "3" passed in appears as field 2.
void TestExport::rows()
{
    QFETCH(QString, importo);
    QFETCH(QString, importoiva);
    QFETCH(QString, bollo);
    QFETCH(QByteArray, partitaIva);
    QFETCH(QByteArray, expected);

    InvoiceRecord record = invoice(5, importo, importoiva, bollo);
    record.sogiva.set(partitaIva);
    QByteArray content;
    rigafattura(content, record, codes(), "3", kItalian);
    QCOMPARE(content, expected);
}

// Without codes(), the default ExportSettings leave every code field empty. The date, number, row
// number, amount and the fixed 00000, P and N still appear, and an empty Cognome and nome still
// join around "=".
void TestExport::everyFieldEmpty()
{
    InvoiceRecord record;
    record.data = QDate(2025, 11, 6);
    record.numero = 5;
    record.importo = 100 * kMoneyScale;
    InvoiceTable table;
    table.beginFill();
    table.append(record);
    table.endFill();

    // The content is kHeader followed by one row for each record.
    QCOMPARE(exportContent(table, ExportSettings(), "1", kItalian),
             kHeader + ";;1;061125;5;;1;061125;00000;;0;;100;;;;;;;;;;;=;;;;;P;N;;;;\r\n");
}

// The expected texts show no digit grouping, trailing zeros dropped, at most four decimals and at
// most 15 significant digits, rounded. For example, 1234567890123.4567 has 17 digits and becomes
// 1234567890123,46.
void TestExport::amountText_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("it 100") << amount("100") << kItalian << "100";
    QTest::newRow("it 12.5") << amount("12.5") << kItalian << "12,5";
    QTest::newRow("it 2") << amount("2") << kItalian << "2";
    QTest::newRow("it 0") << amount("0") << kItalian << "0";
    QTest::newRow("it -30.25") << amount("-30.25") << kItalian << "-30,25";
    QTest::newRow("it 0.0001") << amount("0.0001") << kItalian << "0,0001";
    QTest::newRow("it -0.0001") << amount("-0.0001") << kItalian << "-0,0001";
    QTest::newRow("it 1234.5") << amount("1234.5") << kItalian << "1234,5";
    QTest::newRow("it no grouping") << amount("10000000000") << kItalian << "10000000000";
    QTest::newRow("it 15 digits") << amount("12345678901.2345") << kItalian << "12345678901,2345";
    QTest::newRow("it 17 digits") << amount("1234567890123.4567") << kItalian << "1234567890123,46";
    QTest::newRow("it 19 digits") << amount("123456789012345.6789") << kItalian << "123456789012346";
    // 9999999999999999 ten-thousandths is 999999999999.9999. Rounding it to 15 significant digits
    // carries all the way up to 1000000000000.
    QTest::newRow("it rounds to carry") << Q_INT64_C(9999999999999999) << kItalian << "1000000000000";
    // The lowest qint64 is -922337203685477.5808 in ten-thousandths, which rounds to
    // -922337203685478.
    QTest::newRow("it lowest") << std::numeric_limits<qint64>::min() << kItalian << "-922337203685478";
    QTest::newRow("en 12.5") << amount("12.5") << english << "12.5";
    QTest::newRow("en -30.25") << amount("-30.25") << english << "-30.25";
    QTest::newRow("en 1234.5") << amount("1234.5") << english << "1234.5";
    QTest::newRow("en 100") << amount("100") << english << "100";
    QTest::newRow("C 0.0001") << amount("0.0001") << QLocale::c() << "0.0001";
}

void TestExport::amountText()
{
    QFETCH(qint64, value);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(formatAmount(value, locale), expected);
}

// datacorta writes ddMMyy using the year's last two digits, so -24 gives 24 and 12345 gives 45. An
// invalid date gives an empty string.
void TestExport::shortDate()
{
    QCOMPARE(datacorta(QDate(2025, 11, 6)), QStringLiteral("061125"));
    QCOMPARE(datacorta(QDate(2000, 1, 31)), QStringLiteral("310100"));
    QCOMPARE(datacorta(QDate(-24, 5, 15)), QStringLiteral("150524")); // before the year 1
    QCOMPARE(datacorta(QDate(12345, 1, 6)), QStringLiteral("060145"));
    QCOMPARE(datacorta(QDate()), QString());
    // The journal's day, written as Qt writes "dd/MM/yyyy".
    QCOMPARE(dayText(QDate(2025, 11, 6)), QStringLiteral("06/11/2025"));
    QCOMPARE(dayText(QDate(5, 1, 6)), QStringLiteral("06/01/0005"));
    QCOMPARE(dayText(QDate(12345, 1, 6)), QStringLiteral("06/01/12345"));
    // A negative year keeps its sign and its four-digit padding.
    QCOMPARE(dayText(QDate(-5, 1, 6)), QStringLiteral("06/01/-0005"));
    QCOMPARE(dayText(QDate()), QString());
}

void TestExport::orderAndFraming()
{
    // Extracted 12 before 7, and two invoices numbered 9 from two databases.
    InvoiceTable table;
    // The expected order sorts by date, then by number. The invoice dated one day earlier comes
    // first although it has the highest number, and the two invoices numbered 9 keep the order
    // they were appended in.
    table.beginFill();
    table.append(invoice(12, "12"));
    table.append(invoice(7, "7", "0", "2"));
    InvoiceRecord first = invoice(9, "9.1");
    InvoiceRecord second = invoice(9, "9.2");
    InvoiceRecord earlier = invoice(30, "30");
    earlier.data = QDate(2025, 11, 5);
    table.append(first);
    table.append(second);
    table.append(earlier);
    table.endFill();

    const QByteArray content = exportContent(table, codes(), "3", kItalian);
    QVERIFY(content.startsWith(kHeader));
    QVERIFY(content.endsWith(";\r\n"));
    // Splitting on LF leaves an empty piece after the final CR LF and a CR at the end of each
    // line. The first line is the header and is dropped.
    QList<QByteArray> lines = content.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray()); // after the last CR LF
    lines.removeFirst();

    QStringList numbersAndAmounts;
    for (const QByteArray &line : lines) {
        QVERIFY(line.endsWith(";\r"));
        // 33 semicolons mean 34 fields, the last one empty after the closing ";".
        QCOMPARE(line.count(';'), 33);
        QCOMPARE(line.count('\r'), 1);
        const QList<QByteArray> fields = line.split(';');
        // Fields 4, 6 and 12 hold the number, the row's position within its invoice, and the
        // amount.
        numbersAndAmounts << QString::fromLatin1(fields.at(4) + "/" + fields.at(6) + "/" + fields.at(12));
    }
    // Invoice 7 has two rows because its bollo is 2. The amounts 9,1 and 9,2 show the comma of
    // kItalian.
    QCOMPARE(numbersAndAmounts, QStringList({"30/1/30", "7/1/7", "7/2/2", "9/1/9,1", "9/1/9,2", "12/1/12"}));
}

// In record fields, settings and the sezionale alike, ';' becomes ',' and each CR or LF becomes
// one space. Bytes above 0x7F pass through unchanged, and the QString "Città" is written as the
// single byte E0.
void TestExport::bytesKeptAndSeparatorsMended()
{
    InvoiceRecord record = invoice(5, "100");
    record.Cognome.set("Niccol\xF2");
    record.nome.set("Ann;a");
    record.citta.set("Per\xF9");
    record.indirizzo.set("Via A;B\r\nC\x80");
    ExportSettings settings;
    settings.attivita = QStringLiteral("A;1");
    settings.registro = QStringLiteral("Città\r");
    QByteArray content;
    rigafattura(content, record, settings, "3;4", kItalian);
    QCOMPARE(content, QByteArray("A,1;Citt\xE0 ;3,4;061125;5;;1;061125;00000;;0;;100;;;;;;;;;CF1;;Niccol\xF2=Ann,a;"
                                 "Via A,B  C\x80;10100;Per\xF9;TO;P;N;;;;\r\n"));
}

// The path is the folder, then the fixed file name, then the sezionale and .csv or .txt. The
// folder already ends in a slash and none is added; a leading zero in the sezionale is kept.
void TestExport::fileName_data()
{
    QTest::addColumn<bool>("txt");
    QTest::addColumn<QString>("sezionale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("csv") << false << "3" << "/x/061125/EsportazioneVelmora - Sezionale3.csv";
    QTest::newRow("txt") << true << "3" << "/x/061125/EsportazioneVelmora - Sezionale3.txt";
    QTest::newRow("leading zero kept") << false << "03" << "/x/061125/EsportazioneVelmora - Sezionale03.csv";
}

void TestExport::fileName()
{
    QFETCH(bool, txt);
    QFETCH(QString, sezionale);
    QFETCH(QString, expected);
    ExportSettings settings;
    settings.cartellaEsportazione = "/x/061125/";
    settings.estensioneTXT = txt;
    QCOMPARE(exportFilePath(settings, sezionale), expected);
}

// esportafile creates the missing nested folders, writes the same bytes as exportContent and
// returns the path it wrote.
void TestExport::exportCreatesFolderAndFile()
{
    QTemporaryDir root;
    InvoiceTable table;
    table.beginFill();
    table.append(invoice(5, "100", "22", "2"));
    table.endFill();
    ExportSettings settings = codes();
    settings.cartellaEsportazione = root.filePath("a/b/c/");
    const QByteArray expected = exportContent(table, settings, "03", kItalian);

    const QString csv = esportafile(table, settings, "03", kItalian);
    QCOMPARE(csv, root.filePath("a/b/c/EsportazioneVelmora - Sezionale03.csv"));
    QCOMPARE(readWholeFile(csv), expected);

    // The folder now exists and is reused; the other extension, same bytes.
    settings.estensioneTXT = true;
    const QString txt = esportafile(table, settings, "03", kItalian);
    QCOMPARE(txt, root.filePath("a/b/c/EsportazioneVelmora - Sezionale03.txt"));
    QCOMPARE(readWholeFile(txt), expected);
    QCOMPARE(entriesOf(root.filePath("a/b/c")),
             QStringList({"EsportazioneVelmora - Sezionale03.csv", "EsportazioneVelmora - Sezionale03.txt"}));
}

// An empty folder name fails with a message that names no path. esportafile with default settings,
// whose folder is empty, fails the same way.
void TestExport::folderEmptyName()
{
    QCOMPARE(errorOf([] { createFolder(QString()); }), QStringLiteral("Unable to create directory"));
    InvoiceTable table;
    QCOMPARE(errorOf([&] { esportafile(table, ExportSettings(), "1"); }),
             QStringLiteral("Unable to create directory"));
}

void TestExport::folderCannotBeCreated_data()
{
    QTest::addColumn<bool>("immutableParent");
    QTest::newRow("under a regular file") << false;
    QTest::newRow("immutable parent") << true;
}

// The parent is either a regular file or a directory made immutable. In both cases the message
// names the target folder with native separators and no trailing slash, and nothing is created.
void TestExport::folderCannotBeCreated()
{
    QFETCH(bool, immutableParent);
    QTemporaryDir root;
    const QString parent = root.filePath("parent");
    if (immutableParent)
        QVERIFY(QDir().mkdir(parent));
    else
        writeWholeFile(parent, "not a folder");
    // Held in an optional so the guard is only built in the immutable case and lives until the end
    // of the test.
    std::optional<Immutable> guard;
    if (immutableParent)
        VERIFY_IMMUTABLE(guard.emplace(parent));

    ExportSettings settings;
    settings.cartellaEsportazione = parent + "/x/y/";
    InvoiceTable table;
    QCOMPARE(errorOf([&] { esportafile(table, settings, "1"); }),
             QStringLiteral("Unable to create directory ") + QDir::toNativeSeparators(parent + "/x/y"));
    QCOMPARE(entriesOf(root.path()), QStringList({"parent"}));
    if (immutableParent)
        QCOMPARE(entriesOf(parent), QStringList());
}

// Overwriting 5000 bytes with five must leave no old tail behind, and the file's mode bits must
// survive the save.
void TestExport::existingFileOverwritten()
{
    QTemporaryDir root;
    const QString path = root.filePath("EsportazioneVelmora - Sezionale1.csv");
    writeWholeFile(path, QByteArray(5000, 'o'));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    saveFile(path, "new\r\n");
    QCOMPARE(readWholeFile(path), QByteArray("new\r\n"));
#ifdef Q_OS_WIN
    // Windows keeps no mode bits, only the read-only attribute: the file
    // stays writable.
    QVERIFY(QFileInfo(path).isWritable());
#else
    // The 0x7077 mask keeps the owner, group and other flags of QFile::Permissions. It drops the
    // User flags, which Qt reports for the current user.
    QCOMPARE(QFile::permissions(path) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
#endif
    // Only the one file is present, so no temporary file remains after the save.
    QCOMPARE(entriesOf(root.path()), QStringList({"EsportazioneVelmora - Sezionale1.csv"}));
}

void TestExport::readOnlyFileLeftUnchanged()
{
    QTemporaryDir root;
    const QString path = root.filePath("EsportazioneVelmora - Sezionale1.csv");
    writeWholeFile(path, "old content\r\n");
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    // saveFile refuses a read-only file. Its message adds SafeWriter::accessDeniedText, and the
    // old content stays intact.
    QCOMPARE(errorOf([&] { saveFile(path, "new\r\n"); }),
             "Cannot create file \"" + QDir::toNativeSeparators(path) + "\". " + SafeWriter::accessDeniedText());
    QCOMPARE(readWholeFile(path), QByteArray("old content\r\n"));
    QCOMPARE(entriesOf(root.path()), QStringList({"EsportazioneVelmora - Sezionale1.csv"}));
}

void TestExport::unwritableFolder()
{
    QTemporaryDir root;
    const QString folder = root.filePath("locked");
    QVERIFY(QDir().mkdir(folder));
    Immutable guard(folder);
    VERIFY_IMMUTABLE(guard);

    ExportSettings settings;
    settings.cartellaEsportazione = folder + "/";
    InvoiceTable table;
    const QString path = folder + "/EsportazioneVelmora - Sezionale1.csv";
    // Inside an immutable folder the message carries the EPERM text, and the folder stays empty.
    QCOMPARE(errorOf([&] { esportafile(table, settings, "1"); }),
             "Cannot create file \"" + QDir::toNativeSeparators(path) + "\". " + systemText(EPERM));
    QCOMPARE(entriesOf(folder), QStringList());
}

void TestExport::diskFull()
{
    QTemporaryDir root;
    const QString folder = root.filePath("small");
    QVERIFY(QDir().mkdir(folder));
    SmallDisk disk(folder);
    VERIFY_MOUNTED(disk);

    const QString path = folder + "/EsportazioneVelmora - Sezionale1.csv";
    const QByteArray old = kHeader + "earlier export\r\n";
    writeWholeFile(path, old);

    InvoiceTable table;
    table.beginFill();
    // Each invoice has an importoiva and a bollo, so each one writes two rows.
    for (int n = 1; n <= 1000; ++n)
        table.append(invoice(n, "100", "22", "2"));
    table.endFill();
    ExportSettings settings = codes();
    settings.cartellaEsportazione = folder + "/";
    // The content is first checked to exceed 128 KiB, so writing it to the small disk is expected
    // to fail with ENOSPC.
    QVERIFY(exportContent(table, settings, "1", kItalian).size() > 128 * 1024);

    QCOMPARE(errorOf([&] { esportafile(table, settings, "1", kItalian); }),
             "Stream write error: " + systemText(ENOSPC));
    // After the failed write, the earlier export keeps its bytes, and no partial or temporary file
    // is left in the folder.
    QCOMPARE(readWholeFile(path), old);
    QCOMPARE(entriesOf(folder), QStringList({"EsportazioneVelmora - Sezionale1.csv"}));
}

QTEST_GUILESS_MAIN(TestExport)
#include "test_export.moc"
