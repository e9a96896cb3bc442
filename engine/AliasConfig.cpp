/*
 * Reads and writes aliases.ini as a list of named aliases, each with a driver and key/value
 * parameters, plus a [Workstation] section holding the date and time formats. load rebuilds
 * everything from the file. It throws BadConfig, naming the file and the reason, for anything it
 * cannot take as UTF-8 text in the expected shape. After such a throw m_unreadable stays set, so
 * save refuses to overwrite the file. Aliases keep file order and are found by name without case,
 * and inside each alias the PATH entry is kept first.
 */
#include "AliasConfig.h"

#include "EngineError.h"
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

namespace lerk {

namespace {
const QString WorkstationSection = QStringLiteral("Workstation");
const QString PathKey = QStringLiteral("PATH");
const QString DriverKey = QStringLiteral("DRIVER");
const QString ShortDateKey = QStringLiteral("ShortDateFormat");
const QString LongTimeKey = QStringLiteral("LongTimeFormat");

// Splits at the first '=' and trims both sides, so "PATH = a=b" gives PATH and "a=b". A line
// without '=' is all key, with an empty value.
QPair<QString, QString> splitParam(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {line.trimmed(), QString()};
    return {line.left(eq).trimmed(), line.mid(eq + 1).trimmed()};
}
} // namespace

// The directory is made absolute here, so a later change of working directory moves neither the
// file nor the base of relative PATH values. Because the constructor loads, a bad file throws
// before the object exists.
AliasConfig::AliasConfig(const QString &configDir)
    : m_dir(QDir(configDir.isEmpty() ? defaultConfigDir() : configDir).absolutePath())
{
    load();
}

QString AliasConfig::defaultConfigDir()
{
    const QString env = qEnvironmentVariable("LERK_CONFIG_DIR");
    if (!env.isEmpty())
        return env;
    return QDir::homePath() + QStringLiteral("/.config/lerk");
}

QString AliasConfig::filePath() const
{
    return QDir(m_dir).filePath(QStringLiteral("aliases.ini"));
}

namespace {

EngineError configError(const QString &file, const QString &reason)
{
    return EngineError(ErrorCode::BadConfig,
                       QStringLiteral("Konfiguraci aliasů \"%1\" nelze použít: %2 Opravte nebo smažte ji; "
                                      "program ji nepřepíše.")
                           .arg(file, reason));
}

// The text of the file, or why it is not one: the file is written by us in UTF-8, so anything else is
// a damaged or foreign file, and reading it as if it held no aliases would let it be overwritten.
QString decodeConfig(const QString &file, const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        throw configError(file, QStringLiteral("soubor je v kódování UTF-16, očekává se UTF-8."));
    // Any zero byte stops the load; the counts only pick the message. Example: the bytes A 0 B 0
    // give nuls 2, a quarter of the size is 1, and the even offsets hold A and B, so even is 0 and
    // the file is reported as UTF-16. The bytes 0 A 0 B give even 2, equal to nuls, with the same
    // result. Zeros spread over both offsets, or fewer than a quarter of the bytes, are reported
    // as binary.
    if (const qsizetype nuls = bytes.count('\0'); nuls > 0) {
        // UTF-16 without its mark: ASCII text leaves every other byte zero.
        qsizetype even = 0;
        for (qsizetype i = 0; i < bytes.size(); i += 2)
            even += bytes.at(i) == '\0';
        if (nuls >= bytes.size() / 4 && (even == 0 || even == nuls))
            throw configError(file, QStringLiteral("soubor je v kódování UTF-16, očekává se UTF-8."));
        throw configError(file, QStringLiteral("soubor obsahuje binární data, není to textový soubor."));
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // Splitting at newline bytes is exact for UTF-8, which never uses that byte inside a
    // multi-byte sequence. Each line gets a fresh stateless decoder, so one bad line does not
    // taint the next.
    if (decoder.hasError()) {
        // Find the first line that does not decode, to point at it.
        const QList<QByteArray> lines = bytes.split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            QStringDecoder one(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = one.decode(lines[i]);
            if (one.hasError())
                throw configError(file, QStringLiteral("řádek %1 není text v kódování UTF-8.").arg(i + 1));
        }
        throw configError(file, QStringLiteral("soubor není text v kódování UTF-8."));
    }
    return text;
}

} // namespace

void AliasConfig::load()
{
    m_unreadable = true; // until the whole file has been read
    m_aliases.clear();
    m_formats = Formats();
    const QString path = filePath();
    const QFileInfo info(path);
    // QFileInfo::exists follows links, so a dangling symlink is not taken for a missing file. It
    // falls through to the isFile check and throws.
    if (!info.exists() && !info.isSymLink()) {
        m_unreadable = false;
        return; // a workstation that has not been set up yet
    }
    if (!info.isFile())
        throw configError(path, QStringLiteral("není to soubor (adresář nebo neplatný odkaz)."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw configError(path, info.isReadable() ? QStringLiteral("soubor nelze otevřít pro čtení.")
                                                  : QStringLiteral("chybí oprávnění soubor číst."));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw configError(path, QStringLiteral("chyba při čtení souboru."));
    QString text = decodeConfig(path, bytes);
    // The byte-order mark decodes to U+FEFF and is dropped here so it does not become part of the
    // first key.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // A blank file throws instead of loading as empty, which leaves m_unreadable set so save will
    // not replace it.
    if (text.trimmed().isEmpty())
        throw configError(path, QStringLiteral("soubor je prázdný."));

    Alias *current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        auto unparsable = [&](const QString &why) {
            return configError(path,
                               QStringLiteral("řádek %1 (\"%2\") %3").arg(i + 1).arg(excerpt(line, 80), why));
        };
        // A header either starts a new alias or, for [Workstation] in any case, switches to the
        // formats. An empty name such as "[ ]" throws, and so does a second section for an alias
        // already seen, compared without case.
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                throw unparsable(QStringLiteral("nemá uzavírací závorku \"]\"."));
            const QString section = line.mid(1, line.size() - 2).trimmed();
            if (section.isEmpty())
                throw unparsable(QStringLiteral("neuvádí název oddílu."));
            current = nullptr;
            if (section.compare(WorkstationSection, Qt::CaseInsensitive) != 0) {
                if (find(section))
                    throw unparsable(QStringLiteral("uvádí alias %1 podruhé.").arg(section));
                m_aliases.append(Alias{section, QString(), {}});
                // current points into m_aliases. It is reset at every header before the next
                // append, so it is never used after the list grows.
                current = &m_aliases.last();
            }
            continue;
        }
        if (!line.contains(QLatin1Char('=')))
            throw unparsable(QStringLiteral("není záhlaví oddílu [název] ani zápis KLÍČ=hodnota."));
        const auto [key, value] = splitParam(line);
        if (key.isEmpty())
            throw unparsable(QStringLiteral("nemá před \"=\" název klíče."));
        // PATH is stored under the constant's spelling and prepended, so a later PATH line goes
        // before an earlier one. For example, path=a followed by PATH=b leaves PATH=b first, and
        // that value is the one path returns. DRIVER is kept apart and never appears among the
        // params.
        if (current) {
            if (key.compare(DriverKey, Qt::CaseInsensitive) == 0)
                current->driver = value;
            else if (key.compare(PathKey, Qt::CaseInsensitive) == 0)
                current->params.prepend({PathKey, value});
            else
                current->params.append({key, value});
        } else if (key == ShortDateKey && !value.isEmpty()) {
            // Keys outside any alias, whether before the first header or under [Workstation], set
            // only the two formats and are matched with case. Other keys and empty values there
            // are skipped, leaving the defaults.
            m_formats.shortDate = value;
        } else if (key == LongTimeKey && !value.isEmpty()) {
            m_formats.longTime = value;
        }
    }
    m_unreadable = false;
}

void AliasConfig::save() const
{
    if (m_unreadable)
        throw EngineError(
            ErrorCode::BadConfig,
            QStringLiteral("Konfiguraci aliasů \"%1\" se nepodařilo přečíst, proto se nepřepíše.")
                .arg(filePath()));
    if (!QDir().mkpath(m_dir))
        throw EngineError(ErrorCode::Io,
                          QStringLiteral("Adresář konfigurace \"%1\" nelze vytvořit.").arg(m_dir));
    QString text;
    // The file is written as [Workstation] with both formats, then each alias in list order with
    // its params (PATH first) and DRIVER last. Empty formats are written as empty values, which
    // load skips, so they come back as defaults.
    text += QLatin1Char('[') + WorkstationSection + QStringLiteral("]\n");
    text += ShortDateKey + QLatin1Char('=') + m_formats.shortDate + QLatin1Char('\n');
    text += LongTimeKey + QLatin1Char('=') + m_formats.longTime + QLatin1Char('\n');
    for (const Alias &a : m_aliases) {
        text += QStringLiteral("\n[") + a.name + QStringLiteral("]\n");
        for (const auto &[key, value] : a.params)
            text += key + QLatin1Char('=') + value + QLatin1Char('\n');
        text += DriverKey + QLatin1Char('=') + a.driver + QLatin1Char('\n');
    }
    WholeFile::write(filePath(), text.toUtf8());
}

QStringList AliasConfig::aliasNames() const
{
    QStringList names;
    for (const Alias &a : m_aliases)
        names << a.name;
    return names;
}

const AliasConfig::Alias *AliasConfig::find(const QString &alias) const
{
    for (const Alias &a : m_aliases)
        if (a.name.compare(alias, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

AliasConfig::Alias *AliasConfig::find(const QString &alias)
{
    return const_cast<Alias *>(std::as_const(*this).find(alias));
}

bool AliasConfig::exists(const QString &alias) const
{
    return find(alias) != nullptr;
}

// An existing alias keeps its stored spelling and position, takes the new driver and has its
// params replaced in full. A new alias goes at the end.
void AliasConfig::add(const QString &alias, const QString &driver, const QStringList &params)
{
    if (Alias *a = find(alias)) {
        a->driver = driver;
        modify(alias, params);
        return;
    }
    m_aliases.append(Alias{alias, driver, {}});
    modify(alias, params);
}

QStringList AliasConfig::params(const QString &alias) const
{
    QStringList out;
    if (const Alias *a = find(alias)) {
        for (const auto &[key, value] : a->params)
            out << key + QLatin1Char('=') + value;
    }
    return out;
}

void AliasConfig::modify(const QString &alias, const QStringList &params)
{
    Alias *a = find(alias);
    if (!a)
        throw EngineError(ErrorCode::UnknownAlias, QStringLiteral("Alias \"%1\" neexistuje.").arg(alias));
    // Uses the same rules as load: PATH is given the constant's spelling and prepended, blank keys
    // are dropped, and a line without '=' stays as a key with an empty value.
    QList<QPair<QString, QString>> parsed;
    for (const QString &line : params) {
        auto kv = splitParam(line);
        if (kv.first.compare(PathKey, Qt::CaseInsensitive) == 0)
            parsed.prepend({PathKey, kv.second});
        else if (!kv.first.isEmpty())
            parsed.append(kv);
    }
    a->params = parsed;
}

// Only the first PATH counts; the exact comparison works because stored keys use the constant's
// spelling. A relative value is taken against the configuration directory: with m_dir /cfg/lerk,
// PATH=../data gives /cfg/data.
QString AliasConfig::path(const QString &alias) const
{
    if (const Alias *a = find(alias))
        for (const auto &[key, value] : a->params)
            if (key == PathKey) {
                if (value.isEmpty())
                    return {};
                // A relative directory belongs to the configuration, not to wherever the program was
                // started from.
                return QDir::cleanPath(QDir(m_dir).absoluteFilePath(value));
            }
    return {};
}

QString AliasConfig::driver(const QString &alias) const
{
    const Alias *a = find(alias);
    return a ? a->driver : QString();
}

} // namespace lerk
