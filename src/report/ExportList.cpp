/*
 * Places an export's PDF list beside the export file and writes it through a QSaveFile, so a list
 * appears under its final name only once fully written. writeListOfLastExport wraps this for the
 * caller and turns any std::exception into an Italian message naming the list's path, the reason
 * and the export file.
 */
#include "report/ExportList.h"

#include "data/TDataModule1.h"
#include "platform/TolmError.h"
#include "report/InvoiceList.h"
#include "settings/TConfigurazione.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

QString exportListPath(const QString &exportFile)
{
    const QFileInfo info(exportFile);
    // completeBaseName drops only the last suffix, e.g. "out/a.b.txt" becomes "out/a.b.pdf", with
    // native separators.
    return QDir::toNativeSeparators(info.dir().filePath(info.completeBaseName() + QStringLiteral(".pdf")));
}

void writeExportList(const ExportedInvoices &exported, const InvoiceTable &table)
{
    // The path comes back in native form and is converted to Qt's separators before opening.
    QSaveFile file(QDir::fromNativeSeparators(exportListPath(exported.file)));
    if (!file.open(QIODevice::WriteOnly))
        throw TolmError(file.errorString());
    writeInvoiceList(file, exported, table);
    // If writeInvoiceList throws, the QSaveFile leaves scope uncommitted and its temporary file is
    // discarded, so an earlier list stays untouched.
    if (!file.commit())
        throw TolmError(file.errorString());
}

std::optional<QString> writeListOfLastExport(const TDataModule1 &dataModule)
{
    const std::optional<ExportedInvoices> &exported = dataModule.lastExport();
    if (!exported || !dataModule.configurazione->FDistinta)
        return std::nullopt;
    try {
        writeExportList(*exported, dataModule.dxMemDataFatture);
        return std::nullopt;
    } catch (const std::exception &error) {
        return QStringLiteral("La distinta delle fatture esportate non è stata scritta in %1: %2.\n"
                              "Il file di esportazione è stato scritto: %3")
            .arg(exportListPath(exported->file), errorText(error), exported->file);
    }
}
