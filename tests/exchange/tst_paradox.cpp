// The Paradox reader on tables written by pxlib (a writer that shares no code with ours): every field
// type, the code pages named by the header or chosen by the fallback, tables of many blocks compared
// value by value with what pxlib reads, damaged files refused by name before any row, and mangled files
// that must end in a refusal and never in a crash.

#include "CodePage.h"
#include "EngineError.h"
#include "FileTableReader.h"
#include "ParadoxReader.h"
#include "PxTable.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

using namespace lerk;
using namespace lerk::test;

namespace {

QList<QVariantList> readAll(FileTableReader &reader)
{
    QList<QVariantList> rows;
    // Collects the rows in the order the reader hands them to the callback.
    reader.readRows([&rows](const QVariantList &row) { rows << row; });
    return rows;
}

// Czech letters in both cases, which only decode correctly with the right code page.
const QString Czech = QStringLiteral("Žluťoučký kůň úpěl ďábelské ódy ČŘŠŽÝÁÍÉŮÚŇŤĎ");

// The defect table's stored fields as the Windows version kept them.
QList<PxField> defectFields()
{
    // Sixteen fields. Their order must match the values of defectRow, and the tests rely on ZAVADA
    // being at index 12.
    return {
        px::alpha("CISLO", 5),   px::alpha("OS", 2),       px::date("DATUM"),         px::alpha("OKRUH", 4),
        px::autoInc("IN"),       px::alpha("SILNICE", 10), px::longInt("PORADI"),     px::alpha("USEK", 40),
        px::alpha("DRUH", 3),    px::alpha("CAS", 3),      px::logical("ODSTRANENO"), px::date("DATUMO"),
        px::alpha("ZAVADA", 70), px::alpha("POPIS", 45),   px::date("TERMINO"),       px::number("KM")};
}

// A text of exactly n characters with Czech letters and an apostrophe.
QString fullLength(int n, int seed)
{
    // Thirty characters. Because 7 and 30 share no factor, the stride of 7 visits every one of
    // them.
    const QString pool = QStringLiteral("ěščřžýáíéůúňťďĚŠČŘŽÝÁÍÉŮÚ'abc ");
    QString s;
    // Takes characters with stride 7, starting at seed. With seed 0 and n 3, the indexes are 0, 7
    // and 14, giving ě, í and Ě.
    for (int i = 0; i < n; ++i)
        s += pool.at((seed + i * 7) % pool.size());
    // When the last stride lands on the blank at index 29, that last character becomes x, so no
    // text ends in a blank.
    if (s.endsWith(QLatin1Char(' ')))
        s[n - 1] = QLatin1Char('x');
    return s;
}

QVariantList defectRow(int i)
{
    const QDate day = QDate(1998, 1, 1).addDays(i % 4000);
    // A field goes null whenever i is a multiple of its period. Row 0 therefore has all eight
    // optional fields null, and row 6 nulls only those with periods 2, 3 and 6.
    auto maybe = [i](int every, const QVariant &v) { return i % every == 0 ? QVariant() : v; };
    // CISLO stays five digits, from 10000 to 99999, and OS runs from 01 to 07. The IN value is i +
    // 1, and KM is a multiple of 0.125, which a double holds exactly, so equality comparisons
    // hold.
    return {QString::number(10000 + i % 90000).left(5),
            QStringLiteral("%1").arg(i % 7 + 1, 2, 10, QLatin1Char('0')),
            day,
            fullLength(4, i),
            qlonglong(i + 1),
            fullLength(10, i + 1),
            maybe(5, qlonglong(i % 300 - 20)),
            fullLength(40, i + 2),
            fullLength(3, i + 3),
            maybe(3, fullLength(3, i + 4)),
            maybe(4, i % 2 == 0),
            maybe(2, day.addDays(i % 60)),
            fullLength(70, i + 5),
            maybe(6, fullLength(45, i + 6)),
            maybe(7, day.addDays(30)),
            maybe(8, i * 0.125 - 3.5)};
}

// What pxlib reads, in the shapes our reader hands over.
QVariantList asOurs(const QVariantList &pxRow, const QList<PxField> &fields)
{
    QVariantList row;
    for (int i = 0; i < pxRow.size(); ++i) {
        const QVariant &v = pxRow.at(i);
        // Nulls stay null. Values of pxlib's type code 0x15 become the yyyy-MM-dd HH:mm:ss text
        // our reader gives, and the rest pass through unchanged.
        if (v.isNull())
            row << QVariant();
        else if (fields.at(i).type == 0x15)
            row << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        else
            row << v;
    }
    return row;
}

void patch(const QString &path, qint64 at, const QByteArray &bytes)
{
    // Overwrites bytes in place at the given offset, leaving the rest of the file untouched. A
    // failed open, seek or short write fails the calling test.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(at));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray le16(int v)
{
    // Little-endian: 401, which is 0x0191, becomes the bytes 0x91 and 0x01.
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF));
}

