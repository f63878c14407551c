/*
 * Exercises ProfileFile, a reader and writer of sectioned key=value files, by writing exact bytes
 * into a TestFolder, calling one method, and comparing the values read back or the whole file
 * afterwards. Each QTest slot gets a fresh TestFolder, and most are data-driven, with a *_data
 * slot that supplies rows to its twin. Reads are checked for trimming, quotes, case, repeats,
 * numbers and encodings. Writes are checked to change only the lines they must and to keep the
 * file's encoding, mark, line ends and permissions. Other tests use Immutable and SmallDisk to
 * force failures and check that every write method throws TolmError with the file left as it was.
 */
#include "platform/ProfileFile.h"
#include "platform/TolmError.h"
#include "support/Immutable.h"
#include "support/SmallDisk.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The line end of a file that has none yet: the platform's own.
#ifdef Q_OS_WIN
const QString kNewFileNewline = QStringLiteral("\r\n");
#else
// Rows that create a file expect this line end, and rows about existing files expect the file's
// own line ends.
const QString kNewFileNewline = QStringLiteral("\n");
#endif

// A new file's bytes, given with "\n" line ends.
QByteArray newFile(QByteArray bytes)
{
    // replace works on the by-value copy, so the caller's array is untouched. For example,
    // "[S]\nk=v\n" becomes "[S]\r\nk=v\r\n" on Windows.
    return bytes.replace("\n", kNewFileNewline.toLatin1());
}

// Callers prepend the byte order mark themselves when a row needs one, so the mark's presence
// stays visible in each row.
QByteArray utf16le(const QString &text)
{
    return encodedText(text, QStringLiteral("UTF-16LE"));
}

// What a folder holds after a save: the file and the lock file that every
// save takes its lock on.
const QStringList kIniAndLock{"Tolm.ini", "Tolm.ini.lock"};

