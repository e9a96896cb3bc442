// The network settings window: both directory boxes with their folder choosers, "&Nastavit" with its
// checks, messages and the restart message, the alias configuration it leaves behind and what the
// next start of the program makes of it; the level-3 gate of the menu item and of the two labels.
#include "AliasConfig.h"
#include "DataPaths.h"
#include "DirectoryEdit.h"
#include "TSitForm.h"
#include "UserWindowsFixture.h"

#include <QFile>
#include <QToolButton>

using namespace lerk;
using namespace lerk::test;

namespace {

const QString Item = QStringLiteral("Sovnastaven1");
const QString Refusal = QStringLiteral("Nemáte oprávnění - kontaktujte Adminidtrátora /kód 3/ !");

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of one alias's section in the configuration file, blank lines left out.
QStringList sectionLines(const QString &path, const QString &alias)
{
    QStringList out;
    bool inside = false;
    for (const QString &raw : QString::fromUtf8(fileBytes(path)).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inside = line.compare(QLatin1Char('[') + alias + QLatin1Char(']'), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inside && !line.isEmpty())
            out << line;
    }
    return out;
}

// Notes where each folder chooser starts.
class ChooserUi : public ScriptedUi
{
public:
    QString chooseDirectory(const QString &title, const QString &startDir) override
    {
        starts << title + QLatin1Char('|') + startDir;
        return ScriptedUi::chooseDirectory(title, startDir);
    }
    QStringList starts;
};

} // namespace

class TestDataPaths : public QObject
{
    Q_OBJECT

    UserWindowsFixture f;

    QString root() const { return f.dir->path(); }
    QString configFile() const { return f.session->aliases().filePath(); }
    QString dataDir() const { return root() + QStringLiteral("/data"); }
    QString localDir() const { return root() + QStringLiteral("/dataLO"); }

    void startAs(int level)
    {
        f.setUpUsers({{QStringLiteral("Karel"), QStringLiteral("k"), level, {}}});
        // What start-up would have saved: the test's aliases are in the file as well as in the session.
        f.session->aliases().save();
        f.startWithWindows(AppFixture::choosing(QStringLiteral("Karel"), QStringLiteral("k")));
    }

    // Runs the command; in the window the shared box gets `shared` typed (unless null), the local box
    // `local` through its folder chooser (unless null), then "&Nastavit" is clicked.
    void setDirectories(const QString &shared, const QString &local)
    {
        f.script = [shared, local, this](QDialog &d) {
            auto &w = static_cast<TSitForm &>(d);
            if (!shared.isNull()) {
                QLineEdit *box = w.DirectoryEdit1->lineEdit();
                box->setFocus();
                box->selectAll();
                press(box, Qt::Key_Delete);
                // A line break cannot be typed into the box, but a dropped or pasted name may hold one.
                if (shared.contains(QLatin1Char('\n')))
                    box->setText(shared);
                else
                    type(box, shared);
            }
            if (!local.isNull()) {
                f.ui.paths << local;
                QTest::mouseClick(w.DirectoryEdit2->browseButton(), Qt::LeftButton);
            }
            QTest::mouseClick(w.Button1, Qt::LeftButton);
        };
        f.ui.clear();
        f.ui.beeps = 0;
        QVERIFY(f.main->runCommand(Item));
        QCOMPARE(f.opened, QStringList{"TSitForm"});
    }

private slots:
    void cleanup()
    {
        f.script = {};
        f.opened.clear();
        f.tearDownApp();
    }

