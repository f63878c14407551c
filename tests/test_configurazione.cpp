/*
 * Checks the settings object against real Tolm.ini files: its defaults, what loading reads and
 * falls back to, how the export folder follows the save folder, the flag and the day, and how a
 * save rewrites [Generale] alone. Failing saves, a lock held by another process and peer processes
 * saving at the same time are checked byte by byte. Helpers recognise which save a file holds.
 * Tests write their file into a TestFolder before building a TConfigurazione, since construction
 * loads the file. The section merge and the association save are checked on their own.
 */
#include "settings/TConfigurazione.h"

#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeWriter.h"
#include "platform/Today.h"
#include "platform/TolmError.h"
#include "settings/SectionMerge.h"
#include "support/Immutable.h"
#include "support/Peer.h"
#include "support/SmallDisk.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

// The export folder used until the settings name one.
QString defaultFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\EsportazioneTarvendo");
#else
    return QDir::homePath() + QStringLiteral("/EsportazioneTarvendo");
#endif
}

// The folder's parts, each followed by the separator the program appends,
// with the platform's separators only: separated({"/out", "061125"}) is
// "/out/061125/" here, "\out\061125\" on Windows.
QString separated(const QStringList &parts)
{
    QString text;
    for (const QString &part : parts)
        text += QDir::toNativeSeparators(part) + pathSeparator();
    return text;
}

// Every loaded value as text, by field name, so that one table covers them.
QString field(const TConfigurazione &c, const QString &name)
{
    // A table keyed by name lets the data rows of load() name any loaded value. Flags become "1"
    // or "0", the period becomes a number and the association list is joined with "|".
    const QHash<QString, QString> fields = {
        {"FFileConfig", c.FFileConfig},
        {"FPeriodoSalvataggio", QString::number(c.FPeriodoSalvataggio)},
        {"CartellaSalvataggio", c.CartellaSalvataggio()},
        {"CreaSottocartelle", c.CreaSottocartelle() ? "1" : "0"},
        {"CartellaEsportazione", c.CartellaEsportazione()},
        {"FEstensioneTXT", c.FEstensioneTXT ? "1" : "0"},
        {"FDistinta", c.FDistinta ? "1" : "0"},
        {"FAttivita", c.FAttivita},
        {"FRegistro", c.FRegistro},
        {"FSettore", c.FSettore},
        {"FContoDare", c.FContoDare},
        {"FContoAvere", c.FContoAvere},
        {"FSettoreBollo", c.FSettoreBollo},
        {"FContoDareBollo", c.FContoDareBollo},
        {"FContoAvereBollo", c.FContoAvereBollo},
        {"FIVA", c.FIVA},
        {"FInapplicabilita", c.FInapplicabilita},
        {"FVoceIva", c.FVoceIva},
        {"FInapplicabilitaBollo", c.FInapplicabilitaBollo},
        {"FVoceIvaBollo", c.FVoceIvaBollo},
        {"listasez", c.listasez.join(u'|')},
    };
    // A name missing from the table is a mistake in the test data.
    Q_ASSERT(fields.contains(name));
    return fields.value(name);
}

QString saveError(TConfigurazione &c)
{
    // Turns a thrown TolmError into its message; an empty result means the save went through.
    try {
        c.salvaconfig();
    } catch (const TolmError &e) {
        return e.message();
    }
    return QString();
}

// The sections around [Generale], with CRLF line ends, a leading comment and a blank line inside
// [Config]. Tests compare them byte for byte to prove that a save leaves them alone.
const QByteArray kOtherSectionsBefore = "; Tolm\r\n[Config]\r\nfile=/db/config.fdb\r\n\r\n"
                                        "[Database]\r\nuser=SYSDBA\r\npwd=x\r\n[File]\r\n1=/db/a.fdb\r\n";
const QByteArray kOtherSectionsAfter = "[AssSezionale]\r\nAB=3\r\nCD=-1\r\n";

// Declared ahead because savedTag and savedTags, which are defined first, both use it.
QString generaleTag(const QByteArray &keys, const QByteArray &text);

// Which save of "tolm_peer settings" the file holds: "A-7" when every text
// key of [Generale] is A-7, every other key is there and the other sections
// are as they were (kOtherSectionsBefore, [Generale], kOtherSectionsAfter);
// empty before the first save. Anything else is a mix or a torn file.
QString savedTag(const QByteArray &text)
{
    const QByteArray head = kOtherSectionsBefore + "[Generale]\r\n";
    const QByteArray tail = "\r\n" + kOtherSectionsAfter;
    // The length check keeps the head and tail from overlapping in a short text that happens to
    // start and end like a whole file.
    if (!text.startsWith(head) || !text.endsWith(tail) || text.size() < head.size() + tail.size())
        return QStringLiteral("torn: ") + QString::fromLatin1(text);
    // Passes only the key lines between the header and the blank line, for example
    // "PeriodoSalvataggio=2\r\n" for the file before any save.
    return generaleTag(text.sliced(head.size(), text.size() - head.size() - tail.size()), text);
}

