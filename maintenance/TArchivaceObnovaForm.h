#pragma once

#include "DataArchive.h"

#include <QDialog>
#include <QPointer>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeView;

namespace lerk {

class Session;
class TDataModule1;
class Ui;

// "Archivace a obnova dat - adresář data": the shared data directory into a zip archive and back.
// Every user archives; restoring needs access level 2.
class TArchivaceObnovaForm : public QDialog
{
    Q_OBJECT
public:
    // mainWindow: the window whose bounds this one takes at creation (may be null).
    TArchivaceObnovaForm(TDataModule1 &dm, Ui &ui, QWidget *mainWindow = nullptr);
    ~TArchivaceObnovaForm() override;

    QString dataDirectory() const { return m_dataDir; }

    // --- the window's steps (public so that tests run what a click runs)
    void FormCreate();
    void FormActivate();
    void BitBtn1Click();
    void BitBtn2Click();
    // Each returns the number of files archived / restored (0 when nothing was done).
    int btnCompressClick();
    int btnExtractClick();

    // --- controls, by their names
    QLineEdit *Edit1 = nullptr;
    QToolButton *BitBtn1 = nullptr;
    QPushButton *btnCompress = nullptr;
    QLineEdit *Edit3 = nullptr;
    QToolButton *BitBtn2 = nullptr;
    QPushButton *btnExtract = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *BitBtn3 = nullptr;
    QTreeView *DirectoryListBox1 = nullptr;
    QListView *FileListBox1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showDirectory(const QString &dir);
    void setRunning(bool running);
    ArchiveProgressRule progressRule();
    // The program's database that a restore put in place as a new file while our connection holds the
    // old one; empty when there is none.
    QString staleDatabase(const DataArchive::Result &result) const;

    TDataModule1 &m_dm;
    Session &m_session;
    Ui &m_ui;
    QPointer<QWidget> m_mainWindow;
    QString m_dataDir;
    bool m_running = false;
    QFileSystemModel *m_dirs = nullptr;
    QFileSystemModel *m_files = nullptr;
};

} // namespace lerk
