/*
 * Prints one catalogued report to a PDF file without showing anything. runReportCommand reads all
 * options, checks which of them the chosen report number accepts and that values bound for fields
 * fit, and only then opens the tables. It then makes current the district or protocol that the
 * printing windows would, applies any filter, prepares the document, writes the titles into PARAM
 * and exports, putting PARAM back when the export throws. createToolApplication must build the
 * application first, because report needs a QGuiApplication while the other commands get a
 * QCoreApplication.
 */
#include "ReportCommand.h"

#include "DefaultAliases.h"
#include "DistrictSchedule.h"
#include "EngineError.h"
#include "OptionValues.h"
#include "ReportDocument.h"
#include "ReportExport.h"
#include "ReportPreviewer.h"
#include "ScriptedUi.h"
#include "Session.h"
#include "TDataModule1.h"
#include "TTiskFastForm.h"

#include <QDir>
#include <QGuiApplication>

namespace lerk::tool {

namespace {

// An absent option gives an empty string, and an option without a following value throws. Only the
// first occurrence is removed, so a repeated option stays behind and fails the single-argument
// check.
QString takeValue(QStringList &args, const QString &name)
{
    const int at = int(args.indexOf(name));
    if (at < 0)
        return {};
    if (at + 1 >= args.size())
        throw EngineError(ErrorCode::General, QStringLiteral("Volba %1 vyžaduje hodnotu.").arg(name));
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    return value;
}

bool hasOption(const QStringList &args, const QString &name)
{
    return args.contains(name);
}

// The command writes the prepared report itself; there is nobody to show a preview to.
class PrintingPreviewer : public ReportPreviewer
{
public:
    // Does nothing: the document comes back from prepareReport and is written by the command
    // itself.
    void showPreview(ReportDocument &) override {}
};

// The filter stands in for a missing subtitle; a filter longer than the subtitle's field is cut after its
// last whole word for the heading only, and the user is told.
QString fitTitle(const QString &text, int size, const QString &option, QTextStream &out)
{
    // For example, size 8 and "abc defghij klm" give left(8) "abc defg"; the next character 'h' is
    // not a space, so the cut falls back to the last space and prints "abc". With no space in the
    // cut, the word is cut in the middle.
    if (size <= 0 || text.size() <= size)
        return text;
    QString cut = text.left(size);
    if (!text.at(size).isSpace()) {
        const int space = int(cut.lastIndexOf(QLatin1Char(' ')));
        if (space > 0)
            cut = cut.left(space);
    }
    cut = cut.trimmed();
    out << QStringLiteral("Upozornění: text volby %1 je delší než %2 znaků; vytiskne se zkrácený: „%3“\n")
               .arg(option)
               .arg(size)
               .arg(cut);
    return cut;
}

// As the districts window before reports 5 and 6: the district becomes current and its sections (and
// for the schedule its planned weeks, computed afresh) are linked to it.
void prepareDistrict(TDataModule1 &dm, const QString &code, bool schedule)
{
    Table &okruh = dm.OkruhTable;
    // A blank code is refused before the lookup; the lookup uses the trimmed code.
    if (code.trimmed().isEmpty() || !okruh.locate(QStringLiteral("OKRUH"), {code.trimmed()}, true))
        throw EngineError(ErrorCode::General,
                          QStringLiteral("Okruh \"%1\" v číselníku okruhů není.").arg(code));
    // Linking the sections table to OKRUH through its Okruh field makes the report list only this
    // district's sections.
    dm.SilniceTable.setMasterSource(&okruh, QStringLiteral("Okruh"));
    if (!schedule)
        return;
    // The plan is computed from the district's POCTYDEN and PRICTI values; a non-empty refusal
    // means no plan can be made, and its text becomes the error.
    const DistrictSchedule::Plan plan =
        DistrictSchedule::plan(okruh.fieldByName(QStringLiteral("POCTYDEN")).value(),
                               okruh.fieldByName(QStringLiteral("PRICTI")).value());
    if (!plan.refusal.isEmpty())
        throw EngineError(ErrorCode::General, plan.refusal);
    Table &tyden = dm.TydenTable;
    // The week table is closed, unlinked, reopened and emptied, then filled with one row per
    // planned week; relinking at the end ties the rows to the current district.
    tyden.close();
    tyden.setMasterSource(nullptr, QString());
    tyden.open();
    tyden.emptyTable();
    const QString district = okruh.fieldByName(QStringLiteral("OKRUH")).asString();
    for (const int week : plan.weeks) {
        tyden.append();
        tyden.fieldByName(QStringLiteral("Okruh")).setAsString(district);
        // The week number is stored as a double.
        tyden.fieldByName(QStringLiteral("Tyden")).setValue(double(week));
        tyden.post();
    }
    tyden.setMasterSource(&okruh, QStringLiteral("Okruh"));
}

// As the protocol entry window before reports 8 and 9: the protocol becomes current and the defect query
// is filtered to it.
void prepareProtocol(TDataModule1 &dm, const Formats &formats, const QString &key)
{
    const QStringList parts = key.split(QLatin1Char(';'));
    // The date is parsed only when there are exactly four parts, and then from the trimmed text.
    const std::optional<QDate> date =
        parts.size() == 4 ? formats.parseDate(parts[2].trimmed()) : std::optional<QDate>();
    if (parts.size() != 4 || !date)
        throw EngineError(
            ErrorCode::General,
            QStringLiteral("Protokol se zadává jako \"ČÍSLO;OS;DATUM;OKRUH\" s datem ve tvaru %1, "
                           "ne \"%2\".")
                .arg(formats.shortDate, key));
    const QString cislo = parts[0].trimmed(), os = parts[1].trimmed(), okruh = parts[3].trimmed();
    Table &p = dm.ProtokolTable;
    // The protocol must exist under all four key fields, or the command stops before the filter is
    // set.
    if (!p.locate(QStringLiteral("CISLO;OS;DATUM;OKRUH"), {cislo, os, *date, okruh}))
        throw EngineError(ErrorCode::General,
                          QStringLiteral("Protokol č. %1 střediska %2 z %3 na okruhu %4 neexistuje.")
                              .arg(cislo, os, formats.formatDate(*date), okruh));
    // Doubles single quotes for the filter text, so O'Neil becomes O''Neil; the date is formatted
    // by the session's formats and is not quoted this way.
    auto quoted = [](QString v) { return v.replace(QLatin1Char('\''), QStringLiteral("''")); };
    Query &q = dm.ZavadyQuery;
    q.close();
    // Filtering is switched off while the filter text changes, then switched on again and the
    // query reopened.
    q.setFiltered(false);
    q.setFilter(QStringLiteral("Cislo='%1' AND OS='%2' AND OKRUH='%3' AND Datum='%4'")
                    .arg(quoted(cislo), quoted(os), quoted(okruh), formats.formatDate(*date)));
    q.setFiltered(true);
    q.open();
}

} // namespace

int runReportCommand(Session &session, QStringList args, QTextStream &out)
{
    // Painting the report needs the QGuiApplication that createToolApplication builds for this
    // command.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw EngineError(
            ErrorCode::General,
            QStringLiteral("Příkaz report potřebuje grafickou aplikaci Qt (createToolApplication)."));
    // Presence is recorded before takeValue removes the options, so an option given an empty
    // value, such as --filter "", still counts as given.
    const bool withFilter = hasOption(args, QStringLiteral("--filter"));
    const bool withTitle = hasOption(args, QStringLiteral("--title"));
    const bool withSubtitle = hasOption(args, QStringLiteral("--subtitle"));
    const bool withDistrict = hasOption(args, QStringLiteral("--district"));
    const bool withProtocol = hasOption(args, QStringLiteral("--protocol"));
    const bool withYear = hasOption(args, QStringLiteral("--year"));
    const QString pdf = takeValue(args, QStringLiteral("--pdf"));
    const QString filter = takeValue(args, QStringLiteral("--filter"));
    const QString title = takeValue(args, QStringLiteral("--title"));
    const QString subtitle = takeValue(args, QStringLiteral("--subtitle"));
    const QString district = takeValue(args, QStringLiteral("--district"));
    const QString protocol = takeValue(args, QStringLiteral("--protocol"));
    const QString yearText = takeValue(args, QStringLiteral("--year"));
    // After every option is removed, exactly the report number must remain.
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        throw EngineError(ErrorCode::General,
                          QStringLiteral("Použití: report ČÍSLO --pdf SOUBOR [--filter VÝRAZ] [--title TEXT] "
                                         "[--subtitle TEXT] [--district OKRUH] [--year ROK] "
                                         "[--protocol \"ČÍSLO;OS;DATUM;OKRUH\"]"));
    bool ok = false;
    const int number = args.first().toInt(&ok);
    if (!ok)
        throw EngineError(ErrorCode::General, QStringLiteral("\"%1\" není číslo sestavy.").arg(args.first()));
    if (pdf.isEmpty())
        throw EngineError(ErrorCode::General, QStringLiteral("Chybí volba --pdf s názvem souboru PDF."));
    int year = 0;
    if (withYear) {
        year = yearText.toInt(&ok);
        // The year must be a whole number from 1900 to 2999.
        if (!ok || year < 1900 || year > 2999)
            throw EngineError(
                ErrorCode::General,
                QStringLiteral("Rok \"%1\" není platný (čtyřmístný rok, např. 2024).").arg(yearText));
    }

