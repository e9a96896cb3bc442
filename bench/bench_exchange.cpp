// Data exchange: the DOS import of a generated Zavady.DBF of a million rows (with its Protokol.DBF) beside
// ogr2ogr converting the same files to SQLite in the same run, and the export and import of a centre with
// about 100 000 defects beside the raw SQLite statements that move the same rows.
//
// bench_exchange [--defects N] [--centre-protocols N] [--dos-only | --centre-only] (protocols of the four
// generated centres together)
#include "BenchUtil.h"
#include "CodePage.h"
#include "DataGenerator.h"
#include "Database.h"
#include "DbaseReader.h"
#include "DefaultAliases.h"
#include "DosImport.h"
#include "ExchangeOps.h"
#include "Schema.h"
#include "ScriptedUi.h"
#include "Session.h"
#include "TDataModule1.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <sys/resource.h>

namespace {

// A dBase III writer of our own for the generated files; the reader under test shares nothing with it
// but the code page table it encodes with.
class DbfWriter
{
public:
    struct Field
    {
        const char *name;
        char type;
        int length;
        int decimals = 0;
    };

    // Writes the whole header at construction from the record count given here, so the rows added
    // later are expected to match that count. Records are buffered by add and flushed by add and
    // the destructor.
    DbfWriter(const QString &path, QList<Field> fields, qint64 records)
        : m_file(path), m_fields(std::move(fields))
    {
        // Inverts the Cp852 table: each of the 256 byte values is keyed by the character it
        // decodes to, so text can be encoded one character at a time.
        const char16_t *chars = lerk::codepage::characters(lerk::CodePage::Cp852);
        for (int b = 0; b < 256; ++b)
            m_encode.insert(QChar(chars[b]), char(b));
        m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Each record starts with one deletion-flag byte, so the length starts at 1 and adds each
        // field width. The Protokol layout gives 1+5+2+4+8+20+3+3+2 = 48.
        int recordLength = 1;
        for (const Field &f : m_fields)
            recordLength += f.length;
        // The header is a 32-byte file header, then one 32-byte descriptor per field, then a
        // single terminator byte. The eight Protokol fields give 32+256+1 = 289.
        const int headerLength = 32 + 32 * int(m_fields.size()) + 1;
        QByteArray header(32, '\0');
        // 0x03 marks a dBase III file without memo; bytes 1 to 3 hold the last-update stamp.
        header[0] = 0x03;
        header[1] = 124;
        header[2] = 1;
        header[3] = 1;
        // The record count is stored little-endian in bytes 4 to 7. For example, 100 000 =
        // 0x000186A0 is written as A0 86 01 00.
        for (int i = 0; i < 4; ++i)
            header[4 + i] = char((records >> (8 * i)) & 0xFF);
        // The header and record lengths are 16-bit little-endian values in bytes 8-9 and 10-11.
        header[8] = char(headerLength & 0xFF);
        header[9] = char(headerLength >> 8);
        header[10] = char(recordLength & 0xFF);
        header[11] = char(recordLength >> 8);
        header[29] = 0x64; // code page 852
        for (const Field &f : m_fields) {
            QByteArray d(32, '\0');
            // Each descriptor holds the name zero-padded from byte 0, the type letter at byte 11,
            // the width at 16 and the decimal count at 17. Width and decimals each get a single
            // byte.
            std::memcpy(d.data(), f.name, std::strlen(f.name));
            d[11] = f.type;
            d[16] = char(f.length);
            d[17] = char(f.decimals);
            header += d;
        }
        // The 0x0D byte ends the descriptor array; records begin right after it, at headerLength.
        header += '\x0D';
        m_file.write(header);
        m_record.resize(recordLength);
    }
    // Writes what add left in the buffer and appends the 0x1A end-of-file byte. The file is
    // complete only once the writer has been destroyed.
    ~DbfWriter()
    {
        m_file.write(m_buffer);
        m_file.write("\x1A", 1);
    }

