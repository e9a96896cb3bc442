/*
 * The program's main window: a card of workstation facts, the menu and a toolbar. Every menu item
 * becomes a Command in m_commands under a name made from its caption. runCommand calls the item's
 * before gate, then either its built-in action or the window attached later through
 * setCommandWindow. The start of work runs once, from FormActivate, which event() schedules on the
 * first activation or show. It creates the schema, the data module and the report window, then
 * StartWork shows the facts, opens the tables and runs the login. Closing runs exitSequence once:
 * the logout is recorded and the tables are closed.
 */
#include "THlavniForm.h"

#include "AboutBox.h"
#include "AccessLevel.h"
#include "AppIcon.h"
#include "AppInfo.h"
#include "DefaultAliases.h"
#include "EngineError.h"
#include "HelpKey.h"
#include "HelpTopics.h"
#include "HelpWindow.h"
#include "Login.h"
#include "QtUi.h"
#include "ReportPreview.h"
#include "Schema.h"
#include "Session.h"
#include "StartUp.h"
#include "StatusPanels.h"
#include "SystemReason.h"
#include "TDataModule1.h"
#include "TPassForm.h"
#include "TTiskFastForm.h"
#include "Table.h"
#include "Ui.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHostInfo>
#include <QLabel>
#include <QMenuBar>
#include <QNetworkInterface>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace lerk {

namespace {

// The main window's help context, kept in the same property that every menu and item carries.
constexpr int MainHelpContext = 3310;
// The property under which the window, each menu, its menu action and each item keep their help
// context.
const char *const HelpContextProperty = "helpContext";

// The status tip reaches panel 0 through the StatusTip handling in event().
void setHint(QWidget *w, const QString &hint)
{
    w->setToolTip(hint);
    w->setStatusTip(hint);
}

// Plain text format keeps a path or name containing '<' from being read as markup.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    setHint(label, hint);
    return label;
}

// Removes every '&', so "Čí&selníky" becomes "Číselníky". It is used where a caption also serves
// as hint or tooltip.
QString withoutAmpersand(const QString &caption)
{
    QString out = caption;
    out.remove(QLatin1Char('&'));
    return out;
}

} // namespace

THlavniForm::THlavniForm(Session &session, Ui &ui, QWidget *parent)
    : QMainWindow(parent), m_session(session), m_ui(ui), m_helpDir(HelpTopics::defaultDirectory())
{
    setObjectName(QStringLiteral("HlavniForm"));
    setWindowTitle(AppInfo::MainCaption);
    setWindowIcon(AppIcon::programIcon());
    setToolTip(AppInfo::Name);
    setStatusTip(AppInfo::Name);
    setProperty(HelpContextProperty, MainHelpContext);

    // The status panels come first, so the labels and menu built next can already send status tips
    // to them.
    m_status = new StatusPanels(statusBar());
    m_status->setFormats(session.formats());
    createLabels();
    createMenu();
    createToolBar();

    // F1 calls showHelp with the context found and the widget it was pressed in. The key handler
    // is parented to this window.
    new HelpKey([this](int context, QWidget *pressedIn) { showHelp(context, pressedIn); }, this);
}

THlavniForm::~THlavniForm()
{
    // The report window and the data module go before the session they read through.
    delete m_tisk;
    // Both pointers are null when the start of work never created them, and deleting null does
    // nothing.
    delete m_dm;
}

// ---------------------------------------------------------------------------------------------------
// building

