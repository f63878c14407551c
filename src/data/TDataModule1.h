#pragma once

#include "data/ExportedInvoices.h"
#include "data/ExtractionRun.h"
#include "data/WatchedCall.h"
#include "firebird/IBDatabase.h"
#include "records/AssociationTable.h"
#include "records/InvoiceTable.h"

#include <QDate>
#include <QDateTime>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class IBDatabase;
class IBTransaction;
class IBDataSet;
class TConfigurazione;

// The centre of the program: the settings, the connections, the heading
// association table and the invoice table. One instance, DataModule1, lives
// for the whole run; windows read and drive its members directly.
class TDataModule1 : public QObject
{
    Q_OBJECT

public:
    // How the start-up reads the configuration database (its attachment and
    // its headings, on the worker pool): Wait returns from the constructor
    // once it is read, or failed, or given up after ReadSilence::kGiveUpAfter
    // without an answer; Watch returns at once, and configurationLoaded()
    // comes once the headings are in (or the read failed, its error
    // reported), configurationSilent() meanwhile.
    enum class StartUp { Wait, Watch };

    // Loads the client library (an error there propagates: start-up cannot go
    // on), then runs DataModuleCreate, whose error, as the start-up read's,
    // is kept for throwStartUpError().
    explicit TDataModule1(StartUp startUp = StartUp::Wait, QObject *parent = nullptr);
    // close(), its error dropped.
    ~TDataModule1() override;

    // Throws, once, the error the start-up met (the settings, the patient
    // database list, the configuration database's read), for whoever
    // started the program to tell; nothing when it met none. A Watch
    // start-up's read has its error only once configurationLoaded() came.
    void throwStartUpError();
    // The last call before the end: stops a read, waits for an export, runs
    // DataModuleDestroy and closes what is left. Throws the first error;
    // every connection is closed all the same.
    void close();

    // Extraction and export. Azione 1 extracts the invoices of the selected
    // heading between the two days and looks them up in the export journal,
    // 2 exports the invoice table and adds its invoices to the journal, 0
    // does both. The read runs on the worker pool; this waits for it. Throws
    // a TolmNotice when there is nothing to read or no sezionale to export to.
    void EstraiDati(int Azione, const QDate &dataDa, const QDate &DataAl);
    // True when the last read was stopped (stopExtraction()): the invoice
    // table is empty and nothing was exported.
    bool extractionStopped() const { return m_stopped; }
    // The file the last export wrote; empty when the last EstraiDati wrote
    // none (an error, nothing to export, or no export asked).
    QString exportedFile() const { return m_exported ? m_exported->file : QString(); }
    // What the last export wrote, with the invoice table as it stands after
    // it; nothing when it wrote no file.
    const std::optional<ExportedInvoices> &lastExport() const { return m_exported; }

    // The window's way to extract: starts the read of the selected heading's
    // invoices between the two days on the worker pool and returns at once,
    // the invoice table emptied; extractionProgress() tells how far it has
    // come, extractionFinished() that it has ended, and finishExtraction()
    // then takes its invoices into the table. False while a read or an
    // export runs.
    // Throws a TolmNotice when there is nothing to read (no sezionale, no
    // patient database); errors before the read propagate, the table as it
    // was.
    bool beginExtraction(const QDate &dataDa, const QDate &DataAl);
    bool extractionRunning() const { return m_run != nullptr; }
    // Takes the ended read's invoices into the table, in one reset. Throws
    // its error: the records of the databases listed before the one that
    // failed stay, in order.
    void finishExtraction();
    // The one way to stop a read: at once, the table stays empty, nothing
    // more is heard of it, and its jobs end on their own (one that waits on
    // a server, when the server answers or gives up).
    void stopExtraction();

    // The window's way to export: writes the export file of the invoice
    // table and adds its invoices to the export journal on the worker pool,
    // and returns at once; exportWaiting() says that another program holds
    // the journal, exportFinished() that it has ended, and finishExport()
    // then marks the table. The table must not change meanwhile. False while
    // a read or an export runs; a TolmNotice when no sezionale is set.
    bool beginExport();
    bool exportRunning() const { return m_exportWatcher != nullptr; }
    // Marks the exported invoices in the table (once the file is in place,
    // whatever the journal said), then throws the export's error: the file's,
    // or the journal's. Waits for the export when it has not ended.
    void finishExport();

    // Reloads the association table from the configuration database and the
    // stored associations.
    void leggiintestazioni();
    // Writes the association table to [AssSezionale] and reloads listasez.
    // Where another program saved [AssSezionale] since the table was loaded,
    // its changes to the headings not edited here are kept; returns the
    // headings both changed, which keep this table's sezionale.
    QStringList Riscriviintestazioni();

