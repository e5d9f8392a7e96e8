// The demo's Tcl command: builds the design of the open project and shows its
// partition tree. Loading this library adds the command to the platform
// package's interpreters.
#include <tcl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_state_sys.h"
#include "kvstored_design.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "khd_partition_sys.h"
#include "instancetree/instancetree.h"
#include "khd_enum_sys.h"
#include "khd_root_sys.h"
#include "scriptbind/scriptbind.h"

namespace
{
// ::korvane::design_tree: creates the tools' design (the empty name) from the
// project's settings when it does not exist yet, finds its partitions, and
// answers one line per partition in tree order, indented by depth.
int design_tree_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const[])
{
    if (objc != 1)
        return stcl_error_msg_impl(interp, "wrong # args: should be \"::korvane::design_tree\"");
    KHD_ROOT &root = KHD_ROOT::get();
    if (root.get_kdb_service() == nullptr)
        return stcl_error_msg_impl(interp, "ERROR: You must open a project before you can use this command.");
    if (!root.has_design(std::string()))
    {
        KHD_DESIGN *design = root.create_design(std::string());
        if (!design->open_flat_block(std::string(), true) ||
            !design->discover_partitions(design->get_flat_state().get_hdb()))
        {
            root.destroy_design(std::string());
            return stcl_error_msg_impl(interp, "ERROR: The design could not be built from the project's settings.");
        }
    }
    KHD_DESIGN &design = root.get_design(std::string());
    Tcl_Obj *lines = Tcl_NewListObj(0, nullptr);
    for (const KHD_PARTITION &partition : design.get_top_partition().tree())
    {
        int depth = 0;
        for (const KHD_PARTITION *p = partition.get_parent(); p != nullptr; p = p->get_parent())
            ++depth;
        std::string line = std::string(2 * depth, ' ') + partition.get_partition_name() + " (" + partition.get_hpath() +
                           ", id " + std::to_string(partition.get_id()) + ")";
        if (partition.is_root_recompilable_partition())
            line += " reconfigurable";
        Tcl_ListObjAppendElement(interp, lines, Tcl_NewStringObj(line.c_str(), -1));
    }
    Tcl_SetObjResult(interp, lines);
    return TCL_OK;
}

// ::korvane::sdc_read_order: the SDC read order of the tools' design (built
// by design_tree), one line per file in order: its number, the file and the
// entity or instance it is bound to.
int sdc_read_order_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const[])
{
    if (objc != 1)
        return stcl_error_msg_impl(interp, "wrong # args: should be \"::korvane::sdc_read_order\"");
    KHD_ROOT &root = KHD_ROOT::get();
    if (root.get_kdb_service() == nullptr || !root.has_design(std::string()))
        return stcl_error_msg_impl(interp, "ERROR: Build the design with ::korvane::design_tree first.");
    std::vector<HDB_SDC_ORDER_ITEM> items =
        root.get_design(std::string()).get_flat_state().get_hdb().get_sdc_order_list();
    std::stable_sort(items.begin(), items.end(),
                     [](const HDB_SDC_ORDER_ITEM &a, const HDB_SDC_ORDER_ITEM &b) { return a.order < b.order; });
    Tcl_Obj *lines = Tcl_NewListObj(0, nullptr);
    for (const HDB_SDC_ORDER_ITEM &item : items)
    {
        std::string line = std::to_string(item.order) + " " + item.file;
        if (!item.entity.empty())
            line += " (entity " + item.entity + ")";
        if (!item.instance.empty())
            line += " (instance " + item.instance + ")";
        if (!item.library.empty())
            line += " (library " + item.library + ")";
        Tcl_ListObjAppendElement(interp, lines, Tcl_NewStringObj(line.c_str(), -1));
    }
    Tcl_SetObjResult(interp, lines);
    return TCL_OK;
}

// ::korvane::stored_design_load snapshot: writes the open project's design
// into its database as a compile would leave it (the sample's partitions,
// a few atoms each), loads it into a design of its own, and answers one line
// per partition with the snapshot it was loaded at.
int stored_design_load_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2)
        return stcl_error_msg_impl(interp, "wrong # args: should be \"::korvane::stored_design_load snapshot\"");
    KHD_ROOT &root = KHD_ROOT::get();
    KDB_SERVICE *kdb = root.get_kdb_service();
    if (kdb == nullptr)
        return stcl_error_msg_impl(interp, "ERROR: You must open a project before you can use this command.");
    const std::string snapshot_text = Tcl_GetString(objv[1]);
    const std::optional<KHD_SNAPSHOT> snapshot =
        snapshot_text.empty() ? std::nullopt : KHD_SNAPSHOT::parse_optional(snapshot_text);
    if (!snapshot || *snapshot == KHD_SNAPSHOT::NONE)
        return stcl_error_msg_impl(interp, ("ERROR: \"" + snapshot_text + "\" is no snapshot.").c_str());

    kvfixtures::STORED_DESIGN layout;
    layout.revision = root.get_revision_name();
    layout.design = layout.revision;
    layout.children = {{"u_core", "core"}, {"u_dyn", "dyn_region"}};
    layout.atoms = 12;
    layout.snapshots = {snapshot->c_str()};
    if (!kvfixtures::write_stored_design(*kdb, layout))
        return stcl_error_msg_impl(interp, "ERROR: The stored design could not be written.");

    const std::string name = "stored";
    if (root.has_design(name))
        root.destroy_design(name);
    KHD_DESIGN *design = root.create_design(name);
    if (!design->get_db_utils().load_design(*snapshot, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, {}))
    {
        root.destroy_design(name);
        return stcl_error_msg_impl(interp, "ERROR: The stored design could not be loaded.");
    }
    Tcl_Obj *lines = Tcl_NewListObj(0, nullptr);
    for (const KHD_PARTITION &partition : design->get_top_partition().tree())
    {
        const KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
        const std::string line = partition.get_partition_name() + " (" + partition.get_hpath() + ") at " +
                                 state->get_kdb_state()->get_path().get_snapshot() + ", " +
                                 std::to_string(partition.get_netlist().size()) + " atoms";
        Tcl_ListObjAppendElement(interp, lines, Tcl_NewStringObj(line.c_str(), -1));
    }
    root.destroy_design(name);
    Tcl_SetObjResult(interp, lines);
    return TCL_OK;
}

