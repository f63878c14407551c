#pragma once

#include <QString>

#include <optional>

class TDataModule1;
struct ExportedInvoices;
class InvoiceTable;

// The list of an export beside its file: the same folder, the same name,
// ".pdf" in place of the extension.
QString exportListPath(const QString &exportFile);

// Writes the list of the export into exportListPath() as a whole (a
// temporary file renamed over an earlier list). Raises TolmError with the
// reason: the file or the folder refuses it, the disk is full.
void writeExportList(const ExportedInvoices &exported, const InvoiceTable &table);

// After "Esporta": when the last export wrote a file and the settings ask
// for the list, writes it. A failure touches neither the export file nor
// the journal: it returns the message that says the list was not written,
// why, and where the export file is; nothing when all went well.
std::optional<QString> writeListOfLastExport(const TDataModule1 &dataModule);