void THlavniForm::createLabels()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    setHint(panel, AppInfo::Name);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(40, 30, 40, 30);
    grid->setVerticalSpacing(10);

    QLabel *title = makeLabel(panel, "Label1", QStringLiteral("WIN-LERK - 2008"), AppInfo::Name);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 16);
    big.setBold(true);
    title->setFont(big);
    title->setStyleSheet(QStringLiteral("color: #2f5d8a;"));
    // Stays empty until ShowOrganisation reads the organisation's name.
    QLabel *organisation = makeLabel(panel, "Label2", QString(), QStringLiteral("Název SÚS."));
    QFont mid = organisation->font();
    mid.setPointSize(mid.pointSize() + 6);
    mid.setBold(true);
    organisation->setFont(mid);
    QLabel *updated = makeLabel(panel, "Label4", AppInfo::UpdateDate,
                                QStringLiteral("Datum poslední aktualizace programu. "));

    // The texts of Label5, Label10, Label8 and Label9 are completed by ShowPaths. Label6 is
    // completed by StartWork, and Label7 by the login's filter.
    QLabel *data = makeLabel(panel, "Label5", QStringLiteral("Data - "),
                             QStringLiteral("Cesta k sdíleným datovým souborům"));
    QLabel *dataLo =
        makeLabel(panel, "Label10", QStringLiteral("DataLO - "), QStringLiteral("Cesta k lokálním souborům"));
    QLabel *netDir = makeLabel(panel, "Label8", QStringLiteral("NetDir  - "),
                               QStringLiteral("Cesta k PDOXUSRS.NET kontrolní síť. soubor"));
    QLabel *ip = makeLabel(panel, "Label9", QStringLiteral("IP: "), QStringLiteral("IP adresa PC"));
    QLabel *resolution =
        makeLabel(panel, "Label6", QStringLiteral("Rozlišení: "), QStringLiteral("Rozlišení obrazovky"));
    QLabel *filter =
        makeLabel(panel, "Label7", QStringLiteral("-"), QStringLiteral("Filtr dle přístupového hesla"));
    QLabel *phone = makeLabel(panel, "Label11", AppInfo::AuthorPhone,
                              QStringLiteral("Cesta k sdíleným datovým souborům"));
    // This window filters both labels: a mouse release on either runs the network-settings item
    // (see eventFilter).
    for (QLabel *clickable : {data, phone}) {
        clickable->setCursor(Qt::PointingHandCursor);
        clickable->installEventFilter(this);
    }
    for (QLabel *path : {data, dataLo, netDir})
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The facts of this workstation sit together on a card, so that the window reads as one place to
    // look when something is wrong with the data paths, rather than as loose lines on a grey field.
    auto *card = new QFrame(panel);
    card->setObjectName(QStringLiteral("workstationCard"));
    card->setStyleSheet(
        QStringLiteral("QFrame#workstationCard { background: white; border: 1px solid #c9d3dd;"
                       " border-radius: 6px; }"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(18, 14, 18, 14);
    cardLayout->setSpacing(8);
    // The labels were made as children of the panel. setParent moves them onto the card before
    // they join its layout.
    for (QLabel *l : {data, dataLo, netDir, ip, resolution, filter}) {
        l->setParent(card);
        cardLayout->addWidget(l);
    }

    auto *picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("programPicture"));
    picture->setPixmap(AppIcon::programPixmap(200));
    picture->setAlignment(Qt::AlignRight | Qt::AlignTop);

    // Rows: title 0, organisation 1, update date 2, a 20-pixel gap 3, and the card 4. The picture
    // takes column 2 over rows 0–4 (row + 1 = 5 rows). Then come a gap, the phone, the mail when
    // present, and a stretching last row.
    int row = 0;
    grid->addWidget(title, row++, 0, 1, 2);
    grid->addWidget(organisation, row++, 0, 1, 2);
    grid->addWidget(updated, row++, 0, 1, 2);
    grid->setRowMinimumHeight(row++, 20);
    grid->addWidget(card, row, 0);
    grid->addWidget(picture, 0, 2, row + 1, 1);
    ++row;
    grid->setRowMinimumHeight(row++, 20);
    grid->addWidget(phone, row++, 0, 1, 2);
    // The mail link appears only when an address is configured, and the address is HTML-escaped
    // before it goes into the link.
    if (!AppInfo::AuthorMail.isEmpty()) {
        auto *mail = new QLabel(
            QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(AppInfo::AuthorMail.toHtmlEscaped()), panel);
        mail->setObjectName(QStringLiteral("LinkLabel1"));
        mail->setOpenExternalLinks(true);
        setHint(mail, AppInfo::AuthorMail);
        grid->addWidget(mail, row++, 0, 1, 2);
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
    setCentralWidget(panel);
}

// Keeps the caption's ASCII letters and digits and appends a per-base counter. "Síťová nastavení"
// gives "Sovnastaven1", a second identical caption gives "…2", and a caption with no ASCII letters
// gives "N1". Menus and items share m_usedNames, so every name is unique across both.
QString THlavniForm::itemNameFor(const QString &caption, QHash<QString, int> &used)
{
    QString base;
    for (QChar c : caption)
        if (c.unicode() < 128 && c.isLetterOrNumber())
            base += c;
    if (base.isEmpty())
        base = QStringLiteral("N");
    const int n = ++used[base];
    return base + QString::number(n);
}

QMenu *THlavniForm::addMenu(const QString &caption, const QString &hint, int helpContext)
{
    // The menu and its menu action get the same name, which is how menuItem and findChild can find
    // a whole menu under a name such as "ExportImport1".
    QMenu *menu = menuBar()->addMenu(caption);
    const QString name = itemNameFor(caption, m_usedNames);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    menu->menuAction()->setStatusTip(hint);
    menu->menuAction()->setToolTip(hint);
    menu->menuAction()->setProperty(HelpContextProperty, helpContext);
    menu->setProperty(HelpContextProperty, helpContext);
    return menu;
}

QAction *THlavniForm::addItem(QMenu *menu, const QString &caption, const QString &hint, int helpContext,
                              std::function<bool()> before, std::function<void()> builtIn)
{
    // A top-level item (menu null) is owned by the window and sits directly on the menu bar.
    auto *action = new QAction(caption, menu ? static_cast<QObject *>(menu) : this);
    const QString name = itemNameFor(caption, m_usedNames);
    action->setObjectName(name);
    action->setStatusTip(hint);
    // Without a hint, the tooltip is the caption stripped of '&'.
    action->setToolTip(hint.isEmpty() ? withoutAmpersand(caption) : hint);
    action->setProperty(HelpContextProperty, helpContext);
    if (menu)
        menu->addAction(action);
    else
        menuBar()->addAction(action);
    // The window to open is not known here. It stays empty until setCommandWindow fills it.
    Command command;
    command.action = action;
    command.helpContext = helpContext;
    command.before = std::move(before);
    command.builtIn = std::move(builtIn);
    m_commands.insert(name, command);
    // The name is captured by value, so the slot always runs the command through the current
    // m_commands entry.
    connect(action, &QAction::triggered, this, [this, name] { runCommand(name); });
    // An item with neither a built-in action nor a window starts disabled and turns on when
    // setCommandWindow attaches one.
    updateItem(name);
    return action;
}

void THlavniForm::createMenu()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    // Makes the hint equal to the caption without its '&'.
    auto same = [](const char *caption) { return withoutAmpersand(QString::fromUtf8(caption)); };
    // Produces a before gate that stores the item's list mode ("1", "2" or "3") in ListMode and
    // always lets the command continue.
    auto listMode = [this](const char *mode) {
        return [this, mode] {
            ListMode = QString::fromLatin1(mode);
            return true;
        };
    };
    // Produces a before gate that refuses while there is no data module (before the start of
    // work), and otherwise leaves the decision and the refusal text to passAdministratorGate.
    auto administrator = [this](const QString &refusal) {
        return [this, refusal] { return m_dm && AccessLevel::passAdministratorGate(*m_dm, m_ui, refusal); };
    };

    QMenu *ciselniky =
        addMenu(QStringLiteral("Čí&selníky"), QStringLiteral("Číselníky - pomocné soubory"), 3810);
    // Each pair is a caption and its help context, and the hint is the same caption without '&'.
    for (const auto &[caption, context] :
         {std::pair{"  Číselník středisek - OS", 3910}, std::pair{"  Číselník okruhů ", 4010},
          std::pair{"  Číselník silnic - úseků", 4110}, std::pair{"  Číselník typů závad", 5810},
          std::pair{"  Data vlastní organizace", 4210}})
        addItem(ciselniky, QString::fromUtf8(caption), same(caption), context);

    QMenu *zavady =
        addMenu(QStringLiteral("&Závady"), QStringLiteral("Ruruzu dizevu - pořizování - přehled"), 4310);
    addItem(zavady, QStringLiteral("Zápis závad do protokolu"), QStringLiteral("Zápis závad do protokolu"),
            4310, [this] {
                // The user's filter stays on the protocols after the window closes, for the whole run.
                if (m_dm)
                    m_dm->ApplyUserFilter(UserFilter);
                return true;
            });
    addItem(zavady, QStringLiteral("Závady  Odstraněné "), QStringLiteral("Závady  Odstraněné "), 4410,
            listMode("1"));
    addItem(zavady, QStringLiteral("Závady  Neodstraněné "), QStringLiteral("Závady  Neodstraněné "), 4410,
            listMode("2"));
    addItem(zavady, QStringLiteral("Závady  Celkem"), QStringLiteral("Závady  Celkem"), 4410, listMode("3"));
    addItem(zavady, QStringLiteral("Oprava dat - protokolu"), QStringLiteral("Oprava dat - protokolu"), 0);

    QMenu *tisky = addMenu(QStringLiteral("&Tisky"), QStringLiteral("Tisky"), 4510);
    addItem(tisky, QStringLiteral("  T1 - Tisk neodstraněných závad  - okruh"), QString(), 0);
    addItem(tisky, QStringLiteral("  T2 - Silnice - neodstraněné závady dle pořadí"), QString(), 0,
            listMode("1"));
    addItem(tisky, QStringLiteral("  T3 - Silnice - neodstraněné závady dle pořadí a typu"), QString(), 0,
            listMode("2"));
    addItem(tisky, QStringLiteral("  T4 - Silnice - všechny závady dle pořadí a typu"), QString(), 0,
            listMode("3"));
    for (const char *caption : {"  T5 - Seznam neodstraněných závad dle typu -   I. třída",
                                "  T6 - Seznam neodstraněných závad dle typu -  II. třída",
                                "  T7 - Seznam neodstraněných závad dle typu - III. třída",
                                "  S1- Seznam odstraněných závad za období -   I. třída",
                                "  S2 - Seznam odstraněných závad za období -  II. třída",
                                "  S3 - Seznam odstraněných závad za období - III. třída"})
        addItem(tisky, QString::fromUtf8(caption), QString(), 0);

    QMenu *exportImport = addMenu(QStringLiteral("Export/Import"), QString(), 0);
    for (const auto &[caption, context] :
         {std::pair{"Export závad do &nadřízené ulohy WIN - OS", 4810},
          std::pair{"Import závad z &podřízené úlohy WIN    - OS", 4910},
          std::pair{"Export závad do &nadřízené ulohy WIN - Protokol", 5010},
          std::pair{"Import závad z &podřízené úlohy WIN   - Protokol", 5110},
          std::pair{"&Import dat z DOS verze LERK - všechna data", 0}})
        addItem(exportImport, QString::fromUtf8(caption), same(caption), context);

    QMenu *napoveda = addMenu(QStringLiteral("&Nápověda"), QStringLiteral("Nápověda"), 0);
    addItem(napoveda, QStringLiteral("&Nápověda"), QStringLiteral("Nápověda"), 0, {},
            [this] { showHelp(HelpTopics::Contents); });
    addItem(napoveda, QStringLiteral("&Rejstřík"), QStringLiteral("Rejstřík"), 0, {},
            [this] { m_ui.information(QStringLiteral("Rejstřík bude doplněn později !!!")); });
    // The box lives on the stack for the length of the modal run.
    addItem(napoveda, QStringLiteral("&O aplikaci"), QStringLiteral("O aplikaci"), 0, {}, [this] {
        TOAplikaciForm box(this);
        runModal(box);
    });
    addItem(napoveda, QStringLiteral("O &autorovi"), QStringLiteral("O autorovi"), 0, {}, [this] {
        TAutorForm box(this);
        runModal(box);
    });

    QMenu *archivace =
        addMenu(QStringLiteral("&Archivace/Obnova"), QStringLiteral("Archivace a obnova dat"), 5210);
    addItem(archivace, QStringLiteral("Archivace a obnova dat"), QStringLiteral("Archivace a obnova dat"), 0);

    QMenu *servis = addMenu(QStringLiteral("Ser&vis"), QStringLiteral("Servis"), 0);
    addItem(servis, QStringLiteral("Indexace souborů"), QString(), 0);
    addItem(servis, QStringLiteral("Síťová nastavení"), QStringLiteral("Síťová nastavení"), 5410,
            administrator(QStringLiteral("Nemáte oprávnění - kontaktujte Adminidtrátora /kód 3/ !")));
    addItem(
        servis, QStringLiteral("Mazání datových souborů."), QStringLiteral("Mazání datových souborů"), 0,
        administrator(QStringLiteral("Nemáte práva na mazání dat - kontaktujte Adminidtrátora /kód 3/ !")));
    // This item is gated by the service password instead of the access level.
    addItem(servis, QStringLiteral("Mazání dat za OS"), QString(), 0,
            [this] { return AccessLevel::passServicePasswordGate(m_session, m_ui); });
    addItem(
        servis, QStringLiteral("&Nastavení  uživatelů - hesla"),
        QStringLiteral("Nastavení  uživatelů - hesla - přístupu do programu"), 5510,
        administrator(QStringLiteral("Nemáte práva na změnu hesel - kontaktujte Adminidtrátora  /kód 3/!")));
    addItem(servis, QStringLiteral("&Přehled uživatelských přístupů"),
            QStringLiteral("Přehled uživatelských přístupů do programu"), 0);

    // With no menu, Konec becomes an action on the menu bar itself. close() runs exitSequence
    // before the event loop is told to quit.
    addItem(nullptr, QStringLiteral("&Konec"), QStringLiteral("Konec  programu"), 0, {}, [this] {
        close();
        QCoreApplication::quit();
    });
}