// One line per partition of the design: its name, path, the snapshot its
// state was loaded at and its atom count.
Tcl_Obj *partition_lines(Tcl_Interp *interp, KHD_DESIGN &design)
{
    Tcl_Obj *lines = Tcl_NewListObj(0, nullptr);
    for (const KHD_PARTITION &partition : design.get_top_partition().tree())
    {
        const KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
        const std::string line = partition.get_partition_name() + " (" + partition.get_hpath() + ") at " +
                                 state->get_kdb_state()->get_path().get_snapshot() + ", " +
                                 std::to_string(partition.get_netlist().size()) + " atoms";
        Tcl_ListObjAppendElement(interp, lines, Tcl_NewStringObj(line.c_str(), -1));
    }
    return lines;
}

// ::korvane::stored_design_commit snapshot: writes the open project's design
// into its database at the snapshot as stored_design_load does, loads it,
// commits it at the next snapshot, unloads it and loads what was committed;
// answers one line per partition of that last load. It replaces the tools'
// design (the empty name) by the loaded one and drops it at the end. The snapshot must have
// a next one that a fitter stage writes (synthesized to fastforward).
int stored_design_commit_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2)
        return stcl_error_msg_impl(interp, "wrong # args: should be \"::korvane::stored_design_commit snapshot\"");
    KHD_ROOT &root = KHD_ROOT::get();
    KDB_SERVICE *kdb = root.get_kdb_service();
    if (kdb == nullptr)
        return stcl_error_msg_impl(interp, "ERROR: You must open a project before you can use this command.");
    const std::string snapshot_text = Tcl_GetString(objv[1]);
    const std::optional<KHD_SNAPSHOT> snapshot =
        snapshot_text.empty() ? std::nullopt : KHD_SNAPSHOT::parse_optional(snapshot_text);
    if (!snapshot || *snapshot < KHD_SNAPSHOT::SYNTHESIZED || *snapshot > KHD_SNAPSHOT::FASTFORWARD)
        return stcl_error_msg_impl(
            interp, ("ERROR: \"" + snapshot_text + "\" is no snapshot a fitter stage follows.").c_str());
    const KHD_SNAPSHOT next(static_cast<KHD_SNAPSHOT::ENUM>(snapshot->to_int() + 1));

    kvfixtures::STORED_DESIGN layout;
    layout.revision = root.get_revision_name();
    layout.design = layout.revision;
    layout.children = {{"u_core", "core"}, {"u_dyn", "dyn_region"}};
    layout.atoms = 12;
    layout.snapshots = {snapshot->c_str()};
    if (!kvfixtures::write_stored_design(*kdb, layout))
        return stcl_error_msg_impl(interp, "ERROR: The stored design could not be written.");

    // The tools' design, under the empty name: the commit's routing split
    // works on that one.
    const std::string name;
    if (root.has_design(name))
        root.destroy_design(name);
    KHD_DESIGN *design = root.create_design(name);
    KHD_DATABASE_UTILS &db = design->get_db_utils();
    const char *failure = nullptr;
    if (!db.load_design(*snapshot, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, {}))
        failure = "ERROR: The stored design could not be loaded.";
    else
    {
        db.set_current_snapshot(next, false, false);
        if (!db.commit_design(false))
            failure = "ERROR: The design could not be committed.";
        db.unload_design();
        if (failure == nullptr && !db.load_design(next, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, {}))
            failure = "ERROR: The committed design could not be loaded.";
    }
    if (failure != nullptr)
    {
        root.destroy_design(name);
        return stcl_error_msg_impl(interp, failure);
    }
    Tcl_Obj *lines = partition_lines(interp, *design);
    root.destroy_design(name);
    Tcl_SetObjResult(interp, lines);
    return TCL_OK;
}

const STCL_CALLBACK k_commands[] = {
    {nullptr, "stored_design_commit", stored_design_commit_cmd},
    {nullptr, "design_tree", design_tree_cmd},
    {nullptr, "sdc_read_order", sdc_read_order_cmd},
    {nullptr, "stored_design_load", stored_design_load_cmd},
    {nullptr, nullptr, nullptr},
};
} // namespace

namespace
{
int kvdemo_tcl_setup(Tcl_Interp *interp)
{
    Tcl_Interp *saved = stcl_get_interpreter();
    stcl_set_interpreter(interp);
    stcl_begin_package_setup("::korvane", "1.0", "kvdemo", "kvdemo", false);
    const bool ok = stcl_register_callbacks(k_commands);
    stcl_end_package_setup();
    stcl_set_interpreter(saved);
    return ok ? TCL_OK : TCL_ERROR;
}

const bool s_tcl_setup_registered = [] {
    stcl_add_platform_command_setup(&kvdemo_tcl_setup);
    return true;
}();
} // namespace