// The sections of a Tolm.ini text by name, each with the lines below its
// header; nothing when a section stands twice or the text ends in a line cut.
QMap<QByteArray, QByteArray> sectionsOf(const QByteArray &text)
{
    QMap<QByteArray, QByteArray> sections;
    QByteArray *body = nullptr;
    // Walks the text one line at a time, keeping each line with its line end.
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype end = text.indexOf('\n', at);
        // A last line without '\n' means the file was caught half written.
        if (end < 0)
            return {};
        const QByteArray line = text.sliced(at, end + 1 - at);
        at = end + 1;
        if (line.startsWith('[')) {
            const QByteArray name = line.sliced(1, line.indexOf(']') - 1);
            // A repeated section name also makes the result empty, which savedTags treats as torn.
            if (sections.contains(name))
                return {};
            // Lines before the first header have no body and are dropped.
            body = &sections[name];
        } else if (body) {
            body->append(line);
        }
    }
    return sections;
}

// Which saves of "tolm_peer settings" and "tolm_peer databases" the file
// holds, as "A-7|F-3": [Generale] of save A-7 whole, [File] of save F-3 whole,
// every other section as it was (kOtherSectionsBefore, kOtherSectionsAfter);
// a side empty before its first save. Anything else is a mix or a torn file.
QString savedTags(const QByteArray &text)
{
    const QMap<QByteArray, QByteArray> sections = sectionsOf(text);
    const QString torn = QStringLiteral("torn: ") + QString::fromLatin1(text);
    // Besides the fixed sections, [Generale] must end in a blank line and the names must be
    // exactly these five. QMap keeps its keys sorted, hence the alphabetical list.
    if (!text.startsWith("; Tolm\r\n")
        || sections.keys() != QList<QByteArray>{"AssSezionale", "Config", "Database", "File", "Generale"}
        || sections["Config"] != "file=/db/config.fdb\r\n\r\n" || sections["Database"] != "user=SYSDBA\r\npwd=x\r\n"
        || sections["AssSezionale"] != "AB=3\r\nCD=-1\r\n" || !sections["Generale"].endsWith("\r\n\r\n"))
        return torn;
    // chopped(2) removes the blank line's "\r\n" before the keys are examined.
    const QString generale = generaleTag(sections["Generale"].chopped(2), text);
    const QByteArray list = sections["File"];
    QByteArray databases;
    // The list as first written means the databases side has not saved yet, so its tag stays
    // empty.
    if (list != "1=/db/a.fdb\r\n") {
        // The first line needs "1=" and at least "-1" before its '\r', so the slice below cannot
        // run short.
        if (!list.startsWith("1=") || list.indexOf('\r') < 4)
            return torn;
        // The tag is the first value without its "-1". For example, "1=F-3-1\r\n" gives "F-3": the
        // '\r' is at index 7, so 7 - 4 = 3 characters are taken from index 2.
        databases = list.sliced(2, list.indexOf('\r') - 4);
        // The whole list must be the three entries built from that one tag, so lines from two
        // different saves fail.
        if (list != "1=" + databases + "-1\r\n2=" + databases + "-2\r\n3=" + databases + "-3\r\n")
            return torn;
    }
    // For example "A-7|F-3", or "|F-3" while [Generale] still holds its first lines.
    return generale + u'|' + QString::fromLatin1(databases);
}

// The save of "tolm_peer settings" that the key lines of [Generale] hold;
// empty for the lines before the first save.
QString generaleTag(const QByteArray &keys, const QByteArray &text)
{
    // These are the key lines the file starts with, before any save.
    if (keys == "PeriodoSalvataggio=2\r\n")
        return QString();
    QSet<QByteArray> names, values;
    // Splitting on '\n' leaves the '\r' on each line; it is cut from the values below.
    for (const QByteArray &line : keys.split('\n')) {
        if (line.isEmpty())
            continue;
        const qsizetype equals = line.indexOf('=');
        // A line with no '=' gives equals -1, so the name is empty rather than the slice failing.
        const QByteArray name = line.first(std::max<qsizetype>(equals, 0));
        names.insert(name);
        // Only Text keys add their value to the set; keys of other kinds count only by name.
        for (const GeneraleKey &key : generaleKeys()) {
            if (key.kind == GeneraleKey::Text && name == key.name)
                values.insert(line.sliced(equals + 1).chopped(line.endsWith('\r') ? 1 : 0));
        }
    }
    // The count of distinct names must equal that of generaleKeys(), and all text values must be
    // one and the same tag. For example, with every text key at "A-7" the set holds one value and
    // "A-7" is returned; anything else is a mix.
    if (names.size() != qsizetype(generaleKeys().size()) || values.size() != 1)
        return QStringLiteral("mixed: ") + QString::fromLatin1(text);
    return QString::fromLatin1(*values.cbegin());
}

} // namespace

// Slots run in declaration order, with init() before and cleanup() after each one; tests build
// their own TestFolder.
class TestConfigurazione : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void defaultsWithoutFile();
    void load_data();
    void load();
    void exportFolderAtLoad_data();
    void exportFolderAtLoad();
    void exportFolderRules();
    void saveWritesGeneraleOnly();
    void saveErrors_data();
    void saveErrors();
    void failedSaveLeavesFileAsItWas_data();
    void failedSaveLeavesFileAsItWas();
    void reloadAssociations();
    void twoProgramsSaveAtOnce();
    void generaleAndDatabaseListSavedAtOnce();
    void lockHeldTooLong();
    void mergeSection_data();
    void mergeSection();
    void associationsKeepAnotherProgramsSave();
};

void TestConfigurazione::init()
{
    // The date is fixed at 6 November 2025, so dated subfolders read "061125"; cleanup() clears it
    // with a null date.
    setToday(QDate(2025, 11, 6));
}

