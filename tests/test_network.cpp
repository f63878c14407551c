// The office network as it is: a server PC switched off (every packet to
// 127.0.0.2 dropped), a server stopped in the middle of a read and a slow
// link that goes quiet in the middle of one (every packet dropped). Run
// inside a network namespace of its own by tests/support/office-network,
// with a Firebird server of its own on 127.0.0.1: the data module and the
// window in this process, and the real program under Xvfb.
#include "app/TFormMain.h"
#include "data/ReadSilence.h"
#include "data/TDataModule1.h"
#include "data/WorkerPool.h"
#include "firebird/IBDatabase.h"
#include "support/DataModuleStart.h"
#include "support/DataModuleSteps.h"
#include "support/FbFixture.h"
#include "support/ProgramUnderXvfb.h"
#include "support/RunProcess.h"
#include "support/SlowLink.h"
#include "support/TestFolder.h"
// GCC 12 sees a false "maybe uninitialized" in the optional<QString> queues.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "support/TestPrompter.h"
#pragma GCC diagnostic pop

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <optional>

namespace {

const QDate kFrom(2025, 1, 1);
const QDate kTo(2025, 1, 31);
// The client's message for a host that does not answer.
const QString kNoAnswer = QStringLiteral("Unable to complete network request to host \"127.0.0.2\"");
// Longer than the connect time-out (15 s), shorter than what a client waits
// without one (more than two minutes).
constexpr int kToldWithinMs = 20000;
// The patient database read through the slow link.
constexpr int kLinkInvoices = 3000;

QString offlineDatabase(const QString &file)
{
    return qEnvironmentVariable("TOLM_OFFLINE_HOST") + QLatin1Char(':') + file;
}

// Starts the data module as the program does, without waiting for the
// configuration database, and follows its start-up as the small window
// does, noting when the server first answered and when its silence was
// told.
class StartUpFollower
{
public:
    // Returns once the start-up has ended (loaded, failed or given up).
    void start(std::unique_ptr<TDataModule1> &dm)
    {
        clock.start();
        dm = startDataModule(TDataModule1::StartUp::Watch);
        returnedAfterMs = clock.elapsed();
        QObject::connect(&*dm, &TDataModule1::configurationSilent, &*dm, [this](int seconds) {
            if (seconds == 0 && attachedAfterMs < 0) {
                attachedAfterMs = clock.elapsed();
                if (onAttached)
                    onAttached();
            }
            if (seconds > 0 && silentAfterMs < 0)
                silentAfterMs = clock.elapsed();
        });
        bool loaded = !dm->configurationPending();
        QObject::connect(&*dm, &TDataModule1::configurationLoaded, &*dm, [&loaded] { loaded = true; });
        while (!loaded)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        tellStartUpError(*dm);
        endedAfterMs = clock.elapsed();
    }
    QElapsedTimer clock;
    qint64 returnedAfterMs = -1;
    // When the server was seen to answer first (the attach), when it had
    // been silent long enough to be told, and when the start-up ended, or
    // -1.
    qint64 attachedAfterMs = -1;
    qint64 silentAfterMs = -1;
    qint64 endedAfterMs = -1;
    std::function<void()> onAttached;
};

// Drops every packet to and from a local port (a link that goes quiet: no
// reset, no answer), or lets them pass again.
bool dropPort(quint16 port, bool drop)
{
    if (!drop)
        return runsOk(QStringLiteral("nft"), {QStringLiteral("delete"), QStringLiteral("table"), QStringLiteral("inet"),
                                              QStringLiteral("tolm_link")});
    ProcessRun nft{QStringLiteral("nft"), {QStringLiteral("-f"), QStringLiteral("-")}};
    nft.input = QStringLiteral("table inet tolm_link {\n"
                               "  chain output {\n"
                               "    type filter hook output priority 0; policy accept;\n"
                               "    tcp dport %1 drop\n"
                               "    tcp sport %1 drop\n"
                               "  }\n"
                               "}\n")
                    .arg(port)
                    .toLatin1();
    return runProcess(nft).ok();
}

// The port of the namespace's own server.
quint16 serverPort()
{
    const QString address = FbFixture::serverAddress();
    const qsizetype slash = address.indexOf(QLatin1Char('/'));
    return slash < 0 ? 3050 : address.mid(slash + 1).toUShort();
}

// Stops or starts the namespace's own server.
bool server(const QString &command)
{
    return runsOk(qEnvironmentVariable("TOLM_FB_SCRIPT"), {command});
}

// The program started on Tolm.ini with the configuration database on the
// host that does not answer: the small window within two seconds, the
// client's message within twenty, then the main window.
const char kStartUpScript[] = R"SH(
cd "$(dirname "$1")"
start=$(date +%s%N)
ms() { echo $(( ($(date +%s%N) - start) / 1000000 )); }
"$1" &
pid=$!
first=$(wait_window "^Tolm Export$") || fail "no window while connecting"
[ "$(ms)" -lt 2000 ] || fail "the connecting window came after $(ms) ms"
echo "connecting window after $(ms) ms"
for _ in $(seq 1 250); do
  box=$(xdotool search --onlyvisible --name "^Tolm Export$" 2>/dev/null | grep -vx "$first" | head -n 1 || true)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "no message"
[ "$(ms)" -lt 20000 ] || fail "the message came after $(ms) ms"
echo "message after $(ms) ms"
press_return "$box"
wait_window "Esportazione Dati Tolm" >/dev/null || fail "the main window did not appear"
finish
echo "STARTED"
)SH";

