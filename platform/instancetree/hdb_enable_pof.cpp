/*
 * Keeps an on/off switch as a named boolean option under id 0, where a missing option reads as on.
 */
#include "instancetree/hdb_enable_pof.h"

#include "instancetree/instancetree.h"

namespace
{
constexpr const char *k_enable_pof_name = "ENABLE_POF";
}

bool hdb_get_enable_pof(const HDB_NAMESPACE &ns)
{
    const HDB_OPTION *option = ns.find_single_option(0, k_enable_pof_name);
    return option == nullptr || option->get_bool_value();
}

void hdb_set_enable_pof(HDB_NAMESPACE &ns, bool on) { ns.set_bool_option(0, on, HDB_ASSIGNMENT_ORIGIN::OTHER, k_enable_pof_name); }
