#include "data/TDataModule1.h"

#include "data/ExtractionRun.h"
#include "data/HandOff.h"
#include "data/WorkerPool.h"
#include "data/ReadSilence.h"
#include "firebird/IBDataSet.h"
#include "firebird/IBDatabase.h"
#include "firebird/IBTransaction.h"
#include "export/ExportFile.h"
#include "export/ExportJournal.h"
#include "platform/AnsiCodePage.h"
#include "platform/Today.h"
#include "platform/TolmError.h"
#include "records/DateText.h"
#include "settings/ExportSettings.h"
#include "settings/TConfigurazione.h"

#include <QDateTime>
#include <QDir>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

TDataModule1 *DataModule1 = nullptr;

const char *const TDataModule1::kExtractionSql =
    "select contab.*, (select first 1 BADGE from anagrafica where anagrafica.cf= contab.cf )as badge,"
    "(select first 1  TELEFONO from anagrafica where anagrafica.cf= contab.cf )as telefono, "
    "(select first 1  EMAIL from anagrafica where anagrafica.cf= contab.cf )as email, "
    "(select first 1  ESCLUSO_ELENCO from anagrafica where anagrafica.cf= contab.cf )as escluso_elenco, "
    "(select first 1  CF_ZAFFRIN from anagrafica where anagrafica.cf= contab.cf )as sogiva, "
    "(select first 1  codice_cliente from anagrafica where anagrafica.cf= contab.cf )as codcli "
    "from contab where  tipo=1 and data between :Data1 and  :Data2  and intestazione=:Intest";

namespace {
// The parameter lines of a connection with the user and password of
// [Database].
QStringList connectionParams(const DatabaseLogin &login)
{
    return {QStringLiteral("user_name=") + login.user, QStringLiteral("password=") + login.password,
            QStringLiteral("lc_ctype=ISO8859_1")};
}

const QString kHeadingsSql = QStringLiteral("Select sigla,descrizione from intestazioni");

// The headings as the configuration database lists them: code and name.
using Headings = std::vector<std::pair<QString, QString>>;

// Reads the headings through dataset, telling answered() of every row.
Headings readHeadings(IBDataSet &dataset, const std::function<void()> &answered)
{
    Headings headings;
    dataset.Open();
    answered();
    try {
        const int colSigla = dataset.fieldIndex(QStringLiteral("sigla"));
        const int colDescrizione = dataset.fieldIndex(QStringLiteral("descrizione"));
        for (; !dataset.Eof(); dataset.Next()) {
            headings.emplace_back(latin1ToText(dataset.asBytes(colSigla)).left(AssociationTable::kSiglaSize),
                                  latin1ToText(dataset.asBytes(colDescrizione)));
            answered();
        }
    } catch (...) {
        dataset.Close();
        throw;
    }
    dataset.Close();
    return headings;
}

// The start-up's read, on a connection of its own that gives its attachment
// away at the end, telling answered() whenever the server answers.
template <typename ConfigStart>
ConfigStart readConfigStart(const QString &name, const QStringList &params, const std::function<void()> &answered)
{
    IBDatabase database;
    database.setDatabaseName(name);
    database.Params() = params;
    database.adopt(IBDatabase::attach(name, params));
    answered();
    ConfigStart start;
    {
        IBTransaction transaction;
        transaction.setDefaultDatabase(&database);
        IBDataSet dataset;
        dataset.setDatabase(&database);
        dataset.setTransaction(&transaction);
        dataset.setSQL(kHeadingsSql);
        start.headings = readHeadings(dataset, answered);
        transaction.Commit();
    }
    start.attachment = database.takeAttachment();
    return start;
}

// How long the data module's end waits for the threads of a read that was
// stopped or ended early.
constexpr std::chrono::milliseconds kWorkersAtEnd(1000);
} // namespace

TDataModule1::TDataModule1(StartUp startUp, QObject *parent)
    : QObject(parent),
      IBDatabaseConfig(std::make_unique<IBDatabase>()),
      IBTransactionConfig(std::make_unique<IBTransaction>()),
      IBDataSetIntest(std::make_unique<IBDataSet>())
{
    DataModule1 = this;
    IBTransactionConfig->setDefaultDatabase(IBDatabaseConfig.get());
    IBDataSetIntest->setDatabase(IBDatabaseConfig.get());
    IBDataSetIntest->setTransaction(IBTransactionConfig.get());
    IBDataSetIntest->setSQL(kHeadingsSql);

    startUpStep([this] { DataModuleCreate(); });
    if (!m_configRead)
        return;
    if (startUp == StartUp::Wait) {
        // Taking the result waits for it.
        startUpStep([this] { endConfigRead(); });
        return;
    }
    m_configWatcher = new QFutureWatcher<ConfigStart>(this);
    // The watcher also replays the progress value 0 when it is given the
    // future: that is no news from the server.
    connect(m_configWatcher, &QFutureWatcherBase::progressValueChanged, this, [this](int news) {
        if (news > 0)
            emit configurationSilent(m_configRead->silentSeconds());
    });
    connect(m_configWatcher, &QFutureWatcherBase::finished, this, [this] {
        startUpStep([this] { endConfigRead(); });
        emit configurationLoaded();
    });
    m_configWatcher->setFuture(m_configRead->future());
}