// "Estrai Dati" with the second patient database on the host that does not
// answer: the window keeps painting (grown, it paints its new part), Escape
// gives it back at once (the settings open at the next click), and a second
// read tells the client's message within twenty seconds; SIGTERM during a
// third ends the program at once.
const char kExtractionScript[] = R"SH(
cd "$(dirname "$1")"
cp Tolm.ini Tolm.ini.before
"$1" &
pid=$!
main=$(wait_window "Esportazione Dati Tolm") || fail "the main window did not appear"
xdotool windowfocus "$main" 2>/dev/null || true
sleep 0.5
xdotool mousemove --window "$main" 44 17 click 1
sleep 3
xdotool windowsize "$main" 900 700
sleep 0.5
pixel=$(import -window "$main" png:- | /usr/bin/convert png:- -crop 1x1+890+690 -format '%[fx:int(255*(r+g+b))]' info:)
[ "$pixel" -gt 100 ] || fail "the window did not paint while reading ($pixel)"
# Escape, then "Configura" (which keeps its distance from the right edge of
# the wider window): the settings open. On a busy machine a key can go
# astray before the window has the focus, and the dialog may take seconds
# to come: a second try only after ten seconds without it.
settings() {
  for _ in $(seq 1 100); do
    dialog=$(xdotool search --onlyvisible --name "^Configurazione" 2>/dev/null | head -n 1 || true)
    [ -n "$dialog" ] && return 0
    sleep 0.1
  done
  return 1
}
dialog=""
for _ in 1 2; do
  xdotool windowfocus "$main" 2>/dev/null || true
  sleep 0.2
  xdotool key Escape
  sleep 0.5
  xdotool mousemove --window "$main" 855 17 click 1
  settings && break
done
[ -n "$dialog" ] || fail "the settings did not open after Escape"
xdotool windowfocus "$dialog" 2>/dev/null || true
sleep 0.3
xdotool key Escape
wait_gone "^Configurazione" || fail "the settings did not close"
start=$(date +%s%N)
xdotool mousemove --window "$main" 44 17 click 1
box=$(wait_window "^Tolm Export$") || fail "no message"
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$ms" -lt 20000 ] || fail "the message came after $ms ms"
echo "message after $ms ms"
press_return "$box"
wait_gone "^Tolm Export$" || fail "the message did not close"
# SIGTERM while an attach waits: the program ends within two seconds (a
# second for the read's threads at most), with status 0, Tolm.ini as it was.
xdotool mousemove --window "$main" 44 17 click 1
sleep 1
kill -TERM "$pid"
for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running 2 s after SIGTERM"
wait "$pid"
status=$?
[ "$status" = 0 ] || fail "exit status $status"
cmp -s Tolm.ini Tolm.ini.before || fail "Tolm.ini was written"
echo "TOLD"
)SH";

} // namespace

class TestNetwork : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir{QStringLiteral("/tmp/tolm-network-XXXXXX")};
    QString m_config;
    QString m_patients; // a few invoices of January
    QString m_many;     // enough for a read of a few seconds through the server
    QString m_link;     // read through a slow link
    QString m_quietConfig; // a configuration database opened through the server
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QByteArray settings(const QString &config, const QStringList &patients) const
    {
        return settingsFileText(config, patients,
                                QStringLiteral("[Database]\npwd=%1\n[AssSezionale]\n01=1\n[Generale]\n"
                                               "CreaSottocartelle=0\nCartellaSalvataggio=%2\n")
                                    .arg(FbFixture::serverPassword(), path(QStringLiteral("out"))));
    }

    // The real program in a folder of its own with ini as its Tolm.ini,
    // driven by script under Xvfb, which prints done at its end.
    void runProgram(const QString &name, const QByteArray &ini, const char *script, const QString &done);