QStringList folderEntries(const TestFolder &folder)
{
    // Hidden entries are listed too, so a leftover temporary or lock file from a save would make
    // the comparison with kIniAndLock fail.
    return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Runs one write and returns the TolmError message, or an empty string when nothing was thrown.
// Any other exception propagates and fails the test.
QString writeError(ProfileFile &ini, const std::function<void(ProfileFile &)> &action)
{
    try {
        action(ini);
    } catch (const TolmError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// QTest runs these private slots in declaration order, calling each *_data slot first to fill the
// rows of the slot that follows it.
class TestProfileFile : public QObject
{
    Q_OBJECT

private slots:
    void readString_data();
    void readString();
    void missingFile();
    void readInteger_data();
    void readInteger();
    void readBool_data();
    void readBool();
    void longValuesAreCut();
    void listsSection();
    void write_data();
    void write();
    void writeSeveralKeys_data();
    void writeSeveralKeys();
    void eraseSection_data();
    void eraseSection();
    void replaceSection_data();
    void replaceSection();
    void keepsEncoding_data();
    void keepsEncoding();
    void accentedTextRoundTrip();
    void windows1252File();
    void garbageAndBinaryBytes();
    void keepsPermissions();
    void refusesReadOnlyFile();
    void lockedFolder_data();
    void lockedFolder();
    void failedWriteKeepsFile_data();
    void failedWriteKeepsFile();
    void refusesFolderInPlaceOfFile();
};

// The rows give the read rules: trim blanks around key and value, strip one matching pair of
// quotes, match names without regard to case, and take the first match. Anything not found gives
// the default.
void TestProfileFile::readString_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QByteArray("[S]\nk=v\n") << "S" << "k" << "v";
    QTest::newRow("blanks around") << QByteArray("[S]\n  k  =  \t v w \t\n") << "S" << "k" << "v w";
    QTest::newRow("double quotes") << QByteArray("[S]\nk=\"a b\"\n") << "S" << "k" << "a b";
    QTest::newRow("single quotes") << QByteArray("[S]\nk='a'\n") << "S" << "k" << "a";
    QTest::newRow("blanks outside quotes") << QByteArray("[S]\nk= \" a \" \n") << "S" << "k" << " a ";
    // Only the outer pair is stripped, so ""a"" reads as "a" with its inner quotes.
    QTest::newRow("one pair only") << QByteArray("[S]\nk=\"\"a\"\"\n") << "S" << "k" << "\"a\"";
    QTest::newRow("unmatched quote") << QByteArray("[S]\nk=\"a\n") << "S" << "k" << "\"a";
    QTest::newRow("present empty") << QByteArray("[S]\nk=\n") << "S" << "k" << "";
    QTest::newRow("empty quotes") << QByteArray("[S]\nk=\"\"\n") << "S" << "k" << "";
    QTest::newRow("absent key") << QByteArray("[S]\nx=v\n") << "S" << "k" << "DEF";
    QTest::newRow("absent section") << QByteArray("[T]\nk=v\n") << "S" << "k" << "DEF";
    QTest::newRow("names in other case") << QByteArray("[generale]\nperiodosalvataggio=3\n")
                                         << "Generale" << "PeriodoSalvataggio" << "3";
    QTest::newRow("equals in value") << QByteArray("[S]\nk=a=b\n") << "S" << "k" << "a=b";
    QTest::newRow("first of repeated keys") << QByteArray("[S]\nk=1\nK=2\n") << "S" << "k" << "1";
    // Only the first copy of a section is searched: the later [s] holds k=2, but the read still
    // gives the default.
    QTest::newRow("first of repeated sections") << QByteArray("[S]\nx=1\n[T]\n[s]\nk=2\n") << "S" << "k" << "DEF";
    QTest::newRow("key of the next section") << QByteArray("[S]\n[T]\nk=v\n") << "S" << "k" << "DEF";
    // A key above the first header belongs to no section and is never found.
    QTest::newRow("key above every section") << QByteArray("k=v\n[S]\n") << "S" << "k" << "DEF";
    QTest::newRow("comment") << QByteArray("[S]\n;k=v\n") << "S" << ";k" << "DEF";
    QTest::newRow("line without equals") << QByteArray("[S]\nk\n") << "S" << "k" << "DEF";
    QTest::newRow("blanks around header") << QByteArray("  [ S ] \nk=v\n") << "S" << "k" << "v";
    QTest::newRow("CRLF") << QByteArray("[S]\r\nk=v\r\n") << "S" << "k" << "v";
    QTest::newRow("no final line break") << QByteArray("[S]\nk=v") << "S" << "k" << "v";
    // The UTF-8 byte order mark is skipped, so the first header is still recognised.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[S]\nk=v\n") << "S" << "k" << "v";
}

void TestProfileFile::readString()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    TestFolder folder;
    folder.writeIni(content);
    // A non-empty default lets the "present empty" rows be told apart from absent keys.
    QCOMPARE(ProfileFile(folder.iniPath()).readString(section, key, QStringLiteral("DEF")), expected);
}

// With no file on disk every read yields its default and listings are empty. Erasing a section
// from a missing file must not create it.
void TestProfileFile::missingFile()
{
    TestFolder folder;
    ProfileFile ini(folder.iniPath());
    QCOMPARE(ini.readString("S", "k", "DEF"), QStringLiteral("DEF"));
    QCOMPARE(ini.readInteger("S", "k", 7), 7);
    QCOMPARE(ini.readBool("S", "k", true), true);
    QVERIFY(ini.sectionKeys("S").isEmpty());
    QVERIFY(ini.sectionLines("S").isEmpty());
    ini.eraseSection("S");
    QVERIFY(!QFile::exists(folder.iniPath()));
}

// Invalid or overflowing text gives the default 99 rather than a partial number, and the whole
// trimmed value must parse.
void TestProfileFile::readInteger_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("decimal") << QByteArray("3") << 3;
    QTest::newRow("negative") << QByteArray("-12") << -12;
    QTest::newRow("plus sign") << QByteArray("+4") << 4;
    QTest::newRow("blanks") << QByteArray("  5 ") << 5;
    QTest::newRow("hexadecimal") << QByteArray("0x3") << 3;
    QTest::newRow("hexadecimal, capital X") << QByteArray("0X1f") << 31;
    // Hex text is taken as a 32-bit pattern, so all bits set reads as -1 rather than overflowing.
    QTest::newRow("hexadecimal, all bits") << QByteArray("0xFFFFFFFF") << -1;
    QTest::newRow("0x alone") << QByteArray("0x") << 99;
    QTest::newRow("bad hex digit") << QByteArray("0x1g") << 99;
    QTest::newRow("word") << QByteArray("abc") << 99;
    QTest::newRow("empty") << QByteArray("") << 99;
    QTest::newRow("trailing letters") << QByteArray("12abc") << 99;
    QTest::newRow("fraction") << QByteArray("1.5") << 99;
    QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int.
    QTest::newRow("smallest") << QByteArray("-2147483648") << int(-2147483647 - 1);
    // One past INT_MAX is rejected as a whole, with no wrapping.
    QTest::newRow("too large") << QByteArray("2147483648") << 99;
}

void TestProfileFile::readInteger()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    TestFolder folder;
    folder.writeIni("[S]\nk=" + value + "\n");
    QCOMPARE(ProfileFile(folder.iniPath()).readInteger("S", "k", 99), expected);
}

// Only numbers count: zero is false and any other integer is true. Words such as true or yes fall
// back to the default, and the rows pick a default opposite to the word so that a wrong parse
// would show.
void TestProfileFile::readBool_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    QTest::newRow("1") << QByteArray("1") << false << true;
    QTest::newRow("0") << QByteArray("0") << true << false;
    QTest::newRow("other number") << QByteArray("-2") << false << true;
    QTest::newRow("true gives the default") << QByteArray("true") << false << false;
    QTest::newRow("false gives the default") << QByteArray("false") << true << true;
    QTest::newRow("yes gives the default") << QByteArray("yes") << false << false;
    QTest::newRow("empty gives the default") << QByteArray("") << true << true;
}

