/*
 * A modal preview window for a ReportDocument, with toolbar actions for zoom, page navigation,
 * text search, printing, page setup and export to files. The constructor lays out only the first
 * page. A zero-interval timer then calls layoutMore, which asks for LayoutChunk more pages per
 * tick until the document reports it is complete. The nested PageView reads the dialog's current
 * page, zoom and search hit directly, and paints that page scaled so that one painter unit is a
 * millimetre. Jumping to the last page, printing, and choosing a page beyond those laid out so far
 * all lay pages out synchronously.
 */
#include "ReportPreview.h"

#include "EngineError.h"
#include "ReportDocument.h"
#include "Ui.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace lerk {

namespace {

// Used in three places that must agree: the view's size hint, the page origin in paintEvent, and
// the scroll offset when a search hit is shown.
constexpr int PageGap = 12;     // pixels round the page
// Each timer tick asks for the current page count plus this many pages, and the event loop runs
// between ticks.
constexpr int LayoutChunk = 20; // pages laid out per step in the background

// Shared by every preview in the process. It stays empty until the first export, and
// defaultFileName then falls back to the home directory.
QString lastExportDir;

} // namespace

// Paints the current page at the current zoom.
class ReportPreview::PageView : public QWidget
{
public:
    // Created without a parent; QScrollArea::setWidget later reparents it into the dialog's scroll
    // area.
    explicit PageView(ReportPreview &preview) : QWidget(nullptr), m_preview(preview)
    {
        setObjectName(QStringLiteral("PageView"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Page size in device pixels at the current zoom, e.g. 210 mm wide at 4 px/mm gives 840 px.
    QSize pageSizePx() const
    {
        const QSizeF mm = m_preview.m_document.pageSizeMm();
        const double s = m_preview.pixelsPerMm();
        return QSize(int(std::lround(mm.width() * s)), int(std::lround(mm.height() * s)));
    }

    // The page plus a gray margin of PageGap on every side; updateView sizes the widget from this
    // value.
    QSize sizeHint() const override { return pageSizePx() + QSize(2 * PageGap, 2 * PageGap); }

protected:
    // WA_OpaquePaintEvent means the whole widget must be filled, which the gray fill does first.
    // The page is centred horizontally but never closer than PageGap to the left edge, and its
    // shadow is offset 3 px. After translate and scale, one unit is a millimetre, as paintPage
    // expects; m_hitRect is also in millimetres, so it is highlighted only when the hit is on the
    // page being shown.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        const QSize page = pageSizePx();
        const QPoint origin(std::max(PageGap, (width() - page.width()) / 2), PageGap);
        p.fillRect(QRect(origin + QPoint(3, 3), page), QColor(0x50, 0x50, 0x50));
        p.fillRect(QRect(origin, page), Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(origin);
        const double s = m_preview.pixelsPerMm();
        p.scale(s, s);
        m_preview.m_document.paintPage(p, m_preview.m_page);
        if (m_preview.m_hitPage == m_preview.m_page && m_preview.m_hitRect.isValid())
            p.fillRect(m_preview.m_hitRect, QColor(255, 200, 0, 110));
    }

private:
    // The owning dialog; this view lives inside the dialog's scroll area.
    ReportPreview &m_preview;
};

ReportPreview::ReportPreview(ReportDocument &document, Ui &ui, QWidget *parent)
    : QDialog(parent), m_document(document), m_ui(ui)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Náhled sestavy - %1").arg(document.title()));
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    // Page buttons show their icons (names in the tool tips); the rest show their names.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QStyle *st = style();

    // Each action is added to the dialog itself, so its window shortcut works even when it is not
    // on the toolbar (zoom in and out, find focus, Ctrl+S). The tool tip shows the first shortcut
    // in native text.
    auto makeAction = [&](const QString &name, const QString &text, const QIcon &icon,
                          const QList<QKeySequence> &keys, auto slot) {
        auto *a = new QAction(icon, text, this);
        a->setObjectName(name);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setToolTip(keys.isEmpty() ? text
                                     : QStringLiteral("%1 (%2)").arg(
                                           text, keys.first().toString(QKeySequence::NativeText)));
        connect(a, &QAction::triggered, this, slot);
        QWidget::addAction(a);
        return a;
    };

    bar->addAction(makeAction(QStringLiteral("actWholePage"), QStringLiteral("Celá stránka"), QIcon(),
                              {QKeySequence(Qt::CTRL | Qt::Key_0)},
                              [this] { setZoomMode(ZoomMode::WholePage); }));
    bar->addAction(makeAction(QStringLiteral("actPageWidth"), QStringLiteral("Šířka stránky"), QIcon(),
                              {QKeySequence(Qt::CTRL | Qt::Key_9)},
                              [this] { setZoomMode(ZoomMode::PageWidth); }));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("ZoomBox"));
    m_zoomBox->setToolTip(QStringLiteral("Zvětšení v procentech"));
    m_zoomBox->setEditable(true);
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    for (int pct : {50, 75, 100, 125, 150, 200, 300})
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(pct), pct);
    // Index 2 is the 100 % entry.
    m_zoomBox->setCurrentIndex(2);
    // The text is parsed rather than the item data, so a typed "130" or "130 %" works too; text
    // that is not a number is ignored.
    connect(m_zoomBox, &QComboBox::textActivated, this, [this](const QString &text) {
        QString t = text;
        t.remove(QLatin1Char('%'));
        bool ok = false;
        const int pct = t.trimmed().toInt(&ok);
        if (ok)
            setZoomPercent(pct);
    });
    bar->addWidget(m_zoomBox);
    makeAction(QStringLiteral("actZoomIn"), QStringLiteral("Zvětšit"), QIcon(),
               {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}, [this] {
                   // Steps from the zoom actually shown, even in a fit mode. At 96 dpi the screen
                   // has 3.78 px/mm, so a whole-page zoom of 2.5 px/mm is 66 % and zooming in
                   // gives 91 %.
                   setZoomPercent(int(std::lround(pixelsPerMm() / (logicalDpiX() / 25.4) * 100)) + 25);
               });
    makeAction(
        QStringLiteral("actZoomOut"), QStringLiteral("Zmenšit"), QIcon(), {QKeySequence::ZoomOut},
        [this] { setZoomPercent(int(std::lround(pixelsPerMm() / (logicalDpiX() / 25.4) * 100)) - 25); });
    bar->addSeparator();

