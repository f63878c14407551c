// The settings dialog on a real settings object and a real Tolm.ini: what it
// shows, what OK stores and saves, what Cancel leaves alone, the typing
// limits, the folder browser, the two actions it starts and a failing save.
#include "dialogs/TConfigDlg.h"

#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Today.h"
#include "platform/TolmError.h"
#include "settings/TConfigurazione.h"
#include "support/Immutable.h"
#include "support/TestFolder.h"
// GCC 12 sees a false "maybe uninitialized" in the optional<QString> queues.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "support/TestPrompter.h"
#pragma GCC diagnostic pop

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <memory>

namespace {

// A folder as the settings hold and show it: with the platform's separators.
QString native(const char *folder)
{
    // On Windows "/srv/export" becomes "\srv\export"; elsewhere the text is unchanged. Expected
    // values go through it because the settings store the folder in converted form.
    return QDir::toNativeSeparators(QString::fromUtf8(folder));
}

// Every setting the dialog edits, and the export folder, as one text list.
QStringList snapshot(const TConfigurazione &c)
{
    // The order is fixed so that two snapshots can be compared entry by entry. The save folder and
    // the export folder are separate entries, so a change of folder moves two of them.
    return {QString::number(c.FPeriodoSalvataggio), c.CartellaSalvataggio(), c.CreaSottocartelle() ? "1" : "0",
            c.CartellaEsportazione(), c.FEstensioneTXT ? "1" : "0", c.FAttivita, c.FRegistro, c.FSettore,
            c.FContoDare, c.FContoAvere, c.FSettoreBollo, c.FContoDareBollo, c.FContoAvereBollo, c.FIVA,
            c.FInapplicabilita, c.FVoceIva, c.FInapplicabilitaBollo, c.FVoceIvaBollo, c.FDistinta ? "1" : "0"};
}

// Select-all plus Delete empties the edit, and keyClicks then types character by character, so the
// new text meets the same limits as a user's typing instead of being set outright.
void retype(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

} // namespace

// Each test slot gets a new test folder and prompter from init() and drops them in cleanup().
// Tests that need the dialog on settings call open(), which replaces any earlier settings and
// dialog.
class TestConfigDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsAndCaptions();
    void showsTheSettings();
    void okWithoutChangeRewritesAllKeys();
    void listCheckBox();
    void okStoresEachControl_data();
    void okStoresEachControl();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void exportFolderAfterOk_data();
    void exportFolderAfterOk();
    void storedPeriodOutOfRange();
    void activityTypedOutsideItems();
    void typingLimits_data();
    void typingLimits();
    void pasteKeepsToLimits();
    void storedValuesShowWholeAndCannotGrow();
    void failedSaveKeepsDialogOpen();
    void lockedFolderSavesInPlace();
    void folderBrowser_data();
    void folderBrowser();
    void actionButtons_data();
    void actionButtons();

private:
    // Writes Tolm.ini, loads the settings and shows the dialog on them.
    void open(const QByteArray &ini);
    QString readGenerale(const QString &key) const;

    std::unique_ptr<TestFolder> folder;
    std::unique_ptr<TestPrompter> prompter;
    std::unique_ptr<TConfigurazione> config;
    std::unique_ptr<TConfigDlg> dialog;
};

void TestConfigDlg::init()
{
    folder = std::make_unique<TestFolder>();
    prompter = std::make_unique<TestPrompter>();
    // A fixed day, 6 November 2025, makes the dated subfolder "061125"; cleanup() sets a null date
    // back.
    setToday(QDate(2025, 11, 6));
}

void TestConfigDlg::cleanup()
{
    // The dialog goes first because it holds a raw pointer to the settings; dropping the prompter
    // clears the current prompter.
    dialog.reset();
    config.reset();
    prompter.reset();
    folder.reset();
    setToday(QDate());
}

