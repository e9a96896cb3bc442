#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace lerk {

class DataSet;
class TDataModule1;
class Ui;
struct Formats;

// The steps of the protocol entry and correction windows that need no widgets: the filters they put on
// the data module's datasets, the periodic save, the recount of every protocol and the closing. The
// window supplies how a pending edit is stored (its grid commits the open cell, then posts and shows a
// refusal), so these never speak to the person about a post themselves.
namespace ProtocolEntryOps {

// Stores a pending edit: true when there was none or it was stored, false when it was refused.
using PostStep = std::function<bool()>;

// The master fields by which the defects follow the current protocol.
inline const QString ProtocolKeyFields = QStringLiteral("CISLO;OS;DATUM;OKRUH");

// The filter of ZavadyQuery that picks one protocol's defects for its print, in the order
// number, centre, district, date; apostrophes inside the values are doubled.
QString printFilter(const QString &cislo, const QString &os, const QString &okruh, const QDate &datum,
                    const Formats &formats);
// The same for the current record of the protocols.
QString printFilter(DataSet &protokol, const Formats &formats);

// The filter of the section list that offers the sections of one district.
QString sectionFilter(const QString &okruh);

// Posts a pending edit (defects first, then protocols), then re-reads and flushes the defects and the
// protocols. A refused post leaves its table in editing and unread (its record is not lost to the
// re-read); the other table is saved all the same. False when a post was refused.
bool saveTables(TDataModule1 &dm, const PostStep &postDefects, const PostStep &postProtocols);

// "Přepočet závad": brings PZ and PN of every protocol the protocol table shows up to date (one
// set-based pass, the same counts as recounting each protocol in turn), when the level may recount;
// then the last protocol is the current one and the computer beeps three times. postProtocols stores a
// pending edit first; when it is refused nothing else happens and false is returned.
bool recountAll(TDataModule1 &dm, Ui &ui, bool mayRecount, const PostStep &postProtocols);

// Whether the logged-in user may change counts: the level of this run's login, as text, greater than "1".
bool mayRecount(TDataModule1 &dm);

} // namespace ProtocolEntryOps
} // namespace lerk