    // Values as text in dBase form: dates YYYYMMDD, logicals T/F, numbers right-aligned.
    void add(const QStringList &values)
    {
        // The reused record is blanked first, which also makes byte 0 a space, the flag of a row
        // that is not deleted. An empty value therefore stays all spaces.
        m_record.fill(' ');
        int at = 1;
        for (int i = 0; i < m_fields.size(); ++i) {
            const Field &f = m_fields.at(i);
            const QString &v = values.at(i);
            // Values longer than the field are cut to its width. Numeric values are right-aligned
            // and all others left-aligned: "10" in a width-3 N field lands at offsets 1 and 2 of
            // that field.
            const int n = std::min<int>(int(v.size()), f.length);
            const int start = f.type == 'N' ? at + f.length - n : at;
            for (int k = 0; k < n; ++k)
                m_record[start + k] = m_encode.value(v.at(k), '?');
            at += f.length;
        }
        m_buffer += m_record;
        // Records collect in memory and are written only once the buffer passes 1 MiB, so a
        // million rows cost a few hundred writes.
        if (m_buffer.size() > (1 << 20)) {
            m_file.write(m_buffer);
            m_buffer.clear();
        }
    }

private:
    QFile m_file;
    QList<Field> m_fields;
    QHash<QChar, char> m_encode;
    QByteArray m_record;
    QByteArray m_buffer;
};

// A register in a temporary directory, with data and local SQLite aliases under it and the schema
// created on construction. The data module is built later, by module().
struct Register
{
    Register()
    {
        // Creates the two directories that the aliases below point at.
        QDir(tmp.path()).mkpath(QStringLiteral("data"));
        QDir(tmp.path()).mkpath(QStringLiteral("dataLO"));
        session = std::make_unique<lerk::Session>(tmp.filePath(QStringLiteral("config")));
        session->aliases().add(lerk::DataAlias, QStringLiteral("SQLITE"),
                               {QStringLiteral("PATH=") + tmp.filePath(QStringLiteral("data"))});
        session->aliases().add(lerk::LocalAlias, QStringLiteral("SQLITE"),
                               {QStringLiteral("PATH=") + tmp.filePath(QStringLiteral("dataLO"))});
        lerk::ensureSchema(*session);
    }
    // Kept apart from the constructor: main generates data into the session first and only then
    // creates the module.
    void module() { dm = std::make_unique<lerk::TDataModule1>(*session, ui); }
    // Path of the data file under the data alias directory; the raw baseline opens it directly.
    QString dataFile() const { return tmp.filePath(QStringLiteral("data/lerk-data.sqlite")); }

