#pragma once

#include "Database.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace lerk::test {

// IN of the defects that pass the condition, ascending: what a defect list over it must show.
inline QList<qlonglong> defectsWhere(Database &db, const QString &where, const QVariantList &binds = {})
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT \"IN\" FROM Zavady WHERE ") + where +
                              QStringLiteral(" ORDER BY \"IN\""),
                          binds);
    QList<qlonglong> out;
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

} // namespace lerk::test