void TestProfileFile::readBool()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    TestFolder folder;
    folder.writeIni("[S]\nk=" + value + "\n");
    QCOMPARE(ProfileFile(folder.iniPath()).readBool("S", "k", defaultValue), expected);
}

// Values longer than 2047 characters are cut when read, whether 3000 or 100000 long, both by
// readString and by sectionValues.
void TestProfileFile::longValuesAreCut()
{
    TestFolder folder;
    const QByteArray huge(100000, 'h');
    const QByteArray content = "[S]\nlong=" + QByteArray(3000, 'a') + "\nhuge=" + huge + "\n";
    folder.writeIni(content);
    ProfileFile ini(folder.iniPath());
    QCOMPARE(ini.readString("S", "long", ""), QString(2047, u'a'));
    QCOMPARE(ini.readString("S", "huge", ""), QString(2047, u'h'));
    QCOMPARE(ini.sectionValues("S"), QStringList({QString(2047, u'a'), QString(2047, u'h')}));

    ini.writeString("S", "k", "v");
    // Cutting affects reads only: writing another key leaves the long lines in the file byte for
    // byte and appends the new line.
    QCOMPARE(folder.readIni(), content + "k=v\n");
}

void TestProfileFile::listsSection()
{
    TestFolder folder;
    // The target section sits between two others, so the listing must stop at the next header. It
    // also holds a comment, a blank line, a spaced and quoted key, a line without '=' and a key
    // repeating B in another case.
    folder.writeIni("[Other]\nz=0\n"
                    "[AssSezionale]\n; comment\nB=2\n\n A = \"1\" \ngarbage\nb=3\n"
                    "[Next]\ny=1\n");
    ProfileFile ini(folder.iniPath());
    // The section name matches without regard to case. The comment, blank and '='-less lines are
    // skipped, and keys come back trimmed in file order.
    QCOMPARE(ini.sectionKeys("asssezionale"), QStringList({"B", "A", "b"}));
    // A key repeated in other case reads as its first line, as every read by name does.
    QCOMPARE(ini.sectionLines("AssSezionale"), QStringList({"B=2", "A=1", "b=2"}));
    // sectionValues, unlike sectionLines, takes each line's own value, so the third entry is 3.
    QCOMPARE(ini.sectionValues("AssSezionale"), QStringList({"2", "1", "3"}));
    QVERIFY(ini.sectionKeys("Missing").isEmpty());
}