void TestConfigDlg::open(const QByteArray &ini)
{
    // The file is written before the settings are built, since building them loads Tolm.ini.
    // Config is set before show(), and the tests read the loaded values from the controls right
    // after.
    folder->writeIni(ini);
    config = std::make_unique<TConfigurazione>();
    dialog = std::make_unique<TConfigDlg>();
    dialog->Config = config.get();
    dialog->show();
}

QString TestConfigDlg::readGenerale(const QString &key) const
{
    // The "<absent>" fallback tells a missing key apart from one saved with an empty value.
    return ProfileFile(folder->iniPath()).readString(QStringLiteral("Generale"), key, QStringLiteral("<absent>"));
}

void TestConfigDlg::controlsAndCaptions()
{
    // The dialog is built without settings and never shown, so only its fixed layout and texts are
    // checked.
    TConfigDlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Configurazione"));
    // winId() creates the native window, so windowHandle() is not null and its title can be
    // compared.
    dlg.winId();
    QCOMPARE(dlg.windowHandle()->title(), QStringLiteral("Configurazione"));
    QCOMPARE(dlg.size(), QSize(346, 291));
    // Equal minimum and maximum sizes keep the dialog at 346 by 291.
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());

    // Every control is inside the client area and the labels name them.
    const QHash<QString, QString> labels = {
        {"ComboBoxPeriodo", "Periodo Esportazione Predefinito"},
        {"EditFolder", "Destinazione"},
        {"ComboAttivita", "Attività"},
        {"ComboRegistro", "Registro"},
        {"SpeedButton2", "Sezionali"},
        {"EditIVA", "Aliq. Iva"},
        {"EditInapplicabilita", "Tit. Inapplicabilità"},
        {"EditVoceIva", "Voce Iva"},
        {"EditSettore", "Settore"},
        {"EditCD", "Conto Dare"},
        {"EditCA", "Conto Avere"},
        {"EditInapplicabilitaBollo", "Tit. Inapplicabilità Bollo"},
        {"EditVoceIvaBollo", "Voce Iva Bollo"},
        {"EditSettoreBollo", "Settore Bollo"},
        {"EditCDBollo", "C. Dare Bollo"},
        {"EditCABollo", "C. Avere Bollo"},
    };
    QHash<QString, QString> found;
    // Each label must have a buddy, and the collected map must equal the table exactly, so a label
    // without a control, a renamed control or a changed text fails.
    for (QLabel *label : dlg.findChildren<QLabel *>()) {
        QVERIFY(label->buddy());
        found.insert(label->buddy()->objectName(), label->text());
    }
    QCOMPARE(found, labels);

    const QHash<QString, QString> captions = {
        {"SpeedButton7", "..."},
        {"SpeedButton1", "File su cui operare"},
        {"SpeedButton2", "..."},
        {"CheckBoxSottocartelle", "Crea Sottocartelle Periodo"},
        {"CheckBoxEstensionetxt", "Aggiungi estensione txt ai file"},
        {"CheckBoxDistinta", "Distinta PDF delle fatture esportate"},
        {"CancelBtn", "Cancel"},
        {"OKBtn", "OK"},
    };
    for (auto it = captions.begin(); it != captions.end(); ++it) {
        auto *button = dlg.findChild<QAbstractButton *>(it.key());
        QVERIFY2(button, qPrintable(it.key()));
        QCOMPARE(button->text(), it.value());
    }
    QCOMPARE(dlg.SpeedButton1->toolTip(), QStringLiteral("Imposta database per sezionale"));
    QVERIFY(dlg.OKBtn->isDefault());

    // The geometry of direct children is in the dialog's own coordinates, so the client area
    // starts at (0, 0).
    const QRect client(QPoint(0, 0), dlg.size());
    for (QWidget *child : dlg.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        QVERIFY2(client.contains(child->geometry()), qPrintable(child->objectName()));

    auto items = [](QComboBox *combo) {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i);
        return list;
    };
    QCOMPARE(items(dlg.ComboBoxPeriodo),
             (QStringList{"Giorno Corrente", "Settimana Corrente", "Mese Corrente", "Anno Corrente",
                          "Giorno Precedente", "Settimana Precedente", "Mese Precedente"}));
    QVERIFY(!dlg.ComboBoxPeriodo->isEditable());
    QCOMPARE(items(dlg.ComboAttivita), (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8"}));
    // The activity and register combos are editable, so values outside their items can be typed,
    // as activityTypedOutsideItems shows for "12".
    QVERIFY(dlg.ComboAttivita->isEditable());
    QCOMPARE(items(dlg.ComboRegistro), (QStringList{"A", "E", "F"}));
    QVERIFY(dlg.ComboRegistro->isEditable());
}

void TestConfigDlg::showsTheSettings()
{
    open("[Generale]\n"
         "PeriodoSalvataggio=5\nCartellaSalvataggio=/srv/export\nCreaSottocartelle=0\nEstensioneTXT=1\n"
         "Attivita=3\nRegistro=E\nSettore=101\nContoDare=110100\nContoAvere=410100\n"
         "SettoreBollo=102\nContoDareBollo=110200\nContoAvereBollo=410200\n"
         "IVA=10\nInapplicabilita=N1\nVoceIva=V1\nInapplicabilitaBollo=N2\nVoceIvaBollo=V2\n");
    QCOMPARE(dialog->EditFolder->text(), native("/srv/export"));
    // PeriodoSalvataggio=5 selects index 5, "Giorno Precedente".
    QCOMPARE(dialog->ComboBoxPeriodo->currentIndex(), 5);
    QVERIFY(!dialog->CheckBoxSottocartelle->isChecked());
    QVERIFY(dialog->CheckBoxEstensionetxt->isChecked());
    QCOMPARE(dialog->ComboAttivita->currentText(), QStringLiteral("3"));
    QCOMPARE(dialog->ComboRegistro->currentText(), QStringLiteral("E"));
    const QList<QPair<QLineEdit *, const char *>> edits = {
        {dialog->EditSettore, "101"},          {dialog->EditCD, "110100"},
        {dialog->EditCA, "410100"},            {dialog->EditSettoreBollo, "102"},
        {dialog->EditCDBollo, "110200"},       {dialog->EditCABollo, "410200"},
        {dialog->EditIVA, "10"},               {dialog->EditInapplicabilita, "N1"},
        {dialog->EditVoceIva, "V1"},           {dialog->EditInapplicabilitaBollo, "N2"},
        {dialog->EditVoceIvaBollo, "V2"},
    };
    for (const auto &[edit, text] : edits)
        QCOMPARE(edit->text(), QLatin1String(text));
}

void TestConfigDlg::okWithoutChangeRewritesAllKeys()
{
    const QString out = folder->filePath("out");
    // ContoDare=12345678 is longer than the edit's six-digit limit; the other sections must come
    // back untouched after the save.
    open("[Config]\nfile=/db/config.fdb\n[File]\ndb1=/db/a.fdb\n[AssSezionale]\nAA=1\n"
         "[Generale]\nPeriodoSalvataggio=2\nCartellaSalvataggio=" + out.toUtf8() + "\nContoDare=12345678\n");
    const QStringList before = snapshot(*config);

    QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // Clicking OK with nothing edited must leave every setting as loaded, the over-long account
    // included.
    QCOMPARE(snapshot(*config), before);

    const ProfileFile ini(folder->iniPath());
    // Keys already in the file keep their place, and the rest follow in the save's fixed order.
    // ContoDareBollo was absent, so it took ContoDare's value at load and is now written out.
    // Defaults such as IVA=22 and Distinta=1 are written too.
    QCOMPARE(ini.sectionLines(QStringLiteral("Generale")),
             (QStringList{"PeriodoSalvataggio=2", "CartellaSalvataggio=" + QDir::toNativeSeparators(out), "ContoDare=12345678",
                          "CreaSottocartelle=1", "EstensioneTXT=0", "Attivita=0", "Registro=A", "Settore=",
                          "ContoAvere=", "SettoreBollo=", "ContoDareBollo=12345678", "ContoAvereBollo=", "IVA=22",
                          "Inapplicabilita=", "VoceIva=", "InapplicabilitaBollo=", "VoceIvaBollo=", "Distinta=1"}));
    QCOMPARE(ini.sectionLines(QStringLiteral("Config")), QStringList{"file=/db/config.fdb"});
    QCOMPARE(ini.sectionLines(QStringLiteral("File")), QStringList{"db1=/db/a.fdb"});
    QCOMPARE(ini.sectionLines(QStringLiteral("AssSezionale")), QStringList{"AA=1"});
}

// "Distinta": ticked while the key is absent; OK stores the box's state.
void TestConfigDlg::listCheckBox()
{
    // CreaSottocartelle=0 gives a [Generale] section that lacks the Distinta key.
    open("[Generale]\nCreaSottocartelle=0\n");
    QVERIFY(dialog->CheckBoxDistinta->isChecked());
    QTest::mouseClick(dialog->CheckBoxDistinta, Qt::LeftButton);
    // Calling accept() directly stores and saves, as the OK click does in the other tests.
    dialog->accept();
    QCOMPARE(readGenerale(QStringLiteral("Distinta")), QStringLiteral("0"));
    QVERIFY(!config->FDistinta);

    // Calling open() again replaces the settings and the dialog, loading the file anew.
    open("[Generale]\nDistinta=0\n");
    QVERIFY(!dialog->CheckBoxDistinta->isChecked());
}

void TestConfigDlg::okStoresEachControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");

    // Each row names the control, the text typed into it and the [Generale] key that must receive
    // it.
    QTest::newRow("EditFolder") << "EditFolder" << "/srv/nuova" << "CartellaSalvataggio";
    QTest::newRow("ComboRegistro") << "ComboRegistro" << "F" << "Registro";
    QTest::newRow("EditIVA") << "EditIVA" << "4" << "IVA";
    QTest::newRow("EditInapplicabilita") << "EditInapplicabilita" << "N3" << "Inapplicabilita";
    QTest::newRow("EditVoceIva") << "EditVoceIva" << "Voce 22" << "VoceIva";
    QTest::newRow("EditSettore") << "EditSettore" << "7" << "Settore";
    QTest::newRow("EditCD") << "EditCD" << "1101" << "ContoDare";
    QTest::newRow("EditCA") << "EditCA" << "4101" << "ContoAvere";
    QTest::newRow("EditInapplicabilitaBollo") << "EditInapplicabilitaBollo" << "N5" << "InapplicabilitaBollo";
    QTest::newRow("EditVoceIvaBollo") << "EditVoceIvaBollo" << "B" << "VoceIvaBollo";
    QTest::newRow("EditSettoreBollo") << "EditSettoreBollo" << "8" << "SettoreBollo";
    QTest::newRow("EditCDBollo") << "EditCDBollo" << "1102" << "ContoDareBollo";
    QTest::newRow("EditCABollo") << "EditCABollo" << "4102" << "ContoAvereBollo";
}

