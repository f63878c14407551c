// The main window end to end: real buttons clicked on the offscreen platform,
// a real data module started on its own program folder, real Firebird
// databases (embedded engine) and the export file read back from disk.
#include "app/ProgramSetup.h"
#include "app/TFormMain.h"
#include "data/TDataModule1.h"
#include "firebird/IBDatabase.h"
#include "models/GridColumns.h"
#include "prompts/ErrorReport.h"
#include "platform/Today.h"
#include "dialogs/TConfigDlg.h"
#include "settings/TConfigurazione.h"
#include "support/DataModuleStart.h"
#include "support/ExportSamples.h"
#include "support/FbFixture.h"
#include "support/Immutable.h"
#include "support/NextDialog.h"
#include "support/Peer.h"
#include "support/ShortOfMemory.h"
#include "support/TestFolder.h"
#include "support/TestProgram.h"
// GCC 12 sees a false "maybe uninitialized" in the optional<QString> queues.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "support/TestPrompter.h"
#pragma GCC diagnostic pop

#include <QAbstractItemModelTester>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTableView>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

using FbFixture::Invoice;
using FbFixture::invoice;

namespace {

// Drives the program's main window end to end, one scenario per test slot. initTestCase builds
// three Firebird databases once in a temporary folder that every slot shares: a configuration
// database with two headings, one with no headings, and a patients database holding invoices from
// January to April. Each slot builds its own Program, which writes Tolm.ini into a fresh program
// folder and starts the data module and the window. The slot then clicks real controls, feeds
// answers through the prompter's queues, and compares the grid, the labels, the prompts and the
// files on disk. init and cleanup reset the shared state around each slot.
const QString kExportFile = QStringLiteral("EsportazioneVelmora - Sezionale1.csv");
// The yes/no question asked when the grid holds an invoice without a tax code. A test answers it
// by queueing a bool in prompter.yesNoAnswers before it clicks Esporta.
const QString kQuestion = QStringLiteral("ci sono uno o più CF mancanti. Continuare con l'esportazione?");
const QString kDone = QStringLiteral("Esportazione Terminata");
// The journal's title line, written after the byte-order mark. With two invoices exported the
// journal holds three CRLF-ended lines: the titles and one line per invoice.
const QString kJournalTitles = QStringLiteral("Intestazione;Sezionale;Anno;Numero;Apice;Data;Totale;File;Esportata il");
// The marks of invoices exported before: the same total, another total.
const QString kLightBlue = QStringLiteral("#add8e6");
// The mark used when the journal holds the invoice with a total other than the current one.
// totalChangedAfterExport expects it after the amount changes from 100 to 120.
const QString kViolet = QStringLiteral("#b080ff");

// The question asked before invoices found in the journal are exported again. For example,
// alreadyExported(2) gives "2 fatture sono già state esportate. Esportarle di nuovo?".
QString alreadyExported(int invoices)
{
    return QStringLiteral("%1 fatture sono già state esportate. Esportarle di nuovo?").arg(invoices);
}

using ExportSamples::kHeader;

// The accounting codes of the export tests.
const QString kCodes = accountingCodeLines();

// A program started on its own folder: Tolm.ini naming the databases, the
// data module, then the main window, as the program starts them. The export
// folder is <program folder>/out unless `generale` names another one.
// `encode` gives the file's bytes from its text (default: UTF-8).
struct Program : TestProgram
{
    // Builds the settings text from the configuration database, the list of patient databases and
    // a fixed tail. The tail maps heading 01 to sezionale 1, turns subfolders off and sets the
    // saving folder to outFolder(). `generale` is appended directly after that line, so plain key
    // lines in it belong to [Generale]. start is called before openWindow, in the same order the
    // program uses.
    Program(const QString &config, const QStringList &patients, const QString &generale,
            const std::function<QByteArray(const QString &)> &encode = {})
    {
        QByteArray ini;
        // A null config leaves ini empty. startWithoutSettingsFile relies on this and expects no
        // Tolm.ini to exist afterwards.
        if (!config.isNull()) {
            ini = settingsFileText(
                config, patients,
                QStringLiteral("[AssSezionale]\n01=1\n[Generale]\nCreaSottocartelle=0\nCartellaSalvataggio=%1\n")
                        .arg(outFolder())
                    + generale);
            // encode receives the UTF-8 text decoded back to a QString, so it can re-encode it
            // freely. unicodeSettingsFile uses this to re-encode as UTF-16 LE with CRLF line ends.
            if (encode)
                ini = encode(QString::fromUtf8(ini));
        }
        start(ini);
        openWindow();
    }
    QString outFolder() const { return folder.filePath(QStringLiteral("out")); }
    // Valid only while the export folder is still outFolder(). chooseExportFolder builds its own
    // path once another folder has been chosen.
    QString exportFile() const { return outFolder() + QLatin1Char('/') + kExportFile; }
    // The journal lives in the program folder, not in the export folder.
    QString journal() const { return folder.filePath(QStringLiteral("TolmRegistro.csv")); }
    // The Data column's tooltip, which holds the "Esportata il …" text for invoices found in the
    // journal.
    QString dataTip(int row) const
    {
        return window->DBGrid1->model()->index(row, InvoiceTable::ColData).data(Qt::ToolTipRole).toString();
    }
    void show()
    {
        window->show();
        // Clicks and pixel grabs need an exposed window, so every slot that clicks or grabs calls
        // show first.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void extract(QDate from, QDate to)
    {
        // Both dates are set before the click, so the read uses exactly this period.
        window->DateTimePickerDal->setDate(from);
        window->DateTimePickerAl->setDate(to);
        clickAndWait(window->Button1);
    }
    // Clicks "Estrai Dati" (or another button) and waits until a read it
    // started has ended and its invoices are in the grid.
    void clickAndWait(QWidget *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        waitForRead();
    }
    void waitForRead()
    {
        // QTRY keeps the event loop running while it polls, so the read can progress and end. It
        // fails the slot after 60 s.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isReading(), 60000);
    }
    int gridRows() const { return window->DBGrid1->model()->rowCount(); }
    // Clicks the cell, so that it becomes current and selected; an invalid
    // index when the window could not be made active.
    QModelIndex clickCell(int row, int column)
    {
        TFormMain &w = *window;
        // Activating the window first lets the selection paint in the Active palette that the
        // colour checks compare against.
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w))
            return {};
        w.DBGrid1->setFocus();
        const QModelIndex cell = w.DBGrid1->model()->index(row, column);
        w.DBGrid1->scrollTo(cell);
        // The cell is scrolled into view first, so the centre of its visual rectangle lies inside
        // the viewport when the click lands.
        QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, w.DBGrid1->visualRect(cell).center());
        return cell;
    }
    // The colour painted beside the cell's text (right of it, or left of it
    // where the text stands on the right), inside the focus frame.
    QString paintedColour(const QModelIndex &cell) const
    {
        const QRect rect = window->DBGrid1->visualRect(cell);
        // Picks the side away from the text. For a left-aligned cell spanning x 0 to 99, the probe
        // is at x 95. For a right-aligned cell it is at x 4.
        const bool textOnTheRight = cell.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
        const QPoint probe(textOnTheRight ? rect.left() + 4 : rect.right() - 4, rect.center().y());
        // The grab is in device pixels, so the probe is scaled. At ratio 2, the point (95, 10) is
        // read at pixel (190, 20).
        const QImage pixels = window->DBGrid1->viewport()->grab().toImage();
        const qreal scale = pixels.devicePixelRatio();
        return pixels.pixelColor(QPoint(int(probe.x() * scale), int(probe.y() * scale))).name();
    }
    // The background of each cell of a column; "none" where it has none of
    // its own.
    QStringList colours(int column) const
    {
        QStringList colours;
        const QAbstractItemModel *model = window->DBGrid1->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QVariant colour = model->index(row, column).data(Qt::BackgroundRole);
            // An invalid BackgroundRole value becomes "none", which keeps "no colour of its own"
            // apart from an explicit white "#ffffff".
            colours << (colour.isValid() ? colour.value<QColor>().name() : QStringLiteral("none"));
        }
        return colours;
    }
    QStringList cfColours() const { return colours(InvoiceTable::ColCf); }
    QStringList dataColours() const { return colours(InvoiceTable::ColData); }
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Every database built by initTestCase, and every extra file a slot creates with path(), lives
    // under this folder. QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir m_dir{QStringLiteral("/tmp/tolm-mainwindow-XXXXXX")};
    // The three database paths, filled in by initTestCase and passed to each Program as the
    // configuration and patient databases.
    QString m_config, m_noHeadings, m_patients;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The expected bytes of the export file for the January and February periods, compared whole
    // against what the program writes.
    static QByteArray januaryFile();
    static QByteArray februaryFile();

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowAtStart();
    void startWithoutSettingsFile();
    void defaultPeriod_data();
    void defaultPeriod();
    void noHeadings();
    void headingWithoutSezionale();
    void extractAndExport_data();
    void extractAndExport();
    void unreachableSecondDatabase();
    void headingChangeEmptiesGrid();
    void settingsDialogEmptiesGrid_data();
    void settingsDialogEmptiesGrid();
    void chooseExportFolder();
    void exportFolderCannotBeCreated();
    void exportCaptionOpensTheFolder();
    void unicodeSettingsFile();
    void dateChangeEmptiesGrid_data();
    void dateChangeEmptiesGrid();
    void taxCodeCellKeepsItsColourWhenSelected_data();
    void taxCodeCellKeepsItsColourWhenSelected();
    void columnsFitTheirTexts();
    void sezionaleStandsClearOfItsCaption();
    void summaryLineShowsProgress();
    void inputDuringAReadIsDropped_data();
    void inputDuringAReadIsDropped();
    void stopDuringARead_data();
    void stopDuringARead();
    void shortOfMemoryDuringARead();
    void checksMarkTheGrid_data();
    void checksMarkTheGrid();
    void sameDatabaseUnderTwoNames();
    void exportedInvoicesAreMarked_data();
    void exportedInvoicesAreMarked();
    void totalChangedAfterExport();
    void journalCannotBeWritten_data();
    void journalCannotBeWritten();
    void journalEditedByHandThenDeleted();
};

