// Faults met in the office, against the real engine and real files: the
// server going away mid-extraction, a full disk, a settings file that cannot
// be written, files that are not databases, odd and hostile values.
#include "firebird/IBDataSet.h"
#include "firebird/IBDatabase.h"
#include "firebird/IBTransaction.h"
#include "data/TDataModule1.h"
#include "dialogs/DatabaseListAction.h"
#include "dialogs/TDlgOpenFile.h"
#include "prompts/ErrorReport.h"
#include "platform/ProfileFile.h"
#include "platform/TolmError.h"
#include "settings/TConfigurazione.h"
#include "support/DataModuleStart.h"
#include "support/Immutable.h"
#include "support/RunProcess.h"
#include "support/SmallDisk.h"
#include "support/DataModuleSteps.h"
#include "support/FbFixture.h"
#include "support/NextDialog.h"
#include "support/TestFolder.h"
// GCC 12 sees a false "maybe uninitialized" in the optional<QString> queues.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "support/TestPrompter.h"
#pragma GCC diagnostic pop

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <memory>
#include <thread>

#include <signal.h>

namespace {

// kFrom and kTo bound every EstraiDati call in these tests; the counts compared below are the
// numbers of invoices inserted, so those invoices must fall inside this range.
const QDate kFrom(2025, 1, 1);
const QDate kTo(2025, 1, 31);
// The export file for heading 01 on sezionale 1; the export tests expect it to be the only file in
// the save folder.
const QString kExportName = QStringLiteral("EsportazioneVelmora - Sezionale1.csv");

// Tolm.ini: the configuration database, the patient databases, heading 01
// on sezionale 1 (sezionale of "O'": 2) and the accounting codes; `more` is
// added at the end.
QByteArray settings(const QString &config, const QStringList &patients, const QString &more = QString())
{
    // CRLF is used both in the literal below and by the helpers, so the byte-for-byte comparisons
    // in settingsInLockedFolder match what the writers produce.
    const QString lineEnd = QStringLiteral("\r\n");
    // The order is fixed: [AssSezionale], then [Generale] with CreaSottocartelle=0, then the
    // accounting codes, then `more`. Keys in `more` without a heading of their own therefore
    // follow the accounting code lines.
    return settingsFileText(config, patients,
                            QStringLiteral("[AssSezionale]\r\n01=1\r\nO'=2\r\n[Generale]\r\nCreaSottocartelle=0\r\n")
                                + accountingCodeLines(lineEnd) + more,
                            lineEnd);
}

// A Firebird server of the test's own in a folder of its own, so that killing
// it leaves the shared test server alone. Stopped when the object goes.
class PrivateServer
{
public:
    // The server starts in the constructor, and the result is kept for started(). A later start()
    // does not change m_started.
    explicit PrivateServer(const QString &folder) : m_folder(folder) { m_started = start(); }
    // Stops the server whether or not it started, and ignores a failure of the stop script.
    ~PrivateServer() { script({QStringLiteral("stop")}); }

    bool started() const { return m_started; }
    // "127.0.0.1/<port>"
    const QString &address() const { return m_address; }
    // Read from firebird.pid in the server's folder on each call. A missing or unreadable file
    // gives 0 through toLongLong.
    qint64 pid() const { return readWholeFile(m_folder + QStringLiteral("/firebird.pid")).trimmed().toLongLong(); }

    // Can be called again after the server was killed. It reads the address anew because the new
    // server may listen on another port.
    bool start()
    {
        QString out;
        if (!script({QStringLiteral("start")}, &out))
            return false;
        const auto match = QRegularExpression(QStringLiteral("TOLM_TEST_FB_SERVER=(\\S+)")).match(out);
        m_address = match.captured(1);
        // A script that succeeds without printing the marker still counts as a failure, and
        // m_address is then left empty.
        return match.hasMatch();
    }

private:
    // Every call runs the same script with TOLM_FB_DIR naming this object's folder, which keeps
    // this server apart from the shared one. `output` is filled only on success.
    bool script(const QStringList &arguments, QString *output = nullptr) const
    {
        ProcessRun run{QStringLiteral(TOLM_FIXTURES_DIR "/../../scripts/firebird-server"), arguments};
        run.environment = {{QStringLiteral("TOLM_FB_DIR"), m_folder}};
        const ProcessResult result = runProcess(run);
        // On failure the output is not touched, so start() sees the empty string it passed in.
        if (!result.ok())
            return false;
        if (output)
            *output = QString::fromLocal8Bit(result.output);
        return true;
    }

