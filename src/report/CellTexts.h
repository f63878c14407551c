#pragma once

#include "platform/Money.h"

#include <QDate>
#include <QHash>
#include <QString>

// The texts of the list's cells that come back row after row, each made
// once: the day (the rows stand in date order, so the last one is kept) and
// the amounts (fees, stamp duty and totals repeat). At most kKeptAmounts
// amounts are kept: past that the store starts anew, so that its memory
// stays the same whatever the count of invoices.
class CellTexts
{
public:
    CellTexts();

    // dd/MM/yyyy whatever the regional settings.
    const QString &day(const QDate &date);
    // The amount with a decimal comma and €, as the grid's Italian format.
    const QString &amount(qint64 amount);

private:
    static constexpr qsizetype kKeptAmounts = 4096;

    CurrencyFormat m_currency;
    QDate m_date;
    QString m_dateText;
    QHash<qint64, QString> m_amounts;
};
