#pragma once

#include "CatalogueWindow.h"

namespace lerk {

class TDataModule1;

// The overview of defects across protocols and districts, in the variant the main window's ListMode
// names ("1" removed, "2" not removed, "3" all): the defects table in a grid with lookups, grouping
// and a count, printed as a defect list with the grid's own filter.
class TPZavadyForm : public CatalogueWindow
{
    Q_OBJECT
public:
    // listMode and userFilter: the variant and the user's record filter, which the print honours too.
    TPZavadyForm(TDataModule1 &dataModule, Ui &ui, TTiskFastForm *reports, QWidget *mainWindow,
                 const QString &listMode, const QString &userFilter);
    ~TPZavadyForm() override;

    // The window caption of a variant.
    static QString captionFor(const QString &listMode);

    // Print of "Tisk závad": stores the edit, then the defect list of the variant, the grid's filter and
    // the user's record filter, titled by the variant with the grid's filter readably. The overview's
    // own rows and filter stay as they are. False when nothing was printed.
    bool printOverview();

private:
    TDataModule1 &m_dm;
    Ui &m_ui;
    TTiskFastForm *m_tisk;
    QString m_listMode;
    QString m_userFilter;
};

// The open window, while it is open.
extern TPZavadyForm *PZavadyForm;

} // namespace lerk
