/*
 * Paints the export's list into a PDF through ListPainter. Its constructor builds the fonts and
 * the two glyph caches, begins the painter and lays out columns and pages once; paint then walks
 * the pages, drawing heading and footer with drawText and the row cells through the glyph caches,
 * with the totals after the last row. Cells gathered in the caches are drawn at the end of each
 * page, before the writer moves to the next one. Amounts, marks and totals come from ListFigures;
 * the texts of repeated dates and amounts come from CellTexts.
 */
#include "report/InvoiceList.h"

#include "platform/AnsiCodePage.h"
#include "platform/TolmError.h"
#include "platform/Money.h"
#include "records/InvoiceTable.h"
#include "report/CellTexts.h"
#include "report/GlyphCache.h"
#include "report/ListFigures.h"
#include "report/PageBuffers.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <array>
#include <optional>

namespace {
// Every length below is in device pixels at this resolution; writeInvoiceList sets the writer to
// it and the glyph caches are sized for it.
constexpr int kDpi = 300;
constexpr double kMargin = 10;       // mm, each side
constexpr double kTextPoints = 7.5;  // the rows
constexpr double kTitlePoints = 13;
constexpr double kHeadingPoints = 8.5;
// Rows the totals and the legend take after the last invoice.
constexpr int kTotalsRows = 7;

double mm(double millimetres)
{
    // 10 mm gives 10 × 300 / 25.4 ≈ 118.1 pixels.
    return millimetres * kDpi / 25.4;
}

enum ColumnId { ColDate, ColNumber, ColName, ColTaxCode, ColFee, ColVat, ColStamp, ColTotal, ColMarks, ColumnCount };

struct Column
{
    const char *title;
    double widthMm;
    bool right; // amounts and numbers stand at the right of their cell
};

// The widths add up to the page's width between the margins (190 mm).
constexpr std::array<Column, ColumnCount> kColumns = {{
    {"Data", 16, false},
    {"Numero", 17, true},
    {"Cognome e nome", 47, false},
    {"C.F. / P.Iva", 30, false},
    {"Onorario", 19, true},
    {"IVA", 17, true},
    {"Bollo", 13, true},
    {"Totale", 20, true},
    {"Segni", 11, false},
}};

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

QString fixedText(QByteArrayView bytes)
{
    // Fixed-width record fields are decoded from the ANSI code page and stripped of surrounding
    // whitespace.
    return fromAnsi(bytes.data(), bytes.size()).trimmed();
}

class ListPainter
{
public:
    ListPainter(QPdfWriter &writer, const ExportedInvoices &exported, const InvoiceTable &table)
        : m_writer(writer), m_exported(exported), m_table(table), m_currency(QLocale(QLocale::Italian, QLocale::Italy))
    {
        // The fonts must exist first: the glyph caches are built from them and layOut measures
        // them against the writer.
        m_text = baseFont(kTextPoints, false);
        m_bold = baseFont(kTextPoints, true);
        m_title = baseFont(kTitlePoints, true);
        m_headingFont = baseFont(kHeadingPoints, false);
        m_textGlyphs.emplace(m_text, kDpi);
        m_boldGlyphs.emplace(m_bold, kDpi);
        if (!m_painter.begin(&m_writer))
            throw TolmError(QStringLiteral("impossibile creare il PDF"));
        layOut();
    }

    void paint()
    {
        const qsizetype rows = m_table.size();
        // The last page can hold no rows at all when layOut added it for the totals alone.
        for (int page = 1; page <= m_pages; ++page) {
            if (page > 1)
                m_writer.newPage();
            double y = paintHeading(page);
            // With 60 rows a page and 130 rows, page 3 covers rows 120 to 129.
            const qsizetype first = qsizetype(page - 1) * m_rowsPerPage;
            const qsizetype last = std::min(rows, first + m_rowsPerPage);
            // cell picks its glyph cache by whether the painter's font is bold, so rows need the
            // regular font set here.
            m_painter.setFont(m_text);
            for (qsizetype row = first; row < last; ++row) {
                y += m_pitch;
                paintRow(row, y);
            }
            if (page == m_pages)
                paintTotals(y);
            // The caches are drawn before newPage, since a run painted later would land on the
            // following page.
            m_textGlyphs->draw(m_painter);
            m_boldGlyphs->draw(m_painter);
        }
        m_painter.end();
    }

private:
    QFont baseFont(double points, bool bold) const
    {
        // Arial where there is one; elsewhere the sans serif that stands for
        // it (Liberation Sans has its metrics).
        QFont font(QStringLiteral("Arial"));
        font.setStyleHint(QFont::SansSerif);
        font.setPointSizeF(points);
        font.setBold(bold);
        return font;
    }