    ScriptedUi ui;
    TDataModule1 dm(session, ui);
    PrintingPreviewer previewer;
    TTiskFastForm catalogue(dm, ui, previewer);
    const std::optional<TTiskFastForm::ReportEntry> entry = catalogue.report(number);
    // Number 255 has no catalogue entry yet ends with status 0 and a note; any other unknown
    // number throws with the program's own text.
    if (!entry && number != 255)
        throw EngineError(ErrorCode::General, QStringLiteral(" Žádný tisk "));
    if (!entry) {
        out << QStringLiteral("Sestava 255 nic netiskne.\n"); // as in the program
        out.flush();
        return 0;
    }

    // What each report needs from its caller, as the windows that print it prepare it.
    const bool byDistrict = number == 5 || number == 6;
    const bool byProtocol = number == 8 || number == 9;
    if (byDistrict && !withDistrict)
        throw EngineError(
            ErrorCode::General,
            QStringLiteral("Sestava %1 se tiskne pro jeden okruh: zadejte --district OKRUH.").arg(number));
    if (!byDistrict && withDistrict)
        throw EngineError(ErrorCode::General,
                          QStringLiteral("Volba --district platí jen pro sestavy 5 a 6."));
    if (byProtocol && !withProtocol)
        throw EngineError(ErrorCode::General,
                          QStringLiteral("Sestava %1 se tiskne pro jeden protokol: zadejte "
                                         "--protocol \"ČÍSLO;OS;DATUM;OKRUH\".")
                              .arg(number));
    if (!byProtocol && withProtocol)
        throw EngineError(ErrorCode::General,
                          QStringLiteral("Volba --protocol platí jen pro sestavy 8 a 9."));
    // Without --year the year stays 0 and is still passed to the catalogue below.
    if (withYear && number != 5)
        throw EngineError(ErrorCode::General,
                          QStringLiteral("Volba --year platí jen pro sestavu 5 (harmonogram)."));
    if (withFilter && byProtocol)
        throw EngineError(
            ErrorCode::General,
            QStringLiteral("Sestavy 8 a 9 jsou filtrované na protokol; volbu --filter s nimi nelze "
                           "použít."));
    // Values that go into fields are checked before anything is prepared or written.
    if (withDistrict)
        requireFits(session, QStringLiteral("--district"), district.trimmed(), DataAlias,
                    QStringLiteral("Okruh"), QStringLiteral("OKRUH"));
    // Only the parts present are checked here; a key with the wrong number of parts is refused
    // later by prepareProtocol.
    if (withProtocol) {
        const QStringList parts = protocol.split(QLatin1Char(';'));
        const char *const fields[] = {"CISLO", "OS", nullptr, "OKRUH"};
        for (int i = 0; i < 4 && i < parts.size(); ++i)
            if (fields[i])
                requireFits(session, QStringLiteral("--protocol"), parts[i].trimmed(), DataAlias,
                            QStringLiteral("Protokol"), QString::fromLatin1(fields[i]));
    }
    if (withTitle)
        requireFits(session, QStringLiteral("--title"), title, LocalAlias, QStringLiteral("PARAM"),
                    QStringLiteral("Tisk"));
    if (withSubtitle)
        requireFits(session, QStringLiteral("--subtitle"), subtitle, LocalAlias, QStringLiteral("PARAM"),
                    QStringLiteral("Nazev"));
    // The target path is resolved from --pdf before any table is opened.
    const QString target = ReportExport::targetPath(ReportExport::Format::Pdf, pdf);