void TestProfileFile::write_data()
{
    // A null array means no file is written first, which is different from the empty array of the
    // next row.
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("creates the file") << QByteArray() << "S" << "k" << "v" << newFile("[S]\nk=v\n");
    QTest::newRow("empty file") << QByteArray("") << "S" << "k" << "v" << newFile("[S]\nk=v\n");
    QTest::newRow("replaces in place")
        << QByteArray("[S]\na=1\nk=old\nb=2\n") << "S" << "k" << "v" << QByteArray("[S]\na=1\nk=v\nb=2\n");
    // The matched line is rewritten as key=value with no blanks, but the key keeps the spelling
    // already in the file.
    QTest::newRow("keeps the key's spelling")
        << QByteArray("[s]\n  K = old \n") << "S" << "k" << "v" << QByteArray("[s]\nK=v\n");
    QTest::newRow("first of repeated keys")
        << QByteArray("[S]\nk=1\nk=2\n") << "S" << "k" << "v" << QByteArray("[S]\nk=v\nk=2\n");
    // A new key goes after the section's last entry, above the blank line that separates it from
    // the next header.
    QTest::newRow("adds at the end of its section")
        << QByteArray("[S]\na=1\n\n[T]\nb=2\n") << "S" << "k" << "v" << QByteArray("[S]\na=1\nk=v\n\n[T]\nb=2\n");
    QTest::newRow("adds the section at the end")
        << QByteArray("[T]\nb=2\n") << "S" << "k" << "v" << QByteArray("[T]\nb=2\n[S]\nk=v\n");
    // A missing final line break is added before the new section, so the header is never glued to
    // the last line.
    QTest::newRow("no final line break")
        << QByteArray("[T]\nb=2") << "S" << "k" << "v" << QByteArray("[T]\nb=2\n[S]\nk=v\n");
    QTest::newRow("no final line break in the section")
        << QByteArray("[S]\na=1") << "S" << "k" << "v" << QByteArray("[S]\na=1\nk=v\n");
    QTest::newRow("CRLF, new key")
        << QByteArray("[S]\r\na=1\r\n") << "S" << "k" << "v" << QByteArray("[S]\r\na=1\r\nk=v\r\n");
    // The added breaks copy the file's CRLF, both after b=2 and in the new lines.
    QTest::newRow("CRLF, new section")
        << QByteArray("[T]\r\nb=2") << "S" << "k" << "v" << QByteArray("[T]\r\nb=2\r\n[S]\r\nk=v\r\n");
    QTest::newRow("empty value") << QByteArray("[S]\nk=old\n") << "S" << "k" << "" << QByteArray("[S]\nk=\n");
    QTest::newRow("byte order mark kept")
        << QByteArray("\xEF\xBB\xBF[S]\nk=1\n") << "S" << "k" << "v" << QByteArray("\xEF\xBB\xBF[S]\nk=v\n");
    // A new file is written in the ANSI code page: à and € get single bytes, and Ω, which that
    // code page lacks, becomes '?'.
    QTest::newRow("new file, accented: ANSI code page")
        << QByteArray() << "S" << "k" << "Città 5 € Ω" << newFile("[S]\nk=Citt\xE0 5 \x80 ?\n"_ba);
    QTest::newRow("ASCII file, accented: ANSI code page")
        << QByteArray("[S]\r\na=1\r\n") << "S" << "k" << "Città" << "[S]\r\na=1\r\nk=Citt\xE0\r\n"_ba;
    // A file that already holds UTF-8 beyond ASCII, or carries the UTF-8 mark, stays UTF-8 and
    // gets à as two bytes.
    QTest::newRow("UTF-8 beyond ASCII stays UTF-8")
        << "[T]\nt=\xC3\xA8\n"_ba << "S" << "k" << "Città" << "[T]\nt=\xC3\xA8\n[S]\nk=Citt\xC3\xA0\n"_ba;
    QTest::newRow("UTF-8 mark on ASCII stays UTF-8")
        << "\xEF\xBB\xBF[S]\n"_ba << "S" << "k" << "Città" << "\xEF\xBB\xBF[S]\nk=Citt\xC3\xA0\n"_ba;
    // A line break inside a value is written as a space, so the value cannot start a new line.
    QTest::newRow("line break in value") << QByteArray("[S]\n") << "S" << "k" << "a\nb" << QByteArray("[S]\nk=a b\n");
    QTest::newRow("UTF-16, new key")
        << "\xFF\xFE"_ba + utf16le("[S]\r\na=1\r\n") << "S" << "k" << "v"
        << "\xFF\xFE"_ba + utf16le("[S]\r\na=1\r\nk=v\r\n");
    // The section [s] and key K match the file's s and k regardless of case. The missing final
    // line break stays missing after an in-place change.
    QTest::newRow("UTF-16, in place, no final line break")
        << "\xFF\xFE"_ba + utf16le("[s]\na=1\nk=old") << "S" << "K" << "v"
        << "\xFF\xFE"_ba + utf16le("[s]\na=1\nk=v");
    // The trailing odd byte cannot form a UTF-16 unit, so it reads as U+FFFD. That character is
    // written back, followed by the line break the new section needs.
    QTest::newRow("UTF-16, new section after half a character")
        << "\xFF\xFE"_ba + utf16le("[T]\nb=2") + "x" << "S" << "k" << "v"
        << "\xFF\xFE"_ba + utf16le(QStringLiteral("[T]\nb=2\uFFFD\n[S]\nk=v\n"));
    // A U+FEFF inside a line is part of the key text, so "k" does not match it and a new k line is
    // appended.
    QTest::newRow("UTF-16, mark inside a line")
        << "\xFF\xFE"_ba + utf16le(QStringLiteral("[S]\n\uFEFFk=1\n")) << "S" << "k" << "v"
        << "\xFF\xFE"_ba + utf16le(QStringLiteral("[S]\n\uFEFFk=1\nk=v\n"));
    // Only the matched line changes, and it keeps its CRLF. Comments, odd spacing, blank lines and
    // the LF on the last line all stay byte for byte.
    QTest::newRow("comments, CRLF and odd spacing")
        << QByteArray("; top\r\n\r\n[S]  \r\n ;c = x\r\n  a  =  \" 1 \"  \r\nk = old\r\n\t\r\n[T]\r\n\tb=2\n")
        << "S" << "k" << "v"
        << QByteArray("; top\r\n\r\n[S]  \r\n ;c = x\r\n  a  =  \" 1 \"  \r\nk=v\r\n\t\r\n[T]\r\n\tb=2\n");
    // The new key is placed after the last entry line, above the whitespace-only line, and the
    // lower-case section name still finds [S].
    QTest::newRow("comments, CRLF and odd spacing, new key")
        << QByteArray("; top\r\n\r\n[S]  \r\n ;c = x\r\n  a  =  \" 1 \"  \r\n\t\r\n[T]\r\n\tb=2\n")
        << "s" << "k" << "v"
        << QByteArray("; top\r\n\r\n[S]  \r\n ;c = x\r\n  a  =  \" 1 \"  \r\nk=v\r\n\t\r\n[T]\r\n\tb=2\n");
}

void TestProfileFile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    TestFolder folder;
    if (!before.isNull())
        folder.writeIni(before);
    ProfileFile ini(folder.iniPath());
    ini.writeString(section, key, value);
    QCOMPARE(folder.readIni(), after);
    // A successful save leaves only the file and its lock file, with no temporary file behind.
    QCOMPARE(folderEntries(folder), kIniAndLock);
}

