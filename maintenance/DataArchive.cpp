#include "DataArchive.h"

#include "ArchiveEntrySource.h"
#include "Database.h"
#include "DatabaseFile.h"
#include "DefaultAliases.h"
#include "EngineError.h"
#include "Schema.h"
#include "ScratchDirectory.h"
#include "Session.h"
#include "SystemReason.h"
#include "WholeFile.h"
#include "ZipReason.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace lerk {

// ---------------------------------------------------------------------------------------------------
// progress

void ArchiveProgressRule::totalSize(qint64 bytes)
{
    m_total = bytes;
    m_done = 0;
    moveTo(1);
}

void ArchiveProgressRule::bytesDone(qint64 bytes)
{
    m_done += bytes;
    if (m_total == 0)
        moveTo(Maximum);
    else
        moveTo(1 + int(std::llround(double(m_done) * 10000.0 / double(m_total))));
}

void ArchiveProgressRule::endOfBatch()
{
    moveTo(1);
}

void ArchiveProgressRule::moveTo(int position)
{
    m_position = position;
    if (onChange)
        onChange(position);
}

namespace DataArchive {

namespace {

const QStringList StoredSuffixes = {QStringLiteral("gif"),  QStringLiteral("png"), QStringLiteral("z"),
                                    QStringLiteral("zip"),  QStringLiteral("zoo"), QStringLiteral("arc"),
                                    QStringLiteral("lzh"),  QStringLiteral("arj"), QStringLiteral("taz"),
                                    QStringLiteral("tgz"),  QStringLiteral("lha"), QStringLiteral("rar"),
                                    QStringLiteral("ace"),  QStringLiteral("cab"), QStringLiteral("gz"),
                                    QStringLiteral("gzip"), QStringLiteral("jar")};

bool isDatabaseFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

struct ZipCloser
{
    void operator()(zip_t *za) const
    {
        if (za)
            zip_discard(za);
    }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

void setFileTime(const QString &path, const QDateTime &time)
{
    QFile f(path);
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(time, QFileDevice::FileModificationTime);
}

// The program's own databases, by file name, with the tables each must hold.
std::optional<QList<TableDef>> programTables(const QString &fileName)
{
    if (fileName == Session::databaseFileName(DataAlias))
        return schema::sharedTables();
    if (fileName == Session::databaseFileName(LocalAlias))
        return schema::localTables();
    return std::nullopt;
}

// What goes into the archive for a database of the directory: a consistent, compacted copy that has
// been checked. A damaged register archived as if it were sound would pass for a backup.
QString archivedDatabase(const QFileInfo &info, const QDir &snapshots)
{
    if (!isDatabaseFile(info.absoluteFilePath()))
        throw EngineError(
            ErrorCode::Damaged,
            QStringLiteral("Soubor \"%1\" není databáze programu: je prázdný nebo má poškozenou "
                           "hlavičku. Archiv nebyl vytvořen.")
                .arg(info.fileName()));
    const QString copy = snapshots.filePath(info.fileName());
    DatabaseFile::snapshot(info.absoluteFilePath(), copy, true);
    DatabaseFile::verify(copy);
    return copy;
}

void syncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    const QString why = synced ? QString() : systemReason(errno);
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw EngineError(ErrorCode::Io,
                          QStringLiteral("Soubor \"%1\" nelze uložit na disk: %2").arg(path, why));
}

// Reads every entry of a written archive to its end, so that libzip compares each checksum.
void checkWrittenArchive(const QString &path, int entries)
{
    int error = 0;
    ZipHandle za(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    auto damaged = [](const QString &why) {
        return EngineError(ErrorCode::Damaged,
                           QStringLiteral("Zapsaný archiv se nepodařilo přečíst zpět: %1").arg(why));
    };
    if (!za)
        throw damaged(zipOpenReason(error));
    if (zip_get_num_entries(za.get(), 0) != entries)
        throw damaged(QStringLiteral("neobsahuje všechny soubory."));
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_file_t *zf = zip_fopen_index(za.get(), zip_uint64_t(i), 0);
        if (!zf)
            throw damaged(zipReason(za.get()));
        zip_int64_t got;
        while ((got = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()))) > 0) {
        }
        const QString why = got < 0 ? zipReason(zf) : QString();
        zip_fclose(zf);
        if (got < 0)
            throw damaged(why);
    }
}

