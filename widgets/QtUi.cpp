#include "QtUi.h"

#include "GridTexts.h"
#include "QtProgress.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>
#include <QUrl>
#include <QWindowStateChangeEvent>

namespace lerk {

namespace {

void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(GridTexts::Ok);
    fitDialog(box);
    box.exec();
}

// What the whole title takes in the title bar, with the window icon and the close button beside it.
int titleWidth(const QWidget &dialog)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics fm(font);
    return fm.horizontalAdvance(dialog.windowTitle()) + 6 * fm.height();
}

// Whether window belongs to owner: owner itself or a window opened over it.
bool ownedBy(QWidget *window, const QWidget *owner)
{
    for (QWidget *w = window; w; w = w->parentWidget())
        if (w == owner)
            return true;
    return false;
}

} // namespace

QWidget *dialogParent(QWidget *fallback)
{
    QWidget *modal = QApplication::activeModalWidget();
    QWidget *active = QApplication::activeWindow();
    // Popups (an open menu or drop-down list) close when a box appears; they are never a parent.
    if (active && (active->windowType() == Qt::Popup || !active->isVisible()))
        active = nullptr;
    if (active && (!modal || ownedBy(active, modal)))
        return active;
    if (modal)
        return modal;
    return fallback;
}

Qt::WindowFlags dialogFlags()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

void fitDialog(QDialog &dialog)
{
    const bool box = qobject_cast<QMessageBox *>(&dialog) != nullptr;
    // A message box keeps the size it computes for its text; the others are resizable.
    dialog.setWindowFlags(dialogFlags() | (box ? Qt::MSWindowsFixedSizeDialogHint : Qt::WindowFlags()));
    const QScreen *screen = dialog.screen();
    const int most = screen ? screen->availableGeometry().width() * 9 / 10 : 1200;
    const int title = std::min(titleWidth(dialog), most);
    // The title's width goes into the layout as a spacer rather than a minimum width of the window:
    // an explicit minimum would stop the layout from growing the window when its contents grow (a
    // second editor shown), and a message box sets its own size from its layout when shown.
    auto *spacer = new QSpacerItem(title, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addItem(spacer, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    else if (auto *boxLayout = qobject_cast<QBoxLayout *>(dialog.layout()))
        boxLayout->addItem(spacer);
    else
        delete spacer;
    if (box)
        return;
    dialog.adjustSize();
    dialog.resize(std::min(std::max(dialog.sizeHint().width(), title), most), dialog.sizeHint().height());
}

QString applicationTitle()
{
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Lerk") : name;
}

QtUi::QtUi(QWidget *parent) : m_parent(parent) {}

void QtUi::information(const QString &text)
{
    showBox(dialogParent(m_parent), QMessageBox::Information, text);
}

void QtUi::warning(const QString &text)
{
    showBox(dialogParent(m_parent), QMessageBox::Warning, text);
}

void QtUi::error(const QString &text)
{
    showBox(dialogParent(m_parent), QMessageBox::Critical, text);
}

bool QtUi::question(const QString &text)
{
    QMessageBox box(QMessageBox::Question, applicationTitle(), text, QMessageBox::Yes | QMessageBox::No,
                    dialogParent(m_parent));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Ano"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Ne"));
    box.setDefaultButton(QMessageBox::Yes);
    fitDialog(box);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtUi::inputBox(const QString &caption, const QString &prompt,
                                      const QString &defaultText, bool hidden)
{
    QInputDialog dialog(dialogParent(m_parent));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setTextEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setOkButtonText(GridTexts::Ok);
    dialog.setCancelButtonText(GridTexts::Cancel);
    fitDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString QtUi::chooseDirectory(const QString &title, const QString &startDir)
{
    QFileDialog dialog(dialogParent(m_parent), title, startDir);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return runFileDialog(dialog);
}

QString QtUi::chooseOpenFile(const QString &title, const QString &dir, const QString &filter)
{
    QFileDialog dialog(dialogParent(m_parent), title, dir, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dialog);
}

QString QtUi::chooseSaveFile(const QString &title, const QString &dir, const QString &filter)
{
    QFileDialog dialog(dialogParent(m_parent), title, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog asks before overwriting an existing file (its default).
    return runFileDialog(dialog);
}

QString QtUi::runFileDialog(QFileDialog &dialog)
{
    fitDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

void QtUi::beep()
{
    QApplication::beep();
}

void QtUi::setBusy(bool busy)
{
    // Nested busy scopes keep one cursor on the stack each, so the innermost end never clears an outer one.
    if (busy) {
        ++m_busyDepth;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busyDepth > 0) {
        --m_busyDepth;
        QApplication::restoreOverrideCursor();
    }
}

bool QtUi::openFile(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

int QtUi::runModal(QDialog &dialog)
{
    if (QWidget *parent = dialogParent(m_parent); !dialog.parentWidget() && parent && parent != &dialog)
        dialog.setParent(parent, dialog.windowFlags() | Qt::Dialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    MinimizeWholeApplication rule(&dialog);
    return dialog.exec();
}

std::unique_ptr<Progress> QtUi::startProgress(const QString &title, qint64 total)
{
    return std::make_unique<QtProgress>(dialogParent(m_parent), title, total);
}

bool installCzechTranslations()
{
    auto *translator = new QTranslator(qApp);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Czech, QLocale::CzechRepublic), QStringLiteral("qtbase"),
                          QStringLiteral("_"), dir)) {
        delete translator;
        return false;
    }
    QApplication::installTranslator(translator);
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    return true;
}

MinimizeWholeApplication::MinimizeWholeApplication(QWidget *window) : QObject(window)
{
    window->installEventFilter(this);
}

void MinimizeWholeApplication::minimizeApplication()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized())
            w->showMinimized();
}

bool MinimizeWholeApplication::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        auto *w = qobject_cast<QWidget *>(watched);
        auto *change = static_cast<QWindowStateChangeEvent *>(event);
        if (w && w->isMinimized() && !(change->oldState() & Qt::WindowMinimized)) {
            // A modal window minimised alone would leave the main window blocked and visible; the
            // whole program goes to the task bar instead.
            minimizeApplication();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lerk