void TestProfileFile::writeSeveralKeys_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<QString>("section");

    QTest::newRow("no file") << QByteArray() << "S";
    // The section exists as [s] with K, so k is replaced in place and n and e are added above the
    // blank line.
    QTest::newRow("keys replaced and added, blank line kept below")
        << QByteArray("[T]\nt=1\n[s]\nK=old\n\n[U]\nu=2\n") << "S";
    QTest::newRow("new section, CRLF") << QByteArray("[T]\r\nt=1") << "S";
    QTest::newRow("UTF-16") << "\xFF\xFE"_ba + utf16le("[S]\r\nk=1\r\n") << "S";
}

void TestProfileFile::writeSeveralKeys()
{
    // One replacement of the file gives what writing the keys one after the
    // other gives.
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    const QList<std::pair<QString, QString>> entries{
        {"k", "v"}, {"n", QStringLiteral("Città")}, {"K", "again"}, {"e", ""}};
    TestFolder folder;
    if (!before.isNull())
        folder.writeIni(before);
    ProfileFile ini(folder.iniPath());
    for (const auto &[key, value] : entries)
        ini.writeString(section, key, value);
    const QByteArray oneByOne = folder.readIni();

    // Puts the file back as it was before the one-by-one writes, removing it when the row starts
    // with no file, so writeStrings starts from the same state.
    if (before.isNull())
        QVERIFY(QFile::remove(folder.iniPath()));
    else
        folder.writeIni(before);
    ini.writeStrings(section, entries);
    QCOMPARE(folder.readIni(), oneByOne);
    // K was written after k, so the case-insensitive match makes the last value the one read back.
    QCOMPARE(ini.readString(section, "K", ""), QStringLiteral("again"));
    QCOMPARE(folderEntries(folder), kIniAndLock);
}

void TestProfileFile::eraseSection_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // The erased section takes its comment and trailing blank line with it, up to the next header.
    QTest::newRow("middle") << QByteArray("[A]\na=1\n[S]\n;c\nk=v\n\n[B]\nb=2\n") << QByteArray("[A]\na=1\n[B]\nb=2\n");
    QTest::newRow("last, no final line break") << QByteArray("[A]\r\na=1\r\n[S]\r\nk=v") << QByteArray("[A]\r\na=1\r\n");
    QTest::newRow("other case") << QByteArray("[s]\nk=v\n[A]\n") << QByteArray("[A]\n");
    // Erasing removes every copy of the section, unlike reads, which look only at the first.
    QTest::newRow("every copy") << QByteArray("[S]\n1=a\n[A]\na=1\n[S]\n2=b\n") << QByteArray("[A]\na=1\n");
    // With nothing to erase the file stays byte for byte, and no final line break is added.
    QTest::newRow("absent") << QByteArray("[A]\na=1") << QByteArray("[A]\na=1");
}

void TestProfileFile::eraseSection()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    TestFolder folder;
    folder.writeIni(before);
    ProfileFile(folder.iniPath()).eraseSection("S");
    QCOMPARE(folder.readIni(), after);
}

using Entries = QList<std::pair<QString, QString>>;

void TestProfileFile::replaceSection_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QByteArray>("after");

    const Entries two{{"1", "a.fdb"}, {"2", "host:b.fdb"}};
    // Every copy of [s]/[S] is dropped and one fresh [S] is appended at the end. The line ends
    // added are LF here, even after the CRLF line of [B].
    QTest::newRow("moves to the end, every copy replaced")
        << QByteArray("[s]\n1=old\n\n[A]\na=1\n[S]\n9=x\n[B]\r\nb=2") << two
        << QByteArray("[A]\na=1\n[B]\r\nb=2\n[S]\n1=a.fdb\n2=host:b.fdb\n");
    QTest::newRow("creates the file") << QByteArray() << two << newFile("[S]\n1=a.fdb\n2=host:b.fdb\n");
    // The key is trimmed to "k" and the line break in the value becomes a space, as writeString
    // does.
    QTest::newRow("CRLF file")
        << QByteArray("[S]\r\n1=old\r\n[A]\r\na=1\r\n") << Entries{{" k ", "v\nw"}}
        << QByteArray("[A]\r\na=1\r\n[S]\r\nk=v w\r\n");
    // Keys that differ only in case merge into one line: the first key's spelling and position
    // with the last value, so ab=3 and not AB=3.
    QTest::newRow("repeated key: first spelling, last value")
        << QByteArray("") << Entries{{"ab", "1"}, {"c", "2"}, {"AB", "3"}} << newFile("[S]\nab=3\nc=2\n");
    // An empty entry list removes the section and adds none, and a file without the section is
    // left untouched.
    QTest::newRow("no entries: no section") << QByteArray("[S]\n1=a\n[A]\na=1\n") << Entries()
                                            << QByteArray("[A]\na=1\n");
    QTest::newRow("no entries, no section: untouched") << QByteArray("[A]\na=1") << Entries()
                                                       << QByteArray("[A]\na=1");
}

void TestProfileFile::replaceSection()
{
    QFETCH(QByteArray, before);
    QFETCH(Entries, entries);
    QFETCH(QByteArray, after);
    TestFolder folder;
    if (!before.isNull())
        folder.writeIni(before);
    ProfileFile(folder.iniPath()).replaceSection("S", entries);
    QCOMPARE(folder.readIni(), after);
    QCOMPARE(folderEntries(folder), kIniAndLock);
}

