/*
 * Carries protocols and their defects between installations through a transfer directory. An
 * export runs in one transaction: fillExchangeProtocols empties the exchange tables and copies the
 * selected protocols, then writeTransfer copies their defects, writes both tables into scratch
 * files through TransferPair, renames them into place and commits. An import first checks the
 * directory, the files' structure, their keys and their rows. Only then does replaceFromTransfer
 * delete the matching defects and protocols and move the files' rows in within one transaction.
 * The counts shown in each summary are stored only after a commit, and both halves share the gauge
 * steps 1 to 6.
 */
#include "ExchangeOps.h"

#include "BatchMove.h"
#include "Database.h"
#include "DefaultAliases.h"
#include "EngineError.h"
#include "FileTableReader.h"
#include "LocalSql.h"
#include "ParadoxReader.h"
#include "Session.h"
#include "SystemReason.h"
#include "TDataModule1.h"
#include "Table.h"
#include "TransferCheck.h"
#include "Ui.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>

namespace lerk {

const QString ExchangeOps::ExportPrefix = QStringLiteral("Export nebyl proveden -  adresář");
const QString ExchangeOps::ImportCentrePrefix = QStringLiteral("Import nebyl proveden -  adresář ");
const QString ExchangeOps::ImportProtocolPrefix = QStringLiteral("Import nebyl proveden -  adresář");
const QString ExchangeOps::ProtocolFileName = QStringLiteral("ProtokolE.DB");
const QString ExchangeOps::DefectFileName = QStringLiteral("ZavadyE.DB");

namespace {

// The same column names are used on both sides of each INSERT ... SELECT, so values are copied
// position for position between source and exchange tables.
const QString ProtocolColumns = QStringLiteral("Cislo,OSP,Okruh,Datum,Jmeno,PZ,PN,OS");
const QString DefectColumns = QStringLiteral(
    "OS,Cislo,Okruh,Datum,Silnice,Poradi,Usek,Druh,Cas,Odstraneno,DatumO,Zavada,Popis,TerminO");

// Stops reading a file once the rows needed are in.
struct EnoughRows
{};

// The protocol keys of a transfer file in the file's order, without repeats; only the first when
// firstOnly.
QList<ProtocolKey> protocolKeys(Session &session, const QString &path, bool firstOnly)
{
    // The session's registered readers choose how the file is read, so the same code serves both
    // kinds of transfer file.
    std::unique_ptr<FileTableReader> reader = session.readers().open(path);
    const TableDef def = reader->definition();
    QList<int> at;
    // The order CISLO, OS, DATUM, OKRUH matches the member order of ProtocolKey, so at[0..3] feed
    // cislo, os, datum and okruh in the constructor below.
    for (const char *name : {"CISLO", "OS", "DATUM", "OKRUH"}) {
        int found = -1;
        // The loop does not stop at a match, so when two columns match a name without regard to
        // case, the later one is used.
        for (int i = 0; i < def.fields.size(); ++i)
            if (def.fields.at(i).name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                found = i;
        // A missing key column throws before any row is read.
        if (found < 0)
            throw EngineError(ErrorCode::UnknownField,
                              QStringLiteral("Soubor \"%1\" nemá pole %2.").arg(path, QLatin1String(name)));
        at << found;
    }
    QList<ProtocolKey> keys;
    try {
        // For a short row, row.value returns an empty QVariant, so the missing part becomes an
        // empty string or an invalid date rather than an error.
        reader->readRows([&](const QVariantList &row) {
            ProtocolKey k{row.value(at[0]).toString(), row.value(at[1]).toString(), row.value(at[2]).toDate(),
                          row.value(at[3]).toString()};
            // A repeat is found by a linear scan over the keys kept so far and needs all four
            // parts equal. For example, rows (1,A,d,X), (1,A,d,X), (2,A,d,X) give two keys.
            const bool seen = std::any_of(keys.cbegin(), keys.cend(), [&k](const ProtocolKey &o) {
                return o.cislo == k.cislo && o.os == k.os && o.datum == k.datum && o.okruh == k.okruh;
            });
            if (!seen)
                keys << k;
            // Throwing is the only way out of readRows here. It comes after the first row is kept,
            // so firstOnly yields at most one key, and only EnoughRows is caught.
            if (firstOnly)
                throw EnoughRows();
        });
    } catch (const EnoughRows &) {
    }
    // A file with no rows gives an empty list; the callers refuse that case.
    return keys;
}

// The pair of transfer files, written first into a scratch folder inside the directory and then put in
// place together: a failure while either is written leaves the pair that was there before, never a new
// "ProtokolE.DB" beside an old "ZavadyE.DB".
class TransferPair
{
public:
    // The scratch folder is made inside the transfer directory itself, and an empty directory
    // falls back to the root. QTemporaryDir fills in the XXXXXX and removes the folder, with any
    // files not moved out, when the pair is destroyed.
    explicit TransferPair(const QString &dir)
        : m_dir(dir), m_temp(QDir(ExchangeOps::localPath(dir).isEmpty() ? QStringLiteral("/")
                                                                        : ExchangeOps::localPath(dir))
                                 .filePath(QStringLiteral(".lerk-prenos-XXXXXX")))
    {
        // An unwritable directory fails here, before either file is produced, with the system's
        // reason in the message.
        if (!m_temp.isValid())
            throw EngineError(ErrorCode::Io, QStringLiteral("Do adresáře \"%1\" nelze zapisovat: %2")
                                                 .arg(dir, reasonOfSystemText(m_temp.errorString())));
    }

    // Names are kept in the order written, and putInPlace renames them in that order. The returned
    // row count becomes the run's count.
    int write(Database &db, const QString &table, const QString &fileName)
    {
        m_names << fileName;
        return copyTableToFile(db, table, m_temp.filePath(fileName));
    }

    void putInPlace()
    {
        // Every target is checked before any rename, so a directory standing in the way of the
        // second file stops the run with nothing replaced.
        QStringList targets;
        for (const QString &name : std::as_const(m_names)) {
            // An existing file that differs only in case is the target. For example, an old
            // "ZAVADYE.DB" is overwritten instead of a new "ZavadyE.DB" being added beside it.
            const QString target = ExchangeOps::fileInDirectory(m_dir, name);
            if (QFileInfo::exists(target) && !QFileInfo(target).isFile())
                throw EngineError(
                    ErrorCode::Io,
                    QStringLiteral("Soubor \"%1\" nelze nahradit: není to soubor.").arg(target));
            targets << target;
        }
        // The error_code overload turns a failed rename into an EngineError with the system's
        // reason, and the UTF-16 paths keep non-ASCII names intact.
        for (int i = 0; i < m_names.size(); ++i) {
            std::error_code ec;
            std::filesystem::rename(std::filesystem::path(m_temp.filePath(m_names.at(i)).toStdU16String()),
                                    std::filesystem::path(targets.at(i).toStdU16String()), ec);
            if (ec)
                throw EngineError(
                    ErrorCode::Io,
                    QStringLiteral("Soubor \"%1\" nelze zapsat: %2").arg(targets.at(i), errorCodeReason(ec)));
        }
    }

private:
    QString m_dir;
    QTemporaryDir m_temp;
    QStringList m_names;
};

} // namespace

// The session and Ui references are taken from the data module, so the data module must outlive
// this object.
ExchangeOps::ExchangeOps(TDataModule1 &dm) : m_dm(dm), m_session(dm.session()), m_ui(dm.ui())
{
    // An office still on the old version sends its pair as Paradox tables under the same names.
    registerParadoxReader(m_session.readers());
}

QString ExchangeOps::localPath(const QString &dir)
{
    // Only backslashes change, so "C:\Prenos\" becomes "C:/Prenos/" and the trailing separator
    // stays.
    return QString(dir).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString ExchangeOps::fileInDirectory(const QString &dir, const QString &name)
{
    const QString local = localPath(dir);
    const QString exact = local + QLatin1Char('/') + name;
    // An exact name is tried first, so the usual case needs no directory listing.
    if (QFileInfo(exact).isFile())
        return exact;
    // The directory is searched: a file written as "ZAVADYE.DB" or "zavadye.db" elsewhere is the same file.
    const QDir d(local.isEmpty() ? QStringLiteral("/") : local);
    QStringList matches;
    // Hidden and system entries count too. When several entries match, as "ZAVADYE.DB" and
    // "zavadye.db" both present, the first in QDir's name order is taken.
    for (const QString &entry : d.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            matches << entry;
    // Without any match the exact path is returned; callers test it with isFile.
    if (matches.isEmpty())
        return exact;
    return local + QLatin1Char('/') + matches.first();
}

bool ExchangeOps::checkDirectory(QString &dir, const QString &prefix)
{
    // An empty text is refused before any file-system test, and the refusal shows the directory as
    // typed.
    if (dir.isEmpty() || !QFileInfo(localPath(dir)).isDir()) {
        m_ui.information(prefix + dir + QStringLiteral(" neexistuje !"));
        return false;
    }
    // The check size > 1 keeps a lone separator, which names the root. Only one separator is
    // chopped, so "D:/a//" becomes "D:/a/". Because dir is the caller's text, onDirectoryChanged
    // lets the window show the new value.
    if (dir.size() > 1 && (dir.endsWith(QLatin1Char('\\')) || dir.endsWith(QLatin1Char('/')))) {
        dir.chop(1);
        if (onDirectoryChanged)
            onDirectoryChanged(dir);
    }
    return true;
}

bool ExchangeOps::checkTransferFiles(const QString &dir)
{
    // Both names are matched without regard to case, so the upper-case spelling finds the same
    // defect file that DefectFileName finds later.
    for (const QString &name : {ProtocolFileName, QStringLiteral("ZAVADYE.DB")}) {
        if (!QFileInfo(fileInDirectory(dir, name)).isFile()) {
            m_ui.information(QStringLiteral("Import nebyl proveden -  ") + dir + QLatin1Char('/') + name +
                             QStringLiteral(" neexistuje !"));
            return false;
        }
    }
    return true;
}

// A default Gauge is allowed; its steps are simply dropped.
void ExchangeOps::setGauge(const Gauge &gauge, int step) const
{
    if (gauge)
        gauge(step);
}

QString ExchangeOps::dateText(const QDate &date) const
{
    return m_session.formats().formatDate(date);
}

ExchangeOps::Condition ExchangeOps::centreCondition(const QString &centre)
{
    // The centre is bound to the ? by LocalSql rather than pasted into the text.
    return {QStringLiteral("WHERE OS = ?"), {centre}};
}

// The values follow the order of the ? marks (Cislo, OS, OKRUH, DATUM), which differs from the
// member order of ProtocolKey.
ExchangeOps::Condition ExchangeOps::keyCondition(const ProtocolKey &key)
{
    // An empty part of the key (no date) selects the protocols where that field is empty.
    return {QStringLiteral("WHERE Cislo = ? AND OS = ? AND OKRUH = ? AND DATUM = ?"),
            {key.cislo, key.os, key.okruh, key.datum}};
}

QString ExchangeOps::counts() const
{
    return QStringLiteral("Počet protokolů - %1\nPočet závad     - %2").arg(m_protocols).arg(m_defects);
}

int ExchangeOps::fillExchangeProtocols(LocalSql &sql, const Condition &where, const Gauge &gauge)
{
    // Both exchange tables are emptied on every export, so the pair written later holds only this
    // run's rows.
    sql.execute({QStringLiteral("DELETE FROM \":DevaReru:ZAVADYE.db\"")});
    setGauge(gauge, 1);
    sql.execute({QStringLiteral("DELETE FROM \":DevaReru:ProtokolE.db\"")});
    setGauge(gauge, 2);
    // The INSERT's count is the number of protocols that matched; 0 tells the callers that nothing
    // was selected.
    return sql.execute({QStringLiteral("INSERT INTO \":DevaReru:ProtokolE.db\""),
                        QStringLiteral("(%1)").arg(ProtocolColumns),
                        QStringLiteral("SELECT %1 FROM \":DevaReru:Protokol.db\"").arg(ProtocolColumns),
                        where.where},
                       where.values);
}

void ExchangeOps::writeTransfer(Database &db, LocalSql &sql, const QString &dir, const Condition &where,
                                Transaction &tx, const Gauge &gauge)
{
    // The steps continue the numbering that fillExchangeProtocols began with 1 and 2.
    setGauge(gauge, 3);
    // The defects are chosen by the same condition as the protocols: by OS for a centre, by all
    // four key fields for one protocol.
    sql.execute({QStringLiteral("INSERT INTO \":DevaReru:ZavadyE.db\""),
                 QStringLiteral("(%1)").arg(DefectColumns),
                 QStringLiteral("SELECT %1 FROM \":DevaReru:Zavady.db\"").arg(DefectColumns), where.where},
                where.values);
    setGauge(gauge, 4);
    // The transfer files are written only after both exchange tables are filled inside the
    // caller's transaction.
    TransferPair files(dir);
    const int protocols = files.write(db, QStringLiteral("ProtokolE"), ProtocolFileName);
    setGauge(gauge, 5);
    const int defects = files.write(db, QStringLiteral("ZavadyE"), DefectFileName);
    files.putInPlace();
    setGauge(gauge, 6);
    tx.commit();
    // The counts are stored after the commit, so a run that throws keeps the previous run's
    // counts.
    m_protocols = protocols;
    m_defects = defects;
}

void ExchangeOps::replaceFromTransfer(const QString &dir, const QList<Condition> &conditions, BatchMode mode,
                                      const Gauge &gauge)
{
    // Both paths are resolved without regard to case, as checkTransferFiles found them.
    const QString protocolFile = fileInDirectory(dir, ProtocolFileName);
    const QString defectFile = fileInDirectory(dir, DefectFileName);
    Database &db = m_session.database(DataAlias);
    LocalSql sql(m_session, DataAlias);
    try {
        // The transaction lives inside the try, so on a throw it is destroyed before the catch
        // block runs.
        Transaction tx(db);
        // Defects go first, so that none of a replaced protocol's stays behind beside the new list.
        for (const Condition &where : conditions)
            sql.execute({QStringLiteral("DELETE FROM \":DevaReru:ZAVADY.db\""), where.where}, where.values);
        setGauge(gauge, 2);
        for (const Condition &where : conditions)
            sql.execute({QStringLiteral("DELETE FROM \":DevaReru:Protokol.db\""), where.where}, where.values);
        setGauge(gauge, 3);
        // The mode comes from the caller: Append for a centre, AppendUpdate for single protocols.
        // The gauge then jumps from 4 to 6.
        const int protocols = moveFileToTable(m_session, db, protocolFile, QStringLiteral("Protokol"), mode);
        setGauge(gauge, 4);
        const int defects = moveFileToTable(m_session, db, defectFile, QStringLiteral("Zavady"), mode);
        setGauge(gauge, 6);
        tx.commit();
        m_protocols = protocols;
        m_defects = defects;
    } catch (...) {
        // The rollback brought the rows back; readers that re-read meanwhile must see them again.
        db.notifyChanged(QStringLiteral("Protokol"));
        db.notifyChanged(QStringLiteral("Zavady"));
        throw;
    }
}

bool ExchangeOps::centreExists(const QString &centre) const
{
    // The table of centres is opened anew on each call, and OS is looked up by value.
    Table centres(m_session, DataAlias, QStringLiteral("Os"));
    centres.open();
    return centres.locate(QStringLiteral("OS"), {centre});
}

bool ExchangeOps::exportCentre(QString &dir, const QString &centre, const Gauge &gauge)
{
    if (!checkDirectory(dir, ExportPrefix))
        return false;
    // A centre of blanks only is refused as well as an empty one.
    if (centre.trimmed().isEmpty()) {
        m_ui.information(QStringLiteral("Export nebyl proveden - není vybráno středisko (OS) !"));
        return false;
    }
    bool unknownCentre = false;
    {
        // The busy scope ends with the block, before any message is shown.
        BusyScope busy(m_ui);
        Database &db = m_session.database(DataAlias);
        LocalSql sql(m_session, DataAlias);
        const Condition where = centreCondition(centre);
        // One transaction from emptying the exchange tables to the last file: a second workstation
        // exporting through the same data directory waits instead of mixing its rows into ours.
        Transaction tx(db);
        // A centre that is neither in the list of centres nor in any protocol is a typing error: empty
        // files in its name would replace transfer files that may not have been carried over yet. The
        // rollback leaves the exchange tables as they were.
        unknownCentre = fillExchangeProtocols(sql, where, gauge) == 0 && !centreExists(centre);
        // An unknown centre leaves the block with tx uncommitted.
        if (!unknownCentre)
            writeTransfer(db, sql, dir, where, tx, gauge);
    }
    if (unknownCentre) {
        m_ui.information(
            QStringLiteral("Export nebyl proveden - středisko (OS) %1 neexistuje !").arg(centre));
        return false;
    }
    m_ui.beep();
    m_ui.information(
        QStringLiteral("Export dat do nadřízené úlohy byl proveden ! \n\nOS - %1\n%2").arg(centre, counts()));
    // The gauge returns to 1 only after a run that went through.
    setGauge(gauge, 1);
    return true;
}

QString ExchangeOps::centreOfTransfer(const QString &protocolFile, QString &centre) const
{
    // Only the first row is read; its OS defines the centre of the whole file.
    const QList<ProtocolKey> first = protocolKeys(m_session, protocolFile, true);
    if (first.isEmpty())
        return QStringLiteral("Import nebyl proveden - soubor %1 neobsahuje žádný protokol !")
            .arg(protocolFile);
    // An OS of blanks only is refused, while an OS with trailing blanks is kept verbatim and used
    // as such in WHERE OS = ?.
    if (first.first().os.trimmed().isEmpty())
        return QStringLiteral(
                   "Import nebyl proveden - první protokol souboru %1 nemá vyplněné středisko (OS) !")
            .arg(protocolFile);
    centre = first.first().os;
    return {};
}

bool ExchangeOps::importCentre(QString &dir, const Gauge &gauge)
{
    if (!checkDirectory(dir, ImportCentrePrefix) || !checkTransferFiles(dir))
        return false;
    QString centre;
    QString refusal;
    {
        BusyScope busy(m_ui);
        const QString protocolFile = fileInDirectory(dir, ProtocolFileName);
        const QString defectFile = fileInDirectory(dir, DefectFileName);
        const TransferCheck check(m_session, m_session.database(DataAlias));
        // Each later check runs only while refusal is still empty, so the first refusal found is
        // the one shown.
        refusal = check.structureRefusal(protocolFile, defectFile);
        setGauge(gauge, 1);
        if (refusal.isEmpty())
            refusal = centreOfTransfer(protocolFile, centre);
        // Rows of another centre, or defects without their protocol, would land beside rows that this
        // import does not replace: another centre's protocol would gain defects, or a defect its orphan.
        if (refusal.isEmpty())
            refusal = check.rowRefusal(protocolFile, defectFile, centre);
    }
    if (!refusal.isEmpty()) {
        m_ui.information(refusal);
        return false;
    }
    {
        BusyScope busy(m_ui);
        // A single centre condition replaces every protocol and defect of that centre.
        replaceFromTransfer(dir, {centreCondition(centre)}, BatchMode::Append, gauge);
    }
    m_ui.beep();
    m_ui.information(
        QStringLiteral("Import dat z podřízené úlohy byl proveden ! \n\nOS - %1\n%2").arg(centre, counts()));
    setGauge(gauge, 1);
    return true;
}

bool ExchangeOps::exportProtocol(QString &dir, const std::optional<ProtocolKey> &key, const Gauge &gauge)
{
    if (!checkDirectory(dir, ExportPrefix))
        return false;
    if (!key) {
        m_ui.information(QStringLiteral("Export nebyl proveden - není vybrán žádný protokol !"));
        return false;
    }
    // The key text is built before the transaction, so it is ready for the refusal and for the
    // summary alike.
    const QString keyText = QStringLiteral("Protokol - %1 OS - %2 Datum - %3 Okruh - %4")
                                .arg(key->cislo, key->os, dateText(key->datum), key->okruh);
    QString refusal;
    {
        BusyScope busy(m_ui);
        Database &db = m_session.database(DataAlias);
        LocalSql sql(m_session, DataAlias);
        const Condition where = keyCondition(*key);
        Transaction tx(db);
        // No matching protocol ends the block with tx uncommitted and the transfer directory
        // untouched.
        if (fillExchangeProtocols(sql, where, gauge) == 0) {
            // The rollback leaves the exchange tables as they were; the transfer directory is untouched.
            refusal = QStringLiteral("Export nebyl proveden - protokol nebyl nalezen: %1 !").arg(keyText);
        } else {
            writeTransfer(db, sql, dir, where, tx, gauge);
        }
    }
    if (!refusal.isEmpty()) {
        m_ui.information(refusal);
        return false;
    }
    m_ui.beep();
    m_ui.information(
        QStringLiteral("Export dat do nadřízené úlohy byl proveden ! \n\n%1\n\n%2").arg(keyText, counts()));
    setGauge(gauge, 1);
    return true;
}

bool ExchangeOps::importProtocol(QString &dir, const Gauge &gauge)
{
    if (!checkDirectory(dir, ImportProtocolPrefix) || !checkTransferFiles(dir))
        return false;
    QString keyText;
    QString refusal;
    QList<ProtocolKey> keys;
    {
        BusyScope busy(m_ui);
        const QString protocolFile = fileInDirectory(dir, ProtocolFileName);
        const QString defectFile = fileInDirectory(dir, DefectFileName);
        const TransferCheck check(m_session, m_session.database(DataAlias));
        refusal = check.structureRefusal(protocolFile, defectFile);
        if (refusal.isEmpty())
            keys = protocolKeys(m_session, protocolFile, false);
        setGauge(gauge, 1);
        if (refusal.isEmpty() && keys.isEmpty())
            refusal = QStringLiteral("Import nebyl proveden - soubor %1 neobsahuje žádný protokol !")
                          .arg(protocolFile);
        if (refusal.isEmpty())
            refusal = check.rowRefusal(protocolFile, defectFile, std::nullopt);
    }
    if (!refusal.isEmpty()) {
        m_ui.information(refusal);
        return false;
    }
    {
        BusyScope busy(m_ui);
        // keys cannot be empty here, because an empty list was refused above. The summary names
        // only the first protocol even when there are several.
        const ProtocolKey &first = keys.first();
        keyText = QStringLiteral("Protokol - %1 OS - %2 Datum - %3 Okruh - %4")
                      .arg(first.cislo, first.os, dateText(first.datum), first.okruh);
        // Every protocol of the file is replaced whole.
        QList<Condition> conditions;
        for (const ProtocolKey &k : keys)
            conditions << keyCondition(k);
        // Each key gets its own condition, so the DELETEs in replaceFromTransfer run once per
        // protocol.
        replaceFromTransfer(dir, conditions, BatchMode::AppendUpdate, gauge);
    }
    m_ui.beep();
    m_ui.information(
        QStringLiteral("Import dat z podřízené úlohy byl proveden ! \n\n%1\n\n%2").arg(keyText, counts()));
    setGauge(gauge, 1);
    return true;
}

QString ExchangeOps::paramText(Table &param, const QString &field)
{
    if (!param.isActive())
        param.open();
    // An empty parameter table reads as an empty text.
    if (param.isEmpty())
        return {};
    // A record being edited is left where it is, so a pending edit is not disturbed.
    if (!param.isEditing() && param.recNo() != 1)
        param.first();
    return param.fieldByName(field).asString();
}

void ExchangeOps::setParamText(Table &param, const QString &field, const QString &value)
{
    if (!param.isActive())
        param.open();
    // When a record is already being edited, the value goes into it; otherwise the first record is
    // edited, or one is appended when there is none.
    if (!param.isEditing()) {
        if (param.isEmpty()) {
            param.append();
        } else {
            param.first();
            param.edit();
        }
    }
    // An empty value is stored as null, and every call posts at once.
    param.fieldByName(field).setValue(value.isEmpty() ? QVariant() : QVariant(value));
    param.post();
}

} // namespace lerk
