// Iteration and predecessor queries over the stored states of a block.
#include <cstdlib>

#include "modelstore/modelstore.h"

namespace
{
// The iteration as a number; -1 for a name that is not one.
int iteration_number(const std::string &text)
{
    // At most nine digits pass, so atoi cannot overflow an int.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return -1;
    return std::atoi(text.c_str());
}
} // namespace

int KDB_SERVICE::get_latest_iteration(const KDB_PATH &path) const
{
    if (path.get_snapshot().empty())
        return -1;
    // Mode 3 fills in vendor, library and version but leaves the iteration open, so every
    // iteration gets listed.
    KDB_PATH probe = complete_path(path, 3);
    probe.set_iteration("");
    probe.set_model_name("");
    int latest = -1;
    for (const KDB_PATH &state : list_states(probe))
    {
        // list_states treats an empty component as open, so this keeps out states of other blocks.
        if (state.get_vlnv() == probe.get_vlnv() && state.get_snapshot() == probe.get_snapshot())
        {
            const int it = iteration_number(state.get_iteration());
            // Compared as numbers, so 10 beats 9, which the sorted text order would not give.
            latest = it > latest ? it : latest;
        }
    }
    return latest;
}

KDB_PATH KDB_SERVICE::get_predecessor(const KDB_PATH &path, const std::string &snapshot) const
{
    KDB_PATH probe = path;
    probe.set_snapshot(snapshot);
    probe.set_iteration("");
    probe.set_model_name("");
    const int latest = get_latest_iteration(probe);
    // No numbered iteration is stored, so the answer is an empty path.
    if (latest < 0)
        return KDB_PATH();
    probe = complete_path(probe, 3);
    probe.set_iteration(std::to_string(latest));
    return probe;
}