// Each row gives the encoding, the byte order mark and the line end that the file must keep
// through a write. The last row starts with no file.
void TestProfileFile::keepsEncoding_data()
{
    QTest::addColumn<QString>("encoding"); // as QStringEncoder names it
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<QString>("newline");
    QTest::addColumn<bool>("exists");

    const QString crlf = QStringLiteral("\r\n");
    const QString lf = QStringLiteral("\n");
    QTest::newRow("UTF-16 LE with mark") << "UTF-16LE" << "\xFF\xFE"_ba << crlf << true;
    QTest::newRow("UTF-16 LE with mark, LF") << "UTF-16LE" << "\xFF\xFE"_ba << lf << true;
    QTest::newRow("UTF-16 BE with mark") << "UTF-16BE" << "\xFE\xFF"_ba << crlf << true;
    QTest::newRow("Windows-1252") << "windows-1252" << QByteArray() << crlf << true;
    QTest::newRow("UTF-8") << "UTF-8" << QByteArray() << lf << true;
    QTest::newRow("UTF-8 with mark") << "UTF-8" << "\xEF\xBB\xBF"_ba << crlf << true;
    QTest::newRow("new file") << "windows-1252" << QByteArray() << kNewFileNewline << false;
}

void TestProfileFile::keepsEncoding()
{
    QFETCH(QString, encoding);
    QFETCH(QByteArray, mark);
    QFETCH(QString, newline);
    QFETCH(bool, exists);
    // The text mixes accents, €, backslash paths and a value with outer blanks, so each encoding
    // has something to get wrong.
    const QString before = exists ? QStringLiteral("; Impostazioni — caffè\n"
                                                   "[Config]\nfile=C:\\Dati\\Società.fdb\n\n"
                                                   "[Generale]\nVoceIva= Esenzione Città \nIVA=22\n\n"
                                                   "[File]\n1=srv:C:\\dati\\a.fdb\n")
                                  : QString();
    const QString written = QStringLiteral("Perché 5 € Ω");
    const QString line = QStringLiteral("Attivita=") + written + u'\n';
    QString after = exists ? before : QStringLiteral("[Generale]\n") + line;
    if (exists)
        after.insert(after.indexOf(QStringLiteral("IVA=22\n")) + 7, line);

    TestFolder folder;
    if (exists)
        folder.writeIni(encodedText(before, encoding, mark, newline));
    ProfileFile ini(folder.iniPath());
    const QString voceIva = exists ? QStringLiteral("Esenzione Città") : QStringLiteral("DEF");
    // Reading first shows the file is decoded correctly before any write happens. The value loses
    // its outer blanks.
    QCOMPARE(ini.readString("Generale", "VoceIva", "DEF"), voceIva);

    ini.writeString("Generale", "Attivita", written);
    // Windows-1252 has no Ω.
    const QString readBack = encoding == "windows-1252" ? QStringLiteral("Perché 5 € ?") : written;
    QCOMPARE(ini.readString("Generale", "Attivita", ""), readBack);
    QCOMPARE(ini.readString("Generale", "VoceIva", "DEF"), voceIva);
    QCOMPARE(ini.sectionValues("File"), exists ? QStringList{"srv:C:\\dati\\a.fdb"} : QStringList());
    // The whole file, not just the new line, must come back in the same encoding, mark and line
    // ends.
    QCOMPARE(folder.readIni(), encodedText(after, encoding, mark, newline));
    QCOMPARE(folderEntries(folder), kIniAndLock);
}

void TestProfileFile::accentedTextRoundTrip()
{
    TestFolder folder;
    const QString text = QStringLiteral("Perché è così: 5 € ò");
    ProfileFile ini(folder.iniPath());
    ini.writeString(QStringLiteral("Città"), QStringLiteral("Società"), text);
    // Accented names match without regard to case too: CITTÀ finds Città.
    QCOMPARE(ini.readString(QStringLiteral("CITTÀ"), QStringLiteral("SOCIETÀ"), ""), text);
    // With no file, the ANSI encoding and the platform line end are used, as in newFile.
    QCOMPARE(folder.readIni(),
             encodedText(QStringLiteral("[Città]\nSocietà=%1\n").arg(text), "windows-1252", {}, kNewFileNewline));
}