private slots:
    void initTestCase();
    void cleanupTestCase();
    void configurationDatabaseOffline();
    void patientDatabaseOffline();
    void serverStoppedDuringARead();
    void linkGoesQuietDuringARead();
    void configurationLinkGoesQuiet();
    void programStartsWithConfigurationOffline();
    void programReadsWithDatabaseOffline();
};

void TestNetwork::initTestCase()
{
    TOLM_REQUIRE(!qEnvironmentVariableIsEmpty("TOLM_OFFLINE_HOST"), "run through tests/support/office-network");
    FB_REQUIRE_SERVER();
    QVERIFY(m_dir.isValid());
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    m_config = path(QStringLiteral("config.fdb"));
    QVERIFY(FbFixture::createConfigDatabase(m_config));
    QVERIFY(FbFixture::runSql(m_config, FbFixture::insertHeading(QStringLiteral("01"), QStringLiteral("Studio Uno"))));
    m_patients = path(QStringLiteral("pazienti.fdb"));
    QVERIFY(FbFixture::createPatientDatabase(m_patients));
    QVERIFY(FbFixture::runSql(m_patients, FbFixture::insertInvoices(3, QStringLiteral("01"), kFrom, 20)));
    m_many = path(QStringLiteral("molti.fdb"));
    QVERIFY(FbFixture::createPatientDatabase(m_many));
    QVERIFY2(FbFixture::bulkLoad(m_many, FbFixture::insertInvoices(300000, QStringLiteral("01"), kFrom, 28)),
             qPrintable(FbFixture::lastError()));
    m_quietConfig = path(QStringLiteral("config-server.fdb"));
    QVERIFY(FbFixture::createConfigDatabase(m_quietConfig));
    m_link = path(QStringLiteral("collegamento.fdb"));
    QVERIFY(FbFixture::createPatientDatabase(m_link));
    QVERIFY2(FbFixture::bulkLoad(m_link, FbFixture::insertInvoices(kLinkInvoices, QStringLiteral("01"), kFrom, 28)),
             qPrintable(FbFixture::lastError()));
}

void TestNetwork::cleanupTestCase()
{
    // The reads left waiting on the switched-off host end by their connect
    // time-out; the process ends after them.
    QVERIFY(WorkerPool::waitForAll(std::chrono::milliseconds(kToldWithinMs)));
}

void TestNetwork::configurationDatabaseOffline()
{
    TestFolder folder;
    TestPrompter prompter;
    folder.writeIni(settings(offlineDatabase(QStringLiteral("/srv/tolm/config.fdb")),
                             {FbFixture::serverConnectionString(m_patients)}));
    StartUpFollower startUp;
    std::unique_ptr<TDataModule1> dm;
    startUp.start(dm);
    // The constructor does not wait for the server; the client's message
    // comes before twenty seconds.
    QVERIFY2(startUp.returnedAfterMs < 1000, qPrintable(QString::number(startUp.returnedAfterMs)));
    QVERIFY2(startUp.endedAfterMs < kToldWithinMs, qPrintable(QString::number(startUp.endedAfterMs)));
    QCOMPARE(prompter.errors.size(), 1);
    QVERIFY2(prompter.errors[0].startsWith(kNoAnswer), qPrintable(prompter.errors[0]));
    QVERIFY(!dm->IBDatabaseConfig->Connected());
    QVERIFY(dm->MTableAssIntest.isEmpty());
}

void TestNetwork::patientDatabaseOffline()
{
    TestFolder folder;
    TestPrompter prompter;
    const QString offline = offlineDatabase(QStringLiteral("/srv/tolm/pazienti2.fdb"));
    folder.writeIni(settings(m_config, {FbFixture::serverConnectionString(m_patients), offline}));
    const std::unique_ptr<TDataModule1> started = startDataModule();
    TDataModule1 &dm = *started;
    TFormMain w(dm);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.DateTimePickerDal->setDate(kFrom);
    w.DateTimePickerAl->setDate(kTo);

    // While the second database's attach waits, the window is idle but for
    // "Interrompi"; Escape gives it back at once.
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    QTest::qWait(1500);
    QVERIFY(w.isReading());
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isReading());
    QVERIFY(dm.extractionStopped());
    QCOMPARE(w.LabelRiepilogo->text(), QStringLiteral("Estrazione interrotta"));
    QVERIFY(!w.Button3->isEnabled());
    QVERIFY(w.Panel1->isEnabled());

    // Not stopped: the client's message after the database's name, in
    // seconds, and nothing to export.
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isReading(), kToldWithinMs);
    QVERIFY2(clock.elapsed() < kToldWithinMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(prompter.errors.size(), 1);
    QVERIFY2(prompter.errors[0].startsWith(offline + QStringLiteral(": ") + kNoAnswer), qPrintable(prompter.errors[0]));
    QVERIFY(!w.Button3->isEnabled());
}