void TestConfigDlg::okStoresEachControl()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, key);

    open("[Generale]\nCreaSottocartelle=0\n");
    QWidget *widget = dialog->findChild<QWidget *>(control);
    QVERIFY(widget);
    auto *edit = qobject_cast<QLineEdit *>(widget);
    // For an editable combo the keystrokes go to its line edit.
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        edit = combo->lineEdit();
    QVERIFY(edit);
    retype(edit, typed);
    const QStringList before = snapshot(*config);

    dialog->accept();
    QVERIFY(!dialog->isVisible());
    // A folder is stored with the platform's separators.
    const QString stored = key == "CartellaSalvataggio" ? QDir::toNativeSeparators(typed) : typed;
    QCOMPARE(readGenerale(key), stored);
    // That setting alone changed; a new folder also gives a new export folder.
    const QStringList after = snapshot(*config);
    int changed = 0;
    for (int i = 0; i < after.size(); ++i)
        changed += after[i] != before[i];
    // A folder change counts twice because the export folder is rebuilt from the new save folder;
    // any other control changes only its own entry.
    QCOMPARE(changed, key == "CartellaSalvataggio" ? 2 : 1);
    // stored is the text as saved, for example "\srv\nuova" on Windows for "/srv/nuova".
    QVERIFY(after.contains(stored));
}

