/*
 * Adds the four amount fields into an AmountSum and prefixes "totale " to its exact text.
 */
#include "records/InvoiceRecord.h"

#include "platform/Money.h"

QString InvoiceRecord::exactTotalText() const
{
    AmountSum sum;
    for (const qint64 amount : {importo, bollo, importoiva, importora})
        sum.add(amount);
    return QStringLiteral("totale ") + exactAmountText(sum);
}
