/*
 * Edits the shared data directory and the workstation's local directory, then writes them to the
 * alias configuration. On the first show, FormActivate reads both directories from the
 * configuration file into the boxes. If the file cannot be read, it falls back to the session's
 * aliases. "&Nastavit" hands both texts, the configuration directory and the data module's OSTable
 * to DataPaths::apply. It then shows each returned message and, when the outcome asks for it, the
 * restart notice. The close button simply accepts the dialog.
 */
#include "TSitForm.h"

#include "AliasConfig.h"
#include "CloseButton.h"
#include "DataPaths.h"
#include "DefaultAliases.h"
#include "DirectoryEdit.h"
#include "EngineError.h"
#include "QtUi.h"
#include "Session.h"
#include "TDataModule1.h"
#include "Ui.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace lerk {

TSitForm *SitForm = nullptr;

TSitForm::TSitForm(TDataModule1 &dataModule, Session &session, Ui &ui, QWidget *parent)
    : QDialog(parent), m_dm(dataModule), m_session(session), m_ui(ui)
{
    setObjectName(QStringLiteral("TSitForm"));
    setWindowTitle(QStringLiteral("Síťová nastavení - nastavení cesty "));
    setToolTip(QStringLiteral("Síťová nastavení"));
    setProperty("helpContext", 5410);
    new MinimizeWholeApplication(this);

    auto *sharedLabel = new QLabel(QStringLiteral("Síťový adresář:"), this);
    sharedLabel->setObjectName(QStringLiteral("Label1"));
    DirectoryEdit1 = new DirectoryEdit(this);
    DirectoryEdit1->setObjectName(QStringLiteral("DirectoryEdit1"));
    DirectoryEdit1->setToolTip(QStringLiteral("Síťový adresář např. C:\\ZerAvaz2004\\DATALO  "));
    DirectoryEdit1->setDialogTitle(QStringLiteral("Síťový adresář"));
    DirectoryEdit1->setUi(&ui);
    sharedLabel->setBuddy(DirectoryEdit1);

    auto *localLabel = new QLabel(QStringLiteral("Lokální adresář:"), this);
    localLabel->setObjectName(QStringLiteral("Label2"));
    DirectoryEdit2 = new DirectoryEdit(this);
    DirectoryEdit2->setObjectName(QStringLiteral("DirectoryEdit2"));
    DirectoryEdit2->setToolTip(
        QStringLiteral("Lokální adresář např. C:\\Lerk\\DATALO nebo \\\\server\\sdileni\\DATALO"));
    DirectoryEdit2->setDialogTitle(QStringLiteral("Lokální adresář"));
    DirectoryEdit2->setUi(&ui);
    // Only its folder dialog chooses it: neither typing nor dropping.
    DirectoryEdit2->lineEdit()->setReadOnly(true);
    DirectoryEdit2->setAcceptDrops(false);
    localLabel->setBuddy(DirectoryEdit2);

    Button1 = new QPushButton(QStringLiteral("&Nastavit"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Button1 never becomes the default button, so Enter in a directory box does not write
    // anything.
    Button1->setAutoDefault(false);
    BitBtn1 = makeCloseButton(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sharedLabel);
    layout->addWidget(DirectoryEdit1);
    layout->addSpacing(6);
    layout->addWidget(localLabel);
    layout->addWidget(DirectoryEdit2);
    layout->addSpacing(10);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TSitForm::Button1Click);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    // fitDialog sizes the window first, and the resize below only widens it. For example, a fitted
    // width of 420 becomes 560, while 600 stays 600.
    fitDialog(*this);
    // Minimising this window takes the whole program to the task bar.
    setWindowFlags(dialogFlags() | Qt::WindowMinimizeButtonHint);
    // Room for a directory on a network share.
    resize(std::max(width(), 560), height());
}

TSitForm::~TSitForm() = default;

void TSitForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The boxes are filled only on the first show of this object. A later show keeps what the user
    // has typed.
    if (!m_activated) {
        m_activated = true;
        FormActivate();
    }
}

void TSitForm::FormActivate()
{
    QString shared, local;
    try {
        // The file as it stands: after "&Nastavit" in this run it holds the new directories, while the
        // session keeps those it started with.
        const AliasConfig config(m_session.aliases().configDir());
        shared = DataPaths::directory(config, DataAlias);
        local = DataPaths::directory(config, LocalAlias);
    } catch (const EngineError &e) {
        m_ui.error(e.message());
        shared = DataPaths::directory(m_session.aliases(), DataAlias);
        local = DataPaths::directory(m_session.aliases(), LocalAlias);
    }
    DirectoryEdit1->setText(shared);
    // Each folder dialog opens at the directory currently shown in its box.
    DirectoryEdit1->setStartFolder(shared);
    DirectoryEdit2->setText(local);
    DirectoryEdit2->setStartFolder(local);
    DirectoryEdit1->show();
    DirectoryEdit2->show();
}

void TSitForm::Button1Click()
{
    DataPaths::Outcome outcome;
    try {
        // The busy state lasts only while apply runs. It ends before any message box appears.
        BusyScope busy(m_ui);
        outcome = DataPaths::apply(m_session.aliases().configDir(), m_dm.OSTable, DirectoryEdit1->text(),
                                   DirectoryEdit2->text());
    } catch (const std::exception &e) {
        m_ui.error(QString::fromLocal8Bit(e.what()));
        return;
    }
    // Messages are shown in the order apply returned them, each in its own box. Error messages use
    // the error box and all others the information box.
    for (const DataPaths::Message &m : std::as_const(outcome.messages)) {
        if (m.kind == DataPaths::Message::Kind::Error)
            m_ui.error(m.text);
        else
            m_ui.information(m.text);
    }
    // The restart notice comes after all the messages, with a beep first.
    if (outcome.restart) {
        m_ui.beep();
        m_ui.information(DataPaths::RestartText);
    }
}

} // namespace lerk
