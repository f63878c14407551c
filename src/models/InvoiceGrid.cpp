/*
 * Paints and sizes the invoice grid. The delegate keeps a cell's own background colour when the
 * cell is selected, and marks the selection with an outline instead. fitInvoiceColumns makes each
 * column wide enough for its character count in the widest glyphs of the grid's font, or for its
 * title, whichever is wider.
 */
#include "models/InvoiceGrid.h"

#include "models/GridColumns.h"
#include "records/InvoiceTable.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QTableView>

#include <algorithm>

void InvoiceCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Cells without a background role paint as usual; the selection fill would cover the colour of
    // the others.
    if (!index.data(Qt::BackgroundRole).isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem plain = option;
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QStyledItemDelegate::paint(painter, plain, index);
    // The highlight colour drawn as a one-pixel outline; the rectangle shrinks by one so its right
    // and bottom edges stay inside the cell.
    if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) {
        painter->save();
        painter->setPen(option.palette.color(QPalette::Highlight));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}

void fitInvoiceColumns(QTableView &grid)
{
    const QFontMetrics metrics = grid.fontMetrics();
    const QFontMetrics titleMetrics = grid.horizontalHeader()->fontMetrics();
    // The item delegate's text margin on both sides, the grid line and one
    // pixel to spare.
    const int textMargin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    // With a focus-frame margin of 2, for example, textMargin is 3 and padding is 3 + 3 + 2 = 8
    // pixels.
    const int padding = 2 * textMargin + 2;
    const int headerMargin = grid.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &grid);
    const QChar capital = widestOf(metrics, kCapitals);
    const QChar digit = widestOf(metrics, kDigits);
    for (int c = 0; c < InvoiceTable::ColumnCount; ++c) {
        const GridColumn &column = gridColumn(c);
        const bool code = c == InvoiceTable::ColCf || c == InvoiceTable::ColPIva;
        // Tax and VAT codes mix letters and digits: seven sixteenths of the width are measured as
        // digits and the rest as capitals, so a 16-wide column measures 9 capitals and 7 digits.
        const int codeDigits = column.width * 7 / 16;
        const int content = code ? metrics.horizontalAdvance(QString(column.width - codeDigits, capital)
                                                             + QString(codeDigits, digit))
                                 : metrics.horizontalAdvance(QString(column.width, QLatin1Char('0')));
        const int title = titleMetrics.horizontalAdvance(QString::fromLatin1(column.title)) + 2 * headerMargin;
        // The title plus the header margin on each side can be wider than the content, and then it
        // sets the width.
        grid.setColumnWidth(c, std::max(content + padding, title));
    }
}

// The first character is the default; a later one replaces it only when strictly wider, so a tie
// keeps the earlier one.
QChar widestOf(const QFontMetrics &metrics, QLatin1StringView characters)
{
    QChar widest = QLatin1Char(characters.front());
    for (const char c : characters) {
        if (metrics.horizontalAdvance(QLatin1Char(c)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(c);
    }
    return widest;
}
