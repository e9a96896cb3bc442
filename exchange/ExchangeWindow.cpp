/*
 * Builds the directory-exchange dialogs. ExchangeWindow lays out a directory panel on top, an
 * empty body layout for subclasses and a progress bar along the bottom, and binds the directory
 * chooser to a field of the data module's ParamTable. ImportWindow fills the body with a heading,
 * a run button, two labels and a close button. Its run hands an ExchangeOps, the chooser's
 * directory and a gauge callback to the subclass's runImport. The chooser's change, the run button
 * and the closing step all go through guarded, so a failure is shown in the Ui's error box and
 * clears its busy state instead of leaving a slot.
 */
#include "ExchangeWindow.h"

#include "CloseButton.h"
#include "DirectoryEdit.h"
#include "ExchangeOps.h"
#include "TDataModule1.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lerk {

ExchangeWindow::ExchangeWindow(TDataModule1 &dataModule, Ui &ui, const Settings &settings, QWidget *parent)
    : QDialog(parent), m_dm(dataModule), m_ui(ui), m_settings(settings)
{
    setObjectName(settings.objectName);
    setWindowTitle(settings.caption);
    setProperty("helpContext", settings.helpContext);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(8, 8, 8, 8);
    Label1 = new QLabel(settings.directoryLabel, Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    DirectoryEdit1 = new DirectoryEdit(Panel1);
    DirectoryEdit1->setObjectName(QStringLiteral("DirectoryEdit1"));
    DirectoryEdit1->setUi(&ui);
    DirectoryEdit1->setDialogTitle(settings.directoryLabel.trimmed());
    DirectoryEdit1->setMinimumWidth(360);
    // Makes the label's mnemonic move focus to the chooser's line edit.
    Label1->setBuddy(DirectoryEdit1->lineEdit());
    top->addWidget(Label1);
    top->addWidget(DirectoryEdit1, 1);

    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    // Steps 1 to 6 map onto 0 % to 100 % of the bar, because the range starts at 1. For example,
    // step 3 shows (3 - 1) / 5 = 40 %, and the starting value 1 shows 0 %.
    Gauge1->setRange(1, 6);
    Gauge1->setValue(1);
    Gauge1->setTextVisible(true);
    Gauge1->setFormat(QStringLiteral("%p %"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(12, 8, 12, 8);
    layout->addLayout(m_body, 1);
    layout->addWidget(Gauge1);

    // The remembered directory is shown first; storing it back unchanged is harmless, but a failure to
    // read it must not keep the window from opening.
    guarded([this] {
        // Blocking the chooser's signals keeps this fill from emitting changed, so opening the
        // window does not run DirectoryEdit1Change.
        const QSignalBlocker quiet(DirectoryEdit1);
        DirectoryEdit1->setText(ExchangeOps::paramText(m_dm.ParamTable, m_settings.paramField));
    });
    // Each edit of the chooser is written into ParamTable at once; a failure there is reported by
    // guarded.
    connect(DirectoryEdit1, &DirectoryEdit::changed, this,
            [this] { guarded([this] { DirectoryEdit1Change(); }); });
}

ExchangeWindow::~ExchangeWindow() = default;

QPushButton *ExchangeWindow::closeButton(const char *name, QWidget *parent)
{
    QPushButton *b = makeCloseButton(parent, name);
    // close() reaches done() through the dialog's reject, so FormClose also runs when this button
    // closes the window.
    connect(b, &QPushButton::clicked, this, [this] { close(); });
    return b;
}

ImportWindow::ImportWindow(TDataModule1 &dataModule, Ui &ui, const Settings &settings, const QString &heading,
                           const QString &hint, QWidget *parent)
    : ExchangeWindow(dataModule, ui, settings, parent)
{
    Label2 = new QLabel(heading, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    BitBtn1 = runButton("BitBtn1", QStringLiteral("&Import závad "), hint);
    Label3 = new QLabel(QStringLiteral("PROTOKOLE - > PROTOKOL"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new QLabel(QStringLiteral("ZAVADYE -> ZAVADY"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    BitBtn2 = closeButton("BitBtn2", this);
    body()->addWidget(Label2);
    body()->addWidget(BitBtn1);
    body()->addWidget(Label3);
    body()->addWidget(Label4);
    body()->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BitBtn2);
    body()->addLayout(bottom);
    // The bool result of the run is dropped here; a refusal or failure reaches the person only
    // through guarded and the Ui.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
}

ImportWindow::~ImportWindow() = default;

bool ImportWindow::BitBtn1Click()
{
    ExchangeOps ops(m_dm);
    // When the run moves to another directory, the chooser is updated to show it.
    ops.onDirectoryChanged = [this](const QString &dir) { DirectoryEdit1->setText(dir); };
    QString dir = DirectoryEdit1->text();
    // dir is passed as a modifiable reference, so runImport may change it. The callback moves the
    // bar as each step is reached.
    return runImport(ops, dir, [this](int step) { setGauge(step); });
}

QPushButton *ExchangeWindow::runButton(const char *name, const QString &caption, const QString &hint)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    // Not auto-default, so pressing Enter in the directory field does not start a run.
    b->setAutoDefault(false);
    b->setMinimumHeight(32);
    return b;
}

void ExchangeWindow::DirectoryEdit1Change()
{
    ExchangeOps::setParamText(m_dm.ParamTable, m_settings.paramField, DirectoryEdit1->text());
}

void ExchangeWindow::done(int result)
{
    // FormClose runs guarded before QDialog::done, so a failure while closing is reported and the
    // dialog still closes.
    guarded([this] { FormClose(); });
    QDialog::done(result);
}

void ExchangeWindow::setGauge(int step)
{
    // QProgressBar ignores a value outside 1 to 6, so the bar keeps its last position.
    Gauge1->setValue(step);
    // The run holds the event loop: the bar shows each step as it is reached.
    Gauge1->repaint();
}

} // namespace lerk
