/*
 * Builds the users window around a Table on "Hesla" ordered by the Jmeno index. A navigator and
 * close button sit on top, and the grid sits beside a panel explaining the three access levels. A
 * record is checked by beforePost before it is stored. FormActivate opens the table at each
 * activation if it is closed, and applies the Kod sort once. FormClose first pushes any open cell
 * editor and grid edit into the table, then closes the table through DataWindowOps.
 */
#include "THeslaForm.h"

#include "CloseButton.h"
#include "DBNavigator.h"
#include "DataGrid.h"
#include "DataWindowOps.h"
#include "DefaultAliases.h"
#include "EngineError.h"
#include "GridView.h"
#include "QtUi.h"
#include "Session.h"
#include "StyleRepository.h"
#include "Table.h"
#include "Ui.h"
#include "UserRecords.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lerk {

// Starts null. This file never assigns it.
THeslaForm *HeslaForm = nullptr;

namespace {

const QString ListHint = QStringLiteral("Seznam hesel do programu");

} // namespace

// The Table is created with new and parented to the dialog, so Qt's ownership deletes it with the
// window, and the HeslaTable reference stays valid for the dialog's whole life.
THeslaForm::THeslaForm(Session &session, Ui &ui, QWidget *mainWindow)
    : StepDialog(ui, mainWindow), HeslaTable(*new Table(session, DataAlias, QStringLiteral("Hesla"), this)),
      m_ui(ui), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("THeslaForm"));
    setWindowTitle(QStringLiteral("Tabulka hesel do programu - Admin nebo Programátor."));
    setToolTip(QStringLiteral("Hesla uživatelů a úrověň přístupu"));
    setProperty("helpContext", 5510);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    new MinimizeWholeApplication(this);

    HeslaTable.setObjectName(QStringLiteral("HeslaTable"));
    HeslaTable.setIndexName(QStringLiteral("Jmeno"));
    // A filter that the commands could not apply after the login would stop them for that user at
    // every attempt; it is refused here, where the administrator sees why.
    HeslaTable.beforePost = [&session](DataSet &d) {
        UserRecords::checkUserFilter(session, d.fieldByName(QStringLiteral("OS")).asString());
    };

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setToolTip(ListHint);
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 4, 4, 4);
    DBNavigator1 = new DBNavigator(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setUi(&ui);
    // Deletes are confirmed by the navigator. The grid's own confirmation is switched off below.
    DBNavigator1->setConfirmDelete(true);
    bar->addWidget(DBNavigator1);
    bar->addStretch(1);
    BitBtn1 = makeCloseButton(Panel1);
    // A click leaves the focus in the grid, so that a refused close finds the person in the record.
    BitBtn1->setFocusPolicy(Qt::TabFocus);
    bar->addWidget(BitBtn1);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setToolTip(ListHint);
    cxGrid1->setUi(&ui);
    cxGrid1->setConfirmDelete(false);
    cxGrid1->setRowIndicatorVisible(true);
    cxGrid1->setGroupByBoxVisible(false);
    cxGrid1->setStyleSheetName(StyleRepository::Ciselniky);
    cxGrid1->setOddRowStyle(StyleRepository::ZelenoCerna);
    // The navigator's new record is typed here, from its first cell.
    cxGrid1->setNewItemRow(true, QStringLiteral("Nový záznam - uživatel"));
    // The field name is taken as Latin-1 and the caption as UTF-8, since only the captions carry
    // Czech letters.
    auto column = [](const char *field, const char *caption, Qt::Alignment alignment = {}) {
        GridColumn c;
        c.field = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.alignment = alignment;
        return c;
    };
    cxGrid1->setColumns({column("Kod", "Kód", Qt::AlignCenter), column("Jmeno", "Jméno"),
                         column("Heslo", "Heslo"), column("OS", "OS")});

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setToolTip(ListHint);
    auto *levels = new QVBoxLayout(Panel2);
    levels->setContentsMargins(12, 12, 12, 12);
    int n = 1;
    // The three labels are named Label1, Label2 and Label3 in this order.
    for (const char *text : {"Kód přístupu - 1 - jen prohlížení a tisk", "Kód přístupu - 2 - běžný uživatel",
                             "Kód přístupu - 3 - administrátor + systémová nastavení"}) {
        auto *label = new QLabel(QString::fromUtf8(text), Panel2);
        label->setObjectName(QStringLiteral("Label%1").arg(n++));
        levels->addWidget(label);
    }
    levels->addStretch(1);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(cxGrid1, 1);
    body->addWidget(Panel2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addLayout(body, 1);

    DBNavigator1->setDataSet(&HeslaTable);
    cxGrid1->setDataSet(&HeslaTable);
    // After any navigator button, the focus goes back to the grid view so that editing continues
    // there.
    connect(DBNavigator1, &DBNavigator::clicked, this,
            [this] { cxGrid1->view()->setFocus(Qt::OtherFocusReason); });
    // The close button goes through StepDialog::done, so FormClose can still keep the window open.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    FormCreate();
}

THeslaForm::~THeslaForm() = default;

void THeslaForm::FormCreate()
{
    // Without a main window, the window keeps its default geometry.
    if (!m_mainWindow)
        return;
    const QRect main = m_mainWindow->geometry();
    // Same position and width as the main window, 30 pixels shorter. For example, a main window of
    // 1024×768 gives 1024×738.
    setGeometry(main.left(), main.top(), main.width(), main.height() - 30);
}

void THeslaForm::FormActivate()
{
    // Runs at every activation, so a table closed by FormClose is reopened when the window is
    // shown again.
    if (!HeslaTable.isActive())
        HeslaTable.open();
    // The Kod sort and the scroll to the top happen only at the first activation. Later
    // activations keep the person's own sort and position.
    if (!m_viewApplied) {
        m_viewApplied = true;
        cxGrid1->setSortKeys({SortKey{QStringLiteral("Kod")}});
        cxGrid1->view()->scrollToTop();
    }
}

bool THeslaForm::FormClose()
{
    bool posted = true;
    // posted records the post's outcome so that the exception path below can still tell a refused
    // edit from a stored one.
    auto post = [this, &posted] {
        // A value still in a cell's editor is part of the record the person means to keep.
        GridView *view = cxGrid1->view();
        // When the view has a leaveEditor hook and it refuses, postEdits is not called and posted
        // becomes false.
        posted = (!view->leaveEditor || view->leaveEditor()) && cxGrid1->postEdits();
        return posted;
    };
    try {
        return DataWindowOps::closeDataSet(HeslaTable, post);
    } catch (const EngineError &e) {
        // The record is stored; a failed re-read must not keep the person in the window.
        if (!e.isSilent())
            m_ui.error(e.message());
    } catch (const std::exception &e) {
        m_ui.error(QString::fromLocal8Bit(e.what()));
    }
    // After an exception, the window closes unless the post lambda ran and refused. In that case
    // it stays open on the record.
    return posted;
}

} // namespace lerk
