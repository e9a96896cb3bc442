/*
 * Parses and dispatches lerk-tool's command line. run takes the global --config option and answers
 * --help and --version without opening a session. It then opens a Session and routes the command
 * to its handler. Except for init, every command first needs both default aliases to exist and the
 * schema to match. An EngineError or other std::exception becomes a message on stderr with exit
 * status 1. sql and count print tab-separated lines, with each text cell passed through
 * escapedText. The option helpers remove an option and its value from the argument list, so only
 * positional arguments remain.
 */
#include "ToolCommands.h"

#include "AppInfo.h"
#include "ArchiveCommand.h"
#include "DefaultAliases.h"
#include "EngineError.h"
#include "ExchangeCommand.h"
#include "GenData.h"
#include "LocalSql.h"
#include "Query.h"
#include "ReportCommand.h"
#include "ResourceDirs.h"
#include "Schema.h"
#include "ServicePasswordCommand.h"
#include "Session.h"
#include "SystemReason.h"
#include "Table.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace lerk::tool {

namespace {

// One stream per process, shared by all commands, so output keeps its order; run flushes it before
// an error is written to err().
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Printed with exchangeUsage() appended, both for --help and after an unknown command.
const char *const Usage = R"(Použití: lerk-tool [--config ADRESÁŘ] PŘÍKAZ ...
       lerk-tool --version           vypíše verzi a kde se hledají nápověda, šablony a servisní nástroje

Příkazy:
  init                          vytvoří chybějící aliasy DevaReru a LerkLO a prázdné tabulky
  sql [--alias ALIAS] ŘÁDEK...  provede jeden příkaz SQL zadaný po řádcích (výchozí alias DevaReru);
                                řídicí znaky v hodnotách vypíše jako \n, \r, \t, \xHH, \uHHHH
                                a zpětné lomítko jako \\
  count TABULKA [--filter VÝRAZ] vypíše počet záznamů tabulky s daným filtrem
  gen-data [--protocols N] [--seed S]
                                naplní prázdný datový adresář ukázkovými daty
  recount                       přepočítá počty závad všech protokolů
  report N --pdf SOUBOR [--filter VÝRAZ] [--title TEXT] [--subtitle TEXT]
         [--district OKRUH] [--year ROK] [--protocol "ČÍSLO;OS;DATUM;OKRUH"]
                                vytiskne sestavu N do souboru PDF bez náhledu
                                (5 a 6 pro okruh, 8 a 9 pro protokol)
  set-service-password [--reset]
                                nastaví vlastní servisní heslo instalace (čte je ze standardního
                                vstupu), --reset vrátí výchozí; je-li už vlastní heslo nastaveno,
                                čte se nejprve ono (první řádek vstupu)
  archive SOUBOR [--overwrite]  zabalí datový adresář do archivu zip (existující soubor jen s --overwrite)
  restore SOUBOR                obnoví datový adresář z archivu zip
)";

// A stored text as one cell of a line: a line end, tab or terminal escape inside a value must not forge
// another row or column or drive the terminal. Backslash starts an escape (C-style: \\ \n \r \t, else
// \xHH or \uHHHH), so that every printed text means one stored text.
QString escapedText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\':
            out += QStringLiteral("\\\\");
            continue;
        case u'\n':
            out += QStringLiteral("\\n");
            continue;
        case u'\r':
            out += QStringLiteral("\\r");
            continue;
        case u'\t':
            out += QStringLiteral("\\t");
            continue;
        default:
            break;
        }
        // Controls of both ranges, and the format and separator characters that reorder or break lines
        // on a terminal (bidirectional overrides, line and paragraph separators).
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph) {
            out += u < 0x100 ? QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'))
                             : QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
            continue;
        }
        out += c;
    }
    return out;
}

