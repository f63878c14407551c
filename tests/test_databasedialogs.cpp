/*
 * Drives the record dialog, the database location dialog, the database list dialog and the list
 * action through real mouse clicks and key presses. Any dialog that runs modally is answered by a
 * callback queued with answerNextDialog before the exec or click that opens it. cleanup then
 * checks that each queued answer found its dialog and closed it. A TestPrompter in each test
 * records every message, file prompt and question, and supplies scripted answers. The action tests
 * write a settings file into a TestFolder, call runDatabaseListDialog and read the sections back
 * through ProfileFile.
 */
#include "dialogs/DatabaseListAction.h"
#include "dialogs/TDlgOpenFile.h"
#include "dialogs/TOpenDatabaseDlg.h"
#include "dialogs/TRecordDlg.h"
#include "prompts/ErrorReport.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"

#include "support/NextDialog.h"
#include "support/TestFolder.h"
// GCC 12 reports a false "maybe uninitialized" inside std::optional<QString>.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "support/TestPrompter.h"
#pragma GCC diagnostic pop

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {
// QTest::mouseClick sends both press and release, so the button emits clicked just as it would for
// a user.
void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Item texts in list order, so the whole list can be compared with one expected QStringList.
QStringList rowsOf(const QListWidget &list)
{
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        rows << list.item(i)->text();
    return rows;
}

// Each row becomes "host|file": host "srv" with file "C:\x.fdb" gives "srv|C:\x.fdb", and an empty
// host gives "|a.fdb".
QStringList rowsOf(const TDlgOpenFile &list)
{
    QStringList rows;
    for (const ConnectionParts &row : list.rows())
        rows << row.host + QLatin1Char('|') + row.file;
    return rows;
}

// Makes a row current the way a user would, by clicking the centre of its File cell (column 1).
// visualRect is in viewport coordinates, which is why the click goes to the viewport and not to
// the view.
void makeCurrent(TDlgOpenFile &list, int row)
{
    QTableView *grid = list.DBGrid1;
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// The answer must be queued before the click: SpeedButton1 opens the location dialog modally and
// only returns once it has closed. The lambda copies host and file, so it does not depend on the
// caller's strings.
void addThroughLocationDialog(TDlgOpenFile &list, const QString &host, const QString &file)
{
    answerNextDialog<TOpenDatabaseDlg>([host, file](TOpenDatabaseDlg &location) {
        location.EditHost->setText(host);
        location.EditFile->setText(file);
        click(location.OKBtn);
    });
    click(list.SpeedButton1);
}

// CR LF text with three sections. [File] uses the keys db1 and db7, not 1 and 2, so the action
// tests can see the keys renumbered while [Config] and [Generale] stay as written.
const QByteArray kTypicalSettings = "[Config]\r\nDatabase=cfg.fdb\r\n"
                                    "[File]\r\ndb1=srv:C:\\dati\\a.fdb\r\ndb7=b.fdb\r\n"
                                    "[Generale]\r\nPeriodoSalvataggio=2\r\n";
} // namespace

class TestDatabaseDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void recordDialog_data();
    void recordDialog();

    void browse_data();
    void browse();
    void hostButtons_data();
    void hostButtons();
    void bareNameCompletion_data();
    void bareNameCompletion();

    void listAddsThroughLocationDialog();
    void listRemoveMovesCurrent_data();
    void listRemoveMovesCurrent();
    void listRemoveOnEmptyReportsError();
    void listCtrlDelete_data();
    void listCtrlDelete();

    void actionRenumbersOnOk();
    void actionWritesEveryFormBack();
    void actionRemovesSecondOfThree();
    void actionEmptyListRemovesSection();
    void actionCancelLeavesFileAlone();
    void actionKeepsAnotherProgramsSave();

private:
    // The value of COMPUTERNAME at start, with a separate flag so cleanup can tell an unset
    // variable from one set to an empty value.
    QByteArray m_computerName;
    bool m_computerNameSet = false;
};

void TestDatabaseDialogs::initTestCase()
{
    m_computerNameSet = qEnvironmentVariableIsSet("COMPUTERNAME");
    m_computerName = qgetenv("COMPUTERNAME");
}