void TestNetwork::serverStoppedDuringARead()
{
    TestFolder folder;
    TestPrompter prompter;
    folder.writeIni(settings(m_config, {FbFixture::serverConnectionString(m_many)}));
    const std::unique_ptr<TDataModule1> started = startDataModule();
    TDataModule1 &dm = *started;
    TFormMain w(dm);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.DateTimePickerDal->setDate(kFrom);
    w.DateTimePickerAl->setDate(kTo);

    // The server goes while the rows come, at once, as a server PC switched
    // off (an orderly stop may let the read end first). Whatever the test's
    // end, the server is there again for the tests after it.
    const auto serverBack = qScopeGuard([] { server(QStringLiteral("start")); });
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.LabelRiepilogo->text().endsWith(QStringLiteral("Fatture lette: 0")), 30000);
    QVERIFY(w.isReading());
    QVERIFY(server(QStringLiteral("kill")));
    QTRY_VERIFY_WITH_TIMEOUT(!w.isReading(), kToldWithinMs);
    QCOMPARE(prompter.errors.size(), 1);
    QVERIFY2(prompter.errors[0].startsWith(FbFixture::serverConnectionString(m_many) + QStringLiteral(": ")),
             qPrintable(prompter.errors[0]));
    qInfo("the server stopped: %s", qPrintable(prompter.errors[0]));
    QVERIFY(!w.Button3->isEnabled());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("out"))));

    // Once the server is back, a new read reads everything.
    QVERIFY(server(QStringLiteral("start")));
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isReading(), 60000);
    QCOMPARE(prompter.errors.size(), 1);
    QCOMPARE(dm.dxMemDataFatture.size(), 300000);
    QVERIFY(w.Button3->isEnabled());
}

// Through a slow link (a round trip of 400 ms), every packet dropped once the
// rows come: the window says which database is silent and that Escape stops,
// and Escape does at once; left alone, the read fails after a minute with
// the database named; once the link is back, a read reads everything.
void TestNetwork::linkGoesQuietDuringARead()
{
    TestFolder folder;
    TestPrompter prompter;
    SlowLink link(serverPort(), 200);
    const QString name = QStringLiteral("127.0.0.1/%1:%2").arg(link.port()).arg(m_link);
    folder.writeIni(settings(m_config, {name}));
    const std::unique_ptr<TDataModule1> started = startDataModule();
    TDataModule1 &dm = *started;
    TFormMain w(dm);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.DateTimePickerDal->setDate(kFrom);
    w.DateTimePickerAl->setDate(kTo);
    const QString silent = QStringLiteral("Nessuna risposta dal server di ") + name;
    const auto readUntilRowsCome = [&w] {
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.LabelRiepilogo->text().endsWith(QStringLiteral("Fatture lette: 0")), 60000);
        QVERIFY(w.isReading());
    };
    const qint64 tellMs = std::chrono::milliseconds(ReadSilence::kTellAfter).count();
    const qint64 giveUpMs = std::chrono::milliseconds(ReadSilence::kGiveUpAfter).count();

    // Told after ten seconds; Escape stops at once.
    readUntilRowsCome();
    QVERIFY(dropPort(link.port(), true));
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(w.LabelRiepilogo->text().startsWith(silent), tellMs + 5000);
    const qint64 toldAfter = clock.elapsed();
    QVERIFY2(toldAfter >= tellMs - 1000, qPrintable(QString::number(toldAfter)));
    QVERIFY2(w.LabelRiepilogo->text().contains(QStringLiteral("Esc per interrompere")),
             qPrintable(w.LabelRiepilogo->text()));
    qInfo("the link went quiet: told after %lld ms: %s", toldAfter, qPrintable(w.LabelRiepilogo->text()));
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isReading());
    QCOMPARE(w.LabelRiepilogo->text(), QStringLiteral("Estrazione interrotta"));
    QVERIFY(prompter.errors.isEmpty());

    // Left alone, the read fails after a minute, naming the database.
    QVERIFY(dropPort(link.port(), false));
    readUntilRowsCome();
    QVERIFY(dropPort(link.port(), true));
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isReading(), giveUpMs + 15000);
    const qint64 failedAfter = clock.elapsed();
    QVERIFY2(failedAfter >= giveUpMs - 1000, qPrintable(QString::number(failedAfter)));
    QCOMPARE(prompter.errors.size(), 1);
    QVERIFY2(prompter.errors[0].startsWith(name + QStringLiteral(": il server ha smesso di rispondere durante la lettura")),
             qPrintable(prompter.errors[0]));
    qInfo("the link went quiet: the read failed after %lld ms: %s", failedAfter, qPrintable(prompter.errors[0]));
    QVERIFY(!w.Button3->isEnabled());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("out"))));

    // The link back: "Estrai Dati" reads everything.
    QVERIFY(dropPort(link.port(), false));
    clock.start();
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isReading(), 120000);
    qInfo("the link back: read in %lld ms", clock.elapsed());
    QCOMPARE(prompter.errors.size(), 1);
    QCOMPARE(dm.dxMemDataFatture.size(), kLinkInvoices);
    QVERIFY(w.Button3->isEnabled());
}