void TestConfigurazione::cleanup()
{
    setToday(QDate());
}

void TestConfigurazione::defaultsWithoutFile()
{
    // The TestFolder is the folder the settings use, as the inifile() check below shows; it holds
    // no Tolm.ini here.
    TestFolder folder;
    TConfigurazione c;
    QCOMPARE(c.FFileConfig, QString());
    QVERIFY(c.listasez.isEmpty());
    QCOMPARE(c.FPeriodoSalvataggio, 0);
    QCOMPARE(c.CartellaSalvataggio(), defaultFolder());
    QCOMPARE(c.CreaSottocartelle(), true);
    // Subfolders are on by default, so the export folder gets the day's subfolder, "061125".
    QCOMPARE(c.CartellaEsportazione(), separated({defaultFolder(), "061125"}));
    QCOMPARE(c.FEstensioneTXT, false);
    QCOMPARE(c.FDistinta, true);
    QCOMPARE(c.FAttivita, QStringLiteral("0"));
    QCOMPARE(c.FRegistro, QStringLiteral("A"));
    QCOMPARE(c.FIVA, QStringLiteral("22"));
    for (const QString *text : {&c.FSettore, &c.FContoDare, &c.FContoAvere, &c.FSettoreBollo, &c.FContoDareBollo,
                                &c.FContoAvereBollo, &c.FInapplicabilita, &c.FVoceIva, &c.FInapplicabilitaBollo,
                                &c.FVoceIvaBollo})
        QCOMPARE(*text, QString());
    QCOMPARE(c.inifile().path(), QDir::toNativeSeparators(folder.iniPath()));
    // Loading the defaults creates no file.
    QVERIFY(!QFile::exists(folder.iniPath()));
}

void TestConfigurazione::load_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // Each row writes one file and names the one loaded value it checks.
    QTest::newRow("config file") << QByteArray("[Config]\nfile=/db/config.fdb\n") << "FFileConfig" << "/db/config.fdb";
    QTest::newRow("associations") << QByteArray("[AssSezionale]\nAB=3\ncd = -1\nEF=\n") << "listasez" << "AB=3|cd=-1|EF=";
    QTest::newRow("period") << QByteArray("[Generale]\nPeriodoSalvataggio=3\n") << "FPeriodoSalvataggio" << "3";
    // Hex written with 0x or 0X is read as a number; text or an empty value gives 0.
    QTest::newRow("period 0x3") << QByteArray("[Generale]\nPeriodoSalvataggio=0x3\n") << "FPeriodoSalvataggio" << "3";
    QTest::newRow("period 0X3") << QByteArray("[Generale]\nPeriodoSalvataggio=0X3\n") << "FPeriodoSalvataggio" << "3";
    QTest::newRow("period abc") << QByteArray("[Generale]\nPeriodoSalvataggio=abc\n") << "FPeriodoSalvataggio" << "0";
    QTest::newRow("period empty") << QByteArray("[Generale]\nPeriodoSalvataggio=\n") << "FPeriodoSalvataggio" << "0";
    // Section and key names match without regard to case.
    QTest::newRow("names in other case") << QByteArray("[generale]\nperiodosalvataggio=4\n") << "FPeriodoSalvataggio" << "4";
    // Only 0 turns subfolders off: true, false and yes all leave them on.
    QTest::newRow("subfolders 0") << QByteArray("[Generale]\nCreaSottocartelle=0\n") << "CreaSottocartelle" << "0";
    QTest::newRow("subfolders true") << QByteArray("[Generale]\nCreaSottocartelle=true\n") << "CreaSottocartelle" << "1";
    QTest::newRow("subfolders false") << QByteArray("[Generale]\nCreaSottocartelle=false\n") << "CreaSottocartelle" << "1";
    QTest::newRow("subfolders yes") << QByteArray("[Generale]\nCreaSottocartelle=yes\n") << "CreaSottocartelle" << "1";
    // EstensioneTXT is on only for 1, so yes reads as off.
    QTest::newRow("txt 1") << QByteArray("[Generale]\nEstensioneTXT=1\n") << "FEstensioneTXT" << "1";
    QTest::newRow("txt yes") << QByteArray("[Generale]\nEstensioneTXT=yes\n") << "FEstensioneTXT" << "0";
    // The list of each export: on unless the key says 0; a file of before
    // the key keeps it on.
    QTest::newRow("list absent") << QByteArray("[Generale]\nEstensioneTXT=1\n") << "FDistinta" << "1";
    QTest::newRow("list 0") << QByteArray("[Generale]\nDistinta=0\n") << "FDistinta" << "0";
    QTest::newRow("list 1") << QByteArray("[Generale]\nDistinta=1\n") << "FDistinta" << "1";
    QTest::newRow("activity empty") << QByteArray("[Generale]\nAttivita=\n") << "FAttivita" << "";
    QTest::newRow("register") << QByteArray("[Generale]\nRegistro=B\n") << "FRegistro" << "B";
    QTest::newRow("vat") << QByteArray("[Generale]\nIVA=10\n") << "FIVA" << "10";
    // UTF-8 text in the file loads as the same characters.
    QTest::newRow("accented") << QStringLiteral("[Generale]\nVoceIva=Città è ò €\n").toUtf8() << "FVoceIva"
                              << QStringLiteral("Città è ò €");

    // The stamp-duty codes take the fee codes only when their keys are absent.
    QTest::newRow("stamp sector absent") << QByteArray("[Generale]\nSettore=123\n") << "FSettoreBollo" << "123";
    QTest::newRow("stamp sector empty") << QByteArray("[Generale]\nSettore=123\nSettoreBollo=\n") << "FSettoreBollo" << "";
    QTest::newRow("stamp sector own") << QByteArray("[Generale]\nSettore=1\nSettoreBollo=2\n") << "FSettoreBollo" << "2";
    QTest::newRow("stamp debit absent") << QByteArray("[Generale]\nContoDare=D\n") << "FContoDareBollo" << "D";
    QTest::newRow("stamp debit empty") << QByteArray("[Generale]\nContoDare=D\nContoDareBollo=\n") << "FContoDareBollo" << "";
    QTest::newRow("stamp credit absent") << QByteArray("[Generale]\nContoAvere=A\n") << "FContoAvereBollo" << "A";
    QTest::newRow("stamp credit empty") << QByteArray("[Generale]\nContoAvere=A\nContoAvereBollo=\n") << "FContoAvereBollo" << "";
    QTest::newRow("stamp exemption absent") << QByteArray("[Generale]\nInapplicabilita=E\n") << "FInapplicabilitaBollo" << "E";
    QTest::newRow("stamp exemption empty")
        << QByteArray("[Generale]\nInapplicabilita=E\nInapplicabilitaBollo=\n") << "FInapplicabilitaBollo" << "";
    QTest::newRow("stamp vat item absent") << QByteArray("[Generale]\nVoceIva=V\n") << "FVoceIvaBollo" << "V";
    QTest::newRow("stamp vat item empty") << QByteArray("[Generale]\nVoceIva=V\nVoceIvaBollo=\n") << "FVoceIvaBollo" << "";
    // The order of keys does not matter: the stamp-duty key wins even when it comes first.
    QTest::newRow("fee key after stamp key")
        << QByteArray("[Generale]\nVoceIvaBollo=B\nVoceIva=V\n") << "FVoceIvaBollo" << "B";
}