// Runs after each test function and after each data row. It first puts COMPUTERNAME back after
// hostButtons has changed it. It then fails if a scripted answer met no dialog or left one open.
// Finally it fails if any modal widget is still up, because that widget would otherwise catch the
// next test's answers.
void TestDatabaseDialogs::cleanup()
{
    if (m_computerNameSet)
        qputenv("COMPUTERNAME", m_computerName);
    else
        qunsetenv("COMPUTERNAME");
    QVERIFY2(!missedDialog(), "a scripted dialog answer found no dialog or left it open");
    clearMissedDialogs();
    QVERIFY(!QApplication::activeModalWidget());
}

// --- Record dialog -----------------------------------------------------

void TestDatabaseDialogs::recordDialog_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("closing");
    QTest::addColumn<QStringList>("rows");

    // The list exactly as recordDialog builds it: the expected result whenever the dialog must
    // change nothing.
    const QStringList before{"a=1", "b=2", "c=3"};
    // Code "A" appends name=value, and empty fields still append "=". Code "M" replaces the
    // current row (row 1). It joins the fields with one "=" and changes no sign inside them, so
    // "x=y" and " z=" give "x=y= z=".
    QTest::newRow("A adds") << "A" << "1" << "x" << "ok" << QStringList{"a=1", "b=2", "c=3", "1=x"};
    QTest::newRow("A empty fields") << "A" << "" << "" << "ok" << QStringList{"a=1", "b=2", "c=3", "="};
    QTest::newRow("M replaces in place") << "M" << "k" << "v" << "ok" << QStringList{"a=1", "k=v", "c=3"};
    QTest::newRow("M joins signs as they are") << "M" << "x=y" << " z=" << "ok"
                                               << QStringList{"a=1", "x=y= z=", "c=3"};
    // The code is matched exactly: lowercase, empty or unknown codes leave the list as it was,
    // even on OK.
    for (const char *code : {"a", "m", "", "X"})
        QTest::addRow("code '%s' does nothing", code) << code << "k" << "v" << "ok" << before;
    // For both working codes, Cancel, Escape and a plain close all reject the dialog and leave the
    // list untouched.
    for (const char *code : {"A", "M"}) {
        for (const char *closing : {"cancel", "escape", "close"})
            QTest::addRow("%s %s", code, closing) << code << "k" << "v" << closing << before;
    }
}

// The dialog works on a list of three rows with row 1 current, reached through ListBox, and
// TipoAzione picks the action. Whatever happens, row 1 must remain current and selected
// afterwards, including after "M" has replaced it, and no message may have been shown.
void TestDatabaseDialogs::recordDialog()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, closing);
    QFETCH(QStringList, rows);

    TestPrompter prompter;
    QListWidget list;
    list.addItems({"a=1", "b=2", "c=3"});
    list.setCurrentRow(1);

    TRecordDlg dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Gestione Record"));
    QCOMPARE(dialog.LabelName->text(), QStringLiteral("LabelName"));
    QCOMPARE(dialog.LabelValue->text(), QStringLiteral("LabelValue"));
    dialog.ListBox = &list;
    dialog.TipoAzione = code;
    dialog.EditName->setText(name);
    dialog.EditValue->setText(value);

    // Queued before exec, because exec blocks until the dialog closes. The callback closes it in
    // one of four ways, chosen by the closing column.
    answerNextDialog<TRecordDlg>([closing](TRecordDlg &d) {
        if (closing == QLatin1String("ok"))
            click(d.OKBtn);
        else if (closing == QLatin1String("cancel"))
            click(d.CancelBtn);
        else if (closing == QLatin1String("escape"))
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.close();
    });
    const int result = dialog.exec();

    // Only OK yields Accepted; each of the other three ways of closing yields Rejected.
    QCOMPARE(result, closing == QLatin1String("ok") ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(rowsOf(list), rows);
    QCOMPARE(list.currentRow(), 1);
    QVERIFY(list.item(1)->isSelected());
    QVERIFY(prompter.all.isEmpty());
}