    bar->addAction(makeAction(QStringLiteral("actFirstPage"), QStringLiteral("První"),
                              st->standardIcon(QStyle::SP_MediaSkipBackward),
                              {QKeySequence(Qt::CTRL | Qt::Key_Home)}, [this] { setCurrentPage(0); }));
    bar->addAction(makeAction(QStringLiteral("actPriorPage"), QStringLiteral("Předchozí"),
                              st->standardIcon(QStyle::SP_MediaSeekBackward), {QKeySequence(Qt::Key_PageUp)},
                              [this] { setCurrentPage(m_page - 1); }));
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("PageBox"));
    m_pageBox->setToolTip(QStringLiteral("Číslo stránky"));
    m_pageBox->setMinimum(1);
    // valueChanged fires only on Enter or loss of focus, not on each digit, so typing "150" does
    // not first lay out pages for 1 and 15.
    m_pageBox->setKeyboardTracking(false);
    // The box is one-based and m_page is zero-based.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v - 1); });
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(this);
    m_pageCount->setObjectName(QStringLiteral("PageCountLabel"));
    bar->addWidget(m_pageCount);
    bar->addAction(makeAction(QStringLiteral("actNextPage"), QStringLiteral("Další"),
                              st->standardIcon(QStyle::SP_MediaSeekForward), {QKeySequence(Qt::Key_PageDown)},
                              [this] { setCurrentPage(m_page + 1); }));
    bar->addAction(makeAction(QStringLiteral("actLastPage"), QStringLiteral("Poslední"),
                              st->standardIcon(QStyle::SP_MediaSkipForward),
                              {QKeySequence(Qt::CTRL | Qt::Key_End)}, [this] {
                                  // The last page is known only after the full layout, which runs
                                  // synchronously under a wait cursor.
                                  QApplication::setOverrideCursor(Qt::WaitCursor);
                                  m_document.layoutAll();
                                  QApplication::restoreOverrideCursor();
                                  setCurrentPage(m_document.pageCount() - 1);
                              }));
    bar->addSeparator();

    m_findEdit = new QLineEdit(this);
    m_findEdit->setObjectName(QStringLiteral("FindEdit"));
    m_findEdit->setPlaceholderText(QStringLiteral("Hledaný text"));
    m_findEdit->setClearButtonEnabled(true);
    m_findEdit->setMinimumWidth(150);
    m_findEdit->setMaximumWidth(220);
    // Enter, F3 and the Find button all continue from the previous hit.
    connect(m_findEdit, &QLineEdit::returnPressed, this, [this] { findNext(m_findEdit->text()); });
    bar->addWidget(m_findEdit);
    bar->addAction(makeAction(QStringLiteral("actFind"), QStringLiteral("Najít"),
                              st->standardIcon(QStyle::SP_FileDialogContentsView), {QKeySequence(Qt::Key_F3)},
                              [this] { findNext(m_findEdit->text()); }));
    makeAction(QStringLiteral("actFindFocus"), QStringLiteral("Hledat"), QIcon(), {QKeySequence::Find},
               [this] {
                   m_findEdit->setFocus();
                   m_findEdit->selectAll();
               });
    bar->addSeparator();

    bar->addAction(makeAction(QStringLiteral("actPrint"), QStringLiteral("Tisk…"), QIcon(),
                              {QKeySequence::Print}, [this] { print(); }));
    bar->addAction(makeAction(QStringLiteral("actPageSetup"), QStringLiteral("Vzhled stránky…"), QIcon(), {},
                              [this] { pageSetup(); }));
    auto *exportMenu = new QMenu(this);
    exportMenu->setObjectName(QStringLiteral("ExportMenu"));
    // One menu entry per export format; formats that are not available stay listed but disabled.
    for (ReportExport::Format f : ReportExport::formats()) {
        QAction *a = exportMenu->addAction(ReportExport::caption(f), this, [this, f] { exportReport(f); });
        a->setObjectName(QStringLiteral("actExport") + ReportExport::suffix(f));
        a->setEnabled(ReportExport::isAvailable(f));
    }
    auto *exportButton = new QToolButton(this);
    exportButton->setObjectName(QStringLiteral("ExportButton"));
    exportButton->setText(QStringLiteral("Uložit jako"));
    exportButton->setToolTip(QStringLiteral("Uložit sestavu do souboru (Ctrl+S)"));
    exportButton->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    exportButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    exportButton->setMenu(exportMenu);
    exportButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(exportButton);
    exportButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Ctrl+S has no toolbar button of its own and always exports to PDF.
    makeAction(QStringLiteral("actSave"), QStringLiteral("Uložit jako PDF"), QIcon(), {QKeySequence::Save},
               [this] { exportReport(ReportExport::Format::Pdf); });
    bar->addSeparator();
    bar->addAction(
        makeAction(QStringLiteral("actClose"), QStringLiteral("Zavřít"), QIcon(), {}, [this] { accept(); }));

    m_view = new PageView(*this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PageScroll"));
    m_scroll->setWidget(m_view);
    // The view keeps the size that updateView gives it, so scroll bars appear when the page is
    // larger than the viewport.
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setFocusPolicy(Qt::StrongFocus);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusLabel"));
    m_status->setContentsMargins(6, 2, 6, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_status);

    // With interval 0, layoutMore runs whenever the event loop is idle, until the timer is
    // stopped.
    m_layoutTimer = new QTimer(this);
    m_layoutTimer->setInterval(0);
    connect(m_layoutTimer, &QTimer::timeout, this, &ReportPreview::layoutMore);

    resize(1000, 760);
    m_document.layoutPages(1);
    // Background layout starts only when the first page did not complete the report.
    if (!m_document.isComplete())
        m_layoutTimer->start();
    updatePageControls();
    updateView();
    m_scroll->setFocus();
}

