/*
 * Keeps a table of glyph indexes and advances, filled one character at a time on first use, and
 * gathers positioned glyphs into a single run. add appends a text's glyphs, width measures a text
 * without adding it, and draw hands the whole run to a painter and empties it. Glyphs added after
 * the last draw are painted only by a later draw.
 */
#include "report/GlyphCache.h"

#include <QGlyphRun>
#include <QPainter>

#include <cmath>

GlyphCache::GlyphCache(const QFont &font, int dotsPerInch) : m_font(QRawFont::fromFont(font))
{
    // Points to device pixels: 7.5 pt at 300 dpi gives 7.5 × 300 / 72 = 31.25 pixels.
    m_font.setPixelSize(font.pointSizeF() * dotsPerInch / 72.0);
}

const GlyphCache::Glyph &GlyphCache::glyphOf(char16_t character)
{
    // Characters below 256 index the fixed array; any other character gets a hash entry, created
    // on first lookup by operator[].
    Glyph &glyph = character < m_latin.size() ? m_latin[character] : m_others[character];
    if (!glyph.looked) {
        glyph.looked = true;
        const QList<quint32> indexes = m_font.glyphIndexesForString(QString(QChar(character)));
        // Index 0 is the font's missing glyph; a character with none or several glyphs also keeps
        // index 0, so width and add refuse any text holding it.
        if (indexes.size() == 1 && indexes.constFirst() != 0) {
            glyph.index = indexes.constFirst();
            glyph.advance = m_font.advancesForGlyphIndexes(indexes).constFirst().x();
        }
    }
    return glyph;
}

std::optional<qreal> GlyphCache::width(const QString &text)
{
    qreal width = 0;
    for (const QChar character : text) {
        const Glyph &glyph = glyphOf(character.unicode());
        if (glyph.index == 0)
            return std::nullopt;
        width += glyph.advance;
    }
    return width;
}

bool GlyphCache::add(const QString &text, qreal x, qreal y, bool right)
{
    const qsizetype start = m_indexes.size();
    qreal advance = 0;
    for (const QChar character : text) {
        const Glyph &glyph = glyphOf(character.unicode());
        if (glyph.index == 0) {
            // Cutting back to where this text began drops its partial glyphs and keeps those of
            // earlier cells.
            m_indexes.resize(start);
            m_positions.resize(start);
            return false;
        }
        // A blank is room only; every other glyph stands whole device
        // pixels from the start of the text (see the header).
        if (!character.isSpace()) {
            m_indexes.append(glyph.index);
            // Only the offset is rounded; advance keeps summing exact values, so the rounding
            // never drifts along a long text.
            m_positions.append(QPointF(std::round(advance), y));
        }
        advance += glyph.advance;
    }
    // For right alignment the run ends at x: with x = 500 and an advance of 120.4 the shift is
    // 379.6, so the start stays fractional while the moves inside stay whole.
    const qreal shift = right ? x - advance : x;
    for (qsizetype i = start; i < m_positions.size(); ++i)
        m_positions[i].rx() += shift;
    return true;
}

void GlyphCache::draw(QPainter &painter)
{
    if (m_indexes.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(m_font);
    run.setGlyphIndexes(m_indexes);
    run.setPositions(m_positions);
    painter.drawGlyphRun(QPointF(0, 0), run);
    m_indexes.clear();
    m_positions.clear();
}