// --- Location dialog -----------------------------------------------------

void TestDatabaseDialogs::browse_data()
{
    // What the file prompt returns. An empty optional means the user cancelled it.
    QTest::addColumn<std::optional<QString>>("chosen");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("file");

    using Choice = std::optional<QString>;
    // The fields hold host "prima" and file "vecchio.fdb" before browsing.
    QTest::newRow("drive path keeps the host") << Choice("C:\\dati\\x.fdb") << "prima" << "C:\\dati\\x.fdb";
    // A drive letter of any kind, and a Unix path too, counts as local: the whole choice goes into
    // the file field and the host is kept.
    QTest::newRow("mapped drive is local") << Choice("Z:\\dati\\x.fdb") << "prima" << "Z:\\dati\\x.fdb";
    QTest::newRow("unix path is local") << Choice("/srv/dati/x.fdb") << "prima" << "/srv/dati/x.fdb";
    // A share path "\\host\share\rest" puts the host in the host field. The file becomes the share
    // with a colon after its first letter, so "d\dati\x.fdb" gives "d:\dati\x.fdb".
    QTest::newRow("network share") << Choice("\\\\srv\\d\\dati\\x.fdb") << "srv" << "d:\\dati\\x.fdb";
    // The colon goes after the first letter whatever the share's length, so the share "dati" turns
    // into "d:ati"; if a colon is already there, none is added.
    QTest::newRow("long share name") << Choice("\\\\srv\\dati\\x.fdb") << "srv" << "d:ati\\x.fdb";
    QTest::newRow("share already a drive") << Choice("\\\\srv\\d:\\x.fdb") << "srv" << "d:\\x.fdb";
    // Cancelling the prompt leaves both preset fields as they were.
    QTest::newRow("cancelled") << Choice() << "prima" << "vecchio.fdb";
}

// show rather than exec, so the click runs without a blocking loop. The file prompt goes through
// the prompter, which answers it with the row's choice and records the filter and default suffix
// it was asked for.
void TestDatabaseDialogs::browse()
{
    QFETCH(std::optional<QString>, chosen);
    QFETCH(QString, host);
    QFETCH(QString, file);

    TestPrompter prompter;
    prompter.fileAnswers.push_back(chosen);
    TOpenDatabaseDlg dialog;
    QCOMPARE(dialog.SpeedButton1->toolTip(), QStringLiteral("Seleziona il database da aprire"));
    dialog.EditHost->setText(QStringLiteral("prima"));
    dialog.EditFile->setText(QStringLiteral("vecchio.fdb"));
    dialog.show();

    click(dialog.SpeedButton1);

    // The filter is one string of description|pattern pairs, each pattern naming both extensions
    // with ";".
    QCOMPARE(prompter.fileFilters, QStringList{
        "Tutti i file|*.fdb;*.gdb|File Interbase (*.gdb)|*.gdb|File Firebird (*.fdb)|*.fdb"});
    QCOMPARE(prompter.fileSuffixes, QStringList{"fdb"});
    QCOMPARE(dialog.EditHost->text(), host);
    QCOMPARE(dialog.EditFile->text(), file);
    QVERIFY(prompter.all.isEmpty());
}

void TestDatabaseDialogs::hostButtons_data()
{
    QTest::addColumn<QString>("button");
    // An empty optional means the variable is unset for that row.
    QTest::addColumn<std::optional<QString>>("computerName");
    QTest::addColumn<QString>("host");

    using Name = std::optional<QString>;
    QTest::newRow("N with a name") << "N" << Name("PC01") << "PC01";
    QTest::newRow("N without COMPUTERNAME") << "N" << Name() << "";
    QTest::newRow("IP of a name that resolves") << "IP" << Name("localhost") << "127.0.0.1";
    QTest::newRow("IP without COMPUTERNAME") << "IP" << Name() << "";
    QTest::newRow("IP of a name that does not resolve") << "IP" << Name("nessuno.invalid") << "srv";
}