// January: every invoice has a tax code; the first carries VAT and stamp duty.
QByteArray TestMainWindow::januaryFile()
{
    // Rossi's invoice number 1 gives two lines, and Bianchi's invoice number 2 gives one. The
    // dates are written as ddmmyy (15 January 2025 is 150125), and amounts use a comma with no
    // trailing zero: 50.50 is written 50,5.
    return kHeader
           + "1;V;1;150125;1;;1;150125;00000;;22;;100;22;S;D;A;V1;;;;RSSMRA80A01H501U;;Rossi=Mario;;;;;P;N;;;;\r\n"
             "1;V;1;150125;1;;2;150125;00000;;0;EB;2;;SB;DB;AB;VB;;;;RSSMRA80A01H501U;;Rossi=Mario;;;;;P;N;;;;\r\n"
             "1;V;1;200125;2;;1;200125;00000;;0;E1;50,5;;S;D;A;V1;;;;BNCGVN80A01H501J;;Bianchi=;;;;;P;N;;;;\r\n";
}

// February: Verdi has no tax code.
QByteArray TestMainWindow::februaryFile()
{
    // Ordered by date and number rather than by insertion: Verdi (3, 10 February) comes before
    // Neri (4, 11 February), although Neri is inserted first. Verdi's tax code field is empty.
    // 30.25 is written as 30,25.
    return kHeader
           + "1;V;1;100225;3;;1;100225;00000;;0;E1;30,25;;S;D;A;V1;;;;;;Verdi=;;;;;P;N;;;;\r\n"
             "1;V;1;110225;4;;1;110225;00000;;0;E1;40;;S;D;A;V1;;;;NRENRE80A01H501H;;Neri=;;;;;P;N;;;;\r\n";
}

void TestMainWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The Italian locale makes the currency strings and the short dates in the expected texts,
    // such as toCurrencyString(100.0), come out as the program formats them.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    setProgramIcon();

    m_config = path(QStringLiteral("config.fdb"));
    QVERIFY(FbFixture::createConfigDatabase(m_config));
    // Two headings: Studio Uno (01) is the first entry of the combo box, and Studio Due (02) has
    // no AssSezionale entry, which makes its sezionale "-1".
    QVERIFY(FbFixture::runSql(m_config, FbFixture::insertHeading(QStringLiteral("01"), QStringLiteral("Studio Uno"))
                                            + FbFixture::insertHeading(QStringLiteral("02"), QStringLiteral("Studio Due"))));
    m_noHeadings = path(QStringLiteral("noheadings.fdb"));
    // Left without headings, so noHeadings can start with an empty heading combo box.
    QVERIFY(FbFixture::createConfigDatabase(m_noHeadings));

    m_patients = path(QStringLiteral("patients.fdb"));
    // March: tax codes as wide as the font can make them.
    Invoice wide = invoice(5, QDate(2025, 3, 3), QStringLiteral("Bianchi"), QStringLiteral("WMWMWM88W88M888W"),
                           QStringLiteral("99999.99"));

    QVERIFY(FbFixture::createPatientDatabase(m_patients));
    Invoice rossi = invoice(1, QDate(2025, 1, 15), QStringLiteral("Rossi"), QStringLiteral("RSSMRA80A01H501U"),
                            QStringLiteral("100.00"));
    rossi.nome = QStringLiteral("Mario");
    rossi.importoIva = QStringLiteral("22.00");
    rossi.importoTasse = QStringLiteral("2.00");
    // Invoice 9 on 16 January belongs to heading 02. Heading 01's January extractions therefore
    // show only Rossi and Bianchi, which is why those slots expect 2 rows.
    Invoice otherHeading = invoice(9, QDate(2025, 1, 16), QStringLiteral("Altro"), std::nullopt, QStringLiteral("1"));
    otherHeading.intestazione = QStringLiteral("02");
    QString sql;
    // January holds Rossi and Bianchi, February holds Neri and Verdi, and March holds the wide
    // invoice. An extraction from January to March under heading 01 therefore gives 5 rows, with
    // the wide one last at row 4.
    for (const Invoice &i :
         {rossi, invoice(2, QDate(2025, 1, 20), QStringLiteral("Bianchi"), QStringLiteral("BNCGVN80A01H501J"),
                         QStringLiteral("50.50")),
          otherHeading,
          invoice(4, QDate(2025, 2, 11), QStringLiteral("Neri"), QStringLiteral("NRENRE80A01H501H"), QStringLiteral("40")),
          invoice(3, QDate(2025, 2, 10), QStringLiteral("Verdi"), std::nullopt, QStringLiteral("30.25")), wide})
        sql += FbFixture::insertInvoice(i);
    // April: invoice 7 twice, invoice 8 with a wrong check letter; then 8
    // again with an Apice (the same protocol in the import), a tax code and a
    // VAT number that the database holds longer than the table's fields, a
    // tax code followed by blanks in the database, and invoice 11 three times
    // and once more with an Apice.
    Invoice apice = invoice(8, QDate(2025, 4, 22), QStringLiteral("Apice"), QStringLiteral("BNCGVN80A01H501J"),
                            QStringLiteral("10"));
    // The same number 8 as the "Errato" invoice, so the two share one protocol in the import.
    apice.apice = QStringLiteral("bis");
    const Invoice thrice = invoice(11, QDate(2025, 4, 29), QStringLiteral("Triplo"),
                                   QStringLiteral("BNCGVN80A01H501J"), QStringLiteral("10"));
    // A copy of thrice with a later date and an Apice, making a fourth number-11 invoice.
    Invoice ter = thrice;
    ter.data = QDate(2025, 4, 30);
    ter.apice = QStringLiteral("ter");
    // Ten April invoices of 10 each give a total of 100. Invoices 7 (twice) and 11 (three times)
    // give "Doppie: 5". Number 8 with 8bis, and the three 11s with 11ter, give "Protocolli
    // ripetuti: 6". The grid sorts them by date and then number, which gives the rows listed in
    // checksMarkTheGrid_data.
    for (const Invoice &i : {invoice(7, QDate(2025, 4, 2), QStringLiteral("Doppio"), QStringLiteral("RSSMRA85T10A562S"),
                                     QStringLiteral("10")),
                             invoice(8, QDate(2025, 4, 10), QStringLiteral("Errato"),
                                     QStringLiteral("RSSMRA85T10A562T"), QStringLiteral("10")),
                             invoice(7, QDate(2025, 4, 20), QStringLiteral("Doppio"), QStringLiteral("RSSMRA85T10A562S"),
                                     QStringLiteral("10")),
                             apice,
                             invoice(9, QDate(2025, 4, 25), QStringLiteral("Lungo"),
                                     QStringLiteral("RSSMRA85T10A562SXY"), QStringLiteral("10")),
                             invoice(10, QDate(2025, 4, 28), QStringLiteral("Spazi"),
                                     QStringLiteral("RSSMRA85T10A562S   "), QStringLiteral("10")),
                             thrice, thrice, thrice, ter})
        sql += FbFixture::insertInvoice(i);
    // A 16-character VAT number made of wide letters for the March invoice, which
    // columnsFitTheirTexts reads back at row 4. The next entry gives the "Lungo" tax code an
    // 18-character VAT number, which the grid flags as cut to 16.
    sql += FbFixture::insertPatient(QStringLiteral("WMWMWM88W88M888W"), QStringLiteral("MWMWMW88M88W888M"));
    sql += FbFixture::insertPatient(QStringLiteral("RSSMRA85T10A562SXY"), QStringLiteral("IT0123456789012345"));
    // All the invoices and patients are inserted in a single runSql call, so one failure stops the
    // whole case.
    QVERIFY(FbFixture::runSql(m_patients, sql));
}

void TestMainWindow::init()
{
    // Forgets dialogs left unanswered by an earlier slot, so missedDialog() in this slot reflects
    // only this slot.
    clearMissedDialogs();
}

void TestMainWindow::cleanup()
{
    // Undoes the fixed day set by defaultPeriod before the next slot runs.
    setToday(QDate());
}

