// The real program as a separate process, copied into a folder of its own
// beside a Tolm.ini and real Firebird databases, driven under Xvfb with
// xdotool as a user drives it: mouse clicks on the buttons and Return on the
// message boxes.
#include "support/ExportSamples.h"
#include "support/FbFixture.h"
#include "support/ProgramUnderXvfb.h"
#include "support/TestFolder.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using FbFixture::Invoice;

namespace {

// Starts the program, opens and closes the settings dialog, extracts,
// exports and answers "Esportazione Terminata". Every window has exactly its
// own title on the window system: the message box the program title alone.
const char kExportScript[] = R"SH(
cd "$(dirname "$1")"
LANG=it_IT.UTF-8 LC_ALL= LC_NUMERIC= LC_MONETARY= "$1" &
pid=$!
main=$(wait_window "Esportazione Dati Tolm") || fail "the main window did not appear"
title=$(xdotool getwindowname "$main")
[ "$title" = "Esportazione Dati Tolm" ] || fail "the main window is titled '$title'"
sleep 1
# "Configura", then Escape: the dialog closes as Cancel.
xdotool mousemove 712 17 click 1
dialog=$(wait_window "^Configurazione") || fail "the settings dialog did not appear"
title=$(xdotool getwindowname "$dialog")
[ "$title" = "Configurazione" ] || fail "the settings dialog is titled '$title'"
xdotool windowfocus "$dialog" 2>/dev/null || true
sleep 0.3
xdotool key Escape
wait_gone "^Configurazione" || fail "the settings dialog did not close"
xdotool mousemove 0 300 mousemove 44 17 click 1
# "Esporta" turns on when the extraction has ended: press it until the
# closing message shows up.
box=""
for _ in $(seq 1 15); do
  sleep 1
  xdotool mousemove 44 42 click 1
  sleep 1
  box=$(xdotool search --onlyvisible --name "^Tolm Export$" 2>/dev/null | head -n 1 || true)
  [ -n "$box" ] && break
done
[ -n "$box" ] || fail "no message after Esporta"
title=$(xdotool getwindowname "$box")
[ "$title" = "Tolm Export" ] || fail "the message box is titled '$title'"
press_return "$box"
wait_gone "^Tolm Export$" || fail "the message box did not close"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
finish
echo "DONE"
)SH";

// Starts the program without Tolm.ini: it shows its message and, once the
// message is answered, ends by itself.
const char kNoSettingsScript[] = R"SH(
cd "$(dirname "$1")"
"$1" &
pid=$!
box=$(wait_window "^Tolm Export$") || fail "no message"
sleep 0.5
press_return "$box"
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end"
wait "$pid"
echo "EXIT $?"
)SH";

using ExportSamples::kHeader;

} // namespace

// Each test installs its own copy of the program in a fresh folder and drives it through a shell
// script run by ProgramUnderXvfb::run, which returns the script's output. The script's last line,
// DONE or EXIT followed by the exit status, tells the test how far it got.
class TestRealProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void extractAndExport();
    void withoutSettingsFileShowsMessageAndEnds();
};

// QtTest calls init before each test function, so both tests require xvfb-run and xdotool through
// TOLM_REQUIRE on their own.
void TestRealProgram::init()
{
    TOLM_REQUIRE(ProgramUnderXvfb::available(), "xvfb-run or xdotool is missing");
}