void TestConfigDlg::cancelChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "button";
    QTest::newRow("Escape key") << "escape";
    QTest::newRow("close box") << "close";
}

void TestConfigDlg::cancelChangesNothing()
{
    QFETCH(QString, how);

    open("[Generale]\nPeriodoSalvataggio=1\nCartellaSalvataggio=/srv/out\nCreaSottocartelle=1\n"
         "Attivita=2\nContoDare=110100\n");
    const QByteArray file = folder->readIni();
    const QStringList before = snapshot(*config);

    // Index 6 differs from the stored period 1, so a change that was wrongly kept would show in
    // the snapshot.
    dialog->ComboBoxPeriodo->setCurrentIndex(6);
    // "9" goes to the end of every line edit, the combos' own edits included, so Attivita "2"
    // becomes "29".
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
        QTest::keyClicks(edit, "9");
    QTest::mouseClick(dialog->CheckBoxSottocartelle, Qt::LeftButton);
    QTest::mouseClick(dialog->CheckBoxEstensionetxt, Qt::LeftButton);
    QTest::mouseClick(dialog->CheckBoxDistinta, Qt::LeftButton);
    // These checks show the clicks took effect before the dialog is dismissed.
    QVERIFY(!dialog->CheckBoxSottocartelle->isChecked());
    QCOMPARE(dialog->ComboAttivita->currentText(), QStringLiteral("29"));

    if (how == "button")
        QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    else if (how == "escape")
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
    else
        dialog->close();
    QVERIFY(!dialog->isVisible());
    // All three ways must end as Rejected, with neither the settings nor the file touched.
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(snapshot(*config), before);
    // The comparison is byte by byte, so the file must not even be rewritten with the same
    // content.
    QCOMPARE(folder->readIni(), file);
}

