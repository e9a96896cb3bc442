/*
 * Checks FilterExpr, which parses filter text into a tree of FilterNode, writes the tree back as
 * text, compares trees, and turns a tree into an SQL fragment with bound values for columns
 * supplied by a ColumnResolver. Data-driven tests compare the generated SQL and binds as strings.
 * Fragments are also run against an in-memory SQLite table of eight sample rows, created once in
 * initTestCase and dropped in cleanupTestCase, to see which rows they choose. Errors are checked
 * by EngineError code and by the shape of their Czech messages, including the fault's position and
 * how long texts are cut. Limits on nesting, chain length and LIKE patterns are tested both for
 * parsed text and for trees built directly with the filter:: helpers.
 */
#include "EngineError.h"
#include "FilterExpr.h"
#include "FilterNode.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace lerk;

// Lets FilterExpr serve as a QTest data column, as treeWrittenAsTextParsesBack_data needs.
Q_DECLARE_METATYPE(lerk::FilterExpr)

namespace {

ColumnInfo column(const QString &name, FieldType type, int size = 0)
{
    return ColumnInfo{name, quoteIdentifier(name), type, size};
}

// The columns of a defect table as far as filtering cares, found by name in any letter case.
ColumnResolver defectColumns()
{
    // Built once. CAS, OKRUH, Úsek and Any Name are known here but are not columns of the SQLite
    // table, so filters on them are only checked as SQL text and never run.
    static const QList<ColumnInfo> columns = {
        column(QStringLiteral("CISLO"), FieldType::Text, 5),
        column(QStringLiteral("OS"), FieldType::Text, 2),
        column(QStringLiteral("DATUM"), FieldType::Date),
        column(QStringLiteral("CAS"), FieldType::Time),
        column(QStringLiteral("Odstraneno"), FieldType::Logical),
        column(QStringLiteral("Silnice"), FieldType::Text, 10),
        column(QStringLiteral("KM"), FieldType::Number),
        column(QStringLiteral("PZ"), FieldType::Short),
        column(QStringLiteral("Druh"), FieldType::Text, 3),
        column(QStringLiteral("OKRUH"), FieldType::Text, 4),
        column(QStringLiteral("Úsek"), FieldType::Text, 10),
        column(QStringLiteral("Any Name"), FieldType::Text, 10),
    };
    // Returns the first match ignoring case, with the name spelled as declared, so "odstraneno"
    // becomes "Odstraneno" in the SQL. An unknown name gives nullopt, which toSql reports as
    // UnknownField.
    return [](const QString &name) -> std::optional<ColumnInfo> {
        for (const ColumnInfo &c : columns) {
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return c;
        }
        return std::nullopt;
    };
}

// Bound values shown so that text and numbers cannot be mistaken: 'text', 12, 1.5 (a double always
// with a decimal point), NULL for a null string.
QStringList describe(const QVariantList &binds)
{
    QStringList out;
    for (const QVariant &v : binds) {
        // Checked before the general string case, because a null string also has the QString type.
        if (v.typeId() == QMetaType::QString && v.toString().isNull()) {
            out.append(QStringLiteral("NULL")); // what the SQL driver would bind
        } else if (v.typeId() == QMetaType::QString) {
            out.append(QLatin1Char('\'') + v.toString() + QLatin1Char('\''));
        } else if (v.typeId() == QMetaType::Double) {
            // QString::number(2.0) gives "2", so ".0" is added to tell it from the integer 2.
            // "1.5" and exponent forms such as "1e+20" stay as they are.
            QString s = QString::number(v.toDouble());
            if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
                s += QLatin1String(".0");
            out.append(s);
        } else {
            // Integers and any other type use QVariant's own text, such as 12 or 1.
            out.append(v.toString());
        }
    }
    return out;
}

// Default Formats, under which dates written as 3.5.2008 bind as 2008-05-03 in the cases below.
SqlFragment sqlOf(const QString &filter, const Formats &formats = Formats())
{
    return FilterExpr::parse(filter).toSql(defectColumns(), formats);
}

} // namespace

class TestFilter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void blankFilterIsEmpty_data();
    void blankFilterIsEmpty();
    void generatesSql_data();
    void generatesSql();
    void datesFollowTheShortDateFormat();
    void fieldNamesInOrderOfFirstUse();
    void malformedFilterIsSyntaxError_data();
    void malformedFilterIsSyntaxError();
    void syntaxMessageNamesFilterAndPosition();
    void unknownField_data();
    void unknownField();
    void invalidValue_data();
    void invalidValue();
    void selectsRows_data();
    void selectsRows();
    void nestingHasALimit_data();
    void nestingHasALimit();
    void longChainsStayFlat_data();
    void longChainsStayFlat();
    void longTextsAreCutInMessages();
    void likePatternHasALimit();
    void builtTreeTooDeepIsRefused();
    void treeWrittenAsTextParsesBack_data();
    void treeWrittenAsTextParsesBack();
    void textParsesBackToTheSameTree_data();
    void textParsesBackToTheSameTree();
    void differentTreesDiffer_data();
    void differentTreesDiffer();

private:
    // CISLO of the sample rows the filter selects, in order, asked of the database itself.
    QStringList select(const QString &filter);

    // The object's address in the name keeps this connection apart from any other connection in
    // the process.
    QString m_connection = QStringLiteral("tst_filter_%1").arg(quintptr(this));
};

void TestFilter::initTestCase()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE Zavady (CISLO TEXT, OS TEXT, DATUM TEXT, Odstraneno INTEGER, "
                                  "Silnice TEXT, KM REAL, PZ INTEGER, Druh TEXT)")));
    // Prepared once; each row binds its eight values in column order.
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO Zavady VALUES (?, ?, ?, ?, ?, ?, ?, ?)")));
    const QVariant null;
    // Empty fields are NULL, as the engine stores them; row 7 holds an empty text written by other means.
    const QList<QVariantList> rows = {
        {"1", "01", "2008-05-03", 1, "I/12", 1.5, 1, "01"},
        {"2", "01", "2008-12-31", 0, "II/12", 2.0, 2, "05"},
        {"3", "02", "2009-01-01", 0, "i/12", null, null, "O'Neil; DROP TABLE x"},
        {"4", null, null, null, null, null, null, null},
        {"5", "01", "2007-12-31", 1, "I/", -3, 3, "05"},
        {"6", "03", "2008-01-01", 0, "I0", 10, 4, "10%"},
        {"7", "02", "2008-06-30", 0, "", 0.5, 5, "a_b"},
        {"8", "03", "2008-07-01", null, "Žďár", 7, 6, "axb"},
    };
    for (const QVariantList &row : rows) {
        for (const QVariant &v : row)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
}

// database() returns a temporary that is destroyed at the end of this statement, so no handle
// keeps the connection in use when removeDatabase runs.
void TestFilter::cleanupTestCase()
{
    QSqlDatabase::database(m_connection).close();
    QSqlDatabase::removeDatabase(m_connection);
}

void TestFilter::blankFilterIsEmpty_data()
{
    // A null string and a string of only blanks, tabs and line breaks both parse to an empty
    // expression.
    QTest::addColumn<QString>("filter");
    QTest::newRow("nothing") << QString();
    QTest::newRow("blanks") << QStringLiteral("  \t\n ");
}

void TestFilter::blankFilterIsEmpty()
{
    QFETCH(QString, filter);
    const FilterExpr expr = FilterExpr::parse(filter);
    QVERIFY(expr.isEmpty());
    QVERIFY(expr.fieldNames().isEmpty());
    // An empty expression resolves without error and gives no SQL and no binds.
    const SqlFragment sql = expr.toSql(defectColumns(), Formats());
    QVERIFY(sql.isEmpty());
    QVERIFY(sql.binds.isEmpty());
}

