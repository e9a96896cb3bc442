#include "CatalogueWindow.h"

#include "CloseButton.h"
#include "DBNavigator.h"
#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "DataSource.h"
#include "GridView.h"
#include "QtUi.h"
#include "TTiskFastForm.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace lerk {

const QString CatalogueWindow::ExportTitle = QStringLiteral("Uložit jako - export");
const QString CatalogueWindow::ExportFilter = QStringLiteral("Sešit Excelu (*.xlsx)");

namespace {

GridPanel::Settings panelSettings(const CatalogueWindow::Settings &s)
{
    GridPanel::Settings p;
    p.label = s.label;
    p.hint = s.hint;
    p.gridHint = s.gridHint;
    p.newItemInfo = s.newItemInfo;
    p.reportNumber = s.reportNumber;
    p.exportName = s.exportName;
    p.treeButtons = s.treeButtons;
    p.groupByBox = s.groupByBox;
    return p;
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

    m_panel = new GridPanel(source, ui, reports, panelSettings(settings), this);
    m_panel->setObjectName(QStringLiteral("GridPanel1"));
    Panel1 = m_panel->Toolbar;
    DBNavigator1 = m_panel->Navigator;
    SpeedButton1 = m_panel->PrintButton;
    SpeedButton2 = m_panel->ExportButton;
    DBStatusLabel1 = m_panel->StatusLabel;
    SpeedButton3 = m_panel->ExpandButton;
    SpeedButton4 = m_panel->CollapseButton;
    cxGrid1 = m_panel->Grid;

    BitBtn1 = makeCloseButton(nullptr);
    // A click leaves the focus in the grid, so that a refused close finds the person in the record.
    BitBtn1->setFocusPolicy(Qt::TabFocus);
    m_panel->addTrailingWidget(BitBtn1);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_panel, 1);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    FormCreate();
}

CatalogueWindow::~CatalogueWindow() = default;

DataSet *CatalogueWindow::dataSet() const
{
    return m_source.dataSet();
}

TTiskFastForm *CatalogueWindow::reports() const
{
    return m_reports;
}

void CatalogueWindow::setColumns(const QList<GridColumn> &columns, const QList<SortKey> &order)
{
    m_panel->setColumns(columns, order);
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
    m_panel->activate();
    if (!m_focusGiven) {
        // The window is opened to type into its table: the first key goes to the grid, not to the close
        // button that happens to be first in the tab order. Later activations leave the focus where the
        // person put it.
        m_focusGiven = true;
        cxGrid1->view()->setFocus(Qt::OtherFocusReason);
    }
}

bool CatalogueWindow::SpeedButton1Click()
{
    return m_panel->print();
}

bool CatalogueWindow::SpeedButton2Click()
{
    return m_panel->exportGrid();
}

void CatalogueWindow::SpeedButton3Click()
{
    m_panel->expandAll();
}

void CatalogueWindow::SpeedButton4Click()
{
    m_panel->collapseAll();
}

void CatalogueWindow::DBNavigator1Click()
{
    m_panel->focusGrid();
}

bool CatalogueWindow::FormClose()
{
    return m_panel->closeTable();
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
