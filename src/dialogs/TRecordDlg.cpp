/*
 * A small dialog for entering a name and a value that, when closed with OK, writes them as one
 * "name=value" row into ListBox. The constructor builds the two labelled edits and the OK and
 * Cancel buttons. Both buttons end in done, which runs FormCloseQuery before the dialog closes.
 * TipoAzione chooses between adding a row and changing the selected one, and a null ListBox leaves
 * every close without effect.
 */
#include "dialogs/TRecordDlg.h"

#include "prompts/ErrorReport.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TRecordDlg::TRecordDlg(QWidget *parent)
    : CenteredDialog(parent)
{
    setWindowTitle(QStringLiteral("Gestione Record"));

    LabelName = new QLabel(QStringLiteral("LabelName"), this);
    EditName = new QLineEdit(this);
    LabelValue = new QLabel(QStringLiteral("LabelValue"), this);
    EditValue = new QLineEdit(this);
    EditName->setMinimumWidth(220);
    EditValue->setMinimumWidth(220);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    // As the default button, OK is pressed by Enter in either edit, so Enter accepts the dialog.
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *fields = new QGridLayout;
    fields->addWidget(LabelName, 0, 0);
    fields->addWidget(EditName, 0, 1);
    fields->addWidget(LabelValue, 1, 0);
    fields->addWidget(EditValue, 1, 1);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(OKBtn);
    buttonRow->addWidget(CancelBtn);
    buttonRow->addStretch();

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(fields);
    outer->addSpacing(8);
    outer->addLayout(buttonRow);
    // The dialog takes the size of its layout's size hint and cannot be resized by the user.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

void TRecordDlg::done(int result)
{
    // Runs for OK and Cancel alike, before QDialog::done, so the list changes while the dialog is
    // still open; result tells FormCloseQuery which button ended it.
    guarded([&] { FormCloseQuery(result); });
    QDialog::done(result);
}

void TRecordDlg::FormCloseQuery(int result)
{
    if (result != QDialog::Accepted || !ListBox)
        return;
    // Example: name "Colore" and value "rosso" give the row "Colore=rosso".
    const QString row = EditName->text() + QLatin1Char('=') + EditValue->text();
    // "A" appends a row, "M" rewrites the selected one; any other TipoAzione changes nothing.
    if (TipoAzione == QLatin1String("A")) {
        ListBox->addItem(row);
    } else if (TipoAzione == QLatin1String("M")) {
        // With no row selected currentRow is -1, item returns null, and nothing changes.
        if (QListWidgetItem *choice = ListBox->item(ListBox->currentRow()))
            choice->setText(row);
    }
}