void TestFilter::generatesSql_data()
{
    // sql is the exact fragment, and binds are the bound values as describe renders them, in the
    // order of their ? marks.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("binds");

    // Filters as the program writes them.
    QTest::newRow("removed and prefix")
        << QStringLiteral("Odstraneno=True AND Silnice='I/*'")
        << QStringLiteral(R"sql((("Odstraneno" = ?) AND ("Silnice" >= ? AND "Silnice" < ?)))sql")
        << QStringList{"1", "'I/'", "'I0'"};
    QTest::newRow("groups")
        << QStringLiteral("(Odstraneno=False AND Silnice='II/*') AND (Druh='01' OR Druh='05') AND (OS='01')")
        << QStringLiteral(R"sql(((("Odstraneno" = ?) AND ("Silnice" >= ? AND "Silnice" < ?)) AND )sql"
                          R"sql((("Druh" = ?) OR ("Druh" = ?)) AND ("OS" = ?)))sql")
        << QStringList{"0", "'II/'", "'II0'", "'01'", "'05'", "'01'"};
    // Field names resolve in any letter case ("Cislo" becomes "CISLO"), and a d.M.yyyy date binds
    // in its ISO form.
    QTest::newRow("identifying fields")
        << QStringLiteral("Cislo='12' AND OS='01' AND DATUM='3.5.2008' AND OKRUH='0105'")
        << QStringLiteral(R"sql((("CISLO" = ?) AND ("OS" = ?) AND ("DATUM" = ?) AND ("OKRUH" = ?)))sql")
        << QStringList{"'12'", "'01'", "'2008-05-03'", "'0105'"};
    QTest::newRow("lower-case false") << QStringLiteral("Odstraneno=false")
                                      << QStringLiteral(R"sql(("Odstraneno" = ?))sql") << QStringList{"0"};
    QTest::newRow("appended year range")
        << QStringLiteral("Odstraneno=True AND (DATUM>='1.1.2008') AND (DATUM<='31.12.2008')")
        << QStringLiteral(R"sql((("Odstraneno" = ?) AND ("DATUM" >= ?) AND ("DATUM" <= ?)))sql")
        << QStringList{"1", "'2008-01-01'", "'2008-12-31'"};
    QTest::newRow("road exactly") << QStringLiteral("(Odstraneno=False) AND (Silnice='I/12')")
                                  << QStringLiteral(R"sql((("Odstraneno" = ?) AND ("Silnice" = ?)))sql")
                                  << QStringList{"0", "'I/12'"};
    // The apostrophe doubled in the filter reaches the bind as one apostrophe; the whole text
    // stays a bound value and never enters the SQL.
    QTest::newRow("apostrophe is data")
        << QStringLiteral("Druh='O''Neil; DROP TABLE x'") << QStringLiteral(R"sql(("Druh" = ?))sql")
        << QStringList{"'O'Neil; DROP TABLE x'"};

    // Precedence, NOT, letter case, layout.
    QTest::newRow("AND before OR") << QStringLiteral("OS='01' OR OS='02' AND Druh='05'")
                                   << QStringLiteral(R"sql((("OS" = ?) OR (("OS" = ?) AND ("Druh" = ?))))sql")
                                   << QStringList{"'01'", "'02'", "'05'"};
    QTest::newRow("NOT over a comparison")
        << QStringLiteral("NOT Odstraneno=True") << QStringLiteral(R"sql((NOT ("Odstraneno" = ?)))sql")
        << QStringList{"1"};
    // Two NOTs cancel, leaving the bare comparison.
    QTest::newRow("NOT NOT") << QStringLiteral("not (not OS='01')") << QStringLiteral(R"sql(("OS" = ?))sql")
                             << QStringList{"'01'"};
    QTest::newRow("any letter case")
        << QStringLiteral("odstraneno = TRUE and SILNICE = 'I/12' Or úSEK='1'")
        << QStringLiteral(R"sql(((("Odstraneno" = ?) AND ("Silnice" = ?)) OR ("Úsek" = ?)))sql")
        << QStringList{"1", "'I/12'", "'1'"};
    QTest::newRow("blanks and line breaks")
        << QStringLiteral("  OS = '01'\n AND\tDruh<>'05'  ")
        << QStringLiteral(R"sql((("OS" = ?) AND ("Druh" <> ?)))sql") << QStringList{"'01'", "'05'"};
    // Square brackets allow a name with blanks. The name inside is still looked up ignoring case,
    // so [os] becomes "OS".
    QTest::newRow("bracketed name") << QStringLiteral("[Any Name]<'x' AND [os]='1'")
                                    << QStringLiteral(R"sql((("Any Name" < ?) AND ("OS" = ?)))sql")
                                    << QStringList{"'x'", "'1'"};

    // Prefix matches.
    QTest::newRow("not a prefix") << QStringLiteral("Silnice<>'I/*'")
                                  << QStringLiteral(R"sql((NOT ("Silnice" >= ? AND "Silnice" < ?)))sql")
                                  << QStringList{"'I/'", "'I0'"};
    // A star alone matches any non-empty text. NULL fails the <> and is left out too.
    QTest::newRow("star alone") << QStringLiteral("Silnice='*'")
                                << QStringLiteral(R"sql(("Silnice" <> ?))sql") << QStringList{"''"};
    // Ž and ž are neighbouring code points, so the range holds every text that starts with Ž.
    QTest::newRow("Czech letter prefix")
        << QStringLiteral("Silnice='Ž*'") << QStringLiteral(R"sql(("Silnice" >= ? AND "Silnice" < ?))sql")
        << QStringList{"'Ž'", "'ž'"};
    // Raising U+D7FF by one would give a surrogate, so the bound moves on to U+E000.
    QTest::newRow("bound skips surrogates")
        << QStringView(u"Silnice='a\uD7FF*'").toString()
        << QStringLiteral(R"sql(("Silnice" >= ? AND "Silnice" < ?))sql")
        << QStringList{QStringView(u"'a\uD7FF'").toString(), QStringView(u"'a\uE000'").toString()};
    // U+10FFFF cannot be raised, so it is dropped and the character before it is raised instead,
    // 'a' to 'b'.
    QTest::newRow("bound carries past the last code point")
        << QStringView(u"Silnice='a\U0010FFFF*'").toString()
        << QStringLiteral(R"sql(("Silnice" >= ? AND "Silnice" < ?))sql")
        << QStringList{QStringView(u"'a\U0010FFFF'").toString(), "'b'"};
    // With nothing left to raise there is no upper bound, and only the lower one remains.
    QTest::newRow("no bound above the last code point")
        << QStringView(u"Silnice='\U0010FFFF*'").toString() << QStringLiteral(R"sql(("Silnice" >= ?))sql")
        << QStringList{QStringView(u"'\U0010FFFF'").toString()};
    // Only = and <> treat a trailing star as a prefix; in an ordering the star is part of the
    // value.
    QTest::newRow("star in an ordering is literal")
        << QStringLiteral("Silnice>='I/*'") << QStringLiteral(R"sql(("Silnice" >= ?))sql")
        << QStringList{"'I/*'"};

    // Empty fields.
    QTest::newRow("empty text") << QStringLiteral("Druh=''")
                                << QStringLiteral(R"sql(("Druh" IS NULL OR "Druh" = ?))sql")
                                << QStringList{"''"};
    QTest::newRow("non-empty text") << QStringLiteral("Druh<>''")
                                    << QStringLiteral(R"sql(("Druh" IS NOT NULL AND "Druh" <> ?))sql")
                                    << QStringList{"''"};
    // A date has no empty text form, so only NULL stands for empty and nothing is bound.
    QTest::newRow("empty date") << QStringLiteral("DATUM=''") << QStringLiteral(R"sql(("DATUM" IS NULL))sql")
                                << QStringList{};
    QTest::newRow("IS NULL on text") << QStringLiteral("Druh is null")
                                     << QStringLiteral(R"sql(("Druh" IS NULL OR "Druh" = ?))sql")
                                     << QStringList{"''"};
    QTest::newRow("IS NOT NULL on a date")
        << QStringLiteral("DATUM IS NOT NULL") << QStringLiteral(R"sql(("DATUM" IS NOT NULL))sql")
        << QStringList{};
    // = NULL and <> NULL are read as IS NULL and IS NOT NULL, on any field.
    QTest::newRow("= NULL") << QStringLiteral("KM = NULL") << QStringLiteral(R"sql(("KM" IS NULL))sql")
                            << QStringList{};
    QTest::newRow("<> NULL") << QStringLiteral("KM <> null") << QStringLiteral(R"sql(("KM" IS NOT NULL))sql")
                             << QStringList{};

    // Values converted by the field's type.
    QTest::newRow("negative decimal")
        << QStringLiteral("KM>=-1.5 AND KM<.5") << QStringLiteral(R"sql((("KM" >= ?) AND ("KM" < ?)))sql")
        << QStringList{"-1.5", "0.5"};
    QTest::newRow("whole number") << QStringLiteral("PZ=12") << QStringLiteral(R"sql(("PZ" = ?))sql")
                                  << QStringList{"12"};
    // Quoted values are converted by the column type. A comma serves as the decimal point and
    // surrounding blanks are dropped, so ' 1,5 ' binds 1.5.
    QTest::newRow("quoted numbers") << QStringLiteral("PZ='12' OR KM=' 1,5 '")
                                    << QStringLiteral(R"sql((("PZ" = ?) OR ("KM" = ?)))sql")
                                    << QStringList{"12", "1.5"};
    // An unquoted number compared with a text column binds its digits as written, so the leading
    // zero of 01 survives.
    QTest::newRow("number compared with text keeps its digits")
        << QStringLiteral("OS=01") << QStringLiteral(R"sql(("OS" = ?))sql") << QStringList{"'01'"};
    QTest::newRow("quoted logical")
        << QStringLiteral("Odstraneno='T' OR Odstraneno='false' OR Odstraneno=1")
        << QStringLiteral(R"sql((("Odstraneno" = ?) OR ("Odstraneno" = ?) OR ("Odstraneno" = ?)))sql")
        << QStringList{"1", "0", "1"};
    QTest::newRow("ISO date") << QStringLiteral("DATUM<'2008-05-03'")
                              << QStringLiteral(R"sql(("DATUM" < ?))sql") << QStringList{"'2008-05-03'"};
    // A time is padded to two-digit hours, so 8:30:00 binds '08:30:00'.
    QTest::newRow("time") << QStringLiteral("CAS>='8:30:00'") << QStringLiteral(R"sql(("CAS" >= ?))sql")
                          << QStringList{"'08:30:00'"};

    // LIKE, BETWEEN, IN.
    QTest::newRow("LIKE") << QStringLiteral(R"(Druh LIKE '%10\%%')")
                          << QStringLiteral(R"sql(("Druh" LIKE ? ESCAPE '\'))sql")
                          << QStringList{R"('%10\%%')"};
    QTest::newRow("NOT LIKE") << QStringLiteral("Druh not like 'a_'")
                              << QStringLiteral(R"sql(("Druh" NOT LIKE ? ESCAPE '\'))sql")
                              << QStringList{"'a_'"};
    QTest::newRow("BETWEEN dates") << QStringLiteral("DATUM BETWEEN '1.1.2008' AND '31.12.2008'")
                                   << QStringLiteral(R"sql(("DATUM" BETWEEN ? AND ?))sql")
                                   << QStringList{"'2008-01-01'", "'2008-12-31'"};
    // 2 binds as the double 2.0 because KM is a Number column, while PZ>0 binds the integer 0 for
    // a Short column.
    QTest::newRow("NOT BETWEEN numbers")
        << QStringLiteral("KM NOT BETWEEN -1.5 AND 2 AND PZ>0")
        << QStringLiteral(R"sql((("KM" NOT BETWEEN ? AND ?) AND ("PZ" > ?)))sql")
        << QStringList{"-1.5", "2.0", "0"};
    QTest::newRow("IN") << QStringLiteral("Druh IN ('01', '05')")
                        << QStringLiteral(R"sql(("Druh" IN (?, ?)))sql") << QStringList{"'01'", "'05'"};
    QTest::newRow("NOT IN numbers") << QStringLiteral("PZ not in (1,2)")
                                    << QStringLiteral(R"sql(("PZ" NOT IN (?, ?)))sql")
                                    << QStringList{"1", "2"};
    QTest::newRow("IN dates") << QStringLiteral("DATUM IN ('3.5.2008')")
                              << QStringLiteral(R"sql(("DATUM" IN (?)))sql") << QStringList{"'2008-05-03'"};
    // Plain values stay in the IN list, each prefix becomes a range, and an empty entry adds IS
    // NULL, all joined by OR. The '' kept in the list covers texts stored as ''. Binds follow the
    // order of the SQL: list values first, then range bounds.
    QTest::newRow("IN with prefix and empty")
        << QStringLiteral("Silnice IN ('I/*', '', 'D1')")
        << QStringLiteral(
               R"sql(("Silnice" IN (?, ?) OR ("Silnice" >= ? AND "Silnice" < ?) OR "Silnice" IS NULL))sql")
        << QStringList{"''", "'D1'", "'I/'", "'I0'"};
    // NOT IN over prefixes negates the OR of their ranges.
    QTest::newRow("NOT IN prefixes")
        << QStringLiteral("Silnice NOT IN ('I/*', 'II/*')")
        << QStringLiteral(
               R"sql((NOT (("Silnice" >= ? AND "Silnice" < ?) OR ("Silnice" >= ? AND "Silnice" < ?))))sql")
        << QStringList{"'I/'", "'I0'", "'II/'", "'II0'"};
}