// The databases and Tolm.ini are written before the program starts, because the script only
// clicks. The CSV is then compared byte for byte, and the PDF only by its signature.
void TestRealProgram::extractAndExport()
{
    // The folder, the installed program and the databases are removed when dir goes out of scope.
    QTemporaryDir dir(QStringLiteral("/tmp/tolm-program-XXXXXX"));
    QVERIFY(dir.isValid());
    // installProgram returns an empty path when the copy fails, and the check stops the test
    // there.
    const QString program = ProgramUnderXvfb::installProgram(dir.path());
    QVERIFY(!program.isEmpty());

    const QString config = dir.filePath(QStringLiteral("config.fdb"));
    QVERIFY(FbFixture::createConfigDatabase(config));
    // Heading "01" is the key that [AssSezionale] maps to 4 below, which gives the 4 in every
    // expected row and the "Sezionale4" in the file name.
    QVERIFY(FbFixture::runSql(config, FbFixture::insertHeading(QStringLiteral("01"), QStringLiteral("Studio Uno"))));
    // Dated today: the program starts on today's period and has no clock
    // of the tests'.
    const QDate today = QDate::currentDate();
    const QString patients = dir.filePath(QStringLiteral("pazienti.fdb"));
    QVERIFY(FbFixture::createPatientDatabase(patients));
    Invoice rossi;
    rossi.numero = 7;
    rossi.data = today;
    rossi.cognome = QStringLiteral("Rossi");
    rossi.nome = QStringLiteral("Niccolò");
    rossi.cf = QStringLiteral("RSSNCC80A01H501U");
    rossi.citta = QStringLiteral("Forlì");
    rossi.importo = QStringLiteral("100.50");
    rossi.importoTasse = QStringLiteral("2.00");
    // Bianchi has VAT and no first name, and no stamp duty, so he gets one row. His tax code
    // matches the patient inserted below, whose 01234567890 shows up in his row.
    Invoice bianchi;
    bianchi.numero = 3;
    bianchi.data = today;
    bianchi.cognome = QStringLiteral("Bianchi");
    bianchi.cf = QStringLiteral("BNCGVN80A01H501X");
    bianchi.importo = QStringLiteral("80.00");
    bianchi.importoIva = QStringLiteral("17.60");
    QVERIFY(FbFixture::runSql(patients, FbFixture::insertInvoice(rossi) + FbFixture::insertInvoice(bianchi)
                                            + FbFixture::insertPatient(QStringLiteral("BNCGVN80A01H501X"),
                                                                       QStringLiteral("01234567890"))));

    const QString out = dir.filePath(QStringLiteral("esportazioni"));
    // IVA=22 is the rate in Bianchi's row. Rossi's rows have rate 0 and carry the codes from
    // Inapplicabilita (E1) and from the *Bollo keys (EB, SB, DB, AB, VB) for the stamp duty.
    writeWholeFile(dir.filePath(QStringLiteral("Tolm.ini")),
                   settingsFileText(config, {patients},
                                    QStringLiteral("[AssSezionale]\n01=4\n[Generale]\n"
                                                   "PeriodoSalvataggio=0\nCartellaSalvataggio=%1\nCreaSottocartelle=0\n"
                                                   "Attivita=2\nRegistro=V\nIVA=22\nInapplicabilita=E1\nVoceIva=V1\n"
                                                   "Settore=S\nContoDare=D\nContoAvere=A\nInapplicabilitaBollo=EB\n"
                                                   "VoceIvaBollo=VB\nSettoreBollo=SB\nContoDareBollo=DB\n"
                                                   "ContoAvereBollo=AB\n")
                                        .arg(out)));

    // The script gets the program's path as $1. It prints DONE only after every step, otherwise
    // its fail text is in output, which QVERIFY2 prints.
    const QString output = ProgramUnderXvfb::run(kExportScript, {program});
    QVERIFY2(output.contains(QLatin1String("DONE")), qPrintable(output));

    // The export writes dates as ddMMyy: 5 March 2025 becomes "050325".
    const QByteArray day = today.toString(QStringLiteral("ddMMyy")).toLatin1();
    QByteArray expected = kHeader;
    // The rows follow invoice number, so 3 comes before 7. Amounts use a decimal comma and drop
    // trailing zeros: 80.00 is "80", 17.60 is "17,6", and 100.50 is "100,5". Every line ends in
    // CRLF.
    expected += "2;V;4;" + day + ";3;;1;" + day + ";00000;;22;;80;17,6;S;D;A;V1;;;;BNCGVN80A01H501X;01234567890;"
                "Bianchi=;;;;;N;N;;;;\r\n";
    // The file holds single-byte text, so each of the accented letters of Niccolò and Forlì is one
    // byte here, not a UTF-8 pair.
    expected += "2;V;4;" + day + ";7;;1;" + day + ";00000;;0;E1;100,5;;S;D;A;V1;;;;RSSNCC80A01H501U;;"
                "Rossi=Niccol\xF2;;;Forl\xEC;;P;N;;;;\r\n";
    // This is the stamp-duty row of invoice 7: line number 2, amount 2 taken from importoTasse,
    // and the accounting codes of the *Bollo keys.
    expected += "2;V;4;" + day + ";7;;2;" + day + ";00000;;0;EB;2;;SB;DB;AB;VB;;;;RSSNCC80A01H501U;;"
                "Rossi=Niccol\xF2;;;Forl\xEC;;P;N;;;;\r\n";
    QCOMPARE(readWholeFile(out + QStringLiteral("/EsportazioneVelmora - Sezionale4.csv")), expected);
    // The program writes the list of the export beside it.
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"EsportazioneVelmora - Sezionale4.csv", "EsportazioneVelmora - Sezionale4.pdf"}));
    QVERIFY(readWholeFile(out + QStringLiteral("/EsportazioneVelmora - Sezionale4.pdf")).startsWith("%PDF-"));
}

// The script answers the message, then waits up to 30 s (300 times 0.1 s) for the process to end,
// and prints its exit status.
void TestRealProgram::withoutSettingsFileShowsMessageAndEnds()
{
    QTemporaryDir dir(QStringLiteral("/tmp/tolm-program-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString program = ProgramUnderXvfb::installProgram(dir.path());
    QVERIFY(!program.isEmpty());

    const QString output = ProgramUnderXvfb::run(kNoSettingsScript, {program});
    QVERIFY2(output.contains(QLatin1String("EXIT 0")), qPrintable(output));
    // A missing Tolm.ini is not created by the program.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Tolm.ini"))));
    // Only the installed executable is in the folder, so the program wrote nothing else there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"tolm-export"});
}

// The test process needs no GUI of its own, because the program's windows live on the Xvfb
// display.
QTEST_GUILESS_MAIN(TestRealProgram)
#include "test_program.moc"