void TestConfigDlg::exportFolderAfterOk_data()
{
    QTest::addColumn<QString>("newFolder");
    QTest::addColumn<bool>("tickBox");
    QTest::addColumn<QString>("exportFolder");

    // The program ends each folder it builds with the platform's separator.
    const QString sep = pathSeparator();
    // With neither the save folder nor the flag changed, the main window's choice "/scelta"
    // survives OK; exportFolderRules checks the same rule on the settings.
    QTest::newRow("nothing changed") << QString() << false << native("/scelta") + sep;
    // Ticking the box rebuilds the folder from /srv/out and the fixed day, giving for example
    // "/srv/out/061125/" on Linux.
    QTest::newRow("box ticked") << QString() << true << native("/srv/out") + sep + "061125" + sep;
    QTest::newRow("folder changed") << "/srv/nuova" << false << native("/srv/nuova") + sep;
    QTest::newRow("both changed") << "/srv/nuova" << true << native("/srv/nuova") + sep + "061125" + sep;
}

void TestConfigDlg::exportFolderAfterOk()
{
    QFETCH(QString, newFolder);
    QFETCH(bool, tickBox);
    QFETCH(QString, exportFolder);

    // The settings and dialog are built by hand rather than with open(), so the main window's
    // choice can be set between loading the settings and showing the dialog.
    folder->writeIni("[Generale]\nCartellaSalvataggio=/srv/out\nCreaSottocartelle=0\n");
    config = std::make_unique<TConfigurazione>();
    // A folder chosen in the main window.
    config->setCartellaEsportazione(QStringLiteral("/scelta"));
    dialog = std::make_unique<TConfigDlg>();
    dialog->Config = config.get();
    dialog->show();

    if (!newFolder.isEmpty())
        retype(dialog->EditFolder, newFolder);
    if (tickBox)
        QTest::mouseClick(dialog->CheckBoxSottocartelle, Qt::LeftButton);
    QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(config->CartellaEsportazione(), exportFolder);
    QCOMPARE(readGenerale("CreaSottocartelle"), tickBox ? "1" : "0");
    // An untouched edit saves the loaded /srv/out again; either way the folder is stored with the
    // platform's separators.
    QCOMPARE(readGenerale("CartellaSalvataggio"), native(newFolder.isEmpty() ? "/srv/out" : qPrintable(newFolder)));
}