// The archive written in scratch takes the place of archivePath only when it is whole on the disk and
// reads back; until that moment an archive there before stays as it was.
void putArchiveInPlace(const QString &written, const QString &archivePath, int entries,
                       const QDateTime &newest)
{
    // The archive holds the whole register: readable by its owner and group only.
    if (::chmod(QFile::encodeName(written).constData(), 0640) != 0)
        throw EngineError(
            ErrorCode::Io,
            QStringLiteral("Archivu \"%1\" nelze nastavit práva: %2").arg(archivePath, systemReason(errno)));
    setFileTime(written, newest);
    syncToDisk(written);
    checkWrittenArchive(written, entries);
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(archivePath).constData()) != 0)
        throw EngineError(
            ErrorCode::Io,
            QStringLiteral("Archiv \"%1\" nelze uložit: %2").arg(archivePath, systemReason(errno)));
    syncToDisk(QFileInfo(archivePath).absolutePath());
}

// Whether an entry was stored as a symbolic link (by a Unix archiver).
bool isLinkEntry(zip_t *za, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Checks an extracted file before anything is put in place; true when it is a database. The program's
// own must be sound databases with the program's tables; any other database must be sound.
bool checkRestoredFile(const QString &name, const QString &path)
{
    const std::optional<QList<TableDef>> tables = programTables(name);
    const bool database = isDatabaseFile(path);
    if (!tables && !database)
        return false;
    auto refuse = [&name](const QString &why) {
        return EngineError(ErrorCode::Damaged,
                           QStringLiteral("Položka \"%1\" archivu není databáze programu: %2 Archiv nebyl "
                                          "obnoven.")
                               .arg(name, why));
    };
    if (!database)
        throw refuse(QStringLiteral("je prázdná nebo to vůbec není databáze."));
    DatabaseFile::verify(path);
    if (!tables)
        return true;
    try {
        Database db(QFileInfo(path).absolutePath(), QFileInfo(path).fileName());
        db.setExpectedTables(*tables);
        for (const TableDef &def : *tables) {
            if (!db.hasTable(def.name))
                throw refuse(QStringLiteral("chybí v ní tabulka %1.").arg(def.name));
            db.tableDef(def.name); // refuses other columns
        }
    } catch (const EngineError &e) {
        if (e.code() != ErrorCode::SchemaMismatch)
            throw;
        throw refuse(e.message());
    }
    return true;
}

// A restored file is never readable by everyone: it keeps what the file it replaces allowed its owner and
// group, and a file new to the directory gets the register's own mode.
unsigned restoredFileMode(const QString &target)
{
    struct stat st;
    if (::stat(QFile::encodeName(target).constData(), &st) == 0)
        return unsigned(st.st_mode) & 0770;
    return WholeFile::OwnerAndGroup;
}

// A database put in place as a new file must not find the companion files of the old one beside it: the
// next connection would roll the old file's journal into the new file. They wait in scratch until the new
// file is in place, and go back when it cannot be.
void moveDatabaseInPlace(const QString &source, const QString &target, const QString &scratch)
{
    QList<QPair<QByteArray, QByteArray>> moved; // from, to
    auto putBack = [&moved] {
        for (const auto &[from, to] : std::as_const(moved))
            std::rename(to.constData(), from.constData());
    };
    auto failed = [&putBack, &target] {
        const QString why = systemReason(errno);
        putBack();
        return EngineError(ErrorCode::Io,
                           QStringLiteral("Soubor \"%1\" nelze nahradit: %2").arg(target, why));
    };
    for (const QLatin1String suffix :
         {QLatin1String("-journal"), QLatin1String("-wal"), QLatin1String("-shm")}) {
        const QFileInfo companion(target + suffix);
        if (!companion.exists() && !companion.isSymLink())
            continue;
        const QByteArray from = QFile::encodeName(companion.filePath());
        const QByteArray to = QFile::encodeName(QDir(scratch).filePath(QStringLiteral("old") + suffix));
        if (std::rename(from.constData(), to.constData()) != 0)
            throw failed();
        moved << qMakePair(from, to);
    }
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        throw failed();
}

} // namespace

namespace Text {

QString existsQuestion(const QString &name)
{
    return QStringLiteral("Archivační soubor ") + name + QStringLiteral("  již existuje ... přepsat ?");
}

QString archived(const QString &name, int count)
{
    return QStringLiteral("Archivace do souboru - ") + name + QStringLiteral(" ukončena.") +
           QLatin1Char('\r') + QStringLiteral(" Celkem zabaleno: ") + QString::number(count) +
           QStringLiteral(" souborů");
}

QString missingRestoreFile(const QString &name)
{
    return QStringLiteral("Soubor pro obnovu dat ") + name + QStringLiteral(" neexistuje !!!");
}

QString restoredCount(int count)
{
    return QStringLiteral("Počet obnovených souborů: ") + QString::number(count);
}

QString refusedEntries(const QStringList &entries)
{
    return QStringLiteral("Tyto položky archivu vedou mimo datový adresář a nebyly obnoveny:\r") +
           entries.join(QLatin1Char('\r'));
}

} // namespace Text