    QString m_folder;
    // Set by start() from the script's output; empty until a start succeeds.
    QString m_address;
    bool m_started = false;
};

// The database list as the settings dialog's button runs it, with its last
// row removed before OK: inside the event handlers' guard, which reports an
// error with a full stop.
const QString kListLessLast = QStringLiteral("database list less its last row");

// One of the writers of Tolm.ini at work: the settings dialog's save
// (Attivita=9), the database list confirmed as it is or less its last row,
// or the association of heading 01 changed to 7 and written back. The error
// it raised or reported, or "<no error>".
QString writeSettings(TDataModule1 &dm, const QString &action, const TestPrompter &prompter)
{
    // Attivita goes from 1 to 9 so the save has something to change; settingsInLockedFolder looks
    // for Attivita=9 in the written file.
    if (action == QLatin1String("save settings")) {
        dm.configurazione->FAttivita = QStringLiteral("9");
        // errorOf gives the text of the error raised, or "<no error>"; every test compares against
        // that string.
        return errorOf([&] { dm.configurazione->salvaconfig(); });
    }
    if (action == QLatin1String("database list")) {
        // The answer is queued before the dialog runs, so it is in place when the dialog appears:
        // OK with the list unchanged.
        answerNextDialog<TDlgOpenFile>([](TDlgOpenFile &list) { QTest::mouseClick(list.OKBtn, Qt::LeftButton); });
        return errorOf([] { runDatabaseListDialog(nullptr); });
    }
    if (action == kListLessLast) {
        answerNextDialog<TDlgOpenFile>([](TDlgOpenFile &list) {
            // SpeedButton2 removes the last row before OK confirms the list, as kListLessLast
            // describes.
            QTest::mouseClick(list.SpeedButton2, Qt::LeftButton);
            QTest::mouseClick(list.OKBtn, Qt::LeftButton);
        });
        // The guard reports instead of raising, so its text is read from the prompter's errors
        // rather than from errorOf.
        return guarded([] { runDatabaseListDialog(nullptr); }) ? QStringLiteral("<no error>")
                                                                : prompter.errors.join(u'\n');
    }
    // Any other action string is taken as the association change. Heading 01 is selected first so
    // that currentRow() is its row.
    selectHeading(dm, "01");
    dm.MTableAssIntest.setField(dm.MTableAssIntest.currentRow(), AssociationTable::ColSezionale, QStringLiteral("7"));
    // Writes the changed association back to Tolm.ini; settingsInLockedFolder expects "01=7" in
    // the file afterwards.
    return errorOf([&] { dm.Riscriviintestazioni(); });
}

} // namespace

// The databases live in m_dir for the whole run and are shared by all tests. Each test writes its
// own Tolm.ini in a TestFolder.
class TestFaults : public QObject
{
    Q_OBJECT

private:
    // A random name under /tmp; removed with everything in it when the test object goes.
    QTemporaryDir m_dir{QStringLiteral("/tmp/tolm-faults-XXXXXX")};
    // Set once in initTestCase and used as the configuration database of every Tolm.ini.
    QString m_config;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A patient database of its own with the invoices of sql.
    QString patients(const QString &name, const QString &sql);

private slots:
    void initTestCase();

    void serverStopsDuringExtraction();
    void diskFullDuringExport();
    void settingsCannotBeWritten_data();
    void settingsCannotBeWritten();
    void settingsInLockedFolder_data();
    void settingsInLockedFolder();
    void notADatabase_data();
    void notADatabase();
    void quoteInHeadingCode();
    void passwordNotInMessages();
    void exportStaysInItsFolder_data();
    void exportStaysInItsFolder();
    void noTransactionLeftOpen();
};

// Returns an empty string if creation or the SQL fails; callers check for that and print
// FbFixture::lastError(). Names must differ between tests and data rows because m_dir is shared.
QString TestFaults::patients(const QString &name, const QString &sql)
{
    const QString file = path(name);
    if (!FbFixture::createPatientDatabase(file) || !FbFixture::runSql(file, sql))
        return QString();
    return file;
}