void TestMainWindow::windowAtStart()
{
    // An empty `generale` gives none of the accounting codes, so LabelConfig shows the values
    // checked below.
    Program p(m_config, {m_patients}, QString());
    p.show();
    TFormMain &w = *p.window;
    QVERIFY(!w.quitRequested());
    QCOMPARE(w.windowTitle(), QStringLiteral("Esportazione Dati Tolm"));
    QCOMPARE(w.windowHandle()->title(), QStringLiteral("Esportazione Dati Tolm"));
    QCOMPARE(w.size(), QSize(758, 586));
    // The program's icon, drawn at the sizes of the desktops' lists and views.
    const QList<QSize> iconSizes = w.windowHandle()->icon().availableSizes();
    QVERIFY2(iconSizes.contains(QSize(16, 16)) && iconSizes.contains(QSize(256, 256)),
             qPrintable(QStringLiteral("%1 sizes").arg(iconSizes.size())));
    QVERIFY(!w.windowHandle()->icon().pixmap(16).isNull());
    QCOMPARE(w.LabelConfig->text(),
             QStringLiteral("Attività '0'     Registro 'A'     Aliquota Iva '22'     Conto Dare ''     Conto Avere ''"));
    // The label shows the export folder followed by a slash.
    QCOMPARE(w.Label3->text(), p.outFolder() + QLatin1Char('/'));
    QCOMPARE(w.ComboBoxSezionale->count(), 2);
    QCOMPARE(w.ComboBoxSezionale->currentText(), QStringLiteral("Studio Uno"));
    QCOMPARE(w.DBTextSezionale->text(), QStringLiteral("1"));
    QVERIFY(!w.Button3->isEnabled());
    // Before the first extraction the grid has no columns at all, not even empty ones.
    QCOMPARE(w.DBGrid1->horizontalHeader()->count(), 0);

    // Keyboard order within the panel.
    const QList<QWidget *> order{w.Button1, w.Button2, w.Button3, w.DateTimePickerAl, w.DateTimePickerDal,
                                 w.ComboBoxSezionale};
    QList<QWidget *> seen{w.Button1};
    // Walks the focus chain from Button1 until it gets back to Button1 or has seen all six
    // controls. A visible, tab-focusable widget outside the list fails the slot unless it has a
    // focus proxy or its parent is a listed control. That exemption skips the editors inside the
    // combo box and the date pickers.
    for (QWidget *next = w.Button1->nextInFocusChain(); next != w.Button1 && seen.size() < order.size();
         next = next->nextInFocusChain()) {
        if (order.contains(next))
            seen << next;
        else if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(&w) && !next->focusProxy()
                 && !order.contains(next->parentWidget()))
            QFAIL(qPrintable(QStringLiteral("%1 takes focus among the panel's controls").arg(next->objectName())));
    }
    QCOMPARE(seen, order);

    // The first extraction gives the grid its columns, titled from the fields.
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    QStringList titles;
    for (int c = 0; c < w.DBGrid1->horizontalHeader()->count(); ++c)
        titles << w.DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
    // Seventeen column titles in this order, which come from the table's fields.
    QCOMPARE(titles, (QStringList{"Data", "Numero", "Apice", "Cognome", "Nome", "C.F.", "Importo", "Bollo", "Iva",
                                  "R.A.", "Totale", "P.Iva", "Descrizione", "indirizzo", "cap", "citta", "provincia"}));
    // An ordinary start and extraction show no prompt at all.
    QCOMPARE(p.prompter.all, QStringList());
}

void TestMainWindow::startWithoutSettingsFile()
{
    Program p(QString(), {}, QString());
    // Without a settings file the window shows one message and asks to quit. It lists no headings
    // and writes no Tolm.ini of its own.
    QCOMPARE(p.prompter.all, QStringList{"Impostare il file di configurazione"});
    QVERIFY(p.window->quitRequested());
    QCOMPARE(p.window->ComboBoxSezionale->count(), 0);
    QVERIFY(!QFileInfo::exists(p.folder.iniPath()));
}

void TestMainWindow::defaultPeriod_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");

    // Today is Thursday 6 November 2025.
    QTest::newRow("0 today") << 0 << QDate(2025, 11, 6) << QDate(2025, 11, 6);
    QTest::newRow("2 this month") << 2 << QDate(2025, 11, 1) << QDate(2025, 11, 6);
    QTest::newRow("6 last month") << 6 << QDate(2025, 10, 1) << QDate(2025, 10, 31);
    QTest::newRow("unknown") << 9 << QDate(2013, 1, 1) << QDate(2013, 1, 1);
}

void TestMainWindow::defaultPeriod()
{
    QFETCH(int, preset);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    // Set before Program is built, because the window reads PeriodoSalvataggio and today while it
    // opens. cleanup clears the day again.
    setToday(QDate(2025, 11, 6));
    Program p(m_config, {m_patients}, QStringLiteral("PeriodoSalvataggio=%1\n").arg(preset));
    QCOMPARE(p.window->DateTimePickerDal->date(), from);
    QCOMPARE(p.window->DateTimePickerAl->date(), to);
}

void TestMainWindow::noHeadings()
{
    Program p(m_noHeadings, {m_patients}, kCodes);
    p.show();
    QCOMPARE(p.window->ComboBoxSezionale->count(), 0);
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    // Extracting with no heading is silent, and Esporta stays disabled.
    QCOMPARE(p.prompter.all, QStringList());
    QVERIFY(!p.window->Button3->isEnabled());
    // Qt does not deliver mouse events to a disabled button. The folder check below confirms that
    // nothing was exported.
    QTest::mouseClick(p.window->Button3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!p.window->isExporting(), 30000);
    QVERIFY(!QFileInfo::exists(p.outFolder()));
}

void TestMainWindow::headingWithoutSezionale()
{
    Program p(m_config, {m_patients}, kCodes);
    p.show();
    TFormMain &w = *p.window;
    // Studio Due has no sezionale, so the field shows "-1", and an extraction only reports "Nessun
    // Sezionale impostato" and leaves the grid empty.
    QTest::keyClick(w.ComboBoxSezionale, Qt::Key_Down);
    QCOMPARE(w.ComboBoxSezionale->currentText(), QStringLiteral("Studio Due"));
    QCOMPARE(w.DBTextSezionale->text(), QStringLiteral("-1"));
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    QCOMPARE(p.prompter.all, QStringList{"Nessun Sezionale impostato"});
    QVERIFY(!w.Button3->isEnabled());
    QCOMPARE(p.gridRows(), 0);
}

void TestMainWindow::extractAndExport_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("answer");
    // The background of the C.F. cell in each row: red where the tax code is missing, white
    // otherwise.
    QTest::addColumn<QStringList>("colours");
    QTest::addColumn<QStringList>("messages");
    // Each row's expected prompts, in order. An empty `file` means the export must not even create
    // the folder.
    QTest::addColumn<QByteArray>("file"); // empty: no file

    const QString white = QStringLiteral("#ffffff");
    const QString red = QStringLiteral("#ff0000");
    // January asks no question, so its queued answer is never used.
    QTest::newRow("every tax code present") << QDate(2025, 1, 1) << QDate(2025, 1, 31) << false
                                            << QStringList{white, white} << QStringList{kDone} << januaryFile();
    QTest::newRow("one missing, Yes") << QDate(2025, 2, 1) << QDate(2025, 2, 28) << true << QStringList{red, white}
                                      << QStringList{kQuestion, kDone} << februaryFile();
    // Answering No stops the export before any folder or file is made.
    QTest::newRow("one missing, No") << QDate(2025, 2, 1) << QDate(2025, 2, 28) << false << QStringList{red, white}
                                     << QStringList{kQuestion} << QByteArray();
}

void TestMainWindow::extractAndExport()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, answer);
    QFETCH(QStringList, colours);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, file);
    Program p(m_config, {m_patients}, kCodes);
    p.show();
    TFormMain &w = *p.window;

    p.extract(from, to);
    QCOMPARE(p.prompter.all, QStringList());
    QVERIFY(w.Button3->isEnabled());
    QCOMPARE(p.cfColours(), colours);

    // A single queued answer, taken by the missing-tax-code question when it is asked.
    p.prompter.yesNoAnswers = {answer};
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isExporting(), 30000);
    QCOMPARE(p.prompter.all, messages);
    if (file.isEmpty())
        QVERIFY(!QFileInfo::exists(p.outFolder()));
    else
        QCOMPARE(readWholeFile(p.exportFile()), file);
    // The export leaves the table and the button as they were.
    QVERIFY(w.Button3->isEnabled());
    QCOMPARE(p.gridRows(), colours.size());

    // An empty period leaves nothing to export.
    p.extract(QDate(2025, 7, 1), QDate(2025, 7, 31));
    QVERIFY(!w.Button3->isEnabled());
    QCOMPARE(p.gridRows(), 0);
}

