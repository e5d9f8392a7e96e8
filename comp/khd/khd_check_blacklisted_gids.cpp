// No placed atom and no routing node of the design may use what the die
// declares unusable.
#include "chipstate/chipstate.h"
#include "graphexclusions/graphexclusions.h"
#include "khd_check_design_sys.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "partloader/partloader.h"
#include "routinggraph/routinggraph.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr MSG_D_LEVEL s_level = static_cast<MSG_D_LEVEL>(2);
}

// Makes two passes that end differently. The atom pass returns false at the first listed atom, and
// the routing pass is then not reached. The routing pass goes through the whole table, prints one
// message per listed node and answers at the end. Both pointers must be non-null, since they are
// dereferenced after the two guards.
bool check_no_blacklisted_gids(const CDB_RE_ROUTING *routing, const DYGR_BLACKLISTING *blacklisting)
{
    if (routing == nullptr)
        MSG_INTERNAL_ERROR::report("routing", "KHD", __FILE__, __LINE__);
    if (blacklisting == nullptr)
        MSG_INTERNAL_ERROR::report("blacklisting", "KHD", __FILE__, __LINE__);

    const KHD_DESIGN &design = KHD_ROOT::get().get_design("");
    for (const CDB_ATOM_NODE *atom : design.get_top_partition().get_netlist().cnodes(CDB_TRAVERSE::FLATTEN))
    {
        // Unplaced atoms (-1) and indexes off the die are never listed.
        if (blacklisting->is_location_blacklisted(atom->get_location_index()))
        {
            khd_print_debug(s_level,
                            "The atom '%s' with location index '%u' has been black-listed and should not be used.",
                            atom->get_hpath().c_str(), static_cast<unsigned>(atom->get_location_index()));
            return false;
        }
    }

    // The routing pass: every routing node whose id word is a gid (negative,
    // not the no-id -1), in table order; all are reported.
    bool ok = true;
    const CDB_RE_ROUTING::TREE &tree = routing->tree();
    for (int n = 0; n < tree.size(); ++n)
    {
        // The loop index counts table slots, so a slot that is not live is passed over before its
        // value is read.
        if (!tree.is_live(n))
            continue;
        const int value = tree.value(n);
        if (value >= 0 || value == -1)
            continue;
        // The cast keeps the bit pattern, which turns the signed id word back into the unsigned
        // gid: a value of -2 becomes 4294967294.
        const uint32_t gid = static_cast<uint32_t>(value);
        if (blacklisting->is_gid_blacklisted(gid))
        {
            khd_print_debug(s_level, "The routing node with global ID '%u' has been black-listed and should not be used.",
                            gid);
            ok = false;
        }
    }
    return ok;
}

namespace KHD_CHECK_DESIGN
{
// Turns a false answer of check_no_blacklisted_gids into an internal error. Each link from the
// current device down to its die data is tested before the next one is followed, so a null is
// reported under its own name.
void check_design_for_blacklisted_gids(const KHD_DESIGN &design)
{
    if (!cfg_is_on("khd_check_no_blacklisted_gids", true))
        return;
    DEV_DEVICE *dev_device = DMGR_UTILITY::get_current_device();
    if (dev_device == nullptr)
        MSG_INTERNAL_ERROR::report("dev_device", "KHD", __FILE__, __LINE__);
    DEV_DIE_INFO *di = dev_device->get_die_info();
    if (di == nullptr)
        MSG_INTERNAL_ERROR::report("di", "KHD", __FILE__, __LINE__);
    DYGR_DIE_INFO *dy = di->get_dygr_die_info();
    if (dy == nullptr)
        MSG_INTERNAL_ERROR::report("dy", "KHD", __FILE__, __LINE__);
    // Has to come before get_blacklisting is called below, because the check reads what is set up
    // here.
    DYGR_BLACKLISTING_LOADER::setup_blacklisting(dy);
    const KHD_STATE &flat = design.get_flat_state();
    if (!flat.has_chip_db())
        MSG_INTERNAL_ERROR::report("chip_db", "KHD", __FILE__, __LINE__);
    // get_routing is called on a non-const chip entry, hence the const_cast; the routing is then
    // held through a const pointer and only read.
    const CDB_RE_ROUTING *routing = const_cast<CDB_CHIP_DB_ENTRY *>(flat.get_chip_db())->get_routing();
    if (!check_no_blacklisted_gids(routing, dy->get_blacklisting()))
        MSG_INTERNAL_ERROR::report("Blacklisted GIDs have been used. Check the debug messages to get the offending IDs",
                                   "KHD", __FILE__, __LINE__);
}
} // namespace KHD_CHECK_DESIGN