void TestConfigurazione::load()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    TestFolder folder;
    folder.writeIni(ini);
    TConfigurazione c;
    QCOMPARE(field(c, name), expected);
    // Loading leaves the file byte for byte as written.
    QCOMPARE(folder.readIni(), ini);
}

void TestConfigurazione::exportFolderAtLoad_data()
{
    QTest::addColumn<QByteArray>("generale");
    QTest::addColumn<QString>("expected");

    QTest::newRow("defaults") << QByteArray() << separated({defaultFolder(), "061125"});
    QTest::newRow("default folder, subfolders off")
        << QByteArray("CreaSottocartelle=0\n") << separated({defaultFolder()});
    QTest::newRow("subfolders on") << QByteArray("CartellaSalvataggio=/out\nCreaSottocartelle=1\n") << separated({"/out", "061125"});
    QTest::newRow("subfolders off") << QByteArray("CartellaSalvataggio=/out\nCreaSottocartelle=0\n") << separated({"/out"});
    // A word other than 0 counts as on, so "no" still gives the dated subfolder.
    QTest::newRow("subfolders as a word") << QByteArray("CartellaSalvataggio=/out\nCreaSottocartelle=no\n")
                                          << separated({"/out", "061125"});
    // A stored trailing separator is kept and another is appended, so "/out/" gives
    // "/out//061125/" on Linux.
    QTest::newRow("ending with separator, on") << QByteArray("CartellaSalvataggio=/out/\n") << separated({"/out/", "061125"});
    QTest::newRow("ending with separator, off")
        << QByteArray("CartellaSalvataggio=/out/\nCreaSottocartelle=0\n") << separated({"/out/"});
    QTest::newRow("empty folder, on") << QByteArray("CartellaSalvataggio=\n") << separated({"", "061125"});
    // An empty folder with subfolders off gives an empty export folder, not a lone separator; with
    // subfolders on it gives the separator, "061125" and the separator.
    QTest::newRow("empty folder, off") << QByteArray("CartellaSalvataggio=\nCreaSottocartelle=0\n") << "";
}

void TestConfigurazione::exportFolderAtLoad()
{
    QFETCH(QByteArray, generale);
    QFETCH(QString, expected);
    TestFolder folder;
    folder.writeIni("[Config]\nfile=/db/config.fdb\n[Generale]\n" + generale);
    TConfigurazione c;
    QCOMPARE(c.CartellaEsportazione(), expected);
}

