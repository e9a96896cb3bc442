#include "DataArchive.h"

#include "ArchiveEntrySource.h"
#include "DatabaseFile.h"
#include "EngineError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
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

const QString ScratchPrefix = QStringLiteral(".lerk-");

bool isDatabaseFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

QString zipError(zip_t *za)
{
    return QString::fromUtf8(zip_strerror(za));
}

QString openError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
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
            DatabaseFile::isCompanionFile(info.fileName()) || info.fileName().startsWith(ScratchPrefix))
            continue;
        files << info;
    }
    if (files.isEmpty()) {
        result.error = QStringLiteral("V adresáři \"%1\" nejsou žádné soubory.").arg(dataDir);
        return result;
    }

    // Snapshots of the databases wait beside the archive until it is written.
    const QString archiveDir = QFileInfo(archiveAbsolute).absolutePath();
    QTemporaryDir scratch(QDir(archiveDir).filePath(ScratchPrefix + QStringLiteral("archive-XXXXXX")));
    if (!scratch.isValid()) {
        result.error = QStringLiteral("Do adresáře \"%1\" nelze zapisovat.").arg(archiveDir);
        return result;
    }

    int error = 0;
    ZipHandle za(zip_open(QFile::encodeName(archiveAbsolute).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!za) {
        result.error = QStringLiteral("Archiv \"%1\" nelze vytvořit: %2").arg(archivePath, openError(error));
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
            if (isDatabaseFile(source)) {
                const QString copy = scratch.filePath(info.fileName());
                DatabaseFile::snapshot(source, copy, true);
                source = copy;
            }
            const qint64 size = QFileInfo(source).size();
            options.stored = isStoredSuffix(info.fileName());
            zip_source_t *src = archiveEntrySource(za.get(), source, options);
            if (!src)
                throw EngineError(ErrorCode::Io, zipError(za.get()));
            const zip_int64_t index = zip_file_add(za.get(), info.fileName().toUtf8().constData(), src,
                                                   ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index < 0) {
                zip_source_free(src);
                throw EngineError(ErrorCode::Io, zipError(za.get()));
            }
            // A stored file left at libzip's default method would be deflated by libzip; a deflated source
            // is copied as it is without being told, because its stat names the method.
            if (options.stored &&
                zip_set_file_compression(za.get(), zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)
                throw EngineError(ErrorCode::Io, zipError(za.get()));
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
                           .arg(archivePath, sourceError.isEmpty() ? zipError(za.get()) : sourceError);
        if (progress)
            progress->endOfBatch();
        return result;
    }
    (void)za.release(); // closed and freed by zip_close
    if (progress)
        progress->endOfBatch();
    setFileTime(archiveAbsolute, newest);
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
        result.error = QStringLiteral("Archiv \"%1\" nelze přečíst: %2").arg(archivePath, openError(error));
        return result;
    }

    struct Entry
    {
        zip_uint64_t index;
        QString name;
        qint64 size;
    };
    QList<Entry> entries;
    qint64 total = 0;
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
        if (name.isEmpty() || DatabaseFile::isCompanionFile(name) || name.startsWith(ScratchPrefix))
            continue;
        const qint64 size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        entries << Entry{zip_uint64_t(i), name, size};
        total += size;
    }
    if (entries.isEmpty()) {
        result.error = QStringLiteral("Archiv \"%1\" neobsahuje žádný soubor k obnově.").arg(archivePath);
        return result;
    }

    // Everything is extracted and checked in a scratch directory inside the data directory, so that
    // the files are then moved in place on the same disk.
    QTemporaryDir scratch(QDir(dataDir).filePath(ScratchPrefix + QStringLiteral("restore-XXXXXX")));
    if (!scratch.isValid()) {
        result.error = QStringLiteral("Do datového adresáře \"%1\" nelze zapisovat.").arg(dataDir);
        return result;
    }
    if (progress)
        progress->totalSize(total);
    QMap<QString, QString> extracted; // name in the data directory -> extracted copy
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    try {
        for (const Entry &e : std::as_const(entries)) {
            const QString path = scratch.filePath(e.name);
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw EngineError(ErrorCode::Io, QStringLiteral("Soubor \"%1\" nelze zapsat.").arg(path));
            zip_file_t *zf = zip_fopen_index(za.get(), e.index, 0);
            if (!zf)
                throw EngineError(ErrorCode::Io, QStringLiteral("Položku \"%1\" archivu nelze přečíst: %2")
                                                     .arg(e.name, zipError(za.get())));
            zip_int64_t got;
            // The checksum is compared when the entry has been read to its end: a damaged entry fails
            // here, before anything in the data directory is touched.
            while ((got = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()))) > 0) {
                if (out.write(buffer.constData(), got) != got) {
                    zip_fclose(zf);
                    throw EngineError(ErrorCode::Io, QStringLiteral("Soubor \"%1\" nelze zapsat.").arg(path));
                }
                if (progress)
                    progress->bytesDone(got);
            }
            const QString readError = got < 0 ? QString::fromUtf8(zip_file_strerror(zf)) : QString();
            zip_fclose(zf);
            if (got < 0)
                throw EngineError(
                    ErrorCode::Damaged,
                    QStringLiteral("Položka \"%1\" archivu je poškozená: %2").arg(e.name, readError));
            if (!out.flush() || (out.close(), out.error() != QFileDevice::NoError))
                throw EngineError(ErrorCode::Io, QStringLiteral("Soubor \"%1\" nelze zapsat.").arg(path));
            extracted.insert(e.name, path);
        }
        for (auto it = extracted.cbegin(); it != extracted.cend(); ++it)
            if (isDatabaseFile(it.value()))
                DatabaseFile::verify(it.value());

        // Databases first: they are the ones another workstation may hold, and a refusal there leaves
        // every file as it was.
        QStringList order;
        for (auto it = extracted.cbegin(); it != extracted.cend(); ++it)
            (isDatabaseFile(it.value()) ? order.prepend(it.key()) : order.append(it.key()));
        for (const QString &name : std::as_const(order)) {
            const QString source = extracted.value(name);
            const QString target = QDir(dataDir).filePath(name);
            if (isDatabaseFile(source) && isDatabaseFile(target)) {
                DatabaseFile::replaceContent(source, target);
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