// pxlib writes Paradox 7 only: the same table with its header laid out as an older version keeps it.
// Versions before 4.0 lack the extended header (the fields follow at 0x58), and every version before 7
// keeps the table name in 79 bytes instead of 261.
QByteArray asVersion(const QByteArray &v7, int version)
{
    // Header size is taken from bytes 2 and 3, and the field count from 0x21 and 0x22, both
    // little-endian.
    const int headerSize = quint8(v7[2]) | (quint8(v7[3]) << 8);
    const int fields = quint8(v7[0x21]) | (quint8(v7[0x22]) << 8);
    const int descriptors = 2 * fields + 4 + 4 * fields; // field types and sizes, then the name pointers
    // Field names start after the 261-byte table-name area and run up to the end of the header.
    const QByteArray names = v7.mid(0x78 + descriptors + 261, headerSize - (0x78 + descriptors + 261));
    QByteArray header = v7.left(version >= 5 ? 0x78 : 0x58);
    header += v7.mid(0x78, descriptors);
    // Keeps only the first 79 bytes of the 261-byte table-name area.
    header += v7.mid(0x78 + descriptors, 79);
    header += names;
    // The header shrinks by 182 bytes, plus 32 more (0x78 - 0x58) below version 5. Zero padding
    // restores the original header size, so the data blocks keep their offsets.
    header.resize(headerSize, '\0');
    // Byte 0x39 receives the version code.
    header[0x39] = char(version);
    return header + v7.mid(headerSize);
}

} // namespace

class tst_Paradox : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

    // The defect table of many 2 KB blocks (about ten records each).
    QString writeDefects(const QString &name, int rows)
    {
        // On a pxlib error this warns and returns an empty path, so every caller checks isEmpty.
        PxTable t;
        t.fields = defectFields();
        for (int i = 0; i < rows; ++i)
            t.rows << defectRow(i);
        const QString p = path(name);
        const QString error = writePxTable(p, t);
        if (!error.isEmpty())
            qWarning("pxlib: %s", qPrintable(error));
        return error.isEmpty() ? p : QString();
    }