void TestDatabaseDialogs::hostButtons()
{
    QFETCH(QString, button);
    QFETCH(std::optional<QString>, computerName);
    QFETCH(QString, host);

    // The environment change lasts only for this row, because cleanup restores the saved value.
    if (computerName)
        qputenv("COMPUTERNAME", computerName->toLocal8Bit());
    else
        qunsetenv("COMPUTERNAME");

    TestPrompter prompter;
    TOpenDatabaseDlg dialog;
    QCOMPARE(dialog.ButtonIp->toolTip(), QStringLiteral("Ricava indirizo IP"));
    QCOMPARE(dialog.Button1->toolTip(), QStringLiteral("Ricava nome computer"));
    dialog.EditHost->setText(QStringLiteral("srv"));
    dialog.show();

    // Button1 is the name button and ButtonIp the address button.
    click(button == QLatin1String("N") ? dialog.Button1 : dialog.ButtonIp);

    QCOMPARE(dialog.EditHost->text(), host);
    QVERIFY(prompter.all.isEmpty());
}

void TestDatabaseDialogs::bareNameCompletion_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("shown");

    // A file with no host and no slash or backslash is shown as the program folder's "database"
    // subfolder plus the name. A host, either kind of slash, or an empty file leaves the text as
    // typed.
    QTest::newRow("bare name") << "" << "pazienti.fdb" << "<folder>database" + pathSeparator() + "pazienti.fdb";
    QTest::newRow("with a host") << "srv" << "pazienti.fdb" << "pazienti.fdb";
    QTest::newRow("with a backslash") << "" << "dati\\pazienti.fdb" << "dati\\pazienti.fdb";
    QTest::newRow("with a slash") << "" << "dati/pazienti.fdb" << "dati/pazienti.fdb";
    QTest::newRow("both empty") << "" << "" << "";
}

// The callback reads the file field as soon as the dialog shows, so the completion must already be
// in place before OK is pressed. It waits for the window to become active before checking focus,
// because focusWidget is only meaningful for an active window. On accept, the host is unchanged
// and the completed file remains.
void TestDatabaseDialogs::bareNameCompletion()
{
    QFETCH(QString, host);
    QFETCH(QString, file);
    QFETCH(QString, shown);
    TestFolder folder;
    shown.replace(QLatin1String("<folder>"), programFolder());
    TestPrompter prompter;
    TOpenDatabaseDlg dialog;
    dialog.EditHost->setText(host);
    dialog.EditFile->setText(file);

    QString shownFile;
    bool focusOnFile = false;
    answerNextDialog<TOpenDatabaseDlg>([&](TOpenDatabaseDlg &d) {
        shownFile = d.EditFile->text();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        focusOnFile = d.focusWidget() == d.EditFile;
        QCOMPARE(d.windowTitle(), QStringLiteral("Database"));
        click(d.OKBtn);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));

    QCOMPARE(shownFile, shown);
    QVERIFY(focusOnFile);
    QCOMPARE(dialog.EditHost->text(), host);
    QCOMPARE(dialog.EditFile->text(), shown);
    QVERIFY(prompter.all.isEmpty());
}

// --- List dialog ------------------------------------------------------------

