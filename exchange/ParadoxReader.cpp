/*
 * Reads Paradox table files for the FileTableReader registry, turning their records into rows of
 * QVariant values. The constructor works on a MappedFile. It checks the header, the field
 * descriptors and the field names, and builds the table definition. It then follows the block
 * chain once, noting where each block's records start and how many it holds. Any inconsistency
 * throws EngineError(Damaged) with a Czech reason. readRows later walks those blocks in chain
 * order and decodes each field by its type. An impossible value throws EngineError(InvalidValue)
 * naming the record and the field. Long memo text comes from the sibling .MB file, which is found
 * and mapped on first need.
 */
#include "ParadoxReader.h"

#include "EngineError.h"
#include "FieldType.h"

#include <QBitArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <cmath>
#include <cstring>

namespace lerk {

namespace {

// Field types as the descriptors give them.
enum PxType : quint8 {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Money = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FormattedMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoInc = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

constexpr int HeaderBase = 0x58;      // the header every version has
constexpr int ExtendedHeader = 0x78;  // versions 4 to 7 add the code page and more before the fields
constexpr int BlockHeaderSize = 6;    // next block, previous block, offset of the last record
constexpr int MemoPointerSize = 10;   // a memo field ends with where its text lies in the .MB file
constexpr int MemoBlockSize = 0x1000; // the .MB file's allocation unit
constexpr int BcdSize = 17;
constexpr qint64 MsPerDay = 86400000;

// Header integers are little-endian; field values use be() instead.
quint16 le16(const uchar *p)
{
    return quint16(p[0] | (p[1] << 8));
}

quint32 le32(const uchar *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// Reads n bytes, up to 8, as one big-endian number: the layout field values are stored in.
quint64 be(const uchar *p, int n)
{
    quint64 v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

bool allZero(const uchar *p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// The header's block-size byte counts kilobytes. Rejecting every other value, 0 included, keeps
// m_blockSize nonzero for the divisions in walkBlocks.
bool knownBlockSize(uchar kilobytes)
{
    switch (kilobytes) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 8:
    case 16:
    case 32:
        return true;
    default:
        return false;
    }
}

// Integers are stored big-endian with the sign bit flipped, so that their bytes sort as the numbers do;
// zero bytes are the empty value.
std::optional<qint64> flippedInteger(const uchar *p, int n)
{
    // Example with n = 2: the bytes 80 05 give raw 0x8005; flipping the sign bit leaves 5. The
    // bytes 7F FB give 0xFFFB after the flip; its sign bit is set, so the result is 0xFFFB -
    // 0x10000 = -5.
    const quint64 raw = be(p, n);
    if (raw == 0)
        return std::nullopt;
    const quint64 sign = quint64(1) << (n * 8 - 1);
    const quint64 v = raw ^ sign;
    return (v & sign) ? qint64(v) - qint64(sign << 1) : qint64(v);
}

// Doubles likewise: a positive number has its sign bit set, a negative one all its bits inverted.
std::optional<double> flippedDouble(const uchar *p)
{
    quint64 raw = be(p, 8);
    if (raw == 0)
        return std::nullopt;
    // Example: 1.0 is stored with the top bit set over its usual bits, and clearing that bit
    // restores it. -1.0 is stored fully inverted, with the top bit clear, and inverting it again
    // restores it.
    if (raw & (quint64(1) << 63))
        raw &= ~(quint64(1) << 63);
    else
        raw = ~raw;
    double d;
    std::memcpy(&d, &raw, sizeof d);
    return d;
}

QDate dayOne()
{
    // Day 1 of the count that Date and Timestamp values use; Qt's QDate counts this on the
    // proleptic Gregorian calendar.
    return QDate(1, 1, 1);
}

int storedLength(quint8 type, int declared)
{
    // A BCD field's descriptor gives its decimals; it always takes 17 bytes.
    return type == Bcd ? BcdSize : declared;
}

// The length a field of the type must have, 0 for any (alpha, memo), -1 for a type we do not read.
int requiredLength(quint8 type)
{
    switch (type) {
    case Alpha:
    case Memo:
    case FormattedMemo:
        return 0;
    case Date:
    case Long:
    case Time:
    case AutoInc:
        return 4;
    case Short:
        return 2;
    case Money:
    case Number:
    case Timestamp:
        return 8;
    case Logical:
        return 1;
    case Bcd:
        return BcdSize;
    // Blob, Ole, Graphic, Bytes and any unknown type land here, so readHeader refuses the table
    // and names the type through typeName.
    default:
        return -1;
    }
}

// Only reached for types that requiredLength refuses.
QString typeName(quint8 type)
{
    switch (type) {
    case Blob:
        return QStringLiteral("binární objekt");
    case Ole:
        return QStringLiteral("objekt OLE");
    case Graphic:
        return QStringLiteral("obrázek");
    case Bytes:
        return QStringLiteral("bajty");
    default:
        return QStringLiteral("neznámý typ 0x%1").arg(type, 2, 16, QLatin1Char('0'));
    }
}

FieldDef fieldDefOf(const QString &name, quint8 type, int length)
{
    FieldDef f;
    f.name = name;
    f.collation = Collation::Binary;
    // Every field gets binary collation. Money, Number and Bcd fall to the default and become
    // Number. Timestamp becomes text of 19 characters, the length of the "yyyy-MM-dd HH:mm:ss"
    // string that value() returns for it.
    switch (type) {
    case Alpha:
        f.type = FieldType::Text;
        f.size = length;
        break;
    case Memo:
    case FormattedMemo:
        f.type = FieldType::Text;
        break;
    case Timestamp:
        f.type = FieldType::Text;
        f.size = 19;
        break;
    case Date:
        f.type = FieldType::Date;
        break;
    case Short:
        f.type = FieldType::Short;
        break;
    case Long:
        f.type = FieldType::Integer;
        break;
    case AutoInc:
        f.type = FieldType::AutoInc;
        break;
    case Logical:
        f.type = FieldType::Logical;
        break;
    case Time:
        f.type = FieldType::Time;
        break;
    default:
        f.type = FieldType::Number;
        break;
    }
    return f;
}

QString memoFilePath(const QString &path)
{
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    // The search ignores case, so "TABLE.MB" is found for "table.db". The first match in name
    // order wins, and an empty string means none was found.
    const QString wanted = info.completeBaseName() + QStringLiteral(".mb");
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

} // namespace

bool ParadoxReader::looksLikeParadox(const QByteArray &head)
{
    // At least 0x3A bytes are needed so that byte 0x39 can be read. A SQLite file is turned down
    // outright.
    if (head.size() < 0x3A || head.startsWith("SQLite format 3"))
        return false;
    const auto *p = reinterpret_cast<const uchar *>(head.constData());
    // Byte 4 must be 0 or 2, byte 5 must be a known block size in kilobytes, and the version byte
    // at 0x39 must lie from 3 to 12.
    return (p[4] == 0 || p[4] == 2) && knownBlockSize(p[5]) && p[0x39] >= 3 && p[0x39] <= 12;
}

ParadoxReader::ParadoxReader(const QString &path, CodePage fallback) : m_path(path), m_file(path)
{
    m_data = m_file.data();
    m_size = m_file.size();
    // The fallback code page decodes names and text unless an extended header declares a page of
    // its own.
    m_codePage = fallback;
    // The header must be read first, because walkBlocks needs the header, block and record sizes
    // it sets.
    readHeader();
    walkBlocks();
}

ParadoxReader::~ParadoxReader() = default;

// Always throws; callers go on after it as though it returned only when there was nothing to
// report.
void ParadoxReader::damaged(const QString &reason) const
{
    throw EngineError(ErrorCode::Damaged,
                      QStringLiteral("Soubor \"%1\" není čitelná tabulka Paradoxu: %2.").arg(m_path, reason));
}

void ParadoxReader::readHeader()
{
    // Checked before any header byte is read, so the reads below stay inside the file.
    if (m_size < HeaderBase)
        damaged(QStringLiteral("je kratší než hlavička (%1 bajtů)").arg(m_size));
    if (!looksLikeParadox(QByteArray::fromRawData(reinterpret_cast<const char *>(m_data), HeaderBase)))
        damaged(QStringLiteral("hlavička není hlavičkou tabulky Paradoxu verze 3 až 7"));
    m_recordSize = le16(m_data);
    m_headerSize = le16(m_data + 2);
    m_blockSize = m_data[5] * 1024;
    m_records = le32(m_data + 6);
    m_version = m_data[0x39];
    const int fieldCount = le16(m_data + 0x21);
    // Versions 4 to 7 keep the encryption in the extended header and a fixed pattern in the old place.
    const quint32 encryption = m_version >= 5 ? le32(m_data + 0x5C) : le32(m_data + 0x25);
    if (encryption != 0 && encryption != 0xFF00FF00u)
        damaged(QStringLiteral("tabulka je chráněna heslem (zašifrovaná)"));
    // Keeping the header size within the file bounds every later read of descriptors and names,
    // which are checked against m_headerSize.
    if (m_headerSize < HeaderBase || m_headerSize > m_size)
        damaged(
            QStringLiteral("chybná délka hlavičky (%1 bajtů, soubor má %2)").arg(m_headerSize).arg(m_size));
    // A record must fit into a block after the 6-byte block header. Requiring at least 1 byte
    // keeps the divisions by m_recordSize in walkBlocks and readRows safe.
    if (m_recordSize < 1 || m_recordSize > m_blockSize - BlockHeaderSize)
        damaged(QStringLiteral("chybná délka záznamu (%1 bajtů v blocích po %2 bajtech)")
                    .arg(m_recordSize)
                    .arg(m_blockSize));

    const bool extended = m_version >= 5;
    const int fieldsAt = extended ? ExtendedHeader : HeaderBase;
    // Each field takes 2 bytes of descriptor, a 4-byte name pointer and at least a 2-byte name: a count
    // beyond what the header holds cannot be true.
    if (fieldCount < 1 || fieldsAt + qint64(fieldCount) * 8 > m_headerSize)
        damaged(QStringLiteral("nemožný počet polí %1 v hlavičce o %2 bajtech")
                    .arg(fieldCount)
                    .arg(m_headerSize));
    if (extended) {
        const std::optional<CodePage> page = codepage::fromName(QString::number(le16(m_data + 0x6A)));
        // A declared UTF-8 page is ignored and the fallback is kept, as is any number
        // codepage::fromName does not know.
        m_declared = page.has_value() && *page != CodePage::Utf8;
        if (m_declared)
            m_codePage = *page;
    }

    int offset = 0;
    // Field offsets are added up in descriptor order. For example, an Alpha field of 20 bytes and
    // then a Long field get offsets 0 and 20, and the record size must then be 24.
    for (int i = 0; i < fieldCount; ++i) {
        Column c;
        c.type = m_data[fieldsAt + 2 * i];
        const int declared = m_data[fieldsAt + 2 * i + 1];
        c.offset = offset;
        c.length = storedLength(c.type, declared);
        const int required = requiredLength(c.type);
        if (required < 0)
            damaged(QStringLiteral("%1. pole je typu, který program nečte (%2)")
                        .arg(i + 1)
                        .arg(typeName(c.type)));
        // A memo field must be longer than its 10-byte pointer, so at least one byte of its text
        // lies in the record.
        if ((required > 0 && c.length != required) || c.length == 0 ||
            ((c.type == Memo || c.type == FormattedMemo) && c.length <= MemoPointerSize))
            damaged(QStringLiteral("%1. pole má nemožnou délku %2").arg(i + 1).arg(c.length));
        offset += c.length;
        m_columns << c;
    }
    if (offset != m_recordSize)
        damaged(QStringLiteral("délky polí (%1 bajtů) nesouhlasí s délkou záznamu (%2 bajtů)")
                    .arg(offset)
                    .arg(m_recordSize));
    // After the descriptors: the table name's pointer and one pointer per field name, the table name
    // (79 bytes, 261 in Paradox 7), then the field names, each ended by a zero byte.
    const int tableNameLength = m_version >= 12 ? 261 : 79;
    // Example: 3 fields under version byte 4, which is not extended, give names starting at 88 + 6
    // + 4 + 12 + 79 = 189. Under version byte 12 they start at 120 + 6 + 4 + 12 + 261 = 403.
    readFields(fieldsAt + 2 * fieldCount + 4 + 4 * fieldCount + tableNameLength);
}

void ParadoxReader::readFields(int namesAt)
{
    // The table takes its name from the file name, not from the name stored in the header.
    m_def.name = QFileInfo(m_path).completeBaseName();
    int at = namesAt;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (at >= m_headerSize)
            damaged(QStringLiteral("jména polí přesahují hlavičku (chybí jméno %1. pole)").arg(i + 1));
        // The length is bounded by the end of the header. The name's terminating zero must also
        // lie inside the header, or the next check throws.
        const int length =
            int(qstrnlen(reinterpret_cast<const char *>(m_data + at), size_t(m_headerSize - at)));
        if (at + length >= m_headerSize)
            damaged(QStringLiteral("jméno %1. pole přesahuje hlavičku").arg(i + 1));
        const QString name =
            codepage::decode(reinterpret_cast<const char *>(m_data + at), length, m_codePage);
        if (name.trimmed().isEmpty())
            damaged(QStringLiteral("%1. pole nemá jméno").arg(i + 1));
        // A name already in the definition makes the table damaged, so column names stay unique.
        if (m_def.field(name))
            damaged(QStringLiteral("pole %1 je v hlavičce dvakrát").arg(name));
        m_def.fields << fieldDefOf(name, m_columns.at(i).type, m_columns.at(i).length);
        at += length + 1;
    }
}

void ParadoxReader::walkBlocks()
{
    // Blocks are numbered from 1 and follow the header. Only whole blocks count, so a truncated
    // last block is treated as missing.
    const qint64 fitting = (m_size - m_headerSize) / m_blockSize;
    const int perBlock = (m_blockSize - BlockHeaderSize) / m_recordSize;
    // Block numbers are read as 16-bit values and any number above fitting is refused. Capping the
    // set at 0xFFFF + 1 bits therefore keeps each tested index in range.
    QBitArray seen(int(qMin<qint64>(fitting, 0xFFFF)) + 1);
    qint64 found = 0;
    // The chain starts at the block number stored in the header and ends at number 0. A block met
    // twice means a loop, which would otherwise never end.
    for (quint32 number = le16(m_data + 0x0E); number != 0;) {
        if (number > fitting)
            damaged(QStringLiteral("je zkrácený: %1. blok leží za koncem souboru (soubor obsahuje %2 bloků)")
                        .arg(number)
                        .arg(fitting));
        if (seen.testBit(int(number)))
            damaged(
                QStringLiteral("řetěz bloků se uzavírá do smyčky (%1. blok následuje podruhé)").arg(number));
        seen.setBit(int(number));
        const qint64 offset = m_headerSize + qint64(number - 1) * m_blockSize;
        const uchar *block = m_data + offset;
        // Read as signed, so an empty block's value of minus one record is negative. Example with
        // 10-byte records in 2048-byte blocks (204 records at most): 20 gives 3 records, -10 gives
        // 0, and 25 is refused.
        const int lastRecord = qint16(le16(block + 4));
        // The offset of the last record; one record back from the first when the block is empty.
        if (lastRecord < -m_recordSize || (lastRecord + m_recordSize) % m_recordSize != 0 ||
            (lastRecord + m_recordSize) / m_recordSize > perBlock)
            damaged(QStringLiteral("%1. blok udává nemožný počet záznamů").arg(number));
        const int records = (lastRecord + m_recordSize) / m_recordSize;
        m_blocks.append({offset + BlockHeaderSize, records});
        found += records;
        number = le16(block);
    }
    // The header's record count must match what the chain holds, so a lost or extra block is
    // caught before any row is read.
    if (found != m_records)
        damaged(
            QStringLiteral("hlavička udává %1 záznamů, bloky jich obsahují %2").arg(m_records).arg(found));
}

void ParadoxReader::readRows(const std::function<void(const QVariantList &row)> &sink)
{
    const int width = int(m_columns.size());
    QVariantList row;
    // One list is reused for every record and cleared after the sink returns, so a sink that keeps
    // rows must copy them.
    row.reserve(width);
    qint64 number = 0;
    for (const Block &block : std::as_const(m_blocks)) {
        for (int r = 0; r < block.records; ++r) {
            const uchar *record = m_data + block.offset + qint64(r) * m_recordSize;
            // Record numbers count from 1 across the whole chain, in chain order; error messages
            // use them.
            ++number;
            row.clear();
            for (int i = 0; i < width; ++i)
                row << value(m_columns.at(i), record, number, i);
            sink(row);
        }
    }
}

// Always throws. The message names the file, the record number, and the field with its Czech type
// name.
void ParadoxReader::badValue(int index, qint64 recordNumber, const QString &what) const
{
    throw EngineError(
        ErrorCode::InvalidValue,
        QStringLiteral("Soubor \"%1\", záznam %2: pole %3 (%4) obsahuje %5.")
            .arg(m_path)
            .arg(recordNumber)
            .arg(m_def.fields.at(index).name, fieldTypeCzechName(m_def.fields.at(index).type), what));
}

QVariant ParadoxReader::value(const Column &c, const uchar *record, qint64 recordNumber, int index) const
{
    const uchar *p = record + c.offset;
    switch (c.type) {
    case Alpha: {
        // Text ends at the first zero byte or at the field's length. An all-zero field is null,
        // not an empty string.
        const int n = int(qstrnlen(reinterpret_cast<const char *>(p), size_t(c.length)));
        if (n == 0)
            return QVariant();
        return codepage::decode(reinterpret_cast<const char *>(p), n, m_codePage);
    }
    case Short:
    case Long:
    case AutoInc: {
        const std::optional<qint64> v = flippedInteger(p, c.length);
        return v ? QVariant(qlonglong(*v)) : QVariant();
    }
    case Date: {
        const std::optional<qint64> days = flippedInteger(p, 4);
        if (!days)
            return QVariant();
        // Example: day 1 is 0001-01-01 and day 2 is 0001-01-02. Day 0 or less, or a year past
        // 9999, is refused.
        const QDate date = *days >= 1 ? dayOne().addDays(*days - 1) : QDate();
        if (!date.isValid() || date.year() > 9999)
            badValue(index, recordNumber, QStringLiteral("nemožné datum (den %1)").arg(*days));
        return date;
    }
    case Time: {
        const std::optional<qint64> ms = flippedInteger(p, 4);
        if (!ms)
            return QVariant();
        // The count is milliseconds since midnight and must stay within one day.
        if (*ms < 0 || *ms >= MsPerDay)
            badValue(index, recordNumber, QStringLiteral("nemožný čas (%1 ms)").arg(*ms));
        return QTime::fromMSecsSinceStartOfDay(int(*ms));
    }
    case Timestamp: {
        const std::optional<double> ms = flippedDouble(p);
        if (!ms)
            return QVariant();
        // The value counts milliseconds from day one. It must be at least one whole day, below the
        // bound set here, and not NaN. Example: one day plus 3,600,000 ms gives "0001-01-01
        // 01:00:00".
        if (!(*ms >= MsPerDay && *ms < 3652060.0 * MsPerDay))
            badValue(index, recordNumber, QStringLiteral("nemožné datum a čas"));
        const qint64 whole = qint64(*ms);
        const QDateTime at(dayOne().addDays(whole / MsPerDay - 1),
                           QTime::fromMSecsSinceStartOfDay(int(whole % MsPerDay)));
        return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case Money:
    case Number: {
        const std::optional<double> v = flippedDouble(p);
        // NaN or infinity is refused; a stored zero pattern is null.
        if (v && !std::isfinite(*v))
            badValue(index, recordNumber, QStringLiteral("hodnotu, která není číslo"));
        return v ? QVariant(*v) : QVariant();
    }
    case Logical:
        // Only 0 (null), 0x80 (false) and 0x81 (true) are accepted; any other byte is refused.
        switch (p[0]) {
        case 0:
            return QVariant();
        case 0x80:
            return false;
        case 0x81:
            return true;
        default:
            badValue(index, recordNumber,
                     QStringLiteral("bajt 0x%1, který není logická hodnota").arg(p[0], 2, 16));
        }
    case Bcd: {
        if (allZero(p, BcdSize))
            return QVariant();
        // A clear top bit marks a negative number, whose digits are stored inverted. The low 6
        // bits give the decimals, taken from the inverted byte when bit 0x40 is also clear.
        const bool negative = !(p[0] & 0x80);
        const int decimals = (negative && !(p[0] & 0x40) ? ~p[0] : p[0]) & 0x3F;
        if (decimals > 32)
            badValue(index, recordNumber, QStringLiteral("číslo BCD s %1 desetinnými místy").arg(decimals));
        double v = 0;
        // 32 digits are read from bytes 1 to 16, high nibble first. Example: a positive field with
        // 2 decimals whose digits end in 12345 gives 12345 / 100 = 123.45.
        for (int i = 0; i < 32; ++i) {
            int digit = (p[1 + i / 2] >> (i % 2 ? 0 : 4)) & 0x0F;
            if (negative)
                digit = 0x0F - digit;
            if (digit > 9)
                badValue(index, recordNumber, QStringLiteral("číslo BCD s číslicí 0x%1").arg(digit, 0, 16));
            v = v * 10 + digit;
        }
        v /= std::pow(10.0, decimals);
        return negative ? -v : v;
    }
    default:
        // Only Memo and FormattedMemo reach this point, because readHeader refuses every other
        // type not handled above.
        return memo(c, p, recordNumber, index);
    }
}

QVariant ParadoxReader::memo(const Column &c, const uchar *p, qint64 recordNumber, int index) const
{
    // The field's last 10 bytes hold the .MB pointer (4 bytes) and then the text length (4 bytes).
    // The bytes before them hold the text, or its start.
    const int inRecord = c.length - MemoPointerSize;
    const uchar *pointer = p + inRecord;
    const quint32 length = le32(pointer + 4);
    if (length == 0)
        return QVariant();
    // A short memo lies whole in the record; a longer one starts there and lies whole in the .MB file.
    if (length <= quint32(inRecord))
        return codepage::decode(reinterpret_cast<const char *>(p), qsizetype(length), m_codePage);
    const QByteArray text = blobFromMemoFile(le32(pointer), length, recordNumber, index);
    return codepage::decode(text.constData(), text.size(), m_codePage);
}

QByteArray ParadoxReader::blobFromMemoFile(quint32 pointer, quint32 length, qint64 recordNumber,
                                           int index) const
{
    // A negative size means the .MB file has not been looked for yet. The first call sets it to 0
    // or to the mapped size, so the search runs only once per reader.
    if (m_memoSize < 0) {
        m_memoSize = 0;
        const QString path = memoFilePath(m_path);
        if (!path.isEmpty()) {
            m_memoFile.setFileName(path);
            if (m_memoFile.open(QIODevice::ReadOnly) && m_memoFile.size() > 0) {
                m_memo = m_memoFile.map(0, m_memoFile.size());
                if (m_memo)
                    m_memoSize = m_memoFile.size();
            }
        }
    }
    if (!m_memo)
        badValue(
            index, recordNumber,
            QStringLiteral("poznámku o %1 bajtech, jejíž soubor .MB chybí nebo jej nelze číst").arg(length));
    // The upper three bytes give the block's offset in the file; the low byte picks an entry, with
    // 0xFF meaning a block of its own. Example: 0x00012305 means block offset 0x12300, entry 5.
    const qint64 block = pointer & 0xFFFFFF00u;
    const int slot = int(pointer & 0xFF);
    auto outside = [&] {
        badValue(index, recordNumber, QStringLiteral("odkaz do souboru .MB, který leží mimo jeho data"));
    };
    // Checked first, so the reads of a block header and its 64 entries below stay inside the
    // mapped file.
    if (block + 12 + 64 * 5 > m_memoSize)
        outside();
    const uchar *b = m_memo + block;
    qint64 start = 0;
    if (slot == 0xFF) {
        // A block of its own: type 2, then the length and the text.
        if (b[0] != 2 || le32(b + 3) != length)
            outside();
        // The text follows the 9-byte head: type, 2 bytes, then the 4-byte length checked above.
        start = block + 9;
    } else {
        // A shared block: type 3, then 64 entries of 5 bytes (offset and length in 16-byte units).
        if (b[0] != 3 || slot >= 64)
            outside();
        const uchar *entry = b + 12 + slot * 5;
        // The entry's length in 16-byte units must cover the whole text.
        if (quint32(entry[1]) * 16 < length)
            outside();
        start = block + qint64(entry[0]) * 16;
        // The text must also end within the block's span: 4096 bytes times the count stored at
        // byte 1, taken as at least 1.
        if (start + length > block + MemoBlockSize * qint64(qMax<int>(1, le16(b + 1))))
            outside();
    }
    // A last check against the file's end covers both kinds of block.
    if (start + qint64(length) > m_memoSize)
        outside();
    return QByteArray(reinterpret_cast<const char *>(m_memo + start), qsizetype(length));
}

void registerParadoxReader(FileReaderRegistry &registry, CodePage fallback)
{
    // Registered under the extension "db" and the name "paradox", with looksLikeParadox to
    // recognise the file. Each reader created keeps the fallback code page given here.
    registry.registerReader(QStringLiteral("db"), QStringLiteral("paradox"), &ParadoxReader::looksLikeParadox,
                            [fallback](const QString &path) {
                                return std::unique_ptr<FileTableReader>(new ParadoxReader(path, fallback));
                            });
}

} // namespace lerk