// Two headings are inserted, 01 and "O'"; the tests that start the data module expect exactly
// these two rows in MTableAssIntest.
void TestFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_config = path(QStringLiteral("config.fdb"));
    QVERIFY(FbFixture::createConfigDatabase(m_config));
    QVERIFY(FbFixture::runSql(m_config, FbFixture::insertHeading(QStringLiteral("01"), QStringLiteral("Studio Uno"))
                                            + FbFixture::insertHeading(QStringLiteral("O'"), QStringLiteral("Studio O"))));
}

void TestFaults::serverStopsDuringExtraction()
{
    FB_REQUIRE_SERVER();
    // Enough invoices that one reading lasts long enough to be cut part-way through.
    constexpr int kCount = 300000;
    const QString database = patients(QStringLiteral("server-stops.fdb"), FbFixture::insertInvoices(kCount));
    QVERIFY2(!database.isEmpty(), qPrintable(FbFixture::lastError()));
    PrivateServer server(path(QStringLiteral("private-server")));
    QVERIFY(server.started());

    TestFolder folder;
    TestPrompter prompter;
    // The database is reached through the private server's address, so killing that server cuts
    // this connection only.
    folder.writeIni(settings(m_config, {server.address() + u':' + database},
                             QStringLiteral("[Database]\r\npwd=%1\r\n").arg(FbFixture::serverPassword())));
    const std::unique_ptr<TDataModule1> started = startDataModule();
    TDataModule1 &dm = *started;
    selectHeading(dm, "01");
    // The first, complete reading is timed so that the kill can be placed inside the second one.
    QElapsedTimer clock;
    clock.start();
    dm.EstraiDati(1, kFrom, kTo);
    const qint64 fullRead = clock.elapsed();
    QCOMPARE(dm.dxMemDataFatture.size(), kCount);

    // The server is killed a third of a full reading into the next one. Should
    // the reading end first, the extraction after it meets the dead server.
    const qint64 pid = server.pid();
    // kill() with a pid of 0 would signal the whole process group, so a missing pid file must stop
    // the test here.
    QVERIFY(pid > 0);
    // The sleep is fullRead / 3 + 1 milliseconds. For a 900 ms reading that is 301 ms; the +1
    // keeps the sleep above zero when the reading took under 3 ms.
    std::thread killer([pid, fullRead] {
        std::this_thread::sleep_for(std::chrono::milliseconds(fullRead / 3 + 1));
        ::kill(pid_t(pid), SIGKILL);
    });
    // Runs on the main thread while the killer thread sleeps.
    QString error = errorOf([&] { dm.EstraiDati(1, kFrom, kTo); });
    // The thread is joined before any check, so the kill has happened before a possible third
    // extraction.
    killer.join();
    // The reading won the race, so the next extraction is the one that meets the dead server.
    if (error == QStringLiteral("<no error>")) {
        qInfo("the reading ended before the server did");
        error = errorOf([&] { dm.EstraiDati(1, kFrom, kTo); });
    }
    // The client's wording varies with the moment of the cut, so either word is accepted.
    QVERIFY2(error.contains(QLatin1String("connection"), Qt::CaseInsensitive)
                 || error.contains(QLatin1String("network"), Qt::CaseInsensitive),
             qPrintable(error));
    // The cut reading leaves fewer rows than a full one.
    QVERIFY(dm.dxMemDataFatture.size() < kCount);

    // Back up: the same connection reads everything again.
    QVERIFY(server.start());
    (*dm.listDB)[0]->setDatabaseName(server.address() + u':' + database); // the port may have changed
    // The data module read again through its existing connection after only the address was
    // changed.
    QCOMPARE(errorOf([&] { dm.EstraiDati(1, kFrom, kTo); }), QStringLiteral("<no error>"));
    QCOMPARE(dm.dxMemDataFatture.size(), kCount);
    // Every failure came back through errorOf; nothing was shown to the user.
    QCOMPARE(prompter.all, QStringList());
}