QString proposedName(const QDate &today, const QString &dir)
{
    const QString name = QStringLiteral("zaloha-lerk-%1-%2-%3.ZIP")
                             .arg(today.day())
                             .arg(today.month())
                             .arg(today.year(), 4, 10, QLatin1Char('0'));
    return QDir(dir).filePath(name);
}

bool isStoredSuffix(const QString &fileName)
{
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    return dot >= 0 && StoredSuffixes.contains(fileName.mid(dot + 1).toLower());
}

QString restoredName(const QString &entryName, bool *refused)
{
    if (refused)
        *refused = false;
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.endsWith(QLatin1Char('/')))
        return {}; // a directory: nothing to restore
    const bool absolute = name.startsWith(QLatin1Char('/')) ||
                          (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter());
    const QStringList parts = name.split(QLatin1Char('/'));
    const QString base = parts.last();
    if (absolute || parts.contains(QStringLiteral("..")) || base.isEmpty() || base == QLatin1String(".") ||
        base.contains(QLatin1Char(':')) || base.contains(QChar(0))) {
        if (refused)
            *refused = true;
        return {};
    }
    return base;
}

ParallelDeflate::Settings deflateSettings()
{
    ParallelDeflate::Settings settings;
    settings.level = 9;
    // Level 9's own search (chains of 4096) spends three times the processor time on the compacted
    // database for less than 0.1 % of its size: its pages repeat so much that the chains are always
    // full. A chain of 256 with level 9's other figures keeps the size and saves most of the time.
    settings.goodLength = 32;
    settings.maxLazy = 258;
    settings.niceLength = 258;
    settings.maxChain = 256;
    return settings;
}

Result archive(const QString &dataDir, const QString &archivePath, ArchiveProgressRule *progress)
{
    return archive(dataDir, archivePath, progress, deflateSettings());
}