void TestFilter::generatesSql()
{
    QFETCH(QString, filter);
    QFETCH(QString, sql);
    QFETCH(QStringList, binds);
    const SqlFragment fragment = sqlOf(filter);
    QCOMPARE(fragment.sql, sql);
    QCOMPARE(describe(fragment.binds), binds);
    // Every ? in the fragment must have exactly one bound value.
    QCOMPARE(fragment.sql.count(QLatin1Char('?')), fragment.binds.size());
}

// The short date format in Formats decides how dates are read. With dd/MM/yyyy, 03/05/2008 binds
// 2008-05-03, and 3.5.2008 is refused as InvalidValue.
void TestFilter::datesFollowTheShortDateFormat()
{
    Formats formats;
    formats.shortDate = QStringLiteral("dd/MM/yyyy");
    QCOMPARE(describe(sqlOf(QStringLiteral("DATUM='03/05/2008'"), formats).binds),
             QStringList{"'2008-05-03'"});
    try {
        sqlOf(QStringLiteral("DATUM='3.5.2008'"), formats);
        QFAIL("a date in another format was accepted");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::InvalidValue);
    }
}

void TestFilter::fieldNamesInOrderOfFirstUse()
{
    // Each name comes back once, in the spelling of its first use and without brackets. Later uses
    // in another case, such as SILNICE and Odstraneno, add nothing.
    const FilterExpr expr = FilterExpr::parse(
        QStringLiteral("Silnice='I/*' AND (odstraneno=True OR SILNICE='x') AND NOT [Any Name] IS NULL "
                       "AND Odstraneno IN (True) AND KM BETWEEN 1 AND 2"));
    QCOMPARE(expr.fieldNames(), (QStringList{"Silnice", "odstraneno", "Any Name", "KM"}));

    // A copy shares the parsed tree and keeps the text.
    const FilterExpr copy = expr;
    QCOMPARE(copy.text(), expr.text());
    QVERIFY(copy.root() == expr.root());
}

