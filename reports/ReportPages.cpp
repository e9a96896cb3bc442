/*
 * Records report pages as compact display items and paints or lists them later. Each page holds
 * DisplayItems whose geometry is stored in tenths of a millimetre as 16-bit integers. A style
 * index is shared with a repeated flag, and each item has an offset and length into the page's
 * single text buffer. Styles are added first with addStyle, then each page is opened with
 * beginPage, filled with addText, addCheckBox or addShape, and closed with endPage. paint replays
 * a page onto a QPainter in batched strokes and items returns the same content in millimetres.
 * Text layouts and raw fonts are cached per style across calls.
 */
#include "ReportPages.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace lerk {

namespace {

constexpr double Hundredths = 100.0; // painting unit per millimetre inside paint()

// Rounds millimetres to tenths and clamps to the qint16 range, so a box beyond ±3276.7 mm is
// stored at the limit. For example, 12.34 mm becomes 123.
qint16 tenths(double mm)
{
    return qint16(std::clamp<long>(std::lround(mm * 10.0), -32768L, 32767L));
}

// Tenths of a millimetre times ten gives the hundredths used inside paint(). For example, 123
// becomes 1230.
QRectF hundredthsRect(qint16 x, qint16 y, qint16 w, qint16 h)
{
    return QRectF(x * 10.0, y * 10.0, w * 10.0, h * 10.0);
}

// Lines of one pen, horizontal and vertical ones joined where they meet or overlap: the cells of a table
// become a few long rules.
QList<QLineF> mergeLines(std::vector<QLineF> lines)
{
    QList<QLineF> out;
    std::vector<std::array<double, 3>> horizontal, vertical; // fixed coordinate, from, to
    for (const QLineF &l : lines) {
        // A line counts as horizontal or vertical within 0.01 painting units; diagonal lines pass
        // through unchanged.
        if (qAbs(l.y1() - l.y2()) < 0.01)
            horizontal.push_back({l.y1(), std::min(l.x1(), l.x2()), std::max(l.x1(), l.x2())});
        else if (qAbs(l.x1() - l.x2()) < 0.01)
            vertical.push_back({l.x1(), std::min(l.y1(), l.y2()), std::max(l.y1(), l.y2())});
        else
            out.append(l);
    }
    auto merge = [&](std::vector<std::array<double, 3>> &segments, bool isHorizontal) {
        // Sorting by the fixed coordinate, then by start, puts the segments that can join next to
        // each other.
        std::sort(segments.begin(), segments.end());
        for (size_t i = 0; i < segments.size();) {
            std::array<double, 3> cur = segments[i++];
            // A segment joins when it is on the same coordinate as the first one of the run and
            // starts no more than half a unit past the run's end. For example, (100, 0, 500) and
            // (100, 500, 900) become one line from 0 to 900.
            while (i < segments.size() && qAbs(segments[i][0] - cur[0]) < 0.01 &&
                   segments[i][1] <= cur[2] + 0.5) {
                cur[2] = std::max(cur[2], segments[i][2]);
                ++i;
            }
            out.append(isHorizontal ? QLineF(cur[1], cur[0], cur[2], cur[0])
                                    : QLineF(cur[0], cur[1], cur[0], cur[2]));
        }
    };
    merge(horizontal, true);
    merge(vertical, false);
    return out;
}

} // namespace

int ReportPages::addStyle(const ItemStyle &style)
{
    // The returned index is the style's position. DisplayItem and the other methods refer to the
    // style by this index.
    m_styles.push_back(style);
    return int(m_styles.size()) - 1;
}

void ReportPages::clear()
{
    // Styles and the per-style raw fonts are kept, so the same styles can fill new pages.
    m_pages.clear();
    m_pages.shrink_to_fit();
    m_layouts.clear();
}

void ReportPages::beginPage()
{
    m_pages.emplace_back();
}

void ReportPages::endPage()
{
    if (m_pages.empty())
        return;
    Page &p = m_pages.back();
    // Frees the spare capacity of the finished page, which also lowers what bytes() reports.
    p.items.shrink_to_fit();
    p.text.squeeze();
}

