/*
 * Builds the repair window over the data module's protocol and defect tables. The upper bar has a
 * navigator, a status label and the close button, and the lower bar a navigator and a status
 * label. The two grids are stacked with protocols above and defects below, each bound straight to
 * its table. Each Show or WindowActivate reopens any table that is closed. done runs FormClose and
 * closes only when it succeeds, and after that m_closing makes every later call to done do
 * nothing.
 */
#include "TOpravaForm.h"

#include "DBNavigator.h"
#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "DialogSteps.h"
#include "EngineError.h"
#include "EntryWindowParts.h"
#include "QtUi.h"
#include "StyleRepository.h"
#include "TDataModule1.h"
#include "Ui.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace lerk {

TOpravaForm *OpravaForm = nullptr;

namespace {

using EntryWindowParts::closeButton;
using EntryWindowParts::postGrid;
using EntryWindowParts::stackGrids;
using EntryWindowParts::statusLabel;

// The navigators delete without asking, while the grids set up below ask before deleting.
DBNavigator *navigator(QWidget *parent, const char *name, Ui &ui)
{
    auto *n = new DBNavigator(parent);
    n->setObjectName(QString::fromLatin1(name));
    n->setUi(&ui);
    n->setConfirmDelete(false);
    return n;
}

QList<GridColumn> plainColumns(const QStringList &fields)
{
    QList<GridColumn> columns;
    for (const QString &f : fields) {
        GridColumn c;
        c.field = f;
        columns << c;
    }
    return columns;
}

// Draws the empty cells of the given fields in the highlight style; the test is made at each drawing, so
// a posted value takes the highlight away at once.
void highlightEmpty(DataGrid *grid, const QStringList &fields)
{
    // The style is fetched once and copied into the callback together with the column numbers and
    // field names.
    const CellStyle lime = StyleRepository().style(StyleRepository::CxStyle61);
    QList<int> columns;
    for (const QString &f : fields)
        columns << grid->columnOf(f);
    grid->setCellStyleCallback([grid, columns, fields, lime](int datasetRow, int column) -> CellStyle {
        // at maps a grid column back to its field name. With protocol fields CISLO, OS, OKRUH and
        // DATUM, if OS is grid column 1, at is 1 and fields.at(1) is "OS"; columns that are not in
        // the list get the default style.
        const int at = columns.indexOf(column);
        DataSet *ds = grid->dataSet();
        if (at < 0 || !ds || datasetRow < 0)
            return {};
        // The field is looked up by name at each drawing, so a dataset without that field draws
        // plainly instead of failing.
        Field *field = ds->findField(fields.at(at));
        if (!field)
            return {};
        return TOpravaForm::highlighted(ds->valueAt(datasetRow, field->index())) ? lime : CellStyle();
    });
}

} // namespace

TOpravaForm::TOpravaForm(TDataModule1 &dataModule, Ui &ui, QWidget *mainWindow)
    : QDialog(mainWindow), m_dm(dataModule), m_ui(ui), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("TOpravaForm"));
    setWindowTitle(QStringLiteral("Oprava dat  -  "));
    // A free top-level window with its own minimise, maximise and close buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    new MinimizeWholeApplication(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *bar1 = new QHBoxLayout(Panel1);
    bar1->setContentsMargins(4, 4, 4, 4);
    DBNavigator1 = navigator(Panel1, "DBNavigator1", ui);
    DBStatusLabel1 = statusLabel(Panel1, "DBStatusLabel1");
    BitBtn1 = closeButton(Panel1);
    bar1->addWidget(DBNavigator1);
    bar1->addSpacing(12);
    bar1->addWidget(DBStatusLabel1);
    bar1->addStretch(1);
    bar1->addWidget(BitBtn1);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *bar2 = new QHBoxLayout(Panel2);
    bar2->setContentsMargins(4, 4, 4, 4);
    DBNavigator2 = navigator(Panel2, "DBNavigator2", ui);
    DBStatusLabel2 = statusLabel(Panel2, "DBStatusLabel2");
    bar2->addWidget(DBNavigator2);
    bar2->addSpacing(12);
    bar2->addWidget(DBStatusLabel2);
    bar2->addStretch(1);

    cxGrid2 = new DataGrid(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    for (DataGrid *grid : {cxGrid1, cxGrid2}) {
        grid->setUi(&ui);
        grid->setConfirmDelete(true);
        grid->setRowIndicatorVisible(true);
        grid->setGroupByBoxVisible(false);
        grid->setNewItemRow(false);
        grid->setTabWrapsToNextRow(true);
    }

    // The upper half pairs Panel1 with the protocol grid cxGrid2, and the lower half pairs Panel2
    // with the defect grid cxGrid1.
    stackGrids(this, Panel1, cxGrid2, Panel2, cxGrid1);

    DBNavigator1->setDataSet(&m_dm.ProtokolTable);
    DBStatusLabel1->setDataSet(&m_dm.ProtokolTable);
    DBNavigator2->setDataSet(&m_dm.ZavadyTable);
    DBStatusLabel2->setDataSet(&m_dm.ZavadyTable);
    cxGrid2->setDataSet(&m_dm.ProtokolTable);
    cxGrid1->setDataSet(&m_dm.ZavadyTable);
    setUpColumns();

    // The close button goes through done, so it takes the same close steps as the title bar's
    // close button.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // Runs under guarded so that an error in FormCreate is shown instead of escaping the
    // constructor.
    guarded([this] { FormCreate(); });
}

