/*
 * Plans I/O pins over the netlist and pin grid held by the stage driver, and keeps its own
 * process-wide record of forced failures, plan calls and the loaded flag. The steps look up their
 * name among the forced failures and need a driver netlist; plan then gives free pins to unplaced
 * atoms and judges the outcome with the same check that callers can use. One mutex guards the
 * record, but not the netlist.
 */
#include "ioplanner/ioplanner.h"

#include <mutex>
#include <set>

#include "netlistcore/netlistcore.h"
#include "placeroute/fdrgn_engine.h"

namespace
{
struct PLANNER
{
    std::mutex mutex;
    std::set<std::string> failing;
    int plans = 0;
    bool loaded = false;
};

PLANNER &planner()
{
    static PLANNER s_planner;
    return s_planner;
}

bool fails(const char *step)
{
    PLANNER &p = planner();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.failing.count(step) != 0;
}

std::vector<CDB_ATOM_NODE *> io_atoms()
{
    std::vector<CDB_ATOM_NODE *> out;
    CDB_ATOM_NETLIST *netlist = fdrgn_get_netlist();
    if (netlist == nullptr)
        return out;
    for (CDB_ATOM_NODE *atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
    {
        if (atom->is_pin())
            out.push_back(atom);
    }
    return out;
}
} // namespace

bool PCC_PERIPH_FLOW::pre_plan_blueprint_flow()
{
    return !fails("pre_plan") && fdrgn_get_netlist() != nullptr;
}

void PCC_PERIPH_FLOW::plan(bool &planned, bool &placed)
{
    {
        // The lock ends with this block because fails() takes the same non-recursive mutex;
        // holding it on would deadlock. The call is counted and the placer marked loaded even when
        // the plan then fails.
        PLANNER &p = planner();
        std::lock_guard<std::mutex> lock(p.mutex);
        ++p.plans;
        p.loaded = true;
    }
    planned = false;
    placed = false;
    if (fails("plan") || fdrgn_get_netlist() == nullptr)
        return;
    planned = true;
    // The free pins are listed once, before an atom moves, and next walks that list, so no entry
    // is handed out twice. With PIN_1 taken by b, atom a gets PIN_2 and c gets PIN_3.
    std::vector<int32_t> free_pins = fdrgn_free_pin_sites();
    size_t next = 0;
    for (CDB_ATOM_NODE *atom : io_atoms())
    {
        if (fdrgn_is_pin_site(atom->get_location_index()))
            continue;
        // Out of pins: the atoms left over stay unplaced, so planned is true and placed false.
        if (next == free_pins.size())
            break;
        atom->set_location_index(free_pins[next++]);
    }
    placed = all_periphery_atoms_are_placed();
}

bool PCC_PERIPH_FLOW::blueprint_init()
{
    return !fails("blueprint_init") && fdrgn_get_netlist() != nullptr;
}

bool PCC_PERIPH_FLOW::all_periphery_atoms_are_placed()
{
    // Without I/O atoms the loop has nothing to refuse and the answer is true.
    for (const CDB_ATOM_NODE *atom : io_atoms())
    {
        if (!fdrgn_is_pin_site(atom->get_location_index()))
            return false;
    }
    return true;
}

void PCC_PERIPH_FLOW::set_step_failure(const std::string &step, bool fail)
{
    PLANNER &p = planner();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (fail)
        p.failing.insert(step);
    else
        p.failing.erase(step);
}

void PCC_PERIPH_FLOW::reset_for_test()
{
    PLANNER &p = planner();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.failing.clear();
    p.plans = 0;
    p.loaded = false;
}

bool PCC_PERIPH_FLOW::is_loaded()
{
    PLANNER &p = planner();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.loaded;
}

void PCC_PERIPH_FLOW::unload()
{
    PLANNER &p = planner();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.loaded = false;
}

int PCC_PERIPH_FLOW::plan_count()
{
    PLANNER &p = planner();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.plans;
}
