#include "CatalogueWindow.h"

#include "DBNavigator.h"
#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "DataSource.h"
#include "DataWindowOps.h"
#include "EngineError.h"
#include "GridView.h"
#include "QtUi.h"
#include "StyleRepository.h"
#include "TTiskFastForm.h"
#include "Ui.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <type_traits>

namespace lerk {

const QString CatalogueWindow::ExportTitle = QStringLiteral("Uložit jako - export");
const QString CatalogueWindow::ExportFilter = QStringLiteral("Sešit Excelu (*.xlsx)");

namespace {

QToolButton *toolButton(QWidget *parent, const char *name, const QString &hint, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

CatalogueWindow::CatalogueWindow(DataSource &source, Ui &ui, TTiskFastForm *reports, const Settings &settings,
                                 QWidget *mainWindow)
    : QDialog(mainWindow), m_source(source), m_ui(ui), m_reports(reports), m_settings(settings),
      m_mainWindow(mainWindow)
{
    setObjectName(settings.objectName);
    setWindowTitle(settings.caption);
    setProperty("helpContext", settings.helpContext);
    // A window of its own in the task bar, with a minimise button: minimising takes the whole program.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    new MinimizeWholeApplication(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setToolTip(settings.hint);
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 4, 4, 4);

    DBNavigator1 = new DBNavigator(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setUi(&ui);
    DBNavigator1->setConfirmDelete(false);
    bar->addWidget(DBNavigator1);

    SpeedButton1 = toolButton(Panel1, "SpeedButton1", QStringLiteral("Tisk číselníku"),
                              QStyle::SP_FileDialogDetailedView);
    SpeedButton2 =
        toolButton(Panel1, "SpeedButton2", QStringLiteral("Převod   do Excelu"), QStyle::SP_DialogSaveButton);
    bar->addSpacing(12);
    bar->addWidget(SpeedButton1);
    bar->addWidget(SpeedButton2);

    DBStatusLabel1 = new DBStatusLabel(Panel1);
    DBStatusLabel1->setObjectName(QStringLiteral("DBStatusLabel1"));
    DBStatusLabel1->setToolTip(QStringLiteral("Aktuální věta / Počet vět (záznamů)"));
    DBStatusLabel1->setMinimumWidth(90);
    DBStatusLabel1->setAlignment(Qt::AlignCenter);
    DBStatusLabel1->setFrameShape(QFrame::StyledPanel);
    bar->addSpacing(12);
    bar->addWidget(DBStatusLabel1);

    SpeedButton3 = toolButton(Panel1, "SpeedButton3", QStringLiteral("Rozbalení stromové struktury"),
                              QStyle::SP_ArrowDown);
    SpeedButton4 =
        toolButton(Panel1, "SpeedButton4", QStringLiteral("Stažení stromové struktury"), QStyle::SP_ArrowUp);
    SpeedButton3->setVisible(settings.treeButtons);
    SpeedButton4->setVisible(settings.treeButtons);
    bar->addWidget(SpeedButton3);
    bar->addWidget(SpeedButton4);
    bar->addStretch(1);

    BitBtn1 = new QPushButton(QStringLiteral("&Zavřít"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("Zavřít formulář"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    BitBtn1->setAutoDefault(false);
    // A click leaves the focus in the grid, so that a refused close finds the person in the record.
    BitBtn1->setFocusPolicy(Qt::TabFocus);
    bar->addWidget(BitBtn1);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setToolTip(settings.hint);
    cxGrid1->setUi(&ui);
    cxGrid1->setConfirmDelete(false);
    cxGrid1->setRowIndicatorVisible(true);
    cxGrid1->setGroupByBoxVisible(false);
    cxGrid1->setStyleSheetName(StyleRepository::Ciselniky);
    cxGrid1->setOddRowStyle(StyleRepository::ZelenoCerna);
    cxGrid1->setNewItemRow(true, settings.newItemInfo);
    // The last column takes the rest of the window, so a long name is read whole in a wide window.
    cxGrid1->view()->horizontalHeader()->setStretchLastSection(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(cxGrid1, 1);

    DataSet *ds = source.dataSet();
    DBNavigator1->setDataSet(ds);
    DBStatusLabel1->setDataSet(ds);
    cxGrid1->setDataSet(ds);

    connect(DBNavigator1, &DBNavigator::clicked, this, [this] { DBNavigator1Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { guarded([this] { return SpeedButton1Click(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this,
            [this] { guarded([this] { return SpeedButton2Click(); }); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton3Click(); }); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton4Click(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    FormCreate();
}

CatalogueWindow::~CatalogueWindow() = default;

DataSet *CatalogueWindow::dataSet() const
{
    return m_source.dataSet();
}

void CatalogueWindow::setColumns(const QList<GridColumn> &columns, const QList<SortKey> &order)
{
    m_columns = columns;
    m_order = order;
    cxGrid1->setColumns(columns);
    m_viewApplied = false;
    if (dataSet() && dataSet()->isActive())
        FormActivate();
}

template <typename F> auto CatalogueWindow::guarded(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
    } catch (const std::exception &e) {
        m_ui.error(QString::fromLocal8Bit(e.what()));
    }
    if constexpr (!std::is_void_v<decltype(f())>)
        return {};
}

void CatalogueWindow::FormCreate()
{
    if (!m_mainWindow)
        return;
    const QRect main = m_mainWindow->geometry();
    setGeometry(main.left(), main.top(), main.width(), main.height() - 30);
}

void CatalogueWindow::FormActivate()
{
    DataSet *ds = dataSet();
    if (!ds)
        return;
    if (!ds->isActive())
        ds->open();
    if (!m_viewApplied) {
        m_viewApplied = true;
        if (!m_order.isEmpty() && cxGrid1->sortKeys() != m_order)
            cxGrid1->setSortKeys(m_order);
        // Following the current record scrolls the new-item row out of sight when it is the first;
        // the window opens on the top of its table.
        if (ds->recNo() <= 1)
            cxGrid1->view()->scrollToTop();
        // The window is opened to type into its table: the first key goes to the grid, not to the
        // close button that happens to be first in the tab order.
        cxGrid1->view()->setFocus(Qt::OtherFocusReason);
    }
}

bool CatalogueWindow::postGrid()
{
    // A value still in a cell's editor is part of the record the person means to keep.
    GridView *view = cxGrid1->view();
    if (view->leaveEditor && !view->leaveEditor())
        return false;
    return cxGrid1->postEdits();
}

bool CatalogueWindow::SpeedButton1Click()
{
    DataSet *ds = dataSet();
    if (!ds || !ds->isActive())
        return false;
    return DataWindowOps::printKeepingRecord(
        *ds, [this] { return postGrid(); },
        [this] {
            if (m_reports)
                m_reports->RunReport(m_settings.reportNumber);
        });
}

bool CatalogueWindow::SpeedButton2Click()
{
    const QString proposal = DataWindowOps::exportProposal(QDir::currentPath(), m_settings.exportName);
    QString path = m_ui.chooseSaveFile(ExportTitle, proposal, ExportFilter);
    if (path.isEmpty())
        return false;
    const QString chosen = path;
    path = DataWindowOps::withExtension(path, QStringLiteral("xlsx"));
    // The dialog asked about the name as typed; a file under the completed name is asked about here.
    if (path != chosen && QFileInfo::exists(path) &&
        !m_ui.question(QStringLiteral("Soubor %1 již existuje.\nChcete jej nahradit?")
                           .arg(QDir::toNativeSeparators(path))))
        return false;
    // The export shows what the grid shows: a typed row goes in once it is stored.
    if (!postGrid())
        return false;
    if (!cxGrid1->exportTo(path, DataGrid::ExportFormat::Xlsx))
        return false;
    DataWindowOps::openExported(m_ui, path);
    return true;
}

void CatalogueWindow::SpeedButton3Click()
{
    if (m_settings.treeButtons)
        cxGrid1->expandAll();
}

void CatalogueWindow::SpeedButton4Click()
{
    if (m_settings.treeButtons)
        cxGrid1->collapseAll();
}

void CatalogueWindow::DBNavigator1Click()
{
    cxGrid1->view()->setFocus(Qt::OtherFocusReason);
}

bool CatalogueWindow::FormClose()
{
    DataSet *ds = dataSet();
    if (!ds)
        return true;
    bool posted = true;
    try {
        return DataWindowOps::closeDataSet(*ds, [this, &posted] { return posted = postGrid(); });
    } catch (const EngineError &e) {
        // The record is stored; a failed re-read must not keep the person in the window.
        if (!e.isSilent())
            m_ui.error(e.message());
    } catch (const std::exception &e) {
        m_ui.error(QString::fromLocal8Bit(e.what()));
    }
    return posted;
}

void CatalogueWindow::done(int result)
{
    if (m_closing)
        return;
    if (!FormClose())
        return;
    m_closing = true;
    QDialog::done(result);
    m_closing = false;
}

bool CatalogueWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        guarded([this] { FormActivate(); });
    return QDialog::event(event);
}

void CatalogueWindow::showEvent(QShowEvent *event)
{
    guarded([this] { FormActivate(); });
    QDialog::showEvent(event);
}

void CatalogueWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc belongs to the grid (it drops a cell's or a row's changes); a press the grid leaves over must
    // not close the window on top of that. The window closes with its button or the title bar.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace lerk