ReportPages::DisplayItem &ReportPages::append(int style, const QRectF &mm, bool repeated)
{
    // This requires an open page; append must follow beginPage. The item starts with its text
    // offset at the end of the page's buffer and a length of 0.
    Page &p = m_pages.back();
    p.items.push_back(DisplayItem{tenths(mm.x()), tenths(mm.y()), tenths(mm.width()), tenths(mm.height()),
                                  quint32(p.text.size()), 0,
                                  quint16(quint16(style) | (repeated ? RepeatedBit : 0))});
    return p.items.back();
}

void ReportPages::addText(int style, const QRectF &mm, const QString &text, bool repeated)
{
    DisplayItem &item = append(style, mm, repeated);
    // The length field is 16 bits, so a text is cut to 0xffff characters.
    const QString cut = text.left(0xffff);
    item.length = quint16(cut.size());
    m_pages.back().text += cut;
}

void ReportPages::addCheckBox(int style, const QRectF &mm, bool checked, bool repeated)
{
    // A check box has no text, so its length field holds the checked state as 1 or 0.
    append(style, mm, repeated).length = checked ? 1 : 0;
}

void ReportPages::addShape(int style, const QRectF &mm, bool repeated)
{
    append(style, mm, repeated);
}

QString ReportPages::withPageCount(QString text, int totalPages)
{
    // While the total is not known (totalPages of 0 or less), the mark shows an ellipsis instead.
    if (text.contains(PageCountMark))
        text.replace(PageCountMark, totalPages > 0 ? QString::number(totalPages) : QStringLiteral("…"));
    return text;
}

const ReportPages::TextLayout &ReportPages::layoutText(int style, const QString &text,
                                                       const QSizeF &size) const
{
    // The unit separator keeps the style, the size and the text apart in the key, so two different
    // combinations cannot produce the same key.
    QString key = QString::number(style) + QLatin1Char('\x1f') + QString::number(qRound(size.width())) +
                  QLatin1Char('\x1f') + QString::number(qRound(size.height())) + QLatin1Char('\x1f') + text;
    if (const auto it = m_layouts.constFind(key); it != m_layouts.constEnd())
        return *it;
    // Dates, codes and road names come again and again; the rest must not fill the memory.
    if (m_layouts.size() > 2000)
        m_layouts.clear();

    // The returned reference points into the cache and stays valid only until a later call inserts
    // into the cache or clears it.
    const ItemStyle &st = m_styles[size_t(style)];
    TextLayout out;
    QString t = text;
    // Line separators break lines inside one paragraph, so the layout has no paragraph spacing.
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(t, st.font);
    // Only the horizontal alignment goes to the layout; the vertical alignment is applied below as
    // dy.
    QTextOption option(Qt::Alignment(int(st.look.align) & Qt::AlignHorizontal_Mask));
    option.setWrapMode(st.look.wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const QFontMetricsF metrics(st.font);
    const double leading = metrics.leading();
    // Leading is added before each line, and starting at minus leading means none is added before
    // the first line. For example, three lines of height 4 with leading 1 sit at 0, 5 and 10, and
    // the total height is 14.
    double height = -leading;
    double widest = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(size.width());
        height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    // What does not fit is drawn clipped to its box, as QPainter::drawText does.
    out.fits = widest <= size.width() + 1 && height <= size.height() + 1;
    double dy = 0;
    if (st.look.align & Qt::AlignBottom)
        dy = size.height() - height;
    else if (st.look.align & Qt::AlignVCenter)
        dy = (size.height() - height) / 2;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        TextLayout::Piece piece;
        piece.font = run.rawFont();
        piece.glyphs = run.glyphIndexes();
        piece.positions = run.positions();
        // The positions stay relative to the box's top-left corner; paint adds inner.topLeft().
        for (QPointF &pos : piece.positions)
            pos.ry() += dy;
        out.pieces.push_back(std::move(piece));
    }
    return *m_layouts.insert(key, out);
}

std::optional<double> ReportPages::lineWidth(const QRawFont &font, const QString &text)
{
    // Returns a width only for a single line in a valid font with every character present, where
    // glyph index 0 marks a missing character. The width is the sum of the kerned advances.
    if (!font.isValid() || text.contains(QLatin1Char('\n')) || text.contains(QChar::LineSeparator))
        return std::nullopt;
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    if (glyphs.contains(0u))
        return std::nullopt;
    double width = 0;
    for (const QPointF &a : font.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances))
        width += a.x();
    return width;
}

