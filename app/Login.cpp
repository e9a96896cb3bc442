/*
 * Checks a typed password and writes the login and logout records. checkPassword accepts the
 * service password first, then the current hesla record's password. recordLogin takes the name,
 * level and filter from that record and writes them into the single param record. It then appends
 * a record to the uzivatel log, moving to later seconds while the name's second or the key is
 * taken. recordLogout fills the logout date and time into the log record found by key.
 */
#include "Login.h"

#include "Clock.h"
#include "EngineError.h"
#include "Formats.h"
#include "ServicePassword.h"
#include "Session.h"
#include "Table.h"

namespace lerk::Login {

namespace {

QString fieldText(DataSet &dataSet, const char *name)
{
    // An inactive or empty dataset gives an empty text instead of a field read.
    if (!dataSet.isActive() || dataSet.isEmpty())
        return {};
    return dataSet.fieldByName(QString::fromLatin1(name)).asString();
}

void set(DataSet &dataSet, const char *name, const QVariant &value)
{
    dataSet.fieldByName(QString::fromLatin1(name)).setValue(value);
}

// The log keeps times to the second.
QDateTime toSecond(const QDateTime &at)
{
    const QTime t = at.time();
    return QDateTime(at.date(), QTime(t.hour(), t.minute(), t.second()));
}

// At most 60 seconds, counted from the login's own second, are tried before recordLogin gives up.
constexpr int MaxAttempts = 60;

} // namespace

Match checkPassword(const Session &session, DataSet &hesla, const QString &typed)
{
    if (ServicePassword::matches(session, typed))
        return Match::Service;
    if (!hesla.isActive() || hesla.isEmpty())
        return Match::None;
    return typed == fieldText(hesla, "Heslo") ? Match::User : Match::None;
}

QString key(const QDateTime &at, const QString &userName, const Formats &formats)
{
    // The date, time and user name are joined and cut to KeyLength characters.
    return (formats.formatDate(at.date()) + formats.formatTime(at.time()) + userName).left(KeyLength);
}

QString uniqueKey(const QString &key, const std::function<bool(const QString &)> &taken)
{
    if (!taken(key))
        return key;
    for (int n = 2;; ++n) {
        const QString suffix = QLatin1Char('~') + QString::number(n);
        // The suffixes ~2, ~3 and on replace the key's tail, so the candidate never exceeds
        // KeyLength. A key shorter than KeyLength minus the suffix length just gets the suffix
        // appended.
        const QString candidate = key.left(KeyLength - int(suffix.size())) + suffix;
        if (!taken(candidate))
            return candidate;
    }
}

Record recordLogin(DataSet &hesla, Table &param, Table &uzivatel, Match match)
{
    if (match == Match::None)
        throw EngineError(ErrorCode::General, QStringLiteral("Přihlášení nebylo přijato."));
    const bool service = match == Match::Service;
    const QString userName = fieldText(hesla, "Jmeno");
    Record r;
    r.name =
        uzivatel.fieldByName(QStringLiteral("Jmeno")).convert(service ? ProgrammerName : userName).toString();
    const QString level = fieldText(hesla, "Kod");
    r.level = service ? ProgrammerLevel : level.toInt();
    // A user whose Kod is empty is stored with a null level in param and the log, not 0. The
    // service login always stores ProgrammerLevel.
    const QVariant levelValue = service || !level.isEmpty() ? QVariant(r.level) : QVariant();
    r.levelCode = levelValue.isNull() ? QString() : QString::number(r.level);
    r.userFilter = fieldText(hesla, "OS");
    const Formats &formats = param.session().formats();

    QDateTime at = toSecond(Clock::now());
    for (int attempt = 0; attempt < MaxAttempts; ++attempt, at = at.addSecs(1)) {
        // The log's primary key is the name with the second of the login: a second already taken by the
        // same name (another workstation) moves this login to the next free one.
        if (uzivatel.locate(QStringLiteral("Jmeno;DatumP;CasP"), {r.name, at.date(), at.time()}))
            continue;
        r.at = at;
        r.key = uniqueKey(key(at, userName, formats), [&](const QString &candidate) {
            return uzivatel.locate(QStringLiteral("Klic"), {candidate}, true);
        });

        // param gets its first record when empty; otherwise the existing record is edited.
        if (param.isEmpty())
            param.append();
        else if (!param.isEditing())
            param.edit();
        set(param, "P_jmeno", r.name);
        set(param, "P_kod", levelValue);
        set(param, "P_DatumP", at.date());
        set(param, "P_CasP", at.time());
        set(param, "Klic", r.key);
        param.post();

        uzivatel.last();
        uzivatel.insert();
        set(uzivatel, "Jmeno", r.name);
        set(uzivatel, "Kod", levelValue);
        set(uzivatel, "Klic", r.key);
        set(uzivatel, "DatumP", at.date());
        set(uzivatel, "CasP", at.time());
        try {
            uzivatel.post();
        } catch (const EngineError &e) {
            // The failed insert is cancelled before anything else. Only a key violation refreshes
            // the log and moves on to the next second; any other error is passed on.
            uzivatel.cancel();
            // Another workstation took the same key or second between the search and the write.
            if (e.code() == ErrorCode::KeyViolation) {
                uzivatel.refresh();
                continue;
            }
            throw;
        }
        return r;
    }
    throw EngineError(ErrorCode::KeyViolation,
                      QStringLiteral("Záznam přístupu do programu nelze zapsat: klíč je obsazen."));
}

bool recordLogout(Table &uzivatel, const QString &key)
{
    if (key.isEmpty())
        return false;
    // The log is searched by key through the KlicX index and closed again on both the normal and
    // the exception path.
    uzivatel.setIndexName(QStringLiteral("KlicX"));
    uzivatel.open();
    bool written = false;
    try {
        // A key not found writes nothing and returns false.
        if (uzivatel.findKey({key})) {
            const QDateTime now = toSecond(Clock::now());
            uzivatel.edit();
            set(uzivatel, "Datum", now.date());
            set(uzivatel, "CasU", now.time());
            uzivatel.post();
            written = true;
        }
    } catch (...) {
        if (uzivatel.isEditing())
            uzivatel.cancel();
        uzivatel.close();
        throw;
    }
    uzivatel.close();
    return written;
}

} // namespace lerk::Login
