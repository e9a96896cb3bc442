/*
 * Defines the style name constants and fills the repository with the built-in cell styles and one
 * style sheet, stored under two names; groupFooter shades a sheet's footer by group depth.
 */
#include "StyleRepository.h"

#include <algorithm>

namespace lerk {

const QString StyleRepository::Ciselniky = QStringLiteral("Číselníky");
const QString StyleRepository::ZelenoCerna = QStringLiteral("ZelenoCerna");
const QString StyleRepository::LimeBlack = QStringLiteral("LimeBlack");
const QString StyleRepository::CxStyle61 = QStringLiteral("cxStyle61");
const QString StyleRepository::Bila = QStringLiteral("Bila");
const QString StyleRepository::Aqua = QStringLiteral("Aqua");

// Steps count the levels inside this one. With levels 3, level 0 gets 2 steps and darker(128),
// level 1 darker(114), and level 2 darker(100), which leaves the colour unchanged. A negative
// level counts as 0.
CellStyle StyleRepository::Sheet::groupFooter(int level, int levels) const
{
    CellStyle out = footer;
    const QColor base = footer.background.isValid() ? footer.background : QColor(0xE9, 0xEE, 0xE4);
    const int steps = std::max(0, levels - 1 - std::max(0, level));
    out.background = base.darker(100 + 14 * steps);
    return out;
}

StyleRepository::StyleRepository()
{
    const QColor black(Qt::black);
    setStyle(ZelenoCerna, {QColor(0xE4, 0xF2, 0xE0), black, false});
    setStyle(LimeBlack, {QColor(0xCC, 0xF5, 0x8A), black, false});
    setStyle(CxStyle61, {QColor(0xBF, 0xFF, 0x00), black, true});
    setStyle(Bila, {QColor(Qt::white), black, false});
    setStyle(Aqua, {QColor(0xC8, 0xF4, 0xF4), black, false});

    Sheet ciselniky;
    ciselniky.content = {QColor(0xFB, 0xFC, 0xF8), black, false};
    ciselniky.header = {QColor(0xD9, 0xE4, 0xD2), black, true};
    ciselniky.group = {QColor(0xE9, 0xEE, 0xE4), black, true};
    ciselniky.footer = {QColor(0xE9, 0xEE, 0xE4), black, true};
    ciselniky.selection = {QColor(0x3D, 0x7A, 0x4A), QColor(Qt::white), false};
    ciselniky.inactiveSelection = {QColor(0xA9, 0xC9, 0xAE), black, false};
    setSheet(Ciselniky, ciselniky);
    // Names are lowered but keep their accents, so the unaccented spelling needs its own entry to
    // find the same sheet.
    setSheet(QStringLiteral("Ciselniky"), ciselniky);
}

} // namespace lerk