void TestConfigDlg::storedPeriodOutOfRange()
{
    open("[Generale]\nPeriodoSalvataggio=9\n");
    // Only seven periods exist, so the stored 9 leaves no item selected.
    QCOMPARE(dialog->ComboBoxPeriodo->currentIndex(), -1);
    QCOMPARE(dialog->ComboBoxPeriodo->currentText(), QString());
    dialog->accept();
    // With nothing selected, the index -1 is stored and saved as it is.
    QCOMPARE(config->FPeriodoSalvataggio, -1);
    QCOMPARE(readGenerale("PeriodoSalvataggio"), QStringLiteral("-1"));
}

void TestConfigDlg::activityTypedOutsideItems()
{
    open("[Generale]\nAttivita=3\n");
    retype(dialog->ComboAttivita->lineEdit(), QStringLiteral("12"));
    // Tab takes focus away from the edit. The item count staying at 9 shows "12" was not added to
    // the list, yet it is still stored and saved.
    QTest::keyClick(dialog->ComboAttivita->lineEdit(), Qt::Key_Tab);
    QCOMPARE(dialog->ComboAttivita->count(), 9);
    dialog->accept();
    QCOMPARE(config->FAttivita, QStringLiteral("12"));
    QCOMPARE(readGenerale("Attivita"), QStringLiteral("12"));
}

void TestConfigDlg::typingLimits_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    // Each row types into an empty edit and gives the text that must remain. For example, "x104"
    // becomes "10" because the letter is refused and the third digit exceeds the limit.
    QTest::newRow("account stops at 6") << "EditCD" << "1234567" << "123456";
    QTest::newRow("account refuses letters") << "EditCABollo" << "1a2-b3 " << "123";
    QTest::newRow("sector stops at 3") << "EditSettoreBollo" << "98765" << "987";
    QTest::newRow("VAT rate: 2 digits") << "EditIVA" << "x104" << "10";
    QTest::newRow("exemption: 2 of anything") << "EditInapplicabilitaBollo" << "N2x" << "N2";
    QTest::newRow("VAT item: no limit") << "EditVoceIva" << "Voce iva 22% esente" << "Voce iva 22% esente";
    QTest::newRow("folder: no limit") << "EditFolder" << "/a/very/long/path/of/folders" << "/a/very/long/path/of/folders";
}

void TestConfigDlg::typingLimits()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    // The empty keys make each edit start empty; IVA would otherwise default to 22. The stamp-duty
    // edits, whose keys are absent, take these fee values, so EditCABollo starts from the empty
    // ContoAvere.
    open("[Generale]\nCartellaSalvataggio=\nSettore=\nContoDare=\nContoAvere=\nIVA=\n");
    auto *edit = dialog->findChild<QLineEdit *>(control);
    QVERIFY(edit);
    retype(edit, typed);
    QCOMPARE(edit->text(), shown);
}

void TestConfigDlg::pasteKeepsToLimits()
{
    open("[Generale]\nContoDare=12\nSettore=\n");
    QApplication::clipboard()->setText(QStringLiteral("345678901"));
    QTest::keyClick(dialog->EditCD, Qt::Key_V, Qt::ControlModifier);
    // The paste is cut at six digits: "12" plus "3456".
    QCOMPARE(dialog->EditCD->text(), QStringLiteral("123456"));

    QApplication::clipboard()->setText(QStringLiteral("1b"));
    QTest::keyClick(dialog->EditSettore, Qt::Key_V, Qt::ControlModifier);
    // A paste that contains a letter is refused whole, leaving the edit empty.
    QCOMPARE(dialog->EditSettore->text(), QString());
}