void TestDatabaseDialogs::listAddsThroughLocationDialog()
{
    TestPrompter prompter;
    TDlgOpenFile list;
    // Checks the grid's model for consistent rows and change signals through every later
    // insertion, and reports any breach as a test failure.
    QAbstractItemModelTester tester(list.DBGrid1->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.appendRow({"", "a.fdb"});

    // Inside the running list, this first checks the title, the headers and that cells cannot be
    // edited. Then an added row goes to the end and becomes current, a cancelled location dialog
    // adds nothing and keeps row 0 current, and two empty fields still add a row ("|").
    answerNextDialog<TDlgOpenFile>([](TDlgOpenFile &e) {
        QCOMPARE(e.windowTitle(), QStringLiteral("Elenco File"));
        QCOMPARE(e.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Host"));
        QCOMPARE(e.DBGrid1->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("File"));
        QVERIFY(!(e.DBGrid1->model()->flags(e.DBGrid1->model()->index(0, 1)) & Qt::ItemIsEditable));

        addThroughLocationDialog(e, QStringLiteral("srv"), QStringLiteral("C:\\x.fdb"));
        QCOMPARE(e.currentRow(), 1);
        makeCurrent(e, 0);
        // Cancel in the location dialog adds nothing.
        answerNextDialog<TOpenDatabaseDlg>([](TOpenDatabaseDlg &p) {
            p.EditFile->setText(QStringLiteral("no.fdb"));
            click(p.CancelBtn);
        });
        click(e.SpeedButton1);
        QCOMPARE(e.currentRow(), 0);
        // Both fields empty: an empty row, taken as it is.
        addThroughLocationDialog(e, QString(), QString());
        QCOMPARE(e.currentRow(), 2);
        click(e.OKBtn);
    });
    QCOMPARE(list.exec(), int(QDialog::Accepted));

    QCOMPARE(rowsOf(list), (QStringList{"|a.fdb", "srv|C:\\x.fdb", "|"}));
    QVERIFY(prompter.all.isEmpty());
}

// After a removal, the row that takes the removed one's index becomes current, and the new last
// row when the last was removed. Removing the middle of a, b, c leaves c current at index 1.
void TestDatabaseDialogs::listRemoveMovesCurrent_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("current");

    QTest::newRow("first") << 0 << QStringList{"|b", "|c"} << 0;
    QTest::newRow("middle: the next becomes current") << 1 << QStringList{"|a", "|c"} << 1;
    QTest::newRow("last: the new last becomes current") << 2 << QStringList{"|a", "|b"} << 1;
}

void TestDatabaseDialogs::listRemoveMovesCurrent()
{
    QFETCH(int, row);
    QFETCH(QStringList, rows);
    QFETCH(int, current);

    TestPrompter prompter;
    TDlgOpenFile list;
    for (const char *file : {"a", "b", "c"})
        list.appendRow({"", file});
    list.show();
    // appendRow makes each new row current, so after three appends the current row is 2.
    QCOMPARE(list.currentRow(), 2);

    makeCurrent(list, row);
    QCOMPARE(list.currentRow(), row);
    // SpeedButton2 removes the current row.
    click(list.SpeedButton2);

    QCOMPARE(rowsOf(list), rows);
    QCOMPARE(list.currentRow(), current);
    QVERIFY(prompter.all.isEmpty());
}

// Removing the only row empties the list silently. Each of the two further removals shows the
// error text and keeps the dialog open. Once empty, currentRow is -1.
void TestDatabaseDialogs::listRemoveOnEmptyReportsError()
{
    TestPrompter prompter;
    TDlgOpenFile list;
    list.appendRow({"", "a"});

    bool stillOpen = false;
    answerNextDialog<TDlgOpenFile>([&](TDlgOpenFile &e) {
        click(e.SpeedButton2);
        QVERIFY(prompter.all.isEmpty());
        click(e.SpeedButton2);
        click(e.SpeedButton2);
        stillOpen = e.isVisible();
        click(e.CancelBtn);
    });
    // The result is not checked, because the callback leaves with Cancel.
    list.exec();

    QVERIFY(stillOpen);
    QCOMPARE(prompter.errors, QStringList(2, "Cannot perform this operation on an empty dataset."));
    QVERIFY(list.rows().isEmpty());
    QCOMPARE(list.currentRow(), -1);
}

void TestDatabaseDialogs::listCtrlDelete_data()
{
    // The prompter's reply to the OK/Cancel question.
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("OK removes") << true << QStringList{"|a", "|c"};
    QTest::newRow("Cancel keeps") << false << QStringList{"|a", "|b", "|c"};
}

void TestDatabaseDialogs::listCtrlDelete()
{
    QFETCH(bool, answer);
    QFETCH(QStringList, rows);

    TestPrompter prompter;
    prompter.okCancelAnswers.push_back(answer);
    TDlgOpenFile list;
    QAbstractItemModelTester tester(list.DBGrid1->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const char *file : {"a", "b", "c"})
        list.appendRow({"", file});
    list.show();
    makeCurrent(list, 1);

    // Ctrl+Delete on the grid asks before removing. With either reply, index 1 stays current (c
    // after a removal, b otherwise) and the dialog stays open.
    QTest::keyClick(list.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);

    QCOMPARE(prompter.questions, QStringList{"Delete record?"});
    QCOMPARE(rowsOf(list), rows);
    QCOMPARE(list.currentRow(), 1);
    QVERIFY(list.isVisible());
}

// --- The "File su cui operare" action -------------------------------------

void TestDatabaseDialogs::actionRenumbersOnOk()
{
    // The list shows [File] in file order. "srv:C:\dati\a.fdb" is split at its first colon into
    // host "srv" and file "C:\dati\a.fdb", and "b.fdb" has no host. On OK, [File] is written back
    // with keys 1..n and the other sections are left as they were.
    TestFolder folder;
    TestPrompter prompter;
    folder.writeIni(kTypicalSettings);

    QStringList shownRows;
    // Starts at -2, which currentRow never returns (it gives -1 when no row is current), so a
    // callback that never ran shows up.
    int current = -2;
    answerNextDialog<TDlgOpenFile>([&](TDlgOpenFile &e) {
        shownRows = rowsOf(e);
        current = e.currentRow();
        click(e.OKBtn);
    });
    // The action runs with no parent window, and guarded must report that it finished without
    // error.
    QVERIFY(guarded([] { runDatabaseListDialog(nullptr); }));

    QCOMPARE(shownRows, (QStringList{"srv|C:\\dati\\a.fdb", "|b.fdb"}));
    QCOMPARE(current, 1);
    const ProfileFile ini(folder.iniPath());
    QCOMPARE(ini.sectionLines("File"), (QStringList{"1=srv:C:\\dati\\a.fdb", "2=b.fdb"}));
    QCOMPARE(ini.sectionLines("Config"), QStringList{"Database=cfg.fdb"});
    QCOMPARE(ini.sectionLines("Generale"), QStringList{"PeriodoSalvataggio=2"});
    QVERIFY(prompter.all.isEmpty());
}

void TestDatabaseDialogs::actionWritesEveryFormBack()
{
    TestFolder folder;
    TestPrompter prompter;
    // Entries in several stored forms: "\\srv\C:\..." and "srv@C:\..." are both written back as
    // "srv:C:\...". A share with no path, an "@" inside the path, an empty value, "srv:" and a
    // one-letter host are written back as they were read.
    folder.writeIni("[File]\r\n"
                      "a=\\\\srv\\C:\\dati\\x.fdb\r\n"
                      "b=srv@C:\\dati\\x.fdb\r\n"
                      "c=\\\\senzapercorso\r\n"
                      "d=srv:C:\\dati\\a@b.fdb\r\n"
                      "e=\r\n"
                      "f=srv:\r\n"
                      "g=a:C:\\x.fdb\r\n");

    QStringList messagesBeforeList;
    answerNextDialog<TDlgOpenFile>([&](TDlgOpenFile &e) {
        messagesBeforeList = prompter.all;
        click(e.OKBtn);
    });
    QVERIFY(guarded([] { runDatabaseListDialog(nullptr); }));

    // Exactly one "Errore" message, shown before the list appears. The check at the end proves
    // that nothing more is shown while the list is open or while it is saved.
    QCOMPARE(messagesBeforeList, QStringList{"Errore"});
    QCOMPARE(ProfileFile(folder.iniPath()).sectionLines("File"),
             (QStringList{"1=srv:C:\\dati\\x.fdb", "2=srv:C:\\dati\\x.fdb", "3=\\\\senzapercorso",
                          "4=srv:C:\\dati\\a@b.fdb", "5=", "6=srv:", "7=a:C:\\x.fdb"}));
    QCOMPARE(prompter.all, QStringList{"Errore"});
}

void TestDatabaseDialogs::actionRemovesSecondOfThree()
{
    TestFolder folder;
    TestPrompter prompter;
    // Removing the middle of three entries leaves the last one under key 2.
    folder.writeIni("[File]\r\n1=uno.fdb\r\n2=srv:due.fdb\r\n3=tre.fdb\r\n");

    answerNextDialog<TDlgOpenFile>([](TDlgOpenFile &e) {
        makeCurrent(e, 1);
        click(e.SpeedButton2);
        click(e.OKBtn);
    });
    QVERIFY(guarded([] { runDatabaseListDialog(nullptr); }));

    QCOMPARE(ProfileFile(folder.iniPath()).sectionLines("File"), (QStringList{"1=uno.fdb", "2=tre.fdb"}));
}

void TestDatabaseDialogs::actionEmptyListRemovesSection()
{
    TestFolder folder;
    TestPrompter prompter;
    folder.writeIni(kTypicalSettings);

    // Two removals empty the two-entry list. On OK, the whole [File] section goes, header and keys
    // alike, while the others stay.
    answerNextDialog<TDlgOpenFile>([](TDlgOpenFile &e) {
        click(e.SpeedButton2);
        click(e.SpeedButton2);
        click(e.OKBtn);
    });
    QVERIFY(guarded([] { runDatabaseListDialog(nullptr); }));

    const QByteArray after = folder.readIni();
    QVERIFY2(!after.contains("[File]"), after.constData());
    QVERIFY(!after.contains("db1"));
    const ProfileFile ini(folder.iniPath());
    QCOMPARE(ini.sectionLines("Config"), QStringList{"Database=cfg.fdb"});
    QCOMPARE(ini.sectionLines("Generale"), QStringList{"PeriodoSalvataggio=2"});
    QVERIFY(prompter.all.isEmpty());
}

void TestDatabaseDialogs::actionCancelLeavesFileAlone()
{
    TestFolder folder;
    TestPrompter prompter;
    folder.writeIni(kTypicalSettings);

    // An addition and a removal followed by a plain close must leave the file unchanged byte for
    // byte.
    answerNextDialog<TDlgOpenFile>([](TDlgOpenFile &e) {
        addThroughLocationDialog(e, QStringLiteral("srv"), QStringLiteral("nuovo.fdb"));
        makeCurrent(e, 0);
        click(e.SpeedButton2);
        e.close();
    });
    QVERIFY(guarded([] { runDatabaseListDialog(nullptr); }));

    QCOMPARE(folder.readIni(), kTypicalSettings);
    QVERIFY(prompter.all.isEmpty());
}

void TestDatabaseDialogs::actionKeepsAnotherProgramsSave()
{
    // While the list is open, another program saves [File] without b.fdb and
    // with d.fdb; the user removes a.fdb and adds e.fdb. The save keeps both.
    TestFolder folder;
    TestPrompter prompter;
    folder.writeIni("[File]\r\n1=a.fdb\r\n2=b.fdb\r\n3=c.fdb\r\n[Generale]\r\nIVA=10\r\n");

    answerNextDialog<TDlgOpenFile>([&](TDlgOpenFile &e) {
        // The user's list is a, b, c and becomes b, c, e. Saving drops b, which the file no longer
        // holds, keeps the user's order for c and e, and puts the other program's new d after
        // them: 1=c.fdb, 2=e.fdb, 3=d.fdb.
        ProfileFile(folder.iniPath()).replaceSection("File", {{"1", "a.fdb"}, {"2", "c.fdb"}, {"3", "d.fdb"}});
        makeCurrent(e, 0);
        click(e.SpeedButton2);
        addThroughLocationDialog(e, QString(), QStringLiteral("e.fdb"));
        click(e.OKBtn);
    });
    QVERIFY(guarded([] { runDatabaseListDialog(nullptr); }));

    const ProfileFile ini(folder.iniPath());
    QCOMPARE(ini.sectionLines("File"), (QStringList{"1=c.fdb", "2=e.fdb", "3=d.fdb"}));
    QCOMPARE(ini.sectionLines("Generale"), QStringList{"IVA=10"});
    QVERIFY(prompter.all.isEmpty());
}

QTEST_MAIN(TestDatabaseDialogs)
#include "test_databasedialogs.moc"
