#pragma once
// The project's message suppressions: the revision's MESSAGE_DISABLE
// assignments switch individual message ids off.
#include "korvane_export.h"
#include "noticeboard/noticeboard.h"

class KCU_API KCU_MSG_SUPPRESSION_LOOKUP : public MSG_SUPPRESSION_LOOKUP
{
public:
    ~KCU_MSG_SUPPRESSION_LOOKUP() override;
    // Through the current facade's revision section while the name manager
    // has a current action point; otherwise through the settings manager's
    // global assignments of the open project.
    bool lookup(uint32_t id) const override;

    // The process's one lookup, built at load.
    static const KCU_MSG_SUPPRESSION_LOOKUP &get();
};
