/*
 * Answers listing queries by walking the states that list_states finds below a path and gathering
 * paths in a std::set, which drops duplicates and returns them sorted. Block listings cut each
 * state's path; model listings read each state's model headers.
 */
#include "modelstore/kdb_listing.h"

#include <set>

std::vector<KDB_PATH> kdb_list_paths(const KDB_SERVICE &service, const KDB_PATH &below, int level)
{
    std::set<KDB_PATH> found;
    if (level < 0)
    {
        return {};
    }
    for (const KDB_PATH &state : service.list_states(below))
    {
        KDB_PATH cut;
        // Components after the level stay empty, so states differing only there merge into one
        // entry.
        for (int c = 0; c <= level && c < KDB_PATH::COMPONENT_COUNT; ++c)
        {
            const auto which = static_cast<KDB_PATH::NAMESPACE>(c);
            cut.set(which, state.get(which));
        }
        found.insert(cut);
    }
    return std::vector<KDB_PATH>(found.begin(), found.end());
}

std::string kdb_get_design_block_name(const KDB_SERVICE &service)
{
    return service.get_default_library();
}

std::vector<KDB_PATH> kdb_list_model_paths(const KDB_SERVICE &service, const KDB_PATH &below)
{
    std::set<KDB_PATH> found;
    for (const KDB_PATH &state : service.list_states(below))
    {
        for (const KDB_MODEL_HEADER &header : service.list_model_headers(state))
            found.insert(header.get_path());
    }
    return std::vector<KDB_PATH>(found.begin(), found.end());
}
