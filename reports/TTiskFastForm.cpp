/*
 * Maps each report number to a template file, the name the template uses for its main dataset, and
 * that dataset in the data module. prepareReport looks up the entry, records its dataset as the
 * current main one, checks that the template exists under templateDir, and builds a ReportDocument
 * from the loaded template and reportSources. RunReport hands that document to the previewer.
 * Every failure is reported through Ui and ends in nullptr, so callers only check whether they got
 * a document. The global TiskFastForm points to the latest constructed instance.
 */
#include "TTiskFastForm.h"

#include "EngineError.h"
#include "ReportDocument.h"
#include "ReportPreviewer.h"
#include "ResourceDirs.h"
#include "Session.h"
#include "TDataModule1.h"
#include "Ui.h"

#include <QDir>
#include <QFileInfo>

namespace lerk {

TTiskFastForm *TiskFastForm = nullptr;

TTiskFastForm::TTiskFastForm(TDataModule1 &dataModule, Ui &ui, ReportPreviewer &previewer, QObject *parent)
    : QObject(parent), m_dm(dataModule), m_ui(ui), m_previewer(previewer)
{
    setObjectName(QStringLiteral("TiskFastForm"));
    // A later instance replaces the pointer; the destructor clears it only when it still points to
    // this instance.
    TiskFastForm = this;
}

TTiskFastForm::~TTiskFastForm()
{
    if (TiskFastForm == this)
        TiskFastForm = nullptr;
}

QList<TTiskFastForm::ReportEntry> TTiskFastForm::reports() const
{
    // The list is built anew on each call. Numbers 3 and 6 share SilniceTable, 5 and 7 share
    // ProtokolTable, and 8 to 10 share ZavadyQuery, each with its own template.
    return {
        {1, QStringLiteral("OS.frf"), QStringLiteral("OS"), &m_dm.OSTable},
        {2, QStringLiteral("OKRUH.frf"), QStringLiteral("Okruh"), &m_dm.OkruhTable},
        {3, QStringLiteral("Silnice.frf"), QStringLiteral("Silnice"), &m_dm.SilniceTable},
        {4, QStringLiteral("CZavad.frf"), QStringLiteral("CDruh"), &m_dm.CDruhTable},
        {5, QStringLiteral("HARMONOGRAM.frf"), QStringLiteral("Protokol"), &m_dm.ProtokolTable},
        {6, QStringLiteral("SilniceU.frf"), QStringLiteral("Silnice"), &m_dm.SilniceTable},
        {7, QStringLiteral("Protokol-P.frf"), QStringLiteral("Protokol"), &m_dm.ProtokolTable},
        {8, QStringLiteral("Protokol-A4Q.frf"), QStringLiteral("ZavadyQ"), &m_dm.ZavadyQuery},
        {9, QStringLiteral("Protokol-A3Q.frf"), QStringLiteral("ZavadyQ"), &m_dm.ZavadyQuery},
        {10, QStringLiteral("Zavada-1Q.frf"), QStringLiteral("ZavadyQ"), &m_dm.ZavadyQuery},
    };
}

std::optional<TTiskFastForm::ReportEntry> TTiskFastForm::report(int n) const
{
    // This is a linear search, so with a repeated number the first entry would win.
    for (const ReportEntry &e : reports())
        if (e.number == n)
            return e;
    return std::nullopt;
}

QString TTiskFastForm::templateDir() const
{
    // An empty m_templateDir, which is the starting state, falls back to the program's template
    // directory.
    return m_templateDir.isEmpty() ? ResourceDirs::directory(ResourceDirs::Kind::Templates) : m_templateDir;
}

ReportSources TTiskFastForm::reportSources(const QString &mainName, DataSet *main) const
{
    // The main dataset comes first, then each report dataset of the data module with its own
    // current-record flag, then PARAM as its current record.
    ReportSources sources(m_dm.session().formats());
    sources.setMain(mainName, main);
    for (const TDataModule1::ReportDataSet &r : m_dm.reportDataSets())
        sources.add(r.name, r.dataSet(), r.currentRecordOnly);
    sources.add(QStringLiteral("PARAM"), &m_dm.ParamTable, true);
    // The organisation's name and address head the printed lists.
    sources.add(QStringLiteral("Podnik"), &m_dm.PodnikTable, true);
    // ROK is the set year when it is positive; with reportYear 0 it is the year of sources.now().
    sources.setVariable(QStringLiteral("ROK"),
                        qlonglong(m_reportYear > 0 ? m_reportYear : sources.now().date().year()));
    return sources;
}

std::unique_ptr<ReportDocument> TTiskFastForm::prepareReport(int n)
{
    // 255 returns nullptr without any message, unlike an unknown number.
    if (n == 255)
        return nullptr;
    const std::optional<ReportEntry> entry = report(n);
    if (!entry) {
        m_ui.information(QStringLiteral(" Žádný tisk "));
        return nullptr;
    }
    // The main dataset is recorded before the template check, so frDBDataSet1 returns it even when
    // the template is missing or fails to load.
    m_mainDataSet = entry->dataSet;
    const QString path = QDir(templateDir()).filePath(entry->templateFile);
    if (!QFileInfo::exists(path)) {
        m_ui.error(QStringLiteral("Šablona sestavy nebyla nalezena: %1\nSestavu nelze vytisknout.")
                       .arg(QDir::toNativeSeparators(path)));
        return nullptr;
    }
    try {
        // Both loading the template and building the sources can throw. TemplateError text is
        // always shown; an EngineError is shown only when it is not silent.
        return std::make_unique<ReportDocument>(ReportTemplate::load(path),
                                                reportSources(entry->dataSetName, entry->dataSet));
    } catch (const TemplateError &e) {
        m_ui.error(e.text());
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
    }
    return nullptr;
}

void TTiskFastForm::RunReport(int n)
{
    // The document is owned here and lives until showPreview returns.
    std::unique_ptr<ReportDocument> document = prepareReport(n);
    if (!document)
        return;
    try {
        m_previewer.showPreview(*document);
    } catch (const EngineError &e) {
        // The rows are read while the pages are laid out, so a dataset can still fail here.
        if (!e.isSilent())
            m_ui.error(e.message());
    }
}

} // namespace lerk