Result archive(const QString &dataDir, const QString &archivePath, ArchiveProgressRule *progress,
               const ParallelDeflate::Settings &settings)
{
    Result result;
    const QDir dir(dataDir);
    if (dataDir.isEmpty() || !dir.exists()) {
        result.error = QStringLiteral("Datový adresář \"%1\" neexistuje.").arg(dataDir);
        return result;
    }
    const QString archiveAbsolute = QFileInfo(archivePath).absoluteFilePath();
    QList<QFileInfo> files;
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!info.isFile() || info.absoluteFilePath() == archiveAbsolute ||
            DatabaseFile::isCompanionFile(info.fileName()) ||
            ScratchDirectory::isScratchName(info.fileName()))
            continue;
        files << info;
    }
    if (files.isEmpty()) {
        result.error = QStringLiteral("V adresáři \"%1\" nejsou žádné soubory.").arg(dataDir);
        return result;
    }

    // The archive and the snapshots of the databases are written in a scratch directory beside the
    // archive (on the same disk, so that the finished archive is renamed into place).
    const QString archiveDir = QFileInfo(archiveAbsolute).absolutePath();
    // Scratch copies of killed runs go first: a killed restore leaves a whole copy of the register in the
    // shared directory, and an archive may come long before the next restore.
    ScratchDirectory::removeStale(dataDir);
    ScratchDirectory::removeStale(archiveDir);
    ScratchDirectory scratch(archiveDir, QStringLiteral("archive"));
    const QDir snapshots(scratch.filePath(QStringLiteral("db")));
    if (!scratch.isValid() || !QDir().mkdir(snapshots.path())) {
        result.error = QStringLiteral("Do adresáře \"%1\" nelze zapisovat.").arg(archiveDir);
        return result;
    }
    const QString written = scratch.filePath(QStringLiteral("archive.zip"));

    int error = 0;
    ZipHandle za(zip_open(QFile::encodeName(written).constData(), ZIP_CREATE | ZIP_EXCL, &error));
    if (!za) {
        result.error =
            QStringLiteral("Archiv \"%1\" nelze vytvořit: %2").arg(archivePath, zipOpenReason(error));
        return result;
    }

    // The entries are read, compressed and written in zip_close; the sources report progress from there
    // and leave their own words when they fail.
    QString sourceError;
    ArchiveEntryOptions options;
    options.deflate = settings;
    options.error = &sourceError;
    if (progress)
        options.progress = [progress](qint64 bytes) { progress->bytesDone(bytes); };

    qint64 total = 0;
    QDateTime newest;
    try {
        for (const QFileInfo &info : std::as_const(files)) {
            QString source = info.absoluteFilePath();
            if (isDatabaseFile(source) || programTables(info.fileName()))
                source = archivedDatabase(info, snapshots);
            const qint64 size = QFileInfo(source).size();
            options.stored = isStoredSuffix(info.fileName());
            zip_source_t *src = archiveEntrySource(za.get(), source, options);
            if (!src)
                throw EngineError(
                    ErrorCode::Io,
                    QStringLiteral("Archiv \"%1\" nelze vytvořit: %2").arg(archivePath, zipReason(za.get())));
            const zip_int64_t index = zip_file_add(za.get(), info.fileName().toUtf8().constData(), src,
                                                   ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index < 0) {
                zip_source_free(src);
                throw EngineError(
                    ErrorCode::Io,
                    QStringLiteral("Archiv \"%1\" nelze vytvořit: %2").arg(archivePath, zipReason(za.get())));
            }
            // A stored file left at libzip's default method would be deflated by libzip; a deflated source
            // is copied as it is without being told, because its stat names the method.
            if (options.stored &&
                zip_set_file_compression(za.get(), zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)
                throw EngineError(
                    ErrorCode::Io,
                    QStringLiteral("Archiv \"%1\" nelze vytvořit: %2").arg(archivePath, zipReason(za.get())));
            const QDateTime modified = info.lastModified();
            zip_file_set_mtime(za.get(), zip_uint64_t(index), time_t(modified.toSecsSinceEpoch()), 0);
            if (!newest.isValid() || modified > newest)
                newest = modified;
            total += size;
        }
    } catch (const EngineError &e) {
        result.error = e.message();
        return result;
    }

    if (progress)
        progress->totalSize(total);
    if (zip_close(za.get()) != 0) {
        result.error = QStringLiteral("Archiv \"%1\" nelze zapsat: %2")
                           .arg(archivePath, sourceError.isEmpty() ? zipReason(za.get()) : sourceError);
        if (progress)
            progress->endOfBatch();
        return result;
    }
    (void)za.release(); // closed and freed by zip_close
    if (progress)
        progress->endOfBatch();
    try {
        putArchiveInPlace(written, archiveAbsolute, int(files.size()), newest);
    } catch (const EngineError &e) {
        result.error = e.message();
        return result;
    }
    result.count = int(files.size());
    return result;
}

