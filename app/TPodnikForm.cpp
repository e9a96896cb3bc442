#include "TPodnikForm.h"

#include "AccessLevel.h"
#include "DBEdit.h"
#include "DataWindowOps.h"
#include "EngineError.h"
#include "QtUi.h"
#include "ServicePassword.h"
#include "SystemReason.h"
#include "TDataModule1.h"
#include "THlavniForm.h"
#include "Ui.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace lerk {

TPodnikForm *PodnikForm = nullptr;

namespace {

const QString NameField = QStringLiteral("Podnik");

} // namespace

TPodnikForm::TPodnikForm(TDataModule1 &dataModule, Session &session, Ui &ui, THlavniForm *main)
    : QDialog(main), m_dm(dataModule), m_session(session), m_ui(ui), m_main(main)
{
    setObjectName(QStringLiteral("TPodnikForm"));
    setWindowTitle(QStringLiteral("Vlastní údaje firmy"));
    setToolTip(QStringLiteral("Vlastní údaje firmy"));
    setWindowFlags(dialogFlags());

    auto *grid = new QGridLayout;
    const struct
    {
        const char *label;
        const char *field;
        const char *hint;
        DBEdit **edit;
    } rows[] = {{"Podnik:", "Podnik", "Název firmy", &DBEdit1},
                {"IČO:", "ICO", "IČO", &DBEdit2},
                {"DIČ:", "DIC", "DIČ", &DBEdit3},
                {"Adresa:", "Adresa", "Adesa", &DBEdit4}};
    int row = 0;
    for (const auto &r : rows) {
        auto *label = new QLabel(QString::fromUtf8(r.label), this);
        label->setObjectName(QStringLiteral("Label%1").arg(row + 1));
        auto *edit = new DBEdit(this);
        edit->setObjectName(QStringLiteral("DBEdit%1").arg(row + 1));
        edit->setToolTip(QString::fromUtf8(r.hint));
        edit->setUi(&ui);
        edit->setDataField(&m_dm.PodnikTable, QString::fromLatin1(r.field));
        edit->installEventFilter(this);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        *r.edit = edit;
        ++row;
    }
    // The boxes as wide as the longest value they take: the address, 50 characters.
    DBEdit4->setMinimumWidth(DBEdit4->fontMetrics().averageCharWidth() * 52);
    grid->setColumnStretch(1, 1);

    BitBtn1 = new QPushButton(QStringLiteral("&Zavřít"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("Zavřít formulář"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    setTabOrder(DBEdit1, DBEdit2);
    setTabOrder(DBEdit2, DBEdit3);
    setTabOrder(DBEdit3, DBEdit4);
    setTabOrder(DBEdit4, BitBtn1);

    auto *back = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), this);
    back->setObjectName(QStringLiteral("CtrlB"));
    connect(back, &QShortcut::activated, this, [this] { focusPreviousChild(); });
    fitDialog(*this);
}

TPodnikForm::~TPodnikForm() = default;

void TPodnikForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    try {
        // The start of work has opened it; a table closed meanwhile is opened rather than shown empty.
        m_dm.PodnikTable.open();
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
    }
    BitBtn1->setFocus(Qt::OtherFocusReason);
}

bool TPodnikForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBEdit1 && event->type() == QEvent::FocusIn) {
        // Coming back from the password box (or from another window) is no entering of the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            // Asked once the focus has settled: a box opened inside the focus change would take the
            // mouse click that gave the focus with it.
            QTimer::singleShot(0, this, [this] { DBEdit1Enter(); });
    }
    if (event->type() == QEvent::KeyPress && qobject_cast<DBEdit *>(watched)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPodnikForm::DBEdit1Enter()
{
    if (m_asking || !isVisible())
        return;
    m_asking = true;
    const std::optional<QString> typed =
        m_ui.inputBox(AccessLevel::PasswordCaption, AccessLevel::PasswordPrompt, QString());
    m_asking = false;
    if (typed && ServicePassword::matches(m_session, *typed)) {
        // The mark is the data module's: it stays off for the rest of the run, in this window and the next.
        if (Field *name = m_dm.PodnikTable.findField(NameField))
            name->setReadOnly(false);
    }
    DBEdit1->updateReadOnly();
}

void TPodnikForm::keyPressEvent(QKeyEvent *event)
{
    // Esc drops the changes of the record (the way out when it cannot be stored); it never closes.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        try {
            if (m_dm.PodnikTable.isEditing())
                m_dm.PodnikTable.cancel();
        } catch (const EngineError &e) {
            if (!e.isSilent())
                m_ui.error(e.message());
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TPodnikForm::FormCloseQuery()
{
    Table &table = m_dm.PodnikTable;
    try {
        return DataWindowOps::closeDataSet(table, [&table] {
            table.post();
            return true;
        });
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
        // Stored, but not read back: nothing keeps the window open then.
        return !table.isEditing();
    } catch (const std::exception &e) {
        m_ui.error(exceptionReason(e));
        return !table.isEditing();
    }
}

void TPodnikForm::FormClose()
{
    if (m_main)
        m_main->ShowOrganisation();
}

void TPodnikForm::done(int result)
{
    if (m_closing)
        return;
    if (!FormCloseQuery())
        return;
    m_closing = true;
    FormClose();
    QDialog::done(result);
    m_closing = false;
}

} // namespace lerk
