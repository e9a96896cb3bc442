/*
 * Builds the archive-and-restore dialog: a row for the archive target, a row for the restore
 * source, a label naming the data directory, a directory tree and file list that only display
 * files, and a progress bar. Each showing reads the directory of DataAlias from the session into
 * m_dataDir, and both runs use that directory, whatever is selected in the tree. A run disables
 * the controls through setRunning, moves the bar through a progress rule, and reports its
 * DataArchive::Result through Ui. A restore closes the tables first and ReopenTables opens them
 * again on every later return. The exception is a restore that replaced a database the session
 * still holds open: then the tables stay closed and read-only.
 */
#include "TArchivaceObnovaForm.h"

#include "AccessLevel.h"
#include "Clock.h"
#include "DefaultAliases.h"
#include "EngineError.h"
#include "Session.h"
#include "TDataModule1.h"
#include "Ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace lerk {

namespace {

// Shown when the alias is missing at a showing. It is also the archive error when m_dataDir is
// still empty, because no showing has found the alias.
const QString MissingAliasText = QStringLiteral("Alias DEVARERU není vytvořen");

// Builds a directory-icon tool button with the given object name and tooltip. parent must not be
// null, since its style supplies the icon.
QToolButton *chooser(QWidget *parent, const char *name, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
    return b;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QString &hint,
                    QStyle::StandardPixmap icon)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    // With autoDefault off, Enter in a path field does not press one of these buttons and start a
    // run.
    b->setAutoDefault(false);
    return b;
}

// Runs the closing step of a restore however the run ends, unless the tables must stay closed.
struct ReopenTables
{
    TDataModule1 &dm;
    bool reopen = true;
    ~ReopenTables()
    {
        if (!reopen)
            return;
        // Every failure is dropped here. This destructor may run while another exception unwinds
        // the stack, and a throw from it would then end the program.
        try {
            dm.OpenTables();
            if (dm.SilniceVTable.isActive())
                dm.SilniceVTable.refresh();
        } catch (...) {
        }
    }
};

// The label reads "*.ZIP", but both cases are listed, since file names here are case-sensitive.
const QString ZipFilter = QStringLiteral("*.ZIP (*.ZIP *.zip)");

QString restartText(const QString &fileName)
{
    return QStringLiteral("Databáze \"%1\" byla obnovena jako nový soubor, ale program má otevřen ten "
                          "původní. Tabulky zůstanou zavřené a nelze do nich zapisovat: ukončete program a "
                          "spusťte jej znovu.")
        .arg(fileName);
}

} // namespace

