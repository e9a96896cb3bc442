#pragma once

#include <QString>

namespace lerk::AppInfo {

inline const QString Title = QStringLiteral("LeRk-2008");
inline const QString Name = QStringLiteral("Ruruzu dizevu");
inline const QString Version = QStringLiteral("2008/R2.30");
inline const QString MainCaption = QStringLiteral("Ruruzu dizevu -  verze 2008/R2.30 - (5 znaků) ");
inline const QString UpdateDate = QStringLiteral("10.8.2008");

// The author's contact, shown in the main window and the author box. An installation that knows it
// fills it in here; an empty e-mail shows no mail link.
inline const QString AuthorName = QStringLiteral("Autor programu LeRk");
inline const QString AuthorPhone = QStringLiteral("Tel.: neuveden");
inline const QString AuthorMail = QString();

} // namespace lerk::AppInfo