private slots:
    // Writes one table with pxlib holding twelve field types. The first row holds extremes such as
    // -32767, 29 February and 1 January of year 1, and the last rows hold nulls and memos. Our
    // reader's types and values are then compared with pxlib's reading.
    void everyFieldType()
    {
        PxTable t;
        t.fields = {px::alpha("TEXT", 20), px::date("DATUM"),   px::shortInt("KRATKE"),
                    px::longInt("DLOUHE"), px::number("CISLO"), px::money("PENIZE"),
                    px::logical("ANO"),    px::time("CAS"),     px::timestamp("OKAMZIK"),
                    px::autoInc("IN"),     px::bcd("BCD", 2),   px::memo("POZN", 15)};
        const QString longMemo = Czech + QStringLiteral(" - a note that does not fit into the record");
        // Long enough for a block of the .MB file of its own.
        const QString hugeMemo = (Czech + QLatin1Char('\'')).repeated(200);
        t.rows = {
            {QStringLiteral("O'Brien ČŘ"), QDate(2020, 2, 29), qlonglong(-32767), qlonglong(-2147483647),
             -1.5, 1234.25, true, QTime(23, 59, 59), QDateTime(QDate(1999, 12, 31), QTime(1, 2, 3)),
             qlonglong(1), 123.45, QStringLiteral("krátká")},
            {QStringLiteral("x"), QDate(1, 1, 1), qlonglong(32767), qlonglong(2147483647), 0.0, -0.5, false,
             QTime(0, 0, 1), QDateTime(QDate(2026, 1, 1), QTime(0, 0)), qlonglong(2), -7.5, longMemo},
            // Empty everywhere: pxlib would read the date, time and integers as -2147483648.
            {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), qlonglong(3), QVariant(), QVariant()},
            {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), qlonglong(4), QVariant(), hugeMemo},
        };
        QVERIFY2(writePxTable(path("typy.db"), t).isEmpty(), "pxlib could not write the table");

        // The CP852 fallback matters only if the header names no usable code page.
        ParadoxReader reader(path("typy.db"), CodePage::Cp852);
        const TableDef def = reader.definition();
        QCOMPARE(def.fields.size(), 12);
        // Money and BCD come back as Number, and the timestamp and memo come back as Text.
        const QList<FieldType> types{FieldType::Text,    FieldType::Date,   FieldType::Short,
                                     FieldType::Integer, FieldType::Number, FieldType::Number,
                                     FieldType::Logical, FieldType::Time,   FieldType::Text,
                                     FieldType::AutoInc, FieldType::Number, FieldType::Text};
        for (int i = 0; i < types.size(); ++i)
            QCOMPARE(def.fields.at(i).type, types.at(i));
        QCOMPARE(def.fields.at(0).size, 20);
        QCOMPARE(def.fields.at(0).name, QStringLiteral("TEXT"));

        const QList<QVariantList> rows = readAll(reader);
        QCOMPARE(rows.size(), 4);
        // The memo long enough to need its own block comes back whole.
        QCOMPARE(rows.at(3).at(11), QVariant(hugeMemo));
        const QVariantList expected0{QStringLiteral("O'Brien ČŘ"),
                                     QDate(2020, 2, 29),
                                     qlonglong(-32767),
                                     qlonglong(-2147483647),
                                     -1.5,
                                     1234.25,
                                     true,
                                     QTime(23, 59, 59),
                                     QStringLiteral("1999-12-31 01:02:03"),
                                     qlonglong(1),
                                     123.45,
                                     QStringLiteral("krátká")};
        QCOMPARE(rows.at(0), expected0);
        QCOMPARE(rows.at(1).at(1), QVariant(QDate(1, 1, 1)));
        QCOMPARE(rows.at(1).at(10), QVariant(-7.5));
        QCOMPARE(rows.at(1).at(11), QVariant(longMemo));
        // Every field of the empty row reads as null except IN, which holds 3.
        for (int i = 0; i < 12; ++i)
            if (i != 9)
                QVERIFY2(rows.at(2).at(i).isNull(), qPrintable(def.fields.at(i).name));

        QList<QVariantList> byPxlib;
        const QString pxError = readPxTable(path("typy.db"), byPxlib);
        QVERIFY2(pxError.isEmpty(), qPrintable(pxError));
        QCOMPARE(byPxlib.size(), 4);
        for (int r = 0; r < 4; ++r)
            QCOMPARE(rows.at(r).mid(0, 11), asOurs(byPxlib.at(r), t.fields).mid(0, 11)); // memos aside
    }

    void codePages_data()
    {
        // Each row gives the encoding the text is written in, the code page placed in the header,
        // the fallback handed to the reader, the code page expected and whether the header counts
        // as declaring one.
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<int>("header");
        QTest::addColumn<int>("fallback");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("declared");
        const int cp852 = int(CodePage::Cp852);
        const int cp1250 = int(CodePage::Cp1250);
        // In the named rows the fallback differs from the expected code page, so a correct read
        // shows that the header wins.
        QTest::newRow("852 named") << QByteArray("CP852") << 852 << cp1250 << cp852 << true;
        QTest::newRow("1250 named") << QByteArray("CP1250") << 1250 << cp852 << cp1250 << true;
        // Windows ANSI of Western Europe is none of ours: the header says nothing useful.
        QTest::newRow("1250 under 1252, fallback 1250")
            << QByteArray("CP1250") << 1252 << cp1250 << cp1250 << false;
        QTest::newRow("852 under 1252, fallback 852")
            << QByteArray("CP852") << 1252 << cp852 << cp852 << false;
    }

    void codePages()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(int, header);
        QFETCH(int, fallback);
        QFETCH(int, expected);
        QFETCH(bool, declared);
        PxTable t;
        t.fields = {px::alpha("POPIS", 60), px::alpha("KOD", 3)};
        t.encoding = encoding;
        t.codePage = header;
        // Apostrophes, lower-case letters and a null in the second row all have to survive.
        t.rows = {{Czech, QStringLiteral("'a'")}, {Czech.toLower(), QVariant()}};
        const QString p = path(QStringLiteral("cp%1-%2.db").arg(QString::fromLatin1(encoding)).arg(header));
        QVERIFY(writePxTable(p, t).isEmpty());

        ParadoxReader reader(p, CodePage(fallback));
        QCOMPARE(int(reader.codePage()), expected);
        QCOMPARE(reader.codePageDeclared(), declared);
        const QList<QVariantList> rows = readAll(reader);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0), (QVariantList{Czech, QStringLiteral("'a'")}));
        QCOMPARE(rows.at(1), (QVariantList{Czech.toLower(), QVariant()}));
    }

    // Thousands of defects over hundreds of blocks, every value as pxlib reads it.
    void manyBlocksEqualPxlib()
    {
        const int count = 4321;
        const QString p = writeDefects(QStringLiteral("zavady.db"), count);
        QVERIFY(!p.isEmpty());
        ParadoxReader reader(p, CodePage::Cp1250);
        // The record count comes from the header, before any rows are read.
        QCOMPARE(reader.recordCount(), qint64(count));
        // pxlib's file carries the version code 12.
        QCOMPARE(reader.fileVersion(), 12);
        const TableDef def = reader.definition();
        const QList<PxField> fields = defectFields();
        QCOMPARE(def.fields.size(), fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            QCOMPARE(def.fields.at(i).name, QString::fromLatin1(fields.at(i).name));
            // Sizes are compared only for fields of pxlib type code 0x01; for the rest only the
            // names are checked.
            if (fields.at(i).type == 0x01)
                QCOMPARE(def.fields.at(i).size, fields.at(i).length);
        }
        const QList<QVariantList> rows = readAll(reader);
        QList<QVariantList> byPxlib;
        QVERIFY(readPxTable(p, byPxlib).isEmpty());
        QCOMPARE(rows.size(), count);
        QCOMPARE(byPxlib.size(), count);
        for (int r = 0; r < count; ++r) {
            // Every row must equal both the row generated and what pxlib reads.
            QCOMPARE(rows.at(r), defectRow(r));
            QCOMPARE(rows.at(r), asOurs(byPxlib.at(r), fields));
        }
    }

    void olderVersions_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("declared");
        // The row names give the Paradox release, and the numbers give the code that asVersion
        // writes into byte 0x39.
        QTest::newRow("3.0") << 3 << false;
        QTest::newRow("3.5") << 4 << false;
        QTest::newRow("4.0") << 5 << true;
        QTest::newRow("5.0") << 10 << true;
    }

    void olderVersions()
    {
        QFETCH(int, version);
        QFETCH(bool, declared);
        const QString p = writeDefects(QStringLiteral("v7.db"), 150);
        QVERIFY(!p.isEmpty());
        QFile v7(p);
        QVERIFY(v7.open(QIODevice::ReadOnly));
        const QString older = path(QStringLiteral("v%1.db").arg(version));
        QFile f(older);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(asVersion(v7.readAll(), version));
        f.close();
        // Without the extended header the code page is the fallback's: CP852 as the table was written.
        ParadoxReader reader(older, declared ? CodePage::Cp1250 : CodePage::Cp852);
        QCOMPARE(reader.fileVersion(), version);
        QCOMPARE(reader.codePageDeclared(), declared);
        QCOMPARE(reader.definition().fields.size(), defectFields().size());
        // Field 12 is found by name, which shows the names are still located after the shortened
        // table-name area.
        QCOMPARE(reader.definition().fields.at(12).name, QStringLiteral("ZAVADA"));
        const QList<QVariantList> rows = readAll(reader);
        QCOMPARE(rows.size(), 150);
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(rows.at(r), defectRow(r));
    }

    void refusals_data()
    {
        // Each row pairs a kind of damage with a piece of text that the error message must
        // contain.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("truncated") << "truncated"
                                   << "je zkrácený";
        QTest::newRow("count larger than the data") << "count"
                                                    << "hlavička udává 401 záznamů, bloky jich obsahují 400";
        QTest::newRow("looping chain") << "loop"
                                       << "řetěz bloků se uzavírá do smyčky";
        QTest::newRow("no fields") << "no fields"
                                   << "nemožný počet polí 0";
        QTest::newRow("too many fields") << "many fields"
                                         << "nemožný počet polí 65535";
        QTest::newRow("not a Paradox table") << "text"
                                             << "hlavička není hlavičkou tabulky Paradoxu";
        QTest::newRow("shorter than a header") << "short"
                                               << "je kratší než hlavička";
        QTest::newRow("record longer than its fields") << "record size"
                                                       << "nesouhlasí s délkou záznamu";
        QTest::newRow("block with too many records") << "block count"
                                                     << "1. blok udává nemožný počet záznamů";
        QTest::newRow("field of a wrong size") << "field size"
                                               << "má nemožnou délku";
        QTest::newRow("header beyond the file") << "header size"
                                                << "chybná délka hlavičky";
    }

    // Every refusal names the file and the fault, and comes before any row is handed over.
    void refusals()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        // Six blocks of 16 KB, pxlib's choice for records of this size.
        const QString p = writeDefects(damage + QStringLiteral(".db"), 400);
        QVERIFY(!p.isEmpty());
        QFile f(p);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray header = f.read(8);
        f.close();
        // Header size is read from bytes 2 and 3, and block size from byte 5 in units of 1 KB.
        const int headerSize = quint8(header[2]) | (quint8(header[3]) << 8);
        const int blockSize = quint8(header[5]) * 1024;
        QCOMPARE((f.size() - headerSize) / blockSize, 6);
        if (damage == QLatin1String("truncated")) {
            // Cuts the last 1500 bytes off the file.
            QVERIFY(f.resize(f.size() - 1500));
        } else if (damage == QLatin1String("count")) {
            // Writes 401 as a 32-bit little-endian count at offset 6, one more than the 400
            // records the blocks hold.
            patch(p, 6, le16(401) + le16(0));
        } else if (damage == QLatin1String("loop")) {
            // The last block's successor becomes the second again.
            patch(p, headerSize + 5 * blockSize, le16(2));
        } else if (damage == QLatin1String("no fields")) {
            // The field count at 0x21 set to 0; the next case sets it to 65535.
            patch(p, 0x21, le16(0));
        } else if (damage == QLatin1String("many fields")) {
            patch(p, 0x21, le16(0xFFFF));
        } else if (damage == QLatin1String("text")) {
            // The whole file is replaced by 40 lines of semicolon-separated text.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray("CISLO;OS;DATUM\n").repeated(40));
            f.close();
        } else if (damage == QLatin1String("short")) {
            // Keeps only the first 0x40 bytes.
            QVERIFY(f.resize(0x40));
        } else if (damage == QLatin1String("record size")) {
            // The record size at offset 0 is set to 300.
            patch(p, 0, le16(300));
        } else if (damage == QLatin1String("block count")) {
            // Offset 4 in the first block is set to 6000 (300 × 20).
            patch(p, headerSize + 4, le16(300 * 20));
        } else if (damage == QLatin1String("field size")) {
            // Each field descriptor takes two bytes, a type and then a size, so this is the size
            // byte of the third field, DATUM.
            patch(p, 0x78 + 2 * 2 + 1, QByteArray(1, char(5))); // the date field
        } else if (damage == QLatin1String("header size")) {
            // The header size is set to 0x20.
            patch(p, 2, le16(0x20));
        }
        int rows = 0;
        // Construction and reading sit inside the try block, because the refusal may come from
        // either. Reaching QFAIL means nothing threw.
        try {
            ParadoxReader reader(p, CodePage::Cp852);
            reader.readRows([&rows](const QVariantList &) { ++rows; });
            QFAIL("the damaged file was read");
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(p), qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        // No row was handed over before the refusal.
        QCOMPARE(rows, 0);
    }

    // Mangled copies of a small table: each is read or refused with an engine error, never a crash
    // (the sanitizers watch the reads).
    void mangledFilesNeverCrash()
    {
        const QString p = writeDefects(QStringLiteral("vzor.db"), 200);
        QVERIFY(!p.isEmpty());
        QFile original(p);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray good = original.readAll();
        original.close();
        const int headerSize = quint8(good[2]) | (quint8(good[3]) << 8);
        const int blockSize = quint8(good[5]) * 1024;
        const int blocks = int((good.size() - headerSize) / blockSize);
        QVERIFY(blocks > 1);
        // A fixed seed makes every round, and any failure, repeat from run to run.
        QRandomGenerator random(20261213);
        const QString m = path(QStringLiteral("mangled.db"));
        int refused = 0;
        for (int round = 0; round < 1000; ++round) {
            QByteArray bytes = good;
            // Makes one to four byte changes per round.
            const int changes = 1 + int(random.bounded(4));
            for (int c = 0; c < changes; ++c) {
                // Mostly the header and the blocks' headers, where a wrong byte does the most harm.
                const int at =
                    random.bounded(3) == 0
                        ? int(random.bounded(bytes.size()))
                        : (random.bounded(2) ? int(random.bounded(0x200))
                                             : headerSize + int(random.bounded(blocks)) * blockSize +
                                                   int(random.bounded(6)));
                bytes[at] = char(random.bounded(256));
            }
            if (random.bounded(10) == 0)
                bytes.truncate(int(random.bounded(bytes.size())));
            QFile f(m);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
            f.close();
            try {
                ParadoxReader reader(m, CodePage::Cp852);
                // A read that completes is accepted too. Only a crash, or an exception other than
                // EngineError, fails the round.
                readAll(reader);
            } catch (const EngineError &e) {
                // Each refusal must name the mangled file.
                QVERIFY(e.message().contains(m));
                ++refused;
            }
        }
        // Across 1000 rounds at least one copy must be refused, so the damage does reach the
        // checks.
        QVERIFY(refused > 0);
    }

    // One name, two kinds: the reader is chosen by what the file holds.
    void registryTellsKindsApartByContent()
    {
        FileReaderRegistry registry;
        registry.registerReader(QStringLiteral("db"),
                                [](const QString &) -> std::unique_ptr<FileTableReader> {
                                    throw EngineError(ErrorCode::Io, QStringLiteral("plain reader"));
                                });
        // The Paradox reader is registered after the plain one, under the same extension, with the
        // CP852 fallback.
        registerParadoxReader(registry, CodePage::Cp852);
        const QString paradox = writeDefects(QStringLiteral("ZAVADYE.DB"), 3);
        QVERIFY(!paradox.isEmpty());
        const std::unique_ptr<FileTableReader> reader = registry.open(paradox);
        // A real Paradox file opened through the registry goes to the ParadoxReader.
        QVERIFY(dynamic_cast<ParadoxReader *>(reader.get()));
        QCOMPARE(readAll(*reader).size(), 3);

        const QString sqlite = path(QStringLiteral("sqlite/ZavadyE.DB"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("sqlite"))));
        {
            // The QSqlDatabase handle lives in its own block, so it is destroyed before
            // removeDatabase, as Qt requires.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mk"));
            db.setDatabaseName(sqlite);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE ZavadyE (OS TEXT)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("mk"));
        try {
            registry.open(sqlite);
            QFAIL("the SQLite file went to the Paradox reader");
        } catch (const EngineError &e) {
            // The SQLite file with the same extension went to the plain reader, whose message
            // comes back unchanged.
            QCOMPARE(e.message(), QStringLiteral("plain reader"));
        }
    }
};

QTEST_GUILESS_MAIN(tst_Paradox)
#include "tst_paradox.moc"