// Both path fields start at LERK.zip in the home directory. FormActivate replaces Edit1's text at
// each showing; Edit3 keeps whatever was last chosen.
TArchivaceObnovaForm::TArchivaceObnovaForm(TDataModule1 &dm, Ui &ui, QWidget *mainWindow)
    : QDialog(mainWindow), m_dm(dm), m_session(dm.session()), m_ui(ui), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("TArchivaceObnovaForm"));
    setWindowTitle(QStringLiteral("Archivace a obnova dat - adresář data"));
    setProperty("helpContext", 5210);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto *grid = new QGridLayout;
    auto *archiveLabel = new QLabel(QStringLiteral("Archivovat do:"), this);
    // The drive of the other platform means nothing here: the home directory stands where "C:\" stood.
    Edit1 = new QLineEdit(QDir::home().filePath(QStringLiteral("LERK.zip")), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    archiveLabel->setBuddy(Edit1);
    BitBtn1 = chooser(this, "BitBtn1", QStringLiteral("Výběr cesty a názvu souboru pro archivaci"));
    btnCompress = button(this, "btnCompress", QStringLiteral("&Archivovat"),
                         QStringLiteral("Zahájení archivace"), QStyle::SP_DialogSaveButton);
    grid->addWidget(archiveLabel, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(BitBtn1, 0, 2);
    grid->addWidget(btnCompress, 0, 3);

    auto *restoreLabel = new QLabel(QStringLiteral("Obnovit z:"), this);
    Edit3 = new QLineEdit(QDir::home().filePath(QStringLiteral("LERK.zip")), this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setToolTip(QStringLiteral("Cesta a název souboru pro obnovu dat"));
    restoreLabel->setBuddy(Edit3);
    BitBtn2 = chooser(this, "BitBtn2", QStringLiteral("Výběr cesty a názvu souboru pro obnovu"));
    btnExtract = button(this, "btnExtract", QStringLiteral("&Obnovit"), QStringLiteral("Zahájení obnovy dat"),
                        QStyle::SP_BrowserReload);
    grid->addWidget(restoreLabel, 1, 0);
    grid->addWidget(Edit3, 1, 1);
    grid->addWidget(BitBtn2, 1, 2);
    grid->addWidget(btnExtract, 1, 3);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    BitBtn3 = button(this, "BitBtn3", QStringLiteral("&Zavřít"), QStringLiteral("Zavřít formulář"),
                     QStyle::SP_DialogCloseButton);
    grid->addWidget(Label2, 2, 0, 1, 3);
    grid->addWidget(BitBtn3, 2, 3);
    // Column 1 holds the path fields and the directory label, and it takes all the spare width.
    grid->setColumnStretch(1, 1);

    // The tree and the list only show the files; the runs always work on the data directory.
    m_dirs = new QFileSystemModel(this);
    // Only directories and drives appear in the tree. The tree is rooted at the filesystem root,
    // so FormActivate can select the data directory wherever it lies.
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_dirs->setRootPath(QDir::rootPath());
    DirectoryListBox1 = new QTreeView(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setToolTip(QStringLiteral("Cesta k datům"));
    DirectoryListBox1->setModel(m_dirs);
    // Only the name column stays; the model's further columns (size, type, date) are hidden.
    for (int c = 1; c < m_dirs->columnCount(); ++c)
        DirectoryListBox1->hideColumn(c);
    DirectoryListBox1->header()->hide();

    m_files = new QFileSystemModel(this);
    // Hidden files are listed as well, so dot-files in a directory show up.
    m_files->setFilter(QDir::Files | QDir::Hidden | QDir::System);
    FileListBox1 = new QListView(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setToolTip(QStringLiteral("Seznam archivovaných souborů"));
    FileListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileListBox1->setModel(m_files);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(DirectoryListBox1);
    split->addWidget(FileListBox1);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar's range equals the rule's Maximum, so every position the rule reports maps straight
    // onto the bar.
    ProgressBar1->setRange(0, ArchiveProgressRule::Maximum);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(split, 1);
    layout->addWidget(ProgressBar1);

    // Picking a directory in the tree only changes what the list shows; m_dataDir stays as it is.
    connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { showDirectory(m_dirs->filePath(current)); });
    connect(BitBtn1, &QToolButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QToolButton::clicked, this, [this] { BitBtn2Click(); });
    connect(btnCompress, &QPushButton::clicked, this, [this] { btnCompressClick(); });
    connect(btnExtract, &QPushButton::clicked, this, [this] { btnExtractClick(); });
    // Close goes through reject and so through done, which refuses while a run is going.
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

TArchivaceObnovaForm::~TArchivaceObnovaForm() = default;

// Takes the main window's position and width, with 30 pixels less height. For example, 0,0
// 1024×768 becomes 0,0 1024×738. A view-only access level turns restoring off, and setRunning
// later preserves that state.
void TArchivaceObnovaForm::FormCreate()
{
    if (m_mainWindow) {
        const QRect main = m_mainWindow->geometry();
        setGeometry(main.left(), main.top(), main.width(), main.height() - 30);
    }
    if (AccessLevel::isViewOnly(AccessLevel::codeText(m_dm)))
        btnExtract->setEnabled(false);
}

void TArchivaceObnovaForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // At each showing, not at each activation: the window's own dialogs would otherwise put the proposed
    // name back over the one just chosen in them.
    FormActivate();
}

void TArchivaceObnovaForm::FormActivate()
{
    // When the alias is missing, the person is told and nothing else changes. m_dataDir keeps its
    // earlier value, which is empty at the first showing.
    if (!m_session.aliases().exists(DataAlias)) {
        m_ui.information(MissingAliasText);
        return;
    }
    m_dataDir = m_session.aliases().path(DataAlias);
    Label2->setText(QStringLiteral(" z/do ") + m_dataDir);
    // The index is invalid when the path does not exist. The tree's selection is then left alone,
    // but the list is still pointed at the directory.
    const QModelIndex at = m_dirs->index(m_dataDir);
    if (at.isValid()) {
        DirectoryListBox1->setCurrentIndex(at);
        DirectoryListBox1->scrollTo(at);
    }
    showDirectory(m_dataDir);
    // The proposed name is built from today's date and the home directory. It overwrites whatever
    // the field held before.
    Edit1->setText(DataArchive::proposedName(Clock::today(), QDir::homePath()));
}

void TArchivaceObnovaForm::showDirectory(const QString &dir)
{
    // setRootPath starts watching dir and returns its index, which becomes the list's root.
    FileListBox1->setRootIndex(m_files->setRootPath(dir));
}

void TArchivaceObnovaForm::BitBtn1Click()
{
    // The chooser starts in the directory of the current text. An empty answer (nothing chosen)
    // keeps the text.
    const QString chosen = m_ui.chooseOpenFile(QStringLiteral("Archivovat do souboru ?"),
                                               QFileInfo(Edit1->text()).absolutePath(), ZipFilter);
    if (!chosen.isEmpty())
        Edit1->setText(chosen);
}

void TArchivaceObnovaForm::BitBtn2Click()
{
    const QString chosen = m_ui.chooseOpenFile(QString(), QFileInfo(Edit3->text()).absolutePath(), ZipFilter);
    if (!chosen.isEmpty())
        Edit3->setText(chosen);
}

void TArchivaceObnovaForm::done(int result)
{
    // Closing in the middle of a run would leave the tables closed and the archive half written.
    if (!m_running)
        QDialog::done(result);
}

// Disables every control that could start another run or close the window. btnExtract's state is
// saved in a dynamic property when running turns on and restored when it turns off. Calls must
// therefore pair true with false: a false with no earlier true reads an unset property, which
// gives false and leaves restoring disabled.
void TArchivaceObnovaForm::setRunning(bool running)
{
    m_running = running;
    for (QWidget *w : std::initializer_list<QWidget *>{btnCompress, BitBtn1, BitBtn2, BitBtn3, Edit1, Edit3})
        w->setEnabled(!running);
    if (running)
        btnExtract->setProperty("enabledBefore", btnExtract->isEnabled());
    btnExtract->setEnabled(running ? false : btnExtract->property("enabledBefore").toBool());
}

ArchiveProgressRule TArchivaceObnovaForm::progressRule()
{
    ArchiveProgressRule rule;
    rule.onChange = [this](int position) {
        ProgressBar1->setValue(position);
        // Repaints and keeps the window answering while the archiver works; the buttons are off.
        QCoreApplication::processEvents();
    };
    return rule;
}

// If the target exists and the person answers No, the method returns 0 before anything runs.
// Otherwise it archives m_dataDir into the named file. Success is judged by the count alone: a
// positive count gives the count message. A zero count shows the error text, if there is one, and
// then the generic error.
int TArchivaceObnovaForm::btnCompressClick()
{
    const QString name = Edit1->text();
    DataArchive::Result result;
    {
        // The busy scope covers the question and the run, and it ends before any result message is
        // shown.
        BusyScope busy(m_ui);
        // On Yes the old archive stays until the new one is written whole and checked, and then gives way
        // to it (DataArchive::archive); a failed run leaves it as it was.
        if (QFileInfo::exists(name) && !m_ui.question(DataArchive::Text::existsQuestion(name)))
            return 0;
        setRunning(true);
        ArchiveProgressRule rule = progressRule();
        // An empty data directory gives a zero count with MissingAliasText as the error, so the
        // person sees that text and then the generic error.
        if (m_dataDir.isEmpty())
            result.error = MissingAliasText;
        else
            result = DataArchive::archive(m_dataDir, name, &rule);
        setRunning(false);
    }
    if (result.count > 0) {
        m_ui.information(DataArchive::Text::archived(name, result.count));
    } else {
        if (!result.error.isEmpty())
            m_ui.warning(result.error);
        m_ui.information(DataArchive::Text::ArchiveError);
    }
    // Runs after every archive attempt that got past the question, whatever its outcome. A failure
    // to open is only shown.
    try {
        m_dm.OpenTables();
    } catch (const EngineError &e) {
        m_ui.error(e.message());
    }
    return result.count;
}

// Checks DataAlias first, then LocalAlias. It returns the first database file that the restore
// wrote as new, whose alias the session holds open, and whose alias points at the data directory.
// Both paths are compared in canonical form, so links and trailing separators do not matter.
QString TArchivaceObnovaForm::staleDatabase(const DataArchive::Result &result) const
{
    const QString dir = QFileInfo(m_dataDir).canonicalFilePath();
    for (const QString &alias : {DataAlias, LocalAlias}) {
        const QString file = Session::databaseFileName(alias);
        if (result.newFiles.contains(file) && m_session.isOpen(alias) &&
            QFileInfo(m_session.aliases().path(alias)).canonicalFilePath() == dir)
            return file;
    }
    return {};
}

// The order of steps matters: the file check and the confirmation come before anything is touched.
// Then the tables are closed, the guard is made, the directory is normalised and entered, the
// restore runs and is reported, and last comes the check for a replaced open database.
int TArchivaceObnovaForm::btnExtractClick()
{
    const QString name = Edit3->text();
    if (!QFileInfo(name).isFile()) {
        m_ui.information(DataArchive::Text::missingRestoreFile(name));
        return 0;
    }
    if (!m_ui.question(DataArchive::Text::OtherWorkstations + QStringLiteral("\rPokračovat v obnově dat ?")))
        return 0;
    m_dm.CloseTables();
    // Created right after closing, so every return below, an exception included, reopens the
    // tables unless the guard is switched off.
    ReopenTables reopen{m_dm};
    // Strips trailing separators but never the last character, so "/" stays "/". For example,
    // "/srv/data//" becomes "/srv/data". The change stays in m_dataDir for staleDatabase and for
    // later runs.
    while (m_dataDir.size() > 1 &&
           (m_dataDir.endsWith(QLatin1Char('/')) || m_dataDir.endsWith(QLatin1Char('\\'))))
        m_dataDir.chop(1);
    const QString canonical = QFileInfo(m_dataDir).canonicalFilePath();
    // Nothing is restored unless the directory exists, can be entered, and the process's current
    // directory then equals its canonical path. On refusal the method returns 0, and the guard
    // still reopens the tables.
    if (m_dataDir.isEmpty() || canonical.isEmpty() || !QDir::setCurrent(m_dataDir) ||
        QDir::currentPath() != canonical) {
        m_ui.information(QStringLiteral("Error selecting dir: ") + m_dataDir);
        return 0;
    }
    DataArchive::Result result;
    {
        BusyScope busy(m_ui);
        setRunning(true);
        ArchiveProgressRule rule = progressRule();
        result = DataArchive::restore(name, m_dataDir, &rule);
        setRunning(false);
    }
    // Messages follow a fixed order: refused entries, the error, the zero-count notice, and then
    // the count, which is shown even when it is 0.
    if (!result.refused.isEmpty())
        m_ui.warning(DataArchive::Text::refusedEntries(result.refused));
    if (!result.error.isEmpty())
        m_ui.warning(result.error);
    if (result.count == 0)
        m_ui.information(DataArchive::Text::RestoreError);
    m_ui.information(DataArchive::Text::restoredCount(result.count));
    if (const QString stale = staleDatabase(result); !stale.isEmpty()) {
        // Our connection still holds the replaced file: whatever the tables stored now would go into a
        // file that is no longer the register. They stay closed, and read-only should anything open them.
        reopen.reopen = false;
        m_dm.SetReadOnlyTables();
        m_ui.warning(restartText(stale));
    }
    return result.count;
}

} // namespace lerk