    void layOut()
    {
        m_left = mm(kMargin);
        double x = m_left;
        for (int i = 0; i < ColumnCount; ++i) {
            // Each cell's text stands 0.8 mm inside its column's borders on both sides.
            m_cellLeft[i] = x + mm(0.8);
            x += mm(kColumns[size_t(i)].widthMm);
            m_cellRight[i] = x - mm(0.8);
        }
        m_right = x;
        // The marks' text moves a further 1.5 mm right, so it stays apart from the right-aligned
        // totals in the column before it.
        m_cellLeft[ColMarks] += mm(1.5); // clear of the totals
        m_textMetrics.emplace(m_text, &m_writer);
        const QFontMetricsF &text = *m_textMetrics;
        m_ascent = text.ascent();
        // Rows are spaced at 1.4 times the text font's height.
        m_pitch = text.height() * 1.4;
        m_nameWidth = m_cellRight[ColName] - m_cellLeft[ColName];

        const QSizeF page = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
        m_pageHeight = mm(page.height());
        const QFontMetricsF title(m_title, &m_writer);
        const QFontMetricsF heading(m_headingFont, &m_writer);
        m_titleHeight = title.height();
        m_headingLine = heading.height() * 1.3;
        // Title, three lines of heading, the column titles and their rule.
        m_rowsTop = mm(kMargin) + m_titleHeight + 3 * m_headingLine + mm(2) + m_pitch + mm(1);
        m_footerTop = m_pageHeight - mm(kMargin) - m_pitch;
        // The room between the first row and 2 mm above the footer rule, divided by the pitch; at
        // least one row even on a cramped page.
        m_rowsPerPage = std::max(1, int((m_footerTop - mm(2) - m_rowsTop) / m_pitch));

        const qsizetype rows = m_table.size();
        // Rounds up: 130 rows at 60 a page give 3 pages. With no rows there is still one page for
        // the totals.
        m_pages = int(std::max<qsizetype>(1, (rows + m_rowsPerPage - 1) / m_rowsPerPage));
        const qsizetype onLast = rows - qsizetype(m_pages - 1) * m_rowsPerPage;
        // When the last page's rows plus the totals' rows would not fit, the totals get a page of
        // their own: 120 rows at 60 a page leave 60 on page 2, and 60 + 7 > 60 adds page 3.
        if (onLast + kTotalsRows > m_rowsPerPage)
            ++m_pages;

        m_headingText = QStringLiteral("Intestazione: %1     Sezionale: %2").arg(m_exported.heading, m_exported.sezionale);
        m_periodText = QStringLiteral("Periodo: dal %1 al %2").arg(dayText(m_exported.from), dayText(m_exported.to));
        m_momentText = QStringLiteral("Esportazione del %1 alle %2     File: %3")
                           .arg(dayText(m_exported.moment.date()),
                                m_exported.moment.time().toString(QStringLiteral("HH:mm:ss")),
                                QFileInfo(QDir::fromNativeSeparators(m_exported.file)).fileName());
        // The middle is elided, keeping the date at the start and the end of the file's name, so
        // the line fits between the margins.
        m_momentText = heading.elidedText(m_momentText, Qt::ElideMiddle, m_right - m_left);
    }

