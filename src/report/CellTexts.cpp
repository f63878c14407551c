/*
 * Caches cell texts so that repeated values are formatted once: the last date's text, and up to
 * kKeptAmounts amount texts.
 */
#include "report/CellTexts.h"

#include <QLocale>

CellTexts::CellTexts() : m_currency(QLocale(QLocale::Italian, QLocale::Italy)) {}

const QString &CellTexts::day(const QDate &date)
{
    // The empty test also recomputes while no text is kept yet.
    if (date != m_date || m_dateText.isEmpty()) {
        m_date = date;
        m_dateText = date.toString(QStringLiteral("dd/MM/yyyy"));
    }
    return m_dateText;
}

const QString &CellTexts::amount(qint64 amount)
{
    const auto kept = m_amounts.constFind(amount);
    if (kept != m_amounts.constEnd())
        return *kept;
    // A full cache is emptied whole, not one entry at a time.
    if (m_amounts.size() >= kKeptAmounts)
        m_amounts.clear();
    return *m_amounts.insert(amount, m_currency.text(amount));
}

