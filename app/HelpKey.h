#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace lerk {

// F1 anywhere in the program: watches the key presses of the whole application (a shortcut of the
// main window never sees the keys of a modal window) and asks for the help topic of the place it was
// pressed in. The topic is the highlighted menu item's, else its menu's, else the window's
// ("helpContext" property of the window or of a widget inside it); 0 (the contents) for a window
// without one.
class HelpKey : public QObject
{
    Q_OBJECT
public:
    using ShowHelp = std::function<void(int context, QWidget *pressedIn)>;

    // Installs itself on the application until destroyed.
    HelpKey(ShowHelp show, QObject *parent = nullptr);

    static int contextOf(QWidget *pressedIn);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ShowHelp m_show;
};

} // namespace lerk