void THlavniForm::createToolBar()
{
    auto *bar = addToolBar(QStringLiteral("Panel nástrojů"));
    bar->setObjectName(QStringLiteral("Panel2"));
    bar->setToolTip(QStringLiteral("Panel nástrojů"));
    bar->setMovable(false);
    bar->setIconSize(QSize(24, 24));

    if (!AppInfo::AuthorMail.isEmpty()) {
        auto *mail = new QToolButton(bar);
        mail->setObjectName(QStringLiteral("LinkImage1"));
        mail->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
        mail->setAutoRaise(true);
        setHint(mail, AppInfo::AuthorMail);
        connect(mail, &QToolButton::clicked, this,
                [] { QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + AppInfo::AuthorMail)); });
        bar->addWidget(mail);
        bar->addSeparator();
    }

    // Looks up the generated name by the exact caption, including '&' and spaces. An unmatched
    // caption gives an empty name, and its button then runs nothing and is never changed by
    // updateItem.
    auto name = [this](const QString &caption) {
        for (auto it = m_commands.cbegin(); it != m_commands.cend(); ++it)
            if (it->action->text() == caption)
                return it.key();
        return QString();
    };
    const struct
    {
        const char *hint;
        QString item;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {"Seznam hesel - administrátor", name(QStringLiteral("&Nastavení  uživatelů - hesla")),
         QStyle::SP_DialogApplyButton},
        {"Přehled uživatelských přístupů", name(QStringLiteral("&Přehled uživatelských přístupů")),
         QStyle::SP_FileDialogDetailedView},
        {"Zápis závad do protokolu", name(QStringLiteral("Zápis závad do protokolu")), QStyle::SP_FileIcon},
        {"Přehled všech závad", name(QStringLiteral("Závady  Celkem")), QStyle::SP_FileDialogListView},
        {"Neodstraněné závady", name(QStringLiteral("Závady  Neodstraněné ")), QStyle::SP_MessageBoxWarning},
        {"Odstraněné závady", name(QStringLiteral("Závady  Odstraněné ")), QStyle::SP_DialogYesButton},
        {"O autorovi", name(QStringLiteral("O &autorovi")), QStyle::SP_DirHomeIcon},
        {"Údaje vlastní firmy", name(QStringLiteral("  Data vlastní organizace")), QStyle::SP_ComputerIcon},
        {"O aplikaci", name(QStringLiteral("&O aplikaci")), QStyle::SP_MessageBoxInformation},
        {"Nápověda", name(QStringLiteral("&Nápověda")), QStyle::SP_DialogHelpButton},
    };
    int n = 1;
    for (const auto &b : buttons) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(n));
        button->setIcon(style()->standardIcon(b.icon));
        button->setAutoRaise(true);
        setHint(button, QString::fromUtf8(b.hint));
        const QString item = b.item;
        // The eighth button, "Údaje vlastní firmy", opens PodnikTable before its command runs. If
        // the open fails, a message is shown and the command is not run.
        const bool organisation = n == 8;
        connect(button, &QToolButton::clicked, this, [this, item, organisation] {
            if (organisation && m_dm) {
                try {
                    m_dm->PodnikTable.open();
                } catch (const EngineError &e) {
                    if (!e.isSilent())
                        m_ui.error(e.message());
                    return;
                }
            }
            runCommand(item);
        });
        bar->addWidget(button);
        // updateItem looks through these pairs, so each toolbar button follows the enabled state
        // of its menu item.
        m_buttons << qMakePair(button, item);
        updateItem(item);
        ++n;
    }
}