    void gate_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("how");
        QTest::newRow("level 2, menu") << 2 << "menu";
        QTest::newRow("level 2, path label") << 2 << "Label5";
        QTest::newRow("level 2, telephone label") << 2 << "Label11";
        QTest::newRow("level 3, menu") << 3 << "menu";
        QTest::newRow("level 3, path label") << 3 << "Label5";
        QTest::newRow("level 3, telephone label") << 3 << "Label11";
    }
    void gate()
    {
        QFETCH(int, level);
        QFETCH(QString, how);
        startAs(level);
        const QByteArray before = fileBytes(configFile());
        f.ui.clear();
        if (how == QLatin1String("menu"))
            f.main->menuItem(Item)->trigger();
        else
            QTest::mouseClick(f.main->findChild<QLabel *>(how), Qt::LeftButton);
        QCOMPARE(f.opened, level == 3 ? QStringList{"TSitForm"} : QStringList());
        QCOMPARE(f.ui.texts(), level == 3 ? QStringList() : QStringList{Refusal});
        QCOMPARE(fileBytes(configFile()), before);
        QVERIFY(!SitForm);
    }

    // The boxes show both directories; the local one takes no typing, only its chooser.
    void boxesAndChoosers()
    {
        f.setUp();
        f.session->aliases().save();
        ChooserUi ui;
        QTemporaryDir other;
        TSitForm w(*f.dm, *f.session, ui);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Síťová nastavení - nastavení cesty "));
        QCOMPARE(w.DirectoryEdit1->text(), QDir::toNativeSeparators(dataDir()));
        QCOMPARE(w.DirectoryEdit2->text(), QDir::toNativeSeparators(localDir()));
        QCOMPARE(w.DirectoryEdit1->toolTip(),
                 QStringLiteral("Síťový adresář např. C:\\ZerAvaz2004\\DATALO  "));

        w.DirectoryEdit2->lineEdit()->setFocus();
        type(w.DirectoryEdit2->lineEdit(), QStringLiteral("/jinam"));
        QCOMPARE(w.DirectoryEdit2->text(), QDir::toNativeSeparators(localDir()));
        QVERIFY(!w.DirectoryEdit2->acceptDrops());
        QVERIFY(w.DirectoryEdit1->acceptDrops());

        ui.paths << other.path() << QString();
        QTest::mouseClick(w.DirectoryEdit2->browseButton(), Qt::LeftButton);
        QCOMPARE(w.DirectoryEdit2->text(), QDir::toNativeSeparators(other.path()));
        // Cancelled: the box keeps what it had.
        QTest::mouseClick(w.DirectoryEdit1->browseButton(), Qt::LeftButton);
        QCOMPARE(w.DirectoryEdit1->text(), QDir::toNativeSeparators(dataDir()));
        QCOMPARE(ui.starts,
                 (QStringList{QStringLiteral("Lokální adresář|") + QDir::toNativeSeparators(localDir()),
                              QStringLiteral("Síťový adresář|") + QDir::toNativeSeparators(dataDir())}));
        QCOMPARE(ui.texts(QStringLiteral("information")), QStringList());
    }

    void sharedDirectoryMissing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("no such directory") << "/nikde/není";
        QTest::newRow("empty") << "";
        QTest::newRow("a file") << "FILE";
        QTest::newRow("blank at the end") << "DIR ";
        QTest::newRow("line break") << "DIR\nx";
    }
    // Nothing changes: the configuration file is as it was, no restart message.
    void sharedDirectoryMissing()
    {
        QFETCH(QString, typed);
        startAs(3);
        QString shared = typed;
        shared.replace(QStringLiteral("FILE"), f.session->database(DataAlias).filePath());
        shared.replace(QStringLiteral("DIR"), localDir());
        const QByteArray before = fileBytes(configFile());
        setDirectories(shared, QString());
        QCOMPARE(f.ui.texts(), QStringList{QStringLiteral("  Adresář    \"") + shared +
                                           QStringLiteral("\"   neexistuje !")});
        QCOMPARE(f.ui.beeps, 0);
        QCOMPARE(fileBytes(configFile()), before);
        QVERIFY(f.main->dataModule()->OSTable.isActive());
    }

    // The shared alias is changed and stays so; the local one stays as it was; both messages.
    void localDirectoryMissing()
    {
        startAs(3);
        QTemporaryDir shared;
        QTemporaryDir gone;
        const QString goneDir = gone.path();
        f.script = [&](QDialog &d) {
            auto &w = static_cast<TSitForm &>(d);
            w.DirectoryEdit1->lineEdit()->setText(shared.path());
            f.ui.paths << goneDir;
            QTest::mouseClick(w.DirectoryEdit2->browseButton(), Qt::LeftButton);
            // The folder vanishes between choosing it and applying it.
            QVERIFY(gone.remove());
            QTest::mouseClick(w.Button1, Qt::LeftButton);
        };
        f.ui.clear();
        f.main->runCommand(Item);
        QCOMPARE(f.ui.texts(QStringLiteral("directory")), QStringList{"Lokální adresář"});
        QCOMPARE(f.ui.texts(QStringLiteral("information")),
                 (QStringList{QStringLiteral("Adresář    ") + QDir::toNativeSeparators(goneDir) +
                                  QStringLiteral("    neexistuje !"),
                              DataPaths::RestartText}));
        QCOMPARE(f.ui.beeps, 1);
        QCOMPARE(sectionLines(configFile(), DataAlias),
                 (QStringList{QStringLiteral("PATH=") + shared.path(), QStringLiteral("DRIVER=SQLITE")}));
        QCOMPARE(sectionLines(configFile(), LocalAlias),
                 (QStringList{QStringLiteral("PATH=") + localDir(), QStringLiteral("DRIVER=SQLITE")}));
        QVERIFY(f.main->dataModule()->OSTable.isActive());
    }

    // Both aliases get a single PATH= line (other parameters go); the running program keeps its
    // directories until the restart, after which the main window shows the new ones.
    void bothDirectoriesSetForTheNextStart()
    {
        f.setUpUsers({{QStringLiteral("Karel"), QStringLiteral("k"), 3, {}}});
        f.session->aliases().modify(DataAlias,
                                    {QStringLiteral("PATH=") + dataDir(), QStringLiteral("LANGDRIVER=x"),
                                     QStringLiteral("ENABLE BCD=FALSE")});
        f.session->aliases().save();
        f.startWithWindows(AppFixture::choosing(QStringLiteral("Karel"), QStringLiteral("k")));
        const QString label5 = f.labelText("Label5");
        QTemporaryDir newShared;
        QTemporaryDir newLocal;
        setDirectories(newShared.path(), newLocal.path());
        QCOMPARE(f.ui.texts(QStringLiteral("information")), QStringList{DataPaths::RestartText});
        QCOMPARE(f.ui.texts(QStringLiteral("error")), QStringList());
        QCOMPARE(f.ui.beeps, 1);
        QCOMPARE(f.ui.busyDepth, 0);
        QCOMPARE(sectionLines(configFile(), DataAlias),
                 (QStringList{QStringLiteral("PATH=") + newShared.path(), QStringLiteral("DRIVER=SQLITE")}));
        QCOMPARE(sectionLines(configFile(), LocalAlias),
                 (QStringList{QStringLiteral("PATH=") + newLocal.path(), QStringLiteral("DRIVER=SQLITE")}));
        // This run goes on with the old directories.
        QCOMPARE(f.labelText("Label5"), label5);
        QCOMPARE(f.session->aliases().path(DataAlias), dataDir());
        QVERIFY(f.main->dataModule()->OSTable.isActive());
        f.insert(QStringLiteral("Os"), {QStringLiteral("OS"), QStringLiteral("STREDISKO")},
                 {{"01", "Jihlava"}});
        f.main->dataModule()->OSTable.refresh();
        QCOMPARE(f.main->dataModule()->OSTable.recordCount(), 1);
        // The window opened again shows what the configuration holds now.
        f.script = [&](QDialog &d) {
            auto &w = static_cast<TSitForm &>(d);
            QCOMPARE(w.DirectoryEdit1->text(), QDir::toNativeSeparators(newShared.path()));
            QCOMPARE(w.DirectoryEdit2->text(), QDir::toNativeSeparators(newLocal.path()));
        };
        f.opened.clear();
        f.main->runCommand(Item);

        // The restart: a new session reads the file; the new shared directory gets empty tables, so only
        // the service password logs in.
        f.main->close();
        f.main.reset();
        f.dm.reset();
        const QString configDir = f.session->aliases().configDir();
        f.session = std::make_unique<Session>(configDir);
        f.start(AppFixture::typing(QStringLiteral("83")));
        QVERIFY(f.main->LoggedIn);
        QCOMPARE(f.labelText("Label5"),
                 QStringLiteral("Data - ") + QDir::toNativeSeparators(newShared.path()));
        QCOMPARE(f.labelText("Label10"),
                 QStringLiteral("DataLO - ") + QDir::toNativeSeparators(newLocal.path()));
        QVERIFY(QFileInfo::exists(newLocal.filePath(Session::databaseFileName(LocalAlias))));
    }

    // A relative directory is stored as the absolute one it was checked as.
    void relativeDirectoryStoredAbsolute()
    {
        startAs(3);
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("sdilena")));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        setDirectories(QStringLiteral("sdilena"), QString());
        QDir::setCurrent(previous);
        QCOMPARE(f.ui.texts(QStringLiteral("information")), QStringList{DataPaths::RestartText});
        QCOMPARE(f.ui.texts(QStringLiteral("error")), QStringList());
        QCOMPARE(sectionLines(configFile(), DataAlias).value(0),
                 QStringLiteral("PATH=") + work.path() + QStringLiteral("/sdilena"));
        QCOMPARE(AliasConfig(f.session->aliases().configDir()).path(DataAlias),
                 work.path() + QStringLiteral("/sdilena"));
    }

    // A configuration file damaged meanwhile is not overwritten: its error, no restart message.
    void damagedConfigurationKept()
    {
        startAs(3);
        {
            QFile file(configFile());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("[DevaReru\nPATH=/x\n");
        }
        const QByteArray before = fileBytes(configFile());
        QTemporaryDir shared;
        f.script = [&](QDialog &d) {
            auto &w = static_cast<TSitForm &>(d);
            // It could not read the file at opening: the session's directories are shown.
            QCOMPARE(w.DirectoryEdit1->text(), QDir::toNativeSeparators(dataDir()));
            w.DirectoryEdit1->lineEdit()->setText(shared.path());
            f.ui.clear();
            QTest::mouseClick(w.Button1, Qt::LeftButton);
        };
        f.main->runCommand(Item);
        const QStringList errors = f.ui.texts(QStringLiteral("error"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QStringLiteral("aliases.ini")), qPrintable(errors.first()));
        QCOMPARE(f.ui.texts(QStringLiteral("information")), QStringList());
        QCOMPARE(f.ui.beeps, 0);
        QCOMPARE(fileBytes(configFile()), before);
        QVERIFY(f.main->dataModule()->OSTable.isActive());
    }

    void usableDirectory_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("usable");
        QTest::newRow("existing") << "DIR" << true;
        QTest::newRow("existing with a slash at the end") << "DIR/" << true;
        QTest::newRow("missing") << "DIR/nic" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank before") << " DIR" << false;
        QTest::newRow("tab after") << "DIR\t" << false;
        QTest::newRow("carriage return") << "DIR\r" << false;
        QTest::newRow("a file") << "DIR/soubor" << false;
    }
    void usableDirectory()
    {
        QFETCH(QString, text);
        QFETCH(bool, usable);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("soubor")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        text.replace(QStringLiteral("DIR"), dir.path());
        QCOMPARE(DataPaths::isUsableDirectory(text), usable);
    }
};

QTEST_MAIN(TestDataPaths)
#include "tst_datapaths.moc"