    // The tables are opened before the district or protocol preparation, which locates rows in
    // them.
    dm.OpenTables();
    if (byDistrict)
        prepareDistrict(dm, district, number == 5);
    if (byProtocol)
        prepareProtocol(dm, session.formats(), protocol);
    if (withFilter) {
        // The filter goes to the report's main data set; an empty filter switches filtering off,
        // and the data set is opened when it is not yet active.
        DataSet &main = *entry->dataSet;
        main.setFiltered(false);
        main.setFilter(filter);
        main.setFiltered(!filter.isEmpty());
        if (!main.isActive())
            main.open();
    }
    catalogue.setReportYear(year);

    // When preparation fails, the texts the report showed through ScriptedUi become the error
    // message, or a general one when it showed none.
    std::unique_ptr<ReportDocument> document = catalogue.prepareReport(number);
    if (!document) {
        const QStringList said = ui.texts();
        throw EngineError(ErrorCode::General, said.isEmpty()
                                                  ? QStringLiteral("Sestavu %1 nelze připravit.").arg(number)
                                                  : said.join(QLatin1Char('\n')));
    }

    // The titles go to PARAM only now that the report runs; every caller of report 10 writes both, so no
    // earlier title is printed over other rows.
    Table &param = dm.ParamTable;
    // Report 10 always writes both titles: an empty title when --title is missing, and the filter
    // as subtitle when --subtitle is missing.
    const bool writeTitles = number == 10 || withTitle || withSubtitle;
    QVariant oldTisk, oldNazev;
    bool hadRow = false;
    if (writeTitles) {
        // Only the first PARAM row holds the titles; its old values are kept for putting back, and
        // a row is appended when the table is empty.
        param.first();
        hadRow = !param.isEmpty();
        if (hadRow) {
            oldTisk = param.fieldByName(QStringLiteral("Tisk")).value();
            oldNazev = param.fieldByName(QStringLiteral("Nazev")).value();
            param.edit();
        } else {
            param.append();
        }
        Field &tisk = param.fieldByName(QStringLiteral("Tisk"));
        Field &nazev = param.fieldByName(QStringLiteral("Nazev"));
        if (withTitle || number == 10)
            tisk.setAsString(title);
        if (withSubtitle || number == 10)
            nazev.setAsString(withSubtitle ? subtitle
                                           : fitTitle(filter, nazev.size(), QStringLiteral("--filter"), out));
        param.post();
    }