void THlavniForm::updateItem(const QString &itemName)
{
    const auto it = m_commands.constFind(itemName);
    if (it == m_commands.cend())
        return;
    // "Oprava dat - protokolu" is a repair tool: administrators (level 3) only.
    const bool administratorOnly = it->action->text() == QLatin1String("Oprava dat - protokolu");
    // An item is enabled only when it has something to run. "Oprava dat - protokolu" also needs a
    // login at administrator level, so it stays disabled until StartWork updates it after the
    // login.
    const bool enabled = (it->builtIn || it->window) &&
                         (!administratorOnly ||
                          (LoggedIn && m_dm && AccessLevel::isAdministrator(AccessLevel::codeText(*m_dm))));
    it->action->setEnabled(enabled);
    for (const auto &[button, item] : std::as_const(m_buttons))
        if (item == itemName)
            button->setEnabled(enabled);
}

// ---------------------------------------------------------------------------------------------------
// commands

QAction *THlavniForm::menuItem(const QString &itemName) const
{
    // Names that are not commands (menus, for example) are looked up among the child actions,
    // which carry the same names as their menus.
    if (const auto it = m_commands.constFind(itemName); it != m_commands.cend())
        return it->action;
    return findChild<QAction *>(itemName);
}

void THlavniForm::setCommandWindow(const QString &itemName, std::function<void()> open)
{
    // An unknown name is ignored without error.
    if (auto it = m_commands.find(itemName); it != m_commands.end()) {
        it->window = std::move(open);
        updateItem(itemName);
    }
}

