#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <array>
#include <optional>

class QPainter;

// Text set glyph by glyph from a table made once per font: each character's
// glyph and advance, where QPainter::drawText and QFontMetricsF shape every
// text anew. The list's cells are short runs of Latin text that need no
// shaping (no ligatures, no right-to-left), and the list sets hundreds of
// thousands of them. The cells of a page gather into one run of glyphs,
// handed to the painter at once: the PDF writer then begins one text object
// a page, not one a cell.
//
// The PDF writer writes every glyph as a move from the one before, a number
// of device pixels with up to nine digits ("17.3750000"). Each glyph of a
// text stands a whole number of pixels from the text's start, which stays
// where it was: the moves inside a text are then short whole numbers ("17"),
// the page's content a quarter smaller and faster to compress, and no glyph
// is more than half a pixel (1/600 inch at 300 dpi) from its exact place.
// A blank draws nothing: it moves the glyphs after it and is not written.
class GlyphCache
{
public:
    // The font at the size it has on a device of that resolution.
    GlyphCache(const QFont &font, int dotsPerInch);

    // The width of text; nothing when the font lacks one of its characters
    // (the caller then draws it as Qt does, with its fallback fonts).
    std::optional<qreal> width(const QString &text);
    // Adds the glyphs of text on the baseline y, from x, or up to x when
    // right is true. False, nothing added, when the font lacks one of its
    // characters.
    bool add(const QString &text, qreal x, qreal y, bool right);
    // Draws what was added and empties the run.
    void draw(QPainter &painter);

private:
    struct Glyph
    {
        quint32 index = 0;
        qreal advance = 0;
        bool looked = false;
    };
    const Glyph &glyphOf(char16_t character);

    QRawFont m_font;
    std::array<Glyph, 256> m_latin{};
    QHash<char16_t, Glyph> m_others;
    QList<quint32> m_indexes;
    QList<QPointF> m_positions;
};