    // Declared first, so it is destroyed last, after the module and session that use files inside
    // it.
    QTemporaryDir tmp;
    std::unique_ptr<lerk::Session> session;
    lerk::ScriptedUi ui;
    std::unique_ptr<lerk::TDataModule1> dm;
};

// Processor time (user and system) of this process, or of its waited-for children, in seconds.
double cpuSeconds(int who)
{
    // RUSAGE_SELF covers this process; RUSAGE_CHILDREN covers only children already waited for.
    rusage usage{};
    getrusage(who, &usage);
    // Seconds and microseconds are summed separately, then combined. For example, 1 s 600 000 µs
    // user plus 0 s 500 000 µs system gives 1 + 1.1 = 2.1 s.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs raw SQLite statements on a file; returns their time.
double rawSql(const QString &file, const QStringList &statements)
{
    // Opens its own connection outside the session, and only the statements themselves are timed,
    // not the open and close. A failing statement is printed and the remaining ones still run.
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    const double t = bench::seconds([&] {
        for (const QString &s : statements) {
            char *error = nullptr;
            if (sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
                std::fprintf(stderr, "baseline: %s\n", error);
                sqlite3_free(error);
            }
        }
    });
    sqlite3_close(db);
    return t;
}

QString date(int dayNumber)
{
    // Turns a day number into dBase date text, wrapping every 9000 days; day 9001 gives the same
    // text as day 1.
    return QDate(2000, 1, 1).addDays(dayNumber % 9000).toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Returns the integer after a flag. Position 0 is the program itself, so at must be above 0. A
    // missing flag, or a flag given last, falls back to the default; a non-numeric value gives 0.
    auto option = [&](const char *name, int fallback) {
        const int at = int(args.indexOf(QString::fromLatin1(name)));
        return at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
    };
    const int defects = option("--defects", 1000000);
    const int centreProtocols = option("--centre-protocols", 40000);
    QTextStream out(stdout);

    // --- DOS import
    if (!args.contains(QStringLiteral("--centre-only"))) {
        QTemporaryDir dos;
        // One protocol per ten defects, matching p = i / 10 below, so each defect repeats the
        // CISLO, OS, OKRUH and DATUM of protocol p.
        const int protocols = defects / 10;
        const QStringList texts = bench::distinctDefectTexts();
        // The writers are destroyed when the lambda ends, so both files are complete before
        // anything below reads them.
        const double written = bench::seconds([&] {
            DbfWriter p(dos.filePath(QStringLiteral("PROTOKOL.DBF")),
                        {{"CISLO", 'C', 5},
                         {"OSP", 'C', 2},
                         {"OKRUH", 'C', 4},
                         {"DATUM", 'D', 8},
                         {"JMENO", 'C', 20},
                         {"PZ", 'N', 3},
                         {"PN", 'N', 3},
                         {"OS", 'C', 2}},
                        protocols);
            // CISLO wraps after 99999 to fit its 5 characters, OS cycles through 01 to 12, and the
            // date advances one day every 37 protocols.
            for (int i = 0; i < protocols; ++i)
                p.add({QString::number(i % 99999 + 1),
                       QStringLiteral("%1").arg(i % 12 + 1, 2, 10, QLatin1Char('0')),
                       QStringLiteral("O%1").arg(i % 200), date(i / 37),
                       QStringLiteral("Řezníček %1").arg(i % 50), QStringLiteral("10"), QStringLiteral("2"),
                       QStringLiteral("%1").arg(i % 12 + 1, 2, 10, QLatin1Char('0'))});
            DbfWriter z(dos.filePath(QStringLiteral("ZAVADY.DBF")),
                        {{"OS", 'C', 2},
                         {"CISLO", 'C', 5},
                         {"OKRUH", 'C', 4},
                         {"DATUM", 'D', 8},
                         {"SILNICE", 'C', 10},
                         {"PORADI", 'N', 4},
                         {"USEK", 'C', 40},
                         {"DRUH", 'C', 3},
                         {"CAS", 'C', 3},
                         {"ODSTRANENO", 'L', 1},
                         {"DATUMO", 'D', 8},
                         {"ZAVADA", 'C', 70},
                         {"POPIS", 'C', 45},
                         {"TERMINO", 'D', 8}},
                        defects);
            for (int i = 0; i < defects; ++i) {
                const int p = i / 10;
                // Three of every four defects are removed, with a removal date 20 days after the
                // protocol date; the rest leave DATUMO blank.
                const bool removed = i % 4 != 0;
                // POPIS is filled only when i is a multiple of 3, and TERMINO is always 30 days
                // after the protocol date.
                z.add({QStringLiteral("%1").arg(p % 12 + 1, 2, 10, QLatin1Char('0')),
                       QString::number(p % 99999 + 1), QStringLiteral("O%1").arg(p % 200), date(p / 37),
                       QStringLiteral("II/%1").arg(p % 700), QString::number(i % 40 + 1),
                       QStringLiteral("úsek %1 – %2").arg(i % 40).arg(i % 40 + 1),
                       QString::number(i % 80 + 100), QStringLiteral("A"),
                       removed ? QStringLiteral("T") : QStringLiteral("F"),
                       removed ? date(p / 37 + 20) : QString(), texts.at(i % texts.size()),
                       i % 3 ? QString() : QStringLiteral("hloubka %1 cm").arg(i % 15), date(p / 37 + 30)});
            }
        });
        out << "DOS files: " << protocols << " protocols, " << defects << " defects (written in "
            << QString::number(written, 'f', 1) << " s, Zavady.DBF "
            << QFileInfo(dos.filePath(QStringLiteral("ZAVADY.DBF"))).size() / (1024 * 1024) << " MiB)\n";

        // Reads the file with no import around it, so the reader's share of the import time can be
        // read off.
        qint64 rowsRead = 0;
        const double readOnly = bench::seconds([&] {
            lerk::DbaseReader reader(dos.filePath(QStringLiteral("ZAVADY.DBF")), lerk::CodePage::Cp852);
            reader.readRows([&rowsRead](const QVariantList &) { ++rowsRead; });
        });
        out << "dBase reader alone, Zavady.DBF: " << QString::number(readOnly, 'f', 2) << " s (" << rowsRead
            << " rows)\n";

        // The import target is a fresh register with the schema but no generated data.
        Register target;
        target.module();
        lerk::DosImport import(*target.dm);
        bool done = false;
        // Processor time is taken around the import so it can be set against the ogr2ogr
        // children's time.
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        const double ours =
            bench::seconds([&] { done = import.importGroup(dos.path(), lerk::DosImport::Group::Protocols); });
        const double oursCpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
        out << "lerk DOS import (protocols and defects): " << QString::number(ours, 'f', 2)
            << " s, processor " << QString::number(oursCpu, 'f', 2) << " s" << (done ? "" : " (REFUSED)")
            << "\n";

        // The baseline is optional: without ogr2ogr on PATH, only our figures are printed.
        const QString ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
        if (ogr.isEmpty()) {
            out << "ogr2ogr not found: baseline skipped (install gdal-bin)\n";
        } else {
            QTemporaryDir ogrOut;
            const QString file = ogrOut.filePath(QStringLiteral("dos.sqlite"));
            double ogrTime = 0;
            const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
            // Two ogr2ogr runs write into one SQLite file. The first creates it; the second gets
            // -update so it adds its layer to the existing file.
            for (const char *name : {"PROTOKOL.DBF", "ZAVADY.DBF"}) {
                QStringList a{QStringLiteral("-f"), QStringLiteral("SQLite"), file,
                              dos.filePath(QString::fromLatin1(name))};
                if (QFile::exists(file))
                    a.prepend(QStringLiteral("-update"));
                ogrTime += bench::seconds([&] {
                    QProcess p;
                    p.start(ogr, a);
                    // Waits without a timeout. The exit code only decides whether stderr is
                    // printed; the time is counted either way.
                    p.waitForFinished(-1);
                    if (p.exitCode() != 0)
                        std::fprintf(stderr, "ogr2ogr: %s\n", p.readAllStandardError().constData());
                });
            }
            // Valid because each child was waited for inside the loop.
            const double ogrCpu = cpuSeconds(RUSAGE_CHILDREN) - childBefore;
            out << "ogr2ogr to SQLite (the same two files): " << QString::number(ogrTime, 'f', 2)
                << " s, processor " << QString::number(ogrCpu, 'f', 2) << " s\n";
            // Above 1 means our import was slower; for example, 6 s against 4 s gives 1.50.
            out << "ratio lerk / ogr2ogr: " << QString::number(ours / ogrTime, 'f', 2) << " (processor "
                << QString::number(oursCpu / ogrCpu, 'f', 2) << ")\n";
        }
        // Flushed so the DOS figures appear before the long centre part starts.
        out.flush();
    }
    if (args.contains(QStringLiteral("--dos-only")))
        return 0;

    // --- centre export and import
    Register sender;
    Register receiver;
    lerk::GeneratorOptions options;
    // A few centres; the largest is exchanged.
    options.centres = 4;
    options.districts = 40;
    options.sections = 400;
    options.protocols = centreProtocols;
    // The receiver gets its own data from seed 2, so the import runs against a populated database.
    const lerk::GeneratorResult generated = lerk::generateData(*sender.session, options);
    options.seed = 2;
    lerk::generateData(*receiver.session, options);
    sender.module();
    receiver.module();
    // The centre exchanged is the OS of the first Protokol row returned; finish releases the query
    // before the export runs.
    QSqlQuery first =
        sender.session->database(lerk::DataAlias).exec(QStringLiteral("SELECT OS FROM Protokol LIMIT 1"));
    first.next();
    const QString os = first.value(0).toString();
    first.finish();
    QTemporaryDir transfer;
    QString dir = transfer.path();
    lerk::ExchangeOps exporter(*sender.dm);
    double cpu = cpuSeconds(RUSAGE_SELF);
    // exportCentre fills the transfer directory, and importCentre reads the same directory on the
    // receiver.
    const double exportTime = bench::seconds([&] { exporter.exportCentre(dir, os); });
    const double exportCpu = cpuSeconds(RUSAGE_SELF) - cpu;
    lerk::ExchangeOps importer(*receiver.dm);
    cpu = cpuSeconds(RUSAGE_SELF);
    const double importTime = bench::seconds([&] { importer.importCentre(dir); });
    const double importCpu = cpuSeconds(RUSAGE_SELF) - cpu;
    // generated.defects counts all four centres, while the exporter's counts cover only the one
    // exported.
    out << "\nCentre " << os << ": " << exporter.protocolCount() << " protocols, " << exporter.defectCount()
        << " defects (generated " << generated.defects << ")\n";
    out << "lerk export of the centre: " << QString::number(exportTime, 'f', 2) << " s, processor "
        << QString::number(exportCpu, 'f', 2) << " s\n";
    out << "lerk import of the centre: " << QString::number(importTime, 'f', 2) << " s, processor "
        << QString::number(importCpu, 'f', 2) << " s (imported " << importer.defectCount() << ")\n";

    // The column lists match the DOS file layouts above; both raw steps copy only these columns.
    const QString cols = QStringLiteral(
        "OS,CISLO,OKRUH,DATUM,SILNICE,PORADI,USEK,DRUH,CAS,ODSTRANENO,DATUMO,ZAVADA,POPIS,TERMINO");
    const QString pcols = QStringLiteral("CISLO,OSP,OKRUH,DATUM,JMENO,PZ,PN,OS");
    QTemporaryDir raw;
    const QString rawFile = raw.filePath(QStringLiteral("raw.sqlite"));
    // Baseline export: attaches the sender's file and copies the centre's rows into two new tables
    // in one transaction.
    const double rawExport = rawSql(
        rawFile,
        {QStringLiteral("ATTACH '%1' AS src").arg(sender.dataFile()), QStringLiteral("BEGIN"),
         QStringLiteral("CREATE TABLE p AS SELECT %1 FROM src.Protokol WHERE OS = '%2'").arg(pcols, os),
         QStringLiteral("CREATE TABLE z AS SELECT %1 FROM src.Zavady WHERE OS = '%2'").arg(cols, os),
         QStringLiteral("COMMIT")});
    // The receiver's module is destroyed and its data database closed before the raw connection
    // writes the same file.
    receiver.dm.reset();
    receiver.session->closeDatabase(lerk::DataAlias);
    // Baseline import: deletes the centre's defects, then its protocols, and inserts the copies,
    // all in one write transaction locked at BEGIN. It runs after our import, so it replaces the
    // rows that import left.
    const double rawImport = rawSql(
        receiver.dataFile(),
        {QStringLiteral("ATTACH '%1' AS t").arg(rawFile), QStringLiteral("BEGIN IMMEDIATE"),
         QStringLiteral("DELETE FROM Zavady WHERE OS = '%1'").arg(os),
         QStringLiteral("DELETE FROM Protokol WHERE OS = '%1'").arg(os),
         QStringLiteral("INSERT INTO Protokol (%1) SELECT %1 FROM t.p").arg(pcols),
         QStringLiteral("INSERT INTO Zavady (%1) SELECT %1 FROM t.z").arg(cols), QStringLiteral("COMMIT")});
    out << "raw SQLite copy of the same rows into a new file: " << QString::number(rawExport, 'f', 2)
        << " s\n";
    out << "raw SQLite replacement of the centre's rows: " << QString::number(rawImport, 'f', 2) << " s\n";
    return 0;
}
