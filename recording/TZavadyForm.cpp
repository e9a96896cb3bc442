#include "TZavadyForm.h"

#include "Clock.h"
#include "DBNavigator.h"
#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "DataWindowOps.h"
#include "DateEdit.h"
#include "DialogSteps.h"
#include "EngineError.h"
#include "EntryWindowParts.h"
#include "GridPanel.h"
#include "GridView.h"
#include "ProtocolEntryOps.h"
#include "QtUi.h"
#include "Session.h"
#include "StyleRepository.h"
#include "TDataModule1.h"
#include "TTiskFastForm.h"
#include "Ui.h"

#include <QApplication>
#include <QChildEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <utility>

namespace lerk {

TZavadyForm *ZavadyForm = nullptr;

namespace {

using EntryWindowParts::closeButton;
using EntryWindowParts::postGrid;
using EntryWindowParts::stackGrids;
using EntryWindowParts::statusLabel;

QToolButton *toolButton(QWidget *parent, const char *name, const QString &hint, QStyle::StandardPixmap icon,
                        const QString &caption = {})
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    if (!caption.isEmpty()) {
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel *title(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

GridColumn column(const char *field, const QString &caption, EditorKind editor = EditorKind::Auto)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = caption;
    c.editor = editor;
    return c;
}

LookupList lookupList(DataSet &source, const char *key, const QStringList &fields, int rows, bool freeText)
{
    LookupList l;
    l.source = &source;
    l.keyField = QString::fromLatin1(key);
    l.listFields = fields;
    l.rows = rows;
    l.freeText = freeText;
    return l;
}

// The key cells of a protocol and what stands in them when they are left empty.
struct KeyCheck
{
    const char *field;
    const char *message;
    const char *placeholder;
};
constexpr KeyCheck KeyChecks[] = {
    {"OS", "Zadejte OS !*", ".."},
    {"CISLO", "Zadejte číslo protokolu !*", "0"},
    {"OKRUH", "Zadejte Okruh !*", ".."},
};

// Counts the steps in progress, so that the periodic save never runs inside another step's message box.
struct BusyCount
{
    int &count;
    explicit BusyCount(int &c) : count(c) { ++count; }
    ~BusyCount() { --count; }
};

} // namespace

TZavadyForm::TZavadyForm(TDataModule1 &dataModule, Ui &ui, TTiskFastForm *reports, QWidget *mainWindow,
                         int saveInterval)
    : QDialog(mainWindow), m_dm(dataModule), m_ui(ui), m_reports(reports), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("TZavadyForm"));
    setWindowTitle(QStringLiteral("Ruruzu dizevu - dle protokolu"));
    setProperty("helpContext", 4310);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    new MinimizeWholeApplication(this);

    buildControls();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(saveInterval);
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });

    guarded([this] { FormCreate(); });
}

TZavadyForm::~TZavadyForm()
{
    // The grids are destroyed after this body, with the focus moving between them on the way: their
    // signals must no longer reach a window that is no longer a TZavadyForm.
    for (QObject *grid : {static_cast<QObject *>(cxGrid1), static_cast<QObject *>(cxGrid2)})
        if (grid)
            disconnect(grid, nullptr, this, nullptr);
    // A window that goes without its close steps (a failed start) still puts back what it changed.
    if (!m_closed) {
        try {
            removeKeyChecks();
            if (m_linked)
                m_dm.ZavadyTable.setMasterSource(nullptr, QString());
            m_dm.SilniceVTable.setFilter(QString());
            m_dm.SilniceVTable.setFiltered(false);
            restoreViews();
        } catch (...) {
        }
    }
}

template <typename F> auto TZavadyForm::guarded(F &&f) -> decltype(f())
{
    return showingErrors(m_ui, std::forward<F>(f));
}