void TestMainWindow::unreachableSecondDatabase()
{
    const QString missing = path(QStringLiteral("missing.fdb"));
    // The second database does not exist. The extraction still reads the first one.
    Program p(m_config, {m_patients, missing}, kCodes);
    p.show();
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    // Reported once, with the database's name as listed, the client's text
    // and the closing full stop.
    QCOMPARE(p.prompter.errors, QStringList{QStringLiteral("%1: I/O error during \"open\" operation for file \"%1\"\n"
                                                           "Error while trying to open file\n"
                                                           "No such file or directory.")
                                                .arg(missing)});
    // prompter.all holds only that error, so the failure is reported once and nothing else is
    // prompted.
    QCOMPARE(p.prompter.all.size(), 1);
    // Esporta stays disabled after a failed database, even though rows are shown.
    QVERIFY(!p.window->Button3->isEnabled());
    // The first database's invoices stay in the grid.
    QCOMPARE(p.gridRows(), 2);
}

void TestMainWindow::headingChangeEmptiesGrid()
{
    Program p(m_config, {m_patients}, kCodes);
    p.show();
    TFormMain &w = *p.window;
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    QCOMPARE(p.gridRows(), 2);
    QVERIFY(w.Button3->isEnabled());

    // Changing heading empties the grid and disables Esporta at once, with no new read.
    QTest::keyClick(w.ComboBoxSezionale, Qt::Key_Down);
    QCOMPARE(p.gridRows(), 0);
    QVERIFY(!w.Button3->isEnabled());
    QCOMPARE(w.DBTextSezionale->text(), QStringLiteral("-1"));

    // Back to the first heading: the next extraction fills the grid again.
    QTest::keyClick(w.ComboBoxSezionale, Qt::Key_Up);
    QCOMPARE(w.DBTextSezionale->text(), QStringLiteral("1"));
    QCOMPARE(p.gridRows(), 0);
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    QCOMPARE(p.gridRows(), 2);
    QCOMPARE(p.prompter.all, QStringList());
}

void TestMainWindow::settingsDialogEmptiesGrid_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("labelConfig");

    // Both rows type C9 into Conto Dare. OK applies it, while Cancel keeps the D given by kCodes.
    // Either way the grid is emptied.
    QTest::newRow("OK") << true
                        << QStringLiteral("Attività '1'     Registro 'V'     Aliquota Iva '22'     Conto Dare 'C9'     "
                                          "Conto Avere 'A'");
    QTest::newRow("Cancel") << false
                            << QStringLiteral("Attività '1'     Registro 'V'     Aliquota Iva '22'     Conto Dare 'D'     "
                                              "Conto Avere 'A'");
}

void TestMainWindow::settingsDialogEmptiesGrid()
{
    QFETCH(bool, accept);
    QFETCH(QString, labelConfig);
    Program p(m_config, {m_patients}, kCodes);
    p.show();
    TFormMain &w = *p.window;
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    QCOMPARE(p.gridRows(), 2);
    QVERIFY(w.Button3->isEnabled());

    // The handler is registered before the click, because Button2 opens the dialog modally.
    // missedDialog() being false then shows the handler ran.
    answerNextDialog<TConfigDlg>([accept](TConfigDlg &dialog) {
        dialog.EditCD->setText(QStringLiteral("C9"));
        QTest::mouseClick(accept ? dialog.OKBtn : dialog.CancelBtn, Qt::LeftButton);
    });
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    QVERIFY(!missedDialog());

    QCOMPARE(w.LabelConfig->text(), labelConfig);
    QCOMPARE(p.gridRows(), 0);
    QVERIFY(!w.Button3->isEnabled());
    // The settings dialog leaves the export folder and the sezionale as they were.
    QCOMPARE(w.Label3->text(), p.outFolder() + QLatin1Char('/'));
    QCOMPARE(w.DBTextSezionale->text(), QStringLiteral("1"));
    QCOMPARE(p.prompter.all, QStringList());
}

void TestMainWindow::chooseExportFolder()
{
    Program p(m_config, {m_patients}, kCodes);
    p.show();
    TFormMain &w = *p.window;
    const QString chosen = path(QStringLiteral("scelta/nuova"));
    const QString start = w.Label3->text();

    // One queued folder answer. The folder browser opens on the label's current text, which
    // folderStarts records.
    p.prompter.folderAnswers = {chosen};
    QTest::mouseClick(w.Label3, Qt::LeftButton);
    QCOMPARE(p.prompter.folderStarts, QStringList{start});
    QCOMPARE(w.Label3->text(), chosen);
    // The configuration keeps a trailing slash that the label omits.
    QCOMPARE(p.dm->configurazione->CartellaEsportazione(), chosen + QLatin1Char('/'));

    // Cancelling the browser keeps the choice.
    QTest::mouseClick(w.Label3, Qt::LeftButton);
    QCOMPARE(p.prompter.folderStarts, (QStringList{start, chosen}));
    QCOMPARE(w.Label3->text(), chosen);
    QCOMPARE(p.dm->configurazione->CartellaEsportazione(), chosen + QLatin1Char('/'));

    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isExporting(), 30000);
    QCOMPARE(p.prompter.all, QStringList{kDone});
    // The export creates both missing levels, scelta and nuova, and writes there. The default out
    // folder is never made.
    QCOMPARE(readWholeFile(chosen + QLatin1Char('/') + kExportFile), januaryFile());
    QVERIFY(!QFileInfo::exists(p.outFolder()));
    // Nothing of the choice reaches the settings file.
    QVERIFY(!p.folder.readIni().contains("scelta"));
}

void TestMainWindow::exportFolderCannotBeCreated()
{
    Program p(m_config, {m_patients}, kCodes);
    p.show();
    TFormMain &w = *p.window;
    const QString locked = path(QStringLiteral("bloccata"));
    // The parent exists. Only `sub`, inside it, has to be created by the export.
    QVERIFY(QDir().mkpath(locked));
    const QString out = locked + QStringLiteral("/sub");
    p.prompter.folderAnswers = {out};
    QTest::mouseClick(w.Label3, Qt::LeftButton);
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    QVERIFY(w.Button3->isEnabled());

    // While `immutable` is in scope the locked folder cannot take a new subfolder, so creating
    // `sub` fails.
    Immutable immutable(locked);
    QVERIFY(immutable.ok());
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isExporting(), 30000);
    // The failure is one error that names the folder. Esporta stays enabled, so the user can try
    // again.
    QCOMPARE(p.prompter.all, QStringList{QStringLiteral("Unable to create directory %1.").arg(out)});
    QCOMPARE(p.prompter.errors.size(), 1);
    QVERIFY(!QFileInfo::exists(out));
    QVERIFY(w.Button3->isEnabled());
}

// "Esporta in" shows the export folder in the file manager; the folder
// label keeps choosing one.
void TestMainWindow::exportCaptionOpensTheFolder()
{
    Program p(m_config, {m_patients}, kCodes);
    p.show();
    TFormMain &w = *p.window;
    const QString folder = p.dm->configurazione->CartellaEsportazione();
    // Label4 is the "Esporta in" caption. While its folder is missing it only informs the user and
    // opens nothing.
    QTest::mouseClick(w.Label4, Qt::LeftButton);
    QCOMPARE(p.prompter.openedFolders, QStringList());
    QCOMPARE(p.prompter.informations,
             QStringList{QStringLiteral("La cartella %1 non esiste ancora: sarà creata dalla prima esportazione")
                             .arg(folder)});

    // Cleared so that the checks below see only the second click's prompts.
    p.prompter.clear();
    QVERIFY(QDir().mkpath(folder));
    QTest::mouseClick(w.Label4, Qt::LeftButton);
    QCOMPARE(p.prompter.openedFolders, QStringList{folder});
    QCOMPARE(p.prompter.all, QStringList());
    // The caption never opens the folder browser. Only Label3 does that.
    QCOMPARE(p.prompter.folderStarts, QStringList());

    // When the folder cannot be opened, the user is told so, and the caption keeps its
    // pointing-hand cursor.
    p.prompter.openFolderAnswer = false;
    QTest::mouseClick(w.Label4, Qt::LeftButton);
    QCOMPARE(p.prompter.all, QStringList{QStringLiteral("Impossibile aprire la cartella %1").arg(folder)});
    QCOMPARE(w.Label4->cursor().shape(), Qt::PointingHandCursor);
}