void TestFaults::diskFullDuringExport()
{
    const QString database = patients(QStringLiteral("export-disk.fdb"), FbFixture::insertInvoices(2000));
    QVERIFY2(!database.isEmpty(), qPrintable(FbFixture::lastError()));
    const QString out = path(QStringLiteral("small-disk"));
    QVERIFY(QDir().mkpath(out));
    // The output folder becomes a small disk, too small for 2000 invoices to be exported.
    SmallDisk disk(out);
    VERIFY_MOUNTED(disk);
    // An earlier export already exists, so the test can see whether a failed export damages it.
    const QByteArray earlier("ATT;REG\r\nearlier export\r\n");
    writeWholeFile(out + u'/' + kExportName, earlier);

    TestFolder folder;
    TestPrompter prompter;
    // CartellaSalvataggio sends the export onto the small disk.
    folder.writeIni(settings(m_config, {database}, QStringLiteral("CartellaSalvataggio=%1\r\n").arg(out)));
    const std::unique_ptr<TDataModule1> started = startDataModule();
    TDataModule1 &dm = *started;
    selectHeading(dm, "01");
    // Mode 0 reaches the export here, and the write fails with the stream's message for a full
    // device.
    QCOMPARE(errorOf([&] { dm.EstraiDati(0, kFrom, kTo); }), QStringLiteral("Stream write error: No space left on device"));
    // The rows read before the export stay in memory.
    QCOMPARE(dm.dxMemDataFatture.size(), 2000); // the extraction stands
    // The earlier file is byte for byte unchanged, so it was not truncated before the new content
    // was ready.
    QCOMPARE(readWholeFile(out + u'/' + kExportName), earlier);
    // A single entry: nothing partial or temporary is left beside the export.
    QCOMPARE(entriesOf(out), QStringList{kExportName});
}

void TestFaults::settingsCannotBeWritten_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("action");
    // Five obstacles times three writers give fifteen rows; the row added below makes sixteen.
    for (const char *obstacle : {"read-only", "immutable file", "immutable file and folder", "folder", "full disk"}) {
        for (const char *action : {"save settings", "database list", "associations"})
            QTest::addRow("%s, %s", obstacle, action) << QString::fromLatin1(obstacle) << QString::fromLatin1(action);
    }
    QTest::newRow("immutable file, database list less its last row") << QStringLiteral("immutable file")
                                                                      << kListLessLast;
}

