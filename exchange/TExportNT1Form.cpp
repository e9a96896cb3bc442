/*
 * Builds the window that exports a single protocol, the current row of the protocol table,
 * together with its defects. A read-only grid shows the table with footers that count the
 * protocols and sum their defects. A row of framed labels mirrors the current row's CISLO, OS,
 * OS_Popis, DATUM and OKRUH, and is refreshed when the table's current row changes, its rows are
 * reset or a row is updated. The export hands the current row's key to
 * ExchangeOps::exportProtocol. Each time the window is activated, the table goes back to its first
 * row. The parameter table is posted and refreshed on creation and flushed on close.
 */
#include "TExportNT1Form.h"

#include "DataGrid.h"
#include "DirectoryEdit.h"
#include "ExchangeOps.h"
#include "GridView.h"
#include "StyleRepository.h"
#include "TDataModule1.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace lerk {

// Global pointer to the window, null until something assigns it.
TExportNT1Form *ExportNT1Form = nullptr;

namespace {

// A framed label whose text the user can select with the mouse but not edit; it shows one field of
// the current protocol.
QLabel *valueLabel(QWidget *parent, const char *name, int minimumWidth)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(minimumWidth);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

TExportNT1Form::TExportNT1Form(TDataModule1 &dataModule, Ui &ui, QWidget *parent)
    : ExchangeWindow(
          dataModule, ui,
          {QStringLiteral("TExportNT1Form"),
           QStringLiteral("Export závad do nadřízené úlohy - DAD - I. třída  -  pouze jeden  protokol !"),
           5010, QStringLiteral("Exportovat do :"), QStringLiteral("Export")},
          parent)
{
    auto *choice = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Výběr protokolu:"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    choice->addWidget(heading);
    DBText1 = valueLabel(this, "DBText1", 60);
    DBText2 = valueLabel(this, "DBText2", 30);
    DBText3 = valueLabel(this, "DBText3", 160);
    DBText4 = valueLabel(this, "DBText4", 80);
    DBText5 = valueLabel(this, "DBText5", 50);
    choice->addSpacing(8);
    choice->addWidget(new QLabel(QStringLiteral("Protokol:"), this));
    choice->addWidget(DBText1);
    choice->addWidget(new QLabel(QStringLiteral("OS:"), this));
    choice->addWidget(DBText2);
    choice->addWidget(DBText3);
    choice->addWidget(new QLabel(QStringLiteral("Datum:"), this));
    choice->addWidget(DBText4);
    choice->addWidget(new QLabel(QStringLiteral("Okruh:"), this));
    choice->addWidget(DBText5);
    choice->addStretch(1);
    body()->addLayout(choice);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setToolTip(QStringLiteral("Protokoly prohlídek"));
    cxGrid1->setUi(&ui);
    cxGrid1->setReadOnly(true);
    cxGrid1->setGroupByBoxVisible(false);
    cxGrid1->setRowIndicatorVisible(true);
    cxGrid1->setStyleSheetName(StyleRepository::Ciselniky);
    cxGrid1->setMinimumHeight(260);
    body()->addWidget(cxGrid1, 1);

    BitBtn1 =
        runButton("BitBtn1", QStringLiteral("&Export závad"), QStringLiteral("Export závad za protokol"));
    Label3 = new QLabel(QStringLiteral("PROTOKOL - > PROTOKOLE"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new QLabel(QStringLiteral("ZAVADY -> ZAVADYE"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    BitBtn2 = closeButton("BitBtn2", this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(BitBtn1);
    auto *labels = new QVBoxLayout;
    labels->addWidget(Label3);
    labels->addWidget(Label4);
    bottom->addSpacing(12);
    bottom->addLayout(labels);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn2);
    body()->addLayout(bottom);

    // Three signals cover navigation, a reset of the table's rows and an edit of a row, so the
    // labels never show a stale row.
    Table &protocols = m_dm.ProtokolTable;
    connect(&protocols, &DataSet::currentChanged, this, [this] { showCurrent(); });
    connect(&protocols, &DataSet::rowsReset, this, [this] { showCurrent(); });
    connect(&protocols, &DataSet::rowUpdated, this, [this] { showCurrent(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
    // Runs after all widgets exist, because FormCreate fills the grid and the labels.
    guarded([this] { FormCreate(); });
    resize(900, 620);
}

TExportNT1Form::~TExportNT1Form() = default;

void TExportNT1Form::FormCreate()
{
    Table &param = m_dm.ParamTable;
    if (!param.isActive())
        param.open();
    // Posts a pending parameter edit before refreshing, so the edit is not lost.
    if (param.isEditing())
        param.post();
    param.refresh();

    Table &protocols = m_dm.ProtokolTable;
    if (!protocols.isActive())
        protocols.open();
    auto column = [](const char *field, const QString &caption) {
        GridColumn c;
        c.field = QString::fromLatin1(field);
        c.caption = caption;
        return c;
    };
    GridColumn cislo = column("CISLO", QStringLiteral("Protokol"));
    // Footers: the number of protocols, then the sums of PZ (all defects) and PN (defects not yet
    // removed).
    cislo.footer.kind = SummaryKind::Count;
    GridColumn pz = column("PZ", QStringLiteral("Počet závad"));
    pz.footer.kind = SummaryKind::Sum;
    GridColumn pn = column("PN", QStringLiteral("Neodstraněné"));
    pn.footer.kind = SummaryKind::Sum;
    cxGrid1->setDataSet(&protocols);
    cxGrid1->setColumns({cislo, column("OS", QStringLiteral("OS")), column("DATUM", QStringLiteral("Datum")),
                         column("OKRUH", QStringLiteral("Okruh")),
                         column("JMENO", QStringLiteral("Prohlídku provedl")), pz, pn});
    cxGrid1->setFooterVisible(true);
    // The table's own order (CISLO;OS;DATUM;OKRUH) is the grid's: no view of the grid's own is laid on
    // the shared table.
    protocols.first();
    // Fills the labels directly, so they match the table even when no signal from the table
    // follows.
    showCurrent();
}

void TExportNT1Form::FormActivate()
{
    // Each activation, including a return from another window, puts the grid back on the first
    // protocol.
    Table &protocols = m_dm.ProtokolTable;
    if (protocols.isActive())
        protocols.first();
}

// The four key fields of the current row, with DATUM taken as a QDate. When the table is closed or
// empty, nullopt is handed to exportProtocol instead of a key.
std::optional<ProtocolKey> TExportNT1Form::currentKey() const
{
    Table &protocols = m_dm.ProtokolTable;
    if (!protocols.isActive() || protocols.isEmpty())
        return std::nullopt;
    return ProtocolKey{protocols.fieldByName(QStringLiteral("CISLO")).asString(),
                       protocols.fieldByName(QStringLiteral("OS")).asString(),
                       protocols.fieldByName(QStringLiteral("DATUM")).value().toDate(),
                       protocols.fieldByName(QStringLiteral("OKRUH")).asString()};
}

void TExportNT1Form::showCurrent()
{
    Table &protocols = m_dm.ProtokolTable;
    // Without a current row every label is cleared.
    const bool any = protocols.isActive() && !protocols.isEmpty();
    auto text = [&](const char *field) {
        return any ? protocols.fieldByName(QString::fromLatin1(field)).displayText() : QString();
    };
    try {
        DBText1->setText(text("CISLO"));
        DBText2->setText(text("OS"));
        DBText3->setText(text("OS_Popis"));
        DBText4->setText(text("DATUM"));
        DBText5->setText(text("OKRUH"));
    } catch (const EngineError &) {
        // A failed read shows empty fields; the grid reports the failure itself.
    }
}

bool TExportNT1Form::BitBtn1Click()
{
    ExchangeOps ops(m_dm);
    ops.onDirectoryChanged = [this](const QString &dir) { DirectoryEdit1->setText(dir); };
    QString dir = DirectoryEdit1->text();
    // dir is a local copy; a directory the export settles on reaches the edit only through
    // onDirectoryChanged.
    return ops.exportProtocol(dir, currentKey(), [this](int step) { setGauge(step); });
}

void TExportNT1Form::FormClose()
{
    Table &param = m_dm.ParamTable;
    if (param.isEditing())
        param.post();
    if (param.isActive()) {
        param.refresh();
        param.flushBuffers();
    }
}

void TExportNT1Form::showEvent(QShowEvent *event)
{
    ExchangeWindow::showEvent(event);
    // The base handler runs first, then the focus goes to the grid view so the rows can be browsed
    // with the keys at once.
    cxGrid1->view()->setFocus(Qt::OtherFocusReason);
}

bool TExportNT1Form::event(QEvent *event)
{
    // FormActivate runs on every WindowActivate event before the base class handles the event; the
    // event is always passed on.
    if (event->type() == QEvent::WindowActivate)
        guarded([this] { FormActivate(); });
    return ExchangeWindow::event(event);
}

} // namespace lerk
