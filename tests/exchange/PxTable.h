#pragma once

// Paradox tables for the tests, written and read back by pxlib: a writer and reader that share no code
// with ours. pxlib reads an empty date, time or integer as -2147483648; readPxTable hands those over
// as empty, as the format means them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

namespace lerk::test {

struct PxField
{
    QByteArray name;
    int type = 0x01; // pxlib's pxf... codes: 0x01 alpha, 0x02 date, 0x03 short, 0x04 long, ...
    int length = 0;  // alpha and memo: bytes; BCD: decimals; others: their fixed size
};

struct PxTable
{
    QList<PxField> fields;
    QList<QVariantList> rows;      // QString, QDate, QTime, qlonglong, double, bool, or null for empty
    QByteArray encoding = "CP852"; // of the texts in the file
    int codePage = 852;            // the header's code page; 0 leaves pxlib's own
};

// Field descriptors by their pxlib codes.
namespace px {
PxField alpha(const char *name, int length);
PxField date(const char *name);
PxField shortInt(const char *name);
PxField longInt(const char *name);
PxField number(const char *name);
PxField money(const char *name);
PxField logical(const char *name);
PxField time(const char *name);
PxField timestamp(const char *name);
PxField autoInc(const char *name);
PxField bcd(const char *name, int decimals);
PxField memo(const char *name, int length);
} // namespace px

// Writes the table (and its .MB file when it has memo fields); returns the error, empty on success.
QString writePxTable(const QString &path, const PxTable &table);
// Reads every record through pxlib; returns the error, empty on success. Timestamps come back as
// QDateTime. Memos come back empty: pxlib 0.6.8 overruns its stack when it opens a .MB file.
QString readPxTable(const QString &path, QList<QVariantList> &rows);

} // namespace lerk::test
