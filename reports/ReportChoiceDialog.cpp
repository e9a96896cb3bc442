/*
 * Builds the frame shared by the report-choice dialogs: a label, a chooser that the subclass
 * places with setChooser, a print button and a close button in one grid. A click on the print
 * button runs the subclass's BitBtn2Click through showingErrors with m_printing set, and closes
 * the dialog as accepted only when that step reports success. Every close goes through done, which
 * first stores the chooser and the PARAM row. done ignores any close that arrives while a print is
 * running.
 */
#include "ReportChoiceDialog.h"

#include "CloseButton.h"
#include "DialogSteps.h"
#include "TDataModule1.h"
#include "THlavniForm.h"
#include "Ui.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace lerk {

// The data module pointer of main is dereferenced here without a check, so main must already hold
// one; openDialog in the report commands returns early when it does not.
ReportChoiceDialog::ReportChoiceDialog(THlavniForm &main, const QString &objectName, const QString &caption,
                                       const QString &label)
    : QDialog(&main), m_main(main), m_dm(*main.dataModule()), m_ui(main.ui())
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setToolTip(QStringLiteral("Tisk sestav"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(label, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Tisk sestavy"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setToolTip(QStringLiteral("Zavřít formulář"));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // Without auto-default the button does not take Enter for itself; keyPressEvent decides what
    // Enter does.
    BitBtn2->setAutoDefault(false);
    // Shown once the dialog is up, as the person first sees it.
    BitBtn2->setVisible(false);
    BitBtn1 = makeCloseButton(this);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 16, 20, 16);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(14);
    grid->addWidget(Label1, 0, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    // Row 1 spans both columns, so the buttons sit under the label and the chooser, pushed to the
    // right by the stretch.
    grid->addLayout(buttons, 1, 0, 1, 2);
    // Column 1, where setChooser puts the chooser, takes all spare width.
    grid->setColumnStretch(1, 1);

    // m_printing is cleared before done(Accepted), so this close goes through while any close
    // requested during the print itself was dropped.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        m_printing = true;
        const bool printed = guarded([this] { return BitBtn2Click(); });
        m_printing = false;
        if (printed)
            done(QDialog::Accepted);
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    setMinimumWidth(420);
}

ReportChoiceDialog::~ReportChoiceDialog() = default;

void ReportChoiceDialog::setChooser(QWidget *chooser)
{
    // Relies on the layout being the QGridLayout made in the constructor; row 0, column 1 is the
    // cell beside Label1, and the buddy lets the label's mnemonic move the focus to the chooser.
    static_cast<QGridLayout *>(layout())->addWidget(chooser, 0, 1);
    Label1->setBuddy(chooser);
}

bool ReportChoiceDialog::guarded(const std::function<bool()> &step)
{
    return showingErrors(m_ui, step);
}

void ReportChoiceDialog::FormActivate()
{
    // Runs on every show and on every window activation; it only makes the print button visible.
    BitBtn2->setVisible(true);
}

void ReportChoiceDialog::chosen()
{
    // Before the first show the button is hidden, and then the focus stays where it is.
    if (BitBtn2->isVisible())
        BitBtn2->setFocus(Qt::OtherFocusReason);
}

// With commit set, the chooser's value is stored first, so the text read back matches what is on
// screen. An empty PARAM table yields an empty string instead of reading a field of no row.
QString ReportChoiceDialog::paramText(const QString &field, bool commit)
{
    if (commit)
        commitChooser();
    Table &param = m_dm.ParamTable;
    if (!param.isActive())
        param.open();
    if (param.isEmpty())
        return {};
    return param.fieldByName(field).asString().trimmed();
}

void ReportChoiceDialog::done(int result)
{
    // The close is dropped, not postponed: the dialog stays open and the PARAM row is left as it
    // is.
    if (m_printing)
        return;
    // The choice is kept for next time, whether printed or not.
    guarded([this] {
        commitChooser();
        Table &param = m_dm.ParamTable;
        // Only a row in editing is posted, so a closed or browsing PARAM is not touched.
        if (param.isActive() && param.isEditing())
            param.post();
        return true;
    });
    // The dialog closes even when storing failed; the person has already seen the error from
    // guarded.
    QDialog::done(result);
}

bool ReportChoiceDialog::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void ReportChoiceDialog::showEvent(QShowEvent *event)
{
    FormActivate();
    QDialog::showEvent(event);
}

void ReportChoiceDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter acts on the focused button only; in the chooser it moves on.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // On a focused push button Enter clicks it, anywhere else it moves the focus on. The event
        // is accepted in both cases, so QDialog's own default-button handling never sees Enter.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()))
            button->click();
        else
            focusNextChild();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace lerk