ReportPreview::~ReportPreview() = default;

// An EngineError stops the timer, so the error is shown once and no further layout is attempted.
// Once the layout completes, the page is repainted because the page-count marks on it can now be
// resolved.
void ReportPreview::layoutMore()
{
    try {
        m_document.layoutPages(m_document.pageCount() + LayoutChunk);
    } catch (const EngineError &e) {
        m_layoutTimer->stop();
        m_ui.error(e.message());
        return;
    }
    if (m_document.isComplete()) {
        m_layoutTimer->stop();
        m_view->update(); // the page count on the page itself is known now
    }
    updatePageControls();
}

void ReportPreview::updatePageControls()
{
    // At least 1, so an empty report shows "1". While the layout is incomplete the total carries
    // an ellipsis, e.g. "40…".
    const int pages = std::max(1, m_document.pageCount());
    const QString total = m_document.isComplete() ? QString::number(pages) : QStringLiteral("%1…").arg(pages);
    // Without the blocker, setValue would emit valueChanged and re-enter setCurrentPage.
    QSignalBlocker block(m_pageBox);
    m_pageBox->setMaximum(m_document.isComplete() ? pages : std::max(pages, m_page + 1));
    m_pageBox->setValue(m_page + 1);
    m_pageCount->setText(QStringLiteral(" z %1 ").arg(total));
    m_status->setText(QStringLiteral("Strana %1 z %2").arg(m_page + 1).arg(total));
}