TDataModule1::~TDataModule1()
{
    try {
        close();
    } catch (const std::exception &) {
        // Told by whoever called close() first; nobody is left to hear it.
    }
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

void TDataModule1::close()
{
    stopExtraction();
    // A start-up read still waiting on its server is left to end on its own.
    if (m_configWatcher) {
        m_configWatcher->disconnect(this);
        m_configWatcher->deleteLater();
        m_configWatcher = nullptr;
    }
    m_configRead.reset();
    // An export reads the table: it ends first (its outcome is lost with
    // the program, the file and the journal as it left them).
    if (m_exportWatcher) {
        try {
            m_exportWatcher->future().waitForFinished();
        } catch (...) {
        }
        m_exportWatcher->disconnect(this);
        m_exportWatcher->deleteLater();
        m_exportWatcher = nullptr;
    }
    // A stopped read, or one that ended at an error while others were still
    // attaching, ends its threads on its own: a second at most for them.
    WorkerPool::waitForAll(kWorkersAtEnd);
    // Every connection is closed, whatever fails; the first error is told.
    std::exception_ptr firstError;
    const auto step = [&firstError](const auto &body) {
        try {
            body();
        } catch (const std::exception &) {
            if (!firstError)
                firstError = std::current_exception();
        }
    };
    step([this] { DataModuleDestroy(); });
    step([this] {
        IBDataSetIntest->Close();
        IBDatabaseConfig->Close();
    });
    if (firstError)
        std::rethrow_exception(firstError);
}

void TDataModule1::throwStartUpError()
{
    if (std::exception_ptr error = std::exchange(m_startUpError, nullptr))
        std::rethrow_exception(error);
}

void TDataModule1::DataModuleCreate()
{
    configurazione = std::make_unique<TConfigurazione>();
    if (configurazione->FFileConfig.isEmpty())
        return;
    cancontinue = true;
    leggidatabase();
    beginConfigRead();
}

void TDataModule1::DataModuleDestroy()
{
    liberadatabase();
    configurazione.reset();
}

void TDataModule1::leggidatabase()
{
    listDB.emplace();
    listTR.emplace();
    const QStringList params = connectionParams(patientDatabaseLogin());
    for (const QString &name : databaseList()) {
        auto database = std::make_unique<IBDatabase>();
        auto transaction = std::make_unique<IBTransaction>();
        database->setDatabaseName(name);
        database->Params() = params;
        transaction->Params() = {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                               QStringLiteral("nowait")};
        transaction->setDefaultDatabase(database.get());
        listDB->push_back(std::move(database));
        listTR->push_back(std::move(transaction));
    }
}

void TDataModule1::beginConfigRead()
{
    const QStringList params = connectionParams(configDatabaseLogin());
    IBDatabaseConfig->Close();
    IBDatabaseConfig->setDatabaseName(configurazione->FFileConfig);
    IBDatabaseConfig->Params() = params;
    // On the worker pool, so that a server that is slow to answer keeps no
    // window from painting, and one that stops answering is given up after
    // a while.
    const QString name = configurazione->FFileConfig;
    m_configRead = WatchedCall<ConfigStart>::start(
        [name, params](const std::function<void()> &answered) {
            return readConfigStart<ConfigStart>(name, params, answered);
        },
        [name](int seconds) {
            return std::make_exception_ptr(TolmError(
                QStringLiteral("%1: il server ha smesso di rispondere durante la lettura (nessuna risposta da %2 secondi)")
                    .arg(name)
                    .arg(seconds)));
        });
}

void TDataModule1::endConfigRead()
{
    const std::shared_ptr<WatchedCall<ConfigStart>> read = std::move(m_configRead);
    if (m_configWatcher) {
        m_configWatcher->disconnect(this);
        m_configWatcher->deleteLater();
        m_configWatcher = nullptr;
    }
    ConfigStart start = read->takeResult();
    IBDatabaseConfig->adopt(std::move(start.attachment));
    // A snapshot for the rest of the run, as the headings' reload reads.
    IBTransactionConfig->StartTransaction();
    fillAssociations(start.headings);
}

void TDataModule1::liberadatabase()
{
    if (!listDB)
        return;
    // Closing commits each connection's transaction; keep going when one
    // fails so that every connection is released.
    std::optional<TolmError> firstError;
    for (auto &database : *listDB) {
        try {
            database->Close();
        } catch (const TolmError &error) {
            if (!firstError)
                firstError = error;
        }
    }
    listDB.reset();
    listTR.reset();
    if (firstError)
        throw *firstError;
}

void TDataModule1::leggiintestazioni()
{
    fillAssociations(readHeadings(*IBDataSetIntest, [] {}));
}

void TDataModule1::fillAssociations(const Headings &headings)
{
    MTableAssIntest.reopen();
    qint32 index = 0;
    for (const auto &[sigla, descrizione] : headings) {
        QString sezionale = configurazione->storedSezionale(sigla);
        if (sezionale.isEmpty())
            sezionale = QStringLiteral("-1");
        MTableAssIntest.appendRow(index++, sigla, descrizione, sezionale);
    }
    m_loadedAssociations = associationPairs();
    m_loadedFrom = configurazione->listasez;
}

QList<std::pair<QString, QString>> TDataModule1::associationPairs() const
{
    QList<std::pair<QString, QString>> associations;
    for (int i = 0; i < MTableAssIntest.size(); ++i) {
        const AssociationTable::Row &row = MTableAssIntest.row(i);
        // A row without a code has no key to be written under.
        if (row.Sigla.isEmpty())
            continue;
        associations.append({fromAnsi(row.Sigla), fromAnsi(row.Sezionale)});
    }
    return associations;
}

QStringList TDataModule1::Riscriviintestazioni()
{
    // One replacement of the file: a failed write leaves the old section whole.
    const QStringList overridden = replaceAssociations(m_loadedAssociations, associationPairs(), m_loadedFrom);
    configurazione->reloadAssociations();
    return overridden;
}

void TDataModule1::closeExtraction()
{
    // Not under a running extraction (its invoices are to come) nor export
    // (it reads the table).
    if (m_run || m_exportWatcher)
        return;
    dxMemDataFatture.reopen();
}

QStringList TDataModule1::databaseNames() const
{
    QStringList names;
    if (listDB) {
        for (const auto &database : *listDB)
            names << database->DatabaseName();
    }
    return names;
}

void TDataModule1::EstraiDati(int Azione, const QDate &dataDa, const QDate &DataAl)
{
    m_exported.reset();
    if (Azione == 0 || Azione == 1) {
        if (!beginExtraction(dataDa, DataAl))
            return;
        m_run->future().waitForFinished();
        finishExtraction();
        if (m_stopped)
            return;
    } else {
        m_stopped = false;
    }
    if ((Azione == 0 || Azione == 2) && beginExport())
        finishExport();
}

bool TDataModule1::beginExport()
{
    if (m_exportWatcher || m_run)
        return false;
    m_exported.reset();
    if (MTableAssIntest.currentSezionaleNumber() < 0) {
        throw TolmNotice(QStringLiteral("Nessun Sezionale impostato"));
    }
    m_exportMoment = now();
    const InvoiceTable *table = &dxMemDataFatture;
    const QString sezionale = MTableAssIntest.currentSezionale();
    const QString sigla = MTableAssIntest.currentSigla();
    const QDateTime moment = m_exportMoment;
    m_exportWatcher = new QFutureWatcher<ExportOutcome>(this);
    connect(m_exportWatcher, &QFutureWatcherBase::progressValueChanged, this, [this](int news) {
        if (news > 0) // not the replayed 0
            emit exportWaiting();
    });
    connect(m_exportWatcher, &QFutureWatcherBase::finished, this, &TDataModule1::exportFinished);
    // The table is only read there, and nothing changes it until the export
    // has been taken.
    m_exportWatcher->setFuture(WorkerPool::run<ExportOutcome>(
        m_exportWatcher, [table, settings = configurazione->exportSettings(), sezionale, sigla, moment,
         journal = ExportJournal::defaultPath()](const std::function<void()> &waiting) {
            ExportOutcome outcome;
            outcome.file = esportafile(*table, settings, sezionale);
            // The file is in place: its invoices are exported, whether or not
            // the journal takes them.
            try {
                ExportJournal(journal).append(table->records(), sigla, sezionale, outcome.file, moment, QLocale(),
                                              waiting);
            } catch (...) {
                outcome.journalError = std::current_exception();
            }
            return outcome;
        }));
    return true;
}

void TDataModule1::finishExport()
{
    if (!m_exportWatcher)
        return;
    QFuture<ExportOutcome> running = m_exportWatcher->future();
    const void *const taker = m_exportWatcher;
    m_exportWatcher->disconnect(this);
    m_exportWatcher->deleteLater();
    m_exportWatcher = nullptr;
    // Waits for it; throws the export file's error.
    const ExportOutcome outcome = WorkerPool::takeResult(running, taker);
    if (!dxMemDataFatture.isEmpty()) {
        m_exported = ExportedInvoices{QDir::toNativeSeparators(outcome.file),
                                      m_exportMoment,
                                      MTableAssIntest.hasCurrent()
                                          ? MTableAssIntest.fieldText(MTableAssIntest.currentRow(),
                                                                      AssociationTable::ColDescrizione)
                                          : QString(),
                                      MTableAssIntest.currentSezionale(),
                                      m_from,
                                      m_to,
                                      dxMemDataFatture.exportHistory()};
        dxMemDataFatture.markExported(m_exportMoment.date(), m_exportMoment.time(), m_exported->file);
    }
    if (outcome.journalError)
        std::rethrow_exception(outcome.journalError);
}

bool TDataModule1::beginExtraction(const QDate &dataDa, const QDate &DataAl)
{
    // One read at a time into the table, and none while an export reads it.
    if (m_run || m_exportWatcher)
        return false;
    m_stopped = false;
    m_exported.reset();
    const int sezionale = MTableAssIntest.currentSezionaleNumber();
    if (sezionale < 0) {
        throw TolmNotice(QStringLiteral("Nessun Sezionale impostato"));
    }
    if (!listDB || listDB->empty()) {
        // Emptied before the message box runs its event loop, so that no
        // view meets the table halfway through a reset.
        closeExtraction();
        throw TolmNotice(QStringLiteral("Nessun database pazienti impostato"));
    }
    ExtractionRequest request;
    for (size_t i = 0; i < listDB->size(); ++i) {
        const IBDatabase &database = *(*listDB)[i];
        request.databases.push_back({database.DatabaseName(), database.Params(), (*listTR)[i]->Params()});
    }
    request.query = {dataDa, DataAl, MTableAssIntest.currentSigla()};
    request.sezionale = sezionale;
    request.journalPath = ExportJournal::defaultPath();

    // The table is emptied only once every job of the read has been taken.
    m_run = ExtractionRun::start(std::move(request), [this] {
            cancontinue = true;
        return dxMemDataFatture.emptyForRead();
    });
    m_from = dataDa;
    m_to = DataAl;
    m_watcher = new QFutureWatcher<ExtractionResult>(this);
    connect(m_watcher, &QFutureWatcherBase::progressValueChanged, this,
            [this] { emit extractionProgress(m_run->progress()); });
    connect(m_watcher, &QFutureWatcherBase::finished, this, [this] {
        // The read's last news first: the future passes on news at most 25
        // times a second and may have kept the last to itself.
        emit extractionProgress(m_run->progress());
        if (m_run) // not stopped on hearing it
            emit extractionFinished();
    });
    m_watcher->setFuture(m_run->future());
    return true;
}

void TDataModule1::dropRun()
{
    if (m_watcher) {
        // Whatever it still holds for this object is dropped with it.
        m_watcher->disconnect(this);
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }
    m_run.reset();
}

void TDataModule1::finishExtraction()
{
    if (!m_run)
        return;
    QFuture<ExtractionResult> future = m_run->future();
    if (!future.isFinished())
        return;
    HandOff::take(m_run.get());
    // Held until the result is taken: the last of the run's jobs to end
    // destroys it, and with it the future's results, after this.
    const std::shared_ptr<ExtractionRun> run = m_run;
    dropRun();
    if (future.resultCount() == 0) {
        m_stopped = true;
        return;
    }
    ExtractionResult result = future.takeResult();
    if (result.outcome == ExtractionResult::Outcome::ShortOfMemory)
        throw TolmError(QStringLiteral("Memoria insufficiente per le fatture estratte: restringere il periodo"));
    cancontinue = result.everyTaxCode;
    dxMemDataFatture.adopt(std::move(result.records), std::move(result.checks), std::move(result.history));
    if (result.error)
        std::rethrow_exception(result.error);
}

void TDataModule1::stopExtraction()
{
    if (!m_run)
        return;
    m_run->future().cancel();
    dropRun();
    m_stopped = true;
}