// position counts from 1 and points at the character where the fault is found. A fault at the end
// of the text gives its length plus one, so "Odstraneno=" (11 characters) gives 12. In
// "Druh=='01'" the second = stands at 6.
void TestFilter::malformedFilterIsSyntaxError_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("problem");

    QTest::newRow("no value at end") << QStringLiteral("Odstraneno=") << 12
                                     << QStringLiteral("chybí hodnota za \"=\"");
    QTest::newRow("no value before AND")
        << QStringLiteral("OS= AND Druh='1'") << 5 << QStringLiteral("chybí hodnota za \"=\"");
    QTest::newRow("doubled operator")
        << QStringLiteral("Druh=='01'") << 6 << QStringLiteral("chybí hodnota za \"=\"");
    QTest::newRow("bare word as value")
        << QStringLiteral("Druh=abc") << 6 << QStringLiteral("neplatná hodnota \"abc\" za \"=\"");
    QTest::newRow("double quotes") << QStringLiteral("Druh=\"01\"") << 6 << QStringLiteral("do apostrofů");
    QTest::newRow("unterminated quote")
        << QStringLiteral("Druh='O''Neil") << 6 << QStringLiteral("neukončený text v apostrofech");
    QTest::newRow("unclosed parenthesis") << QStringLiteral("OS='1' AND (Druh='01' OR Druh='05'") << 12
                                          << QStringLiteral("chybí pravá závorka");
    QTest::newRow("extra parenthesis")
        << QStringLiteral("(OS='1'))") << 9 << QStringLiteral("přebývá pravá závorka");
    QTest::newRow("empty parentheses")
        << QStringLiteral("OS='1' AND ()") << 12 << QStringLiteral("prázdné závorky");
    QTest::newRow("garbage inside parentheses")
        << QStringLiteral("(OS='1' 5)") << 9 << QStringLiteral("očekává se AND, OR nebo \")\"");
    QTest::newRow("missing operator") << QStringLiteral("Druh '01'") << 6 << QStringLiteral("chybí operátor");
    QTest::newRow("field alone") << QStringLiteral("Odstraneno") << 11 << QStringLiteral("chybí operátor");
    QTest::newRow("unknown operator")
        << QStringLiteral("Druh CONTAINS '01'") << 6 << QStringLiteral("neznámý operátor \"CONTAINS\"");
    QTest::newRow("unknown keyword") << QStringLiteral("Druh='01' ANDX OS='1'") << 11
                                     << QStringLiteral("neznámé slovo \"ANDX\"");
    QTest::newRow("trailing text") << QStringLiteral("Druh='01' 'x'") << 11
                                   << QStringLiteral("nečekané \"'x'\"");
    QTest::newRow("dangling AND") << QStringLiteral("Druh='01' AND ") << 15
                                  << QStringLiteral("chybí podmínka za \"AND\"");
    QTest::newRow("leading AND") << QStringLiteral(" AND (DATUM>='1.1.2008')") << 2
                                 << QStringLiteral("chybí podmínka před \"AND\"");
    QTest::newRow("dangling NOT") << QStringLiteral("NOT") << 4
                                  << QStringLiteral("chybí podmínka za \"NOT\"");
    QTest::newRow("OR before parenthesis")
        << QStringLiteral("(OS='1' OR )") << 12 << QStringLiteral("chybí podmínka před \")\"");
    QTest::newRow("no field") << QStringLiteral("='01'") << 1
                              << QStringLiteral("chybí název pole před \"=\"");
    QTest::newRow("value first") << QStringLiteral("'01'=Druh") << 1
                                 << QStringLiteral("očekává se název pole");
    QTest::newRow("keyword as field")
        << QStringLiteral("Like='x'") << 1 << QStringLiteral("hranatých závorek");
    QTest::newRow("unterminated bracket")
        << QStringLiteral("[Any Name='x'") << 1 << QStringLiteral("neukončený název pole");
    QTest::newRow("empty bracket") << QStringLiteral("[ ]='x'") << 1 << QStringLiteral("prázdný název pole");
    QTest::newRow("bad number") << QStringLiteral("KM=12ab") << 4 << QStringLiteral("chybné číslo \"12ab\"");
    QTest::newRow("two decimal points")
        << QStringLiteral("KM=1.2.3") << 4 << QStringLiteral("chybné číslo \"1.2.3\"");
    QTest::newRow("stray character") << QStringLiteral("OS='1' & Druh='2'") << 8
                                     << QStringLiteral("nepovolený znak \"&\"");
    QTest::newRow("ordering against NULL")
        << QStringLiteral("KM < NULL") << 6 << QStringLiteral("NULL lze porovnat jen");
    QTest::newRow("IS without NULL") << QStringLiteral("Druh IS '01'") << 9
                                     << QStringLiteral("za \"IS\" má být NULL");
    QTest::newRow("NOT without LIKE")
        << QStringLiteral("Druh NOT '01'") << 10 << QStringLiteral("za \"NOT\" má být LIKE, BETWEEN nebo IN");
    QTest::newRow("LIKE without pattern")
        << QStringLiteral("Druh LIKE 5") << 11 << QStringLiteral("za \"LIKE\" má být vzor v apostrofech");
    QTest::newRow("BETWEEN without AND")
        << QStringLiteral("KM BETWEEN 1 5") << 14 << QStringLiteral("v podmínce BETWEEN chybí AND");
    QTest::newRow("IN without list") << QStringLiteral("Druh IN '01'") << 9
                                     << QStringLiteral("za \"IN\" má být seznam hodnot");
    QTest::newRow("IN without comma")
        << QStringLiteral("Druh IN ('01' '05')") << 15 << QStringLiteral("chybí \",\" nebo \")\"");
    QTest::newRow("IN unterminated") << QStringLiteral("Druh IN ('01',") << 15
                                     << QStringLiteral("chybí hodnota za \",\"");
    QTest::newRow("IN unclosed") << QStringLiteral("Druh IN ('01'") << 9
                                 << QStringLiteral("neukončený seznam hodnot");
    QTest::newRow("IN empty") << QStringLiteral("Druh IN ()") << 10
                              << QStringLiteral("chybí hodnota za \"(\"");
}

void TestFilter::malformedFilterIsSyntaxError()
{
    QFETCH(QString, filter);
    QFETCH(int, position);
    QFETCH(QString, problem);
    // parse alone must throw; no columns are needed to find a syntax error.
    try {
        FilterExpr::parse(filter);
        QFAIL("a malformed filter was accepted");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::FilterSyntax);
        const QString message = e.message();
        // Every message begins with the filter in quotes and ends with the position in
        // parentheses; problem only has to appear somewhere between them.
        QVERIFY2(message.startsWith(QStringLiteral("Chybný filtr \"%1\": ").arg(filter)),
                 qPrintable(message));
        QVERIFY2(message.contains(problem), qPrintable(message));
        QVERIFY2(message.endsWith(QStringLiteral("(pozice %1).").arg(position)), qPrintable(message));
    }
}