double ReportPreview::pixelsPerMm() const
{
    const double screen = logicalDpiX() / 25.4;
    const QSizeF page = m_document.pageSizeMm();
    const QSize area =
        m_scroll ? m_scroll->viewport()->size() - QSize(2 * PageGap + 4, 2 * PageGap + 4) : QSize(800, 600);
    switch (m_zoomMode) {
    case ZoomMode::WholePage:
        return std::max(0.5, std::min(area.width() / page.width(), area.height() / page.height()));
    case ZoomMode::PageWidth:
        // The vertical scroll bar's width is subtracted so that a tall page fitted to the width
        // does not also need a horizontal scroll bar.
        return std::max(0.5,
                        (area.width() - m_scroll->verticalScrollBar()->sizeHint().width()) / page.width());
    case ZoomMode::Percent:
        break;
    }
    // 100 % is real size: at 96 dpi that is 3.78 px/mm.
    return screen * m_percent / 100.0;
}

void ReportPreview::updateView()
{
    // At least as wide as the viewport, so paintEvent can centre a narrow page; the height comes
    // from the size hint.
    m_view->resize(m_view->sizeHint().expandedTo(QSize(m_scroll->viewport()->width(), 0)));
    m_view->update();
    // In the fit modes too, the box shows the effective percent rather than the last chosen one.
    const double pct = pixelsPerMm() / (logicalDpiX() / 25.4) * 100.0;
    QSignalBlocker block(m_zoomBox);
    m_zoomBox->setEditText(QStringLiteral("%1 %").arg(int(std::lround(pct))));
}

// A page past those laid out is laid out synchronously first, then clamped. With 12 pages done and
// page 30 requested, pages up to 31 are laid out; if the report has only 25, the result is page
// 24. Negative pages clamp to 0, and the scroll position resets only when the page changes.
void ReportPreview::setCurrentPage(int page)
{
    if (page >= m_document.pageCount() && !m_document.isComplete())
        m_document.layoutPages(page + 1);
    page = std::clamp(page, 0, std::max(0, m_document.pageCount() - 1));
    if (page != m_page) {
        m_page = page;
        m_scroll->verticalScrollBar()->setValue(0);
    }
    updatePageControls();
    m_view->update();
}

void ReportPreview::setZoomMode(ZoomMode mode)
{
    m_zoomMode = mode;
    updateView();
}

void ReportPreview::setZoomPercent(int percent)
{
    // Percent zoom is kept between 10 and 800, and choosing it leaves any fit mode.
    m_percent = std::clamp(percent, 10, 800);
    m_zoomMode = ZoomMode::Percent;
    updateView();
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Resize events can arrive before the view exists during construction.
    if (m_view)
        updateView();
}

void ReportPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The viewport has its final size only once the dialog is shown, so the fit zooms are computed
    // again here.
    updateView();
}

