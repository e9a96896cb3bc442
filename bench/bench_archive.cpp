// Archive and restore of the data directory of a register of generated protocols (about ten defects
// each): the program's archive (a consistent snapshot of the database, then a zip at level 9) beside
// `zip -9 -j` of the same files, and the program's restore (extract into a scratch directory, check,
// put in place) beside `unzip -o`, measured in the same run. Target: the archive within 1.2 times the
// time of zip and no larger.
#include "BenchUtil.h"
#include "DataArchive.h"
#include "DatabaseFile.h"
#include "GeneratedRegister.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

using namespace lerk;

namespace {

// Times an external program from start to exit, with stdout discarded and stderr passed through.
// If the program cannot finish or exits non-zero, the benchmark aborts instead of recording the
// time.
double run(const QString &program, const QStringList &args)
{
    return bench::seconds([&] {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(program, args);
        // waitForFinished(-1) waits without a time limit, as large archives can take minutes.
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            qFatal("%s failed", qPrintable(program));
    });
}

QString mib(qint64 bytes)
{
    // For example, 3145728 bytes prints as 3.0 MiB.
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Arguments are the protocol count (default 100000) and the number of rounds (default 2). A
    // non-numeric argument reads as 0, and with 0 rounds the loop never runs, so the best times
    // stay at their starting value.
    const int protocols = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 2;

    bench::GeneratedRegister reg(protocols);
    const QString dataDir = reg.session->aliases().path(DataAlias);
    // The session's data database is closed before its directory is listed, copied and archived.
    reg.session->closeDatabase(DataAlias);
    QTemporaryDir out;
    const QString ours = out.filePath(QStringLiteral("lerk.zip"));
    const QString theirs = out.filePath(QStringLiteral("zip.zip"));
    QStringList files;
    qint64 dataSize = 0;
    // Hidden files are included; this list is what zip is given, and its length is the entry count
    // the program's archive and restore must report.
    for (const QFileInfo &f : QDir(dataDir).entryInfoList(QDir::Files | QDir::Hidden)) {
        files << f.absoluteFilePath();
        dataSize += f.size();
    }

    bench::Report report;
    report.out << reg.summary();
    report.out << QStringLiteral("Data directory: %1 files, %2\n").arg(files.size()).arg(mib(dataSize));

    // Beside the program's own figures: zlib's plain level 9 in the same block pipeline (the search that
    // made the archive slow), and the snapshot alone (the part no compression setting changes).
    ParallelDeflate::Settings plain = DataArchive::deflateSettings();
    // Only maxChain differs from the program's own settings, so the plain archive uses the same
    // blocks, threads and level.
    plain.maxChain = 0;
    const QString plainArchive = out.filePath(QStringLiteral("plain.zip"));
    // Each best time starts at 1e9 seconds, so the first round's measurement always replaces it.
    double archiveBest = 1e9, zipBest = 1e9, restoreBest = 1e9, unzipBest = 1e9, plainBest = 1e9,
           snapshotBest = 1e9;
    qint64 snapshotSize = 0;
    // The restore of a round leaves the compacted database in the directory; every round starts again
    // from the generated file, so that zip and the archive see the same directory in every round.
    const QString original = out.filePath(QStringLiteral("original.sqlite"));
    const QString database = QDir(dataDir).filePath(QStringLiteral("lerk-data.sqlite"));
    if (!QFile::copy(database, original))
        qFatal("cannot keep a copy of the database");
    for (int round = 0; round < rounds; ++round) {
        // Round 0 uses the directory as generated. Later rounds remove the restored database
        // first, because QFile::copy does not overwrite an existing file.
        if (round > 0 && (!QFile::remove(database) || !QFile::copy(original, database)))
            qFatal("cannot put the generated database back");
        // Each archive is removed before its round so that every tool writes a new file; zip would
        // otherwise update the existing archive.
        QFile::remove(ours);
        QFile::remove(theirs);
        QFile::remove(plainArchive);
        // -j stores the files without their directories, giving bare names like the program's
        // archive; -q silences zip's listing.
        zipBest = std::min(zipBest,
                           run(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-9"),
                                                                  QStringLiteral("-j"), theirs} +
                                                          files));
        archiveBest = std::min(archiveBest, bench::seconds([&] {
                                   const DataArchive::Result r = DataArchive::archive(dataDir, ours);
                                   // An entry count different from the listed files means the
                                   // archive failed; r.error is printed and the run aborts.
                                   if (r.count != files.size())
                                       qFatal("archive failed: %s", qPrintable(r.error));
                               }));
        plainBest = std::min(plainBest, bench::seconds([&] {
                                 const DataArchive::Result r =
                                     DataArchive::archive(dataDir, plainArchive, nullptr, plain);
                                 if (r.count != files.size())
                                     qFatal("archive failed: %s", qPrintable(r.error));
                             }));
        // The snapshot directory lives only for this round, so the snapshot's size has to be read
        // before the round ends.
        QTemporaryDir snapshotDir;
        const QString snapshot = snapshotDir.filePath(QStringLiteral("snapshot.sqlite"));
        snapshotBest =
            std::min(snapshotBest, bench::seconds([&] {
                         DatabaseFile::snapshot(QDir(dataDir).filePath(QStringLiteral("lerk-data.sqlite")),
                                                snapshot, true);
                     }));
        // Only the last round's snapshot size is reported; each round overwrites it.
        snapshotSize = QFileInfo(snapshot).size();
        // A fresh target each round means unzip always extracts into an empty directory.
        QTemporaryDir target;
        unzipBest =
            std::min(unzipBest, run(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"),
                                                              theirs, QStringLiteral("-d"), target.path()}));
        // The restore runs last in the round, into the live data directory; the next round
        // replaces what it leaves with the kept copy.
        restoreBest = std::min(restoreBest, bench::seconds([&] {
                                   const DataArchive::Result r = DataArchive::restore(ours, dataDir);
                                   if (r.count != files.size())
                                       qFatal("restore failed: %s", qPrintable(r.error));
                               }));
    }
    // These sizes come from the last round's archives, which remain because the output directory
    // outlives the loop.
    const qint64 ourSize = QFileInfo(ours).size();
    const qint64 theirSize = QFileInfo(theirs).size();
    const qint64 plainSize = QFileInfo(plainArchive).size();
    const ParallelDeflate::Settings used = DataArchive::deflateSettings();

    report.header(
        QStringLiteral("Archive and restore, %1 defects, best of %2").arg(reg.generated.defects).arg(rounds));
    // The thread count shown is at least 1, whatever idealThreadCount reports.
    report.note(QStringLiteral("%1 compression threads, blocks of %2 KiB, level %3, memLevel %4, "
                               "deflateTune %5/%6/%7/%8")
                    .arg(std::max(1, QThread::idealThreadCount()))
                    .arg(used.blockSize / 1024)
                    .arg(used.level)
                    .arg(used.memLevel)
                    .arg(used.goodLength)
                    .arg(used.maxLazy)
                    .arg(used.niceLength)
                    .arg(used.maxChain));
    report.row(QStringLiteral("archive (snapshot + zip level 9) vs `zip -9 -j`"), archiveBest, zipBest,
               QStringLiteral("s"), QStringLiteral("<= 1.2x"));
    // Sizes are given in MiB so that the ratio is the size ratio: for example, 95 MiB against 100
    // MiB prints 0.95x, which meets the target of 1.0x or less.
    report.row(QStringLiteral("archive size (MiB)"), double(ourSize) / 1048576.0,
               double(theirSize) / 1048576.0, QStringLiteral("MiB"), QStringLiteral("<= 1.0x"));
    report.note(QStringLiteral("sizes in bytes: %1 vs %2").arg(ourSize).arg(theirSize));
    report.row(QStringLiteral("archive at zlib's plain level 9 (same blocks and threads) vs `zip -9 -j`"),
               plainBest, zipBest, QStringLiteral("s"), QStringLiteral("-"));
    report.row(QStringLiteral("its size (MiB)"), double(plainSize) / 1048576.0, double(theirSize) / 1048576.0,
               QStringLiteral("MiB"), QStringLiteral("-"));
    report.note(QStringLiteral("sizes in bytes: %1 vs %2").arg(plainSize).arg(theirSize));
    // The snapshot time is set against zip's time, so its ratio shows how much of zip's time the
    // snapshot alone takes.
    report.row(QStringLiteral("of which the compacted snapshot alone"), snapshotBest, zipBest,
               QStringLiteral("s"), QStringLiteral("-"));
    report.note(QStringLiteral("snapshot %1 from %2").arg(mib(snapshotSize), mib(dataSize)));
    report.row(QStringLiteral("restore (extract, check, put in place) vs `unzip -o`"), restoreBest, unzipBest,
               QStringLiteral("s"), QStringLiteral("-"));
    return 0;
}
