/*
 * Checks and stores the service password of a data directory. The password lives in one line of a
 * file, "scheme:iterations:salt:digest", where salt and digest are base64 and the digest is PBKDF2
 * over SHA-256. matches finds the directory through the data alias and hands over to
 * matchesInDirectory. That function accepts the default only while no file exists, and refuses
 * everything when a file exists but cannot be read or parsed. set writes a fresh salted line, and
 * reset removes the file so that the default applies again.
 */
#include "ServicePassword.h"

#include "DefaultAliases.h"
#include "EngineError.h"
#include "Session.h"
#include "WholeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPasswordDigestor>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcServicePassword, "lerk.servicepassword")

namespace lerk::ServicePassword {

namespace {

// The first field of the line. A file with any other tag is treated as not understood and admits
// nobody.
const QByteArray Scheme = "pbkdf2-sha256";
// Used only when a password is set. Checking uses the count stored in the file, so changing this
// value leaves files already written valid.
constexpr int Iterations = 60000;
constexpr int SaltBytes = 16;
constexpr int DigestBytes = 32;

// The password is hashed as its UTF-8 bytes, and the result is always DigestBytes (32) long.
QByteArray digest(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              DigestBytes);
}

// Compares without stopping at the first difference, so that timing tells nothing about the digest.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Only a length mismatch ends the comparison early. Otherwise every byte pair is visited
    // whatever the contents.
    if (a.size() != b.size())
        return false;
    // Collects the XOR of every byte pair, so the result is zero only when all the bytes agree.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

QString fileIn(const QString &dataDir)
{
    return QDir(dataDir).filePath(FileName);
}

} // namespace

QString filePath(const Session &session)
{
    const QString dir = session.aliases().path(DataAlias);
    // An unknown alias gives an empty path, not a file name in the current directory.
    return dir.isEmpty() ? QString() : fileIn(dir);
}

bool matches(const Session &session, const QString &typed)
{
    const QString dir = session.aliases().path(DataAlias);
    // With no known data directory there can be no own file, so only the default counts.
    if (dir.isEmpty())
        return typed == Default;
    return matchesInDirectory(dir, typed);
}

bool matchesInDirectory(const QString &dataDir, const QString &typed)
{
    // No file means the default. A file that exists, even an unreadable one, leads on to the
    // checks below, and they never fall back to the default.
    if (!hasOwn(dataDir))
        return typed == Default;
    const QString path = fileIn(dataDir);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcServicePassword) << "cannot read" << path;
        return false;
    }
    // trimmed drops the newline that set appends. Splitting on ':' is unambiguous because ':' is
    // not in the base64 alphabet, so a well-formed line gives exactly four parts.
    const QList<QByteArray> parts = file.readAll().trimmed().split(':');
    bool ok = false;
    // parts[1] is read only when four parts exist, so a short line cannot index past the end.
    const int iterations = parts.size() == 4 ? parts[1].toInt(&ok) : 0;
    if (parts.size() != 4 || parts[0] != Scheme || !ok || iterations < 1) {
        qCWarning(lcServicePassword) << "not understood:" << path;
        return false;
    }
    const QByteArray salt = QByteArray::fromBase64(parts[2]);
    const QByteArray stored = QByteArray::fromBase64(parts[3]);
    // An empty salt, or a digest that is not 32 bytes, marks the file as damaged in the same way
    // as a bad header.
    if (salt.isEmpty() || stored.size() != DigestBytes) {
        qCWarning(lcServicePassword) << "not understood:" << path;
        return false;
    }
    // The typed text is hashed with the file's own salt and iteration count, then compared with
    // the stored digest.
    return sameBytes(digest(typed, salt, iterations), stored);
}

bool hasOwn(const QString &dataDir)
{
    const QFileInfo info(fileIn(dataDir));
    // isSymLink also counts a dangling link, for which exists() is false. Such a link still blocks
    // the default instead of silently reopening it.
    return info.exists() || info.isSymLink();
}

void set(const QString &dataDir, const QString &password)
{
    if (password.isEmpty())
        throw EngineError(ErrorCode::InvalidValue, QStringLiteral("Servisní heslo nesmí být prázdné."));
    if (!QFileInfo(dataDir).isDir())
        throw EngineError(ErrorCode::NoDirectory,
                          QStringLiteral("Datový adresář \"%1\" neexistuje.").arg(dataDir));
    // A new 16-byte salt comes from the system generator on each call, so setting the same
    // password twice writes different lines.
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray line = Scheme + ':' + QByteArray::number(Iterations) + ':' + salt.toBase64() + ':' +
                            digest(password, salt, Iterations).toBase64() + '\n';
    // Every workstation reads it, only the administrator changes it, and nobody else sees even the digest.
    WholeFile::write(fileIn(dataDir), line, WholeFile::OwnerWritesGroupReads);
}

bool reset(const QString &dataDir)
{
    // Returns false without touching anything when there is no file to remove.
    if (!hasOwn(dataDir))
        return false;
    const QString path = fileIn(dataDir);
    if (!QFile::remove(path))
        throw EngineError(ErrorCode::Io, QStringLiteral("Soubor \"%1\" nelze smazat.").arg(path));
    return true;
}

} // namespace lerk::ServicePassword