void TestMainWindow::unicodeSettingsFile()
{
    // Tolm.ini as Notepad saves it when asked for "Unicode": UTF-16 LE with
    // its mark and CRLF line ends.
    const auto unicode = [](const QString &text) {
        // Encodes as UTF-16 LE behind the bytes FF FE, with CRLF line ends.
        return encodedText(text, QStringLiteral("UTF-16LE"), QByteArray("\xFF\xFE"), QStringLiteral("\r\n"));
    };
    QString codes = kCodes;
    // A value with an accented letter, to show that it survives decoding into the export file and
    // the later save.
    codes.replace(QStringLiteral("VoceIva=V1"), QStringLiteral("VoceIva=Esenzione Città"));
    Program p(m_config, {m_patients}, codes, unicode);
    p.show();
    TFormMain &w = *p.window;
    QVERIFY(!w.quitRequested());
    QCOMPARE(w.LabelConfig->text(),
             QStringLiteral("Attività '1'     Registro 'V'     Aliquota Iva '22'     Conto Dare 'D'     Conto Avere 'A'"));
    QCOMPARE(w.DBTextSezionale->text(), QStringLiteral("1"));

    // Extraction and export: the accented value reaches the export file.
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    QCOMPARE(p.gridRows(), 2);
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isExporting(), 30000);
    QCOMPARE(p.prompter.all, QStringList{kDone});
    // QByteArray::replace changes every ";V1;". That touches Rossi's first line and Bianchi's
    // line, but not the second line, which carries VB.
    QCOMPARE(readWholeFile(p.exportFile()), januaryFile().replace(";V1;", ";Esenzione Citt\xE0;"));

    // A settings save.
    answerNextDialog<TConfigDlg>([](TConfigDlg &dialog) {
        dialog.EditCD->setText(QStringLiteral("C9"));
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    // The dialog's OK saves Tolm.ini. prompter.all still holding only kDone shows that the save
    // prompts nothing.
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    QVERIFY(!missedDialog());
    QCOMPARE(p.prompter.all, QStringList{kDone});

    // Still UTF-16 LE with its mark, every line ended by CRLF.
    const QByteArray bytes = p.folder.readIni();
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    QStringDecoder utf16(QStringConverter::Utf16LE);
    // The mark is cut off and the rest is decoded, and hasError must stay false.
    const QString text = utf16(QByteArrayView(bytes).sliced(2));
    QVERIFY(!utf16.hasError());
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    // Every newline belongs to a CRLF, so no bare LF is left.
    QCOMPARE(text.count(u'\n'), text.count(QStringLiteral("\r\n")));
    // Re-encoding the LF-joined text must give back the file's exact bytes, so no part of the file
    // is in another encoding or uses another line end.
    QCOMPARE(bytes, unicode(text.split(QStringLiteral("\r\n")).join(u'\n')));
    QVERIFY(text.startsWith(QStringLiteral("[Config]\r\nfile=%1\r\n[File]\r\n1=%2\r\n").arg(m_config, m_patients)));

    // The next start reads every value.
    p.gridTester.reset();
    p.window.reset();
    p.dm.reset();
    const std::unique_ptr<TDataModule1> started = startDataModule();
    TDataModule1 &dm = *started;
    QCOMPARE(dm.configurazione->FFileConfig, m_config);
    // The file names one patient database. The values set through the dialog and those it left
    // alone both read back unchanged.
    QCOMPARE(dm.listDB->size(), size_t(1));
    QCOMPARE(dm.configurazione->listasez, QStringList{"01=1"});
    QCOMPARE(dm.configurazione->FVoceIva, QStringLiteral("Esenzione Città"));
    QCOMPARE(dm.configurazione->FContoDare, QStringLiteral("C9"));
    QCOMPARE(dm.configurazione->FContoDareBollo, QStringLiteral("DB"));
    QCOMPARE(dm.configurazione->CartellaSalvataggio(), p.outFolder());
    QCOMPARE(dm.MTableAssIntest.size(), 2);
    QCOMPARE(p.prompter.all, QStringList{kDone});
}

void TestMainWindow::dateChangeEmptiesGrid_data()
{
    QTest::addColumn<bool>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QDate>("changed");
    // Up on 1 January moves "Dal" to the 2nd, and Down on 31 January moves "Al" to the 30th.
    QTest::newRow("Dal") << true << int(Qt::Key_Up) << QDate(2025, 1, 2);
    QTest::newRow("Al") << false << int(Qt::Key_Down) << QDate(2025, 1, 30);
}

void TestMainWindow::dateChangeEmptiesGrid()
{
    QFETCH(bool, from);
    QFETCH(int, key);
    QFETCH(QDate, changed);
    Program p(m_config, {m_patients}, kCodes);
    p.show();
    TFormMain &w = *p.window;
    QDateEdit *picker = from ? w.DateTimePickerDal : w.DateTimePickerAl;

    // Before any extraction the grid keeps showing no columns.
    picker->setDate(QDate(2024, 12, 1));
    QCOMPARE(w.DBGrid1->horizontalHeader()->count(), 0);

    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    QCOMPARE(p.gridRows(), 2);
    QVERIFY(w.Button3->isEnabled());
    QVERIFY(!w.LabelRiepilogo->text().isEmpty());

    // The user steps the day with the arrow keys.
    picker->setFocus();
    // Stepping the day empties the grid, disables Esporta and clears the summary line.
    QTest::keyClick(picker, Qt::Key(key));
    QCOMPARE(picker->date(), changed);
    QCOMPARE(p.gridRows(), 0);
    QVERIFY(!w.Button3->isEnabled());
    QCOMPARE(w.LabelRiepilogo->text(), QString());
    // Nothing to export for the period on screen.
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isExporting(), 30000);
    QVERIFY(!QFileInfo::exists(p.outFolder()));

    // The next extraction reads the period on screen.
    p.extract(QDate(2025, 1, 1), QDate(2025, 2, 28));
    QCOMPARE(p.gridRows(), 4);
    QVERIFY(w.Button3->isEnabled());
    QCOMPARE(p.prompter.all, QStringList());
}

void TestMainWindow::taxCodeCellKeepsItsColourWhenSelected_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // An empty colour means the cell must show the selection's highlight instead of a colour of
    // its own.
    QTest::addColumn<QString>("colour"); // empty: the selection's colour

    // February: Verdi (row 0) has no tax code, Neri (row 1) has one.
    QTest::newRow("missing tax code") << 0 << int(InvoiceTable::ColCf) << QStringLiteral("#ff0000");
    QTest::newRow("tax code") << 1 << int(InvoiceTable::ColCf) << QStringLiteral("#ffffff");
    QTest::newRow("other column") << 0 << int(InvoiceTable::ColCognome) << QString();
}

void TestMainWindow::taxCodeCellKeepsItsColourWhenSelected()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, colour);
    Program p(m_config, {m_patients}, kCodes);
    p.show();
    TFormMain &w = *p.window;
    p.extract(QDate(2025, 2, 1), QDate(2025, 2, 28));
    QCOMPARE(p.gridRows(), 2);

    const QModelIndex cell = p.clickCell(row, column);
    QVERIFY(cell.isValid());
    QCOMPARE(w.DBGrid1->currentIndex(), cell);
    QVERIFY(w.DBGrid1->selectionModel()->isSelected(cell));
    const QString painted = p.paintedColour(cell);
    if (colour.isEmpty()) {
        // The selection's colour, under the style's faint tint of the focus.
        const QColor highlight = w.DBGrid1->palette().color(QPalette::Active, QPalette::Highlight);
        const QColor seen(painted);
        QVERIFY2(qAbs(seen.red() - highlight.red()) + qAbs(seen.green() - highlight.green())
                         + qAbs(seen.blue() - highlight.blue())
                     <= 12,
                 qPrintable(painted));
    } else {
        QCOMPARE(painted, colour);
    }
}

void TestMainWindow::columnsFitTheirTexts()
{
    Program p(m_config, {m_patients}, kCodes);
    p.show();
    TFormMain &w = *p.window;
    // January to March gives 5 rows, including the wide March invoice at row 4.
    p.extract(QDate(2025, 1, 1), QDate(2025, 3, 31));
    QCOMPARE(p.gridRows(), 5);

    const QFontMetrics metrics = w.DBGrid1->fontMetrics();
    // The item delegate's margins on both sides and the grid line.
    const int margins = 2 * (w.DBGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w.DBGrid1) + 1) + 1;
    const QAbstractItemModel *model = w.DBGrid1->model();
    for (int c = 0; c < InvoiceTable::ColumnCount; ++c) {
        const auto &field = InvoiceTable::field(c);
        const GridColumn &column = gridColumn(c);
        const int width = w.DBGrid1->columnWidth(c);
        // The field's display width in digits of the font in use.
        QVERIFY2(metrics.horizontalAdvance(QString(column.width, QLatin1Char('0'))) + margins <= width, field.name);
        // The title and every text the grid shows, whole.
        QVERIFY2(w.DBGrid1->horizontalHeader()->fontMetrics().horizontalAdvance(QString::fromLatin1(column.title))
                     < width,
                 field.name);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString text = model->index(row, c).data().toString();
            QVERIFY2(metrics.horizontalAdvance(text) + margins <= width,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(field.name), text)));
        }
    }
    // The widest sample texts are shown whole in the model, not cut.
    QCOMPARE(model->index(4, InvoiceTable::ColCf).data().toString(), QStringLiteral("WMWMWM88W88M888W"));
    QCOMPARE(model->index(4, InvoiceTable::ColPIva).data().toString(), QStringLiteral("MWMWMW88M88W888M"));
}

