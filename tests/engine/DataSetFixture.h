/*
 * Builds a throwaway DevaReru database for the dataset tests. The constructor creates a data
 * directory and a session whose configuration lives inside a QTemporaryDir, then registers and
 * saves an SQLITE alias that points at that directory. It then creates Protokol, Zavady and the
 * ProtokolZavady relation that joins them on CISLO, OS, DATUM and OKRUH. addProtokol and addZavada
 * insert rows with plain SQL, not through the code under test.
 */
#pragma once
// The protocol and defect tables the dataset tests share, in a temporary alias directory.
#include "Database.h"
#include "Session.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace lerk::test {

inline TableDef protokolDef()
{
    return {
        QStringLiteral("Protokol"),
        {{QStringLiteral("CISLO"), FieldType::Text, 5},
         {QStringLiteral("OS"), FieldType::Text, 2},
         {QStringLiteral("DATUM"), FieldType::Date, 0},
         {QStringLiteral("OKRUH"), FieldType::Text, 4},
         {QStringLiteral("JMENO"), FieldType::Text, 20},
         {QStringLiteral("PZ"), FieldType::Short, 0}},
        {{QStringLiteral("Klic"),
          {QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"), QStringLiteral("OKRUH")},
          true}}};
}

// Klic adds the AutoInc IN to the four protocol fields, so several defects of one protocol still
// differ by IN. Unlike Protokol's Klic, this one passes no third index member.
inline TableDef zavadyDef()
{
    return {QStringLiteral("Zavady"),
            {{QStringLiteral("CISLO"), FieldType::Text, 5},
             {QStringLiteral("OS"), FieldType::Text, 2},
             {QStringLiteral("DATUM"), FieldType::Date, 0},
             {QStringLiteral("OKRUH"), FieldType::Text, 4},
             {QStringLiteral("IN"), FieldType::AutoInc, 0},
             {QStringLiteral("DRUH"), FieldType::Text, 3},
             {QStringLiteral("ODSTRANENO"), FieldType::Logical, 0},
             {QStringLiteral("ZAVADA"), FieldType::Text, 70},
             {QStringLiteral("KM"), FieldType::Number, 0}},
            {{QStringLiteral("Klic"),
              {QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
               QStringLiteral("OKRUH"), QStringLiteral("IN")}}}};
}

inline RelationDef protokolZavady()
{
    const QStringList key{QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                          QStringLiteral("OKRUH")};
    return {QStringLiteral("ProtokolZavady"), QStringLiteral("Protokol"), key, QStringLiteral("Zavady"), key};
}

struct Fixture
{
    // Declared before session, so the directory outlives the session when the fixture is
    // destroyed, because members are destroyed in reverse order.
    QTemporaryDir dir;
    std::unique_ptr<Session> session;

    Fixture()
    {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        session = std::make_unique<Session>(dir.filePath(QStringLiteral("config")));
        session->aliases().add(QStringLiteral("DevaReru"), QStringLiteral("SQLITE"),
                               {QStringLiteral("PATH=") + dir.filePath(QStringLiteral("data"))});
        session->aliases().save();
        // Only this first open asks for CreateIfMissing. db() reopens the same alias without it
        // and relies on this call having created the database.
        Database &db = session->database(QStringLiteral("DevaReru"), Database::OpenMode::CreateIfMissing);
        db.createTable(protokolDef());
        db.createTable(zavadyDef());
        db.createRelation(protokolZavady());
    }
    Database &db() { return session->database(QStringLiteral("DevaReru")); }

    void addProtokol(const QString &cislo, const QString &os, const QDate &datum, const QString &okruh)
    {
        db().exec(QStringLiteral("INSERT INTO Protokol (CISLO, OS, DATUM, OKRUH) VALUES (?, ?, ?, ?)"),
                  {cislo, os, datum.toString(Qt::ISODate), okruh});
    }
    void addZavada(const QString &cislo, const QString &os, const QDate &datum, const QString &okruh,
                   const QVariant &odstraneno = false, const QString &druh = QStringLiteral("01"))
    {
        // IN is not listed, which leaves the AutoInc field to the table. KM and ZAVADA stay empty.
        // ODSTRANENO is bound exactly as given, so a null QVariant leaves it empty.
        db().exec(
            QStringLiteral(
                "INSERT INTO Zavady (CISLO, OS, DATUM, OKRUH, ODSTRANENO, DRUH) VALUES (?, ?, ?, ?, ?, ?)"),
            {cislo, os, datum.toString(Qt::ISODate), okruh, odstraneno, druh});
    }
};

inline const QDate May3(2008, 5, 3);

} // namespace lerk::test
