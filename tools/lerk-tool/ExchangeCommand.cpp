/*
 * Runs the centre and protocol exchange commands and the DOS import from the command line, over
 * the same data module and operations the windows use. ConsoleUi stands in for the window: it
 * collects every message and answers each question, input box and file chooser with no or nothing,
 * so an operation never waits for a user. runExchangeCommand checks the arguments, runs one
 * operation, then writes its own notes followed by the collected messages to out when the
 * operation reports success, otherwise to err. Argument errors throw EngineError before any
 * operation starts.
 */
#include "ExchangeCommand.h"

#include "CodePage.h"
#include "DbaseReader.h"
#include "DefaultAliases.h"
#include "DosImport.h"
#include "EngineError.h"
#include "ExchangeOps.h"
#include "OptionValues.h"
#include "Session.h"
#include "TDataModule1.h"
#include "Ui.h"

namespace lerk::tool {

namespace {

// The messages a window would show, kept for the end of the command.
class ConsoleUi : public Ui
{
public:
    // Messages of every kind are stored in arrival order and printed together once the operation
    // ends.
    void information(const QString &text) override { messages << text; }
    void warning(const QString &text) override { messages << text; }
    void error(const QString &text) override { messages << text; }
    // Every confirmation an operation asks for is answered no.
    bool question(const QString &) override { return false; }
    // An input box reads as cancelled.
    std::optional<QString> inputBox(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    // The choosers return an empty path, the same as no choice made.
    QString chooseDirectory(const QString &, const QString &) override { return {}; }
    QString chooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
    void beep() override {}
    void setBusy(bool) override {}
    bool openFile(const QString &) override { return false; }

    // Read by runExchangeCommand after the operation has finished.
    QStringList messages;
};

// The count must match exactly; shape is the expected argument form quoted in the message.
void expectArguments(const QString &command, const QStringList &args, int count, const char *shape)
{
    if (args.size() != count)
        throw EngineError(ErrorCode::General,
                          QStringLiteral("Příkaz %1 očekává: %2").arg(command, QString::fromUtf8(shape)));
}

// Splits "ČÍSLO;OS;DATUM;OKRUH"; exactly four parts are required, so "1;A;1.2.2024" with three
// parts is refused.
ProtocolKey parseKey(Session &session, const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.size() != 4)
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("Protokol \"%1\" má mít tvar \"ČÍSLO;OS;DATUM;OKRUH\".").arg(text));
    // The null entry skips the date in the length check; the number, centre and district are
    // checked against the CISLO, OS and OKRUH fields of the Protokol table.
    const char *const fields[] = {"CISLO", "OS", nullptr, "OKRUH"};
    for (int i = 0; i < 4; ++i)
        if (fields[i])
            requireFits(session, QStringLiteral("Protokol"), parts.at(i), DataAlias,
                        QStringLiteral("Protokol"), QString::fromLatin1(fields[i]));
    // The date is parsed in the session's date format; text that fails to parse throws even after
    // the other parts passed their length checks.
    const std::optional<QDate> date = session.formats().parseDate(parts.at(2));
    if (!date)
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("Datum protokolu \"%1\" není platné datum.").arg(parts.at(2)));
    return ProtocolKey{parts.at(0), parts.at(1), *date, parts.at(3)};
}

} // namespace

bool isExchangeCommand(const QString &command)
{
    // Built once on the first call and shared by later calls.
    static const QStringList commands = {QStringLiteral("export-centre"), QStringLiteral("import-centre"),
                                         QStringLiteral("export-protocol"), QStringLiteral("import-protocol"),
                                         QStringLiteral("import-dos")};
    return commands.contains(command);
}

QString exchangeUsage()
{
    return QStringLiteral(
        "  export-centre OS ADRESÁŘ       exportuje protokoly a závady střediska do přenosového adresáře\n"
        "  import-centre ADRESÁŘ          importuje protokoly a závady střediska z přenosového adresáře\n"
        "  export-protocol \"ČÍSLO;OS;DATUM;OKRUH\" ADRESÁŘ\n"
        "                                exportuje jeden protokol se závadami\n"
        "  import-protocol ADRESÁŘ        importuje protokol(y) z přenosového adresáře\n"
        "  import-dos ADRESÁŘ [--codepage cp852|kamenicky|cp437|cp1250|utf8]\n"
        "                                převezme všechna data DOS verze (soubory .DBF); kódová stránka\n"
        "                                (výchozí cp852) platí pro soubory, které ji neuvádějí v hlavičce\n"
        "                                ani v souboru .cpg\n");
}

