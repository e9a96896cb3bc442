/*
 * Builds the main window's eight status-bar labels and keeps them in m_panels in the order of the
 * Panels table. Index 0 is the hint, 1–3 the lock keys, 4 the date, 5 the time, 6 the user picture
 * and 7 the program path, and callers address the panels by these numbers. A 500 ms timer calls
 * tick, which rewrites the date and time through m_formats and greys the lock panels from
 * readLockKeys. setFormats swaps the formats and widens the date and time panels to fit.
 */
#include "StatusPanels.h"

#include "AppIcon.h"
#include "Clock.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

namespace lerk {

namespace {

// Widths are the least ones; the lock, date and time panels grow to fit their texts.
struct PanelDef
{
    // The minimum width in pixels. The hint panel (index 0) is also held at exactly this width.
    int width;
    const char *hint;
};

// The order here fixes each panel's index, which every other method relies on (1–3 locks, 4 date,
// 5 time, 6 user, 7 path).
const PanelDef Panels[] = {{300, "Nápověda - stavový řádek"},
                           {34, "NumLock"},
                           {38, "CapsLock"},
                           {50, "ScrollLock"},
                           {57, "Datum"},
                           {50, "Čas"},
                           {36, "Uživatel"},
                           {50, "Cesta k programu"}};

} // namespace

// With the bar as QObject parent, the panels object goes away with the status bar. The timer is a
// child of this object.
StatusPanels::StatusPanels(QStatusBar *bar) : QObject(bar), m_timer(new QTimer(this))
{
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setToolTip(QStringLiteral("Stavový panel"));
    bar->setSizeGripEnabled(false);
    int index = 0;
    for (const PanelDef &def : Panels) {
        auto *label = new QLabel(bar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(index));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setToolTip(QString::fromUtf8(def.hint));
        label->setMinimumWidth(def.width);
        // Fixing the hint panel's width keeps the other panels from shifting as hints of different
        // lengths come and go.
        if (index == 0)
            label->setFixedWidth(def.width);
        label->setTextFormat(Qt::PlainText);
        // The last panel takes what is left: a long program path should not push the others away.
        bar->addWidget(label, index == 7 ? 1 : 0);
        m_panels << label;
        ++index;
    }
    m_panels[1]->setText(QStringLiteral(" NUM "));
    m_panels[2]->setText(QStringLiteral(" CAPS "));
    m_panels[3]->setText(QStringLiteral(" SCROLL "));
    // Fitted panels grow to their widest content in the font of the screen.
    const QFontMetrics fm = m_panels[0]->fontMetrics();
    // Index 0 is an empty placeholder so that the array lines up with the panel indexes. The date
    // and time samples are formatted with the m_formats present at construction.
    const QString widest[] = {{},
                              m_panels[1]->text(),
                              m_panels[2]->text(),
                              m_panels[3]->text(),
                              m_formats.formatDate(QDate(2028, 12, 28)),
                              m_formats.formatTime(QTime(23, 58, 58))};
    // Each of panels 1–5 ends up as wide as the larger of its table width and its sample text's
    // advance plus 12 pixels.
    for (int i = 1; i <= 5; ++i)
        m_panels[i]->setMinimumWidth(
            std::max(m_panels[i]->minimumWidth(), fm.horizontalAdvance(widest[i]) + 12));
    m_panels[6]->setPixmap(AppIcon::userPixmap(16));
    m_panels[6]->setAlignment(Qt::AlignCenter);
    // The hint panel starts showing just " » ".
    showHint(QString());
    // Filling the date, time and locks at once avoids a blank half second before the first
    // timeout.
    tick();
    connect(m_timer, &QTimer::timeout, this, &StatusPanels::tick);
    m_timer->start(500);
}

void StatusPanels::setFormats(const Formats &formats)
{
    m_formats = formats;
    const QFontMetrics fm = m_panels[0]->fontMetrics();
    // The 57 and 50 repeat the table widths of panels 4 and 5, so a short format never makes them
    // narrower than that. The lock panels are not touched because their texts do not depend on the
    // formats.
    m_panels[4]->setMinimumWidth(
        std::max(57, fm.horizontalAdvance(formats.formatDate(QDate(2028, 12, 28))) + 12));
    m_panels[5]->setMinimumWidth(
        std::max(50, fm.horizontalAdvance(formats.formatTime(QTime(23, 58, 58))) + 12));
    // Rewrites the date and time in the new formats at once, not at the next timeout.
    tick();
}

void StatusPanels::showHint(const QString &hint)
{
    // Only the first '|' counts. For example, "A|Long text" shows " » Long text", "A|B|C" shows "
    // » B|C", and a hint with no bar is shown whole.
    const int bar = int(hint.indexOf(QLatin1Char('|')));
    m_panels[0]->setText(QStringLiteral(" » ") + (bar >= 0 ? hint.mid(bar + 1) : hint));
}

void StatusPanels::setProgramPath(const QString &path)
{
    // The tooltip stays the fixed caption rather than the path, which is already shown as the
    // text.
    m_panels[7]->setText(path);
    m_panels[7]->setToolTip(QStringLiteral("Cesta k programu"));
}

void StatusPanels::tick()
{
    const QDateTime now = Clock::now();
    m_panels[4]->setText(m_formats.formatDate(now.date()));
    m_panels[5]->setText(m_formats.formatTime(now.time()));
    // When readLockKeys has been cleared, a default-constructed LockKeys is used instead of
    // calling an empty function.
    const LockKeys keys = readLockKeys ? readLockKeys() : LockKeys();
    // A lock that is off, or whose state is unknown, shows its text greyed.
    m_panels[1]->setEnabled(keys.known && keys.num);
    m_panels[2]->setEnabled(keys.known && keys.caps);
    m_panels[3]->setEnabled(keys.known && keys.scroll);
}

} // namespace lerk