void TestFilter::syntaxMessageNamesFilterAndPosition()
{
    try {
        FilterExpr::parse(QStringLiteral("Odstraneno="));
        QFAIL("a filter without a value was accepted");
    } catch (const EngineError &e) {
        // The complete message for one case, which fixes the punctuation and spacing that the
        // other checks leave open.
        QCOMPARE(e.message(),
                 QStringLiteral("Chybný filtr \"Odstraneno=\": chybí hodnota za \"=\" (pozice 12)."));
    }
}

void TestFilter::unknownField_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("field");
    QTest::newRow("comparison") << QStringLiteral("Odstraneno=True AND Neznamo='1'")
                                << QStringLiteral("Neznamo");
    QTest::newRow("IS NULL") << QStringLiteral("OS='01' OR (NOT Poznamka IS NULL)")
                             << QStringLiteral("Poznamka");
    // A bracketed name is reported without its brackets.
    QTest::newRow("bracketed") << QStringLiteral("[Jiné pole] LIKE '%x%'") << QStringLiteral("Jiné pole");
}

void TestFilter::unknownField()
{
    QFETCH(QString, filter);
    QFETCH(QString, field);
    const FilterExpr expr = FilterExpr::parse(filter); // the syntax alone is fine
    try {
        expr.toSql(defectColumns(), Formats());
        QFAIL("an unknown field was accepted");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::UnknownField);
        // The message names the field as the filter wrote it.
        QCOMPARE(e.message(), QStringLiteral("Neznámé pole \"%1\" ve filtru \"%2\".").arg(field, filter));
    }
}

// Each case fails only when values are converted for their columns. 31.2.2008 is no real day, a
// prefix or an unquoted number is no date, True is no number, and false is no text. value is the
// offending value as written, empty for ''.
void TestFilter::invalidValue_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");

    QTest::newRow("no such day") << QStringLiteral("DATUM='31.2.2008'") << QStringLiteral("31.2.2008")
                                 << QStringLiteral("DATUM");
    QTest::newRow("prefix of a date")
        << QStringLiteral("OS='01' AND Datum='1.*'") << QStringLiteral("1.*") << QStringLiteral("Datum");
    QTest::newRow("unquoted year") << QStringLiteral("DATUM>=2008") << QStringLiteral("2008")
                                   << QStringLiteral("DATUM");
    QTest::newRow("empty date in ordering")
        << QStringLiteral("DATUM>''") << QString() << QStringLiteral("DATUM");
    QTest::newRow("date in BETWEEN") << QStringLiteral("DATUM BETWEEN '1.1.2008' AND 'konec'")
                                     << QStringLiteral("konec") << QStringLiteral("DATUM");
    QTest::newRow("date in IN") << QStringLiteral("DATUM IN ('1.1.2008', '32.1.2008')")
                                << QStringLiteral("32.1.2008") << QStringLiteral("DATUM");
    QTest::newRow("text as number") << QStringLiteral("KM='deset'") << QStringLiteral("deset")
                                    << QStringLiteral("KM");
    QTest::newRow("logical as number")
        << QStringLiteral("PZ=True") << QStringLiteral("True") << QStringLiteral("PZ");
    QTest::newRow("not a logical") << QStringLiteral("Odstraneno='snad'") << QStringLiteral("snad")
                                   << QStringLiteral("Odstraneno");
    QTest::newRow("logical as text") << QStringLiteral("Druh=false") << QStringLiteral("false")
                                     << QStringLiteral("Druh");
    QTest::newRow("no such time") << QStringLiteral("CAS='25:00'") << QStringLiteral("25:00")
                                  << QStringLiteral("CAS");
}

void TestFilter::invalidValue()
{
    QFETCH(QString, filter);
    QFETCH(QString, value);
    QFETCH(QString, field);
    try {
        sqlOf(filter);
        QFAIL("a value that does not fit its field was accepted");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::InvalidValue);
        const QString message = e.message();
        // Only the start, with filter and value, and the end, with the field, are fixed; the
        // middle that names the expected kind is left open.
        QVERIFY2(message.startsWith(
                     QStringLiteral("Chybný filtr \"%1\": hodnota \"%2\" není ").arg(filter, value)),
                 qPrintable(message));
        QVERIFY2(message.endsWith(QStringLiteral(" pro pole \"%1\".").arg(field)), qPrintable(message));
    }
}

void TestFilter::selectsRows_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("rows");

    // Rows: 1 I/12 removed, 2 II/12, 3 i/12 with an apostrophe, 4 all empty, 5 I/ removed, 6 I0,
    // 7 empty road stored as '', 8 Žďár with an empty removed flag.
    QTest::newRow("removed") << QStringLiteral("Odstraneno=True") << QStringList{"1", "5"};
    // Odstraneno=False keeps only rows that store 0. Rows 4 and 8, whose flag is NULL, are left
    // out, and NOT (Odstraneno=True) leaves them out the same way.
    QTest::newRow("not removed leaves out empty")
        << QStringLiteral("Odstraneno=False") << QStringList{"2", "3", "6", "7"};
    QTest::newRow("NOT leaves out empty too")
        << QStringLiteral("NOT (Odstraneno=True)") << QStringList{"2", "3", "6", "7"};
    // The range from 'I/' to 'I0' excludes 'i/12' (row 3, lower case) and 'I0' itself (row 6).
    QTest::newRow("prefix is exact and case-sensitive")
        << QStringLiteral("Silnice='I/*'") << QStringList{"1", "5"};
    QTest::newRow("removed first-class roads")
        << QStringLiteral("Odstraneno=True AND Silnice='I/*'") << QStringList{"1", "5"};
    QTest::newRow("not a prefix") << QStringLiteral("Silnice<>'I/*'") << QStringList{"2", "3", "6", "7", "8"};
    QTest::newRow("Czech prefix") << QStringLiteral("Silnice='Žď*'") << QStringList{"8"};
    // A star alone leaves out row 4 (NULL) and row 7 ('').
    QTest::newRow("star alone") << QStringLiteral("Silnice='*'") << QStringList{"1", "2", "3", "5", "6", "8"};
    QTest::newRow("empty road") << QStringLiteral("Silnice=''") << QStringList{"4", "7"};
    QTest::newRow("non-empty road") << QStringLiteral("Silnice<>''")
                                    << QStringList{"1", "2", "3", "5", "6", "8"};
    QTest::newRow("NOT empty road") << QStringLiteral("NOT Silnice=''")
                                    << QStringList{"1", "2", "3", "5", "6", "8"};
    // IS NULL on a text field also matches '', so row 7 joins rows 3 and 4, which have no KM.
    QTest::newRow("IS NULL") << QStringLiteral("Silnice IS NULL OR KM IS NULL") << QStringList{"3", "4", "7"};
    QTest::newRow("apostrophe in data") << QStringLiteral("Druh='O''Neil; DROP TABLE x'") << QStringList{"3"};
    QTest::newRow("year 2008") << QStringLiteral("OS<>'' AND (DATUM>='1.1.2008') AND (DATUM<='31.12.2008')")
                               << QStringList{"1", "2", "6", "7", "8"};
    QTest::newRow("single day") << QStringLiteral("DATUM='3.5.2008'") << QStringList{"1"};
    QTest::newRow("BETWEEN") << QStringLiteral("DATUM BETWEEN '1.6.2008' AND '31.12.2008'")
                             << QStringList{"2", "7", "8"};
    // Row 4 has no date and is left out; only 2009-01-01 and 2007-12-31 lie outside 2008.
    QTest::newRow("NOT BETWEEN leaves out empty")
        << QStringLiteral("DATUM NOT BETWEEN '1.1.2008' AND '31.12.2008'") << QStringList{"3", "5"};
    QTest::newRow("IN") << QStringLiteral("Druh IN ('01', '05')") << QStringList{"1", "2", "5"};
    QTest::newRow("NOT IN leaves out empty")
        << QStringLiteral("Druh NOT IN ('01', '05')") << QStringList{"3", "6", "7", "8"};
    QTest::newRow("IN with prefix and empty")
        << QStringLiteral("Silnice IN ('II/*', '')") << QStringList{"2", "4", "7"};
    // '1,5' is converted for the Number column. KM in (-1, 1.5] keeps 1.5 (row 1) and 0.5 (row 7)
    // but not -3 (row 5).
    QTest::newRow("numbers") << QStringLiteral("KM > -1 AND KM <= '1,5'") << QStringList{"1", "7"};
    // Row 5 passes NOT (KM > 0) with -3. Rows 3 and 4 have no KM, stay unknown and are left out.
    QTest::newRow("NOT on a number leaves out empty")
        << QStringLiteral("CISLO='1' OR NOT (KM > 0)") << QStringList{"1", "5"};
    QTest::newRow("IN numbers") << QStringLiteral("PZ IN (1, 3)") << QStringList{"1", "5"};
    QTest::newRow("LIKE contains") << QStringLiteral("Druh LIKE '%Neil%'") << QStringList{"3"};
    QTest::newRow("LIKE escaped percent") << QStringLiteral(R"(Druh LIKE '%\%')") << QStringList{"6"};
    QTest::newRow("LIKE escaped underscore") << QStringLiteral(R"(Druh LIKE 'a\_b')") << QStringList{"7"};
    QTest::newRow("LIKE underscore wildcard") << QStringLiteral("Druh LIKE 'a_b'") << QStringList{"7", "8"};
    QTest::newRow("NOT LIKE") << QStringLiteral("Druh NOT LIKE '0%'") << QStringList{"3", "6", "7", "8"};
    // NOT is carried down into groups in the SQL; what is unknown stays unknown.
    QTest::newRow("NOT over OR") << QStringLiteral("NOT (Odstraneno=True OR KM>5)") << QStringList{"2", "7"};
    // The rows kept are those whose inner AND is false: rows 1 and 5 are removed, and rows 3 and 4
    // have no KM. Row 8 has a KM but no flag, so its AND is unknown and it is left out.
    QTest::newRow("NOT over AND with NOT inside")
        << QStringLiteral("NOT (Odstraneno=False AND NOT KM IS NULL)") << QStringList{"1", "3", "4", "5"};
    QTest::newRow("OR of groups")
        << QStringLiteral("(Odstraneno=False AND Silnice='II/*') OR (OS='03' AND NOT Odstraneno=True)")
        << QStringList{"2", "6"};
}