void TestConfigurazione::exportFolderRules()
{
    TestFolder folder;
    const QByteArray ini("[Generale]\nCartellaSalvataggio=/out\nCreaSottocartelle=0\n");
    folder.writeIni(ini);
    TConfigurazione c;
    QCOMPARE(c.CartellaEsportazione(), separated({"/out"}));

    // A chosen folder gets the separator appended.
    c.setCartellaEsportazione("/chosen");
    QCOMPARE(c.CartellaEsportazione(), separated({"/chosen"}));
    c.setCartellaEsportazione(separated({"/chosen"})); // the text it holds: no change
    QCOMPARE(c.CartellaEsportazione(), separated({"/chosen"}));
    // A new text is not checked for a separator, so "/other/" becomes "/other//" on Linux, whereas
    // passing the text already held left it as it was.
    c.setCartellaEsportazione("/other/");
    QCOMPARE(c.CartellaEsportazione(), separated({"/other/"}));

    // The same saved folder or flag changes nothing, so the choice stays.
    c.setCartellaSalvataggio("/out");
    c.setCreaSottocartelle(false);
    QCOMPARE(c.CartellaEsportazione(), separated({"/other/"}));

    // "/OUT" differs from "/out" in case only, yet counts as a change: the chosen folder gives way
    // to one rebuilt from the save folder.
    c.setCartellaSalvataggio("/OUT");
    QCOMPARE(c.CartellaSalvataggio(), QDir::toNativeSeparators("/OUT"));
    QCOMPARE(c.CartellaEsportazione(), separated({"/OUT"}));
    c.setCreaSottocartelle(true);
    // Turning subfolders on rebuilds the folder with the day's subfolder.
    QCOMPARE(c.CartellaEsportazione(), separated({"/OUT", "061125"}));

    // Past midnight the folder keeps its day until a rule runs again.
    setToday(QDate(2025, 11, 7));
    QCOMPARE(c.CartellaEsportazione(), separated({"/OUT", "061125"}));
    c.setCartellaSalvataggio("/new");
    // A setter that changes something rebuilds the folder with the new day, "071125".
    QCOMPARE(c.CartellaEsportazione(), separated({"/new", "071125"}));
    c.setCreaSottocartelle(false);
    QCOMPARE(c.CartellaEsportazione(), separated({"/new"}));

    // None of the setters writes the file.
    QCOMPARE(folder.readIni(), ini);
}

void TestConfigurazione::saveWritesGeneraleOnly()
{
    TestFolder folder;
    // The file uses CRLF and sits between fixed sections, so the byte comparison below shows
    // exactly what the save touched.
    folder.writeIni(kOtherSectionsBefore + "[Generale]\r\nPeriodoSalvataggio=2\r\n\r\n" + kOtherSectionsAfter);
    {
        TConfigurazione c;
        // The value -5 is written unchanged, as the expected text below shows.
        c.FPeriodoSalvataggio = -5;
        c.setCartellaSalvataggio("/saved");
        c.setCreaSottocartelle(false);
        c.setCartellaEsportazione("/chosen"); // never saved
        c.FEstensioneTXT = true;
        c.FAttivita = "1";
        c.FRegistro = "B";
        c.FSettore = "S";
        c.FContoDare = "D";
        c.FContoAvere = "A";
        c.FSettoreBollo = "";
        c.FContoDareBollo = "DB";
        c.FContoAvereBollo = "AB";
        c.FIVA = "10";
        c.FInapplicabilita = QStringLiteral("Esente è ò €");
        c.FVoceIva = "V";
        c.FInapplicabilitaBollo = "IB";
        c.FVoceIvaBollo = "VB";
        c.FDistinta = false;
        // The block ends the object after saving, so the reload below comes from the file.
        c.salvaconfig();
    }
    // A file of plain ASCII takes the accented value in the ANSI code page.
    // The folder is saved with the platform's separators.
    const QByteArray generale = encodedText(QStringLiteral("[Generale]\r\n"
                                                           "PeriodoSalvataggio=-5\r\n"
                                                           "CartellaSalvataggio=")
                                                + QDir::toNativeSeparators("/saved")
                                                + QStringLiteral("\r\n"
                                                                 "CreaSottocartelle=0\r\n"
                                                                 "EstensioneTXT=1\r\n"
                                                                 "Attivita=1\r\n"
                                                                 "Registro=B\r\n"
                                                                 "Settore=S\r\n"
                                                                 "ContoDare=D\r\n"
                                                                 "ContoAvere=A\r\n"
                                                                 "SettoreBollo=\r\n"
                                                                 "ContoDareBollo=DB\r\n"
                                                                 "ContoAvereBollo=AB\r\n"
                                                                 "IVA=10\r\n"
                                                                 "Inapplicabilita=Esente è ò €\r\n"
                                                                 "VoceIva=V\r\n"
                                                                 "InapplicabilitaBollo=IB\r\n"
                                                                 "VoceIvaBollo=VB\r\n"
                                                                 "Distinta=0\r\n"
                                                                 "\r\n"),
                                            QStringLiteral("windows-1252"));
    // The other sections come back byte for byte; [Generale] holds its eighteen keys in this fixed
    // order and ends with a blank line.
    QCOMPARE(folder.readIni(), kOtherSectionsBefore + generale + kOtherSectionsAfter);

    // Read back as saved; the empty stamp sector no longer falls back.
    TConfigurazione c;
    // The period -5 comes back as saved. The chosen export folder was not saved, so the folder is
    // rebuilt from "/saved" with subfolders off.
    QCOMPARE(c.FPeriodoSalvataggio, -5);
    QCOMPARE(c.CartellaEsportazione(), separated({"/saved"}));
    QCOMPARE(c.FEstensioneTXT, true);
    QCOMPARE(c.FSettoreBollo, QString());
    QCOMPARE(c.FInapplicabilita, QStringLiteral("Esente è ò €"));
    QCOMPARE(c.FVoceIvaBollo, QStringLiteral("VB"));
    QCOMPARE(c.FDistinta, false);
}

void TestConfigurazione::saveErrors_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("saved");
    // Each row names what stands in the way and whether the save must still succeed.
    QTest::newRow("read-only file") << "read-only file" << false;
    QTest::newRow("immutable file") << "immutable file" << false;
    // The file itself may be written: it is rewritten in place.
    QTest::newRow("read-only folder") << "read-only folder" << true;
    QTest::newRow("folder in place of the file") << "folder" << false;
}