    // The heading, the column titles and the footer; returns the baseline
    // above the first row.
    double paintHeading(int page)
    {
        double y = mm(kMargin);
        m_painter.setFont(m_title);
        m_painter.drawText(QPointF(m_left, y + QFontMetricsF(m_title, &m_writer).ascent()),
                           QStringLiteral("Distinta delle fatture esportate"));
        y += m_titleHeight;
        m_painter.setFont(m_headingFont);
        const double headingAscent = QFontMetricsF(m_headingFont, &m_writer).ascent();
        for (const QString *line : {&m_headingText, &m_periodText, &m_momentText}) {
            m_painter.drawText(QPointF(m_left, y + headingAscent), *line);
            y += m_headingLine;
        }
        y += mm(2);
        m_painter.setFont(m_bold);
        const QFontMetricsF bold(m_bold, &m_writer);
        for (int i = 0; i < ColumnCount; ++i) {
            const QString title = QLatin1String(kColumns[size_t(i)].title);
            // Right-aligned titles end at the cell's right edge, measured in the bold font they
            // are drawn with.
            const double x = kColumns[size_t(i)].right ? m_cellRight[i] - bold.horizontalAdvance(title) : m_cellLeft[i];
            m_painter.drawText(QPointF(x, y + m_ascent), title);
        }
        y += m_pitch;
        m_painter.drawLine(QPointF(m_left, y), QPointF(m_right, y));
        y += mm(1);

        m_painter.setFont(m_text);
        m_painter.drawLine(QPointF(m_left, m_footerTop), QPointF(m_right, m_footerTop));
        const double footerBase = m_footerTop + m_pitch * 0.2 + m_ascent;
        m_painter.drawText(QPointF(m_left, footerBase), QStringLiteral("Tolm Export"));
        const QString pageText = QStringLiteral("Pagina %1 di %2").arg(page).arg(m_pages);
        m_painter.drawText(QPointF(m_right - textWidth(pageText), footerBase), pageText);
        // One pitch less because paint adds the pitch before each row, so the first row's top
        // lands just under the rule.
        return y - m_pitch;
    }

    double textWidth(const QString &text) const { return QFontMetricsF(m_painter.font(), &m_writer).horizontalAdvance(text); }

    // A cell's text, set from the glyph table of the painter's font where
    // it can be; from its left edge, or up to its right edge.
    void cell(int column, double base, const QString &text, bool right)
    {
        // Cells drawn while the bold font is set, as in the totals, go into the bold cache.
        GlyphCache &glyphs = m_painter.font().bold() ? *m_boldGlyphs : *m_textGlyphs;
        if (glyphs.add(text, right ? m_cellRight[column] : m_cellLeft[column], base, right))
            return;
        // The font lacks a character: Qt draws the text at once with its fallback fonts, aligned
        // with the painter font's metrics.
        const qreal x = right ? m_cellRight[column] - QFontMetricsF(m_painter.font(), &m_writer).horizontalAdvance(text)
                              : m_cellLeft[column];
        m_painter.drawText(QPointF(x, base), text);
    }
    void left(int column, double base, const QString &text) { cell(column, base, text, false); }
    void right(int column, double base, const QString &text) { cell(column, base, text, true); }

    void paintRow(qsizetype row, double top)
    {
        const QFontMetricsF &metrics = *m_textMetrics;
        const InvoiceRecord &r = m_table.at(row);
        const double base = top + m_ascent;
        // The rows stand in date order, so CellTexts usually returns the day text already made for
        // the row before.
        left(ColDate, base, m_cells.day(r.data));
        const QByteArrayView apice = r.comparedApice();
        right(ColNumber, base, QString::number(r.numero) + fromAnsi(apice.data(), apice.size()));
        QString name = fixedText(QByteArrayView(r.Cognome.data(), r.Cognome.size()));
        const QString firstName = fixedText(QByteArrayView(r.nome.data(), r.nome.size()));
        if (!firstName.isEmpty())
            name += QLatin1Char(' ') + firstName;
        // A name the glyph table cannot measure, or one wider than its column, is elided at the
        // right with the text font's metrics.
        const std::optional<qreal> width = m_textGlyphs->width(name);
        if (!width || *width > m_nameWidth)
            name = metrics.elidedText(name, Qt::ElideRight, m_nameWidth);
        left(ColName, base, name);
        // The tax code when there is one, else the VAT subject's number.
        const QString taxCode = r.cf.isEmpty() ? fixedText(QByteArrayView(r.sogiva.data(), r.sogiva.size()))
                                               : fixedText(QByteArrayView(r.cf.data(), r.cf.size()));
        left(ColTaxCode, base, taxCode);
        const ListAmounts amounts = listAmounts(r);
        right(ColFee, base, m_cells.amount(amounts.fee));
        // VAT and stamp duty cells stay blank when listAmounts gives zero, that is when the export
        // writes no such amount.
        if (amounts.vat != 0)
            right(ColVat, base, m_cells.amount(amounts.vat));
        if (amounts.stampDuty != 0)
            right(ColStamp, base, m_cells.amount(amounts.stampDuty));
        right(ColTotal, base, m_cells.amount(amounts.total));
        const QString marks = rowMarks(r, row, m_table.checks(), m_exported.earlier);
        if (!marks.isEmpty())
            left(ColMarks, base, marks);
    }

