#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

namespace lerk {

class Database;
class LocalSql;
class Session;
class Table;
class Transaction;
enum class BatchMode;
class TDataModule1;
class Ui;

// The protocol key by which one protocol travels.
struct ProtocolKey
{
    QString cislo;
    QString os;
    QDate datum;
    QString okruh;
};

// The exchange between installations through a transfer directory: export and import of a centre's
// protocols and defects, and of one protocol, through the exchange tables ProtokolE and ZavadyE and
// the transfer files "ProtokolE.DB" and "ZavadyE.DB". The imports read a pair of our SQLite files and a
// pair of Paradox tables from an office on the old version alike, told apart by content. Every refusal and
// the summary go to the person through the data module's Ui; a run returns false when it was refused.
// Failures of the engine (a file that cannot be written, a row the destination refuses) are thrown as
// EngineError, and an import then leaves the receiving tables as they were: each import is one transaction.
class ExchangeOps
{
public:
    // Where a run has got to, 1 to 6; 1 again when it is over.
    using Gauge = std::function<void(int step)>;

    explicit ExchangeOps(TDataModule1 &dm);

    // The first part of the refusal when the directory does not exist.
    static const QString ExportPrefix;         // both exports
    static const QString ImportCentrePrefix;   // import by centre: ends with a blank
    static const QString ImportProtocolPrefix; // import of one protocol
    static const QString ProtocolFileName;     // "ProtokolE.DB"
    static const QString DefectFileName;       // "ZavadyE.DB"

    // The directory check: false after the refusal. A trailing "/" or "\" is dropped from dir (except
    // from the root "/" itself, which would name nothing without it) and onDirectoryChanged is told.
    bool checkDirectory(QString &dir, const QString &prefix);
    // The transfer files are there (names matched without regard to case); false after the refusal.
    bool checkTransferFiles(const QString &dir);
    // The path of the file in dir whose name equals name without regard to case (an exact match first);
    // dir + "/" + name when there is none.
    static QString fileInDirectory(const QString &dir, const QString &name);
    // A directory text as the file system takes it: "\" separates directories as "/" does.
    static QString localPath(const QString &dir);

    bool exportCentre(QString &dir, const QString &centre, const Gauge &gauge = {});
    bool importCentre(QString &dir, const Gauge &gauge = {});
    // key: the current protocol; nullopt when there is none.
    bool exportProtocol(QString &dir, const std::optional<ProtocolKey> &key, const Gauge &gauge = {});
    bool importProtocol(QString &dir, const Gauge &gauge = {});

    // Counts of the last run that got through.
    int protocolCount() const { return m_protocols; }
    int defectCount() const { return m_defects; }

    // The remembered directories ("Export", "Import") and other texts of the workstation's parameter
    // record: the first record of PARAM, created by the first write.
    static QString paramText(Table &param, const QString &field);
    static void setParamText(Table &param, const QString &field, const QString &value);

    std::function<void(const QString &dir)> onDirectoryChanged;

private:
    // A row condition of the exchange with its values apart (LocalSql's ?).
    struct Condition
    {
        QString where;
        QVariantList values;
    };
    static Condition centreCondition(const QString &centre);
    static Condition keyCondition(const ProtocolKey &key);
    QString dateText(const QDate &date) const;
    QString counts() const;
    bool centreExists(const QString &centre) const;
    // The centre of an import by centre: the OS of the transfer file's first protocol. Returns the
    // refusal when there is none.
    QString centreOfTransfer(const QString &protocolFile, QString &centre) const;
    void setGauge(const Gauge &gauge, int step) const;
    // Both exports: empties the exchange tables and copies the protocols under where into ProtokolE;
    // returns how many were copied.
    int fillExchangeProtocols(LocalSql &sql, const Condition &where, const Gauge &gauge);
    // Both exports, once the protocols are in: copies their defects into ZavadyE, writes the exchange
    // tables as the transfer pair in dir and commits tx; the counts become the run's.
    void writeTransfer(Database &db, LocalSql &sql, const QString &dir, const Condition &where,
                       Transaction &tx, const Gauge &gauge);
    // Both imports: in one transaction, removes the defects and protocols under each condition and moves
    // the transfer files' rows in; the counts become the run's. A failure rolls everything back and
    // tells the readers of both tables to read again.
    void replaceFromTransfer(const QString &dir, const QList<Condition> &conditions, BatchMode mode,
                             const Gauge &gauge);

    TDataModule1 &m_dm;
    Session &m_session;
    Ui &m_ui;
    int m_protocols = 0;
    int m_defects = 0;
};

} // namespace lerk