void TestConfigurazione::saveErrors()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, saved);
    TestFolder folder;
    const QByteArray content("[Config]\r\nfile=/db/config.fdb\r\n[Generale]\r\nAttivita=7\r\n");
    std::unique_ptr<Immutable> locked;
    if (obstacle == "folder") {
        // A directory named Tolm.ini takes the file's place.
        QVERIFY(QDir(folder.path()).mkdir("Tolm.ini"));
    } else {
        folder.writeIni(content);
        if (obstacle == "read-only file")
            QVERIFY(QFile::setPermissions(folder.iniPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    TConfigurazione c;
    c.FAttivita = "8";
    if (obstacle == "read-only folder" || obstacle == "immutable file") {
        // The lock goes on after the settings are loaded, just before the save.
        locked = std::make_unique<Immutable>(obstacle == "read-only folder" ? folder.path() : folder.iniPath());
        VERIFY_IMMUTABLE(*locked);
    }

    // The message names the file with the platform's separators.
    QCOMPARE(saveError(c), saved ? QString() : "Unable to write to " + QDir::toNativeSeparators(folder.iniPath()));
    // A failed save keeps the new value in memory.
    QCOMPARE(c.FAttivita, QStringLiteral("8"));
    // The lock is released before the file and folder are examined.
    locked.reset();
    if (obstacle == "folder") {
        QVERIFY(QFileInfo(folder.iniPath()).isDir());
    } else if (saved) {
        QVERIFY(folder.readIni().startsWith("[Config]\r\nfile=/db/config.fdb\r\n[Generale]\r\nAttivita=8\r\n"));
        ProfileFile ini(folder.iniPath());
        // A successful save writes all eighteen keys, with Registro at its default "A".
        QCOMPARE(ini.sectionKeys("Generale").size(), 18);
        QCOMPARE(ini.readString("Generale", "Registro", ""), QStringLiteral("A"));
    } else {
        QCOMPARE(folder.readIni(), content);
    }
    // The lock file, where the folder takes it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             obstacle == "read-only folder" ? QStringList({"Tolm.ini"}) : QStringList({"Tolm.ini", "Tolm.ini.lock"}));
}

void TestConfigurazione::failedSaveLeavesFileAsItWas_data()
{
    QTest::addColumn<bool>("lockedFolder");
    QTest::newRow("replaced") << false;
    QTest::newRow("folder refuses new files: rewritten in place") << true;
}

void TestConfigurazione::failedSaveLeavesFileAsItWas()
{
    // The disk has room for the first key, not for all eighteen: the save
    // writes none of them.
    QFETCH(bool, lockedFolder);
    TestFolder folder;
    const QString disk = folder.filePath("disk");
    // Two pages: room for a file of one page and its replacement of one
    // page, not for a replacement that grows to two.
    SmallDisk tiny(disk, 8);
    VERIFY_MOUNTED(tiny);
    // The settings now use the small disk, so the save targets disk/Tolm.ini, as the error message
    // below shows.
    setProgramFolder(disk);
    const QString iniPath = disk + "/Tolm.ini";

    // The 17 counts "[Generale]\nNote=" (16 bytes) and the final newline, so the file is 4075
    // bytes; the 21 bytes of "PeriodoSalvataggio=4\n" would bring it to exactly 4096.
    const QByteArray filler = "[Generale]\nNote=" + QByteArray(4096 - 21 - 17, 'n') + "\n";
    QCOMPARE(filler.size(), 4096 - 21); // "PeriodoSalvataggio=4\n" fills the page
    writeWholeFile(iniPath, filler);
    std::unique_ptr<Immutable> locked;
    if (lockedFolder) {
        // The growth does not fit beside the file's own page either.
        tiny.fill();
        locked = std::make_unique<Immutable>(disk);
        VERIFY_IMMUTABLE(*locked);
    }

    QString error;
    {
        TConfigurazione c;
        // Any change enlarges the section, and "/saved" plus the other keys push the file past one
        // page.
        c.FPeriodoSalvataggio = 4;
        c.setCartellaSalvataggio("/saved");
        error = saveError(c);
    }
    locked.reset();
    QCOMPARE(error, "Unable to write to " + QDir::toNativeSeparators(iniPath));
    // The file still holds the filler byte for byte: not even the first key was written.
    QCOMPARE(readWholeFile(iniPath), filler);
    // A folder that takes no new file gets no lock file either.
    const QStringList entries = lockedFolder ? QStringList{".filler", "Tolm.ini"}
                                             : QStringList{"Tolm.ini", "Tolm.ini.lock"};
    QCOMPARE(QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
    // The program folder goes back to the test folder before that folder is torn down.
    setProgramFolder(folder.path());
}

void TestConfigurazione::reloadAssociations()
{
    TestFolder folder;
    folder.writeIni("[AssSezionale]\nAB=3\n[Generale]\nIVA=10\n");
    TConfigurazione c;
    QCOMPARE(c.listasez, QStringList{"AB=3"});

    // A second writer on the same file replaces the associations without the loaded object
    // knowing.
    ProfileFile other(folder.iniPath());
    other.eraseSection("AssSezionale");
    other.writeString("AssSezionale", "CD", "-1");
    other.writeString("AssSezionale", "EF", "2");
    // The loaded list does not follow the file until reloadAssociations() reads it again; the old
    // AB entry is then gone.
    QCOMPARE(c.listasez, QStringList{"AB=3"});
    c.reloadAssociations();
    QCOMPARE(c.listasez, QStringList({"CD=-1", "EF=2"}));
}

void TestConfigurazione::twoProgramsSaveAtOnce()
{
    // Two programs on one folder save their settings 100 times each at the
    // same time, while this one reads the file over and over: every read and
    // the file at the end hold one save whole.
    TestFolder folder;
    folder.writeIni(kOtherSectionsBefore + "[Generale]\r\nPeriodoSalvataggio=2\r\n\r\n" + kOtherSectionsAfter);
    // Each peer runs the settings save 100 times, tagging its text keys "A-n" or "B-n", as
    // savedTag expects.
    Peer first({QStringLiteral("settings"), folder.path(), QStringLiteral("100"), QStringLiteral("A")});
    Peer second({QStringLiteral("settings"), folder.path(), QStringLiteral("100"), QStringLiteral("B")});
    const QRegularExpression oneSave(QStringLiteral("^([AB]-[0-9]+)?$"));
    for (;;) {
        // running() is called on both peers on every pass; keeping the first result in a variable
        // stops the && from skipping the second call.
        const bool firstRuns = first.running(5);
        if (!second.running(5) && !firstRuns)
            break;
        // Windows opens no file that another program is putting in place.
        QFile file(folder.iniPath());
        // A failed open is not an error; the pass is simply skipped.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString tag = savedTag(file.readAll());
        // Each read must hold one whole save, or the file as first written, which gives an empty
        // tag.
        QVERIFY2(oneSave.match(tag).hasMatch(), qPrintable(tag));
    }
    QVERIFY2(first.succeeded(), qPrintable(first.errors()));
    QVERIFY2(second.succeeded(), qPrintable(second.errors()));
    const QString last = savedTag(folder.readIni());
    // What remains is the last writer's hundredth save.
    QVERIFY2(last == QLatin1String("A-100") || last == QLatin1String("B-100"), qPrintable(last));
}

void TestConfigurazione::generaleAndDatabaseListSavedAtOnce()
{
    // One program saves [Generale] 100 times while another saves the database
    // list 100 times, and this one reads the file over and over: every read
    // holds both sections whole, neither older than a read before showed it
    // (no save writes back what another saved meanwhile), and at the end the
    // last save of each.
    TestFolder folder;
    folder.writeIni(kOtherSectionsBefore + "[Generale]\r\nPeriodoSalvataggio=2\r\n\r\n" + kOtherSectionsAfter);
    Peer settings({QStringLiteral("settings"), folder.path(), QStringLiteral("100"), QStringLiteral("A")});
    // The databases peer writes [File] as three entries tagged "F-n", as savedTags expects.
    Peer databases({QStringLiteral("databases"), folder.path(), QStringLiteral("100"), QStringLiteral("F")});
    // Both sides must be whole, and either may still be empty.
    const QRegularExpression whole(QStringLiteral("^(A-[0-9]+)?\\|(F-[0-9]+)?$"));
    int reads = 0;
    int seenGenerale = 0;
    int seenList = 0;
    for (;;) {
        const bool settingsRun = settings.running(5);
        if (!databases.running(5) && !settingsRun)
            break;
        // Windows opens no file that another program is putting in place.
        QFile file(folder.iniPath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString tags = savedTags(file.readAll());
        const QRegularExpressionMatch match = whole.match(tags);
        QVERIFY2(match.hasMatch(), qPrintable(tags));
        // mid(2) drops "A-" or "F-", so "A-37" gives 37 and an empty side gives 0.
        const int generale = match.captured(1).mid(2).toInt();
        const int list = match.captured(2).mid(2).toInt();
        // Neither number may go back, which would mean one save had rewritten the other side with
        // older content.
        QVERIFY2(generale >= seenGenerale && list >= seenList,
                 qPrintable(QStringLiteral("A-%1|F-%2, then %3").arg(seenGenerale).arg(seenList).arg(tags)));
        seenGenerale = generale;
        seenList = list;
        ++reads;
    }
    QVERIFY2(settings.succeeded(), qPrintable(settings.errors()));
    QVERIFY2(databases.succeeded(), qPrintable(databases.errors()));
    QCOMPARE(savedTags(folder.readIni()), QStringLiteral("A-100|F-100"));
    // At least one read must have happened for the checks above to mean anything.
    QVERIFY(reads > 0);
}

void TestConfigurazione::lockHeldTooLong()
{
    // Another program holds the settings' lock for longer than a save waits:
    // the save fails naming the file, which stays as it was.
    TestFolder folder;
    const QByteArray content = "[Generale]\r\nAttivita=7\r\n";
    folder.writeIni(content);
    TConfigurazione c;
    c.FAttivita = "8";
    // The peer holds Tolm.ini.lock, the lock file the save uses, for longer than the save will
    // wait.
    Peer holder({QStringLiteral("lock"), folder.iniPath() + ".lock", QStringLiteral("60000")});
    // Waiting for the peer's "holding" makes sure the lock is taken before the save starts.
    QVERIFY(holder.says("holding"));
    QElapsedTimer waited;
    waited.start();
    // The message names the file and the number of seconds the save waited, kLockWaitSeconds.
    QCOMPARE(saveError(c), QStringLiteral("Unable to write to %1: un altro Tolm Export, su questo o su un altro "
                                          "computer, sta salvando il file da più di %2 secondi")
                               .arg(QDir::toNativeSeparators(folder.iniPath()))
                               .arg(SafeWriter::kLockWaitSeconds));
    // The save gave up only after waiting the full kLockWaitSeconds.
    QVERIFY(waited.elapsed() >= SafeWriter::kLockWaitSeconds * 1000);
    QCOMPARE(folder.readIni(), content);
    // replaceDatabaseList is refused by the same lock and leaves the file as it was.
    QVERIFY_THROWS_EXCEPTION(TolmError, replaceDatabaseList({}, {"x.fdb"}, {}));
    QCOMPARE(folder.readIni(), content);
}

void TestConfigurazione::mergeSection_data()
{
    // Each list as "key=value,key=value".
    QTest::addColumn<QString>("shown");
    // The columns are the list shown to the user at load, the user's edited list, the section as
    // read at load, the section in the file at save time, the expected result, and the keys where
    // the user's change replaced another program's.
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("merged");
    QTest::addColumn<QString>("overridden");
    // With the file unchanged since the read, the edit goes in as it is, b=-1 included.
    QTest::newRow("unchanged since read: the user's list as is")
        << "a=1,b=-1" << "a=2,b=-1" << "a=1" << "a=1" << "a=2,b=-1" << "";
    // A key another program added, d=5, is kept and placed after the user's keys.
    QTest::newRow("another's new key after the user's")
        << "a=1,b=2" << "b=2,a=3,c=4" << "a=1,b=2" << "a=1,b=2,d=5" << "b=2,a=3,c=4,d=5" << "";
    // Keys the user left alone take the file's state: b becomes 7 and a, removed by the other
    // program, stays out, while the user's c=9 goes in.
    QTest::newRow("another's change and removal of keys the user left")
        << "a=1,b=2,c=3" << "a=1,b=2,c=9" << "a=1,b=2,c=3" << "b=7,c=3" << "b=7,c=9" << "";
    // Where both sides changed a key, the user wins and the key is reported: a=5 beats a=6, and b,
    // removed by the user, is dropped despite b=8.
    QTest::newRow("the user's change and removal win")
        << "a=1,b=2,c=3" << "a=5,c=3" << "a=1,b=2,c=3" << "a=6,b=8,c=3" << "a=5,c=3" << "a,b";
    // Both sides made the same change, so there is nothing to report.
    QTest::newRow("both the same change: nothing to say")
        << "a=1" << "a=5" << "a=1" << "a=5" << "a=5" << "";
    // Keys match without regard to case and keep the case the user saw.
    QTest::newRow("keys match without regard to case")
        << "AB=1,CD=2" << "AB=1,CD=3" << "ab=1,cd=2" << "ab=4,cd=2" << "AB=4,CD=3" << "";
    // AB=-1 was shown although the file lacked it; another program's AB=3 wins because the user
    // did not change it.
    QTest::newRow("a shown default the file lacks, saved by another")
        << "AB=-1" << "AB=-1" << "" << "AB=3" << "AB=3" << "";
}

void TestConfigurazione::mergeSection()
{
    // Parses "a=1,b=2" into entries; each value is everything after the first '='.
    const auto entries = [](const QString &list) {
        ProfileFile::Entries result;
        for (const QString &entry : list.split(u',', Qt::SkipEmptyParts))
            result.append({entry.section(u'=', 0, 0), entry.section(u'=', 1)});
        return result;
    };
    QFETCH(QString, shown);
    QFETCH(QString, edited);
    QFETCH(QString, read);
    QFETCH(QString, current);
    QFETCH(QString, merged);
    QFETCH(QString, overridden);
    // The qualified name reaches the free function rather than this slot of the same name.
    const MergedSection result = ::mergeSection(entries(shown), entries(edited), entries(read), entries(current));
    QCOMPARE(result.entries, entries(merged));
    QCOMPARE(result.overridden, overridden.split(u',', Qt::SkipEmptyParts));
}

void TestConfigurazione::associationsKeepAnotherProgramsSave()
{
    // The association table was loaded from AB=1, CD=2; meanwhile another
    // program saved AB=3, CD=4, GH=7; the user changed AB to 5.
    TestFolder folder;
    folder.writeIni("[AssSezionale]\r\nAB=3\r\nCD=4\r\nGH=7\r\n[Generale]\r\nIVA=10\r\n");
    // The arguments are the shown list, the edited list and the list read at load. The user
    // changed AB from 1 to 5 and left CD unchanged, and EF=-1 is a shown default the file lacks.
    const QStringList overridden = replaceAssociations({{"AB", "1"}, {"CD", "2"}, {"EF", "-1"}},
                                                       {{"AB", "5"}, {"CD", "2"}, {"EF", "-1"}}, {"AB=1", "CD=2"});
    // Only AB is reported, because another program had changed it to 3.
    QCOMPARE(overridden, QStringList{"AB"});
    // CD keeps the other program's 4, GH=7 stays, EF=-1 is added and AB takes the user's 5.
    QCOMPARE(ProfileFile(folder.iniPath()).sectionLines("AssSezionale"),
             (QStringList{"AB=5", "CD=4", "EF=-1", "GH=7"}));
    // Saving the associations leaves [Generale] as it was.
    QCOMPARE(ProfileFile(folder.iniPath()).sectionLines("Generale"), QStringList{"IVA=10"});
}

QTEST_GUILESS_MAIN(TestConfigurazione)
#include "test_configurazione.moc"
