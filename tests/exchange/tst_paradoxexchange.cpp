// The exchange with an office still on the old version: the pair it sends is a pair of Paradox tables
// (written here by pxlib from what our export wrote), and the imports of a centre and of one protocol
// take it as they take ours, with the same checks; a damaged Paradox pair changes nothing.

#include "EngineError.h"
#include "ExchangeFixture.h"
#include "ParadoxReader.h"
#include "PxTable.h"
#include "Schema.h"
#include "TransferFileReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lerk;
using namespace lerk::test;

namespace {

const QString Centre = QStringLiteral("02");
const QDate Day(2024, 3, 5);

// Maps one of our field definitions to the matching px field builder. Only Text passes its size
// on; the other types take just the name. Names go through toLatin1, so a character outside
// Latin-1 would come out as '?'. A type not listed returns a default-constructed PxField.
PxField pxFieldOf(const FieldDef &f)
{
    const QByteArray name = f.name.toLatin1();
    switch (f.type) {
    case FieldType::Text:
        return px::alpha(name.constData(), f.size);
    case FieldType::Short:
        return px::shortInt(name.constData());
    case FieldType::Integer:
        return px::longInt(name.constData());
    case FieldType::AutoInc:
        return px::autoInc(name.constData());
    case FieldType::Number:
        return px::number(name.constData());
    case FieldType::Logical:
        return px::logical(name.constData());
    case FieldType::Date:
        return px::date(name.constData());
    case FieldType::Time:
        return px::time(name.constData());
    }
    return {};
}

// Replaces a transfer file of ours by a Paradox table of the same structure and rows.
QString toParadox(const QString &path, const QByteArray &encoding, int codePage)
{
    PxTable table;
    // The encoding converts the row texts, and the code page number is stored with the table;
    // wholeRegisterThroughParadox checks that the header declares it.
    table.encoding = encoding;
    table.codePage = codePage;
    {
        // The reader lives only in this block, so it is gone before the file under the same path
        // is removed and written again as a Paradox table.
        TransferFileReader reader(path);
        for (const FieldDef &f : reader.definition().fields)
            table.fields << pxFieldOf(f);
        reader.readRows([&table](const QVariantList &row) { table.rows << row; });
    }
    // An empty return means success, both here and from writePxTable; callers check this with
    // error.isEmpty().
    if (!QFile::remove(path))
        return QStringLiteral("cannot remove %1").arg(path);
    return writePxTable(path, table);
}

// Two bytes, low byte first: 1001 = 0x03E9 gives E9 03.
QByteArray le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF));
}

// Overwrites bytes in place at the given offset and keeps the rest of the file. It returns false
// if the open, the seek or a full write fails.
bool patch(const QString &path, qint64 at, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(at) && f.write(bytes) == bytes.size();
}

