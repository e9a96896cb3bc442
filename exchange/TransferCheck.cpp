/*
 * Checks the transfer files of ProtokolE and ZavadyE before an import. Each check returns an empty
 * string when the files pass, and otherwise a Czech refusal text that names the file. The
 * structure check compares each file's definition with the database's table: table name, field
 * set, repeated fields, field order, types and text sizes. The defect file is checked only after
 * the protocol file passes. The row check reads the whole protocol file first and keeps the
 * encoded key of every acceptable row. It then reads the defect file and refuses rows that contain
 * NUL, belong to another centre or point to a protocol that is not among those keys.
 */
#include "TransferCheck.h"

#include "Database.h"
#include "FieldType.h"
#include "FileTableReader.h"
#include "Session.h"

#include <QDate>
#include <QFileInfo>
#include <QSet>

namespace lerk {

namespace {

// Table and field names are compared without regard to case, so names such as "PROTOKOLE" in a
// file still match.
const QString ProtocolTable = QStringLiteral("ProtokolE");
const QString DefectTable = QStringLiteral("ZavadyE");
const QStringList KeyFields{QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                            QStringLiteral("OKRUH")};
// A refusal names this many rows and counts the rest: enough to find the fault, short enough to read.
constexpr int NamedRows = 20;

// Returns the first field whose name matches regardless of case, or -1 when there is none.
int fieldIndex(const TableDef &def, const QString &name)
{
    for (int i = 0; i < def.fields.size(); ++i)
        if (def.fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Only text fields show their size, as the type's name followed by the size in brackets, such as
// "(30)".
QString typeText(const FieldDef &f)
{
    return f.type == FieldType::Text ? QStringLiteral("%1 (%2)").arg(fieldTypeCzechName(f.type)).arg(f.size)
                                     : fieldTypeCzechName(f.type);
}

// The refused rows of one file, the first of them by number and reason.
class RowFaults
{
public:
    // The first NamedRows faults are kept with their numbers and reasons; any further fault only
    // raises the count.
    void add(int row, const QString &reason)
    {
        if (m_lines.size() < NamedRows)
            m_lines << QStringLiteral("řádek %1: %2").arg(row).arg(reason);
        else
            ++m_more;
    }
    // With 25 faulty rows the text lists 20 of them and ends with "… a dalších 5 řádků". Without
    // faults it is empty, which callers read as a pass.
    QString refusal(const QString &path) const
    {
        if (m_lines.isEmpty())
            return {};
        QString text =
            QStringLiteral("Import nebyl proveden - soubor %1 obsahuje řádky, které nelze převzít:\n%2")
                .arg(path, m_lines.join(QLatin1Char('\n')));
        if (m_more > 0)
            text += QStringLiteral("\n… a dalších %1 řádků").arg(m_more);
        return text;
    }

private:
    QStringList m_lines;
    int m_more = 0;
};

// The first text field of a row that holds a NUL character: SQLite would store it, and every text
// read from it afterwards would end there.
QString fieldWithNul(const TableDef &def, const QVariantList &row)
{
    // Only values that hold a QString are searched, and the loop stops at whichever is shorter,
    // the row or the field list.
    for (int i = 0; i < row.size() && i < def.fields.size(); ++i)
        if (row.at(i).typeId() == QMetaType::QString && row.at(i).toString().contains(QChar(u'\0')))
            return def.fields.at(i).name;
    return {};
}

struct KeyReader
{
    // Indexes follow KeyFields: CISLO 0, OS 1, DATUM 2, OKRUH 3. A missing field gives -1, and
    // row.value(-1) yields an invalid QVariant, so that part of the key is empty.
    explicit KeyReader(const TableDef &def)
    {
        for (const QString &name : KeyFields)
            at << fieldIndex(def, name);
    }
    // Lengths go first, so that no two different keys give one text.
    QString key(const QVariantList &row) const
    {
        QString out;
        for (int k = 0; k < at.size(); ++k) {
            const QVariant &value = row.value(at.at(k));
            // DATUM is written as an ISO date so the key does not depend on how the variant
            // converts. Without the lengths, CISLO "1" with OS "23" and CISLO "12" with OS "3"
            // would both begin "123"; with them they begin "1:12:23" and "2:121:3".
            const QString v = k == 2 ? value.toDate().toString(Qt::ISODate) : value.toString();
            out += QString::number(v.size()) + QLatin1Char(':') + v;
        }
        return out;
    }
    QString os(const QVariantList &row) const { return row.value(at.at(1)).toString(); }
    QList<int> at;
};

} // namespace

// Only references are kept, so the session and the database must outlive the check.
TransferCheck::TransferCheck(Session &session, Database &db) : m_session(session), m_db(db) {}

// The checks go in order: table name, missing fields, extra fields, field count, then the name and
// type at each position. A text field must also have the same size. The first problem found is the
// one reported.
QString TransferCheck::structureProblem(const TableDef &file, const TableDef &expected)
{
    if (file.name.compare(expected.name, Qt::CaseInsensitive) != 0)
        return QStringLiteral("obsahuje tabulku %1 místo tabulky %2").arg(file.name, expected.name);
    QStringList missing;
    for (const FieldDef &f : expected.fields)
        if (fieldIndex(file, f.name) < 0)
            missing << f.name;
    if (!missing.isEmpty())
        return QStringLiteral("chybí pole %1").arg(missing.join(QStringLiteral(", ")));
    QStringList extra;
    for (const FieldDef &f : file.fields)
        if (fieldIndex(expected, f.name) < 0)
            extra << f.name;
    if (!extra.isEmpty())
        return QStringLiteral("má pole navíc: %1").arg(extra.join(QStringLiteral(", ")));
    // Each name already appears in the other definition, so a count that still differs means some
    // name occurs twice.
    if (file.fields.size() != expected.fields.size())
        return QStringLiteral("má některé pole dvakrát");
    for (int i = 0; i < expected.fields.size(); ++i) {
        const FieldDef &want = expected.fields.at(i);
        const FieldDef &have = file.fields.at(i);
        if (have.name.compare(want.name, Qt::CaseInsensitive) != 0)
            return QStringLiteral("pole nejsou v pořadí tabulky %1 (na %2. místě je %3 místo %4)")
                .arg(expected.name)
                .arg(i + 1)
                .arg(have.name, want.name);
        if (have.type != want.type || (want.type == FieldType::Text && have.size != want.size))
            return QStringLiteral("pole %1 je typu %2, má být %3")
                .arg(want.name, typeText(have), typeText(want));
    }
    return {};
}

QString TransferCheck::fileStructureRefusal(const QString &path, const QString &table) const
{
    const std::unique_ptr<FileTableReader> reader = m_session.readers().open(path);
    // The file's definition is compared with the database's own definition of the table, not with
    // a fixed list.
    const QString problem = structureProblem(reader->definition(), m_db.tableDef(table));
    if (problem.isEmpty())
        return {};
    return QStringLiteral("Import nebyl proveden - soubor %1 není přenosový soubor tabulky %2: %3 !")
        .arg(path, table, problem);
}

QString TransferCheck::structureRefusal(const QString &protocolFile, const QString &defectFile) const
{
    // The defect file is opened only when the protocol file passes, so at most one refusal is
    // returned.
    const QString protocols = fileStructureRefusal(protocolFile, ProtocolTable);
    return protocols.isEmpty() ? fileStructureRefusal(defectFile, DefectTable) : protocols;
}

// With centre set to nullopt there is no centre check; otherwise every row's OS must equal the
// centre exactly.
QString TransferCheck::rowRefusal(const QString &protocolFile, const QString &defectFile,
                                  const std::optional<QString> &centre) const
{
    const Formats &formats = m_session.formats();
    // Dereferences centre; it is called only on the branches where centre is set.
    auto outsideCentre = [&](const QString &os) {
        return QStringLiteral("středisko \"%1\" není středisko importu \"%2\"").arg(os, *centre);
    };

    QSet<QString> keys;
    RowFaults protocolFaults;
    {
        const std::unique_ptr<FileTableReader> reader = m_session.readers().open(protocolFile);
        const TableDef def = reader->definition();
        const KeyReader key(def);
        int row = 0;
        reader->readRows([&](const QVariantList &values) {
            ++row;
            // Each row gets at most one reason: NUL is checked first, then the centre. Only rows
            // that pass both add their key.
            if (const QString nul = fieldWithNul(def, values); !nul.isEmpty())
                protocolFaults.add(row, QStringLiteral("pole %1 obsahuje znak NUL").arg(nul));
            else if (centre && key.os(values) != *centre)
                protocolFaults.add(row, outsideCentre(key.os(values)));
            else
                keys.insert(key.key(values));
        });
    }
    // Any fault in the protocol file stops the check before the defect file is read.
    if (const QString refusal = protocolFaults.refusal(protocolFile); !refusal.isEmpty())
        return refusal;

    RowFaults defectFaults;
    const std::unique_ptr<FileTableReader> reader = m_session.readers().open(defectFile);
    const TableDef def = reader->definition();
    const KeyReader key(def);
    int row = 0;
    reader->readRows([&](const QVariantList &values) {
        ++row;
        if (const QString nul = fieldWithNul(def, values); !nul.isEmpty())
            defectFaults.add(row, QStringLiteral("pole %1 obsahuje znak NUL").arg(nul));
        else if (centre && key.os(values) != *centre)
            defectFaults.add(row, outsideCentre(key.os(values)));
        else if (!keys.contains(key.key(values)))
            defectFaults.add(
                row, QStringLiteral("závada protokolu Protokol - %1 OS - %2 Datum - %3 Okruh - %4, "
                                    "který soubor %5 neobsahuje")
                         .arg(values.value(key.at.at(0)).toString(), key.os(values),
                              formats.formatDate(values.value(key.at.at(2)).toDate()),
                              values.value(key.at.at(3)).toString(), QFileInfo(protocolFile).fileName()));
    });
    // Empty when no defect row was refused, which means both files passed.
    return defectFaults.refusal(defectFile);
}

} // namespace lerk
