// The dBase reader on files written by python3-dbf: the three dBase/FoxPro flavours, the DOS code pages
// chosen by the language-driver byte or by the fallback, deleted records, empty dates and logicals, and
// damaged files refused by name.

#include "CodePage.h"
#include "DbaseReader.h"
#include "DbfWriter.h"
#include "EngineError.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

using namespace lerk;
using namespace lerk::test;

namespace {

// Gathers every row that readRows hands to its callback, in the order they are delivered.
QList<QVariantList> readAll(DbaseReader &reader)
{
    QList<QVariantList> rows;
    reader.readRows([&rows](const QVariantList &row) { rows << row; });
    return rows;
}

} // namespace

// Each test writes its file through DbfWriter into one temporary directory that lives as long as
// the test object, so a file name reused by several data rows is overwritten each time.
class tst_Dbase : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    // Each row names the code page python3-dbf encodes in, the language-driver byte to write (-1
    // keeps the code page's own byte, so the file declares it), the fallback given to the reader,
    // and the page the reader must settle on. Where the byte declares the page, the fallback
    // differs from it, so only the byte can explain a correct read.
    void codePages_data()
    {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<int>("driver");
        QTest::addColumn<int>("fallback");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expectedPage");
        const QString czech = QStringLiteral("Žluťoučký kůň úpěl ďábelské ódy ČŘŠŽÝÁÍÉŮÚŇŤĎ");
        const int cp852 = int(CodePage::Cp852);
        const int kam = int(CodePage::Kamenicky);
        QTest::newRow("CP852 named") << "cp852" << -1 << kam << czech << cp852;
        QTest::newRow("Kamenický named") << "kamenicky" << -1 << cp852 << czech << kam;
        QTest::newRow("CP1250 named") << "cp1250" << -1 << cp852 << czech << int(CodePage::Cp1250);
        QTest::newRow("CP437 named") << "cp437" << -1 << cp852 << QStringLiteral("Grüße, Äöü é ñ ½")
                                     << int(CodePage::Cp437);
        // The byte says nothing: the fallback decides.
        QTest::newRow("Kamenický unnamed, fallback Kamenický") << "kamenicky" << 0 << kam << czech << kam;
        QTest::newRow("CP1250 unnamed, fallback CP1250")
            << "cp1250" << 0 << int(CodePage::Cp1250) << czech << int(CodePage::Cp1250);
        // A driver of a code page that is none of ours (Windows ANSI) says nothing useful either.
        QTest::newRow("CP852 under a foreign byte") << "cp852" << 0x03 << cp852 << czech << cp852;
    }

    // Checks the chosen page, that codePageDeclared is true exactly for the rows that kept the
    // page's own byte, and that the single row reads back as the text written.
    void codePages()
    {
        QFETCH(QString, codePage);
        QFETCH(int, driver);
        QFETCH(int, fallback);
        QFETCH(QString, text);
        QFETCH(int, expectedPage);
        DbfFile f;
        f.path = path(QStringLiteral("cp.dbf"));
        f.layout = QStringLiteral("NAZEV C(60)");
        f.codePage = codePage;
        f.driver = driver;
        f.rows = oneRow({text});
        QVERIFY(writeDbf(f));
        // The fallback column holds the enum as an int, which is cast back here.
        DbaseReader reader(f.path, CodePage(fallback));
        QCOMPARE(int(reader.codePage()), expectedPage);
        QCOMPARE(reader.codePageDeclared(), driver < 0);
        const QList<QVariantList> rows = readAll(reader);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().first().toString(), text);
        // The fallback is used only where the byte says nothing: another one reads other letters.
        if (driver >= 0 && codePage != QLatin1String("cp437")) {
            // The other fallback is Kamenický when the first was CP852, and CP852 otherwise. For
            // the row with the foreign byte 0x03 and a CP852 fallback, the file is re-read with
            // Kamenický as the fallback, and its Czech letters must come out different.
            DbaseReader wrong(f.path,
                              CodePage(fallback) == CodePage::Cp852 ? CodePage::Kamenicky : CodePage::Cp852);
            QVERIFY(readAll(wrong).first().first().toString() != text);
        }
    }

    // version is the first byte of the file python3-dbf writes for each kind; the test reads it
    // raw before the reader sees the file.
    void fieldsAndRecords_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("version");
        QTest::newRow("dBase III") << "db3" << 0x03;
        QTest::newRow("dBase IV") << "db4" << 0x04;
        QTest::newRow("Visual FoxPro") << "vfp" << 0x30;
    }

    void fieldsAndRecords()
    {
        QFETCH(QString, kind);
        QFETCH(int, version);
        DbfFile f;
        f.path = path(QStringLiteral("Zavady.DBF"));
        f.kind = kind;
        // N(4,0) has no decimals and must come back as Integer, while N(8,3) comes back as Number.
        f.layout =
            QStringLiteral("CISLO C(5); DATUM D; ODSTRANENO L; PORADI N(4,0); DELKA N(8,3); POPIS C(45)");
        f.rows = QJsonArray{
            QJsonArray{"12345", dateValue("2024-02-29"), true, 17, 12.125, "Výtluk v zatáčce"},
            QJsonArray{"2", QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()},
            QJsonArray{"smaz", dateValue("1999-12-31"), false, -3, -0.5, "smazaný"},
            QJsonArray{"4", dateValue("2000-01-01"), false, 9999, 0, "dvě  mezery  "},
        };
        // Record indexes count from 0, so the third row ("smaz") is deleted. The reader still
        // counts 4 records but yields 3 rows, and rows.at(2) is the fourth row written ("4").
        f.deleted = {2};
        QVERIFY(writeDbf(f));
        {
            // Scoped so that the raw handle is closed before DbaseReader opens the file.
            QFile raw(f.path);
            QVERIFY(raw.open(QIODevice::ReadOnly));
            QCOMPARE(int(uchar(raw.read(1).at(0))), version);
        }
        DbaseReader reader(f.path, CodePage::Cp852);
        const TableDef def = reader.definition();
        QCOMPARE(def.fields.size(), 6);
        QCOMPARE(def.fields.at(1).type, FieldType::Date);
        QCOMPARE(def.fields.at(2).type, FieldType::Logical);
        QCOMPARE(def.fields.at(3).type, FieldType::Integer);
        QCOMPARE(def.fields.at(4).type, FieldType::Number);
        QCOMPARE(def.fields.at(5).size, 45);
        QCOMPARE(reader.recordCount(), 4);
        const QList<QVariantList> rows = readAll(reader);
        QCOMPARE(rows.size(), 3); // the deleted record is skipped
        QCOMPARE(rows.at(0), (QVariantList{"12345", QDate(2024, 2, 29), true, qlonglong(17), 12.125,
                                           QStringLiteral("Výtluk v zatáčce")}));
        // Empty date, empty logical ('?'), empty numbers and text all read as empty.
        for (int i = 1; i < 6; ++i)
            QVERIFY2(rows.at(1).at(i).isNull(), qPrintable(QString::number(i)));
        QCOMPARE(rows.at(2).at(0), QVariant("4"));
        QCOMPARE(rows.at(2).at(2), QVariant(false));
        QCOMPARE(rows.at(2).at(3), QVariant(qlonglong(9999)));
        // Trailing blanks of a text are trimmed but the double space inside stays: "dvě  mezery  "
        // reads as "dvě  mezery".
        QCOMPARE(rows.at(2).at(5), QVariant(QStringLiteral("dvě  mezery")));
    }

    // Each row names a way to spoil the file, the ErrorCode (as an int) the reader must throw, and
    // a text its message must contain.
    void damagedFiles_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing" << int(ErrorCode::Io) << "neexistuje";
        QTest::newRow("empty") << "empty" << int(ErrorCode::Damaged) << "kratší než hlavička";
        QTest::newRow("not dBase") << "text" << int(ErrorCode::Damaged) << "neznámá verze";
        QTest::newRow("cut short") << "truncated" << int(ErrorCode::Damaged) << "zkrácený";
        QTest::newRow("bad date") << "date" << int(ErrorCode::InvalidValue)
                                  << "není platná hodnota pole DATUM";
        QTest::newRow("bad number") << "number" << int(ErrorCode::InvalidValue)
                                    << "není platná hodnota pole PORADI";
    }

    void damagedFiles()
    {
        QFETCH(QString, damage);
        QFETCH(int, code);
        QFETCH(QString, reason);
        DbfFile f;
        f.path = path(QStringLiteral("bad.dbf"));
        f.layout = QStringLiteral("DATUM D; PORADI N(4,0)");
        f.rows = QJsonArray{QJsonArray{dateValue("2024-01-02"), 1}, QJsonArray{dateValue("2024-01-03"), 2}};
        // Removed first because the directory is shared: the missing case must not find a file
        // left by an earlier row.
        QFile::remove(f.path);
        if (damage != QLatin1String("missing"))
            QVERIFY(writeDbf(f));
        QFile file(f.path);
        if (damage == QLatin1String("empty") || damage == QLatin1String("text")) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damage == QLatin1String("empty") ? QByteArray() : QByteArray(200, 'x'));
        } else if (damage == QLatin1String("truncated")) {
            // Resizing by path cuts the last 10 bytes, so the final record is incomplete.
            QVERIFY(file.resize(file.size() - 10));
        } else if (damage == QLatin1String("date") || damage == QLatin1String("number")) {
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            // For a date, 4 bytes past the start of "20240103" is the month's first digit, giving
            // "2024x103". For a number, the last "   2" is the second record's PORADI padded to
            // four characters, and its first blank becomes 'x'.
            const qsizetype at =
                damage == QLatin1String("date") ? bytes.indexOf("20240103") + 4 : bytes.lastIndexOf("   2");
            // at > 0 fails the test when the pattern was not found, since indexOf then returns -1.
            QVERIFY(at > 0);
            bytes[at] = 'x';
            file.seek(0);
            file.write(bytes);
        }
        file.close();
        // The error may come from the constructor or from reading the rows, so both sit inside the
        // try; reaching QFAIL means neither of them threw.
        try {
            DbaseReader reader(f.path, CodePage::Cp852);
            readAll(reader);
            QFAIL("read without an error");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), code);
            // The message must name the file's path as well as the reason.
            QVERIFY2(e.message().contains(f.path) && e.message().contains(reason), qPrintable(e.message()));
        }
    }

    // Every page's key, upper-cased, must map back to that page, so key lookup ignores case. cp850
    // is no known key, driver byte 0 names no page, and 0x64 names CP852.
    void codePageNames()
    {
        for (CodePage page : codepage::all())
            QCOMPARE(codepage::fromKey(codepage::key(page).toUpper()), std::optional<CodePage>(page));
        QCOMPARE(codepage::fromKey(QStringLiteral("cp850")), std::nullopt);
        QCOMPARE(codepage::fromLanguageDriver(0), std::nullopt);
        QCOMPARE(codepage::fromLanguageDriver(0x64), std::optional<CodePage>(CodePage::Cp852));
    }

    // Names of a .cpg file as GDAL and other tools write them.
    void codePageFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("page"); // -1: not known
        QTest::newRow("CP852") << "CP852" << int(CodePage::Cp852);
        QTest::newRow("852") << "852" << int(CodePage::Cp852);
        // A trailing line end, as a .cpg file may have, must not stop the match.
        QTest::newRow("IBM852 with a line end") << "IBM852\r\n" << int(CodePage::Cp852);
        QTest::newRow("1250") << "1250" << int(CodePage::Cp1250);
        QTest::newRow("windows-1250") << "windows-1250" << int(CodePage::Cp1250);
        QTest::newRow("ANSI 1250") << "ANSI 1250" << int(CodePage::Cp1250);
        QTest::newRow("UTF-8") << "UTF-8" << int(CodePage::Utf8);
        QTest::newRow("utf8") << "utf8" << int(CodePage::Utf8);
        QTest::newRow("OEM 437") << "OEM 437" << int(CodePage::Cp437);
        QTest::newRow("KEYBCS2") << "KEYBCS2" << int(CodePage::Kamenicky);
        QTest::newRow("895") << "895" << int(CodePage::Kamenicky);
        QTest::newRow("ISO-8859-2") << "ISO-8859-2" << -1;
        // A name that only starts with a known number does not match: "8520" stays unknown, as
        // does an empty name.
        QTest::newRow("8520") << "8520" << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void codePageFileNames()
    {
        QFETCH(QString, name);
        QFETCH(int, page);
        // An unknown name comes back as nullopt, which is mapped to -1 to compare with the page
        // column.
        const std::optional<CodePage> got = codepage::fromName(name);
        QCOMPARE(got ? int(*got) : -1, page);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_Dbase)
#include "tst_dbase.moc"