Result restore(const QString &archivePath, const QString &dataDir, ArchiveProgressRule *progress)
{
    Result result;
    if (dataDir.isEmpty() || !QDir(dataDir).exists()) {
        result.error = QStringLiteral("Datový adresář \"%1\" neexistuje.").arg(dataDir);
        return result;
    }
    int error = 0;
    ZipHandle za(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error));
    if (!za) {
        result.error =
            QStringLiteral("Archiv \"%1\" nelze přečíst: %2").arg(archivePath, zipOpenReason(error));
        return result;
    }

    struct Entry
    {
        zip_uint64_t index;
        QString name;
        qint64 size;
    };
    QList<Entry> entries;
    QMap<QString, QString> entryOf; // restored name -> the entry that gives it
    qint64 total = 0;
    try {
        const zip_int64_t n = zip_get_num_entries(za.get(), 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !st.name)
                continue;
            const QString entryName = QString::fromUtf8(st.name);
            bool refused = false;
            const QString name = restoredName(entryName, &refused);
            if (refused)
                result.refused << entryName;
            if (name.isEmpty() || DatabaseFile::isCompanionFile(name) ||
                ScratchDirectory::isScratchName(name))
                continue;
            // An archive of ours holds plain files only; a link would put its target's path where a
            // file of the register belongs.
            if (isLinkEntry(za.get(), zip_uint64_t(i)))
                throw EngineError(
                    ErrorCode::Damaged,
                    QStringLiteral(
                        "Položka \"%1\" archivu je symbolický odkaz, ne soubor; archiv nebyl obnoven.")
                        .arg(entryName));
            // Two entries that come to the same name: whichever went in last would win unseen.
            if (const auto other = entryOf.constFind(name); other != entryOf.constEnd())
                throw EngineError(ErrorCode::Damaged,
                                  QStringLiteral("Položky archivu \"%1\" a \"%2\" by se obnovily do téhož "
                                                 "souboru \"%3\"; archiv nebyl obnoven.")
                                      .arg(*other, entryName, name));
            entryOf.insert(name, entryName);
            const qint64 size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
            entries << Entry{zip_uint64_t(i), name, size};
            total += size;
        }
    } catch (const EngineError &e) {
        result.error = e.message();
        return result;
    }
    if (entries.isEmpty()) {
        result.error = QStringLiteral("Archiv \"%1\" neobsahuje žádný soubor k obnově.").arg(archivePath);
        return result;
    }

    // Everything is extracted and checked in a scratch directory inside the data directory, so that
    // the files are then moved in place on the same disk.
    ScratchDirectory::removeStale(dataDir);
    ScratchDirectory scratch(dataDir, QStringLiteral("restore"));
    const QDir extractedDir(scratch.filePath(QStringLiteral("files")));
    if (!scratch.isValid() || !QDir().mkdir(extractedDir.path())) {
        result.error = QStringLiteral("Do datového adresáře \"%1\" nelze zapisovat.").arg(dataDir);
        return result;
    }
    if (progress)
        progress->totalSize(total);
    QMap<QString, QString> extracted; // name in the data directory -> extracted copy
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    try {
        for (const Entry &e : std::as_const(entries)) {
            const QString path = extractedDir.filePath(e.name);
            WholeFile::createPrivate(path, restoredFileMode(QDir(dataDir).filePath(e.name)));
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw EngineError(
                    ErrorCode::Io,
                    QStringLiteral("Soubor \"%1\" nelze zapsat: %2").arg(path, fileReason(out)));
            zip_file_t *zf = zip_fopen_index(za.get(), e.index, 0);
            if (!zf)
                throw EngineError(ErrorCode::Io, QStringLiteral("Položku \"%1\" archivu nelze přečíst: %2")
                                                     .arg(e.name, zipReason(za.get())));
            zip_int64_t got;
            // The checksum is compared when the entry has been read to its end: a damaged entry fails
            // here, before anything in the data directory is touched.
            while ((got = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()))) > 0) {
                if (out.write(buffer.constData(), got) != got) {
                    zip_fclose(zf);
                    throw EngineError(
                        ErrorCode::Io,
                        QStringLiteral("Soubor \"%1\" nelze zapsat: %2").arg(path, fileReason(out)));
                }
                if (progress)
                    progress->bytesDone(got);
            }
            const QString readError = got < 0 ? zipReason(zf) : QString();
            zip_fclose(zf);
            if (got < 0)
                throw EngineError(
                    ErrorCode::Damaged,
                    QStringLiteral("Položka \"%1\" archivu je poškozená: %2").arg(e.name, readError));
            if (!out.flush() || (out.close(), out.error() != QFileDevice::NoError))
                throw EngineError(
                    ErrorCode::Io,
                    QStringLiteral("Soubor \"%1\" nelze zapsat: %2").arg(path, fileReason(out)));
            extracted.insert(e.name, path);
        }
        QSet<QString> databases;
        for (auto it = extracted.cbegin(); it != extracted.cend(); ++it)
            if (checkRestoredFile(it.key(), it.value()))
                databases.insert(it.key());

        // Databases first: they are the ones another workstation may hold, and a refusal there leaves
        // every file as it was.
        QStringList order;
        for (auto it = extracted.cbegin(); it != extracted.cend(); ++it)
            (databases.contains(it.key()) ? order.prepend(it.key()) : order.append(it.key()));
        for (const QString &name : std::as_const(order)) {
            const QString source = extracted.value(name);
            const QString target = QDir(dataDir).filePath(name);
            if (databases.contains(name) && isDatabaseFile(target)) {
                DatabaseFile::replaceContent(source, target);
            } else if (databases.contains(name)) {
                moveDatabaseInPlace(source, target, scratch.path());
                result.newFiles << name;
            } else {
                if (QFileInfo(target).isDir() || std::rename(QFile::encodeName(source).constData(),
                                                             QFile::encodeName(target).constData()) != 0)
                    throw EngineError(ErrorCode::Io,
                                      QStringLiteral("Soubor \"%1\" nelze nahradit.").arg(target));
            }
            ++result.count;
        }
    } catch (const EngineError &e) {
        result.error = e.message();
        if (progress)
            progress->endOfBatch();
        return result;
    }
    if (progress)
        progress->endOfBatch();
    return result;
}
} // namespace DataArchive

} // namespace lerk