    // Empties the invoice table (a heading change or the settings dialog);
    // nothing while a read or an export runs.
    void closeExtraction();

    // The patient databases' names in list order; empty when no
    // configuration database is set.
    QStringList databaseNames() const;

    // True from a Watch start-up until configurationLoaded().
    bool configurationPending() const { return m_configRead != nullptr; }

    std::unique_ptr<TConfigurazione> configurazione;

    std::unique_ptr<IBDatabase> IBDatabaseConfig;
    std::unique_ptr<IBTransaction> IBTransactionConfig;
    std::unique_ptr<IBDataSet> IBDataSetIntest;
    AssociationTable MTableAssIntest;

    // Patient connections and their transactions, item i with item i; the
    // lists exist only when a configuration database is set.
    std::optional<std::vector<std::unique_ptr<IBDatabase>>> listDB;
    std::optional<std::vector<std::unique_ptr<IBTransaction>>> listTR;

    InvoiceTable dxMemDataFatture;
    // True while every invoice of the current extraction has a tax code.
    bool cancontinue = false;

    // The extraction query's text.
    static const char *const kExtractionSql;

signals:
    // News of the read begun by beginExtraction(), on this object's thread:
    // at its start, whenever a database ends, at least every
    // ExtractionRun::kReportIntervalMs while the databases are read, and
    // between the steps of the final ordering; news closer together than
    // 40 ms may come as one, and the last comes right before
    // extractionFinished().
    void extractionProgress(const ExtractionProgress &progress);
    // The read begun by beginExtraction() has ended: call
    // finishExtraction().
    void extractionFinished();
    // The configuration database's server has not answered the start-up's
    // read for seconds (ReadSilence::kTellAfter or more), or, at 0, has
    // answered for the first time or answers again.
    void configurationSilent(int seconds);
    // The export waits for the journal, which another program holds.
    void exportWaiting();
    // The export begun by beginExport() has ended: call finishExport().
    void exportFinished();
    // A Watch start-up's read has ended: the headings are in, or its error
    // has been reported and the heading list stays empty.
    void configurationLoaded();

private:
    // Runs one step of the start-up, keeping its error for
    // throwStartUpError() (the first, where there are more).
    template <typename Step>
    void startUpStep(const Step &step)
    {
        try {
            step();
        } catch (const std::exception &) {
            if (!m_startUpError)
                m_startUpError = std::current_exception();
        }
    }
    std::exception_ptr m_startUpError;
    void DataModuleCreate();
    void DataModuleDestroy();
    void leggidatabase();
    // What the start-up reads on the worker pool: the configuration
    // database's attachment and its headings (code, name).
    struct ConfigStart
    {
        IBAttachment attachment;
        std::vector<std::pair<QString, QString>> headings;
    };
    // Starts the start-up's read of the configuration database.
    void beginConfigRead();
    // Takes what it read: the attachment becomes IBDatabaseConfig's, the
    // headings fill the association table. Throws its error.
    void endConfigRead();
    void fillAssociations(const std::vector<std::pair<QString, QString>> &headings);
    void liberadatabase();
    // What an export did on the worker pool: the file it wrote, and the
    // journal's error, if any.
    struct ExportOutcome
    {
        QString file;
        std::exception_ptr journalError;
    };

    // The table's pairs code=sezionale as written to [AssSezionale].
    QList<std::pair<QString, QString>> associationPairs() const;

    std::shared_ptr<WatchedCall<ConfigStart>> m_configRead;
    QFutureWatcher<ConfigStart> *m_configWatcher = nullptr;
    // The table as loaded, and listasez it was loaded from, for the merge of
    // Riscriviintestazioni().
    QList<std::pair<QString, QString>> m_loadedAssociations;
    QStringList m_loadedFrom;
    // Lets go of the running read: nothing of it reaches this object again.
    void dropRun();

    // The running read, until its invoices are taken or it is stopped, and
    // what watches its future on this object's thread (one per read, so
    // that nothing of an earlier read can arrive).
    std::shared_ptr<ExtractionRun> m_run;
    QFutureWatcher<ExtractionResult> *m_watcher = nullptr;
    bool m_stopped = false;
    // The period of the last read begun, which an export writes.
    QDate m_from;
    QDate m_to;
    std::optional<ExportedInvoices> m_exported;
    // The running export, and when it began (the journal's moment).
    QFutureWatcher<ExportOutcome> *m_exportWatcher = nullptr;
    QDateTime m_exportMoment;
};

// The one data module of the run.
extern TDataModule1 *DataModule1;