// The count afterwards shows that no filter changed the table; values such as the DROP TABLE text
// travel only as binds.
void TestFilter::selectsRows()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, rows);
    QCOMPARE(select(filter), rows);

    QSqlQuery q(QSqlDatabase::database(m_connection));
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Zavady")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 8);
}

// Errors come back as a one-element list containing "failed", so the comparison with the expected
// rows fails and shows the database's message.
QStringList TestFilter::select(const QString &filter)
{
    const SqlFragment where = sqlOf(filter);
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // The fragment is combined with AND by its callers; it has to survive that.
    if (!q.prepare(QStringLiteral("SELECT CISLO FROM Zavady WHERE CISLO IS NOT NULL AND %1 ORDER BY CISLO")
                       .arg(where.sql)))
        return {QStringLiteral("prepare failed: ") + q.lastError().text()};
    // Binds are positional and are added in fragment order.
    for (const QVariant &v : where.binds)
        q.addBindValue(v);
    if (!q.exec())
        return {QStringLiteral("failed: ") + q.lastError().text()};
    QStringList found;
    while (q.next())
        found.append(q.value(0).toString());
    return found;
}

// Each row is a pattern repeated around one condition: open before it and close after it, times
// times. levels is how much nesting one repetition adds; "NOT (" adds two, a NOT and a
// parenthesis.
void TestFilter::nestingHasALimit_data()
{
    QTest::addColumn<QString>("open");  // repeated
    QTest::addColumn<QString>("close"); // repeated as often
    QTest::addColumn<int>("levels");    // nesting each repetition adds
    QTest::newRow("parentheses") << "("
                                 << ")" << 1;
    QTest::newRow("NOT") << "NOT "
                         << "" << 1;
    QTest::newRow("NOT before parentheses") << "NOT ("
                                            << ")" << 2;
    QTest::newRow("groups in groups") << "OS='01' OR (KM>0 AND ("
                                      << "))" << 2;
    QTest::newRow("NOT over groups") << "NOT (OS='01' AND NOT (KM>0 OR "
                                     << "))" << 4;
    QTest::newRow("deepest written first") << "(KM>0 AND ("
                                           << ") OR OS='01')" << 2;
}

// Up to the limit a filter parses and the database runs its SQL; beyond it, and far beyond it (which
// used to overflow the stack), it is a Czech syntax error that names the filter, cut short.
void TestFilter::nestingHasALimit()
{
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(int, levels);
    const auto nested = [&](int times) {
        return open.repeated(times) + QStringLiteral("Silnice='I/*'") + close.repeated(times);
    };

    // The most repetitions that stay within MaxNesting; with two levels per repetition, half of
    // MaxNesting.
    const int fits = FilterExpr::MaxNesting / levels;
    const QStringList rows = select(nested(fits));
    // An error from select is a single entry containing "failed"; no rows, or real CISLO values,
    // pass.
    QVERIFY2(rows.isEmpty() || !rows.constFirst().contains(QLatin1String("failed")),
             qPrintable(rows.join(' ')));
    // Only plain parentheses leave the condition as it is, so only then are the rows known: 1 and
    // 5.
    if (open == QLatin1String("("))
        QCOMPARE(rows, (QStringList{"1", "5"}));

    // One repetition past the limit, and far beyond it, must both fail with the same error.
    for (const int times : {fits + 1, 20000}) {
        const QString text = nested(times);
        try {
            FilterExpr::parse(text);
            QFAIL(qPrintable(QStringLiteral("nesting of %1 was accepted").arg(times)));
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::FilterSyntax);
            // The message quotes the start of the filter; at under 600 characters in all, the rest
            // of the 20000-repetition text must be cut.
            QVERIFY2(e.message().startsWith(QStringLiteral("Chybný filtr \"") + text.left(100)),
                     qPrintable(e.message().left(400)));
            QVERIFY2(e.message().contains(
                         QStringLiteral("příliš mnoho vnořených závorek nebo NOT, nejvýše %1 úrovní")
                             .arg(FilterExpr::MaxNesting)),
                     qPrintable(e.message().left(400)));
            QVERIFY2(e.message().size() < 600, qPrintable(e.message().left(400)));
        }
    }
}

// Each term is PZ<>n with n from 1000 up, true wherever PZ is set and unknown where it is NULL
// (rows 3 and 4); the middle term is OS<>''. The OR chains keep rows 1, 2 and 5 to 8 by PZ and row
// 3 by its OS '02', while row 4 has neither. The AND chain needs both, so row 3 drops out.
void TestFilter::longChainsStayFlat_data()
{
    QTest::addColumn<QString>("glue");
    QTest::addColumn<int>("terms");
    QTest::addColumn<QStringList>("rows");
    // PZ<>n holds for every row with a PZ; one term in the middle is OS<>''.
    QTest::newRow("1000 ORs") << " OR " << 1000 << QStringList{"1", "2", "3", "5", "6", "7", "8"};
    QTest::newRow("5000 ORs") << " or " << 5000 << QStringList{"1", "2", "3", "5", "6", "7", "8"};
    QTest::newRow("1000 ANDs") << " AND " << 1000 << QStringList{"1", "2", "5", "6", "7", "8"};
}

