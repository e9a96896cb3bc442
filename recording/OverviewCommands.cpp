#include "OverviewCommands.h"

#include "ReportFilters.h"
#include "TDataModule1.h"
#include "THlavniForm.h"
#include "TPZavadyForm.h"

#include <memory>

namespace lerk {

namespace {

// The defects table as the overview found it, put back however the overview ends.
class TableState
{
public:
    explicit TableState(Table &table)
        : m_table(table), m_filter(table.filter()), m_filtered(table.isFiltered()), m_open(table.isActive())
    {}
    ~TableState()
    {
        try {
            m_table.close();
            m_table.setFiltered(false);
            m_table.setFilter(m_filter);
            m_table.setFiltered(m_filtered);
            if (m_open)
                m_table.open();
        } catch (...) {
            // What was there before could be set before; a failure to reopen shows at the next use.
        }
    }

private:
    Table &m_table;
    QString m_filter;
    bool m_filtered;
    bool m_open;
};

} // namespace

void openOverview(THlavniForm &main, const QString &listMode)
{
    TDataModule1 *dm = main.dataModule();
    if (!dm)
        return;
    main.ListMode = listMode;
    // Built first: a user filter the engine cannot read stops the command before anything changes.
    const FilterExpr filter = ReportFilters::overviewTableFilter(listMode, main.UserFilter);
    Table &defects = dm->ZavadyTable;
    defects.checkBrowseMode();
    TableState restore(defects);
    defects.close();
    defects.setFiltered(false);
    defects.setFilter(filter.toText());
    defects.setFiltered(!filter.isEmpty());
    defects.open();

    auto window =
        std::make_unique<TPZavadyForm>(*dm, main.ui(), main.tiskFastForm(), &main, listMode, main.UserFilter);
    PZavadyForm = window.get();
    struct Reset
    {
        ~Reset() { PZavadyForm = nullptr; }
    } reset;
    main.runModal(*window);
}

void registerOverviewWindows(THlavniForm &main)
{
    const struct
    {
        const char *item;
        const char *mode;
    } items[] = {{"ZvadyOdstrann1", "1"}, {"ZvadyNeodstrann1", "2"}, {"ZvadyCelkem1", "3"}};
    for (const auto &i : items) {
        const QString mode = QString::fromLatin1(i.mode);
        main.setCommandWindow(QString::fromLatin1(i.item), [&main, mode] { openOverview(main, mode); });
    }
}

} // namespace lerk
