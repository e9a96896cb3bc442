/*
 * Builds a top-level help window: a row of flat, text-only tool buttons and a close button above a
 * QTextBrowser showing local HTML files. Back and forward follow the browser's history and are
 * enabled only while it reports history in that direction. The contents button reloads the page
 * given at construction, and the external button hands the current file to
 * HelpTopics::openInBrowser. The window title follows the shown page's document title.
 */
#include "HelpWindow.h"

#include "HelpTopics.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace lerk {

namespace {

// Creates a flat, text-only tool button with the given object name, text and tooltip, and appends
// it to the row.
QToolButton *addButton(QHBoxLayout *row, QWidget *parent, const char *name, const QString &text,
                       const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    row->addWidget(button);
    return button;
}

} // namespace

HelpWindow::HelpWindow(Ui &ui, const QString &contentsPage, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ui(ui), m_contents(contentsPage), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Nápověda"));
    // The window is not deleted on close, so closing only hides it, and the same window can be
    // shown again with its history intact.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    QToolButton *contents =
        addButton(row, this, "HelpContents", QStringLiteral("Obsah"), QStringLiteral("Obsah nápovědy"));
    QToolButton *back =
        addButton(row, this, "HelpBack", QStringLiteral("Zpět"), QStringLiteral("Předchozí stránka"));
    QToolButton *forward =
        addButton(row, this, "HelpForward", QStringLiteral("Vpřed"), QStringLiteral("Následující stránka"));
    row->addStretch(1);
    QToolButton *external = addButton(row, this, "HelpExternal", QStringLiteral("Otevřít v prohlížeči"),
                                      QStringLiteral("Otevřít stránku nápovědy v internetovém prohlížeči"));
    auto *close = new QPushButton(QStringLiteral("&Zavřít"), this);
    close->setObjectName(QStringLiteral("HelpClose"));
    row->addWidget(close);

    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    // Links between the pages stay in this window; links out of the help (mail, web) go to the desktop.
    m_browser->setOpenExternalLinks(true);
    layout->addWidget(m_browser, 1);

    // Both history buttons start disabled, because nothing has been shown yet; the browser's
    // availability signals turn them on later.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    connect(back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(contents, &QToolButton::clicked, this, [this] { showPage(m_contents); });
    connect(external, &QToolButton::clicked, this, &HelpWindow::openInBrowser);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    // A page without a title brings back the plain "Nápověda" caption instead of keeping the
    // previous page's title.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Nápověda") : title);
    });
    resize(720, 560);
}

void HelpWindow::showPage(const QString &page)
{
    m_browser->setSource(QUrl::fromLocalFile(page));
}

QString HelpWindow::currentPage() const
{
    // Empty when nothing is shown or the source is not a local file; openInBrowser then does
    // nothing.
    return m_browser->source().toLocalFile();
}

void HelpWindow::openInBrowser()
{
    const QString page = currentPage();
    if (!page.isEmpty())
        HelpTopics::openInBrowser(m_ui, page);
}

} // namespace lerk
