#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <memory>

namespace lerk {
class Session;
namespace tool {

// "lerk-tool report N --pdf FILE [options]": prepares report N of the report catalogue over the current
// data, as the program would print it, and writes it to a PDF file without showing a preview. Each report
// is prepared as the window that prints it does: --district OKRUH (reports 5 and 6, required) makes the
// district current and links its sections and, for the schedule, its weeks computed afresh; --year ROK
// (report 5) the schedule's year; --protocol "CISLO;OS;DATUM;OKRUH" (reports 8 and 9, required; the date in
// the short date format) filters the defect query to that protocol. --filter filters the report's main
// dataset (ZavadyQuery for report 10); --title and --subtitle go to PARAM's Tisk and Nazev (report 10 always
// writes both: the subtitle defaults to the filter, the title to nothing), cut after a whole word to the
// fields' sizes with a warning. Everything is checked before anything is written: PARAM only changes when
// the report is prepared and the PDF is written. Throws EngineError with a Czech message; returns the
// exit status.
int runReportCommand(Session &session, QStringList args, QTextStream &out);

// Reports are drawn with fonts, which needs a QGuiApplication; the other commands need only the core.
// Returns the application lerk-tool should run with these arguments (argv[0] included): a
// QGuiApplication on the offscreen platform for "report", a QCoreApplication otherwise.
std::unique_ptr<QCoreApplication> createToolApplication(int &argc, char **argv);

} // namespace tool
} // namespace lerk
