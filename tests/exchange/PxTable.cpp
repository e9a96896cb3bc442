/*
 * Builds Paradox .DB tables through pxlib, plus a .MB memo file when any field is a memo, and
 * reads them back into QVariant rows for the tests. writePxTable turns each PxField into a pxlib
 * field descriptor and creates the file. It then fills one zeroed record buffer per row with put
 * and hands that buffer to pxlib. readPxTable rebuilds PxFields from the file header and decodes
 * each record with got. Both walk a record by adding each field's storedLength in order, so those
 * sizes must match what pxlib lays out; each call boots pxlib and routes its messages into an
 * Errors object through collect.
 */
#include "PxTable.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <climits>
#include <cstring>

extern "C" {
#include <paradox.h>
}

namespace lerk::test {

namespace {

// Milliseconds in a day; a Timestamp field keeps days times this plus the milliseconds of the day.
constexpr qint64 MsPerDay = 86400000;

PxField field(const char *name, int type, int length)
{
    return PxField{QByteArray(name), type, length};
}

// Day number as kept in Date and Timestamp fields: pxlib's serial day number less a fixed offset.
// dateOf adds the same offset back, so the two are inverses.
long daysOf(const QDate &date)
{
    return long(PX_GregorianToSdn(date.year(), date.month(), date.day()) - 1721425);
}

QDate dateOf(long days)
{
    int y = 0, m = 0, d = 0;
    PX_SdnToGregorian(days + 1721425, &y, &m, &d);
    return QDate(y, m, d);
}

// Bytes a field takes in the record: BCD keeps its decimals in length, so its size is fixed at 17
// instead, while every other type uses length.
int storedLength(const PxField &f)
{
    return f.type == pxfBCD ? 17 : f.length;
}

// Holds the first message pxlib reports for one document; writePxTable returns it in preference to
// its own failure text, and readPxTable stops on it.
struct Errors
{
    QString text;
};

// pxlib's error handler: only the first message is kept, so a later follow-up message never hides
// the earliest cause.
void collect(pxdoc_t *, int, const char *msg, void *data)
{
    auto *errors = static_cast<Errors *>(data);
    if (errors->text.isEmpty())
        errors->text = QString::fromLocal8Bit(msg);
}

// Re-encodes bytes with iconv into a buffer of four bytes per input byte plus four, then cuts the
// buffer to what iconv wrote. When iconv_open does not know the pair, the input comes back
// unchanged; the copy in source is there because iconv takes non-const pointers.
QByteArray convert(const QByteArray &in, const char *to, const char *from)
{
    QByteArray source = in;
    QByteArray out(in.size() * 4 + 4, '\0');
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return in;
    char *src = source.data();
    char *dst = out.data();
    size_t srcLeft = size_t(source.size());
    size_t dstLeft = size_t(out.size());
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    out.truncate(out.size() - int(dstLeft));
    return out;
}

// The text in the given encoding, as the file keeps it.
QByteArray encoded(const QString &text, const QByteArray &encoding)
{
    return convert(text.toUtf8(), encoding.constData(), "UTF-8");
}

// Puts one value; false when the value does not suit the field.
bool put(pxdoc_t *d, char *at, const PxField &f, const QVariant &v, const QByteArray &encoding)
{
    // A null value writes nothing, leaving the field's bytes zero as writePxTable cleared them.
    if (v.isNull())
        return true;
    switch (f.type) {
    case pxfAlpha: {
        // Alpha text goes in as UTF-8 because writePxTable sets pxlib's input encoding to UTF-8
        // and its target encoding to the table's, so pxlib converts it.
        QByteArray utf8 = v.toString().toUtf8();
        return PX_put_data_alpha(d, at, f.length, utf8.data()), true;
    }
    case pxfMemoBLOb: {
        // pxlib writes a memo's bytes as given.
        QByteArray bytes = encoded(v.toString(), encoding);
        return PX_put_data_blob(d, at, f.length, bytes.data(), int(bytes.size())) >= 0;
    }
    case pxfDate:
        return PX_put_data_long(d, at, 4, int(daysOf(v.toDate()))), true;
    case pxfTime:
        return PX_put_data_long(d, at, 4, v.toTime().msecsSinceStartOfDay()), true;
    // Days of the date times MsPerDay plus the time of day: a date with day number 1 at 00:00:01
    // stores 86400000 + 1000 = 86401000.
    case pxfTimestamp: {
        const QDateTime t = v.toDateTime();
        return PX_put_data_double(d, at, 8,
                                  double(daysOf(t.date())) * MsPerDay + t.time().msecsSinceStartOfDay()),
               true;
    }
    case pxfShort:
        return PX_put_data_short(d, at, 2, short(v.toLongLong())), true;
    case pxfLong:
    case pxfAutoInc:
        return PX_put_data_long(d, at, 4, int(v.toLongLong())), true;
    case pxfNumber:
    case pxfCurrency:
        return PX_put_data_double(d, at, 8, v.toDouble()), true;
    case pxfLogical:
        return PX_put_data_byte(d, at, 1, v.toBool() ? 1 : 0), true;
    case pxfBCD: {
        // The number is passed as text with length decimals, so 12.5 in a field with 2 decimals
        // becomes "12.50".
        QByteArray text = QByteArray::number(v.toDouble(), 'f', f.length);
        return PX_put_data_bcd(d, at, f.length, text.data()), true;
    }
    // Any other type code is refused, and writePxTable then reports the field by its name.
    default:
        return false;
    }
}

// One value of a record as pxlib's getters read it; they return 0 for an empty value, except that an
// empty date, time or integer may come back as -2147483648.
QVariant got(pxdoc_t *d, char *at, const PxField &f)
{
    switch (f.type) {
    case pxfAlpha: {
        char *text = nullptr;
        // pxlib allocates the returned text; it is copied into a QString and then released with
        // the document's own free.
        if (PX_get_data_alpha(d, at, f.length, &text) <= 0 || !text)
            return QVariant();
        const QString s = QString::fromUtf8(text);
        d->free(d, text);
        return s;
    }
    case pxfMemoBLOb:
        // pxlib 0.6.8 overruns its stack when it opens a .MB file for reading: memos stay unread.
        return QVariant();
    case pxfBCD: {
        char *text = nullptr;
        if (PX_get_data_bcd(d, reinterpret_cast<unsigned char *>(at), f.length, &text) <= 0 || !text)
            return QVariant();
        const double v = QByteArray(text).toDouble();
        d->free(d, text);
        return v;
    }
    case pxfDate:
    case pxfTime:
    case pxfLong:
    case pxfAutoInc: {
        long v = 0;
        // INT_MIN and LONG_MIN are both checked because long may be wider than the 32 bits stored;
        // a stored value equal to that minimum therefore also reads as empty.
        if (PX_get_data_long(d, at, 4, &v) <= 0 || v == INT_MIN || v == LONG_MIN)
            return QVariant();
        if (f.type == pxfDate)
            return dateOf(v);
        if (f.type == pxfTime)
            return QTime::fromMSecsSinceStartOfDay(int(v));
        return qlonglong(v);
    }
    case pxfShort: {
        short v = 0;
        // Short fields get no such marker check: whatever pxlib returns is kept.
        if (PX_get_data_short(d, at, 2, &v) <= 0)
            return QVariant();
        return qlonglong(v);
    }
    case pxfNumber:
    case pxfCurrency:
    case pxfTimestamp: {
        double v = 0;
        if (PX_get_data_double(d, at, 8, &v) <= 0)
            return QVariant();
        if (f.type != pxfTimestamp)
            return v;
        // Splits the stored milliseconds back into day and time: 86401000 gives day 86401000 /
        // 86400000 = 1 and 1000 ms, that is 00:00:01.
        const qint64 ms = qint64(v);
        return QDateTime(dateOf(long(ms / MsPerDay)), QTime::fromMSecsSinceStartOfDay(int(ms % MsPerDay)));
    }
    case pxfLogical: {
        char v = 0;
        if (PX_get_data_byte(d, at, 1, &v) <= 0)
            return QVariant();
        // Any nonzero byte reads as true.
        return v != 0;
    }
    default:
        return QVariant();
    }
}

} // namespace

namespace px {
// These factories fix each type's stored size; only alpha and memo take a byte length, and bcd
// keeps its decimals in length.
PxField alpha(const char *name, int length)
{
    return field(name, pxfAlpha, length);
}
PxField date(const char *name)
{
    return field(name, pxfDate, 4);
}
PxField shortInt(const char *name)
{
    return field(name, pxfShort, 2);
}
PxField longInt(const char *name)
{
    return field(name, pxfLong, 4);
}
PxField number(const char *name)
{
    return field(name, pxfNumber, 8);
}
PxField money(const char *name)
{
    return field(name, pxfCurrency, 8);
}
PxField logical(const char *name)
{
    return field(name, pxfLogical, 1);
}
PxField time(const char *name)
{
    return field(name, pxfTime, 4);
}
PxField timestamp(const char *name)
{
    return field(name, pxfTimestamp, 8);
}
PxField autoInc(const char *name)
{
    return field(name, pxfAutoInc, 4);
}
PxField bcd(const char *name, int decimals)
{
    return field(name, pxfBCD, decimals);
}
PxField memo(const char *name, int length)
{
    return field(name, pxfMemoBLOb, length);
}
} // namespace px

// Returns the first pxlib message if one was reported, else the first failure of put or
// PX_put_record, else an empty string. Writing stops at the first failing row, so the rows before
// it stay in the file.
QString writePxTable(const QString &path, const PxTable &table)
{
    Errors errors;
    PX_boot();
    pxdoc_t *d = PX_new3(collect, nullptr, nullptr, nullptr, &errors);
    const int n = int(table.fields.size());
    auto *fields = static_cast<pxfield_t *>(d->malloc(d, sizeof(pxfield_t) * n, "fields"));
    bool memo = false;
    for (int i = 0; i < n; ++i) {
        const PxField &f = table.fields.at(i);
        fields[i].px_fname = PX_strdup(d, f.name.constData());
        fields[i].px_ftype = char(f.type);
        fields[i].px_flen = storedLength(f);
        // px_fdc carries decimals only for BCD; the BCD field's own size comes from storedLength.
        fields[i].px_fdc = f.type == pxfBCD ? f.length : 0;
        memo = memo || f.type == pxfMemoBLOb;
    }
    const QByteArray file = QFile::encodeName(path);
    if (PX_create_file(d, fields, n, file.constData(), pxfFileTypNonIndexDB) < 0) {
        PX_delete(d);
        return errors.text.isEmpty() ? QStringLiteral("PX_create_file") : errors.text;
    }
    // Encodings, table name and code page are set on the document after PX_create_file has opened
    // it.
    PX_set_parameter(d, "targetencoding", table.encoding.constData());
    PX_set_parameter(d, "inputencoding", "UTF-8");
    PX_set_tablename(d, QFileInfo(path).completeBaseName().toLatin1().constData());
    if (table.codePage)
        PX_set_value(d, "codepage", float(table.codePage));
    // A memo field needs the .MB file beside the table, under the table's base name.
    if (memo) {
        const QString mb = QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() +
                           QStringLiteral(".MB");
        PX_set_blob_file(d, QFile::encodeName(mb).constData());
    }
    QByteArray record(PX_get_recordsize(d), '\0');
    QString failure;
    for (const QVariantList &row : table.rows) {
        // Cleared for every row so that null or missing values leave zero bytes instead of the
        // previous row's data.
        record.fill('\0');
        int offset = 0;
        for (int i = 0; i < n && failure.isEmpty(); ++i) {
            // row.value(i) yields a null QVariant when the row has fewer values than fields, so
            // the fields of a short row past its end stay empty.
            if (!put(d, record.data() + offset, table.fields.at(i), row.value(i), table.encoding))
                failure = QStringLiteral("pole %1").arg(QString::fromLatin1(table.fields.at(i).name));
            // Offsets advance in field order by storedLength, the same sizes the descriptors
            // declared.
            offset += storedLength(table.fields.at(i));
        }
        if (failure.isEmpty() && PX_put_record(d, record.data()) < 0)
            failure = QStringLiteral("PX_put_record");
        if (!failure.isEmpty())
            break;
    }
    PX_close(d);
    PX_delete(d);
    if (!errors.text.isEmpty())
        return errors.text;
    return failure;
}

// Appends records to rows without clearing it first, and stops after the first record during which
// pxlib reports an error, returning that message.
QString readPxTable(const QString &path, QList<QVariantList> &rows)
{
    Errors errors;
    PX_boot();
    pxdoc_t *d = PX_new3(collect, nullptr, nullptr, nullptr, &errors);
    if (PX_open_file(d, QFile::encodeName(path).constData()) < 0) {
        PX_delete(d);
        return errors.text.isEmpty() ? QStringLiteral("PX_open_file") : errors.text;
    }
    // Texts come out as UTF-8 so that got can decode them with fromUtf8.
    PX_set_parameter(d, "targetencoding", "UTF-8");
    QList<PxField> fields;
    const int n = PX_get_num_fields(d);
    pxfield_t *pf = PX_get_fields(d);
    // For BCD the header's decimal count goes into length, matching what px::bcd and storedLength
    // expect.
    for (int i = 0; i < n; ++i)
        fields << PxField{QByteArray(pf[i].px_fname), pf[i].px_ftype,
                          pf[i].px_ftype == pxfBCD ? pf[i].px_fdc : pf[i].px_flen};
    const int count = PX_get_num_records(d);
    QByteArray record(PX_get_recordsize(d), '\0');
    for (int r = 0; r < count && errors.text.isEmpty(); ++r) {
        if (!PX_get_record(d, r, record.data()))
            return QStringLiteral("PX_get_record %1").arg(r);
        QVariantList row;
        int offset = 0;
        for (int i = 0; i < n; ++i) {
            row << got(d, record.data() + offset, fields.at(i));
            offset += storedLength(fields.at(i));
        }
        rows << row;
    }
    PX_close(d);
    PX_delete(d);
    return errors.text;
}

} // namespace lerk::test