void TestProfileFile::windows1252File()
{
    TestFolder folder;
    // The bytes are not valid UTF-8, so they are read as Windows-1252 and give à and €.
    folder.writeIni("[Generale]\r\n; caff\xE8\r\nAttivita=Citt\xE0 \x80 5\r\n");
    ProfileFile ini(folder.iniPath());
    QCOMPARE(ini.readString("Generale", "Attivita", ""), QStringLiteral("Città € 5"));

    ini.writeString("Generale", "IVA", "10");
    // The existing lines keep their single-byte form, and the new line uses the file's CRLF.
    QCOMPARE(folder.readIni(), "[Generale]\r\n; caff\xE8\r\nAttivita=Citt\xE0 \x80 5\r\nIVA=10\r\n"_ba);

    // A byte that Windows-1252 leaves undefined stays itself in a key
    // rewritten in place.
    folder.writeIni("[S]\nPerch\xE9\x81=1\n");
    // The undefined byte reads as U+0081, so the key must contain that character to match.
    const QString key = QStringLiteral("Perché\u0081");
    QCOMPARE(ini.readString("S", key, ""), QStringLiteral("1"));
    ini.writeString("S", key, QStringLiteral("2 €"));
    QCOMPARE(folder.readIni(), "[S]\nPerch\xE9\x81=2 \x80\n"_ba);
}

void TestProfileFile::garbageAndBinaryBytes()
{
    TestFolder folder;
    ProfileFile ini(folder.iniPath());

    // Control bytes and NUL are valid UTF-8: the lines go back as they were.
    const QByteArray valid("\x01garbage\n[S\n=nokey\n]]][[\n[S]\nk=v\0w\n\x7f\x02 \0\n", 40);
    folder.writeIni(valid);
    // The NUL inside the value survives the read as the middle of a 3-character string.
    QCOMPARE(ini.readString("S", "k", ""), QString::fromUtf8("v\0w", 3));
    ini.writeString("S", "n", "1");
    QCOMPARE(folder.readIni(), valid + "n=1\n");

    // Bytes that are not UTF-8: read as Windows-1252, and the lines go back
    // as they were.
    QByteArray binary;
    // All 256 byte values from 255 down to 0, including line-break bytes, so the b line spans
    // several lines, and all of them must go back unchanged.
    for (int i = 0; i < 256; ++i)
        binary.append(char(255 - i));
    folder.writeIni("[S]\nb=" + binary + "\n[T]\nt=1\n");
    QCOMPARE(ini.readString("T", "t", ""), QStringLiteral("1"));
    // The new key goes after the binary lines in [S], and [T] must still be found after the write.
    ini.writeString("S", "n", "2");
    QCOMPARE(ini.readString("S", "n", ""), QStringLiteral("2"));
    QCOMPARE(ini.readString("T", "t", ""), QStringLiteral("1"));
    QCOMPARE(folder.readIni(), "[S]\nb=" + binary + "\nn=2\n[T]\nt=1\n");
}

void TestProfileFile::keepsPermissions()
{
    TestFolder folder;
    folder.writeIni("[S]\nk=1\n");
    // The mode differs from the usual default, so keeping it is visible after a save that replaces
    // the file.
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(folder.iniPath(), mode));
    ProfileFile(folder.iniPath()).writeString("S", "k", "2");
    QCOMPARE(folder.readIni(), QByteArray("[S]\nk=2\n"));
#ifdef Q_OS_WIN
    // Windows keeps no mode bits, only the read-only attribute: the file
    // stays writable.
    QVERIFY(QFileInfo(folder.iniPath()).isWritable());
#else
    // The mask leaves out Qt's user flags, which report the running process's access rather than
    // the file's stored mode.
    QCOMPARE(QFile::permissions(folder.iniPath()) & 0x7077, mode); // owner, group, other
#endif
}

