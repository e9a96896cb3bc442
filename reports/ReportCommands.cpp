/*
 * Links the report menu items to what they run. registerReportCommands maps one item to the
 * district dialog, three items to the road dialog, and six items to runRoadClassReport, each with
 * a fixed removed flag and road class. A road-class run first shows a selection window modally,
 * keeps its condition in main.SelectionCondition, and then prints the defect list through
 * printDefectList.
 */
#include "ReportCommands.h"

#include "DefectListPrint.h"
#include "TDruhVForm.h"
#include "THlavniForm.h"
#include "TObdobiForm.h"
#include "TTiskPForm.h"
#include "TTiskSForm.h"

namespace lerk {

namespace {

// Without a data module nothing opens. The window lives on the stack only while runModal runs it.
template <typename Window> void openDialog(THlavniForm &main)
{
    if (!main.dataModule())
        return;
    Window window(main);
    main.runModal(window);
}

} // namespace

void runRoadClassReport(THlavniForm &main, bool removed, ReportFilters::RoadClass roadClass)
{
    TDataModule1 *dm = main.dataModule();
    if (!dm)
        return;
    // removed selects the period window, otherwise the defect-type window. A window closed without
    // confirming returns before SelectionCondition changes, so the previous condition stays.
    if (removed) {
        TObdobiForm period(*dm, main.ui(), &main);
        if (main.runModal(period) != QDialog::Accepted)
            return;
        // Kept on main, and below also passed as the second title line of the list.
        main.SelectionCondition = period.selectionCondition();
    } else {
        TDruhVForm types(*dm, main.ui(), &main);
        if (main.runModal(types) != QDialog::Accepted)
            return;
        main.SelectionCondition = types.selectionCondition();
    }
    // The filter combines the flag, the class, the chosen condition and the user's record filter;
    // the first title depends only on the flag and the class.
    printDefectList(
        *dm, main.tiskFastForm(),
        ReportFilters::roadClassFilter(removed, roadClass, main.SelectionCondition, main.UserFilter),
        ReportFilters::roadClassTitle(removed, roadClass), main.SelectionCondition);
}

void registerReportCommands(THlavniForm &main)
{
    using ReportFilters::RoadClass;
    // Every command captures main by reference, so main must outlive the commands registered on
    // it.
    main.setCommandWindow(QStringLiteral("T1Tiskneodstrannchzvadokruh1"),
                          [&main] { openDialog<TTiskPForm>(main); });
    // All three items open the same dialog.
    for (const char *item : {"T2Silniceneodstrannzvadydlepoad1", "T3Silniceneodstrannzvadydlepoadatypu1",
                             "T4Silnicevechnyzvadydlepoadatypu1"})
        main.setCommandWindow(QString::fromLatin1(item), [&main] { openDialog<TTiskSForm>(main); });

    const struct
    {
        const char *item;
        bool removed;
        RoadClass roadClass;
    } classReports[] = {
        {"T5SeznamneodstrannchzvaddletypuItda1", false, RoadClass::I},
        {"T6SeznamneodstrannchzvaddletypuIItda1", false, RoadClass::II},
        {"T7SeznamneodstrannchzvaddletypuIIItda1", false, RoadClass::III},
        {"S1SeznamodstrannchzvadzaobdobItda1", true, RoadClass::I},
        {"S2SeznamodstrannchzvadzaobdobIItda1", true, RoadClass::II},
        {"S3SeznamodstrannchzvadzaobdobIIItda1", true, RoadClass::III},
    };
    // The flag and the class are copied out so that the lambda holds values; classReports is a
    // local array that ends with this function.
    for (const auto &r : classReports) {
        const bool removed = r.removed;
        const RoadClass roadClass = r.roadClass;
        main.setCommandWindow(QString::fromLatin1(r.item),
                              [&main, removed, roadClass] { runRoadClassReport(main, removed, roadClass); });
    }
}

} // namespace lerk
