/*
 * Drives a bound DataSet from a row of flat tool buttons, one per Button value: moving between
 * records, inserting, deleting, editing, storing, cancelling and refreshing. setDataSet connects
 * the dataset's state, current-row, reset and field signals to updateButtons, which enables each
 * button from the dataset's current state. click runs the matching dataset call and reports engine
 * errors through the Ui set on the navigator, or else through a QtUi made on the spot. It then
 * re-evaluates the buttons and emits clicked. The buttons take no focus, so a click leaves the
 * keyboard where the person was typing.
 */
#include "DBNavigator.h"

#include "DataSet.h"
#include "ErrorText.h"
#include "GridTexts.h"
#include "QtUi.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace lerk {

namespace {

// Maps each button to a standard style icon; a value the switch does not name gets SP_CustomBase.
QStyle::StandardPixmap iconOf(DBNavigator::Button b)
{
    switch (b) {
    case DBNavigator::First:
        return QStyle::SP_MediaSkipBackward;
    case DBNavigator::Prior:
        return QStyle::SP_MediaSeekBackward;
    case DBNavigator::Next:
        return QStyle::SP_MediaSeekForward;
    case DBNavigator::Last:
        return QStyle::SP_MediaSkipForward;
    case DBNavigator::Insert:
        return QStyle::SP_FileDialogNewFolder;
    case DBNavigator::Delete:
        return QStyle::SP_TrashIcon;
    case DBNavigator::Edit:
        return QStyle::SP_FileDialogDetailedView;
    case DBNavigator::Post:
        return QStyle::SP_DialogApplyButton;
    case DBNavigator::Cancel:
        return QStyle::SP_DialogCancelButton;
    case DBNavigator::Refresh:
        return QStyle::SP_BrowserReload;
    }
    return QStyle::SP_CustomBase;
}

// Object-name suffixes indexed by Button value; they must stay in the enum's order, because the
// constructor reads Names[i] for Button(i).
const char *const Names[] = {"First",  "Prior", "Next", "Last",   "Insert",
                             "Delete", "Edit",  "Post", "Cancel", "Refresh"};

} // namespace

// Tooltip text of each button; a value the switch does not name gets an empty string.
QString DBNavigator::hint(Button which)
{
    switch (which) {
    case First:
        return QStringLiteral("První záznam");
    case Prior:
        return QStringLiteral("Předchozí záznam");
    case Next:
        return QStringLiteral("Následující záznam");
    case Last:
        return QStringLiteral("Poslední záznam");
    case Insert:
        return QStringLiteral("Nový záznam");
    case Delete:
        return QStringLiteral("Smazat záznam");
    case Edit:
        return QStringLiteral("Editace záznamu");
    case Post:
        return QStringLiteral("Uložit změny");
    case Cancel:
        return QStringLiteral("Zrušit změny ");
    case Refresh:
        return QStringLiteral("Osvežit data");
    }
    return {};
}

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // Buttons are created in enum order and stored at their enum index, so indexing m_buttons with
    // a Button value reaches the right widget.
    for (int i = 0; i < ButtonCount; ++i) {
        auto *b = new QToolButton(this);
        const auto which = Button(i);
        b->setObjectName(QStringLiteral("navigator%1").arg(QLatin1String(Names[i])));
        b->setIcon(style()->standardIcon(iconOf(which)));
        b->setToolTip(hint(which));
        b->setAutoRaise(true);
        // Without focus, clicking a button leaves keyboard focus, and any open editor, where it
        // was.
        b->setFocusPolicy(Qt::NoFocus);
        // which is captured by value, so each button's lambda dispatches its own action.
        connect(b, &QToolButton::clicked, this, [this, which] { click(which); });
        layout->addWidget(b);
        m_buttons[i] = b;
    }
    // With no dataset bound yet, every button starts disabled.
    updateButtons();
}