void TestMainWindow::sezionaleStandsClearOfItsCaption()
{
    Program p(m_config, {m_patients}, kCodes);
    // The window is never shown: only the widget geometry is checked.
    TFormMain &w = *p.window;
    QCOMPARE(w.Label6->pos(), QPoint(568, 9));
    const int captionEnd = w.Label6->x() + w.Label6->fontMetrics().horizontalAdvance(w.Label6->text());
    const QRect value = w.DBTextSezionale->geometry();
    // Clear of the caption by at least a blank.
    const int gap = std::max(3, w.DBTextSezionale->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    QVERIFY(value.x() >= captionEnd + gap);
    QCOMPARE(value.y(), 9);
    // Any value the field holds fits whole.
    for (const char *text : {"-1", "1", "99", "88", "MW", "WW"})
        QVERIFY2(w.DBTextSezionale->fontMetrics().horizontalAdvance(QLatin1String(text)) <= value.width(), text);
    // The field ends before the Configura button starts.
    QVERIFY(value.right() < w.Button2->x());
}

void TestMainWindow::summaryLineShowsProgress()
{
    // The same database listed three times gives January 2 × 3 = 6 rows. After Al moves to 28
    // February, the read gives 4 × 3 = 12.
    Program p(m_config, {m_patients, m_patients, m_patients}, kCodes);
    p.show();
    TFormMain &w = *p.window;
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    QCOMPARE(p.gridRows(), 6);

    // What the window shows while it extracts again, seen from the event loop.
    struct Seen
    {
        // The distinct summary texts in the order they appear, the row count at each sample, and
        // the paints counted while each flag holds.
        QStringList texts;
        QList<int> rows;
        int gridPaints = 0;
        int labelPaints = 0;
        bool extracting = false;
        bool pressed = false;
    } seen;
    class PaintCounter : public QObject
    {
    public:
        PaintCounter(int &count, const bool &active) : m_count(count), m_active(active) {}
        // Counts paint events only while the flag it watches is true. It always returns false, so
        // every paint still reaches the widget.
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (m_active && event->type() == QEvent::Paint)
                ++m_count;
            return false;
        }

    private:
        int &m_count;
        const bool &m_active;
    };
    PaintCounter gridPaints(seen.gridPaints, seen.extracting);
    PaintCounter labelPaints(seen.labelPaints, seen.pressed);
    w.DBGrid1->viewport()->installEventFilter(&gridPaints);
    // Until the read's invoices come: the window, connected first, has
    // taken them by then, and the grid paints them afterwards.
    QObject::connect(p.dm.get(), &TDataModule1::extractionFinished, &w, [&seen] {
        seen.extracting = false;
        seen.pressed = false;
    });
    w.LabelRiepilogo->installEventFilter(&labelPaints);
    QTimer sampler;
    sampler.setInterval(0);
    // A zero-interval timer fires each time the event loop runs, which includes inside the read.
    // Each firing records the label text if it changed and the row count.
    QObject::connect(&sampler, &QTimer::timeout, &w, [&] {
        if (seen.texts.isEmpty() || seen.texts.constLast() != w.LabelRiepilogo->text())
            seen.texts << w.LabelRiepilogo->text();
        seen.rows << w.DBGrid1->model()->rowCount();
        // From the first look inside the extraction on.
        if (w.isReading())
            seen.extracting = true;
    });
    w.DateTimePickerAl->setDate(QDate(2025, 2, 28));
    // The date change empties the grid. Processing events here lets that repaint happen before any
    // counting starts.
    QCoreApplication::processEvents(); // the emptied grid repaints
    sampler.start();
    // The line from the press on: its first repaint may come before the
    // sampler's first look, and the read may end soon after.
    seen.pressed = true;
    p.clickAndWait(w.Button1);
    seen.extracting = false;
    sampler.stop();

    // The databases are read at once: the line names the first still being
    // read, and the invoices read so far over all of them.
    QVERIFY(!seen.texts.isEmpty());
    QCOMPARE(seen.texts.constFirst(), QStringLiteral("Lettura del database 1 di 3...     Fatture lette: 0"));
    static const QRegularExpression progressLine(
        QStringLiteral("^Lettura del database [123] di 3\\.\\.\\.     Fatture lette: ([0-9]+)$"));
    // Every text except the last must be a progress line. The last one is the final summary, which
    // is checked below.
    for (const QString &text : seen.texts.mid(0, seen.texts.size() - 1))
        QVERIFY2(progressLine.match(text).hasMatch(), qPrintable(text));
    // The grid waits for the one reset at the end (the loop runs once more
    // after it, to drop what came meanwhile); the summary line repaints.
    const qsizetype empty = seen.rows.count(0);
    QVERIFY(empty >= 3);
    QCOMPARE(seen.rows.mid(empty), QList<int>(seen.rows.size() - empty, 12));
    // The grid is not repainted while the read runs, while the summary line is.
    QCOMPARE(seen.gridPaints, 0);
    QVERIFY(seen.labelPaints > 0);
    QCOMPARE(p.gridRows(), 12);
    QVERIFY(w.LabelRiepilogo->text().startsWith(QStringLiteral("Fatture: 12")));
    QCOMPARE(p.prompter.all, QStringList());
}

void TestMainWindow::inputDuringAReadIsDropped_data()
{
    QTest::addColumn<QString>("control");
    for (const char *control : {"Estrai Dati", "Esporta", "Configura", "Intestazione", "Al", "Esporta in"})
        QTest::newRow(control) << QString::fromLatin1(control);
}

// Each control, pressed while the databases are read, does nothing. (That
// nothing is kept for later either is for the real window system to show:
// tests/test_longread.cpp.)
void TestMainWindow::inputDuringAReadIsDropped()
{
    QFETCH(QString, control);
    Program p(m_config, {m_patients, m_patients}, kCodes);
    p.show();
    TFormMain &w = *p.window;
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    // Two copies of the database give 4 January rows.
    QCOMPARE(p.gridRows(), 4);
    QVERIFY(w.Button3->isEnabled());

    // Each control's press, keyed by the row names of the data function. "Al" steps the day
    // section down.
    const std::map<QString, std::function<void()>> press = {
        {"Estrai Dati", [&] { QTest::mouseClick(w.Button1, Qt::LeftButton); }},
        {"Esporta", [&] { QTest::mouseClick(w.Button3, Qt::LeftButton); }},
        {"Configura", [&] { QTest::mouseClick(w.Button2, Qt::LeftButton); }},
        {"Intestazione", [&] { QTest::keyClick(w.ComboBoxSezionale, Qt::Key_Down); }},
        {"Al", [&] {
             w.DateTimePickerAl->setCurrentSection(QDateTimeEdit::DaySection);
             QTest::keyClick(w.DateTimePickerAl, Qt::Key_Down);
         }},
        {"Esporta in", [&] { QTest::mouseClick(w.Label3, Qt::LeftButton); }},
    };
    // Counts table resets: one when a read begins and one when it ends, so a second read would
    // show up as 4.
    QSignalSpy reads(&p.dm->dxMemDataFatture, &InvoiceTable::aboutToReset);
    bool pressed = false;
    bool dialogOpened = false;
    // As soon as the read runs the event loop; a dialog that opens all the
    // same is closed again.
    QTimer::singleShot(0, &w, [&] {
        QTimer::singleShot(2000, &w, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                dialogOpened = true;
                modal->close();
            }
        });
        press.at(control)();
        pressed = true;
    });
    p.clickAndWait(w.Button1);
    QVERIFY(pressed);
    QVERIFY(!dialogOpened);
    // One read: the table emptied as it begins, filled as it ends.
    QCOMPARE(reads.count(), 2);
    QCOMPARE(p.gridRows(), 4);
    QVERIFY(w.Button3->isEnabled());
    QCOMPARE(w.DateTimePickerAl->date(), QDate(2025, 1, 31));
    QCOMPARE(w.ComboBoxSezionale->currentIndex(), 0);
    QCOMPARE(p.prompter.all, QStringList());
    QCOMPARE(p.prompter.folderStarts, QStringList());
    QVERIFY(!QFileInfo::exists(p.exportFile()));
}

void TestMainWindow::stopDuringARead_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("Interrompi") << "Interrompi";
    QTest::newRow("closing the window") << "close";
}

void TestMainWindow::stopDuringARead()
{
    QFETCH(QString, how);
    Program p(m_config, {m_patients, m_patients, m_patients}, kCodes);
    p.show();
    TFormMain &w = *p.window;
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The stop button is found by its object name and stays hidden outside a read.
    auto *stop = w.findChild<QPushButton *>(QStringLiteral("stopButton"));
    QVERIFY(stop);
    QVERIFY(stop->isHidden());

    // As soon as the read runs the event loop: what the window looks like,
    // then the stop.
    QString during;
    QTimer::singleShot(0, &w, [&] {
        // The three flags are printed as 1 or 0 while the read is running.
        during = QStringLiteral("Interrompi %1, controls %2, grid %3")
                     .arg(stop->isVisible() && stop->isEnabled())
                     .arg(w.Panel1->isEnabled())
                     .arg(w.DBGrid1->isEnabled());
        if (how == QLatin1String("Escape"))
            QTest::keyClick(&w, Qt::Key_Escape);
        else if (how == QLatin1String("Interrompi"))
            QTest::mouseClick(stop, Qt::LeftButton);
        else
            w.close();
    });
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    // During the read, the stop button is visible and enabled, while the panel of controls and the
    // grid are disabled.
    QCOMPARE(during, QStringLiteral("Interrompi 1, controls 0, grid 0"));
    QVERIFY(p.dm->extractionStopped());
    QCOMPARE(p.gridRows(), 0);
    QVERIFY(!w.Button3->isEnabled());
    // Stopping empties the grid, disables Esporta, hides the stop button again, re-enables the
    // controls and prompts nothing.
    QCOMPARE(w.LabelRiepilogo->text(), QStringLiteral("Estrazione interrotta"));
    QCOMPARE(p.prompter.all, QStringList());
    QVERIFY(stop->isHidden());
    QVERIFY(w.Panel1->isEnabled());
    QVERIFY(w.DBGrid1->isEnabled());

    // Escape outside a read does nothing; a new "Estrai Dati" reads
    // everything.
    if (!w.isVisible())
        p.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    p.clickAndWait(w.Button1);
    QVERIFY(!p.dm->extractionStopped());
    // A full read of three copies gives 6 rows, and the stop flag is cleared again.
    QCOMPARE(p.gridRows(), 6);
    QVERIFY(w.Button3->isEnabled());
    QVERIFY(w.LabelRiepilogo->text().startsWith(QStringLiteral("Fatture: 6")));
}

