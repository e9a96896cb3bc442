#pragma once

#include "CodePage.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace lerk {

class Session;
class TDataModule1;
class Ui;

// The takeover of the DOS version's dBase files: four groups (centres; defect types; districts and road
// sections; protocols and defects), each replacing the whole content of its target tables in one
// transaction, and the full import of all four. Files are found in the directory without regard to the
// case of their names. Refusals and messages go through the data module's Ui; a run returns false when
// it was refused. Engine failures are thrown; the group that failed leaves its tables as they were, and
// the data-module tables it closed are open again in every outcome.
class DosImport
{
public:
    enum class Group { Centres = 1, DefectTypes = 2, Districts = 3, Protocols = 4 };
    using Gauge = std::function<void(int step)>;

    explicit DosImport(TDataModule1 &dm);

    // The code page of files whose header does not name one; read with the files of this run.
    void setFallbackCodePage(CodePage page);
    CodePage fallbackCodePage() const { return m_fallback; }

    // The files of a group in the order they are checked, e.g. {"Okruh.DBF", "Silnice.DBF"}.
    static QStringList files(Group group);
    // The six files in the order the full import checks them.
    static QStringList allFiles();
    // The message a group shows when it is done.
    static QString doneMessage(Group group);
    static const QString FullDoneMessage;

    bool importGroup(const QString &dir, Group group);
    bool importAll(const QString &dir, const Gauge &gauge = {});

    // The files present in dir that do not name their code page (empty when all do or none is there).
    static QStringList filesWithoutCodePage(const QString &dir);

    // The code page chosen last on this workstation for files that name none (CP852 at first).
    static CodePage rememberedCodePage(const Session &session);
    static void rememberCodePage(const Session &session, CodePage page);

private:
    bool checkFiles(const QString &dir, const QStringList &names);
    // Reads each file whole as its statement will, so that a damaged file, a value of the wrong type or
    // a missing column stops the run before anything is replaced. Throws EngineError naming the file.
    void checkReadable(const QString &dir, const QStringList &names) const;
    QString pathOf(const QString &dir, const QString &name) const;
    // Runs one group's statements in a transaction with its data-module tables closed; step is called
    // between the parts of the group (1 after the first part, 2 at the end).
    void runGroup(const QString &dir, Group group, const std::function<void(int part)> &step = {});
    void recomputeRoadDesignations();

    TDataModule1 &m_dm;
    Session &m_session;
    Ui &m_ui;
    CodePage m_fallback = CodePage::Cp852;
};

} // namespace lerk