// The version, and the resource directories an administrator checks after installing: the same ones
// the program uses.
int cmdVersion()
{
    using ResourceDirs::Kind;
    // Reports the directories ResourceDirs resolves, with native separators.
    out() << "lerk-tool " << LERK_VERSION << " (" << AppInfo::Name << ' ' << AppInfo::Version << ")\n"
          << "Nápověda: " << QDir::toNativeSeparators(ResourceDirs::directory(Kind::Help)) << '\n'
          << "Šablony sestav: " << QDir::toNativeSeparators(ResourceDirs::directory(Kind::Templates)) << '\n'
          << "Servisní nástroje: " << QDir::toNativeSeparators(ResourceDirs::directory(Kind::Service))
          << '\n';
    out().flush();
    return 0;
}

// Plain text of a stored value for the command line: ISO dates, True/False, empty as nothing.
QString cellText(const QVariant &v)
{
    // A null value and an empty string both print as an empty cell.
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        // Uses 15 significant digits in 'g' form, so 0.1 prints as 0.1 rather than its binary
        // expansion, and very large or small values switch to exponent form.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return escapedText(v.toString());
    }
}

// Only the first occurrence of the option is taken, and whatever follows it is its value, even
// text starting with "--". Example: ["x", "--alias", "L"] returns "L" and leaves ["x"].
QString takeOption(QStringList &args, const QString &name, const QString &fallback = {})
{
    const int at = args.indexOf(name);
    if (at < 0)
        return fallback;
    // An option as the last argument has no value and is refused rather than ignored.
    if (at + 1 >= args.size())
        throw EngineError(ErrorCode::General, QStringLiteral("Volba %1 vyžaduje hodnotu.").arg(name));
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    return value;
}

int takeIntOption(QStringList &args, const QString &name, int fallback)
{
    // An absent option and an empty value both give the fallback.
    const QString text = takeOption(args, name);
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt also fails on values outside int's range, so "99999999999" is refused like text;
    // negatives are refused explicitly.
    if (!ok || value < 0)
        throw EngineError(ErrorCode::General,
                          QStringLiteral("Volba %1: \"%2\" není nezáporné celé číslo.").arg(name, text));
    return value;
}

int cmdInit(Session &session)
{
    ensureDefaultAliases(session.aliases(), QCoreApplication::applicationDirPath());
    // ensureSchema returns the tables it created; only their number is reported.
    const int created = int(lerk::ensureSchema(session).size());
    for (const QString &alias : {DataAlias, LocalAlias})
        out() << alias << '\t' << session.aliases().path(alias) << '\n';
    if (created > 0)
        out() << "Vytvořeno tabulek: " << created << '\n';
    return 0;
}

int cmdSql(Session &session, QStringList args)
{
    const QString alias = takeOption(args, QStringLiteral("--alias"), DataAlias);
    if (args.isEmpty())
        throw EngineError(ErrorCode::SqlSyntax, QStringLiteral("Chybí příkaz SQL."));
    // Statements other than SELECT go to LocalSql, and only the number of rows they touched is
    // printed.
    if (!LocalSql::isSelect(args)) {
        const int touched = LocalSql(session, alias).execute(args);
        out() << touched << '\n';
        return 0;
    }
    Query q(session, alias);
    q.setSql(args);
    q.open();
    QStringList header;
    // Only stored fields make header columns. Each row then prints as many cells as the header
    // has, read by position.
    for (Field *f : q.fields())
        if (f->isStored())
            header << escapedText(f->name());
    out() << header.join(QLatin1Char('\t')) << '\n';
    const int columns = int(header.size());
    for (int r = 0; r < q.recordCount(); ++r) {
        const Row &row = q.rowAt(r);
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << cellText(row.value(c));
        out() << cells.join(QLatin1Char('\t')) << '\n';
    }
    return 0;
}