int runExchangeCommand(Session &session, const QString &command, QStringList args, QTextStream &out,
                       QTextStream &err)
{
    ConsoleUi ui;
    TDataModule1 dm(session, ui);
    bool done = false;
    QStringList notes;
    if (command == QLatin1String("import-dos")) {
        // Only what the command line says: a code page once chosen in the window is that window's own.
        CodePage page = CodePage::Cp852;
        // The option may stand anywhere; its value is the next argument, and args.value gives an
        // empty string when the option comes last.
        const int at = args.indexOf(QStringLiteral("--codepage"));
        const bool chosen = at >= 0;
        if (chosen) {
            const std::optional<CodePage> named = codepage::fromKey(args.value(at + 1));
            if (!named)
                throw EngineError(
                    ErrorCode::General,
                    QStringLiteral("Volba --codepage: \"%1\" není cp852, kamenicky, cp437, cp1250 ani utf8.")
                        .arg(args.value(at + 1)));
            page = *named;
            // The option and its value are removed so that only the directory remains for the
            // count check.
            args.remove(at, 2);
        }
        expectArguments(command, args, 1, "ADRESÁŘ [--codepage cp852|kamenicky|cp437|cp1250|utf8]");
        // Files that name no code page are listed before the import so the note can name them and
        // the page used for them.
        const QStringList unnamed = DosImport::filesWithoutCodePage(args.at(0));
        if (!unnamed.isEmpty())
            notes << QStringLiteral("Kódovou stránku neuvádějí: %1; použita %2 (%3).")
                         .arg(unnamed.join(QStringLiteral(", ")), codepage::displayName(page),
                              chosen ? QStringLiteral("volba --codepage")
                                     : QStringLiteral("výchozí, jinou určí volba --codepage"));
        DosImport dos(dm);
        dos.setFallbackCodePage(page);
        try {
            // importAll's result decides the exit status and which stream gets the messages.
            done = dos.importAll(args.at(0));
        } catch (const EngineError &) {
            // What was assumed belongs beside the failure too: a wrong code page may be its cause.
            for (const QString &m : std::as_const(notes))
                err << m << '\n';
            // The notes were written to err just above; rethrowing skips the printing at the end,
            // so they appear only once.
            throw;
        }
    } else {
        ExchangeOps ops(dm);
        if (command == QLatin1String("export-centre")) {
            expectArguments(command, args, 2, "OS ADRESÁŘ");
            // The centre code is checked against the OS field of the Os table before anything is
            // exported.
            requireFits(session, QStringLiteral("Středisko"), args.at(0), DataAlias, QStringLiteral("Os"),
                        QStringLiteral("OS"));
            QString dir = args.at(1);
            done = ops.exportCentre(dir, args.at(0));
        } else if (command == QLatin1String("import-centre")) {
            expectArguments(command, args, 1, "ADRESÁŘ");
            QString dir = args.at(0);
            done = ops.importCentre(dir);
        } else if (command == QLatin1String("export-protocol")) {
            expectArguments(command, args, 2, "\"ČÍSLO;OS;DATUM;OKRUH\" ADRESÁŘ");
            const ProtocolKey key = parseKey(session, args.at(0));
            QString dir = args.at(1);
            done = ops.exportProtocol(dir, key);
        } else {
            expectArguments(command, args, 1, "ADRESÁŘ");
            QString dir = args.at(0);
            done = ops.importProtocol(dir);
        }
    }
    // Notes and messages all go to one stream, chosen by the operation's result.
    QTextStream &to = done ? out : err;
    for (const QString &m : std::as_const(notes))
        to << m << '\n';
    for (const QString &m : std::as_const(ui.messages))
        to << m << '\n';
    to.flush();
    // Exit status 0 when the operation reported success, 1 otherwise.
    return done ? 0 : 1;
}

} // namespace lerk::tool
