/*
 * Reports a state as read-only as soon as one of its models is; a state without a model store or
 * without models is not.
 */
#include "khd_state_sys.h"
#include "khd_utils_sys.h"
#include "modelstore/modelstore.h"

namespace KHD_DATABASE_MODEL_UTILS
{
bool khd_is_state_read_only(const KHD_STATE &state)
{
    const KDB_STATE *kdb_state = state.get_kdb_state();
    if (kdb_state == nullptr)
        return false;
    for (const KDB_MODEL *model : kdb_state->get_models())
    {
        if (model->is_read_only())
            return true;
    }
    return false;
}
} // namespace KHD_DATABASE_MODEL_UTILS