    QStringList files;
    try {
        // The titles were posted before the export; on an EngineError the old values are written
        // back, or the appended row is deleted, and the error is rethrown.
        files = ReportExport::write(*document, ReportExport::Format::Pdf, target);
    } catch (const EngineError &) {
        // Nothing was printed, so the titles of the last print stay as they were.
        if (writeTitles && hadRow) {
            param.first();
            param.edit();
            param.fieldByName(QStringLiteral("Tisk")).setValue(oldTisk);
            param.fieldByName(QStringLiteral("Nazev")).setValue(oldNazev);
            param.post();
        } else if (writeTitles) {
            param.first();
            if (!param.isEmpty())
                param.deleteRecord();
        }
        throw;
    }
    // The first file written is reported, in the platform's path separators.
    out << QStringLiteral("Sestava %1 (%2): %3 stran do %4\n")
               .arg(number)
               .arg(document->title())
               .arg(document->pageCount())
               .arg(QDir::toNativeSeparators(files.first()));
    out.flush();
    return 0;
}

std::unique_ptr<QCoreApplication> createToolApplication(int &argc, char **argv)
{
    // The command word follows an optional "--config VALUE", so "lerk-tool --config x.ini report
    // 5" finds "report" at argv[3].
    int command = 1;
    if (command < argc && QByteArray(argv[command]) == "--config")
        command += 2;
    if (command >= argc || QByteArray(argv[command]) != "report")
        return std::make_unique<QCoreApplication>(argc, argv);
    // Nothing is shown: fonts and painting work without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace lerk::tool