// Each of the four write methods must throw with the same message on a read-only file and leave
// its bytes as they were.
void TestProfileFile::refusesReadOnlyFile()
{
    TestFolder folder;
    const QByteArray content("[S]\r\nk=1\r\n");
    folder.writeIni(content);
    QVERIFY(QFile::setPermissions(folder.iniPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ProfileFile ini(folder.iniPath());
    const QString expected = "Unable to write to " + folder.iniPath();

    QCOMPARE(writeError(ini, [](ProfileFile &f) { f.writeString("S", "k", "2"); }), expected);
    QCOMPARE(writeError(ini, [](ProfileFile &f) { f.writeStrings("S", {{"k", "2"}, {"n", "3"}}); }), expected);
    QCOMPARE(writeError(ini, [](ProfileFile &f) { f.eraseSection("S"); }), expected);
    QCOMPARE(writeError(ini, [](ProfileFile &f) { f.replaceSection("S", {{"k", "2"}}); }), expected);
    QCOMPARE(folder.readIni(), content);
    // The lock file is still created beside the file, because the folder itself stays writable.
    QCOMPARE(folderEntries(folder), kIniAndLock);
}

void TestProfileFile::lockedFolder_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("free folder: replaced") << false;
    QTest::newRow("folder that refuses new files: rewritten in place") << true;
}

// When the folder refuses new files, saves must rewrite the file in place, so the inode stays the
// same. Otherwise they replace it and the inode changes.
void TestProfileFile::lockedFolder()
{
    QFETCH(bool, locked);
    TestFolder folder;
    folder.writeIni("[S]\r\nk=1\r\n[T]\r\nt=1\r\n");
    ProfileFile ini(folder.iniPath());
    std::unique_ptr<Immutable> lock;
    if (locked) {
        lock = std::make_unique<Immutable>(folder.path());
        VERIFY_IMMUTABLE(*lock);
    }
    const QList<std::pair<QByteArray, std::function<void()>>> steps{
        {"[S]\r\nk=longer than before\r\n[T]\r\nt=1\r\n", [&] { ini.writeString("S", "k", "longer than before"); }},
        {"[S]\r\nk=2\r\n[T]\r\nt=1\r\n", [&] { ini.writeString("S", "k", "2"); }},
        {"[T]\r\nt=1\r\n", [&] { ini.eraseSection("S"); }},
        {"[T]\r\nt=1\r\n[S]\r\n1=a.fdb\r\n", [&] { ini.replaceSection("S", {{"1", "a.fdb"}}); }},
    };
    for (const auto &[expected, step] : steps) {
        const quint64 inode = inodeOf(folder.iniPath());
        step();
        QCOMPARE(folder.readIni(), expected);
        // The atomic replacement wherever the folder allows it.
        QCOMPARE(inodeOf(folder.iniPath()) == inode, locked);
        // A folder that takes no new file gets no lock file either.
        QCOMPARE(folderEntries(folder), locked ? QStringList{"Tolm.ini"} : kIniAndLock);
    }
}

// Four rows: each obstacle, with the folder accepting or refusing new files.
void TestProfileFile::failedWriteKeepsFile_data()
{
    QTest::addColumn<QString>("obstacle"); // "immutable file" or "full disk"
    QTest::addColumn<bool>("lockedFolder");
    for (const char *obstacle : {"immutable file", "full disk"}) {
        QTest::addRow("%s", obstacle) << QString::fromLatin1(obstacle) << false;
        QTest::addRow("%s, folder refuses new files", obstacle) << QString::fromLatin1(obstacle) << true;
    }
}

void TestProfileFile::failedWriteKeepsFile()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, lockedFolder);
    TestFolder folder;
    // A subfolder gives SmallDisk a place of its own, kept apart from the rest of the TestFolder.
    const QString place = folder.filePath("disk");
    QVERIFY(QDir().mkdir(place));
    std::unique_ptr<SmallDisk> disk;
    if (obstacle == "full disk") {
        disk = std::make_unique<SmallDisk>(place);
        VERIFY_MOUNTED(*disk);
    }
    // Nearly one page of the disk: growing it takes one more.
    const QByteArray content = "[S]\r\nk=" + QByteArray(4000, 'v') + "\r\n";
    const QString path = place + "/Tolm.ini";
    writeWholeFile(path, content);
    // The disk is filled only after the content is written, so the file exists but cannot grow.
    if (disk)
        disk->fill();
    // A snapshot of the folder before any write, so the check can tell that only a lock file may
    // appear.
    const QStringList entries = QDir(place).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    std::unique_ptr<Immutable> lockedFile;
    if (obstacle == "immutable file") {
        lockedFile = std::make_unique<Immutable>(path);
        VERIFY_IMMUTABLE(*lockedFile);
    }
    std::unique_ptr<Immutable> locked;
    if (lockedFolder) {
        locked = std::make_unique<Immutable>(place);
        VERIFY_IMMUTABLE(*locked);
    }

    ProfileFile ini(path);
    const QString expected = "Unable to write to " + path;
    // 200 more characters take the content past the page it fills now, so the write needs space
    // the disk does not have.
    const QString longer(200, u'w');
    QCOMPARE(writeError(ini, [&](ProfileFile &f) { f.writeString("S", "n", longer); }), expected);
    QCOMPARE(writeError(ini, [&](ProfileFile &f) { f.writeStrings("S", {{"m", "1"}, {"n", longer}}); }), expected);
    // Keeps k at its old 4000 characters and adds n, so the replaced section is also larger than
    // before.
    QCOMPARE(writeError(ini, [&](ProfileFile &f) { f.replaceSection("S", {{"k", QString(4000, u'v')}, {"n", longer}}); }),
             expected);
    QCOMPARE(readWholeFile(path), content);
    // A folder that takes no new file gets no lock file either.
    QCOMPARE(QDir(place).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             lockedFolder ? entries : entries + QStringList{"Tolm.ini.lock"});
    // Releases the folder lock, then the file lock, then the disk, in reverse order of setup, so
    // the TestFolder can be removed afterwards.
    locked.reset();
    lockedFile.reset();
    disk.reset();
}

// A folder in the file's place reads as a missing file, giving defaults, while a write throws and
// leaves the folder where it is.
void TestProfileFile::refusesFolderInPlaceOfFile()
{
    TestFolder folder;
    QVERIFY(QDir(folder.path()).mkdir("Tolm.ini"));
    ProfileFile ini(folder.iniPath());
    QCOMPARE(ini.readString("S", "k", "DEF"), QStringLiteral("DEF"));
    QCOMPARE(writeError(ini, [](ProfileFile &f) { f.writeString("S", "k", "v"); }),
             "Unable to write to " + folder.iniPath());
    QVERIFY(QFileInfo(folder.iniPath()).isDir());
}

QTEST_GUILESS_MAIN(TestProfileFile)
#include "test_profilefile.moc"