// A blank text does nothing. The search resumes after the previous hit (its page and item), so
// repeated presses walk through all matches. Without a previous hit it starts on the current page
// with item -1.
bool ReportPreview::findNext(const QString &text)
{
    if (text.trimmed().isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int fromPage = m_hitPage >= 0 ? m_hitPage : m_page;
    const int fromItem = m_hitPage >= 0 ? m_hitItem : -1;
    const ReportDocument::Hit hit = m_document.find(text, fromPage, fromItem);
    QApplication::restoreOverrideCursor();
    updatePageControls();
    if (!hit.found()) {
        // Clearing the hit removes the highlight and makes the next search start from the current
        // page again.
        m_hitPage = -1;
        m_view->update();
        m_ui.information(QStringLiteral("Text \"%1\" nebyl v sestavě nalezen.").arg(text));
        return false;
    }
    m_hitPage = hit.page;
    m_hitItem = hit.item;
    m_hitRect = hit.rect;
    setCurrentPage(hit.page);
    const double s = pixelsPerMm();
    // The hit's centre is converted from millimetres to view pixels; the margins of 40 and 80 px
    // keep some surrounding text visible.
    m_scroll->ensureVisible(int(hit.rect.center().x() * s) + PageGap,
                            int(hit.rect.center().y() * s) + PageGap, 40, 80);
    m_view->update();
    return true;
}

// Characters that Windows forbids in file names become underscores, e.g. a title "Sklad A/B" gives
// "Sklad A_B" plus the format's suffix, in the last export directory.
QString ReportPreview::defaultFileName(ReportExport::Format format) const
{
    QString name = m_document.title();
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        name.replace(c, QLatin1Char('_'));
    const QString dir = lastExportDir.isEmpty() ? QDir::homePath() : lastExportDir;
    return QDir(dir).filePath(name + QLatin1Char('.') + ReportExport::suffix(format));
}

void ReportPreview::exportReport(ReportExport::Format format)
{
    const QString path = m_ui.chooseSaveFile(QStringLiteral("Uložit sestavu jako"), defaultFileName(format),
                                             ReportExport::fileFilter(format));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    // The directory is remembered before writing, so a failed write still changes where the next
    // export is proposed.
    lastExportDir = QFileInfo(path).absolutePath();
    try {
        BusyScope busy(m_ui);
        const QStringList files = ReportExport::write(m_document, format, path);
        updatePageControls();
        m_view->update();
        // A format that writes several files reports their count and the first file's path.
        m_status->setText(
            files.size() == 1
                ? QStringLiteral("Sestava uložena do %1").arg(QDir::toNativeSeparators(files.first()))
                : QStringLiteral("Sestava uložena do %1 souborů (%2 …)")
                      .arg(files.size())
                      .arg(QDir::toNativeSeparators(files.first())));
    } catch (const EngineError &e) {
        m_ui.error(e.message());
    }
}

void ReportPreview::print()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The full layout is needed before the dialog so that its page range covers the whole report.
    m_document.layoutAll();
    QApplication::restoreOverrideCursor();
    updatePageControls();
    const PageSetup &setup = m_document.pageSetup();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_document.title());
    // The full page with zero margins is used, so the printer adds no margins of its own to the
    // laid-out pages.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(setup.size), setup.orientation, QMarginsF(0, 0, 0, 0)));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Tisk sestavy"));
    dialog.setMinMax(1, m_document.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int from = 0, to = m_document.pageCount() - 1;
    // A page range whose start is 0 counts as the whole report. The end is clamped to the last
    // page, so 3–999 in a 40-page report prints pages 3 to 40.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage() - 1;
        to = std::min(printer.toPage() - 1, to);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_page;
    }
    QPainter painter;
    // If the printer cannot be started, nothing is printed and the error is reported.
    if (!painter.begin(&printer)) {
        m_ui.error(QStringLiteral("Tiskárnu nelze použít; sestava nebyla vytištěna."));
        return;
    }
    BusyScope busy(m_ui);
    ReportExport::paintPages(m_document, printer, painter, from, to);
    painter.end();
}

void ReportPreview::pageSetup()
{
    const PageSetup current = m_document.pageSetup();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(QPageSize(current.size), current.orientation,
                                      QMarginsF(current.left, current.top, current.right, current.bottom),
                                      QPageLayout::Millimeter));
    QPageSetupDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Vzhled stránky"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QPageLayout layout = printer.pageLayout();
    PageSetup setup;
    // A custom paper size from the dialog is not kept; the previous standard size stays in use.
    setup.size = layout.pageSize().id() == QPageSize::Custom ? current.size : layout.pageSize().id();
    setup.orientation = layout.orientation();
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    setup.left = m.left();
    setup.top = m.top();
    setup.right = m.right();
    setup.bottom = m.bottom();
    // Unchanged settings return without a new layout.
    if (setup == current)
        return;
    try {
        m_document.setPageSetup(setup);
        // A new page setup changes the pagination, so the view returns to page 1 and the old
        // search hit is dropped before layout restarts from the first page.
        m_page = 0;
        m_hitPage = -1;
        m_document.layoutPages(1);
        if (!m_document.isComplete())
            m_layoutTimer->start();
    } catch (const EngineError &e) {
        m_ui.error(e.message());
    }
    // Runs even after an error, so the controls match whatever the document now holds.
    updatePageControls();
    updateView();
}

void WindowPreviewer::showPreview(ReportDocument &document)
{
    // The dialog lives on the stack and exec blocks until it is closed. The parent comes from
    // m_parentOf when it is set, otherwise there is none.
    ReportPreview preview(document, m_ui, m_parentOf ? m_parentOf() : nullptr);
    preview.exec();
}

} // namespace lerk
