/*
 * Builds the whole-table deletion dialog: a bar with navigator, status label, delete button and
 * close, then one tab per DataDeletion tab, a note label, the grid, and a hidden animation.
 * Switching tabs opens the tab's table if needed and rebinds the grid, navigator and status label
 * to it. The delete button first posts any pending edit, then plays the animation for pauseMs
 * while holding user input back. It then empties the tab's table through DataDeletion::emptyTab,
 * except on the access-log tab, which only shows AccessLogText. m_deleting keeps out both a second
 * deletion and closing while one runs.
 */
#include "TMazaniForm.h"

#include "CloseButton.h"
#include "DBNavigator.h"
#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "DeletionAnimation.h"
#include "EngineError.h"
#include "PendingEdit.h"
#include "TDataModule1.h"
#include "Ui.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace lerk {

const QString TMazaniForm::AccessLogText =
    QStringLiteral("Uživatelské přístupy se zde nemažou - záznamy o přihlášení zůstávají zachovány.");
// Zero or less skips the pause and the wait altogether.
int TMazaniForm::pauseMs = 800;

TMazaniForm::TMazaniForm(TDataModule1 &dm, Ui &ui, QWidget *mainWindow)
    : QDialog(mainWindow), m_dm(dm), m_ui(ui), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("TMazaniForm"));
    setWindowTitle(QStringLiteral("Mazání dat - celý soubor"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 4, 4, 4);
    DBNavigator1 = new DBNavigator(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setUi(&ui);
    bar->addWidget(DBNavigator1);
    DBStatusLabel1 = new DBStatusLabel(Panel1);
    DBStatusLabel1->setObjectName(QStringLiteral("DBStatusLabel1"));
    DBStatusLabel1->setToolTip(QStringLiteral("Ukazatel"));
    DBStatusLabel1->setMinimumWidth(90);
    DBStatusLabel1->setAlignment(Qt::AlignCenter);
    DBStatusLabel1->setFrameShape(QFrame::StyledPanel);
    bar->addSpacing(12);
    bar->addWidget(DBStatusLabel1);
    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Sma&zat"));
    SpeedButton1->setToolTip(QStringLiteral("Smazat soubor"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addSpacing(12);
    bar->addWidget(SpeedButton1);
    bar->addStretch(1);
    BitBtn1 = makeCloseButton(Panel1);
    bar->addWidget(BitBtn1);

    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->setExpanding(false);
    // Tabs are added in Tab order from 0 to TabCount−1, so a tab's index equals its Tab value;
    // currentTab relies on that.
    for (int t = 0; t < DataDeletion::TabCount; ++t)
        TabControl1->addTab(DataDeletion::tabInfo(DataDeletion::Tab(t)).caption);

    Label1 = new QLabel(AccessLogText, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setContentsMargins(6, 4, 6, 4);
    Label1->setVisible(false);

    RxDBGrid1 = new DataGrid(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setToolTip(QStringLiteral("Tabulka"));
    RxDBGrid1->setUi(&ui);

    auto *animationPanel = new QWidget(this);
    animationPanel->setObjectName(QStringLiteral("Panel2"));
    auto *animationLayout = new QHBoxLayout(animationPanel);
    animationLayout->setContentsMargins(0, 0, 0, 0);
    Animate1 = new DeletionAnimation(animationPanel);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setVisible(false);
    animationLayout->addWidget(Animate1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(TabControl1);
    layout->addWidget(Label1);
    layout->addWidget(RxDBGrid1, 1);
    layout->addWidget(animationPanel);

    connect(TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    // Close goes through reject and so through done, which first posts the pending edit.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

TMazaniForm::~TMazaniForm()
{
    // The shared tables stay; the window's bindings go.
    RxDBGrid1->setDataSet(nullptr);
    DBNavigator1->setDataSet(nullptr);
    DBStatusLabel1->setDataSet(nullptr);
}

// The first addTab already made index 0 current, before the signal was connected, so
// setCurrentIndex(0) emits nothing. TabControl1Change is therefore called directly, or the grid
// and navigator would stay unbound. The geometry rule matches the archive dialog: 30 pixels less
// height than the main window.
void TMazaniForm::FormCreate()
{
    TabControl1->setCurrentIndex(0);
    TabControl1Change();
    if (m_mainWindow) {
        const QRect main = m_mainWindow->geometry();
        setGeometry(main.left(), main.top(), main.width(), main.height() - 30);
    }
}

DataDeletion::Tab TMazaniForm::currentTab() const
{
    // Clamps the index into the tab range; for example, −1 (no current tab) becomes 0.
    return DataDeletion::Tab(qBound(0, TabControl1->currentIndex(), DataDeletion::TabCount - 1));
}

Table &TMazaniForm::currentTable() const
{
    return DataDeletion::tabTable(m_dm, currentTab());
}

// Even when opening fails, the error is shown and the controls are still bound to the table. The
// grid's columns are rebuilt from the new table's fields. The note appears only on the access-log
// tab.
void TMazaniForm::TabControl1Change()
{
    Table &table = currentTable();
    try {
        if (!table.isActive())
            table.open();
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
    }
    RxDBGrid1->setDataSet(&table);
    RxDBGrid1->setColumnsFromFields();
    DBNavigator1->setDataSet(&table);
    DBStatusLabel1->setDataSet(&table);
    Label1->setVisible(currentTab() == DataDeletion::Tab::AccessLog);
}

bool TMazaniForm::postCurrent()
{
    return postPendingEdit(currentTable(), m_ui);
}

int TMazaniForm::SpeedButton1Click()
{
    // Returns −1 when a deletion is already running, or when a pending edit on the current table
    // is refused.
    if (m_deleting || !postCurrent())
        return -1;
    // The tab is read before the pause; the tab bar is disabled for the whole run anyway.
    const DataDeletion::Tab tab = currentTab();
    m_deleting = true;
    TabControl1->setEnabled(false);
    SpeedButton1->setEnabled(false);
    Animate1->setVisible(true);
    Animate1->play();
    if (pauseMs > 0) {
        QEventLoop pause;
        QTimer::singleShot(pauseMs, &pause, &QEventLoop::quit);
        // Timers and painting go on, so the animation plays, while clicks and keys wait until the
        // loop ends.
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
    Animate1->stop();
    Animate1->setVisible(false);
    // The result stays −1 on the access-log tab and when emptyTab throws.
    int deleted = -1;
    if (tab == DataDeletion::Tab::AccessLog) {
        m_ui.information(AccessLogText);
    } else {
        try {
            BusyScope busy(m_ui);
            deleted = DataDeletion::emptyTab(m_dm, tab);
        } catch (const EngineError &e) {
            if (!e.isSilent())
                m_ui.error(e.message());
        }
    }
    RxDBGrid1->update();
    // The controls and the flag are restored whatever the deletion's outcome.
    TabControl1->setEnabled(true);
    SpeedButton1->setEnabled(true);
    m_deleting = false;
    return deleted;
}

void TMazaniForm::done(int result)
{
    // Closing is refused while a deletion runs, or while the current table's pending edit cannot
    // be posted. The window then stays open with that edit.
    if (m_deleting || !postCurrent())
        return;
    QDialog::done(result);
}

} // namespace lerk
