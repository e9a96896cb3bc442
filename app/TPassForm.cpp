/*
 * Runs the login dialog: the user is chosen in a list that mirrors the Hesla table row for row,
 * and the password is typed. The dialog owns three table components: Hesla and Uzivatel on the
 * data alias, and PARAM on the local alias. On the first show, FormActivate opens the tables,
 * fills the list and preselects the user stored in PARAM. A choice in the list moves HeslaTable to
 * the same row. OKBtnClick checks the password against the current row and records the login.
 * Every way out (accept, reject, Esc or the window's close) ends in done, which clears the
 * password and closes Hesla and Uzivatel.
 */
#include "TPassForm.h"

#include "AppIcon.h"
#include "DefaultAliases.h"
#include "DropDownRows.h"
#include "EngineError.h"
#include "Session.h"
#include "Table.h"
#include "Ui.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace lerk {

// The tables are created with the dialog as their parent, so the dialog deletes them. The
// references are bound to them in the order the header declares the members.
TPassForm::TPassForm(Session &session, Ui &ui, QWidget *parent)
    : QDialog(parent), HeslaTable(*new Table(session, DataAlias, QStringLiteral("Hesla"), this)),
      ParamTable(*new Table(session, LocalAlias, QStringLiteral("PARAM"), this)),
      UzivatelTable(*new Table(session, DataAlias, QStringLiteral("Uzivatel"), this)),
      DBLookupComboBox1(new QComboBox(this)), Password(new QLineEdit(this)),
      OKBtn(new QPushButton(QStringLiteral("&Vstup"), this)),
      CancelBtn(new QPushButton(QStringLiteral("&Konec"), this)), m_session(session), m_ui(ui)
{
    setObjectName(QStringLiteral("PassForm"));
    HeslaTable.setObjectName(QStringLiteral("HeslaTable"));
    ParamTable.setObjectName(QStringLiteral("ParamTable"));
    UzivatelTable.setObjectName(QStringLiteral("UzivatelTable"));
    // Sorting Hesla by Jmeno gives the row order that FormActivate copies into the list, so list
    // item r is table row r.
    HeslaTable.setIndexName(QStringLiteral("Jmeno"));
    UzivatelTable.setIndexFieldNames(QStringLiteral("Jmeno;DatumP;CasP"));

    setWindowTitle(QStringLiteral("Příhlášení uživatele - password"));
    setToolTip(QStringLiteral("Přihlášení uživatele -  password"));
    setWindowIcon(AppIcon::programIcon());

    auto *nameLabel = new QLabel(QStringLiteral("Vyberte uživatelské jméno:"), this);
    nameLabel->setObjectName(QStringLiteral("Label1"));
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setEditable(false);
    DropDownRows::limit(*DBLookupComboBox1, 10);
    DBLookupComboBox1->setToolTip(QStringLiteral("Název uživatele"));
    DBLookupComboBox1->setStatusTip(QStringLiteral("Název uživatele"));
    DBLookupComboBox1->setMinimumWidth(200);
    // The filter lets Enter in the list move on to the password box (see eventFilter).
    DBLookupComboBox1->installEventFilter(this);
    nameLabel->setBuddy(DBLookupComboBox1);

    auto *passwordLabel = new QLabel(QStringLiteral("Heslo:"), this);
    passwordLabel->setObjectName(QStringLiteral("Label2"));
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    Password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    Password->setToolTip(QStringLiteral("Heslo"));
    Password->setStatusTip(QStringLiteral("Heslo"));
    passwordLabel->setBuddy(Password);

    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    OKBtn->setToolTip(QStringLiteral("Vstup do programu"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Only OK can be the default button, so Enter in the password box always means "&Vstup".
    CancelBtn->setAutoDefault(false);
    CancelBtn->setToolTip(QStringLiteral("Ukončení programu"));

    // The picture tells nothing: the service password is not for everyone's eyes.
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(AppIcon::programPixmap(48));

    auto *layout = new QGridLayout(this);
    layout->addWidget(nameLabel, 0, 0, 1, 2);
    layout->addWidget(DBLookupComboBox1, 1, 0, 1, 2);
    layout->addWidget(passwordLabel, 2, 0, 1, 2);
    layout->addWidget(Password, 3, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(image);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons, 4, 0, 1, 2);
    setTabOrder(DBLookupComboBox1, Password);
    setTabOrder(Password, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    // The window has the height of its size hint and is at least 300 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));

    connect(OKBtn, &QPushButton::clicked, this, &TPassForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TPassForm::CancelBtnClick);
    // activated is emitted only when the user picks an item, not by the setCurrentIndex in
    // FormActivate. That is why FormActivate positions the table itself.
    connect(DBLookupComboBox1, &QComboBox::activated, this, &TPassForm::DBLookupComboBox1Click);
}

TPassForm::~TPassForm() = default;

void TPassForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog is centred on the primary screen each time it is shown. It is left where it is
    // when there is no primary screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The tables are opened and the list is filled only once per dialog object. A later show keeps
    // the list and the current choice.
    if (!m_opened) {
        m_opened = true;
        FormActivate();
    }
    // The list opens on the last user of this workstation, whose password is then typed at once: with
    // the focus in the list the typed letters would search it and quietly pick another user. Only when
    // there is a user to choose and none chosen yet does the list take the focus.
    if (DBLookupComboBox1->currentIndex() >= 0 || DBLookupComboBox1->count() == 0)
        Password->setFocus();
    else
        DBLookupComboBox1->setFocus();
}

void TPassForm::FormActivate()
{
    try {
        // If any open throws, the rest of the step is skipped, including filling the list. The
        // error is reported unless it is silent.
        HeslaTable.open();
        ParamTable.open();
        UzivatelTable.open();
        // The list mirrors HeslaTable row for row, so that a choice moves the table to that very user
        // even when two names differ only in case.
        DBLookupComboBox1->clear();
        Field &jmeno = HeslaTable.fieldByName(QStringLiteral("Jmeno"));
        for (int r = 0; r < HeslaTable.recordCount(); ++r)
            DBLookupComboBox1->addItem(HeslaTable.rowAt(r).value(jmeno.index()).toString());
        // An empty PARAM gives an empty name, which matches no item, so at stays -1.
        const QString last =
            ParamTable.isEmpty() ? QString() : ParamTable.fieldByName(QStringLiteral("P_jmeno")).asString();
        int at = -1;
        // The comparison is exact and case-sensitive, and the loop stops at the first hit. For
        // example, with items "novak" and "Novak" and a stored "Novak", at is 1 and HeslaTable
        // goes to row 1.
        for (int r = 0; r < DBLookupComboBox1->count() && at < 0; ++r)
            if (!last.isEmpty() && DBLookupComboBox1->itemText(r) == last)
                at = r;
        // An index of -1 leaves nothing chosen, and showEvent then gives the focus to the list.
        DBLookupComboBox1->setCurrentIndex(at);
        if (at >= 0)
            HeslaTable.goToRow(at);
        else if (!HeslaTable.isEmpty())
            HeslaTable.first();
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
    }
}

void TPassForm::DBLookupComboBox1Click(int index)
{
    try {
        // The bounds check ignores -1 and any item beyond the table's rows.
        if (index >= 0 && index < HeslaTable.recordCount())
            HeslaTable.goToRow(index);
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
    }
    // The focus moves to the password even if moving the table failed.
    Password->setFocus();
}

void TPassForm::OKBtnClick()
{
    try {
        const Login::Match match = Login::checkPassword(m_session, HeslaTable, Password->text());
        if (match == Login::Match::None) {
            repaint();
            m_ui.beep();
            // A wrong password keeps the dialog open. The typed text is left in the box.
            Password->setFocus();
            return;
        }
        // If recording throws, m_loggedIn stays false and the dialog stays open.
        m_record = Login::recordLogin(HeslaTable, ParamTable, UzivatelTable, match);
        m_loggedIn = true;
        UzivatelTable.close();
        // accept goes through the overridden done, so the same cleanup runs.
        accept();
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
    }
}

void TPassForm::CancelBtnClick()
{
    m_loggedIn = false;
    reject();
}

void TPassForm::done(int result)
{
    // The password is cleared on every exit, so the text does not stay in the widget. Close errors
    // are reported, but the dialog still finishes.
    Password->clear();
    try {
        HeslaTable.close();
        UzivatelTable.close();
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
    }
    QDialog::done(result);
}

bool TPassForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the user list goes on to the password; in the password box it presses "&Vstup".
    if (watched == DBLookupComboBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // While the popup is open, Enter is left to the combo box so it picks the highlighted
        // item.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !DBLookupComboBox1->view()->isVisible()) {
            Password->setFocus();
            // The key is consumed here. A non-editable combo box ignores Enter, so otherwise it
            // would reach the dialog and press the default "&Vstup" button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lerk
