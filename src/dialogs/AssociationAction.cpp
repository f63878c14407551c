/*
 * Shows the sezionale dialog on the data module's association table; when accepted, writes the
 * table back and names the headings another program also changed, then reloads the table either
 * way.
 */
#include "dialogs/AssociationAction.h"

#include "data/TDataModule1.h"
#include "dialogs/TDlgSezionale.h"
#include "prompts/Prompter.h"

void runAssociationDialog(QWidget *parent, TDataModule1 &dm)
{
    {
        TDlgSezionale dialog(dm.MTableAssIntest, parent);
        if (dialog.exec() == QDialog::Accepted) {
            // Commits an edit still open in the dialog, so that it is in the table written.
            dialog.postPendingEdit();
            const QStringList overridden = dm.Riscriviintestazioni();
            if (!overridden.isEmpty())
                Prompter::current().information(
                    QStringLiteral("Un altro Tolm Export ha salvato nel frattempo un sezionale diverso per %1: "
                                   "resta quello scelto qui.")
                        .arg(overridden.join(QStringLiteral(", "))));
        }
    }
    // Runs after the dialog is gone, also on cancel, so edits not written leave the table.
    dm.leggiintestazioni();
}
