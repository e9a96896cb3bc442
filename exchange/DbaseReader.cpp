#include "DbaseReader.h"

#include "EngineError.h"
#include "FieldType.h"
#include "SystemReason.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <limits>

namespace lerk {

namespace {

quint16 le16(const uchar *p)
{
    return quint16(p[0] | (p[1] << 8));
}

quint32 le32(const uchar *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

bool knownVersion(uchar version)
{
    switch (version) {
    case 0x02: // FoxBase
    case 0x03: // dBase III, FoxPro without memo
    case 0x04: // dBase IV
    case 0x05: // dBase V
    case 0x30: // Visual FoxPro
    case 0x31: // Visual FoxPro with auto-increment
    case 0x32: // Visual FoxPro with varchar
    case 0x43: // dBase IV SQL table
    case 0x63: // dBase IV SQL system table
    case 0x83: // dBase III with memo
    case 0x8B: // dBase IV with memo
    case 0x8E: // dBase IV with SQL table
    case 0xCB: // dBase IV SQL table with memo
    case 0xF5: // FoxPro with memo
    case 0xFB: // FoxBase with memo
        return true;
    default:
        return false;
    }
}

bool isBlank(const char *p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\0')
            return false;
    return true;
}

// A numeric field's text: blanks around, an optional sign, digits, one decimal point. Fields that
// overflowed are filled with '*' in dBase and read as empty.
std::optional<QVariant> parseNumber(const char *p, int n, bool integral)
{
    int b = 0;
    int e = n;
    while (b < e && (p[b] == ' ' || p[b] == '\0'))
        ++b;
    while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\0'))
        --e;
    if (b == e)
        return QVariant();
    bool stars = true;
    for (int i = b; i < e; ++i)
        stars = stars && p[i] == '*';
    if (stars)
        return QVariant();
    bool negative = false;
    int i = b;
    if (p[i] == '-' || p[i] == '+') {
        negative = p[i] == '-';
        ++i;
    }
    qint64 whole = 0;
    int digits = 0;
    bool point = false;
    double fraction = 0;
    double scale = 1;
    for (; i < e; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            if (!point) {
                if (whole > (std::numeric_limits<qint64>::max() - 9) / 10)
                    return std::nullopt;
                whole = whole * 10 + (c - '0');
            } else {
                scale /= 10;
                fraction += (c - '0') * scale;
            }
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (integral && !point)
        return QVariant(qlonglong(negative ? -whole : whole));
    const double v = double(whole) + fraction;
    return QVariant(negative ? -v : v);
}

FieldDef fieldDefOf(const QString &name, char type, int length, int decimals)
{
    FieldDef f;
    f.name = name;
    f.collation = Collation::Binary;
    switch (type) {
    case 'N':
        f.type = decimals == 0 && length <= 9 ? FieldType::Integer : FieldType::Number;
        break;
    case 'F':
    case 'B':
        f.type = FieldType::Number;
        break;
    case 'I':
        f.type = FieldType::Integer;
        break;
    case 'D':
        f.type = FieldType::Date;
        break;
    case 'L':
        f.type = FieldType::Logical;
        break;
    default:
        f.type = FieldType::Text;
        f.size = length;
        break;
    }
    return f;
}

} // namespace

DbaseReader::DbaseReader(const QString &path, CodePage fallback) : m_path(path), m_file(path)
{
    m_data = m_file.data();
    m_size = m_file.size();
    if (m_size < 33)
        damaged(QStringLiteral("je kratší než hlavička"));
    if (!knownVersion(m_data[0]))
        damaged(QStringLiteral("neznámá verze 0x%1").arg(m_data[0], 2, 16, QLatin1Char('0')));
    m_records = le32(m_data + 4);
    m_headerLength = le16(m_data + 8);
    m_recordLength = le16(m_data + 10);
    if (m_headerLength < 33 || m_headerLength > m_size || m_recordLength < 1)
        damaged(QStringLiteral("chybná délka hlavičky nebo záznamu"));

    // A .cpg file names the code page for the file as a whole and wins over the header's byte: tools
    // that write one (GDAL) leave the byte as it was, or zero.
    std::optional<CodePage> declared = codePageFile(path);
    if (!declared)
        declared = codepage::fromLanguageDriver(m_data[29]);
    m_declared = declared.has_value();
    m_codePage = declared.value_or(fallback);

    m_def.name = QFileInfo(path).completeBaseName();
    int offset = 1;
    for (int at = 32; at + 32 <= m_headerLength && m_data[at] != 0x0D; at += 32) {
        const uchar *d = m_data + at;
        const int nameLength = int(qstrnlen(reinterpret_cast<const char *>(d), 11));
        const QString name = QString::fromLatin1(reinterpret_cast<const char *>(d), nameLength).trimmed();
        Column c;
        c.type = char(d[11]);
        c.length = d[16];
        c.decimals = d[17];
        if (c.type == 'C') {
            // FoxPro and Clipper keep the high byte of a long character field's length there.
            c.length += c.decimals * 256;
            c.decimals = 0;
        }
        c.offset = offset;
        offset += c.length;
        if (name.isEmpty() || c.length == 0)
            damaged(QStringLiteral("chybný popis %1. pole").arg(m_columns.size() + 1));
        if (m_def.field(name))
            damaged(QStringLiteral("pole %1 je v hlavičce dvakrát").arg(name));
        m_columns << c;
        m_def.fields << fieldDefOf(name, c.type, c.length, c.decimals);
    }
    if (m_columns.isEmpty())
        damaged(QStringLiteral("nemá žádná pole"));
    if (offset > m_recordLength)
        damaged(QStringLiteral("pole jsou delší než záznam (%1 > %2)").arg(offset).arg(m_recordLength));
    if (m_headerLength + m_records * m_recordLength > m_size)
        damaged(QStringLiteral("je zkrácený: hlavička udává %1 záznamů, soubor jich obsahuje %2")
                    .arg(m_records)
                    .arg((m_size - m_headerLength) / m_recordLength));
}

DbaseReader::~DbaseReader() = default;

void DbaseReader::damaged(const QString &reason) const
{
    throw EngineError(ErrorCode::Damaged,
                      QStringLiteral("Soubor \"%1\" není čitelná tabulka dBase: %2.").arg(m_path, reason));
}

void DbaseReader::badValue(const Column &column, int index, const char *data, qint64 record) const
{
    const QString text = codepage::decode(data + column.offset, column.length, m_codePage).trimmed();
    throw EngineError(
        ErrorCode::InvalidValue,
        QStringLiteral("Soubor \"%1\", záznam %2: hodnota \"%3\" není platná hodnota pole %4 (%5).")
            .arg(m_path)
            .arg(record + 1)
            .arg(text, m_def.fields.at(index).name, fieldTypeCzechName(m_def.fields.at(index).type)));
}

QVariant DbaseReader::value(const Column &c, const char *record, qint64) const
{
    const char *p = record + c.offset;
    switch (c.type) {
    case 'C': {
        int n = c.length;
        while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
            --n;
        if (n == 0)
            return QVariant();
        return codepage::decode(p, n, m_codePage);
    }
    case 'D': {
        if (isBlank(p, c.length) || (c.length >= 8 && std::memcmp(p, "00000000", 8) == 0))
            return QVariant();
        if (c.length != 8)
            return QVariant(QMetaType(QMetaType::QDate));
        int parts[3] = {0, 0, 0};
        const int widths[3] = {4, 2, 2};
        int at = 0;
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < widths[k]; ++j, ++at) {
                if (p[at] < '0' || p[at] > '9')
                    return QVariant(QMetaType(QMetaType::QDate)); // invalid: reported by the caller
                parts[k] = parts[k] * 10 + (p[at] - '0');
            }
        return QDate(parts[0], parts[1], parts[2]);
    }
    case 'L':
        switch (p[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return true;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return false;
        default:
            return QVariant(); // '?', a blank: not set
        }
    case 'N':
    case 'F': {
        const std::optional<QVariant> v =
            parseNumber(p, c.length, c.type == 'N' && c.decimals == 0 && c.length <= 9);
        return v ? *v : QVariant(QMetaType(QMetaType::QDate));
    }
    case 'I':
        if (c.length != 4)
            return QVariant();
        return qlonglong(qint32(le32(reinterpret_cast<const uchar *>(p))));
    case 'B': {
        if (c.length != 8)
            return QVariant();
        double d;
        std::memcpy(&d, p, 8);
        return d;
    }
    default:
        return QVariant();
    }
}

bool DbaseReader::onlyEndMarks(qint64 from) const
{
    for (qint64 at = from; at < m_size; ++at)
        if (m_data[at] != 0x1A && m_data[at] != 0)
            return false;
    return true;
}

bool DbaseReader::wholeRecordsFrom(qint64 from) const
{
    const qint64 rest = m_size - from;
    return rest % m_recordLength == 0 || (rest % m_recordLength == 1 && m_data[m_size - 1] == 0x1A);
}

void DbaseReader::readRows(const std::function<void(const QVariantList &row)> &sink)
{
    const int width = int(m_columns.size());
    QVariantList row;
    row.reserve(width);
    // Every whole record in the file is read, also those after the header's count (writers that did not
    // update it) and those after a stray end-of-file mark; what cannot be read as whole records is a
    // damaged file, never records left out without a word.
    qint64 r = 0;
    for (qint64 at = m_headerLength; at < m_size;) {
        const uchar flag = m_data[at];
        if (flag == 0x1A) {
            // The end, unless records follow the mark (a mark written in between).
            if (onlyEndMarks(at))
                break;
            if (!wholeRecordsFrom(at + 1))
                damaged(QStringLiteral("za značkou konce souboru (po %1. záznamu) následují data, která "
                                       "netvoří celé záznamy")
                            .arg(r));
            ++at;
            continue;
        }
        if (flag != ' ' && flag != '*')
            damaged(QStringLiteral("%1. záznam nezačíná značkou platného ani smazaného záznamu").arg(r + 1));
        if (at + m_recordLength > m_size)
            damaged(QStringLiteral("%1. záznam je neúplný (soubor končí uprostřed záznamu)").arg(r + 1));
        const char *record = reinterpret_cast<const char *>(m_data + at);
        at += m_recordLength;
        ++r;
        if (flag == '*')
            continue;
        row.clear();
        for (int i = 0; i < width; ++i) {
            const Column &c = m_columns.at(i);
            QVariant v = value(c, record, r - 1);
            // A date or number that did not parse comes back as an invalid QDate: the one shape no
            // correct field produces.
            if (v.typeId() == QMetaType::QDate && !v.toDate().isValid())
                badValue(c, i, record, r - 1);
            row << std::move(v);
        }
        sink(row);
    }
}

QString DbaseReader::codePageFilePath(const QString &path)
{
    const QFileInfo info(path);
    const QString wanted = info.completeBaseName() + QStringLiteral(".cpg");
    const QDir dir = info.absoluteDir();
    if (QFileInfo(dir.filePath(wanted)).isFile())
        return dir.filePath(wanted);
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

std::optional<CodePage> DbaseReader::codePageFile(const QString &path)
{
    const QString cpg = codePageFilePath(path);
    if (cpg.isEmpty())
        return std::nullopt;
    QFile file(cpg);
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(ErrorCode::Io,
                          QStringLiteral("Soubor \"%1\" nelze otevřít: %2").arg(cpg, fileReason(file)));
    const QString name = QString::fromLatin1(file.read(64)).trimmed();
    // A code page we do not know would turn every letter with a diacritic into another one: refused,
    // not guessed.
    const std::optional<CodePage> page = codepage::fromName(name);
    if (!page)
        throw EngineError(ErrorCode::Damaged,
                          QStringLiteral("Soubor \"%1\" uvádí kódovou stránku \"%2\", kterou program nezná "
                                         "(zná CP852, Kamenický, CP437, CP1250 a UTF-8).")
                              .arg(cpg, name));
    return page;
}

std::optional<CodePage> DbaseReader::declaredCodePage(const QString &path)
{
    DbaseReader reader(path, CodePage::Cp852);
    if (!reader.codePageDeclared())
        return std::nullopt;
    return reader.codePage();
}

void registerDbaseReader(FileReaderRegistry &registry, CodePage fallback)
{
    registry.registerReader(QStringLiteral("dbf"), [fallback](const QString &path) {
        return std::unique_ptr<FileTableReader>(new DbaseReader(path, fallback));
    });
}

} // namespace lerk