void TestMainWindow::shortOfMemoryDuringARead()
{
    Program p(m_config, {m_patients}, kCodes);
    p.show();
    {
        // Not even one block of the filling (32 MiB).
        const ShortOfMemory shortOfMemory(16 << 20);
        p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
        // At least one allocation was refused during the read.
        QVERIFY(ShortOfMemory::failures() > 0);
    }
    QCOMPARE(p.prompter.errors,
             QStringList{"Memoria insufficiente per le fatture estratte: restringere il periodo."});
    QCOMPARE(p.gridRows(), 0);
    QVERIFY(!p.window->Button3->isEnabled());
    // Running out of memory is reported as an error, not treated as a user stop, and it leaves an
    // empty grid with Esporta disabled.
    QVERIFY(!p.dm->extractionStopped());
}

void TestMainWindow::checksMarkTheGrid_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // Orange marks a cell flagged by a check. A valid tax code keeps its white.
    QTest::addColumn<QString>("colour");  // painted while selected
    QTest::addColumn<QString>("tooltip");

    // April: invoice 7 (rows 0 and 2) twice, row 1 a wrong check letter;
    // row 3 invoice 8 again, with an Apice; row 4 a tax code and a VAT number
    // longer in the database; row 5 a tax code with blanks after it; rows 6
    // to 8 invoice 11 three times, row 9 invoice 11 with an Apice.
    const QString twice = QStringLiteral("Fattura presente due volte (archivio %1)");
    const QString sameProtocol =
        QStringLiteral("Stesso protocollo nell'esportazione: l'Apice non viene esportato (anche fattura %1 del %2)");
    // A short date in the Italian locale set by initTestCase.
    const auto day = [](int d) { return QLocale().toString(QDate(2025, 4, d), QLocale::ShortFormat); };
    const int numero = InvoiceTable::ColNumero;
    const int cf = InvoiceTable::ColCf;
    QTest::newRow("first copy") << 0 << numero << "#ffa500" << twice;
    QTest::newRow("second copy") << 2 << numero << "#ffa500" << twice;
    QTest::newRow("invalid tax code") << 1 << cf << "#ffa500"
                                      << "Codice fiscale non valido: carattere di controllo errato";
    QTest::newRow("valid tax code") << 0 << cf << "#ffffff" << QString();
    // Row 1 is invoice 8, "Errato", which shares its protocol with 8bis of 22 April. Its tooltip
    // names that invoice.
    QTest::newRow("number without Apice, the same protocol as 8bis")
        << 1 << numero << "#ffa500" << sameProtocol.arg(QStringLiteral("8bis"), day(22));
    QTest::newRow("number with Apice, the same protocol as 8") << 3 << numero << "#ffa500"
                                                               << sameProtocol.arg(QStringLiteral("8"), day(10));
    QTest::newRow("tax code longer in the database")
        << 4 << cf << "#ffa500" << "Codice fiscale troppo lungo nel database: esportato tagliato a 16 caratteri";
    QTest::newRow("P.Iva longer in the database")
        << 4 << int(InvoiceTable::ColPIva) << "#ffa500"
        << "P.Iva troppo lunga nel database: esportata tagliata a 16 caratteri";
    QTest::newRow("blanks after the tax code in the database: nothing cut") << 5 << cf << "#ffffff" << QString();
    // Row 6 carries both notes, the copy count first and then the protocol, separated by a
    // newline.
    QTest::newRow("three copies, one of them the same protocol as 11ter")
        << 6 << numero << "#ffa500"
        << QStringLiteral("Fattura presente 3 volte (archivio %1)\n")
               + sameProtocol.arg(QStringLiteral("11ter"), day(30));
}

void TestMainWindow::checksMarkTheGrid()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, colour);
    QFETCH(QString, tooltip);
    Program p(m_config, {m_patients}, kCodes);
    p.show();
    p.extract(QDate(2025, 4, 1), QDate(2025, 4, 30));
    QCOMPARE(p.gridRows(), 10);
    // 10 invoices of 10 each total 100. The counts match those derived in initTestCase.
    QCOMPARE(p.window->LabelRiepilogo->text(),
             QStringLiteral("Fatture: 10     Totale: %1     Senza C.F.: 0     C.F. non validi: 2     Doppie: 5     "
                            "Protocolli ripetuti: 6")
                 .arg(QLocale().toCurrencyString(100.0)));

    const QModelIndex cell = p.clickCell(row, column);
    QVERIFY(cell.isValid());
    QCOMPARE(p.window->DBGrid1->currentIndex(), cell);
    QVERIFY(p.window->DBGrid1->selectionModel()->isSelected(cell));
    // arg fills in the archive name where a tooltip names one.
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), tooltip.arg(m_patients));
    QCOMPARE(p.paintedColour(cell), colour);
    // The checks inform: the export asks nothing more and writes every row.
    QVERIFY(p.window->Button3->isEnabled());
}

void TestMainWindow::sameDatabaseUnderTwoNames()
{
    // The same file twice in the list: every invoice is read twice, and each
    // copy names the other archive.
    const QString alias = m_dir.path() + QStringLiteral("/./patients.fdb");
    Program p(m_config, {m_patients, alias}, kCodes);
    p.show();
    p.extract(QDate(2025, 2, 1), QDate(2025, 2, 28));
    QCOMPARE(p.gridRows(), 4);
    const QAbstractItemModel *model = p.window->DBGrid1->model();
    QStringList tooltips;
    for (int row = 0; row < 4; ++row)
        tooltips << model->index(row, InvoiceTable::ColNumero).data(Qt::ToolTipRole).toString();
    const QString twice = QStringLiteral("Fattura presente due volte (archivio %1)");
    // Date, number, then the order of reading: the first database's copy first.
    QCOMPARE(tooltips, (QStringList{twice.arg(alias), twice.arg(m_patients), twice.arg(alias), twice.arg(m_patients)}));
    QVERIFY(p.window->LabelRiepilogo->text().endsWith(QStringLiteral("     Doppie: 4")));
}

void TestMainWindow::exportedInvoicesAreMarked_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("again");
    // The questions that must come before the one about exported invoices. February's missing tax
    // code adds kQuestion.
    QTest::addColumn<QStringList>("before"); // questions before the one on exported invoices

    QTest::newRow("exported again") << QDate(2025, 1, 1) << QDate(2025, 1, 31) << true << QStringList();
    QTest::newRow("not exported again") << QDate(2025, 1, 1) << QDate(2025, 1, 31) << false << QStringList();
    QTest::newRow("after the question on tax codes")
        << QDate(2025, 2, 1) << QDate(2025, 2, 28) << true << QStringList{kQuestion};
}