void TestConfigDlg::storedValuesShowWholeAndCannotGrow()
{
    open("[Generale]\nContoDare=12345678\nSettore=1A\n");
    QLineEdit *edit = dialog->EditCD;
    QCOMPARE(edit->text(), QStringLiteral("12345678"));
    // Digits-only edits show what was stored, letters included.
    QCOMPARE(dialog->EditSettore->text(), QStringLiteral("1A"));

    edit->end(false);
    QTest::keyClick(edit, '9');
    // At eight characters, past the six-digit limit, a typed digit is refused.
    QCOMPARE(edit->text(), QStringLiteral("12345678"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, '9');
    // Seven characters are still past the limit, so the edit stays at "1234567".
    QCOMPARE(edit->text(), QStringLiteral("1234567"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, '9');
    // Two more deletions leave "12345", five characters, so "9" fits.
    QCOMPARE(edit->text(), QStringLiteral("123459"));
    // Typing over a selection does not lengthen it.
    edit->setText(QStringLiteral("12345678"));
    edit->setSelection(2, 2);
    QTest::keyClick(edit, '0');
    // Replacing the two selected characters with one shortens the text from eight to seven
    // characters, so the key is accepted.
    QCOMPARE(edit->text(), QStringLiteral("1205678"));

    dialog->accept();
    QCOMPARE(readGenerale("ContoDare"), QStringLiteral("1205678"));
    // Both values are saved as shown: the edited account and the stored "1A" that nobody touched.
    QCOMPARE(readGenerale("Settore"), QStringLiteral("1A"));
}

void TestConfigDlg::failedSaveKeepsDialogOpen()
{
#ifdef Q_OS_WIN
    QSKIP("not on this platform: the lock is chattr's immutable flag, which only Linux file systems have");
#endif
    open("[Generale]\nAttivita=1\n");
    retype(dialog->ComboAttivita->lineEdit(), QStringLiteral("5"));
    const QByteArray file = folder->readIni();
    {
        // The lock lasts until the end of this block and makes the write fail.
        Immutable locked(folder->iniPath());
        QVERIFY(locked.ok());
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
        // The dialog stays open and keeps the typed value, which the second OK below saves.
        QVERIFY(dialog->isVisible());
        // The error reaches the prompter once, with the settings file's path and a final full
        // stop.
        QCOMPARE(prompter->errors, QStringList{"Unable to write to " + settingsFilePath() + "."});
        QCOMPARE(dialog->ComboAttivita->currentText(), QStringLiteral("5"));
        // The settings hold the new values already.
        QCOMPARE(config->FAttivita, QStringLiteral("5"));
    }
    // After the failure the file is byte for byte what open() wrote.
    QCOMPARE(folder->readIni(), file);

    // OK again retries the save.
    QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(readGenerale("Attivita"), QStringLiteral("5"));
}

void TestConfigDlg::lockedFolderSavesInPlace()
{
#ifdef Q_OS_WIN
    QSKIP("not on this platform: the lock is chattr's immutable flag, which only Linux file systems have");
#endif
    // A folder that lets the office edit Tolm.ini but create no file.
    open("[Config]\nfile=/db/c.fdb\n[Generale]\nAttivita=1\n");
    retype(dialog->ComboAttivita->lineEdit(), QStringLiteral("5"));
    // The inode is read before the save so it can be compared afterwards. The same inode means the
    // file was rewritten in place, not replaced by a new one.
    const quint64 inode = inodeOf(folder->iniPath());
    {
        // Here the folder, not the file, is locked: Tolm.ini can be written, but no file can be
        // created beside it.
        Immutable locked(folder->path());
        QVERIFY(locked.ok());
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(prompter->errors, QStringList());
    }
    QCOMPARE(inodeOf(folder->iniPath()), inode);
    QCOMPARE(readGenerale("Attivita"), QStringLiteral("5"));
    QVERIFY(folder->readIni().startsWith("[Config]\nfile=/db/c.fdb\n[Generale]\nAttivita=5\n"));
    // No lock file or other leftover is created in the locked folder.
    QCOMPARE(QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Tolm.ini"});
}

void TestConfigDlg::folderBrowser_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void TestConfigDlg::folderBrowser()
{
    QFETCH(bool, confirmed);

    open("[Generale]\nCartellaSalvataggio=/srv/out\n");
    // The queued answer is what the folder browser returns for the next request; an empty optional
    // acts as a cancel.
    if (confirmed)
        prompter->folderAnswers.push_back(QStringLiteral("/srv/scelta"));
    else
        prompter->folderAnswers.push_back(std::nullopt);
    QTest::mouseClick(dialog->SpeedButton7, Qt::LeftButton);
    // The browser opens at the folder shown in the edit.
    QCOMPARE(prompter->folderStarts, QStringList{native("/srv/out")});
    // A confirmed choice is shown as returned, without separator conversion; a cancel leaves the
    // edit as it was.
    QCOMPARE(dialog->EditFolder->text(), confirmed ? "/srv/scelta" : native("/srv/out"));

    // The choice reaches the settings only through OK.
    QCOMPARE(config->CartellaSalvataggio(), native("/srv/out"));
    // Rejecting drops the choice, so the stored folder never changes.
    dialog->reject();
    QCOMPARE(config->CartellaSalvataggio(), native("/srv/out"));
}

void TestConfigDlg::actionButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("fails");
    QTest::newRow("database list") << "SpeedButton1" << false;
    QTest::newRow("database list failing") << "SpeedButton1" << true;
    QTest::newRow("association") << "SpeedButton2" << false;
    QTest::newRow("association failing") << "SpeedButton2" << true;
}

void TestConfigDlg::actionButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, fails);

    open("[AssSezionale]\nAA=1\n[Generale]\nAttivita=1\n");
    QStringList ran;
    // Each action writes its own section at once, as the real ones do.
    auto action = [&](const QString &name, const QString &section) {
        return [&, name, section] {
            ran << name;
            ProfileFile(settingsFilePath()).writeString(section, QStringLiteral("BB"), QStringLiteral("2"));
            // The dialog shows this message with a full stop appended: "Unable to write to x.".
            if (fails)
                throw TolmError(QStringLiteral("Unable to write to x"));
        };
    };
    // The two members take any callable, so the real actions are replaced for this test.
    dialog->databaseListAction = action(QStringLiteral("SpeedButton1"), QStringLiteral("File"));
    dialog->associationAction = action(QStringLiteral("SpeedButton2"), QStringLiteral("AssSezionale"));

    QTest::mouseClick(dialog->findChild<QToolButton *>(button), Qt::LeftButton);
    // Only the clicked button's action ran, and only once.
    QCOMPARE(ran, QStringList{button});
    QCOMPARE(prompter->errors, fails ? QStringList{"Unable to write to x."} : QStringList());
    // Whether the action succeeds or fails, the dialog stays open afterwards.
    QVERIFY(dialog->isVisible());

    // Cancel afterwards leaves the action's write in place.
    const QByteArray written = folder->readIni();
    retype(dialog->ComboAttivita->lineEdit(), QStringLiteral("4"));
    dialog->reject();
    // The action wrote straight to the file, so rejecting the dialog afterwards neither undoes
    // that write nor saves the retyped activity.
    QCOMPARE(folder->readIni(), written);
    QCOMPARE(ProfileFile(folder->iniPath()).readString(button == "SpeedButton1" ? "File" : "AssSezionale", "BB", ""),
             QStringLiteral("2"));
}

QTEST_MAIN(TestConfigDlg)
#include "test_configdlg.moc"
