#pragma once

#include "ReportFilters.h"

namespace lerk {

class THlavniForm;

// Gives the items of the "&Tisky" menu their windows: T1 the district dialog, T2 to T4 the road dialog
// (the item has set ListMode), T5 to T7 the defect-type selection, S1 to S3 the period window, each
// followed by the defect list.
void registerReportCommands(THlavniForm &main);

// A road-class report as its menu item runs it: the selection window (T) or the period window (S),
// then the list of the class's defects within the user's record filter. Nothing is printed when the
// window was not confirmed.
void runRoadClassReport(THlavniForm &main, bool removed, ReportFilters::RoadClass roadClass);

} // namespace lerk