// An unreadable file gives an empty array, so a missing file compares as empty rather than failing
// here.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_ParadoxExchange : public QObject
{
    Q_OBJECT

    Installation sender;
    Installation receiver;
    // Holds the exported pair and its Paradox replacement. setUpBoth creates it for each test and
    // cleanup drops it.
    std::unique_ptr<QTemporaryDir> transfer;

    QString transferPath(const QString &name) const { return QDir(transfer->path()).filePath(name); }

    // Two installations, the sender with a protocol whose texts carry Czech letters and apostrophes.
    void setUpBoth()
    {
        sender.generate(60, 1);
        receiver.generate(60, 2);
        // A fresh directory for each test, so files from an earlier row never reach the import.
        transfer = std::make_unique<QTemporaryDir>();
        QVERIFY(transfer->isValid());
        // The key fields themselves carry apostrophes and Czech letters.
        // oneProtocolFromParadoxPair exports by exactly this key.
        sender.insert(QStringLiteral("Protokol"), {"CISLO", "OS", "DATUM", "OKRUH", "JMENO", "PZ", "PN"},
                      {{"O'1", Centre, Day, "Ř'1", QStringLiteral("Ďáblík O'Řehoř Žluťo"), 2, 1}});
        // Two defects of the same protocol. The second has nulls in USEK, DATUMO and PORADI and a
        // lone apostrophe as its text, so nulls and quoting also pass through the Paradox pair.
        sender.insert(
            QStringLiteral("Zavady"),
            {"CISLO", "OS", "DATUM", "OKRUH", "USEK", "ZAVADA", "ODSTRANENO", "DATUMO", "PORADI"},
            {{"O'1", Centre, Day, "Ř'1", QStringLiteral("úsek 'U Čápa'"),
              QStringLiteral("výtluk ěščřžýáíéůú ĚŠČŘŽÝÁÍÉŮÚ, 70 znaků pole se vejde celý'"), true, Day, 7},
             {"O'1", Centre, Day, "Ř'1", QVariant(), QStringLiteral("'"), false, QVariant(), QVariant()}});
    }

    void pairToParadox(const QByteArray &encoding, int codePage)
    {
        // Each file of the pair is replaced in place. The import then finds Paradox tables under
        // the names our export used.
        for (const char *name : {"ProtokolE.DB", "ZavadyE.DB"}) {
            const QString error = toParadox(transferPath(QLatin1String(name)), encoding, codePage);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
    }

private slots:
    void cleanup()
    {
        sender.tearDown();
        receiver.tearDown();
        // Removing the directory after teardown deletes whatever the test left in it.
        transfer.reset();
    }

    // The same test runs once per code page the old version may have used.
    void centreFromParadoxPair_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<int>("codePage");
        QTest::newRow("852") << QByteArray("CP852") << 852;
        QTest::newRow("1250") << QByteArray("CP1250") << 1250;
    }

    void centreFromParadoxPair()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(int, codePage);
        setUpBoth();
        QString dir = transfer->path();
        QVERIFY(ExchangeOps(*sender.dm).exportCentre(dir, Centre));
        // Conversion happens after the export and before the import, so the receiver sees only
        // Paradox tables.
        pairToParadox(encoding, codePage);

        ExchangeOps in(*receiver.dm);
        QVERIFY(in.importCentre(dir));
        // The expected message is built from the sender's own counts for the centre. The numbers
        // therefore follow whatever setUpBoth and generate put there.
        const int protocols = sender.count(QStringLiteral("Protokol"), QStringLiteral("OS = ?"), {Centre});
        const int defects = sender.count(QStringLiteral("Zavady"), QStringLiteral("OS = ?"), {Centre});
        QCOMPARE(receiver.ui.texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("Import dat z podřízené úlohy byl proveden ! \n\nOS - 02\n"
                                            "Počet protokolů - %1\nPočet závad     - %2")
                                 .arg(protocols)
                                 .arg(defects)});
        QCOMPARE(receiver.protocols(Centre), sender.protocols(Centre));
        QCOMPARE(receiver.defects(Centre), sender.defects(Centre));
        // The name holds letters from both code pages and an apostrophe, and it must arrive
        // unchanged.
        QCOMPARE(receiver.count(QStringLiteral("Protokol"), QStringLiteral("JMENO = ?"),
                                {QStringLiteral("Ďáblík O'Řehoř Žluťo")}),
                 1);
    }

    void oneProtocolFromParadoxPair()
    {
        setUpBoth();
        QString dir = transfer->path();
        const ProtocolKey key{QStringLiteral("O'1"), Centre, Day, QStringLiteral("Ř'1")};
        QVERIFY(ExchangeOps(*sender.dm).exportProtocol(dir, key));
        pairToParadox("CP1250", 1250);

        QVERIFY(ExchangeOps(*receiver.dm).importProtocol(dir));
        const QString where = QStringLiteral("CISLO = ? AND OS = ? AND DATUM = ? AND OKRUH = ?");
        // The date is bound as an ISO string, the form it is compared in the register.
        const QVariantList binds{key.cislo, key.os, Day.toString(Qt::ISODate), key.okruh};
        QCOMPARE(rowsOf(receiver.db(), QStringLiteral("Protokol"), where, binds),
                 rowsOf(sender.db(), QStringLiteral("Protokol"), where, binds));
        QCOMPARE(rowsOf(receiver.db(), QStringLiteral("Zavady"), where, binds, {"IN", "KM"}),
                 rowsOf(sender.db(), QStringLiteral("Zavady"), where, binds, {"IN", "KM"}));
        // Both defects arrive, including the one made mostly of nulls.
        QCOMPARE(receiver.count(QStringLiteral("Zavady"), where, binds), 2);
    }

    // Every table of a generated register written as the Windows version kept it (several blocks for
    // the protocols and defects) and read back with every value equal: all the field types the
    // schema uses, in both code pages.
    void wholeRegisterThroughParadox_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<int>("codePage");
        QTest::newRow("852") << QByteArray("CP852") << 852;
        QTest::newRow("1250") << QByteArray("CP1250") << 1250;
    }

    void wholeRegisterThroughParadox()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(int, codePage);
        setUpBoth();
        int defects = 0;
        // Each shared table is written to our transfer format first. It is read back before
        // conversion overwrites the file, and the rows read then are the reference.
        for (const TableDef &def : schema::sharedTables()) {
            const QString file = transferPath(def.name + QStringLiteral(".DB"));
            const int rows = copyTableToFile(sender.db(), def.name, file);
            // The defect count is kept for the check at the end, which needs a table large enough
            // to span several blocks.
            if (def.name == QLatin1String("Zavady"))
                defects = rows;
            QList<QVariantList> ours;
            TableDef stored;
            {
                TransferFileReader reader(file);
                stored = reader.definition();
                reader.readRows([&ours](const QVariantList &row) { ours << row; });
            }
            const QString error = toParadox(file, encoding, codePage);
            QVERIFY2(error.isEmpty(), qPrintable(error));

            // Cp852 is passed for both code page rows. The header is checked to declare a code
            // page of its own.
            ParadoxReader reader(file, CodePage::Cp852);
            QCOMPARE(reader.codePageDeclared(), true);
            const TableDef read = reader.definition();
            QCOMPARE(read.fields.size(), stored.fields.size());
            for (int i = 0; i < read.fields.size(); ++i) {
                QCOMPARE(read.fields.at(i).name, stored.fields.at(i).name);
                QCOMPARE(read.fields.at(i).type, stored.fields.at(i).type);
                QCOMPARE(read.fields.at(i).size, stored.fields.at(i).size);
            }
            QList<QVariantList> back;
            reader.readRows([&back](const QVariantList &row) { back << row; });
            QCOMPARE(back.size(), rows);
            for (int r = 0; r < rows; ++r)
                QCOMPARE(back.at(r), ours.at(r));
        }
        // Fewer defects would leave the multi-block path of the reader untested.
        QVERIFY(defects > 300);
    }

    void damagedParadoxPairChangesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("says");
        QTest::newRow("protocol count beyond the data") << "count"
                                                        << "ProtokolE.DB"
                                                        << "hlavička udává 1001 záznamů";
        QTest::newRow("defect blocks in a loop") << "loop"
                                                 << "ZavadyE.DB"
                                                 << "řetěz bloků se uzavírá do smyčky";
        QTest::newRow("defects cut short") << "truncated"
                                           << "ZavadyE.DB"
                                           << "je zkrácený";
        QTest::newRow("defects of no Paradox version") << "version"
                                                       << "ZavadyE.DB"
                                                       << "není přenosový soubor";
    }

    // Refused by name before anything is deleted: the register and the transfer files stay as they were.
    void damagedParadoxPairChangesNothing()
    {
        QFETCH(QString, damage);
        QFETCH(QString, file);
        QFETCH(QString, says);
        setUpBoth();
        QString dir = transfer->path();
        QVERIFY(ExchangeOps(*sender.dm).exportCentre(dir, Centre));
        // A good Paradox pair is made first, and the damage is then applied to one file of it.
        pairToParadox("CP852", 852);
        const QString damaged = transferPath(file);
        const QByteArray good = bytesOf(damaged);
        // Header size as a little-endian 16-bit value from bytes 2 and 3. For example, 00 08 gives
        // 0x0800 = 2048.
        const int headerSize = quint8(good[2]) | (quint8(good[3]) << 8);
        // Byte 5 counts kilobytes: a value of 2 gives blocks of 2048 bytes.
        const int blockSize = quint8(good[5]) * 1024;
        // The blocks after the header. For example, a 6144-byte file with a 2048-byte header and
        // 2048-byte blocks holds 2 blocks.
        const int blocks = int((good.size() - headerSize) / blockSize);
        if (damage == QLatin1String("count")) {
            // Writes 1001 at offset 6 as two little-endian words, low word first and high word
            // zero. That is more records than the file holds.
            QVERIFY(patch(damaged, 6, le16(1001) + le16(0)));
        } else if (damage == QLatin1String("loop")) {
            QVERIFY2(blocks > 1, "the defects need more than one block");
            // The first two bytes of the last block become 1. The reader must report this as a
            // chain that closes into a loop, which needs at least two blocks.
            QVERIFY(patch(damaged, headerSize + qint64(blocks - 1) * blockSize, le16(1)));
        } else if (damage == QLatin1String("truncated")) {
            QFile f(damaged);
            // Half a block is cut from the end, so the last block is incomplete.
            QVERIFY(f.resize(f.size() - blockSize / 2));
        } else if (damage == QLatin1String("version")) {
            // A single header byte at 0x39 is overwritten. The reader must then refuse the file as
            // no transfer file.
            QVERIFY(patch(damaged, 0x39, QByteArray(1, char(13))));
        }

        // Digests of both tables and copies of both files taken before the import. The import must
        // leave all four unchanged.
        const QByteArray protokol = receiver.digest(QStringLiteral("Protokol"));
        const QByteArray zavady = receiver.digest(QStringLiteral("Zavady"));
        const QByteArray protocolsFile = bytesOf(transferPath(QStringLiteral("ProtokolE.DB")));
        const QByteArray defectsFile = bytesOf(transferPath(QStringLiteral("ZavadyE.DB")));
        try {
            // The import must throw. If it returns at all, whether true or false, the test fails.
            ExchangeOps(*receiver.dm).importCentre(dir);
            QFAIL("the damaged pair was imported");
        } catch (const EngineError &e) {
            // The error names the damaged file and the reason taken from the data row.
            QVERIFY2(e.message().contains(damaged), qPrintable(e.message()));
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        }
        QCOMPARE(receiver.digest(QStringLiteral("Protokol")), protokol);
        QCOMPARE(receiver.digest(QStringLiteral("Zavady")), zavady);
        // Neither file of the pair is deleted or rewritten by the refused import.
        QCOMPARE(bytesOf(transferPath(QStringLiteral("ProtokolE.DB"))), protocolsFile);
        QCOMPARE(bytesOf(transferPath(QStringLiteral("ZavadyE.DB"))), defectsFile);
    }
};

// No GUI application is created; the exchange runs without windows.
QTEST_GUILESS_MAIN(tst_ParadoxExchange)
#include "tst_paradoxexchange.moc"
