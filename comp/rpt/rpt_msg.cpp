/*
 * Expands the message catalogue into the factory functions that the header declares, and wraps one
 * of them under a fixed name.
 */
#include "rpt_msg.h"

#include "korvane_msg_catalogue.h"

// A nonzero SEVERITY_1 is passed as 1, zero as -1; the first letter of KIND picks the null form.
#define RPT_MSG(KIND, NAME, ID, SEVERITY_1, PARAMS, ARGS, TEXT)                                                   \
    MSG_##KIND *new_##NAME PARAMS                                                                                  \
    {                                                                                                              \
        return kv_msg_catalogue::build<MSG_##KIND, kv_msg_catalogue::NULL_FORM<#KIND[0]>::type>(                   \
            ID, SEVERITY_1 != 0 ? 1 : -1, TEXT "/" #NAME, std::forward_as_tuple ARGS);                            \
    }
#include "rpt_msg_catalogue.def"

MSG_W *rpt_make_seu_not_available_warning() { return new_WRPT_RPT_SEU_FIT_REPORT_NOT_AVAILABLE(); }
