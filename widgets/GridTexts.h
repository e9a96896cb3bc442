/*
 * Holds every Czech text the grid shows as a named constant. Each one is an inline const QString,
 * so all translation units that include the header share one object per name. Texts containing %1
 * or %2 are templates to be filled with QString::arg. The others are used as they stand, blanks
 * included.
 */
#pragma once

#include <QString>

// Every built-in text of the grid and its dialogs, in Czech. The first block is the fixed replacement
// table of the original program's grid control, character for character (trailing blanks are part of
// the texts); the second block holds the remaining texts, whose wording is ours.
namespace lerk::GridTexts {

// Grid, column-header menu, summaries and export.
inline const QString GroupByPrompt =
    QStringLiteral("Přetáhněte sem záhlaví sloupce pro seskupení podle tohoto sloupce");
// The blank before the question mark is part of the text, so any code that compares or joins these
// strings must keep it.
inline const QString DeleteRecordQuestion = QStringLiteral("Smazat záznam ?");
inline const QString DeleteSelectedQuestion = QStringLiteral("Smazat všechny vybrané záznamy ?");
// Ends in a blank, so anything appended directly follows after a space without adding one.
inline const QString NewItemRowInfo = QStringLiteral("Klikněte sem pro přidání nového záznamu ");
inline const QString FilterEmpty = QStringLiteral("<Filtr je prázdný>");
inline const QString Customization = QStringLiteral("Upravit");
inline const QString Columns = QStringLiteral("Sloupce");
inline const QString Bands = QStringLiteral("Skupiny");
// Also ends in a blank, so a file name appended straight after it reads as a separate word.
inline const QString CannotCreateExportFile = QStringLiteral("Nelze vytvořit výstupní exportní soubor ");
inline const QString Customize = QStringLiteral("Upravit ... ");
inline const QString SortAscending = QStringLiteral("Seřadit vzestupně ");
inline const QString SortDescending = QStringLiteral("Seřadit sestupně ");
inline const QString ClearSorting = QStringLiteral("Zrušit seřazení ");
inline const QString GroupByThisField = QStringLiteral("Seskupit podle tohoto sloupce ");
inline const QString RemoveFromGrouping = QStringLiteral("Odstranit ze skupiny ");
inline const QString GroupByBox = QStringLiteral("Skrýt/zobrazit slučovací panel ");
inline const QString Alignment = QStringLiteral("Zarovnání");
inline const QString AlignLeft = QStringLiteral("Zarovnat doleva");
inline const QString AlignRight = QStringLiteral("Zarovnat doprava");
inline const QString AlignCenter = QStringLiteral("Zarovnat na střed");
inline const QString RemoveThisColumn = QStringLiteral("Skrýt tento sloupec");
inline const QString FieldChooser = QStringLiteral("Zobrazit sloupec");
// Like the summary items further down, these labels pair an English term with a Czech gloss,
// joined by a hyphen.
inline const QString BestFit = QStringLiteral("Best Fit - sloupec");
inline const QString BestFitAll = QStringLiteral("Best Fit - všechny sloupce");
inline const QString Footer = QStringLiteral("Zápatí");
inline const QString GroupFooters = QStringLiteral("Zápatí skupin");
inline const QString SummaryCount = QStringLiteral("Count - počet");
inline const QString SummaryAverage = QStringLiteral("Average - průměr");
inline const QString SummaryNone = QStringLiteral("None - žádný");

// Filter operators.
inline const QString OpEqual = QStringLiteral("rovná se =");
inline const QString OpNotEqual = QStringLiteral("nerovná se <>");
// The comparison operators carry their symbol after the word. From here on they also end in a
// blank, which OpEqual and OpNotEqual do not.
inline const QString OpLess = QStringLiteral("menší než < ");
inline const QString OpLessEqual = QStringLiteral("menší než nebo rovno <= ");
inline const QString OpGreater = QStringLiteral("větší než > ");
inline const QString OpGreaterEqual = QStringLiteral("větší než nebo rovno >= ");
inline const QString OpLike = QStringLiteral("jako");
inline const QString OpNotLike = QStringLiteral("ne jako");
inline const QString OpBetween = QStringLiteral("mezi");
inline const QString OpNotBetween = QStringLiteral("ne mezi");
// Short words overlap across groups: Not and No are the same text, and OpNotIn starts with it.
// Displayed text alone cannot tell them apart, so code has to go by the constant.
inline const QString OpIn = QStringLiteral("v");
inline const QString OpNotIn = QStringLiteral("ne v");

// Date filters.
inline const QString DateYesterday = QStringLiteral("je včera");
// Every date filter text starts with "je". DateLastYear and DateNextYear end in a blank and the
// others do not, so they cannot be matched against a trimmed string.
inline const QString DateToday = QStringLiteral("je dnes");
inline const QString DateTomorrow = QStringLiteral("je zítra");
inline const QString DateThisWeek = QStringLiteral("je tento týden");
inline const QString DateThisMonth = QStringLiteral("je tento měsíc");
inline const QString DateThisYear = QStringLiteral("je tento rok");
inline const QString DateLast7Days = QStringLiteral("je posledních 7 dnů");
inline const QString DateLastWeek = QStringLiteral("je poslední týden");
inline const QString DateLast14Days = QStringLiteral("je posledníchch 14 dnů");
inline const QString DateLastTwoWeeks = QStringLiteral("je poslední dva týdny");
inline const QString DateLast30Days = QStringLiteral("je posledních 30 dní");
inline const QString DateLastMonth = QStringLiteral("je poslední měsíc");
inline const QString DateLastYear = QStringLiteral("je posledních rok ");
inline const QString DatePast = QStringLiteral("je minulost");
inline const QString DateNext7Days = QStringLiteral("je příštích 7 dnů");
inline const QString DateNextWeek = QStringLiteral("je příští týden");
inline const QString DateNext14Days = QStringLiteral("je příštích 14 dnů");
inline const QString DateNextTwoWeeks = QStringLiteral("je další dva týdny");
inline const QString DateNext30Days = QStringLiteral("je příštích 30 dní");
inline const QString DateNextMonth = QStringLiteral("je příští měsíc");
inline const QString DateNextYear = QStringLiteral("je příští rok ");
inline const QString DateFuture = QStringLiteral("je budoucnoct");

// Logical connectives.
inline const QString And = QStringLiteral("a");
inline const QString Or = QStringLiteral("nebo");
inline const QString Not = QStringLiteral("ne");

// Blank tests and text operators.
inline const QString Blank = QStringLiteral("je prázdné");
// Blank and IsBlank hold identical text, so comparing the shown string cannot reveal which
// constant produced it.
inline const QString IsBlank = QStringLiteral("je prázdné");
inline const QString IsNotBlank = QStringLiteral("není prázdné");
inline const QString BeginsWith = QStringLiteral("začíná");
inline const QString NotBeginsWith = QStringLiteral("nezačíná");
inline const QString EndsWith = QStringLiteral("končí");
inline const QString NotEndsWith = QStringLiteral("nekončí");
inline const QString Contains = QStringLiteral("obsahuje");
inline const QString NotContains = QStringLiteral("neobsahuje");

// --- Texts of our own.
inline const QString SummarySum = QStringLiteral("Sum - součet");
// Uses the same English-hyphen-Czech form as SummaryCount and SummaryAverage above.
inline const QString SummaryMin = QStringLiteral("Min - minimum");
inline const QString SummaryMax = QStringLiteral("Max - maximum");
inline const QString FilterAll = QStringLiteral("(Vše)");
inline const QString FilterDialogTitle = QStringLiteral("Vlastní filtr");
// %1 stands for the column inside Czech low-high quotation marks, which stay part of the template.
inline const QString FilterDialogPrompt = QStringLiteral("Zobrazit řádky, kde sloupec „%1“:");
inline const QString FilterInHint = QStringLiteral("hodnoty oddělte středníkem");
inline const QString FilterSwitch = QStringLiteral("Filtr zapnut");
inline const QString FilterClear = QStringLiteral("Zrušit filtr");
inline const QString ExpandAll = QStringLiteral("Rozbalit vše");
inline const QString CollapseAll = QStringLiteral("Sbalit vše");
// A single placeholder; whatever number is passed to arg appears after the word.
inline const QString GroupCount = QStringLiteral("počet %1");
inline const QString Yes = QStringLiteral("ano");
inline const QString No = QStringLiteral("ne");
inline const QString Ok = QStringLiteral("OK");
inline const QString Cancel = QStringLiteral("Zrušit");
inline const QString ExportSheet = QStringLiteral("Export");
// %1 takes the rejected value and %2 the column. QString::arg fills the lowest-numbered marker
// first, so the value must be passed in the first call.
inline const QString InvalidFilterValue = QStringLiteral("Hodnota „%1“ není platná pro sloupec „%2“.");
inline const QString SearchPrefix = QStringLiteral("Hledat: %1");
// %1 takes the number of values shown. When GridSummaries::distinctValues sets cut, it has already
// trimmed its result to exactly limit values, so that limit is the count shown.
inline const QString FilterListCut =
    QStringLiteral("Zobrazeno jen prvních %1 hodnot. Další hodnoty vyberete přes „Upravit ...“.");
// What a footer cell puts before its summary ("Součet: 12 345,6").
inline const QString SummaryLabel = QStringLiteral("%1: %2");
// These footer labels carry no English part, unlike SummarySum and its neighbours. Each goes into
// the %1 of SummaryLabel.
inline const QString LabelCount = QStringLiteral("Počet");
inline const QString LabelSum = QStringLiteral("Součet");
inline const QString LabelAverage = QStringLiteral("Průměr");
inline const QString LabelMin = QStringLiteral("Min");
inline const QString LabelMax = QStringLiteral("Max");
// Has no trailing blank, unlike RemoveFromGrouping in the fixed table.
inline const QString ClearGrouping = QStringLiteral("Zrušit seskupení");

} // namespace lerk::GridTexts
