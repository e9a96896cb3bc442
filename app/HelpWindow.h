#pragma once

#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace lerk {

class Ui;

// The help window of the program: shows the help pages, follows their links, goes back and forward,
// and hands the page shown to the desktop's browser when asked. It is not modal: it is opened over the
// window being worked in, and a person may keep it open beside that window.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    HelpWindow(Ui &ui, const QString &contentsPage, QWidget *parent = nullptr);

    void showPage(const QString &page);
    // The file of the page shown.
    QString currentPage() const;

    QTextBrowser *browser() const { return m_browser; }

private:
    void openInBrowser();

    Ui &m_ui;
    QString m_contents;
    QTextBrowser *m_browser;
};

} // namespace lerk