void DBNavigator::setDataSet(DataSet *dataSet)
{
    // Connections to the previous dataset are cut first, so its signals can no longer refresh this
    // navigator.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_connections << connect(dataSet, &DataSet::stateChanged, this, &DBNavigator::updateButtons);
        m_connections << connect(dataSet, &DataSet::currentChanged, this, &DBNavigator::updateButtons);
        m_connections << connect(dataSet, &DataSet::rowsReset, this, &DBNavigator::updateButtons);
        m_connections << connect(dataSet, &DataSet::fieldChanged, this, &DBNavigator::updateButtons);
    }
    // Refreshes at once, so the buttons match the new dataset without waiting for a signal; a null
    // dataset disables them all.
    updateButtons();
}

void DBNavigator::setVisibleButtons(const QList<Button> &buttons)
{
    // Each button not in the list is hidden and each listed one shown; enabling is untouched, so a
    // hidden button keeps its enabled state.
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setVisible(buttons.contains(Button(i)));
}

// Movement is blocked while editing, so a record must be stored or cancelled first. Example: with
// 5 records browsed at row 0, First and Prior are off (row > 0 fails) and Next and Last are on (0
// < 4); at row 4 it is the other way round.
void DBNavigator::updateButtons()
{
    DataSet *ds = m_dataSet;
    const bool active = ds && ds->isActive();
    const bool editing = active && ds->isEditing();
    const bool canModify = active && ds->canModify();
    const int row = active ? ds->currentRow() : -1;
    const int count = active ? ds->recordCount() : 0;
    const bool notFirst = active && !editing && row > 0;
    // row >= 0 keeps Next and Last off when there is no current record; on an empty set count - 1
    // is -1, so no row passes.
    const bool notLast = active && !editing && row >= 0 && row < count - 1;
    m_buttons[First]->setEnabled(notFirst);
    m_buttons[Prior]->setEnabled(notFirst);
    m_buttons[Next]->setEnabled(notLast);
    m_buttons[Last]->setEnabled(notLast);
    m_buttons[Insert]->setEnabled(canModify);
    // Delete stays available for a record being inserted or edited even when the set is empty, so
    // a new first record can be thrown away.
    m_buttons[Delete]->setEnabled(canModify && (count > 0 || editing));
    // Edit needs an existing record and is off while an edit is already open.
    m_buttons[Edit]->setEnabled(canModify && !editing && count > 0);
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
    m_buttons[Refresh]->setEnabled(active);
}

// With no bound or active dataset nothing is done to the data, but the buttons are still refreshed
// and clicked is still emitted.
void DBNavigator::click(Button which)
{
    DataSet *ds = m_dataSet;
    if (ds && ds->isActive()) {
        try {
            switch (which) {
            case First:
                ds->first();
                break;
            case Prior:
                ds->prior();
                break;
            case Next:
                ds->next();
                break;
            case Last:
                ds->last();
                break;
            case Insert:
                ds->insert();
                break;
            case Delete:
                // When m_confirmDelete is set, the person is asked first, through the injected Ui
                // or else a QtUi parented on this navigator; answering no keeps the record.
                if (!m_confirmDelete || (m_ui ? m_ui->question(GridTexts::DeleteRecordQuestion)
                                              : QtUi(this).question(GridTexts::DeleteRecordQuestion)))
                    ds->deleteRecord();
                break;
            case Edit:
                ds->edit();
                break;
            case Post:
                ds->post();
                break;
            case Cancel:
                ds->cancel();
                break;
            case Refresh:
                ds->refresh();
                break;
            }
        } catch (const EngineError &e) {
            // Silent engine errors are swallowed; any other engine error shows its message.
            if (!e.isSilent()) {
                if (m_ui)
                    m_ui->error(e.message());
                else
                    QtUi(this).error(e.message());
            }
        } catch (const std::exception &e) {
            // Any other standard exception becomes a generic error text instead of leaving the Qt
            // slot.
            const QString message = unexpectedErrorText(e);
            if (m_ui)
                m_ui->error(message);
            else
                QtUi(this).error(message);
        }
    }
    // Also runs after an error, so the buttons show whatever state the failed call left.
    updateButtons();
    emit clicked(which);
}

} // namespace lerk