// A chain is one node however long, and its SQL is no tree as deep as the chain is long (the database
// refuses those past a thousand levels).
void TestFilter::longChainsStayFlat()
{
    QFETCH(QString, glue);
    QFETCH(int, terms);
    QFETCH(QStringList, rows);
    QStringList parts;
    for (int i = 0; i < terms; ++i)
        parts << QStringLiteral("PZ<>%1").arg(i + 1000);
    // Index terms / 2, for example term 500 of 1000.
    parts[terms / 2] = QStringLiteral("OS<>''");
    const QString text = parts.join(glue);
    const FilterExpr expr = FilterExpr::parse(text);
    // One root with one child per term: an AND or OR chain is held flat, not as nested pairs.
    QCOMPARE(int(expr.root()->children.size()), terms);
    for (const auto &child : expr.root()->children)
        QVERIFY(child->isCondition());
    QCOMPARE(select(text), rows);
    // Writing the chain as text and parsing it again gives an equal tree.
    QCOMPARE(FilterExpr::parse(expr.toText()), expr);
}

void TestFilter::longTextsAreCutInMessages()
{
    // 100000 characters, far more than any message shows.
    const QString longValue = QStringLiteral("x").repeated(100000);
    try {
        FilterExpr::parse(QStringLiteral("Druh='%1' AND").arg(longValue));
        QFAIL("a dangling AND was accepted");
    } catch (const EngineError &e) {
        // The quoted filter is cut and ends with an ellipsis before the closing quote, followed by
        // the problem as usual.
        QVERIFY2(e.message().startsWith(QStringLiteral("Chybný filtr \"Druh='xxx")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("x…\": chybí podmínka za \"AND\"")),
                 qPrintable(e.message()));
        QVERIFY2(e.message().size() < 500, qPrintable(e.message().left(600)));
    }
    // The unknown field and invalid value messages quote the long text too, and they must also
    // stay short.
    try {
        FilterExpr::parse(QStringLiteral("Neznamo='%1'").arg(longValue)).toSql(defectColumns(), Formats());
        QFAIL("an unknown field was accepted");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::UnknownField);
        QVERIFY2(e.message().size() < 500, qPrintable(e.message().left(600)));
    }
    try {
        FilterExpr::parse(QStringLiteral("DATUM='%1'").arg(longValue)).toSql(defectColumns(), Formats());
        QFAIL("a date of x was accepted");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::InvalidValue);
        QVERIFY2(e.message().size() < 800, qPrintable(e.message().left(900)));
    }
}

void TestFilter::likePatternHasALimit()
{
    // A percent sign, MaxLikePattern / 2 - 1 pairs and another percent sign make exactly
    // MaxLikePattern characters, as the next line checks.
    const QString fits = QStringLiteral("%") +
                         QStringLiteral("ab").repeated(FilterExpr::MaxLikePattern / 2 - 1) +
                         QStringLiteral("%");
    QCOMPARE(fits.size(), FilterExpr::MaxLikePattern);
    // At the limit the pattern is accepted and runs; no Druh is that long, so no row matches.
    QCOMPARE(select(QStringLiteral("Druh LIKE '%1'").arg(fits)), QStringList{});

    // One character past the limit.
    const QString tooLong = fits + QLatin1Char('%');
    try {
        FilterExpr::parse(QStringLiteral("Druh LIKE '%1'").arg(tooLong));
        QFAIL("a pattern past the limit was accepted");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::FilterSyntax);
        // The message names the limit as 10000 characters.
        QVERIFY2(e.message().contains(QStringLiteral("vzor za LIKE je příliš dlouhý, nejvýše 10000 znaků")),
                 qPrintable(e.message().left(600)));
    }
    try {
        // Built without text, the same pattern is refused when the SQL is written.
        FilterExpr::fromTree(filter::like(QStringLiteral("Druh"), tooLong)).toSql(defectColumns(), Formats());
        QFAIL("a built pattern past the limit was accepted");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::FilterSyntax);
        QVERIFY2(e.message().contains(QStringLiteral("vzor za LIKE je příliš dlouhý, nejvýše 10000 znaků")),
                 qPrintable(e.message().left(600)));
    }
}

void TestFilter::builtTreeTooDeepIsRefused()
{
    // Builds OS = '01' under count NOTs, each NOT wrapping the node built so far.
    const auto nots = [](int count) {
        std::unique_ptr<const FilterNode> node =
            filter::compare(QStringLiteral("OS"), FilterOp::Equal, filter::text(QStringLiteral("01")));
        for (int i = 0; i < count; ++i)
            node = filter::negate(std::move(node));
        return node;
    };
    // As deep as a parsed filter may be: fine, and an even number of NOTs is no NOT.
    const FilterExpr deepest = FilterExpr::fromTree(nots(FilterExpr::MaxNesting));
    QCOMPARE(FilterExpr::parse(deepest.text()), deepest);
    // The SQL of the deepest tree runs and returns the OS '01' rows 1, 2 and 5.
    QCOMPARE(select(deepest.text()), (QStringList{"1", "2", "5"}));
    // Far deeper than any parsed one: refused before anything walks it by recursion.
    QVERIFY_THROWS_EXCEPTION(EngineError, FilterExpr::fromTree(nots(5 * FilterExpr::MaxNesting)));
}

namespace {

// Gathers up to four nodes in order, leaving out the empty defaults. Elements of an initializer
// list are const and cannot be moved from, so a list of unique_ptrs cannot be built from braces.
std::vector<std::unique_ptr<const FilterNode>> nodes(std::unique_ptr<const FilterNode> a,
                                                     std::unique_ptr<const FilterNode> b,
                                                     std::unique_ptr<const FilterNode> c = {},
                                                     std::unique_ptr<const FilterNode> d = {})
{
    std::vector<std::unique_ptr<const FilterNode>> out;
    // Pointers to the parameters let each non-empty one be moved into the vector.
    for (auto *n : {&a, &b, &c, &d})
        if (*n)
            out.push_back(std::move(*n));
    return out;
}

} // namespace

