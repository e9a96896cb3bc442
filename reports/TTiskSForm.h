#pragma once

#include "ReportChoiceDialog.h"

#include <memory>

class QComboBox;

namespace lerk {

class Table;

// The road reports T2 to T4 (by the main window's ListMode): the road is chosen from the designations
// of the sections (PARAM.SilniceP); T3 and T4 ask for the defect types first.
class TTiskSForm : public ReportChoiceDialog
{
    Q_OBJECT
public:
    explicit TTiskSForm(THlavniForm &main);
    ~TTiskSForm() override;

    bool BitBtn2Click() override;

    // Each designation of the sections once, in order; what the chooser lists.
    static QStringList roadDesignations(Table &sections);

    QComboBox *cxDBLookupComboBox1 = nullptr;

protected:
    void commitChooser() override;

private:
    // The sections read for the list, apart from the shared section tables and their filters; open
    // while the dialog lives.
    std::unique_ptr<Table> Query1;
};

} // namespace lerk