    void paintTotals(double y)
    {
        // The totals cover every record of the table, not only those on the last page.
        const ListTotals totals = listTotals(m_table.records(), m_table.checks(), m_exported.earlier);
        // y is the top of the last row, or a pitch above the first row's place when the page has
        // none, so the rule falls half a millimetre below the last row.
        y += m_pitch;
        m_painter.drawLine(QPointF(m_left, y + mm(0.5)), QPointF(m_right, y + mm(0.5)));
        y += mm(1);
        m_painter.setFont(m_bold);
        const double base = y + m_ascent;
        left(ColName, base, QStringLiteral("Totali"));
        // Totals are formatted directly with m_currency rather than through CellTexts.
        right(ColFee, base, m_currency.text(totals.fee));
        right(ColVat, base, m_currency.text(totals.vat));
        right(ColStamp, base, m_currency.text(totals.stampDuty));
        right(ColTotal, base, m_currency.text(totals.total));
        // The count line comes 1.5 pitches below the totals and is still drawn in bold.
        y += m_pitch * 1.5;
        m_painter.drawText(QPointF(m_left, y + m_ascent),
                           QStringLiteral("Fatture: %1     Totale: %2")
                               .arg(totals.invoices)
                               .arg(m_currency.text(totals.total)));
        y += m_pitch;
        // The counts of marks, the legend and the closing note are in the regular font.
        m_painter.setFont(m_text);
        m_painter.drawText(QPointF(m_left, y + m_ascent),
                           QStringLiteral("Senza C.F.: %1     C.F. non validi: %2     Doppie: %3     "
                                          "Protocolli ripetuti: %4     Già esportate: %5")
                               .arg(totals.marks[MarkNoTaxCode])
                               .arg(totals.marks[MarkInvalidTaxCode])
                               .arg(totals.marks[MarkDuplicate])
                               .arg(totals.marks[MarkSameProtocol])
                               .arg(totals.marks[MarkExported]));
        y += m_pitch;
        QStringList legend;
        // The legend follows ListMark's order, the same order as the letters in the marks column.
        for (int mark = 0; mark < MarkCount; ++mark)
            legend << QStringLiteral("%1 = %2").arg(QLatin1String(markLetter(ListMark(mark))),
                                                    markMeaning(ListMark(mark)));
        m_painter.drawText(QPointF(m_left, y + m_ascent),
                           QStringLiteral("Segni: ") + legend.join(QStringLiteral("   ")));
        y += m_pitch;
        m_painter.drawText(QPointF(m_left, y + m_ascent),
                           QStringLiteral("Onorario, IVA e Bollo come li scrive il file di esportazione (l'IVA se "
                                          "positiva, il bollo se oltre 0,50 €); Totale come nella griglia."));
    }

    QPdfWriter &m_writer;
    const ExportedInvoices &m_exported;
    const InvoiceTable &m_table;
    CurrencyFormat m_currency;
    CellTexts m_cells;
    QPainter m_painter;
    QFont m_text, m_bold, m_title, m_headingFont;
    // Optional because each is built in the constructor's body, after the fonts it depends on have
    // been set.
    std::optional<GlyphCache> m_textGlyphs, m_boldGlyphs;
    std::optional<QFontMetricsF> m_textMetrics;
    double m_cellLeft[ColumnCount] = {};
    double m_cellRight[ColumnCount] = {};
    double m_left = 0, m_right = 0, m_ascent = 0, m_pitch = 0, m_nameWidth = 0;
    double m_pageHeight = 0, m_titleHeight = 0, m_headingLine = 0, m_rowsTop = 0, m_footerTop = 0;
    int m_rowsPerPage = 1;
    int m_pages = 1;
    QString m_headingText, m_periodText, m_momentText;
};
} // namespace

void writeInvoiceList(QIODevice &device, const ExportedInvoices &exported, const InvoiceTable &table)
{
    // Called before the writer is made, so the compression buffers stay in the heap from the first
    // page on.
    keepPdfPageBuffers();
    QPdfWriter writer(&device);
    writer.setResolution(kDpi);
    // Zero margins make the page's coordinates start at the paper's edge; kMargin is applied by
    // the layout instead.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setTitle(QStringLiteral("Distinta delle fatture esportate"));
    writer.setCreator(QStringLiteral("Tolm Export"));
    // The constructor throws TolmError when the painter cannot begin, before anything is painted.
    ListPainter(writer, exported, table).paint();
}