void TestMainWindow::exportedInvoicesAreMarked()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, again);
    QFETCH(QStringList, before);
    Program p(m_config, {m_patients}, kCodes);
    p.show();
    TFormMain &w = *p.window;
    p.extract(from, to);
    // Before the first export, no row has a mark in the Data column.
    QCOMPARE(p.dataColours(), (QStringList{"none", "none"}));
    QVERIFY(!w.LabelRiepilogo->text().contains(QStringLiteral("Già esportate")));

    p.prompter.yesNoAnswers = {true};
    // start and end bracket the export, because the minute written to the journal can fall on
    // either side of a minute boundary.
    const QDateTime start = QDateTime::currentDateTime();
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isExporting(), 30000);
    const QDateTime end = QDateTime::currentDateTime();
    QCOMPARE(p.prompter.all, before + QStringList{kDone});
    const QByteArray file = readWholeFile(p.exportFile());
    const QByteArray journal = readWholeFile(p.journal());
    // The file starts with the byte-order mark and the titles, followed by one line per exported
    // invoice: three CRLFs in all.
    QVERIFY(journal.startsWith("\xEF\xBB\xBF" + kJournalTitles.toUtf8() + "\r\n"));
    QCOMPARE(journal.count("\r\n"), 3);
    // Exported now: marked at once.
    QCOMPARE(p.dataColours(), (QStringList{kLightBlue, kLightBlue}));
    QVERIFY(w.LabelRiepilogo->text().endsWith(QStringLiteral("     Già esportate: 2")));

    // The next extraction finds them in the journal.
    p.extract(from, to);
    QCOMPARE(p.dataColours(), (QStringList{kLightBlue, kLightBlue}));
    QVERIFY(w.LabelRiepilogo->text().endsWith(QStringLiteral("     Già esportate: 2")));
    const auto tip = [&](const QDateTime &moment) {
        return QStringLiteral("Esportata il %1 alle %2 in %3")
            .arg(moment.toString(QStringLiteral("dd/MM/yyyy")), moment.toString(QStringLiteral("hh:mm")),
                 QDir::toNativeSeparators(p.exportFile()));
    };
    QVERIFY2(p.dataTip(1) == tip(start) || p.dataTip(1) == tip(end), qPrintable(p.dataTip(1)));
    const QModelIndex cell = p.clickCell(0, InvoiceTable::ColData);
    QVERIFY(cell.isValid());
    QCOMPARE(p.paintedColour(cell), kLightBlue);

    // Esporta asks before it exports them again.
    const quint64 inode = inodeOf(p.exportFile());
    p.prompter.clear();
    p.prompter.yesNoAnswers = {again};
    // February asks about the missing tax code first, so a Yes for that question goes in front of
    // the queue.
    if (!before.isEmpty())
        p.prompter.yesNoAnswers.push_front(true);
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isExporting(), 30000);
    if (again) {
        QCOMPARE(p.prompter.all, before + QStringList({alreadyExported(2), kDone}));
        QVERIFY(inodeOf(p.exportFile()) != inode);
        QCOMPARE(readWholeFile(p.exportFile()), file);
        // Exporting again appends two more journal lines and rewrites the file with the same
        // bytes.
        QCOMPARE(readWholeFile(p.journal()).count("\r\n"), 5);
    } else {
        QCOMPARE(p.prompter.all, before + QStringList{alreadyExported(2)});
        // Answering No leaves both the export file and the journal exactly as they were.
        QCOMPARE(inodeOf(p.exportFile()), inode);
        QCOMPARE(readWholeFile(p.journal()), journal);
    }
}

void TestMainWindow::totalChangedAfterExport()
{
    const QString database = path(QStringLiteral("changed.fdb"));
    QVERIFY(FbFixture::createPatientDatabase(database));
    QVERIFY(FbFixture::runSql(database, FbFixture::insertInvoice(invoice(1, QDate(2025, 1, 15), QStringLiteral("Rossi"),
                                                                         QStringLiteral("RSSMRA80A01H501U"),
                                                                         QStringLiteral("100.00")))));
    // A database with Rossi's invoice alone, so this slot can change it without touching the
    // shared patients database.
    Program p(m_config, {database}, kCodes);
    p.show();
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    QTest::mouseClick(p.window->Button3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!p.window->isExporting(), 30000);
    QCOMPARE(p.prompter.all, QStringList{kDone});

    // The amount is corrected in the practice's program after the export.
    (*p.dm->listDB)[0]->Close();
    QVERIFY(FbFixture::runSql(database, QStringLiteral("UPDATE contab SET importo = 120;")));
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    // The changed total turns the mark violet. The tooltip ends with the total the journal holds.
    QCOMPARE(p.dataColours(), QStringList{kViolet});
    QVERIFY2(p.dataTip(0).endsWith(QStringLiteral("\ncon totale diverso: ") + QLocale().toCurrencyString(100.0)),
             qPrintable(p.dataTip(0)));
    QVERIFY(p.window->LabelRiepilogo->text().endsWith(QStringLiteral("     Già esportate: 1")));
    const QModelIndex cell = p.clickCell(0, InvoiceTable::ColData);
    QVERIFY(cell.isValid());
    QCOMPARE(p.paintedColour(cell), kViolet);
}

void TestMainWindow::journalCannotBeWritten_data()
{
    QTest::addColumn<bool>("held"); // else read-only
    QTest::addColumn<QString>("reason");
    // A read-only journal is reported with the system's text for EACCES.
    QTest::newRow("read-only") << false << QString::fromLocal8Bit(std::strerror(EACCES));
    QTest::newRow("held by another program for longer than the wait")
        << true
        << QStringLiteral("un altro Tolm Export, su questo o su un altro computer, sta scrivendo nel registro da più "
                          "di 5 secondi");
}

void TestMainWindow::journalCannotBeWritten()
{
    QFETCH(bool, held);
    QFETCH(QString, reason);
    Program p(m_config, {m_patients}, kCodes);
    // A journal with titles only, so any line added later is easy to see.
    const QByteArray journal = "\xEF\xBB\xBF" + kJournalTitles.toUtf8() + "\r\n";
    writeWholeFile(p.journal(), journal);
    if (!held)
        QVERIFY(QFile::setPermissions(p.journal(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    p.show();
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    // Another program on the same folder is halfway through its line.
    std::unique_ptr<Peer> other;
    if (held) {
        // Waits until the peer reports that it is holding the journal, so the hold is in place
        // before Esporta is pressed.
        other = std::make_unique<Peer>(QStringList{QStringLiteral("hold"), p.journal(), QStringLiteral("8000")});
        QVERIFY(other->says("holding"));
    }
    QTest::mouseClick(p.window->Button3, Qt::LeftButton);
    if (held) {
        // The window goes on meanwhile, and says what the export waits for.
        QTRY_VERIFY_WITH_TIMEOUT(p.window->LabelRiepilogo->text().contains(
                                     QStringLiteral("In attesa del registro delle esportazioni")),
                                 4000);
        QVERIFY(p.window->isExporting());
        QVERIFY(!p.window->Button1->isEnabled());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!p.window->isExporting(), 30000);

    // Said, naming both files; the export file stays, whole.
    QCOMPARE(p.prompter.all,
             QStringList{QStringLiteral("Esportazione scritta in \"%1\", ma non annotata nel registro delle "
                                        "esportazioni \"%2\": %3.")
                             .arg(QDir::toNativeSeparators(p.exportFile()), QDir::toNativeSeparators(p.journal()),
                                  reason)});
    QCOMPARE(p.prompter.errors.size(), 1);
    QCOMPARE(readWholeFile(p.exportFile()), januaryFile());
    // The other program's line is whole once it has ended.
    if (other)
        QVERIFY2(other->succeeded(), qPrintable(other->errors()));
    // A read-only journal keeps its titles alone. A held one gains the peer's complete line.
    QCOMPARE(readWholeFile(p.journal()), journal + (held ? QByteArray(Peer::kHeldLine) : QByteArray()));
    // Exported all the same: a second export asks first.
    QVERIFY(p.window->LabelRiepilogo->text().endsWith(QStringLiteral("     Già esportate: 2")));
    p.prompter.clear();
    p.prompter.yesNoAnswers = {false};
    QTest::mouseClick(p.window->Button3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!p.window->isExporting(), 30000);
    QCOMPARE(p.prompter.all, QStringList{alreadyExported(2)});
}

void TestMainWindow::journalEditedByHandThenDeleted()
{
    Program p(m_config, {m_patients}, kCodes);
    // Saved by a spreadsheet: Windows-1252, a column added, quotes, no mark,
    // no seconds, and a line it cannot read.
    writeWholeFile(p.journal(),
                   "Intestazione;Sezionale;Anno;Numero;Apice;Data;Totale;Note;File;Esportata il\r\n"
                   "01;1;2025;1;;15/01/2025;124;\"gi\xE0 vista\";\"C:\\Esportazioni\\a;b.csv\";15/01/2025 18:00\r\n"
                   "01;1;2025;due;;20/01/2025;50,5;;x.csv;15/01/2025 18:00\r\n");
    p.show();
    TFormMain &w = *p.window;
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    // The first line matches Rossi's invoice: total 124 = 100 + 22 VAT + 2. It is marked light
    // blue, so the totals agree.
    QCOMPARE(p.dataColours(), (QStringList{kLightBlue, "none"}));
    // The quoted path is kept whole, semicolon included.
    QCOMPARE(p.dataTip(0), QStringLiteral("Esportata il 15/01/2025 alle 18:00 in C:\\Esportazioni\\a;b.csv"));
    QCOMPARE(p.dataTip(1), QString());
    QVERIFY2(w.LabelRiepilogo->text().endsWith(
                 QStringLiteral("     Già esportate: 1     Registro: 1 righe illeggibili")),
             qPrintable(w.LabelRiepilogo->text()));

    // Deleted while the program runs: the next export starts it afresh.
    QVERIFY(QFile::remove(p.journal()));
    p.prompter.yesNoAnswers = {true};
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isExporting(), 30000);
    QCOMPARE(p.prompter.all, (QStringList{alreadyExported(1), kDone}));
    const QByteArray journal = readWholeFile(p.journal());
    QVERIFY(journal.startsWith("\xEF\xBB\xBF" + kJournalTitles.toUtf8() + "\r\n"));
    // The journal is started afresh with the titles and two lines, and the next extraction marks
    // both rows.
    QCOMPARE(journal.count("\r\n"), 3);
    p.extract(QDate(2025, 1, 1), QDate(2025, 1, 31));
    QCOMPARE(p.dataColours(), (QStringList{kLightBlue, kLightBlue}));
    QVERIFY(w.LabelRiepilogo->text().endsWith(QStringLiteral("     Già esportate: 2")));
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