void TestFaults::settingsCannotBeWritten()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, action);
    TestFolder folder;
    std::unique_ptr<SmallDisk> disk;
    if (obstacle == QLatin1String("full disk")) {
        // Mounted on the TestFolder before Tolm.ini is written, so the file sits on the small
        // disk.
        disk = std::make_unique<SmallDisk>(folder.path());
        VERIFY_MOUNTED(*disk);
    }
    TestPrompter prompter;
    // a.fdb and b.fdb are never created; only their names go into [File].
    const QByteArray ini = settings(m_config, {path(QStringLiteral("a.fdb")), path(QStringLiteral("b.fdb"))});
    folder.writeIni(ini);
    auto dm = startDataModule();
    QCOMPARE(dm->MTableAssIntest.size(), 2);

    std::unique_ptr<Immutable> lockedFile, lockedFolder;
    if (obstacle == QLatin1String("read-only")) {
        // Only the file becomes read-only; the folder still accepts new files.
        QVERIFY(QFile::setPermissions(folder.iniPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (obstacle.startsWith(QLatin1String("immutable file"))) {
        lockedFile = std::make_unique<Immutable>(folder.iniPath());
        QVERIFY(lockedFile->ok());
        if (obstacle.endsWith(QLatin1String("folder"))) {
            lockedFolder = std::make_unique<Immutable>(folder.path());
            QVERIFY(lockedFolder->ok());
        }
    } else if (obstacle == QLatin1String("folder")) {
        // A folder with the name of Tolm.ini takes its place, so any write to that path fails.
        QVERIFY(QFile::remove(folder.iniPath()));
        QVERIFY(QDir().mkdir(folder.iniPath()));
    } else {
        // The disk is filled after Tolm.ini is written, so the file stays whole and readable.
        disk->fill();
    }

    const QString error = writeSettings(*dm, action, prompter);
    // The guard's report ends with a full stop.
    const QString stop = action == kListLessLast ? QStringLiteral(".") : QString();
    // Every writer names the path it could not write. Only the guard's report adds the full stop.
    QCOMPARE(error, QStringLiteral("Unable to write to ") + folder.iniPath() + stop);
    // The locks are lifted, the folder's first, before the checks read the folder and before
    // TestFolder goes.
    lockedFolder.reset();
    lockedFile.reset();
    // The folder must still stand; in every other case Tolm.ini keeps its old bytes exactly.
    if (obstacle == QLatin1String("folder"))
        QVERIFY(QFileInfo(folder.iniPath()).isDir());
    else
        QCOMPARE(folder.readIni(), ini);
    QStringList expectedEntries{QStringLiteral("Tolm.ini")};
    // The filled small disk holds a ".filler" entry beside Tolm.ini.
    if (disk)
        expectedEntries.prepend(QStringLiteral(".filler"));
    // The lock file of the saves, where the folder takes it.
    if (obstacle != QLatin1String("immutable file and folder"))
        expectedEntries.append(QStringLiteral("Tolm.ini.lock"));
    QCOMPARE(entriesOf(folder.path()), expectedEntries); // no temporary file left
    // dm is released before the small disk, so the data module no longer holds the ini on it.
    dm.reset();
    disk.reset();
}

void TestFaults::settingsInLockedFolder_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("action");
    // Two folder states times three writers give six rows; the row added below makes seven.
    for (const bool locked : {false, true}) {
        for (const char *action : {"save settings", "database list", "associations"})
            QTest::addRow("%s, %s", locked ? "folder refuses new files" : "free folder", action)
                << locked << QString::fromLatin1(action);
    }
    QTest::newRow("folder refuses new files, database list less its last row") << true << kListLessLast;
}

void TestFaults::settingsInLockedFolder()
{
    QFETCH(bool, locked);
    QFETCH(QString, action);
    TestFolder folder;
    TestPrompter prompter;
    const QString a = path(QStringLiteral("a.fdb"));
    const QString b = path(QStringLiteral("b.fdb"));
    folder.writeIni(settings(m_config, {a, b}));
    auto dm = startDataModule();
    QCOMPARE(dm->MTableAssIntest.size(), 2);
    // Comparing this number after the write tells whether Tolm.ini was replaced or rewritten in
    // place.
    const quint64 inode = inodeOf(folder.iniPath());
    // Held open, the first file keeps its inode number from being given to
    // one of the files that replace it, one save after the other.
    QFile first(folder.iniPath());
    QVERIFY(first.open(QIODevice::ReadOnly));
    std::unique_ptr<Immutable> lock;
    // An immutable folder refuses new entries, so a writer cannot put a new file in Tolm.ini's
    // place.
    if (locked) {
        // Tolm.ini itself stays writable.
        lock = std::make_unique<Immutable>(folder.path());
        QVERIFY(lock->ok());
    }

    const QString error = writeSettings(*dm, action, prompter);
    // Both ways of writing must succeed, whether or not the folder takes new files.
    QCOMPARE(error, QStringLiteral("<no error>"));
    lock.reset();

    const QByteArray written = folder.readIni();
    ProfileFile ini(folder.iniPath());
    if (action == QLatin1String("save settings")) {
        // The new file begins with the old content except for Attivita. The save leaves 18 keys in
        // [Generale].
        QVERIFY(written.startsWith(settings(m_config, {a, b}).replace("Attivita=1", "Attivita=9")));
        QCOMPARE(ini.sectionKeys(QStringLiteral("Generale")).size(), 18);
    } else if (action == QLatin1String("database list")) {
        // Confirmed unchanged, the list is written again as a [File] section at the end of the
        // file.
        QVERIFY2(written.endsWith(QStringLiteral("[File]\r\n1=%1\r\n2=%2\r\n").arg(a, b).toUtf8()),
                 written.constData());
    } else if (action == kListLessLast) {
        // [File] erased, then written anew at the end.
        const QByteArray files = QStringLiteral("[File]\r\n1=%1\r\n2=%2\r\n").arg(a, b).toUtf8();
        // Exact bytes: the old text without its [File] section, followed by a [File] section that
        // holds only a.
        QCOMPARE(written, settings(m_config, {a, b}).replace(files, QByteArray())
                              + QStringLiteral("[File]\r\n1=%1\r\n").arg(a).toUtf8());
    } else {
        // Only 01 changes; "O'" keeps 2. The change is also in the data module's listasez.
        QVERIFY2(written.endsWith("[AssSezionale]\r\n01=7\r\nO'=2\r\n"), written.constData());
        QVERIFY(dm->configurazione->listasez.contains(QStringLiteral("01=7")));
    }
    // Whichever writer ran, the other sections keep their values.
    QCOMPARE(ini.readString(QStringLiteral("Config"), QStringLiteral("file"), QString()), m_config);
    QCOMPARE(ini.sectionValues(QStringLiteral("File")),
             (action == kListLessLast ? QStringList{a} : QStringList{a, b}));
    QCOMPARE(ini.readString(QStringLiteral("Generale"), QStringLiteral("Registro"), QString()), QStringLiteral("V"));
    // Replaced whole wherever the folder allows it, else rewritten in place.
    QCOMPARE(inodeOf(folder.iniPath()) == inode, locked);
    // The lock file of the saves, where the folder takes it.
    const QStringList entries{QStringLiteral("Tolm.ini"), QStringLiteral("Tolm.ini.lock")};
    // entries.first(1) is Tolm.ini alone, since a locked folder takes no lock file.
    QCOMPARE(entriesOf(folder.path()), locked ? entries.first(1) : entries);
    QCOMPARE(prompter.all, QStringList());
}

void TestFaults::notADatabase_data()
{
    QTest::addColumn<QByteArray>("damage"); // "text", "empty" or "header"
    QTest::addColumn<QString>("expected");  // a part of the client's message
    QTest::newRow("a text file") << QByteArray("text") << QStringLiteral("not a valid database");
    QTest::newRow("an empty file") << QByteArray("empty") << QStringLiteral("File size is less than expected");
    QTest::newRow("a damaged header page") << QByteArray("header") << QStringLiteral("not a valid database");
}

void TestFaults::notADatabase()
{
    QFETCH(QByteArray, damage);
    QFETCH(QString, expected);
    // The data tag, with spaces turned into dashes, makes the file names unique per row in the
    // shared m_dir.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    // The databases hold 2, 3 and 4 invoices, so the row count shows which of them were read.
    const QString before = patients(tag + QStringLiteral("-before.fdb"), FbFixture::insertInvoices(2));
    const QString after = patients(tag + QStringLiteral("-after.fdb"), FbFixture::insertInvoices(3));
    const QString fixed = patients(tag + QStringLiteral("-fixed.fdb"), FbFixture::insertInvoices(4));
    QVERIFY2(!before.isEmpty() && !after.isEmpty() && !fixed.isEmpty(), qPrintable(FbFixture::lastError()));
    const QString bad = path(tag + QStringLiteral("-bad.fdb"));
    if (damage == "text") {
        // A thousand copies of ini-like text: a file with a size but no database header.
        writeWholeFile(bad, QByteArray("[File]\r\n1=C:\\dati\\pazienti.fdb\r\n").repeated(1000));
    } else if (damage == "empty") {
        writeWholeFile(bad, QByteArray());
    } else {
        QVERIFY(FbFixture::createPatientDatabase(bad));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The first 64 bytes of a real database are overwritten with one repeated byte, which
        // damages its header page.
        QVERIFY(file.write(QByteArray(64, '\xA5')) == 64);
    }

    TestFolder folder;
    TestPrompter prompter;
    // The bad file is listed between the other two, so the count shows where reading stopped.
    folder.writeIni(settings(m_config, {before, bad, after}));
    const std::unique_ptr<TDataModule1> started = startDataModule();
    TDataModule1 &dm = *started;
    selectHeading(dm, "01");
    const QString error = errorOf([&] { dm.EstraiDati(1, kFrom, kTo); });
    QVERIFY2(error.contains(expected), qPrintable(error));
    // The message names the file that failed, so the user can find it in the list.
    QVERIFY2(error.contains(bad), qPrintable(error));
    // Only the database listed before the bad one was read; the one after it was not reached.
    QCOMPARE(dm.dxMemDataFatture.size(), 2); // the database listed before it was read

    // The file replaced by a real database: everything is read.
    QVERIFY(QFile::remove(bad));
    // The third database takes the bad file's name, and the same data module reads again.
    QVERIFY(QFile::rename(fixed, bad));
    QCOMPARE(errorOf([&] { dm.EstraiDati(1, kFrom, kTo); }), QStringLiteral("<no error>"));
    // 2 from before, 4 from the renamed database, 3 from after.
    QCOMPARE(dm.dxMemDataFatture.size(), 2 + 4 + 3);
    QCOMPARE(prompter.all, QStringList());
}

void TestFaults::quoteInHeadingCode()
{
    // Invoices of "O'", and of a heading that would match if the code were
    // pasted into the query text.
    const QString database = patients(QStringLiteral("quote.fdb"), FbFixture::insertInvoices(3, QStringLiteral("O'"))
                                                                       + FbFixture::insertInvoices(5, QStringLiteral("O")));
    QVERIFY2(!database.isEmpty(), qPrintable(FbFixture::lastError()));
    TestFolder folder;
    TestPrompter prompter;
    folder.writeIni(settings(m_config, {database}));
    const std::unique_ptr<TDataModule1> started = startDataModule();
    TDataModule1 &dm = *started;
    selectHeading(dm, "O'");
    // The sezionale of "O'" comes from the O'=2 line in [AssSezionale].
    QCOMPARE(dm.MTableAssIntest.currentSezionale(), QStringLiteral("2"));
    QCOMPARE(errorOf([&] { dm.EstraiDati(1, kFrom, kTo); }), QStringLiteral("<no error>"));
    // Only the 3 invoices of "O'"; none of the 5 of "O".
    QCOMPARE(dm.dxMemDataFatture.size(), 3);
    QCOMPARE(prompter.all, QStringList());
}

void TestFaults::passwordNotInMessages()
{
    FB_REQUIRE_SERVER();
    // A password the server does not accept, used for both databases.
    const QString password = QStringLiteral("Segreto-4711");
    const QString database = patients(QStringLiteral("password.fdb"), FbFixture::insertInvoices(1));
    QVERIFY2(!database.isEmpty(), qPrintable(FbFixture::lastError()));
    TestFolder folder;
    TestPrompter prompter;
    // The configuration database through the server too: its failure goes to
    // the error report at start-up.
    folder.writeIni(settings(FbFixture::serverConnectionString(m_config), {FbFixture::serverConnectionString(database)},
                             QStringLiteral("[Database]\r\npwd=%1\r\n").arg(password)));
    const std::unique_ptr<TDataModule1> started = startDataModule();
    TDataModule1 &dm = *started;
    // Exactly one report at start-up: the configuration database refusing the login.
    QCOMPARE(prompter.errors.size(), 1);
    QVERIFY2(prompter.errors.front().contains(QLatin1String("password")), qPrintable(prompter.errors.front()));

    // The patient database with the same wrong password.
    IBDatabase &patient = *dm.listDB->front();
    // The patient database is opened directly, and it fails on the same login.
    const QString error = errorOf([&] { patient.Open(); });
    QVERIFY2(error.contains(QLatin1String("user name and password")), qPrintable(error));
    // Every prompt and this error are searched for the password text.
    for (const QString &text : prompter.all + QStringList{error})
        QVERIFY2(!text.contains(password), qPrintable(text));
}

void TestFaults::exportStaysInItsFolder_data()
{
    QTest::addColumn<QString>("sezionale"); // as stored in [AssSezionale]
    // An empty error means the export is expected to succeed.
    QTest::addColumn<QString>("error");     // empty: exported

    QTest::newRow("plain") << QStringLiteral("1") << QString();
    QTest::newRow("parent folder") << QStringLiteral("..") << QStringLiteral("'..' is not a valid integer value");
    // Only '..' is named in the message for "../../x".
    QTest::newRow("parent path, cut to two") << QStringLiteral("../../x")
                                             << QStringLiteral("'..' is not a valid integer value");
    QTest::newRow("root") << QStringLiteral("/x") << QStringLiteral("'/x' is not a valid integer value");
}

void TestFaults::exportStaysInItsFolder()
{
    QFETCH(QString, sezionale);
    QFETCH(QString, error);
    QTemporaryDir root;
    // The folder is named through "..": the file goes where the name leads,
    // never anywhere the sezionale points.
    const QString named = root.filePath(QStringLiteral("a/../b"));
    TestFolder folder;
    TestPrompter prompter;
    // There are no patient databases, so the export holds no invoices but is still written.
    QByteArray ini = settings(m_config, {}, QStringLiteral("CartellaSalvataggio=%1\r\n").arg(named));
    // The sezionale value under test replaces the 1 of heading 01.
    ini.replace("01=1", "01=" + sezionale.toUtf8());
    folder.writeIni(ini);
    const std::unique_ptr<TDataModule1> started = startDataModule();
    TDataModule1 &dm = *started;
    selectHeading(dm, "01");
    // Mode 2 writes the export; a refused sezionale raises the conversion error.
    QCOMPARE(errorOf([&] { dm.EstraiDati(2, kFrom, kTo); }), error.isEmpty() ? QStringLiteral("<no error>") : error);

    // Hidden entries are counted too, so a stray dot file in a or b would show.
    QStringList everything;
    QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
    for (const QString &entry : {QStringLiteral("a"), QStringLiteral("b")})
        for (const QString &name : QDir(root.filePath(entry)).entryList(all))
            everything << entry + u'/' + name;
    QCOMPARE(everything, error.isEmpty() ? QStringList{QStringLiteral("b/") + kExportName} : QStringList());
    // When the export is refused, neither a nor b is created under root.
    QCOMPARE(entriesOf(root.path()), error.isEmpty() ? (QStringList{"a", "b"}) : QStringList());
    // Nothing is written beside Tolm.ini.
    QCOMPARE(entriesOf(folder.path()), QStringList{"Tolm.ini"});
}

void TestFaults::noTransactionLeftOpen()
{
    FB_REQUIRE_SERVER();
    const QString database = patients(QStringLiteral("transactions.fdb"), FbFixture::insertInvoices(10));
    QVERIFY2(!database.isEmpty(), qPrintable(FbFixture::lastError()));
    TestFolder folder;
    TestPrompter prompter;
    folder.writeIni(settings(m_config, {FbFixture::serverConnectionString(database)},
                             QStringLiteral("[Database]\r\npwd=%1\r\n").arg(FbFixture::serverPassword())));
    const std::unique_ptr<TDataModule1> started = startDataModule();
    TDataModule1 &dm = *started;
    selectHeading(dm, "01");
    // One complete reading through the server; the checks below look at what it left open.
    dm.EstraiDati(1, kFrom, kTo);
    QCOMPARE(dm.dxMemDataFatture.size(), 10);

    // Seen from another attachment: the read's attachment is gone with its
    // transaction, so the oldest active transaction can move on.
    IBDatabase monitor;
    IBTransaction transaction;
    monitor.setDatabaseName(FbFixture::serverConnectionString(database));
    // A separate SYSDBA attachment whose own connection the query leaves out.
    monitor.Params() = {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + FbFixture::serverPassword()};
    transaction.setDefaultDatabase(&monitor);
    monitor.Open();
    IBDataSet query(&monitor);
    query.setTransaction(&transaction);
    // Counts user attachments other than this one, and the transactions on them. mon$system_flag =
    // 0 leaves out the server's own attachments.
    query.setSQL(QStringLiteral(
        "select (select count(*) from mon$attachments a where a.mon$attachment_id <> current_connection"
        "          and a.mon$system_flag = 0) as attachments,"
        "       (select count(*) from mon$transactions t join mon$attachments a"
        "          on a.mon$attachment_id = t.mon$attachment_id"
        "        where a.mon$attachment_id <> current_connection and a.mon$system_flag = 0) as transactions"
        " from rdb$database"));
    query.Open();
    // No user attachment and no transaction are left from the data module's reading.
    QCOMPARE(query.asInteger(QStringLiteral("ATTACHMENTS")), qint64(0));
    QCOMPARE(query.asInteger(QStringLiteral("TRANSACTIONS")), qint64(0));
    query.Close();
    monitor.Close();
}

// One executable runs all these tests under QTest.
QTEST_MAIN(TestFaults)
#include "test_faults.moc"
