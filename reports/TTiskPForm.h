#pragma once

#include "ReportChoiceDialog.h"

namespace lerk {

class LookupCombo;

// The district report T1: the district is chosen from the districts (PARAM.OkruhP) and its defects not
// yet removed are printed, within the user's record filter.
class TTiskPForm : public ReportChoiceDialog
{
    Q_OBJECT
public:
    explicit TTiskPForm(THlavniForm &main);
    ~TTiskPForm() override;

    bool BitBtn2Click() override;

    LookupCombo *cxDBLookupComboBox1 = nullptr;

protected:
    void commitChooser() override;
};

} // namespace lerk