bool THlavniForm::runCommand(const QString &itemName)
{
    const auto it = m_commands.constFind(itemName);
    // Returns false only for an unknown or disabled item. A refused gate or a failure inside the
    // command still returns true.
    if (it == m_commands.cend() || !it->action->isEnabled())
        return false;
    // An item of a disabled submenu ("Export/Import" at level 1) cannot be chosen either.
    if (auto *menu = qobject_cast<QMenu *>(it->action->parent()); menu && !menu->menuAction()->isEnabled())
        return false;
    // A copy keeps the functions valid even if the command changes m_commands while running, for
    // example through setCommandWindow.
    const Command command = *it;
    try {
        // A before gate that returns false stops the command silently, and the item still counts
        // as run.
        if (command.before && !command.before())
            return true;
        // A built-in action takes precedence over an attached window.
        if (command.builtIn)
            command.builtIn();
        else if (command.window)
            command.window();
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
    } catch (const std::exception &e) {
        m_ui.error(exceptionReason(e));
    }
    return true;
}

int THlavniForm::runModal(QDialog &dialog)
{
    // When m_runModal is set, it runs the dialog in place of exec().
    if (m_runModal)
        return m_runModal(dialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    return dialog.exec();
}

void THlavniForm::showHelp(int context, QWidget *pressedIn)
{
    // A context with no page gives a message naming the topic file that was looked for, and no
    // window.
    const QString page = HelpTopics::pageFor(m_helpDir, context);
    if (page.isEmpty()) {
        m_ui.information(QStringLiteral("Nápověda \"%1\" nebyla nalezena.")
                             .arg(QDir::toNativeSeparators(HelpTopics::topicFile(m_helpDir, context))));
        return;
    }
    // F1 in the help window turns its page; anywhere else the window comes over the window worked in,
    // where it stays usable while that window is modal.
    QWidget *over = pressedIn ? pressedIn->window() : nullptr;
    // F1 pressed inside the help window only changes its page. Otherwise the window is moved to be
    // over the current dialog parent.
    if (!m_help || over != m_help.data()) {
        QWidget *parent = dialogParent(this);
        // dialogParent may be the help window itself, and a window cannot be its own parent, so
        // its parent is used instead.
        if (parent == m_help.data())
            parent = m_help->parentWidget();
        // Created on first use, starting from the contents page.
        if (!m_help)
            m_help = new HelpWindow(m_ui, HelpTopics::pageFor(m_helpDir, HelpTopics::Contents), parent);
        else if (m_help->parentWidget() != parent)
            m_help->setParent(parent, m_help->windowFlags());
    }
    m_help->showPage(page);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

// ---------------------------------------------------------------------------------------------------
// start of work

bool THlavniForm::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::StatusTip:
        // The event is consumed either way, so status tips reach only panel 0 and only once both
        // aliases exist.
        if (StartUp::aliasesExist(m_session))
            m_status->showHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    case QEvent::WindowActivate:
    case QEvent::Show:
        // The start of work shows modal windows: it runs after the activation has been delivered, and
        // the activations those windows cause on their return find it running or done. The first show
        // starts it too: a desktop without a window manager (or one that refuses to hand the focus to a
        // new window) would otherwise never activate the window, and nothing would ask for the login.
        if (!m_activating && (!Started || !StartUp::aliasesExist(m_session)))
            QTimer::singleShot(0, this, &THlavniForm::FormActivate);
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

void THlavniForm::FormActivate()
{
    // Missing aliases are checked at every call, before Started, so a later activation still
    // closes the window.
    if (!StartUp::aliasesExist(m_session)) {
        close();
        return;
    }
    if (Started || m_activating)
        return;
    // m_activating keeps activations caused by the modal login window from starting the work a
    // second time.
    m_activating = true;
    try {
        // A data directory without a database gets the empty tables.
        ensureSchema(m_session);
        // Parented to this window, but the destructor deletes it explicitly, before the session.
        m_dm = new TDataModule1(m_session, m_ui, this);
        // A previewer set from outside before the start is kept. Only when none is set does the
        // window create and own one.
        if (!m_previewer) {
            m_ownPreviewer = std::make_unique<WindowPreviewer>(m_ui, [this] { return dialogParent(this); });
            m_previewer = m_ownPreviewer.get();
        }
        m_tisk = new TTiskFastForm(*m_dm, m_ui, *m_previewer, this);
        StartWork();
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
        close();
    } catch (const std::exception &e) {
        m_ui.error(exceptionReason(e));
        close();
    }
    // Started is set even after a failure, so the start is never retried. The window has already
    // been asked to close.
    Started = true;
    m_activating = false;
}

void THlavniForm::ShowPaths()
{
    const AliasConfig &aliases = m_session.aliases();
    const QString data = QDir::toNativeSeparators(aliases.path(DataAlias));
    findChild<QLabel *>(QStringLiteral("Label5"))->setText(QStringLiteral("Data - ") + data);
    findChild<QLabel *>(QStringLiteral("Label10"))
        ->setText(QStringLiteral("DataLO - ") + QDir::toNativeSeparators(aliases.path(LocalAlias)));
    // Workstations meet in the locks of the shared database file: it is what the network control file
    // was.
    findChild<QLabel *>(QStringLiteral("Label8"))
        ->setText(QStringLiteral("NetDir  - ") +
                  QDir::toNativeSeparators(
                      QDir(aliases.path(DataAlias)).filePath(Session::databaseFileName(DataAlias))));
    // The IP text stays "IP: " with nothing after it when no address is found.
    findChild<QLabel *>(QStringLiteral("Label9"))->setText(QStringLiteral("IP: ") + LocalIpAddress());
}

// Resolves the local host name and takes the last IPv4 address in its list. If that address is a
// loopback, the last non-loopback IPv4 address of the interfaces is used instead, when there is
// one. A failed lookup, or a name with no IPv4 address, gives an empty text.
QString THlavniForm::LocalIpAddress()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    if (info.error() != QHostInfo::NoError)
        return {};
    QString last;
    bool loopback = true;
    for (const QHostAddress &a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            last = a.toString();
            loopback = a.isLoopback();
        }
    if (last.isEmpty())
        return {};
    if (loopback) {
        // A host name that resolves to the loopback (127.0.1.1 on Debian) says nothing about the
        // workstation on the network; its interfaces do.
        QString network;
        for (const QHostAddress &a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                network = a.toString();
        if (!network.isEmpty())
            return network;
    }
    return last;
}

void THlavniForm::ShowOrganisation()
{
    QString name;
    // An inactive or empty table leaves Label2 empty.
    if (m_dm && m_dm->PodnikTable.isActive() && !m_dm->PodnikTable.isEmpty())
        name = m_dm->PodnikTable.fieldByName(QStringLiteral("Podnik")).asString();
    findChild<QLabel *>(QStringLiteral("Label2"))->setText(name);
}

void THlavniForm::StartWork()
{
    // The paths are shown and the tables opened before the login, so the login window works on
    // open tables.
    ShowPaths();
    m_dm->OpenTables();
    m_status->setProgramPath(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize();
    findChild<QLabel *>(QStringLiteral("Label6"))
        ->setText(QStringLiteral("Rozlišení: %1x%2").arg(size.width()).arg(size.height()));
    ShowOrganisation();

    {
        // The scope ends the login window's life before the work continues.
        TPassForm pass(m_session, m_ui, this);
        runModal(pass);
        LoggedIn = pass.loggedIn();
        if (LoggedIn) {
            // Kept so that the logout finds this run's own log record.
            m_loginKey = pass.record().key;
            AccessLevel::setLoginLevel(*m_dm, pass.record().levelCode);
            // Without a user filter, Label7 keeps its "-".
            if (!pass.record().userFilter.isEmpty()) {
                UserFilter = pass.record().userFilter;
                findChild<QLabel *>(QStringLiteral("Label7"))->setText(UserFilter);
            }
        }
    }

    // PARAM is opened even after a failed login, before the window closes.
    m_dm->ParamTable.open();
    if (!LoggedIn) {
        close();
        return;
    }
    // The login wrote PARAM through its own table: the module's shows what it wrote.
    m_dm->ParamTable.refresh();
    // At view-only level, the tables are reopened read-only and the whole "Export/Import" menu
    // (its generated name "ExportImport1") is disabled.
    if (AccessLevel::isViewOnly(AccessLevel::codeText(*m_dm))) {
        m_dm->CloseTables();
        m_dm->SetReadOnlyTables();
        m_dm->OpenTables();
        findChild<QMenu *>(QStringLiteral("ExportImport1"))->menuAction()->setEnabled(false);
    }
    // The items that depend on the level of the login.
    for (auto it = m_commands.cbegin(); it != m_commands.cend(); ++it)
        if (it->action->text() == QLatin1String("Oprava dat - protokolu"))
            updateItem(it.key());
    // Emitted only after a successful login.
    emit started();
}

// ---------------------------------------------------------------------------------------------------
// exit

void THlavniForm::closeEvent(QCloseEvent *event)
{
    exitSequence();
    // The close is always accepted, whatever the exit sequence met.
    event->accept();
}

void THlavniForm::exitSequence()
{
    // m_exited makes the logout and the closing of the tables happen once, however many closes
    // arrive.
    if (m_exited)
        return;
    m_exited = true;
    // Nothing is written when the aliases are missing or the start never created the data module.
    if (!StartUp::aliasesExist(m_session) || !m_dm)
        return;
    try {
        if (LoggedIn) {
            Table &param = m_dm->ParamTable;
            // Closing, reopening and refreshing re-read PARAM from the database before its Klic is
            // used.
            param.close();
            param.open();
            param.refresh();
            // This run's own key: another run on the same workstation may have written PARAM since.
            QString key = m_loginKey;
            // PARAM's Klic is the fallback only when this run kept no key of its own.
            if (key.isEmpty() && !param.isEmpty())
                key = param.fieldByName(QStringLiteral("Klic")).asString();
            // A false result (no key, or no such record) is ignored.
            Login::recordLogout(m_dm->UzivatelTable, key);
        }
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
    }
    // In a separate try, so the tables are closed even when the logout failed.
    try {
        m_dm->CloseTables();
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
    }
}

bool THlavniForm::eventFilter(QObject *watched, QEvent *event)
{
    // A release on the data path or on the phone runs "Sovnastaven1", the name generated for
    // "Síťová nastavení", which still goes through that item's administrator gate. The event is
    // then consumed.
    if (event->type() == QEvent::MouseButtonRelease && (watched->objectName() == QLatin1String("Label5") ||
                                                        watched->objectName() == QLatin1String("Label11"))) {
        runCommand(QStringLiteral("Sovnastaven1"));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace lerk