void TZavadyForm::buildControls()
{
    // --- protocols
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setToolTip(QStringLiteral("Protokoly prohlídek"));
    auto *bar1 = new QHBoxLayout(Panel1);
    bar1->setContentsMargins(4, 4, 4, 4);
    DBNavigator1 = new DBNavigator(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setUi(&m_ui);
    DBNavigator1->setConfirmDelete(false);
    SpeedButton1 = toolButton(Panel1, "SpeedButton1", QStringLiteral("Tisk seznamu protokolů"),
                              QStyle::SP_FileDialogDetailedView);
    SpeedButton2 =
        toolButton(Panel1, "SpeedButton2", QStringLiteral("Převod   do Excelu"), QStyle::SP_DialogSaveButton);
    DBStatusLabel1 = statusLabel(Panel1, "DBStatusLabel1");
    SpeedButton3 = toolButton(Panel1, "SpeedButton3", QStringLiteral("Rozbalení stromové struktury"),
                              QStyle::SP_ArrowDown);
    SpeedButton4 =
        toolButton(Panel1, "SpeedButton4", QStringLiteral("Stažení stromové struktury"), QStyle::SP_ArrowUp);
    Label1 = title(Panel1, "Label1", QStringLiteral("Seznam protokolů"));
    SpeedButton15 = toolButton(Panel1, "SpeedButton15", QStringLiteral("Přepočítání počtu závad"),
                               QStyle::SP_BrowserReload, QStringLiteral("Přepočet závad"));
    BitBtn1 = closeButton(Panel1);
    bar1->addWidget(DBNavigator1);
    bar1->addSpacing(12);
    bar1->addWidget(SpeedButton1);
    bar1->addWidget(SpeedButton2);
    bar1->addSpacing(12);
    bar1->addWidget(DBStatusLabel1);
    bar1->addWidget(SpeedButton3);
    bar1->addWidget(SpeedButton4);
    bar1->addSpacing(24);
    bar1->addWidget(Label1);
    bar1->addSpacing(24);
    bar1->addWidget(SpeedButton15);
    bar1->addStretch(1);
    bar1->addWidget(BitBtn1);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setToolTip(QStringLiteral("Protokoly prohlídek"));

    // --- defects
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setToolTip(QStringLiteral("Seznam závad"));
    auto *bar2 = new QHBoxLayout(Panel2);
    bar2->setContentsMargins(4, 4, 4, 4);
    DBNavigator2 = new DBNavigator(Panel2);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->setUi(&m_ui);
    DBNavigator2->setConfirmDelete(false);
    SpeedButton9 = toolButton(Panel2, "SpeedButton9", QStringLiteral("Tisk protokolu závad - A4 na výšku"),
                              QStyle::SP_FileDialogContentsView);
    SpeedButton13 = toolButton(Panel2, "SpeedButton13", QStringLiteral("Tisk protokolu závad - A4 na šířku"),
                               QStyle::SP_FileDialogContentsView, QStringLiteral("Na šířku"));
    SpeedButton10 = toolButton(Panel2, "SpeedButton10", QStringLiteral("Převod   do Excelu"),
                               QStyle::SP_DialogSaveButton);
    DBStatusLabel3 = statusLabel(Panel2, "DBStatusLabel3");
    SpeedButton11 = toolButton(Panel2, "SpeedButton11", QStringLiteral("Rozbalení stromové struktury"),
                               QStyle::SP_ArrowDown);
    SpeedButton12 =
        toolButton(Panel2, "SpeedButton12", QStringLiteral("Stažení stromové struktury"), QStyle::SP_ArrowUp);
    Label2 = title(Panel2, "Label2", QStringLiteral("Seznam závad"));
    bar2->addWidget(DBNavigator2);
    bar2->addSpacing(12);
    bar2->addWidget(SpeedButton9);
    bar2->addWidget(SpeedButton13);
    bar2->addWidget(SpeedButton10);
    bar2->addSpacing(12);
    bar2->addWidget(DBStatusLabel3);
    bar2->addWidget(SpeedButton11);
    bar2->addWidget(SpeedButton12);
    bar2->addSpacing(24);
    bar2->addWidget(Label2);
    bar2->addStretch(1);

    cxGrid2 = new DataGrid(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setToolTip(QStringLiteral("Seznam závad"));

    for (DataGrid *grid : {cxGrid1, cxGrid2}) {
        grid->setUi(&m_ui);
        grid->setConfirmDelete(false);
        grid->setRowIndicatorVisible(true);
        grid->setGroupByBoxVisible(true);
    }
    cxGrid1->setNewItemRow(true, QStringLiteral("Nový záznam - protokol"));
    cxGrid2->setNewItemRow(true, QStringLiteral("Nový záznam - závada"));
    cxGrid2->setTabWrapsToNextRow(true);
    for (DataGrid *grid : {cxGrid1, cxGrid2})
        grid->setEditButtonsOnFocusedRow(true);
    cxGrid1->setFooterVisible(true);

    stackGrids(this, Panel1, cxGrid1, Panel2, cxGrid2);

    DBNavigator1->setDataSet(&m_dm.ProtokolTable);
    DBStatusLabel1->setDataSet(&m_dm.ProtokolTable);
    DBNavigator2->setDataSet(&m_dm.ZavadyTable);
    DBStatusLabel3->setDataSet(&m_dm.ZavadyTable);

    connect(DBNavigator2, &DBNavigator::clicked, this, [this] { guarded([this] { DBNavigator2Click(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { guarded([this] { return SpeedButton1Click(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this,
            [this] { guarded([this] { return SpeedButton2Click(); }); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { guarded([this] { cxGrid1->expandAll(); }); });
    connect(SpeedButton4, &QToolButton::clicked, this,
            [this] { guarded([this] { cxGrid1->collapseAll(); }); });
    connect(SpeedButton15, &QToolButton::clicked, this,
            [this] { guarded([this] { SpeedButton15Click(); }); });
    connect(SpeedButton9, &QToolButton::clicked, this,
            [this] { guarded([this] { return SpeedButton9Click(); }); });
    connect(SpeedButton13, &QToolButton::clicked, this,
            [this] { guarded([this] { return SpeedButton13Click(); }); });
    connect(SpeedButton10, &QToolButton::clicked, this,
            [this] { guarded([this] { return SpeedButton10Click(); }); });
    connect(SpeedButton11, &QToolButton::clicked, this,
            [this] { guarded([this] { cxGrid2->expandAll(); }); });
    connect(SpeedButton12, &QToolButton::clicked, this,
            [this] { guarded([this] { cxGrid2->collapseAll(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // The date cell's editor is watched: a text that is no date becomes today.
    cxGrid1->view()->viewport()->installEventFilter(this);
    cxGrid2->view()->installEventFilter(this);
    connect(cxGrid1, &DataGrid::focusLeft, this, [this] {
        if (focusStaysInWindow())
            guarded([this] { cxGrid1Exit(); });
    });
    connect(cxGrid2, &DataGrid::focusEntered, this, [this] { guarded([this] { cxGrid2Enter(); }); });
    connect(cxGrid2, &DataGrid::focusLeft, this, [this] {
        if (focusStaysInWindow())
            guarded([this] { cxGrid2Exit(); });
    });
}

// A grid is left when the focus goes to another control of this window. The focus going to another
// window (a message box, the main window that a box hands it to, another program) is no leaving: the
// post that told of a refusal would otherwise run again and tell it twice.
bool TZavadyForm::focusStaysInWindow() const
{
    const QWidget *now = QApplication::focusWidget();
    return now && now->window() == this;
}

void TZavadyForm::setUpColumns()
{
    GridColumn os = column("OS", QStringLiteral("OS"), EditorKind::Lookup);
    os.lookup = lookupList(m_dm.OSTable, "OS", {QStringLiteral("OS"), QStringLiteral("STREDISKO")}, 10, true);
    GridColumn cislo = column("CISLO", QStringLiteral("Protokol"), EditorKind::Text);
    cislo.footer = {SummaryKind::Count, QStringLiteral("###0")};
    GridColumn datum = column("DATUM", QStringLiteral("Datum"), EditorKind::Date);
    GridColumn okruh = column("OKRUH", QStringLiteral("Okruh"), EditorKind::Lookup);
    okruh.lookup = lookupList(
        m_dm.OkruhTable, "OKRUH",
        {QStringLiteral("OKRUH"), QStringLiteral("OS"), QStringLiteral("CESTMISTR"), QStringLiteral("DELKA")},
        10, true);
    GridColumn jmeno = column("JMENO", QStringLiteral("Prohlídku provedl"), EditorKind::Text);
    GridColumn pz = column("PZ", QStringLiteral("Počet závad"));
    pz.readOnly = true;
    pz.styleName = StyleRepository::Bila;
    pz.footer = {SummaryKind::Sum, QStringLiteral("###0")};
    GridColumn pn = column("PN", QStringLiteral("Neodstraněné"));
    pn.readOnly = true;
    pn.styleName = StyleRepository::Bila;
    pn.footer = {SummaryKind::Sum, QStringLiteral("###0")};
    GridColumn osp = column("OSP", QStringLiteral("OS-P"), EditorKind::Text);
    GridColumn rok = column("Rok", QStringLiteral("Rok"));
    rok.readOnly = true;
    rok.styleName = StyleRepository::Aqua;
    GridColumn mesic = column("Mesic", QStringLiteral("Měsíc"));
    mesic.readOnly = true;
    mesic.styleName = StyleRepository::Aqua;
    cxGrid1->setColumns({os, cislo, datum, okruh, jmeno, pz, pn, osp, rok, mesic});

    GridColumn poradi = column("PORADI", QStringLiteral("Poř"), EditorKind::Lookup);
    poradi.lookup = lookupList(m_dm.SilniceVTable, "PORADI",
                               {QStringLiteral("PORADI"), QStringLiteral("Silnice"), QStringLiteral("POPIS"),
                                QStringLiteral("OKRUH")},
                               10, false);
    GridColumn silnicee = column("Silnicee", QStringLiteral("Silnice"));
    silnicee.readOnly = true;
    GridColumn km = column("KM", QStringLiteral("km"), EditorKind::Number);
    km.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    GridColumn usek = column("USEK", QStringLiteral("Úsek"), EditorKind::Text);
    GridColumn cas = column("CAS", QStringLiteral("Čas"), EditorKind::Text);
    GridColumn druh = column("DRUH", QStringLiteral("Druh"), EditorKind::Lookup);
    druh.lookup =
        lookupList(m_dm.CDruhTable, "DRUH", {QStringLiteral("DRUH"), QStringLiteral("Popis")}, 15, false);
    GridColumn zavada = column("ZAVADA", QStringLiteral("Závada"), EditorKind::Text);
    GridColumn odstraneno = column("ODSTRANENO", QStringLiteral("Odstraněno"), EditorKind::CheckBox);
    GridColumn datumo = column("DATUMO", QStringLiteral("Odstraněno"), EditorKind::Date);
    GridColumn termino = column("TERMINO", QStringLiteral("Termín od."), EditorKind::Date);
    QList<GridColumn> defects{poradi, silnicee, km, usek, cas, druh, zavada, odstraneno, datumo, termino};
    for (const char *hidden : {"OS", "CISLO", "OKRUH", "DATUM", "POPIS"}) {
        GridColumn c = column(hidden, QString());
        c.visible = false;
        defects << c;
    }
    cxGrid2->setColumns(defects);
}

void TZavadyForm::installKeyChecks()
{
    if (m_checksInstalled)
        return;
    m_savedChecks.clear();
    for (const KeyCheck &check : KeyChecks) {
        Field &field = m_dm.ProtokolTable.fieldByName(QString::fromLatin1(check.field));
        m_savedChecks << SavedCheck{field.name(), field.onValidate};
        const QString message = QString::fromUtf8(check.message);
        const QString placeholder = QString::fromLatin1(check.placeholder);
        auto previous = field.onValidate;
        field.onValidate = [this, message, placeholder, previous](Field &f, QVariant &value) {
            // Blanks alone are no key either.
            if (value.isNull() || value.toString().trimmed().isEmpty()) {
                m_ui.information(message);
                value = placeholder;
            }
            if (previous)
                previous(f, value);
        };
    }
    m_checksInstalled = true;
}

void TZavadyForm::removeKeyChecks()
{
    if (!m_checksInstalled)
        return;
    for (const SavedCheck &saved : std::as_const(m_savedChecks))
        if (Field *field = m_dm.ProtokolTable.findField(saved.field))
            field->onValidate = saved.handler;
    m_savedChecks.clear();
    m_checksInstalled = false;
}

void TZavadyForm::restoreViews()
{
    if (!m_viewsSaved)
        return;
    m_viewsSaved = false;
    if (m_dm.ProtokolTable.isEditing() || m_dm.ZavadyTable.isEditing())
        return; // a view change would post; what is left in editing stays as it is
    m_dm.ProtokolTable.setView(m_protocolView.first, m_protocolView.second);
    m_dm.ZavadyTable.setView(m_defectView.first, m_defectView.second);
}

void TZavadyForm::FormCreate()
{
    for (Table *table : {&m_dm.ZavadyTable, &m_dm.ProtokolTable, &m_dm.SilniceVTable})
        if (!table->isActive())
            table->open();
    // The lists of the lookup cells.
    for (Table *table : {&m_dm.OSTable, &m_dm.OkruhTable, &m_dm.CDruhTable})
        if (!table->isActive())
            table->open();
    if (m_mainWindow) {
        const QRect main = m_mainWindow->geometry();
        setGeometry(main.left(), main.top(), main.width(), main.height() - 30);
    }
    m_dm.ZavadyTable.setMasterSource(&m_dm.ProtokolTable, ProtocolEntryOps::ProtocolKeyFields);
    m_linked = true;
    installKeyChecks();

    // The grids' sort and column filters are views on the shared tables: what was there comes back at
    // closing.
    m_protocolView = {m_dm.ProtokolTable.viewFilter(), m_dm.ProtokolTable.viewOrder()};
    m_defectView = {m_dm.ZavadyTable.viewFilter(), m_dm.ZavadyTable.viewOrder()};
    m_viewsSaved = true;
    cxGrid1->setDataSet(&m_dm.ProtokolTable);
    cxGrid2->setDataSet(&m_dm.ZavadyTable);
    setUpColumns();
    // The protocols show in the table's own order, its key (number, centre, date, district): number
    // first and date before district, as the grid is meant to sort them. A view of its own (number, then
    // date) would re-sort every protocol at each opening, re-read and periodic save, seconds on a large
    // register; the person can still sort by a header.
    cxGrid2->setSortKeys({SortKey{QStringLiteral("PORADI")}, SortKey{QStringLiteral("KM")}});
    m_dm.ProtokolTable.first();
    m_dm.ZavadyTable.first();
    Timer1->start();
}

bool TZavadyForm::postDefects()
{
    if (!m_dm.ZavadyTable.isActive())
        return true;
    if (!postGrid(cxGrid2))
        return false;
    if (m_dm.ZavadyTable.isEditing()) {
        try {
            m_dm.ZavadyTable.post();
        } catch (const EngineError &e) {
            if (!e.isSilent())
                m_ui.error(e.message());
            return false;
        }
    }
    return true;
}

bool TZavadyForm::postProtocols()
{
    if (!m_dm.ProtokolTable.isActive())
        return true;
    if (!postGrid(cxGrid1))
        return false;
    // A recount leaves the protocol in edit without the grid's knowing: it is stored here.
    if (m_dm.ProtokolTable.isEditing()) {
        try {
            m_dm.ProtokolTable.post();
        } catch (const EngineError &e) {
            if (!e.isSilent())
                m_ui.error(e.message());
            return false;
        }
    }
    return true;
}

void TZavadyForm::cxGrid1Exit()
{
    if (m_closing)
        return;
    BusyCount busy(m_busy);
    // The focus coming to the defects has stored the protocol already, or told why not.
    const bool refused = std::exchange(m_protocolPostedOnEntering, false) ? m_protocolRefusedOnEntering
                                                                          : !storeProtocolBeforeDefects();
    if (refused) {
        // The refused protocol stays in editing; the person goes on correcting it there rather than
        // typing defects under a key that is not stored.
        QTimer::singleShot(0, cxGrid1, [grid = QPointer<DataGrid>(cxGrid1)] {
            if (grid)
                grid->view()->setFocus(Qt::OtherFocusReason);
        });
    }
}

// False when the protocol in editing could not be stored (the person was told).
bool TZavadyForm::storeProtocolBeforeDefects()
{
    return !m_dm.ProtokolTable.isActive() || !m_dm.ProtokolTable.isEditing() || postProtocols();
}

void TZavadyForm::cxGrid2Enter()
{
    if (m_closing)
        return;
    Table &protokol = m_dm.ProtokolTable;
    if (!protokol.isActive() || protokol.state() == DataSetState::Insert)
        return;
    const QString okruh =
        protokol.isEmpty() ? QString() : protokol.fieldByName(QStringLiteral("OKRUH")).asString();
    m_dm.SilniceVTable.setFilter(ProtocolEntryOps::sectionFilter(okruh));
    m_dm.SilniceVTable.setFiltered(true);
}

void TZavadyForm::cxGrid2Exit()
{
    if (m_closing)
        return;
    BusyCount busy(m_busy);
    BusyScope hourglass(m_ui);
    if (!ProtocolEntryOps::mayRecount(m_dm))
        return;
    // The defect being typed counts: it is stored before the protocol is counted.
    if (!postDefects())
        return;
    if (m_dm.ProtokolTable.isActive() && m_dm.ProtokolTable.state() != DataSetState::Insert)
        m_dm.RecountProtocol();
    m_dm.SilniceVTable.setFilter(QString());
    m_dm.SilniceVTable.setFiltered(false);
}

void TZavadyForm::Timer1Timer()
{
    // A tick that comes while another step waits for the person (a message box) waits for the next one.
    if (m_busy > 0 || m_closing || !isVisible())
        return;
    BusyCount busy(m_busy);
    BusyScope hourglass(m_ui);
    ProtocolEntryOps::saveTables(
        m_dm, [this] { return postDefects(); }, [this] { return postProtocols(); });
}

void TZavadyForm::SpeedButton15Click()
{
    BusyCount busy(m_busy);
    if (!postDefects())
        return;
    ProtocolEntryOps::recountAll(m_dm, m_ui, ProtocolEntryOps::mayRecount(m_dm),
                                 [this] { return postProtocols(); });
}

bool TZavadyForm::SpeedButton1Click()
{
    BusyCount busy(m_busy);
    Table &protokol = m_dm.ProtokolTable;
    if (!protokol.isActive())
        return false;
    return DataWindowOps::printKeepingRecord(
        protokol, [this] { return postProtocols(); },
        [this] {
            if (m_reports)
                m_reports->RunReport(7);
        });
}

bool TZavadyForm::printProtocol(int report)
{
    BusyCount busy(m_busy);
    Table &protokol = m_dm.ProtokolTable;
    Query &query = m_dm.ZavadyQuery;
    if (!protokol.isActive() || protokol.isEmpty())
        return false;
    query.close();
    query.setFilter(ProtocolEntryOps::printFilter(protokol, m_dm.session().formats()));
    query.setFiltered(true);
    if (!postProtocols())
        return false;
    protokol.refresh();
    if (!postDefects())
        return false;
    m_dm.ZavadyTable.refresh();
    query.open();
    struct Close
    {
        Query &query;
        ~Close() { query.close(); }
    } close{query};
    if (m_reports)
        m_reports->RunReport(report);
    return true;
}

bool TZavadyForm::SpeedButton9Click()
{
    return printProtocol(8);
}

bool TZavadyForm::SpeedButton13Click()
{
    return printProtocol(9);
}

bool TZavadyForm::exportGrid(DataGrid *grid, const QString &name)
{
    BusyCount busy(m_busy);
    // The export shows what the grid shows: a typed row goes in once it is stored.
    return GridPanel::exportGrid(m_ui, *grid, name, [grid] { return postGrid(grid); });
}

bool TZavadyForm::SpeedButton2Click()
{
    return exportGrid(cxGrid1, QStringLiteral("Seznam protokolu"));
}

bool TZavadyForm::SpeedButton10Click()
{
    return exportGrid(cxGrid2, QStringLiteral("Závady"));
}

void TZavadyForm::DBNavigator2Click()
{
    cxGrid2->view()->setFocus(Qt::OtherFocusReason);
}

bool TZavadyForm::FormClose()
{
    if (m_closed)
        return true;
    BusyCount busy(m_busy);
    if (!EntryWindowParts::commitEditorsForClosing({cxGrid2, cxGrid1}))
        return false;
    // Leaving the defects by closing counts them as leaving them for the protocols does.
    if (cxGrid2->isAncestorOf(QApplication::focusWidget()))
        cxGrid2Exit();
    // Defects first, then the protocol; a refused post keeps the window open with the record in editing.
    if (!postDefects() || !postProtocols())
        return false;
    m_closing = true;
    Timer1->stop();
    try {
        for (Table *table : {&m_dm.ZavadyTable, &m_dm.ProtokolTable})
            if (table->isActive()) {
                table->refresh();
                table->flushBuffers();
            }
    } catch (const EngineError &e) {
        // The records are stored; a failed re-read must not keep the person in the window.
        if (!e.isSilent())
            m_ui.error(e.message());
    }
    m_dm.SilniceVTable.setFiltered(false);
    m_dm.SilniceVTable.setFilter(QString());
    cxGrid1->setDataSet(nullptr);
    cxGrid2->setDataSet(nullptr);
    restoreViews();
    m_dm.ZavadyTable.setMasterSource(nullptr, QString());
    m_linked = false;
    removeKeyChecks();
    m_closed = true;
    return true;
}

void TZavadyForm::done(int result)
{
    if (m_closing && !m_closed)
        return;
    if (!guarded([this] { return FormClose(); })) {
        m_closing = false;
        return;
    }
    QDialog::done(result);
}

void TZavadyForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_firstShow) {
        m_firstShow = false;
        cxGrid1->view()->setFocus(Qt::OtherFocusReason);
        // Following the first record scrolls the new-item row out of sight; the window opens on the top.
        if (m_dm.ProtokolTable.recNo() <= 1)
            cxGrid1->view()->scrollToTop();
    }
}

bool TZavadyForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched == cxGrid2->view() && !m_closing && m_busy == 0 &&
        m_dm.ProtokolTable.isActive() && m_dm.ProtokolTable.isEditing()) {
        // The defect grid of a protocol without defects starts a new defect as the focus comes in, and a
        // defect goes in only under a stored protocol: the protocol is stored first, as leaving its grid
        // stores it. Leaving the protocol grid, in the same move of the focus, then has nothing to do.
        BusyCount busy(m_busy);
        m_protocolRefusedOnEntering = !guarded([this] { return storeProtocolBeforeDefects(); });
        m_protocolPostedOnEntering = true;
        QTimer::singleShot(0, this, [this] { m_protocolPostedOnEntering = false; });
    }
    if (event->type() == QEvent::ChildPolished && watched == cxGrid1->view()->viewport()) {
        if (auto *date = qobject_cast<DateEdit *>(static_cast<QChildEvent *>(event)->child()))
            date->installEventFilter(this);
        return false;
    }
    if (auto *date = qobject_cast<DateEdit *>(watched)) {
        bool leaving = event->type() == QEvent::FocusOut;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            leaving = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
                      key == Qt::Key_Backtab || key == Qt::Key_Up || key == Qt::Key_Down;
        }
        // Before the grid takes the value: an empty text stays empty (the data module asks for a date).
        if (leaving && !date->text().trimmed().isEmpty() && !date->isValidText())
            date->setDate(Clock::today());
    }
    return QDialog::eventFilter(watched, event);
}

void TZavadyForm::keyPressEvent(QKeyEvent *event)
{
    // Esc belongs to the grids (it drops a cell's or a row's changes); a press they leave over must not
    // close the window on top of that.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace lerk