// At start-up, the link to the configuration database's server goes quiet
// right after the attach (a slow link whose packets are all dropped from
// then on): whoever waits hears of the silence after ten seconds, and the
// start-up gives the configuration database up after a minute, naming it.
void TestNetwork::configurationLinkGoesQuiet()
{
    TestFolder folder;
    TestPrompter prompter;
    SlowLink link(serverPort(), 300);
    const QString name = QStringLiteral("127.0.0.1/%1:%2").arg(link.port()).arg(m_quietConfig);
    folder.writeIni(settings(name, {FbFixture::serverConnectionString(m_patients)}));
    StartUpFollower startUp;
    bool dropped = false;
    startUp.onAttached = [&] { dropped = dropPort(link.port(), true); };
    std::unique_ptr<TDataModule1> dm;
    startUp.start(dm);
    QVERIFY(dropPort(link.port(), false));
    QVERIFY(dropped);
    const qint64 tellMs = std::chrono::milliseconds(ReadSilence::kTellAfter).count();
    const qint64 giveUpMs = std::chrono::milliseconds(ReadSilence::kGiveUpAfter).count();
    const qint64 toldAfter = startUp.silentAfterMs - startUp.attachedAfterMs;
    const qint64 givenUpAfter = startUp.endedAfterMs - startUp.attachedAfterMs;
    QVERIFY2(toldAfter >= tellMs - 1000 && toldAfter < tellMs + 2000, qPrintable(QString::number(toldAfter)));
    QVERIFY2(givenUpAfter >= giveUpMs - 1000 && givenUpAfter < giveUpMs + 5000,
             qPrintable(QString::number(givenUpAfter)));
    QCOMPARE(prompter.errors.size(), 1);
    QVERIFY2(prompter.errors[0].startsWith(name + QStringLiteral(": il server ha smesso di rispondere durante la lettura")),
             qPrintable(prompter.errors[0]));
    qInfo("the configuration link went quiet after the attach (%lld ms): told after %lld ms, given up after %lld ms: %s",
          startUp.attachedAfterMs, toldAfter, givenUpAfter, qPrintable(prompter.errors[0]));
    QVERIFY(!dm->IBDatabaseConfig->Connected());
    QVERIFY(dm->MTableAssIntest.isEmpty());
}

void TestNetwork::programStartsWithConfigurationOffline()
{
    runProgram(QStringLiteral("start-up"), settings(offlineDatabase(QStringLiteral("/srv/tolm/config.fdb")), {}),
               kStartUpScript, QStringLiteral("STARTED"));
}

void TestNetwork::programReadsWithDatabaseOffline()
{
    runProgram(QStringLiteral("read"),
               settings(m_config, {FbFixture::serverConnectionString(m_patients),
                                   offlineDatabase(QStringLiteral("/srv/tolm/pazienti2.fdb"))}),
               kExtractionScript, QStringLiteral("TOLD"));
}

void TestNetwork::runProgram(const QString &name, const QByteArray &ini, const char *script, const QString &done)
{
    TOLM_REQUIRE(ProgramUnderXvfb::available(), "xvfb-run or xdotool is missing");
    const QString folder = path(name);
    QVERIFY(QDir().mkpath(folder));
    const QString program = ProgramUnderXvfb::installProgram(folder);
    QVERIFY(!program.isEmpty());
    writeWholeFile(folder + QStringLiteral("/Tolm.ini"), ini);
    const QString output = ProgramUnderXvfb::run(script, {program});
    QVERIFY2(output.contains(done), qPrintable(output));
    qInfo("%s", qPrintable(output.trimmed()));
}

QTEST_MAIN(TestNetwork)
#include "test_network.moc"