bool ReportPages::placeLine(int style, const QString &text, const QRectF &box,
                            const std::function<void(const QRawFont &, quint32, const QPointF &)> &add) const
{
    // The raw-font cache grows on demand and is filled lazily; both members are written from this
    // const method.
    if (size_t(style) >= m_rawFonts.size())
        m_rawFonts.resize(size_t(style) + 1);
    std::optional<QRawFont> &raw = m_rawFonts[size_t(style)];
    if (!raw)
        raw = QRawFont::fromFont(m_styles[size_t(style)].font);
    // Returning false sends the text to layoutText, so every case this fast path cannot place
    // exactly ends up there.
    if (!raw->isValid() || text.contains(QLatin1Char('\n')) || text.contains(QChar::LineSeparator))
        return false;
    const QList<quint32> glyphs = raw->glyphIndexesForString(text);
    if (glyphs.isEmpty() || glyphs.contains(0u)) // a character the font lacks: the layout finds another font
        return false;
    const QList<QPointF> advances = raw->advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    double width = 0;
    for (const QPointF &a : advances)
        width += a.x();
    // A text wider than its box needs wrapping or clipping, so the layout takes it.
    if (width > box.width())
        return false;
    const ObjectLook &look = m_styles[size_t(style)].look;
    double x = box.left();
    if (look.align & Qt::AlignRight)
        x = box.right() - width;
    else if (look.align & Qt::AlignHCenter)
        x = box.left() + (box.width() - width) / 2;
    // For example, a box at 1000 with height 500 and a font of ascent 300 and descent 100 gives
    // height 400. Vertical centring then places the top at 1050 and the baseline at 1350.
    const double height = raw->ascent() + raw->descent();
    if (height > box.height() + 1) // too low a box: drawn clipped, as QPainter::drawText does
        return false;
    double y = box.top();
    if (look.align & Qt::AlignBottom)
        y = box.bottom() - height;
    else if (look.align & Qt::AlignVCenter)
        y = box.top() + (box.height() - height) / 2;
    y += raw->ascent();
    for (qsizetype g = 0; g < glyphs.size(); ++g) {
        add(*raw, glyphs[g], QPointF(x, y));
        // Each glyph advances x by its own kerned advance, matching the width measured above.
        x += advances[g].x();
    }
    return true;
}