void TestFilter::treeWrittenAsTextParsesBack_data()
{
    QTest::addColumn<FilterExpr>("tree");
    QTest::addColumn<QString>("text");

    using namespace filter;
    // Turns a built node into the FilterExpr that the data column holds.
    const auto tree = [](std::unique_ptr<const FilterNode> n) { return FilterExpr::fromTree(std::move(n)); };
    const QString IN = QStringLiteral("IN");
    QTest::newRow("field IN") << tree(compare(IN, FilterOp::GreaterEqual, integer(103))) << "[IN]>=103";
    QTest::newRow("IN IN a list") << tree(in(IN, {integer(1), integer(2)}, true)) << "[IN] NOT IN (1, 2)";
    QTest::newRow("words of the language as names")
        << tree(all(nodes(isNull(QStringLiteral("and")), isNull(QStringLiteral("Or"), true),
                          compare(QStringLiteral("NOT"), FilterOp::Equal, logical(true)),
                          like(QStringLiteral("LIKE"), QStringLiteral("a%")))))
        << "[and] IS NULL AND [Or] IS NOT NULL AND [NOT]=True AND [LIKE] LIKE 'a%'";
    QTest::newRow("more words as names")
        << tree(any(nodes(between(QStringLiteral("BETWEEN"), integer(1), integer(2)),
                          compare(QStringLiteral("is"), FilterOp::Less, number(1)),
                          compare(QStringLiteral("Null"), FilterOp::Less, number(1)),
                          compare(QStringLiteral("TRUE"), FilterOp::NotEqual, logical(false)))))
        << "[BETWEEN] BETWEEN 1 AND 2 OR [is]<1 OR [Null]<1 OR [TRUE]<>False";
    QTest::newRow("odd characters in names")
        << tree(any(nodes(compare(QStringLiteral("Any Name"), FilterOp::Equal, text(QStringLiteral("x"))),
                          compare(QStringLiteral("a]b[c"), FilterOp::Equal, text(QStringLiteral("y"))),
                          compare(QStringLiteral("2nd"), FilterOp::Equal, text(QStringLiteral("z"))),
                          compare(QStringLiteral("Úsek_2"), FilterOp::Equal, text(QStringLiteral("ž"))))))
        << "[Any Name]='x' OR [a]]b[c]='y' OR [2nd]='z' OR Úsek_2='ž'";
    QTest::newRow("quotes in values")
        << tree(in(QStringLiteral("Druh"),
                   {text(QStringLiteral("O'Neil")), text(QStringLiteral("''")), text(QStringLiteral("a'"))}))
        << "Druh IN ('O''Neil', '''''', 'a''')";
    QTest::newRow("large and small numbers")
        << tree(any(nodes(compare(QStringLiteral("KM"), FilterOp::Equal, number(1e20)),
                          compare(QStringLiteral("KM"), FilterOp::Greater, number(-0.5)),
                          compare(QStringLiteral("KM"), FilterOp::Equal, number(0.1 + 0.2)),
                          compare(QStringLiteral("KM"), FilterOp::Less, number(-1.5e-7)))))
        << "KM=1e+20 OR KM>-0.5 OR KM=0.30000000000000004 OR KM<-1.5e-07";
    QTest::newRow("extreme integer") << tree(compare(QStringLiteral("PZ"), FilterOp::LessEqual,
                                                     integer(-32768LL)))
                                     << "PZ<=-32768";
    QTest::newRow("dates") << tree(between(QStringLiteral("DATUM"), text(QStringLiteral("1.1.2008")),
                                           text(QStringLiteral("31.12.2008")), true))
                           << "DATUM NOT BETWEEN '1.1.2008' AND '31.12.2008'";
    QTest::newRow("blanks") << tree(all(
                                   nodes(compare(QStringLiteral("Silnice"), FilterOp::NotEqual, text({})),
                                         isNull(QStringLiteral("KM")), in(QStringLiteral("OS"), {text({})}))))
                            << "Silnice<>'' AND KM IS NULL AND OS IN ('')";
    QTest::newRow("groups keep their shape")
        << tree(negate(any(nodes(all(nodes(isNull(IN), isNull(QStringLiteral("OS")))),
                                 any(nodes(isNull(QStringLiteral("KM")), isNull(QStringLiteral("PZ")))),
                                 negate(negate(like(QStringLiteral("Druh"), QStringLiteral("\\%"), true)))))))
        << "NOT (([IN] IS NULL AND OS IS NULL) OR (KM IS NULL OR PZ IS NULL) OR NOT NOT Druh NOT LIKE '\\%')";
}

void TestFilter::treeWrittenAsTextParsesBack()
{
    QFETCH(FilterExpr, tree);
    QFETCH(QString, text);
    // A tree built without text has its text written on demand, and text() returns that same text.
    QCOMPARE(tree.toText(), text);
    QCOMPARE(tree.text(), text);
    const FilterExpr parsed = FilterExpr::parse(text);
    // Parsing that text must give back an equal tree.
    QVERIFY(parsed == tree);
    // And the same SQL, binds included, where the fields exist.
    if (!tree.fieldNames().contains(QStringLiteral("IN")) && tree.fieldNames().size() == 1 &&
        defectColumns()(tree.fieldNames().constFirst())) {
        const SqlFragment a = tree.toSql(defectColumns(), Formats());
        const SqlFragment b = parsed.toSql(defectColumns(), Formats());
        QCOMPARE(a.sql, b.sql);
        QCOMPARE(a.binds, b.binds);
    }
}

void TestFilter::textParsesBackToTheSameTree_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // toText keeps field names as written but writes keywords in capitals, with one blank wherever
    // the layout had any; km>=1E20 keeps its number spelling.
    QTest::newRow("layout and case") << "  os = '01'\n and (Druh<>'05' Or km>=1E20)"
                                     << "os='01' AND (Druh<>'05' OR km>=1E20)";
    QTest::newRow("= NULL is IS NULL") << "OS = NULL OR OS <> null"
                                       << "OS IS NULL OR OS IS NOT NULL";
    QTest::newRow("brackets only where needed") << "[OS]='1' AND [Any Name]='2' AND [in]=3"
                                                << "OS='1' AND [Any Name]='2' AND [in]=3";
    // Parentheses around a whole expression go away, while a group inside an OR chain stays a
    // group.
    QTest::newRow("parentheses kept") << "((OS='1' OR OS='2') OR (OS='3'))"
                                      << "(OS='1' OR OS='2') OR OS='3'";
    QTest::newRow("NOT over a group") << "NOT (OS='1' AND NOT KM<.5)"
                                      << "NOT (OS='1' AND NOT KM<.5)";
    // Numbers are written as they were parsed, so 01, 1.50 and 3e-2 keep their spelling.
    QTest::newRow("numbers as written") << "PZ IN (01, -2, 1.50, 3e-2)"
                                        << "PZ IN (01, -2, 1.50, 3e-2)";
    QTest::newRow("logical as written") << "Odstraneno=true"
                                        << "Odstraneno=True";
}

void TestFilter::textParsesBackToTheSameTree()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    const FilterExpr parsed = FilterExpr::parse(text);
    QCOMPARE(parsed.toText(), written);
    QVERIFY(FilterExpr::parse(written) == parsed);
}

void TestFilter::differentTreesDiffer_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // Equality looks at the tree as written: a number and a text differ, 1 and 1.0 differ, and the
    // order of IN values counts.
    QTest::newRow("number and text") << "KM=1"
                                     << "KM='1'";
    QTest::newRow("numbers as written") << "KM=1"
                                        << "KM=1.0";
    QTest::newRow("operator") << "KM=1"
                              << "KM<>1";
    QTest::newRow("field") << "KM=1"
                           << "PZ=1";
    QTest::newRow("AND and OR") << "KM=1 OR PZ=1"
                                << "KM=1 AND PZ=1";
    // A parenthesised OR inside an OR is a node of its own, unlike a flat chain of three.
    QTest::newRow("grouping") << "(KM=1 OR PZ=1) OR OS='1'"
                              << "KM=1 OR PZ=1 OR OS='1'";
    QTest::newRow("NOT") << "NOT KM=1"
                         << "KM=1";
    QTest::newRow("negated IN") << "KM IN (1)"
                                << "KM NOT IN (1)";
    QTest::newRow("IN order") << "KM IN (1, 2)"
                              << "KM IN (2, 1)";
    QTest::newRow("logical") << "Odstraneno=True"
                             << "Odstraneno=False";
    QTest::newRow("empty and not") << ""
                                   << "KM=1";
}

void TestFilter::differentTreesDiffer()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    // Checked in both directions and against itself, so == must be symmetric and reflexive for
    // these cases.
    QVERIFY(!(FilterExpr::parse(a) == FilterExpr::parse(b)));
    QVERIFY(!(FilterExpr::parse(b) == FilterExpr::parse(a)));
    QVERIFY(FilterExpr::parse(a) == FilterExpr::parse(a));
}

QTEST_GUILESS_MAIN(TestFilter)
#include "tst_filter.moc"
