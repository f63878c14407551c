/*
 * Fills the list dialog from the stored database list and, on OK only, gives replaceDatabaseList
 * the entries as read and the rows' texts before and after editing.
 */
#include "dialogs/DatabaseListAction.h"

#include "dialogs/TDlgOpenFile.h"
#include "prompts/Prompter.h"
#include "settings/ConnectionString.h"
#include "settings/TConfigurazione.h"

void runDatabaseListDialog(QWidget *parent)
{
    TDlgOpenFile dialog(parent);
    const QStringList read = databaseList();
    for (const QString &value : read) {
        const ParsedConnection parsed = analizzaconnessione(value);
        // A malformed entry only raises a message; its parsed parts are still listed.
        if (parsed.malformed)
            Prompter::current().information(QStringLiteral("Errore"));
        dialog.appendRow(parsed.parts);
    }

    const auto texts = [&dialog] {
        QStringList result;
        for (const ConnectionParts &row : dialog.rows())
            result.append(confirmedText(row));
        return result;
    };
    const QStringList shown = texts();

    if (dialog.exec() != QDialog::Accepted)
        return;
    replaceDatabaseList(shown, texts(), read);
}