void ReportPages::paint(QPainter &painter, int page, int totalPages) const
{
    // An out-of-range page paints nothing.
    if (page < 0 || page >= pageCount())
        return;
    const Page &pg = m_pages[size_t(page)];
    painter.save();
    // After scaling, coordinates are hundredths of the painter's incoming unit, which the constant
    // takes as a millimetre.
    painter.scale(1.0 / Hundredths, 1.0 / Hundredths);

    // A PDF writer pays for every call and every change of pen, so the page is drawn in a few strokes:
    // fills first, then the texts as one glyph run per font, colour and baseline, then every frame and
    // line merged by pen into long lines (the cells of a table share their edges), then check boxes.
    struct TextBatch
    {
        QRawFont font;
        QColor color;
        double baseline = 0;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    std::vector<TextBatch> texts;
    // Indexes the batch that received the last glyph and is checked first.
    size_t lastBatch = 0;
    struct PenKey
    {
        // Colours are compared as QRgb values, so pens that draw alike share a bucket.
        QRgb color;
        int width; // painting units
        Qt::PenCapStyle cap;
        bool operator==(const PenKey &o) const
        {
            return color == o.color && width == o.width && cap == o.cap;
        }
    };
    std::vector<std::pair<PenKey, std::vector<QLineF>>> lines;
    // This is a linear search over the pens, which suits a page with only a few pens.
    auto addLine = [&](const PenKey &key, const QLineF &line) {
        for (auto &[k, list] : lines)
            if (k == key) {
                list.push_back(line);
                return;
            }
        lines.push_back({key, {line}});
    };
    struct Boxes
    {
        PenKey pen;
        int tick; // width of the tick's pen
        QPainterPath boxes, ticks;
    };
    std::vector<Boxes> boxes;

    for (const DisplayItem &it : pg.items) {
        // The repeated flag is masked off to get the style index.
        const int si = it.style & ~RepeatedBit;
        const ItemStyle &st = m_styles[size_t(si)];
        const ObjectLook &look = st.look;
        const QRectF r = hundredthsRect(it.x, it.y, it.w, it.h);
        switch (st.kind) {
        case ItemStyle::Kind::Text:
        case ItemStyle::Kind::Rect: {
            // Fills are painted immediately in item order, so they lie under every batched text,
            // line and box drawn afterwards.
            if (look.fill.isValid())
                painter.fillRect(r, look.fill);
            if (st.kind == ItemStyle::Kind::Text && it.length > 0) {
                QString text = pg.text.mid(it.text, it.length);
                if (st.hasPageCount)
                    text = withPageCount(text, totalPages);
                // The padding is in millimetres and is converted to painting units.
                const QRectF inner = r.adjusted(look.padH * Hundredths, look.padV * Hundredths,
                                                -look.padH * Hundredths, -look.padV * Hundredths);
                auto addGlyph = [&](const QRawFont &font, quint32 glyph, const QPointF &exact) {
                    // Whole hundredths of a millimetre: nobody sees the difference, and a PDF writes each
                    // glyph's step far shorter.
                    const QPointF pos(std::round(exact.x()), std::round(exact.y()));
                    auto matches = [&](const TextBatch &b) {
                        return qAbs(b.baseline - pos.y()) < 0.01 && b.color == look.color && b.font == font;
                    };
                    // The glyphs of a text, and mostly the texts of a row, go to the batch of the last one.
                    TextBatch *batch =
                        lastBatch < texts.size() && matches(texts[lastBatch]) ? &texts[lastBatch] : nullptr;
                    for (size_t b = 0; !batch && b < texts.size(); ++b)
                        if (matches(texts[b])) {
                            batch = &texts[b];
                            lastBatch = b;
                        }
                    if (!batch) {
                        texts.push_back(TextBatch{font, look.color, pos.y(), {}, {}});
                        lastBatch = texts.size() - 1;
                        batch = &texts.back();
                    }
                    batch->glyphs.append(glyph);
                    batch->positions.append(pos);
                };
                // Most texts are one line in one font that fits its box: placed straight from the font's
                // advances, without a text layout.
                if (!placeLine(si, text, inner, addGlyph)) {
                    const TextLayout &layout = layoutText(si, text, inner.size());
                    if (layout.fits) {
                        for (const TextLayout::Piece &piece : layout.pieces)
                            for (qsizetype g = 0; g < piece.glyphs.size(); ++g)
                                addGlyph(piece.font, piece.glyphs[g], piece.positions[g] + inner.topLeft());
                    } else {
                        // This fallback draws at once, in item order, not with the glyph batches
                        // painted after the loop.
                        painter.setFont(st.font);
                        painter.setPen(look.color);
                        painter.drawText(inner, int(look.align) | (look.wrap ? Qt::TextWordWrap : 0), text);
                    }
                }
            }
            if (st.kind == ItemStyle::Kind::Rect) {
                if (look.lineWidth > 0) {
                    const PenKey key{look.frameColor.rgba(), qRound(look.lineWidth * Hundredths),
                                     Qt::SquareCap};
                    // Square caps close the corners where the four edges meet.
                    addLine(key, QLineF(r.topLeft(), r.topRight()));
                    addLine(key, QLineF(r.topRight(), r.bottomRight()));
                    addLine(key, QLineF(r.bottomRight(), r.bottomLeft()));
                    addLine(key, QLineF(r.bottomLeft(), r.topLeft()));
                }
            } else if (look.frame != 0 && look.frameWidth > 0) {
                const PenKey key{look.frameColor.rgba(), qRound(look.frameWidth * Hundredths), Qt::SquareCap};
                // A text frame draws only the sides its flags name, with frameWidth rather than
                // lineWidth.
                if (look.frame & ObjectLook::Left)
                    addLine(key, QLineF(r.topLeft(), r.bottomLeft()));
                if (look.frame & ObjectLook::Top)
                    addLine(key, QLineF(r.topLeft(), r.topRight()));
                if (look.frame & ObjectLook::Right)
                    addLine(key, QLineF(r.topRight(), r.bottomRight()));
                if (look.frame & ObjectLook::Bottom)
                    addLine(key, QLineF(r.bottomLeft(), r.bottomRight()));
            }
            break;
        }
        case ItemStyle::Kind::CheckBox: {
            // The side is 85% of the smaller box dimension, capped at 3.6 mm. For example, a 500
            // by 400 cell gives min(500, 400, 360) × 0.85 = 306.
            const double side = std::min({r.width(), r.height(), 3.6 * Hundredths}) * 0.85;
            const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
            const PenKey key{look.color.rgba(), qRound(std::max(look.lineWidth, 0.1) * Hundredths),
                             Qt::SquareCap};
            // The tick pen is 14% of the side, at least one unit: 43 for a side of 306.
            const int tickWidth = std::max(1, qRound(side * 0.14));
            auto found = std::find_if(boxes.begin(), boxes.end(),
                                      [&](const Boxes &b) { return b.pen == key && b.tick == tickWidth; });
            if (found == boxes.end()) {
                boxes.push_back(Boxes{key, tickWidth, {}, {}});
                found = boxes.end() - 1;
            }
            found->boxes.addRect(box);
            if (it.length == 1) {
                QPainterPath &tick = found->ticks;
                tick.moveTo(box.left() + side * 0.2, box.top() + side * 0.52);
                tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.75);
                tick.lineTo(box.left() + side * 0.8, box.top() + side * 0.25);
            }
            break;
        }
        case ItemStyle::Kind::Line:
            // The line runs from the top-left corner along the stored width and height, which may
            // be negative. Flat caps end it exactly at its endpoints.
            addLine(PenKey{look.color.rgba(), qRound(look.lineWidth * Hundredths), Qt::FlatCap},
                    QLineF(r.topLeft(), r.topLeft() + QPointF(r.width(), r.height())));
            break;
        }
    }

    // Each batch is one glyph run at the origin, because the positions already hold absolute
    // coordinates.
    for (const TextBatch &b : texts) {
        QGlyphRun run;
        run.setRawFont(b.font);
        run.setGlyphIndexes(b.glyphs);
        run.setPositions(b.positions);
        painter.setPen(b.color);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    // No brush, so that the box outlines drawn with drawPath are not filled.
    painter.setBrush(Qt::NoBrush);
    for (auto &[key, list] : lines) {
        painter.setPen(QPen(QColor::fromRgba(key.color), key.width, Qt::SolidLine, key.cap));
        // Lines are merged per pen, so shared cell edges are drawn once as long rules.
        painter.drawLines(mergeLines(std::move(list)));
    }
    for (const Boxes &b : boxes) {
        painter.setPen(QPen(QColor::fromRgba(b.pen.color), b.pen.width));
        painter.drawPath(b.boxes);
        if (!b.ticks.isEmpty()) {
            // Ticks use round caps and joins in their own width, after the outlines in the same
            // colour.
            painter.setPen(
                QPen(QColor::fromRgba(b.pen.color), b.tick, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(b.ticks);
        }
    }
    painter.restore();
}

QList<ReportPages::Item> ReportPages::items(int page, int totalPages) const
{
    QList<Item> out;
    if (page < 0 || page >= pageCount())
        return out;
    const Page &pg = m_pages[size_t(page)];
    out.reserve(qsizetype(pg.items.size()));
    for (const DisplayItem &it : pg.items) {
        const ItemStyle &st = m_styles[size_t(it.style & ~RepeatedBit)];
        Item item;
        // Tenths go back to millimetres, so the geometry has the 0.1 mm precision of storage.
        item.rect = QRectF(it.x / 10.0, it.y / 10.0, it.w / 10.0, it.h / 10.0);
        // This pointer points into m_styles, so a later addStyle can make it dangle.
        item.style = &st;
        item.repeated = it.style & RepeatedBit;
        if (st.kind == ItemStyle::Kind::Text) {
            item.text = pg.text.mid(it.text, it.length);
            if (st.hasPageCount)
                item.text = withPageCount(item.text, totalPages);
        } else if (st.kind == ItemStyle::Kind::CheckBox) {
            item.checked = it.length == 1;
        }
        out.append(item);
    }
    return out;
}

qint64 ReportPages::bytes() const
{
    // This is an estimate of the page storage only: the pages' own capacity plus each page's item
    // capacity and text capacity at two bytes per UTF-16 character. Styles and caches are not
    // counted.
    qint64 total = qint64(m_pages.capacity() * sizeof(Page));
    for (const Page &p : m_pages)
        total += qint64(p.items.capacity() * sizeof(DisplayItem)) + qint64(p.text.capacity()) * 2;
    return total;
}

} // namespace lerk
