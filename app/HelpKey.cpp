#include "HelpKey.h"

#include "HelpTopics.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace lerk {

namespace {

const char *const HelpContextProperty = "helpContext";

bool isMenu(const QWidget *w)
{
    return qobject_cast<const QMenu *>(w) || qobject_cast<const QMenuBar *>(w);
}

} // namespace

HelpKey::HelpKey(ShowHelp show, QObject *parent) : QObject(parent), m_show(std::move(show))
{
    QCoreApplication::instance()->installEventFilter(this);
}

int HelpKey::contextOf(QWidget *pressedIn)
{
    QAction *active = nullptr;
    if (auto *menu = qobject_cast<QMenu *>(pressedIn))
        active = menu->activeAction();
    else if (auto *bar = qobject_cast<QMenuBar *>(pressedIn))
        active = bar->activeAction();
    if (active) {
        if (const int context = active->property(HelpContextProperty).toInt())
            return context;
    }
    // A menu's own window is its popup: its topic comes from the menu, then the window it opens from.
    for (QWidget *w = pressedIn; w; w = w->parentWidget()) {
        if (const int context = w->property(HelpContextProperty).toInt())
            return context;
        if (w->isWindow() && !isMenu(w))
            break;
    }
    return HelpTopics::Contents;
}

bool HelpKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    const int context = contextOf(widget);
    // The help opens over the window worked in; an open menu would stay in front of it.
    if (auto *menu = qobject_cast<QMenu *>(widget))
        menu->close();
    m_show(context, widget);
    return true;
}

} // namespace lerk