int cmdCount(Session &session, QStringList args)
{
    const QString filter = takeOption(args, QStringLiteral("--filter"));
    if (args.size() != 1)
        throw EngineError(ErrorCode::General, QStringLiteral("Příkaz count očekává právě jednu tabulku."));
    QString table = args.first();
    QString alias = DataAlias;
    // A table missing from the data alias is looked for in the local alias, if that alias exists.
    // Otherwise the data alias is kept.
    if (!session.database(DataAlias).hasTable(table) && session.aliases().exists(LocalAlias) &&
        session.database(LocalAlias).hasTable(table))
        alias = LocalAlias;
    Table t(session, alias, table);
    t.setFilter(filter);
    // Filtering is switched on only for a non-empty --filter, so an empty expression counts all
    // records.
    t.setFiltered(!filter.isEmpty());
    t.open();
    out() << t.recordCount() << '\n';
    return 0;
}

} // namespace

int run(const QStringList &arguments)
{
    QStringList args = arguments;
    try {
        // --config is taken from anywhere in the arguments, also after the command, before the
        // command is identified.
        const QString configDir = takeOption(args, QStringLiteral("--config"));
        if (args.isEmpty() || args.first() == QLatin1String("--help") ||
            args.first() == QLatin1String("-h")) {
            (args.isEmpty() ? err() : out()) << QString::fromUtf8(Usage) << exchangeUsage();
            // No arguments is a usage error (usage on stderr, status 2); asking for help succeeds
            // (usage on stdout, status 0).
            return args.isEmpty() ? 2 : 0;
        }
        if (args.first() == QLatin1String("--version"))
            return cmdVersion();
        const QString command = args.takeFirst();
        // The session is opened only after --help and --version, so those work without a
        // configuration. init comes before the alias check because it creates the aliases.
        Session session(configDir);
        if (command == QLatin1String("init"))
            return cmdInit(session);
        // Unknown commands are rejected before the alias and schema checks, so a typo gets the
        // usage text rather than an alias error.
        if (command != QLatin1String("sql") && command != QLatin1String("count") &&
            command != QLatin1String("gen-data") && command != QLatin1String("recount") &&
            command != QLatin1String("report") && command != QLatin1String("set-service-password") &&
            command != QLatin1String("archive") && command != QLatin1String("restore") &&
            !isExchangeCommand(command)) {
            err() << QStringLiteral("Neznámý příkaz \"%1\".\n").arg(command) << QString::fromUtf8(Usage)
                  << exchangeUsage();
            return 2;
        }
        for (const QString &alias : {DataAlias, LocalAlias})
            if (!session.aliases().exists(alias))
                throw EngineError(
                    ErrorCode::UnknownAlias,
                    QStringLiteral("Alias %1 neexistuje; spusťte nejprve \"lerk-tool init\".").arg(alias));
        // A table of an older or damaged file is refused by name instead of being read wrongly.
        expectSchema(session);
        if (command == QLatin1String("sql"))
            return cmdSql(session, args);
        if (command == QLatin1String("count"))
            return cmdCount(session, args);
        if (command == QLatin1String("gen-data")) {
            const int protocols = takeIntOption(args, QStringLiteral("--protocols"), 2000);
            const int seed = takeIntOption(args, QStringLiteral("--seed"), 1);
            return runGenData(session, protocols, quint32(seed), out());
        }
        if (isExchangeCommand(command))
            return runExchangeCommand(session, command, args, out(), err());
        if (command == QLatin1String("report"))
            return runReportCommand(session, args, out());
        if (command == QLatin1String("archive"))
            return runArchive(session, args, out(), err());
        if (command == QLatin1String("restore"))
            return runRestore(session, args, out(), err());
        if (command == QLatin1String("set-service-password"))
            return runSetServicePassword(session, args, out(), err());
        // recount is the only command left after the check above.
        return runRecount(session, out());
    } catch (const EngineError &e) {
        // Normal output is flushed first, so partial results appear before the error message
        // rather than after it.
        out().flush();
        err() << e.message() << '\n';
        return 1;
    } catch (const std::exception &e) {
        out().flush();
        err() << QStringLiteral("Neočekávaná chyba: %1").arg(exceptionReason(e)) << '\n';
        return 1;
    }
}

} // namespace lerk::tool