TOpravaForm::~TOpravaForm() = default;

template <typename F> auto TOpravaForm::guarded(F &&f) -> decltype(f())
{
    return showingErrors(m_ui, std::forward<F>(f));
}

bool TOpravaForm::highlighted(const QVariant &value)
{
    // Null or whitespace only: "  " is highlighted, while "0" is not.
    return value.isNull() || value.toString().trimmed().isEmpty();
}

void TOpravaForm::setUpColumns()
{
    QList<GridColumn> protocols =
        plainColumns({"CISLO", "OS", "OKRUH", "DATUM", "JMENO", "PZ", "PN", "Cestmistr", "OSP"});
    // Index 7 is "Cestmistr" in the list above; reordering that list means changing this index
    // too.
    protocols[7].readOnly = true; // a lookup, shown only
    cxGrid2->setColumns(protocols);
    highlightEmpty(cxGrid2, {"CISLO", "OS", "OKRUH", "DATUM"});

    QList<GridColumn> defects =
        plainColumns({"CISLO", "OS", "OKRUH", "DATUM", "PORADI", "SILNICE", "Silnicee", "USEK", "DRUH", "CAS",
                      "ODSTRANENO", "DATUMO", "ZAVADA", "POPIS", "TERMINO"});
    // Index 6 is "Silnicee"; this index is tied to the list's order in the same way.
    defects[6].readOnly = true; // a lookup, shown only
    cxGrid1->setColumns(defects);
    highlightEmpty(cxGrid1, {"CISLO"});
}

void TOpravaForm::FormCreate()
{
    if (!m_mainWindow)
        return;
    const QRect main = m_mainWindow->geometry();
    // Same position and width as the main window, 30 points shorter.
    setGeometry(main.left(), main.top(), main.width(), main.height() - 30);
}

void TOpravaForm::FormActivate()
{
    // Runs at each activation, so a table that was closed while the window was inactive is open
    // again when the window returns.
    for (Table *table : {&m_dm.ProtokolTable, &m_dm.ZavadyTable})
        if (!table->isActive())
            table->open();
}

bool TOpravaForm::FormClose()
{
    // Editor values are committed before the posts below, so what is still typed in a cell becomes
    // part of the posted record.
    if (!EntryWindowParts::commitEditorsForClosing({cxGrid2, cxGrid1}))
        return false;
    // Protocols first, then defects; a refused post keeps the window open with the record in editing.
    if (m_dm.ProtokolTable.isActive() && m_dm.ProtokolTable.isEditing() && !postGrid(cxGrid2))
        return false;
    if (m_dm.ZavadyTable.isActive() && m_dm.ZavadyTable.isEditing() && !postGrid(cxGrid1))
        return false;
    // Both tables are re-read first and only then flushed; this runs only after both posts
    // succeeded.
    try {
        for (Table *table : {&m_dm.ProtokolTable, &m_dm.ZavadyTable})
            if (table->isActive())
                table->refresh();
        for (Table *table : {&m_dm.ProtokolTable, &m_dm.ZavadyTable})
            if (table->isActive())
                table->flushBuffers();
    } catch (const EngineError &e) {
        // The records are stored; a failed re-read must not keep the person in the window.
        if (!e.isSilent())
            m_ui.error(e.message());
    }
    return true;
}

void TOpravaForm::done(int result)
{
    // Keeps a second request to close, arriving after the first has succeeded, from running the
    // close steps again.
    if (m_closing)
        return;
    if (!guarded([this] { return FormClose(); }))
        return;
    m_closing = true;
    // The grids are detached before the dialog ends, so they stop following the data module's
    // tables once the window is closed.
    cxGrid1->setDataSet(nullptr);
    cxGrid2->setDataSet(nullptr);
    QDialog::done(result);
}

bool TOpravaForm::event(QEvent *event)
{
    // Show is handled as well as WindowActivate, so the tables are open before the first paint
    // even when activation comes later.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        guarded([this] { FormActivate(); });
    return QDialog::event(event);
}

void TOpravaForm::keyPressEvent(QKeyEvent *event)
{
    // Consumed here because QDialog would turn Escape into a reject, closing the window; only the
    // close buttons close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace lerk
