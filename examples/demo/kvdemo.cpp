// The demo's Tcl command: builds the design of the open project and shows its
// partition tree. Loading this library adds the command to the platform
// package's interpreters.
#include <tcl.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "asm_asmre_dumper.h"
#include "asm_dbh_utilities.h"
#include "asm_option2.h"
#include "asm_option2_pr.h"
#include "asm_root.h"
#include "bitfieldmodel/bitfieldmodel.h"
#include "bitgenerator/bitgenerator.h"
#include "bitsettings/bitsettings.pb.h"
#include "blocksettings/blocksettings.h"
#include "blockgraph/blockgraph.h"
#include "blockgraph/blockgraph_json.h"
#include "bsgi_atom_importer.h"
#include "bsgi_cdb_block_mapper.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_dev_data.h"
#include "bsgi_dygr_proxy.h"
#include "bsgi_fcd_importer.h"
#include "bsgi_fcl_processor.h"
#include "bsgi_flow_tracker.h"
#include "bsgi_ip_flow_manager.h"
#include "bsgi_netlist_optimization.h"
#include "bsgi_routing_fcl_importer.h"
#include "bsgi_routing_importer.h"
#include "bsgi_routing_processor.h"
#include "graphemulator/graphemulator.h"
#include "bsgi_tie_off.h"
#include "bsgi_u2b2_portmap.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_state_sys.h"
#include "kvtool_frame.h"
#include "kvstored_design.h"
#include "modelstore/kdb_container.h"
#include "modelstore/kdb_directory_model.h"
#include "modelstore/kdb_listing.h"
#include "modelstore/kdb_locks.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_text.h"
#include "placeroute/fdrgn_engine.h"
#include "khd_partition_sys.h"
#include "atomutils/atomutils_names.h"
#include "instancetree/hdb_name_mgr.h"
#include "instancetree/instancetree.h"
#include "kcu_facade_util.h"
#include "journalstore/journalstore.h"
#include "khd_enum_sys.h"
#include "khd_export_import.h"
#include "khd_root_sys.h"
#include "partcatalog/dev_device.h"
#include "partcatalog/partcatalog.h"
#include "partloader/partloader.h"
#include "kcu_reporting_sys.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"
#include "reportstore/rdb_report_gen.h"
#include "reportstore/rdb_table.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/gen_data_paths.h"
#include "runtimeinfo/runtimeinfo.h"
#include "socdata/socdata.pb.h"
#include "synthnetlist/synthnetlist.h"
#include "scriptbind/scriptbind.h"
#include "settingsbook/settingsbook.h"
#include "workspacectl/workspacectl.h"

namespace
{
// The bounds of the files the demo reads: the netlist a script names, the
// dumps it reads back, and their lines.
constexpr uint64_t k_demo_file_limit = uint64_t{64} << 20;
constexpr size_t k_demo_line_limit = size_t{1} << 16;

// The sample's design as a compile leaves it in the database: its two child
// partitions, the atoms spread over the partitions, at the one snapshot. Its
// entities as synthesis records them: the settings bind constraints to
// "core_unit" and name no entity for u_dyn.
kvfixtures::STORED_DESIGN sample_layout(const std::string &revision, int atoms, const std::string &snapshot)
{
    kvfixtures::STORED_DESIGN layout;
    layout.revision = revision;
    layout.design = revision;
    layout.children = {{"u_core", "core"}, {"u_dyn", "dyn_region"}};
    layout.top_entity = "sample";
    layout.child_entities = {"core_unit"};
    layout.atoms = atoms;
    layout.snapshots = {snapshot};
    // The compile's device-wide configuration: reset and output-enable pins
    // off, INIT_DONE on, the CRC check on with the device's divisor, the
    // nCEO pin unreserved and unused pins as inputs with weak pull-ups; a
    // 0.90 V core from -40 to 100 degrees.
    layout.chip_device_options = {{774, 0}, {775, 0}, {777, 1}, {757, 1}, {800, 1},
                                  {1117, 1}, {801, -1}, {719, 5}, {776, 4}};
    layout.core_mv = 900;
    layout.min_tj = -40;
    layout.max_tj = 100;
    return layout;
}

// Why nothing was stored when the database's write lock was refused (the
// lock posted its error): the lock file.
std::string lock_refused(const KDB_WRITE_LOCK &write_lock)
{
    return write_lock.get_path() + ": the database's write lock was refused";
}

// Writes the design into the project database as one step under the
// database's write lock, as synthesis stores its snapshot: another run's
// saves of the same states wait for it (each save takes the lock again).
// False when the lock is refused (its error is posted) or a state is not
// saved, unwritten then "<file>: <reason>".
bool store_sample_design(KDB_SERVICE &kdb, const kvfixtures::STORED_DESIGN &layout, std::string &unwritten)
{
    const KDB_WRITE_LOCK write_lock(kdb.get_folder());
    if (!write_lock.is_held())
    {
        unwritten = lock_refused(write_lock);
        return false;
    }
    return kvfixtures::write_stored_design(kdb, layout, &unwritten);
}

// Every command opens alike: a wrong argument count is its error, worded as
// Tcl's own, and a command on the project's database needs an open project.
const char *const k_no_project = "ERROR: You must open a project before you can use this command.";

int wrong_args(Tcl_Interp *interp, const std::string &usage)
{
    return stcl_error_msg_impl(interp, ("wrong # args: should be \"" + usage + "\"").c_str());
}

// The open project's database; null, with the command's error set, when the
// arguments are wrong (args_ok false: usage says what they should be) or no
// project is open.
KDB_SERVICE *open_command(Tcl_Interp *interp, bool args_ok, const std::string &usage)
{
    if (!args_ok)
    {
        wrong_args(interp, usage);
        return nullptr;
    }
    KDB_SERVICE *kdb = KHD_ROOT::get().get_kdb_service();
    if (kdb == nullptr)
        stcl_error_msg_impl(interp, k_no_project);
    return kdb;
}

// The tools' design (the empty name): the one a fitter run loaded, else one
// built from the project's settings for the length of one command, so that no
// design stays filed under the fitter's name before create_fitter_netlist.
class TOOLS_DESIGN
{
public:
    ~TOOLS_DESIGN()
    {
        if (m_made)
            KHD_ROOT::get().destroy_design(std::string());
    }
    // Null, with the reason in the result, when it cannot be built.
    KHD_DESIGN *get(Tcl_Interp *interp)
    {
        KHD_ROOT &root = KHD_ROOT::get();
        if (root.get_kdb_service() == nullptr)
        {
            stcl_error_msg_impl(interp, k_no_project);
            return nullptr;
        }
        if (root.has_design(std::string()))
            return &root.get_design(std::string());
        KHD_DESIGN *design = root.create_design(std::string());
        m_made = true;
        if (!design->open_flat_block(std::string(), true) ||
            !design->discover_partitions(design->get_flat_state().get_hdb()))
        {
            stcl_error_msg_impl(interp, "ERROR: The design could not be built from the project's settings.");
            return nullptr;
        }
        return design;
    }

private:
    bool m_made = false;
};

// ::korvane::design_tree: the partitions of the tools' design, one line per
// partition in tree order, indented by depth.
int design_tree_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const[])
{
    if (objc != 1)
        return wrong_args(interp, "::korvane::design_tree");
    TOOLS_DESIGN tools;
    KHD_DESIGN *found = tools.get(interp);
    if (found == nullptr)
        return TCL_ERROR;
    KHD_DESIGN &design = *found;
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

// ::korvane::sdc_read_order: the SDC read order of the tools' design, one
// line per file in order: its number, the file and the entity or instance it
// is bound to.
int sdc_read_order_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const[])
{
    if (objc != 1)
        return wrong_args(interp, "::korvane::sdc_read_order");
    TOOLS_DESIGN tools;
    KHD_DESIGN *design = tools.get(interp);
    if (design == nullptr)
        return TCL_ERROR;
    std::vector<HDB_SDC_ORDER_ITEM> items = design->get_flat_state().get_hdb().get_sdc_order_list();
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

// The error of a stored design the store could not write, with the file
// and the store's reason (write_stored_design's failure).
int stored_design_not_written(Tcl_Interp *interp, const std::string &unwritten)
{
    return stcl_error_msg_impl(interp, ("ERROR: The stored design could not be written: " + unwritten).c_str());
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

// ::korvane::stored_design_load snapshot: writes the open project's design
// into its database as a compile would leave it (the sample's partitions,
// a few atoms each), loads it into a design of its own, and answers one line
// per partition with the snapshot it was loaded at.
int stored_design_load_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    KDB_SERVICE *kdb = open_command(interp, objc == 2, "::korvane::stored_design_load snapshot");
    if (kdb == nullptr)
        return TCL_ERROR;
    KHD_ROOT &root = KHD_ROOT::get();
    const std::string snapshot_text = Tcl_GetString(objv[1]);
    const std::optional<KHD_SNAPSHOT> snapshot =
        snapshot_text.empty() ? std::nullopt : KHD_SNAPSHOT::parse_optional(snapshot_text);
    if (!snapshot || *snapshot == KHD_SNAPSHOT::NONE)
        return stcl_error_msg_impl(interp, ("ERROR: \"" + snapshot_text + "\" is no snapshot.").c_str());

    kvfixtures::STORED_DESIGN layout = sample_layout(root.get_revision_name(), 12, snapshot->c_str());
    std::string unwritten;
    if (!store_sample_design(*kdb, layout, unwritten))
        return stored_design_not_written(interp, unwritten);

    const std::string name = "stored";
    if (root.has_design(name))
        root.destroy_design(name);
    KHD_DESIGN *design = root.create_design(name);
    if (!design->get_db_utils().load_design(*snapshot, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, {}))
    {
        root.destroy_design(name);
        return stcl_error_msg_impl(interp, "ERROR: The stored design could not be loaded.");
    }
    Tcl_Obj *lines = partition_lines(interp, *design);
    root.destroy_design(name);
    Tcl_SetObjResult(interp, lines);
    return TCL_OK;
}

// ::korvane::stored_design_commit snapshot: writes the open project's design
// into its database at the snapshot as stored_design_load does, loads it,
// commits it at the next snapshot, unloads it and loads what was committed;
// answers one line per partition of that last load. It replaces the tools'
// design (the empty name) by the loaded one and drops it at the end. The snapshot must have
// a next one that a fitter stage writes (synthesized to fastforward).
int stored_design_commit_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    KDB_SERVICE *kdb = open_command(interp, objc == 2, "::korvane::stored_design_commit snapshot");
    if (kdb == nullptr)
        return TCL_ERROR;
    KHD_ROOT &root = KHD_ROOT::get();
    const std::string snapshot_text = Tcl_GetString(objv[1]);
    const std::optional<KHD_SNAPSHOT> snapshot =
        snapshot_text.empty() ? std::nullopt : KHD_SNAPSHOT::parse_optional(snapshot_text);
    if (!snapshot || *snapshot < KHD_SNAPSHOT::SYNTHESIZED || *snapshot > KHD_SNAPSHOT::FASTFORWARD)
        return stcl_error_msg_impl(
            interp, ("ERROR: \"" + snapshot_text + "\" is no snapshot a fitter stage follows.").c_str());
    const KHD_SNAPSHOT next(static_cast<KHD_SNAPSHOT::ENUM>(snapshot->to_int() + 1));

    kvfixtures::STORED_DESIGN layout = sample_layout(root.get_revision_name(), 12, snapshot->c_str());
    std::string unwritten;
    if (!store_sample_design(*kdb, layout, unwritten))
        return stored_design_not_written(interp, unwritten);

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
        if (!db.set_current_snapshot(next, false, false) || !db.commit_design(false))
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

// ::korvane::block_export partition folder: writes the open project's design
// into its database at final as stored_design_load does, loads it as the
// tools' design, exports the partition (by block name) with its IP-XACT
// project information into the folder and packs the written files into
// "<folder>/<partition>.kdb"; answers that archive's path. The design is
// dropped at the end.
int block_export_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    KDB_SERVICE *kdb = open_command(interp, objc == 3, "::korvane::block_export partition folder");
    if (kdb == nullptr)
        return TCL_ERROR;
    KHD_ROOT &root = KHD_ROOT::get();
    const std::string partition = Tcl_GetString(objv[1]);
    const std::string folder = Tcl_GetString(objv[2]);
    std::string unwritten;
    if (!store_sample_design(*kdb, sample_layout(root.get_revision_name(), 12, "final"), unwritten))
        return stored_design_not_written(interp, unwritten);
    // The synthesis library's handler of the netlist caches an export carries.
    if (!kdb->model_type_has_registered_handler(CDB_SIN_CACHE_KDB_MODEL::s_model_type_string))
        kdb->register_model_handler(std::make_unique<CDB_SIN_CACHE_MODEL_HANDLER>());
    const std::string name;
    if (root.has_design(name))
        root.destroy_design(name);
    KHD_DESIGN *design = root.create_design(name);
    std::list<FIO_PATH> written;
    const char *failure = nullptr;
    if (!design->get_db_utils().load_design(KHD_SNAPSHOT::FINALIZED, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, {}))
        failure = "ERROR: The stored design could not be loaded.";
    else
    {
        KHD_EXPORT_BLOCK_SETTING setting;
        setting.metadata_options = {"project_information"};
        if (!KHD_EXPORT_IMPORT::export_block(*design, folder, written, partition,
                                             KDB_VLNV("_null", "_null", "_kdb_root", "1.0"), setting))
            failure = "ERROR: The partition could not be exported.";
    }
    root.destroy_design(name);
    if (failure != nullptr)
        return stcl_error_msg_impl(interp, failure);
    std::vector<std::string> files;
    for (const FIO_PATH &file : written)
        files.push_back(file.fullpath());
    const std::string archive = folder + "/" + partition + ".kdb";
    std::error_code ec;
    KDB_WRITE_FAILURE not_written;
    if (!kdb_merge_containers(archive, files, ec, &not_written))
        return stcl_error_msg_impl(
            interp, ("ERROR: The archive could not be written: " + not_written.to_string(archive)).c_str());
    // The per-state files now live in the archive: remove them and the
    // folders they leave empty, so the output folder holds the archive alone.
    for (const std::string &file : files)
    {
        std::filesystem::path p(file);
        std::filesystem::remove(p, ec);
        for (p = p.parent_path(); !p.empty() && p != std::filesystem::path(folder) &&
                                  std::filesystem::is_empty(p, ec) && !ec;
             p = p.parent_path())
            std::filesystem::remove(p, ec);
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(archive.c_str(), -1));
    return TCL_OK;
}

// ::korvane::archive_members archive: the member paths of a partition
// database file, in stored order.
int archive_members_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2)
        return wrong_args(interp, "::korvane::archive_members archive");
    std::vector<KDB_CONTAINER_MEMBER> members;
    std::error_code ec;
    if (!kdb_read_container(Tcl_GetString(objv[1]), members, ec))
        return stcl_error_msg_impl(interp, ("ERROR: The archive cannot be read: " + ec.message()).c_str());
    Tcl_Obj *lines = Tcl_NewListObj(0, nullptr);
    for (const KDB_CONTAINER_MEMBER &member : members)
        Tcl_ListObjAppendElement(interp, lines, Tcl_NewStringObj(member.path.c_str(), -1));
    Tcl_SetObjResult(interp, lines);
    return TCL_OK;
}

// ::korvane::block_import archive block: writes the open project's design
// into its database at final as stored_design_load does (the first time), imports
// the archive's block in place of the block, loads the design at final and
// answers its partition lines, then "blocks:" with the stored block names
// and "<block>:" with that block's stored snapshots and iterations.
int block_import_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    KDB_SERVICE *kdb = open_command(interp, objc == 3, "::korvane::block_import archive block");
    if (kdb == nullptr)
        return TCL_ERROR;
    KHD_ROOT &root = KHD_ROOT::get();
    const std::string archive = Tcl_GetString(objv[1]);
    const std::string block = Tcl_GetString(objv[2]);
    const std::string revision = root.get_revision_name();
    {
        // The look and the store as one: another run's store comes wholly
        // before or after.
        const KDB_WRITE_LOCK write_lock(kdb->get_folder());
        if (!write_lock.is_held())
            return stored_design_not_written(interp, lock_refused(write_lock));
        std::string unwritten;
        if (kdb->list_states(KDB_PATH(kdb->get_vlnv(revision))).empty() &&
            !kvfixtures::write_stored_design(*kdb, sample_layout(revision, 12, "final"), &unwritten))
            return stored_design_not_written(interp, unwritten);
    }
    // The handlers an import needs, as the tool that imports registers them.
    if (!kdb->model_type_has_registered_handler(CDB_SGATE_RECONSTRUCT_ENTRY_KDB_MODEL::s_model_type_string))
        kdb->register_model_handler(std::make_unique<CDB_SGATE_RECONSTRUCT_ENTRY_MODEL_HANDLER>());
    if (!kdb->model_type_has_registered_handler(CDB_SGATE_RECONSTRUCT_HDB_INFO_KDB_MODEL::s_model_type_string))
        kdb->register_model_handler(std::make_unique<CDB_SGATE_RECONSTRUCT_HDB_INFO_MODEL_HANDLER>());
    std::list<KDB_PATH> imported;
    const KDB_PATH target(kdb->get_vlnv(block));
    if (!KHD_EXPORT_IMPORT::import_ip(kdb, archive, target.to_string(), imported, false, false))
        return stcl_error_msg_impl(interp, "ERROR: The block could not be imported.");
    const std::string name;
    if (root.has_design(name))
        root.destroy_design(name);
    KHD_DESIGN *design = root.create_design(name);
    if (!design->get_db_utils().load_design(KHD_SNAPSHOT::FINALIZED, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, {}))
    {
        root.destroy_design(name);
        return stcl_error_msg_impl(interp, "ERROR: The design could not be loaded after the import.");
    }
    Tcl_Obj *lines = partition_lines(interp, *design);
    root.destroy_design(name);
    std::string blocks = "blocks:";
    for (const KDB_PATH &path : kdb_list_paths(*kdb, KDB_PATH(), 2))
        blocks += " " + path.get(KDB_PATH::NAME);
    Tcl_ListObjAppendElement(interp, lines, Tcl_NewStringObj(blocks.c_str(), -1));
    std::string snapshots = block + ":";
    for (const KDB_PATH &path : kdb->list_states(target))
    {
        KDB_BASIC_STATE header;
        kdb->read_state_header(header, path);
        snapshots += " " + path.get_snapshot() + "/" + path.get_iteration() + (header.get_imported() ? " (imported)" : "");
    }
    Tcl_ListObjAppendElement(interp, lines, Tcl_NewStringObj(snapshots.c_str(), -1));
    Tcl_SetObjResult(interp, lines);
    return TCL_OK;
}

// ::korvane::fitter_placement: "<atom> <site>" for every placed atom of the
// fitter's netlist, by atom.
int fitter_placement_cmd(void *, Tcl_Interp *interp, int, Tcl_Obj *const[])
{
    Tcl_Obj *lines = Tcl_NewListObj(0, nullptr);
    for (const auto &[atom, site] : fdrgn_atom_locations())
        Tcl_ListObjAppendElement(interp, lines, Tcl_NewStringObj((atom + " " + site).c_str(), -1));
    Tcl_SetObjResult(interp, lines);
    return TCL_OK;
}

// ::korvane::fitter_routes: "<net> <length>" for every routed net, by net.
int fitter_routes_cmd(void *, Tcl_Interp *interp, int, Tcl_Obj *const[])
{
    Tcl_Obj *lines = Tcl_NewListObj(0, nullptr);
    for (const auto &[net, length] : fdrgn_route_lengths())
    {
        const std::string line = net + " " + std::to_string(length);
        Tcl_ListObjAppendElement(interp, lines, Tcl_NewStringObj(line.c_str(), -1));
    }
    Tcl_SetObjResult(interp, lines);
    return TCL_OK;
}

// ::korvane::fitter_networks: "<graph> <nodes>" for the BLC, CRF and FCD
// route-element networks of the last routing.
int fitter_networks_cmd(void *, Tcl_Interp *interp, int, Tcl_Obj *const[])
{
    Tcl_Obj *lines = Tcl_NewListObj(0, nullptr);
    const char *const names[] = {"BLC", "CRF", "FCD"};
    const std::vector<int> sizes = fdrgn_re_network_sizes();
    for (size_t i = 0; i < sizes.size() && i < 3; ++i)
    {
        const std::string line = std::string(names[i]) + " " + std::to_string(sizes[i]);
        Tcl_ListObjAppendElement(interp, lines, Tcl_NewStringObj(line.c_str(), -1));
    }
    Tcl_SetObjResult(interp, lines);
    return TCL_OK;
}

// ::korvane::dump_re_network: the routing-element dump of the design the
// fitter holds, in software coordinates without bits ({pre_asm mcfs}), as a
// developer would ask for it; answers the dump file's first lines (header
// and first records, at most the count given, 12 by default).
int dump_re_network_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    int count = 12;
    if (objc > 2 || (objc == 2 && (Tcl_GetIntFromObj(interp, objv[1], &count) != TCL_OK || count < 0)))
        return wrong_args(interp, "::korvane::dump_re_network ?lines?");
    // The fitter's compile (its facade's revision section) is the current
    // one of the name manager while the dump runs.
    HDB_NAME_MGR *names = HDB_NAME_MGR::get_current_manager();
    CMP_FACADE *facade = KCU_FACADE_UTIL::get_instance()->get_facade();
    HDB_NAMESPACE *section = facade != nullptr ? facade->get_revision_section() : nullptr;
    CDB_DB_ENTRIES *entries = section != nullptr ? CDB_CMP_ENTRY::get_db_entries_no_update(section) : nullptr;
    CDB_CHIP_DB_ENTRY *chip = entries != nullptr ? entries->get_chip_db_entry() : nullptr;
    // A chip entry whose chip has no name is dumped under the revision's
    // name, as the suite names a compile's chip.
    HDB_CHIP *const own_chip = chip != nullptr ? chip->get_chip() : nullptr;
    HDB_CHIP revision_chip;
    if (facade != nullptr)
        revision_chip.set_name_and_type(facade->get_revision_name(), 1);
    HDB_CHIP *hdb_chip = own_chip != nullptr && !own_chip->get_name().empty() ? own_chip
                         : facade != nullptr                                ? &revision_chip
                                                                            : nullptr;
    const char *missing = names == nullptr ? "name manager" : chip == nullptr ? "chip entry" : hdb_chip == nullptr ? "chip" : nullptr;
    if (missing != nullptr)
        return stcl_error_msg_impl(interp, (std::string("ERROR: No compiled design is held (no ") + missing + ").").c_str());
    chip->set_chip(hdb_chip);
    names->open_cap_inst(section);
    std::list<const char *> words{"pre_asm", "mcfs"};
    const bool dumped = asm_dump_re_network(&words);
    names->close_cap_inst();
    chip->set_chip(own_chip);
    // An earlier run's file at the name is no answer: the error names the file.
    if (!dumped)
        return stcl_error_msg_impl(interp, "ERROR: The dump file could not be written.");
    const std::string outdir = gen_get_project_output_directory();
    const FIO_PATH folder = outdir.empty() ? facade->get_project_directory() : FIO_PATH(outdir);
    const FIO_PATH file = folder / (hdb_chip->get_name() + ".asmre");
    FIO_INPUT_FILE in;
    if (!in.open(file.fullpath(), k_demo_file_limit))
        return stcl_error_msg_impl(interp, "ERROR: The dump file was not written.");
    std::vector<std::string> lines{file.filename()};
    std::string line;
    while (static_cast<int>(lines.size()) <= count && in.read_line(line, k_demo_line_limit))
        lines.push_back(line);
    if (in.status() != FIO_INPUT_FILE::OK)
        return stcl_error_msg_impl(interp, ("ERROR: " + in.error_text()).c_str());
    Tcl_Obj *answer = Tcl_NewListObj(0, nullptr);
    for (const std::string &l : lines)
        Tcl_ListObjAppendElement(interp, answer, Tcl_NewStringObj(l.c_str(), -1));
    Tcl_SetObjResult(interp, answer);
    return TCL_OK;
}

// A Tcl list of the lines.
Tcl_Obj *string_list(Tcl_Interp *interp, const std::vector<std::string> &lines)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (const std::string &line : lines)
        Tcl_ListObjAppendElement(interp, list, Tcl_NewStringObj(line.c_str(), -1));
    return list;
}

// ::korvane::block_import_summary <part>: the calling tool of the block
// import on the design the fitter holds: makes the part current (nothing is
// created when it is current already), attaches to the project's compiled
// design, tracks the default flows and answers the device and chip names,
// the flows with their types and each block (by uid) with its type, gid and
// port gids; then imports the atoms into a block netlist, answers its nodes
// and the atom-to-block dump, simplifies it, gives the pins their pad names
// and answers the pins; then releases the design.
void block_import_summary(const char *part, std::vector<std::string> &lines);

// The lines a call prints on standard output (the import's dumps print
// there), also when it fails; the failure's expression goes to error.
template <class F>
std::vector<std::string> printed_lines(F &&call, std::string &error)
{
    std::fflush(stdout);
    std::FILE *capture = std::tmpfile();
    const int saved = capture != nullptr ? dup(1) : -1;
    if (saved < 0)
    {
        if (capture != nullptr)
            std::fclose(capture);
        error = "standard output could not be captured";
        return {};
    }
    dup2(fileno(capture), 1);
    try
    {
        call();
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
    {
        error = e.expression;
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::vector<std::string> out;
    std::rewind(capture);
    std::string line;
    for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture))
    {
        if (c == '\n')
        {
            out.push_back(line);
            line.clear();
        }
        else
            line += static_cast<char>(c);
    }
    if (!line.empty())
        out.push_back(line);
    std::fclose(capture);
    return out;
}

std::string net_name_of(const BSG_NET *net) { return net != nullptr ? net->get_name() : std::string("-"); }

// The atom import's part of the summary.
void block_import_netlist_lines(std::vector<std::string> &lines)
{
    BSG_NETLIST netlist;
    bsgi_import_atom_netlist(&netlist);
    lines.push_back("netlist " + netlist.get_design_name() + ": " + std::to_string(netlist.get_nodes().size()) +
                    " nodes, " + std::to_string(netlist.get_pins().size()) + " pins, " +
                    std::to_string(netlist.get_net_names().size()) + " nets");
    for (const BSG_NODE *node : netlist.get_nodes())
        lines.push_back("node " + node->get_name() + " " + node->get_node_type() + " ports " +
                        std::to_string(node->get_ports().size()) + " connected " +
                        std::to_string(node->get_num_connected_ports()) + " location " +
                        (node->get_properties().has_string_key("location")
                             ? node->get_properties().get_string("location")
                             : std::string("-")));
    // The dump stops at the first atom without a block: the sample's first
    // atoms are a partition's boundary ports.
    std::string error;
    for (const std::string &line : printed_lines([] { bsgi_dump_atom_block_mappings(); }, error))
        lines.push_back(line);
    if (!error.empty())
        lines.push_back("dump stopped: " + error);
    bsgi_optimize_bsg_netlist(&netlist);
    bsgi_rename_pins_to_icd_names(&netlist);
    lines.push_back("after simplifying: " + std::to_string(netlist.get_nodes().size()) + " nodes, " +
                    std::to_string(netlist.get_pins().size()) + " pins");
    for (const BSG_PIN *pin : netlist.get_pins())
        lines.push_back("pin " + pin->get_full_name() + " " + BSG_END_POINT::direction_to_str(pin->get_direction()) +
                        " rtl_name " + pin->get_properties().get_string("rtl_name") + " net " +
                        net_name_of(pin->get_net()) + " bidir " + net_name_of(pin->get_bidir_net()));
}

// The route-element networks with the block ports at their nodes, and the
// port-map dump file (written in the working folder) by its first line and
// size.
void block_import_network_lines(std::vector<std::string> &lines)
{
    std::string error;
    for (const std::string &line : printed_lines([] { bsgi_dump_re_block_mappings(); }, error))
        lines.push_back(line);
    if (!error.empty())
        lines.push_back("network dump stopped: " + error);
    const char *const dump_file = "u2b2_top_level_port_map.txt";
    std::remove(dump_file);
    error.clear();
    printed_lines([] { bsgi_dump_u2b2_port_mapping(); }, error);
    FIO_INPUT_FILE dump;
    const bool opened = dump.open(dump_file, k_demo_file_limit);
    std::string first;
    size_t count = 0;
    for (std::string line; opened && dump.read_line(line, k_demo_line_limit); ++count)
    {
        if (count == 0)
            first = line;
    }
    const bool read = opened && dump.status() == FIO_INPUT_FILE::OK;
    lines.push_back(std::string("port map dump ") + dump_file + ": " +
                    (read ? "\"" + first + "\", " + std::to_string(count) + " lines" : std::string("unreadable")) +
                    (error.empty() ? "" : ", stopped: " + error));
}

int block_import_summary_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2)
        return wrong_args(interp, "::korvane::block_import_summary part");
    // The import's failures are internal errors; here they become the
    // command's error instead of ending the shell.
    MSG_INTERNAL_ERROR_TRAP trap;
    std::vector<std::string> lines;
    try
    {
        block_import_summary(Tcl_GetString(objv[1]), lines);
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
    {
        if (BSGI_COMPILER_PROXY::has_instance())
            delete BSGI_COMPILER_PROXY::get_instance();
        Tcl_SetObjResult(interp, Tcl_NewStringObj(("Internal Error: " + e.expression).c_str(), -1));
        return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, string_list(interp, lines));
    return TCL_OK;
}

void block_import_summary(const char *part, std::vector<std::string> &lines)
{
    const DEV_DEVICE *before = DMGR_UTILITY::get_current_device();
    bsgi_load_device(part);
    lines.push_back(std::string("device created: ") +
                    (DMGR_UTILITY::get_current_device() == before ? "no" : "yes"));
    bsgi_init_project();
    BSGI_COMPILER_PROXY *proxy = BSGI_COMPILER_PROXY::get_instance();
    BSGI_DEV_PROXY &device = BSGI_DEV_PROXY::get_instance();
    lines.push_back("device " + device.get_device_name());
    const std::string chip = proxy->get_chip_name();
    lines.push_back("chip " + (chip.empty() ? std::string("(made from the device name)") : chip));
    BSGI_FLOW_TRACKER &tracker = BSGI_FLOW_TRACKER::get_instance();
    tracker.reset();
    tracker.add_all_default_flows();
    const std::unique_ptr<std::set<std::string>> flows = tracker.get_all_flows();
    for (const std::string &flow : *flows)
        lines.push_back("flow " + flow + " " + tracker.get_flow_type(flow));
    std::set<std::string> uids;
    const DBCM_TREE *tree = BSGI_DBCM_PROXY::get_instance().m_dbcm_chip->get_device()->get_tree();
    for (int child : tree->get_children(0))
        uids.insert(tree->get_name(child).name());
    for (const std::string &uid : uids)
    {
        const BSGI_ICD_BLOCK_INSTANCE block(uid);
        const uint32_t gid = device.get_placement_proxy()->get_block_gid(uid);
        std::string line = "block " + uid + " " + block.get_block_type() + " gid " + bsgi_gid_to_text(gid);
        if (gid != DEV_ILLEGAL_GLOBAL_ID)
        {
            std::vector<uint32_t> ports;
            device.get_re_portmap_cache()->get_port_map(gid).get_port_gids(ports);
            line += " ports";
            for (uint32_t port : ports)
                line += " " + bsgi_gid_to_text(port);
        }
        lines.push_back(line);
    }
    // The ports the CRF tie-offs would tie on the sample's first I/O block.
    std::string crf_error;
    for (const std::string &line : printed_lines([] { bsgi_dump_crf_tie_offs("io_x1_y0"); }, crf_error))
        lines.push_back(line);
    if (!crf_error.empty())
        lines.push_back("CRF tie-off dump stopped: " + crf_error);
    block_import_netlist_lines(lines);
    block_import_network_lines(lines);
    tracker.reset();
    bsgi_unload_project();
}

// ::korvane::block_import_fcl <part> <fcl file> <uid>...: the FCL checks of
// a developer on the part's device: the whole file, then the listed blocks,
// then the FCL ports of the first listed block; answers the printed lines.
int block_import_fcl_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc < 4)
        return wrong_args(interp, "::korvane::block_import_fcl part fcl_file uid ?uid ...?");
    MSG_INTERNAL_ERROR_TRAP trap;
    const std::string part = Tcl_GetString(objv[1]);
    const std::string path = Tcl_GetString(objv[2]);
    BSGI_VALUE_LIST uids{path.c_str()};
    for (int i = 3; i < objc; ++i)
        uids.push_back(Tcl_GetString(objv[i]));
    const BSGI_VALUE_LIST first_block{path.c_str(), Tcl_GetString(objv[3])};
    std::string error;
    const std::vector<std::string> lines = printed_lines(
        [&] {
            bsgi_load_device(part.c_str());
            bsgi_check_connectivities(path.c_str());
            bsgi_check_block_type_connectivity(&uids);
            bsgi_dump_fcl_ports_on_single_block(&first_block);
        },
        error);
    if (!error.empty())
    {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(("Internal Error: " + error).c_str(), -1));
        return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, string_list(interp, lines));
    return TCL_OK;
}

// ---- The listed flows of the block import (bits mode)
//
// ::korvane::block_import_listed_flows <part> <folder> ?option value ...?:
// the calling tool's whole run of the bits-mode import on the design the
// fitter holds, in the import's call order: makes the part current,
// attaches to the compiled design, configures the flow tracker, imports the
// atoms into a block netlist and runs the listed flows on it (their trace);
// then the developer's looks at the result: the nodes per type and flow
// type, the routing graph around one port, whether one (tied-off) port is
// used, and one block's atoms written as JSON; then simplifies the netlist,
// gives its pins their pad names, writes it as JSON and releases the design.
// Options (each optional):
//   -bcm {type ...}        block types imported from their attributes; every
//                          other type reads its assembler bits
//   -bits {type ...}       block types imported whole with their bits
//   -instances {uid ...}   single blocks, of either flow type by their block
//                          type; a soc_sdm block among them enables the SDM
//   -dump_port <uid:port>  the port whose routing graph is dumped
//   -used_port {uid port}  the port asked whether it is used
//   -atom_block <uid>      the block whose atoms go to <folder>/<uid>_atoms.json
// The netlist goes to <folder>/block_netlist.json. Answers the lines.
struct LISTED_FLOWS_REQUEST
{
    std::string part;
    std::filesystem::path folder;
    std::vector<std::string> bcm_types;
    std::vector<std::string> bits_types;
    std::vector<std::string> instances;
    std::string dump_port;
    std::vector<std::string> used_port;
    std::string atom_block;
};

// The request's words that name model objects, checked once the part is
// current; an empty answer when all are known.
std::string listed_flows_unknown_names(const LISTED_FLOWS_REQUEST &request, const BSG_NETLIST *netlist)
{
    std::set<std::string> types;
    BSGI_DBCM_PROXY::get_instance().get_block_types(types);
    std::set<std::string> seen;
    for (const std::vector<std::string> *list : {&request.bcm_types, &request.bits_types})
    {
        for (const std::string &type : *list)
        {
            if (types.count(type) == 0)
                return "unknown block type \"" + type + "\"";
            if (!seen.insert(type).second)
                return "block type \"" + type + "\" given twice";
        }
    }
    std::vector<std::string> uids = request.instances;
    if (!request.atom_block.empty())
        uids.push_back(request.atom_block);
    const size_t colon = request.dump_port.find(':');
    if (!request.dump_port.empty())
    {
        if (colon == std::string::npos)
            return "port \"" + request.dump_port + "\" is not written <uid>:<port>";
        uids.push_back(request.dump_port.substr(0, colon));
    }
    for (const std::string &uid : uids)
    {
        if (!BSGI_ICD_BLOCK_INSTANCE(uid).exists_in_dbcm())
            return "unknown block uid \"" + uid + "\"";
    }
    // The atoms' file is named by the uid in the folder: a device's uid
    // that would name another folder is refused.
    if (request.atom_block.find_first_of("/\\") != std::string::npos ||
        request.atom_block.find("..") != std::string::npos)
        return "block uid \"" + request.atom_block + "\" is no plain file name";
    if (!request.dump_port.empty())
    {
        std::string name;
        std::vector<int> indices;
        std::string why;
        if (!bsgi_try_parse_port_name(request.dump_port.substr(colon + 1), name, indices, &why))
            return "malformed port \"" + request.dump_port + "\": " + why;
        try
        {
            if (BSGI_ICD_INSTANCE_PORT(request.dump_port).get_re_gid() == -1)
                return "block " + request.dump_port.substr(0, colon) + " has no port \"" +
                       request.dump_port.substr(colon + 1) + "\"";
        }
        catch (const MSG_INTERNAL_ERROR_EXCEPTION &)
        {
            return "malformed port \"" + request.dump_port + "\"";
        }
    }
    if (netlist != nullptr && !request.used_port.empty())
    {
        const BSG_NODE *node = netlist->lookup_node(request.used_port[0]);
        if (node == nullptr)
            return "block " + request.used_port[0] + " is not in the block netlist";
        if (node->lookup_full_port_string(request.used_port[1]) == nullptr)
            return "block " + request.used_port[0] + " has no port \"" + request.used_port[1] + "\"";
    }
    return std::string();
}

// A Tcl error thrown out of the run.
struct LISTED_FLOWS_ERROR
{
    std::string text;
};

void block_import_listed_flows(const LISTED_FLOWS_REQUEST &request, std::vector<std::string> &lines)
{
    bsgi_load_device(request.part.c_str());
    bsgi_init_project();
    std::string refused = listed_flows_unknown_names(request, nullptr);
    if (!refused.empty())
        throw LISTED_FLOWS_ERROR{refused};
    // The tracker: attribute types first, then every type added after the
    // switch reads bits; single blocks last.
    BSGI_FLOW_TRACKER &tracker = BSGI_FLOW_TRACKER::get_instance();
    tracker.reset();
    for (const std::string &type : request.bcm_types)
        tracker.add_flow(type);
    tracker.force_all_flows_to_bits();
    for (const std::string &type : request.bits_types)
        tracker.add_flow(type);
    for (const std::string &uid : request.instances)
    {
        if (BSGI_ICD_BLOCK_INSTANCE(uid).get_block_type() == "soc_sdm")
            tracker.enable_soc_sdm();
        tracker.add_flow("instance:" + uid);
    }
    const std::unique_ptr<std::set<std::string>> flows = tracker.get_all_flows();
    for (const std::string &flow : *flows)
        lines.push_back("flow " + flow + " " + tracker.get_flow_type(flow));
    for (const BSGI_ICD_BLOCK_INSTANCE &block : tracker.get_enabled_block_set())
        lines.push_back("enabled block " + block.get_uid());

    BSG_NETLIST netlist;
    bsgi_import_atom_netlist(&netlist);
    std::string error;
    lines.push_back("Listed flows:");
    for (const std::string &line : printed_lines([&] { bsgi_run_listed_flows(&netlist); }, error))
        lines.push_back("  " + line);
    if (!error.empty())
        throw LISTED_FLOWS_ERROR{"Internal Error: " + error};
    lines.push_back("netlist of design \"" + netlist.get_design_name() + "\" on device " +
                    netlist.get_device_name() + ": " + std::to_string(netlist.get_recipes().size()) + " recipes");

    // Nodes per type and flow type (an atom's node type has none).
    std::map<std::pair<std::string, std::string>, int> counts;
    for (const BSG_NODE *node : netlist.get_nodes())
    {
        const std::string &type = node->get_node_type();
        const BSG_PROPERTY_SET &flow_types = netlist.get_properties();
        ++counts[{type, flow_types.has_string_key(type) ? flow_types.get_string(type) : std::string("atom")}];
    }
    lines.push_back("Nodes per type and flow type:");
    for (const auto &[key, count] : counts)
        lines.push_back("  " + key.first + " " + key.second + " " + std::to_string(count));
    // The block nodes' parameters: bits, attributes, firmware bits.
    lines.push_back("Block parameters:");
    for (const BSG_NODE *node : netlist.get_nodes())
    {
        if (!netlist.get_properties().has_string_key(node->get_node_type()))
            continue;
        for (const BSG_NODE::PARAM &param : node->get_params())
            lines.push_back("  " + node->get_name() + " " + param.name + " = " + param.value +
                            (param.tag.empty() ? std::string() : " (" + param.tag + ")"));
    }

    refused = listed_flows_unknown_names(request, &netlist);
    if (!refused.empty())
        throw LISTED_FLOWS_ERROR{refused};
    if (!request.dump_port.empty())
    {
        lines.push_back("Connectivity of " + request.dump_port + ":");
        for (const std::string &line :
             printed_lines([&] { bsgi_dump_dygr_connectivity(request.dump_port); }, error))
            lines.push_back("  " + line);
        if (!error.empty())
            throw LISTED_FLOWS_ERROR{"Internal Error: " + error};
    }
    if (!request.used_port.empty())
    {
        const std::vector<const char *> words{request.used_port[0].c_str(), request.used_port[1].c_str()};
        bool used = false;
        lines.push_back("Port use:");
        for (const std::string &line :
             printed_lines([&] { used = bsgi_single_port_is_used(&words, &netlist); }, error))
            lines.push_back("  " + line);
        if (!error.empty())
            throw LISTED_FLOWS_ERROR{"Internal Error: " + error};
        lines.push_back(std::string("  used: ") + (used ? "yes" : "no"));
    }
    if (!request.atom_block.empty())
    {
        const std::filesystem::path file = request.folder / (request.atom_block + "_atoms.json");
        std::error_code removed;
        std::filesystem::remove(file, removed);
        const std::vector<const char *> uids{request.atom_block.c_str()};
        printed_lines([&] { bsgi_extract_cdb_atoms_to_json(&uids, false, file.string()); }, error);
        if (!error.empty())
            throw LISTED_FLOWS_ERROR{"Internal Error: " + error};
        std::string text;
        if (!fio_read_input_file(file.string(), k_demo_file_limit, text))
            throw LISTED_FLOWS_ERROR{"the atoms of " + request.atom_block + " were not written to " + file.string()};
        size_t atoms = 0;
        for (size_t at = text.find("\"id\":"); at != std::string::npos; at = text.find("\"id\":", at + 1))
            ++atoms;
        lines.push_back("atoms of " + request.atom_block + " written to " + file.filename().string() + ": " +
                        std::to_string(atoms) + " atoms");
    }

    bsgi_optimize_bsg_netlist(&netlist);
    bsgi_rename_pins_to_icd_names(&netlist);
    // Made whole, then written by the replacing writer: a file that cannot
    // be written keeps its old content and the error names it.
    const std::filesystem::path json = request.folder / "block_netlist.json";
    if (!kcu_write_output_file(json.string(), bsg_netlist_to_json_text(netlist)))
        throw LISTED_FLOWS_ERROR{"cannot write " + json.string()};
    lines.push_back("netlist written to " + json.filename().string() + ": " +
                    std::to_string(netlist.get_nodes().size()) + " nodes, " +
                    std::to_string(netlist.get_pins().size()) + " pins, " +
                    std::to_string(netlist.get_net_names().size()) + " nets");
    tracker.reset();
    bsgi_unload_project();
}

// The words of a Tcl list; false (with the error set) when it is none.
bool list_words(Tcl_Interp *interp, Tcl_Obj *list, std::vector<std::string> &words)
{
    int count = 0;
    Tcl_Obj **items = nullptr;
    if (Tcl_ListObjGetElements(interp, list, &count, &items) != TCL_OK)
        return false;
    words.clear();
    for (int i = 0; i < count; ++i)
        words.emplace_back(Tcl_GetString(items[i]));
    return true;
}

// Runs a block-import request: its lines are the command's result; the
// import's failures (internal errors among them) become the command's error
// instead of ending the shell, and leave no tracker or design proxy behind.
template <typename RUN>
int run_block_import(Tcl_Interp *interp, RUN run)
{
    MSG_INTERNAL_ERROR_TRAP trap;
    std::vector<std::string> lines;
    std::string failure;
    try
    {
        run(lines);
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
    {
        failure = "Internal Error: " + e.expression;
    }
    catch (const LISTED_FLOWS_ERROR &e)
    {
        failure = e.text;
    }
    catch (const std::exception &e)
    {
        failure = std::string("block import failed: ") + e.what();
    }
    if (!failure.empty())
    {
        BSGI_FLOW_TRACKER::get_instance().reset();
        if (BSGI_COMPILER_PROXY::has_instance())
            delete BSGI_COMPILER_PROXY::get_instance();
        Tcl_SetObjResult(interp, Tcl_NewStringObj(failure.c_str(), -1));
        return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, string_list(interp, lines));
    return TCL_OK;
}

int block_import_listed_flows_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc < 3 || objc % 2 != 1)
        return wrong_args(interp, "::korvane::block_import_listed_flows part folder ?option value ...?");
    LISTED_FLOWS_REQUEST request;
    request.part = Tcl_GetString(objv[1]);
    request.folder = Tcl_GetString(objv[2]);
    std::error_code ec;
    if (!std::filesystem::is_directory(request.folder, ec))
    {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(("no folder \"" + request.folder.string() + "\"").c_str(), -1));
        return TCL_ERROR;
    }
    static const char *const options[] = {"-bcm", "-bits", "-instances", "-dump_port", "-used_port", "-atom_block",
                                          nullptr};
    for (int i = 3; i < objc; i += 2)
    {
        int option = 0;
        if (Tcl_GetIndexFromObj(interp, objv[i], options, "option", 0, &option) != TCL_OK)
            return TCL_ERROR;
        bool ok = true;
        switch (option)
        {
        case 0: ok = list_words(interp, objv[i + 1], request.bcm_types); break;
        case 1: ok = list_words(interp, objv[i + 1], request.bits_types); break;
        case 2: ok = list_words(interp, objv[i + 1], request.instances); break;
        case 3: request.dump_port = Tcl_GetString(objv[i + 1]); break;
        case 4:
            ok = list_words(interp, objv[i + 1], request.used_port);
            if (ok && request.used_port.size() != 2)
            {
                Tcl_SetObjResult(interp, Tcl_NewStringObj("-used_port takes {uid port}", -1));
                ok = false;
            }
            break;
        default: request.atom_block = Tcl_GetString(objv[i + 1]); break;
        }
        if (!ok)
            return TCL_ERROR;
    }
    return run_block_import(interp, [&](std::vector<std::string> &lines) { block_import_listed_flows(request, lines); });
}
// ---- end of the listed flows

// ---- The block import in routing mode
//
// ::korvane::block_import_routing <part> ?-instances {uid ...}?
//     ?-borrowed {{borrower_uid borrower_port lender_uid lender_port} ...}?:
// the routing-mode import of the design the fitter holds: makes the part
// current and attaches to the design, writes the device's borrowed-bit-nets
// file (write_to_file) where the routing FCL pass reads it (below the data
// root's unshipped folder, which the caller points at a copy it owns), gives
// the tracker the single blocks, imports the atoms, runs the listed flows
// in routing mode (their trace: the routing recipe, the blocks' recipes and
// the borrowed-bit nets) and then the routing clean-up; answers the trace
// with the data root written "<ddb>" and the net counts, and releases the
// design. The device's tie-off rule folder must exist (the block importer
// reads it).
struct ROUTING_FLOW_REQUEST
{
    std::string part;
    std::vector<std::string> instances;
    std::vector<std::vector<std::string>> borrowed;
};

// Counts of the netlist's nets and of its ports without a net, and how many
// of those are marked unconnected.
std::string routing_net_counts(const BSG_NETLIST &netlist)
{
    size_t without_net = 0;
    size_t marked = 0;
    for (const BSG_NODE *node : netlist.get_nodes())
        for (const BSG_PORT *port : node->get_ports())
            if (port->get_net() == nullptr)
            {
                ++without_net;
                if (port->get_connection_type() == BSG_PORT::UNCONNECTED)
                    ++marked;
            }
    return std::to_string(netlist.get_net_names().size()) + " nets, " + std::to_string(without_net) +
           " ports without a net (" + std::to_string(marked) + " marked unconnected)";
}

void block_import_routing(const ROUTING_FLOW_REQUEST &request, std::vector<std::string> &lines)
{
    bsgi_load_device(request.part.c_str());
    bsgi_init_project();
    for (const std::string &uid : request.instances)
    {
        if (!BSGI_ICD_BLOCK_INSTANCE(uid).exists_in_dbcm())
            throw LISTED_FLOWS_ERROR{"unknown block uid \"" + uid + "\""};
    }
    // The borrowed bit nets: uids and ports entered once each, in order.
    BSGI_BORROWED_BIT_NETS nets;
    std::map<std::string, uint64_t> uids;
    std::map<std::string, uint64_t> ports;
    auto index_of = [](std::map<std::string, uint64_t> &map, const std::string &name, auto &&add) {
        const auto [it, added] = map.emplace(name, map.size());
        if (added)
            add(name);
        return it->second;
    };
    for (const std::vector<std::string> &net : request.borrowed)
    {
        for (size_t i : {size_t(0), size_t(2)})
        {
            if (!BSGI_ICD_BLOCK_INSTANCE(net[i]).exists_in_dbcm())
                throw LISTED_FLOWS_ERROR{"unknown block uid \"" + net[i] + "\""};
        }
        auto add_uid = [&](const std::string &uid) { nets.add_uid(KSYM::use(KSYM(), uid)); };
        auto add_port = [&](const std::string &port) { nets.add_port(port); };
        const uint64_t borrower = index_of(uids, net[0], add_uid);
        const uint64_t borrower_port = index_of(ports, net[1], add_port);
        const uint64_t lender = index_of(uids, net[2], add_uid);
        const uint64_t lender_port = index_of(ports, net[3], add_port);
        nets.add_net(borrower, borrower_port, lender, lender_port);
    }
    const std::string root = gen_get_unshipped_data_fullpath();
    const std::string path = BSGI_ROUTING_FCL_PROCESSOR::get_borrowed_bit_nets_path();
    if (root.empty() || path.compare(0, root.size(), root) != 0)
        throw LISTED_FLOWS_ERROR{"no data root for the borrowed bit nets"};
    std::string refused;
    if (!fio_make_folder(FIO_PATH(std::filesystem::path(path).parent_path()), nullptr, &refused))
        throw LISTED_FLOWS_ERROR{"cannot make the folder of " + path + ": " + refused};
    // A file of an earlier device switch must not be read.
    BSGI_ROUTING_FCL_PROCESSOR::reset_instance();
    std::string error;
    printed_lines([&] { nets.write_to_file(path); }, error);
    if (!error.empty())
        throw LISTED_FLOWS_ERROR{"Internal Error: " + error};
    const std::string ddb = std::filesystem::path(root).parent_path().string();
    auto shown = [&](std::string line) {
        for (size_t at = line.find(ddb); at != std::string::npos; at = line.find(ddb, at))
            line.replace(at, ddb.size(), "<ddb>");
        return line;
    };
    lines.push_back("borrowed bit nets written: " + std::to_string(nets.get_num_nets()) + " nets to " +
                    shown(path));

    // The calling tool sets up the device's routing model; the stand-in's
    // empty one offers every CRF edge to the routing pass. It and the
    // routing processor over it go again after the run.
    const DEV_DEVICE *device = BSGI_DEV_PROXY::get_instance().get_dev_device();
    const bool own_model = DYGR_KDL::EMULATOR::obtain(device, true) == nullptr;
    if (own_model)
        DYGR_KDL::EMULATOR::install(device, std::make_shared<DYGR_KDL::EMULATOR>());
    struct MODEL_RELEASE
    {
        const DEV_DEVICE *device;
        bool own;
        ~MODEL_RELEASE()
        {
            BSGI_ROUTING_PROCESSOR::reset_instance();
            if (own)
                DYGR_KDL::EMULATOR::install(device, nullptr);
        }
    } release{device, own_model};
    BSGI_FLOW_TRACKER &tracker = BSGI_FLOW_TRACKER::get_instance();
    tracker.reset();
    for (const std::string &uid : request.instances)
        tracker.add_flow("instance:" + uid);
    BSG_NETLIST netlist;
    bsgi_import_atom_netlist_routing(&netlist);
    lines.push_back("Routing flow:");
    bool routed = false;
    for (const std::string &line : printed_lines([&] { routed = bsgi_run_listed_flows_routing(&netlist); }, error))
        lines.push_back("  " + shown(line));
    if (!error.empty())
        throw LISTED_FLOWS_ERROR{"Internal Error: " + error};
    if (!routed)
        throw LISTED_FLOWS_ERROR{"the routing flow stopped: " + BSGI_ROUTING_FCL_PROCESSOR::get_borrowed_bit_nets_path() +
                                 " could not be read"};
    lines.push_back("netlist of design \"" + netlist.get_design_name() + "\" on device " +
                    netlist.get_device_name() + ": " + std::to_string(netlist.get_recipes().size()) + " recipes, " +
                    routing_net_counts(netlist));
    printed_lines([&] { bsgi_routing_cleanup_netlist(&netlist); }, error);
    if (!error.empty())
        throw LISTED_FLOWS_ERROR{"Internal Error: " + error};
    lines.push_back("after the routing clean-up: " + routing_net_counts(netlist));
    tracker.reset();
    bsgi_unload_project();
}

int block_import_routing_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc < 2 || objc % 2 != 0)
        return wrong_args(interp, "::korvane::block_import_routing part ?option value ...?");
    ROUTING_FLOW_REQUEST request;
    request.part = Tcl_GetString(objv[1]);
    static const char *const options[] = {"-instances", "-borrowed", nullptr};
    for (int i = 2; i < objc; i += 2)
    {
        int option = 0;
        if (Tcl_GetIndexFromObj(interp, objv[i], options, "option", 0, &option) != TCL_OK)
            return TCL_ERROR;
        if (option == 0)
        {
            if (!list_words(interp, objv[i + 1], request.instances))
                return TCL_ERROR;
            continue;
        }
        std::vector<std::string> entries;
        if (!list_words(interp, objv[i + 1], entries))
            return TCL_ERROR;
        request.borrowed.clear();
        for (const std::string &entry : entries)
        {
            Tcl_Obj *words_obj = Tcl_NewStringObj(entry.c_str(), -1);
            Tcl_IncrRefCount(words_obj);
            std::vector<std::string> words;
            const bool ok = list_words(interp, words_obj, words);
            Tcl_DecrRefCount(words_obj);
            if (!ok)
                return TCL_ERROR;
            if (words.size() != 4)
            {
                Tcl_SetObjResult(
                    interp, Tcl_NewStringObj("-borrowed takes {borrower_uid borrower_port lender_uid lender_port} "
                                             "entries",
                                             -1));
                return TCL_ERROR;
            }
            request.borrowed.push_back(words);
        }
    }
    return run_block_import(interp, [&](std::vector<std::string> &lines) { block_import_routing(request, lines); });
}
// ---- end of the routing mode

// HPS_ISW_DATA: the HPS hand-off text.
constexpr int k_hps_handoff_variable = 180;

// The fitter executable's frame object while the demo runs a fitter flow.
std::unique_ptr<KV_FITTER_FRAME> &fitter_frame()
{
    static std::unique_ptr<KV_FITTER_FRAME> s_frame;
    return s_frame;
}

// The synthesis journal of the revision: a DLL record (16) and two DQ
// records (18) in the report's column order.
bool write_synthesis_journal(const std::string &revision)
{
    constexpr int k_synthesis_journal = 1;
    if (!LOGDB_DATABASE::initialize(revision, k_synthesis_journal))
        return false;
    LOGDB_DATABASE *db = LOGDB_DATABASE::get_database();
    const bool ok =
        db->add_entry(16, {"u_mem|dll", "DLL_X0_Y1", "400 MHz", "Off", "1280", "Static", "12", "Low", "Off", "N/A",
                           "Off", "0", "Off", "N/A", "Off", "0"}) &&
        db->add_entry(18, {"mem_dq[0]", "DQ", "x8", "Bidir", "PIN_20", "20", "0", "0", "Bottom", "1A", "SSTL-15",
                           "u_mem|dll", "Off"}) &&
        db->add_entry(18, {"mem_dq[1]", "DQ", "x8", "Bidir", "PIN_21", "21", "0", "0", "Bottom", "1A", "SSTL-15",
                           "u_mem|dll", "Off"}) &&
        // The transceivers' reconfiguration cells: two on one interface of
        // the reconfiguration controller, one on a second.
        db->add_entry(20, {"xcvr_reconfig", "xcvr_reconfig", "reconfig_mgmt", "memory-mapped", "rx_ch0", "xcvr_rx_pma"}) &&
        db->add_entry(20, {"xcvr_reconfig", "xcvr_reconfig", "reconfig_mgmt", "memory-mapped", "tx_ch0", "xcvr_tx_pma"}) &&
        db->add_entry(20, {"xcvr_reconfig", "xcvr_reconfig", "reconfig_pll", "memory-mapped", "atx0", "xcvr_atx"});
    LOGDB_DATABASE::unload_database();
    return ok;
}

// Synthesis names its memories: each RAM atom and each logical RAM its
// slices name gets an instance in the partition's names (the load binds
// atoms to the instance of their name), so that the memory panels find them.
// A names model that cannot be read or stored answers false, failure then
// telling the file and why.
bool name_memories(KDB_SERVICE &kdb, KDB_PATH path, const CDB_ATOM_NETLIST &netlist, KDB_WRITE_FAILURE &failure)
{
    std::vector<std::string> names;
    for (const CDB_ATOM_NODE *atom : netlist.nodes(CDB_TRAVERSE::LOCAL))
    {
        if (!atom->is_ram_block() && !atom->is_lutram())
            continue;
        names.emplace_back(atom->get_name());
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
        {
            const std::string logical = CUT_RAM_UTIL::get_slice_info(atom, oterm).get_logical_name_str();
            if (!logical.empty())
                names.push_back(logical);
        }
    }
    if (names.empty())
        return true;
    path.set_model_name("names");
    std::error_code ec;
    std::unique_ptr<KDB_MODEL> model(kdb.read_model(path, &ec));
    HDB_MODEL *names_model = dynamic_cast<HDB_MODEL *>(model.get());
    if (names_model == nullptr || names_model->get_namespace() == nullptr)
    {
        failure = {ec ? ec : std::error_code(KDB_ERRC::NOT_FOUND), kdb.state_folder(path), "no names model is stored"};
        return false;
    }
    HDB_NAMESPACE &ns = *names_model->get_namespace();
    for (const std::string &name : names)
    {
        if (ns.find_instance(name) == nullptr)
            ns.get_root()->create_child(name);
    }
    return kdb.write_model(*names_model, path, nullptr, &failure);
}

// ::korvane::fitter_setup netlist_file: stores the open project's design at
// "synthesized", each partition holding the atoms and nets the text netlist
// gives for its block (platform/netlistcore/netlistcore_text.h), and creates
// the fitter executable's frame object (::korvane::fitter_teardown ends it).
int fitter_setup_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    KDB_SERVICE *kdb = open_command(interp, objc == 2, "::korvane::fitter_setup netlist_file");
    if (kdb == nullptr)
        return TCL_ERROR;
    KHD_ROOT &root = KHD_ROOT::get();
    std::string text;
    std::vector<CDB_TEXT_PARTITION> parts;
    std::string error;
    if (!fio_read_input_file(Tcl_GetString(objv[1]), k_demo_file_limit, text, &error) ||
        !cdb_read_text_netlist(text, parts, error))
        return stcl_error_msg_impl(interp, ("ERROR: The netlist could not be read: " + error).c_str());

    kvfixtures::STORED_DESIGN layout = sample_layout(root.get_revision_name(), 0, "synthesized");
    // Synthesis ran for the family and part the settings name, and keeps the
    // HPS hand-off text of an SoC design in the flat name space.
    {
        ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
        ACF_SCOPED_READ_LOCK lock(acf);
        auto setting = [acf](int variable) {
            return acf->get_global_assignment_ptr(
                ACF_MGR_INPUT_PARAMETERS(static_cast<ACF_VARIABLE_TYPE_ENUM>(variable)));
        };
        if (const ACF_ASSIGNMENT *family = setting(ACF_VARIABLE_TYPE_FAMILY))
            layout.family = family->get_value();
        if (const ACF_ASSIGNMENT *device = setting(ACF_VARIABLE_TYPE_DEVICE))
            layout.device = device->get_value();
        // So does the switch that asks for PR programming-file ids; the id
        // that the design gives its reconfigurable partitions stays on the
        // top partition's names.
        for (int variable : {k_hps_handoff_variable, static_cast<int>(ACF_VARIABLE_TYPE_ENABLE_PR_POF_ID)})
        {
            if (const ACF_ASSIGNMENT *kept = setting(variable))
                layout.flat_options.emplace_back(variable, kept->get_value());
        }
        if (const ACF_ASSIGNMENT *pr_pof_id = setting(ACF_VARIABLE_TYPE_PR_POF_ID))
            layout.child_options.emplace_back(0, ACF_VARIABLE_TYPE_PR_POF_ID, pr_pof_id->get_value());
        // Synthesis keeps a partition's reconfigurable mark and its
        // Placebound region on its instance.
        for (size_t i = 0; i < layout.children.size(); ++i)
        {
            const std::string target = layout.top_entity + "|" + layout.children[i].first;
            for (ACF_VARIABLE_TYPE_ENUM variable :
                 {ACF_VARIABLE_TYPE_PARTIAL_RECONFIGURATION_PARTITION, ACF_VARIABLE_TYPE_PLACEBOUND_PLACE_REGION,
                  ACF_VARIABLE_TYPE_PLACEBOUND_ROUTE_REGION, ACF_VARIABLE_TYPE_PLACEBOUND_RESERVED,
                  ACF_VARIABLE_TYPE_PLACEBOUND_ENABLED})
            {
                if (const ACF_ASSIGNMENT *kept = acf->get_instance_assignment_ptr(variable, target))
                    layout.child_options.emplace_back(static_cast<int>(i) + 1, variable, kept->get_value());
            }
        }
    }
    // The stored design and the netlists and names written into it are one
    // store, under the database's write lock: a fit's saves of these states
    // beside it would otherwise remove its files, or it the fit's.
    {
        const KDB_WRITE_LOCK write_lock(kdb->get_folder());
        if (!write_lock.is_held())
            return stored_design_not_written(interp, lock_refused(write_lock));
        std::string unwritten;
        if (!kvfixtures::write_stored_design(*kdb, layout, &unwritten))
            return stored_design_not_written(interp, unwritten);
        // Each partition's stored netlist (the top one holds the partitions'
        // black boxes already) gets the text's atoms and nets.
        for (const CDB_TEXT_PARTITION &part : parts)
        {
            KDB_PATH path(kdb->get_vlnv(part.block));
            path.set_snapshot("synthesized");
            path = kdb->complete_path(path, 5);
            path.set_model_name("netlist");
            std::unique_ptr<KDB_MODEL> model(kdb->read_model(path));
            CDB_ATOM_KDB_MODEL *netlist_model = dynamic_cast<CDB_ATOM_KDB_MODEL *>(model.get());
            if (netlist_model == nullptr || netlist_model->get_netlist() == nullptr)
                return stcl_error_msg_impl(interp, ("ERROR: No stored partition " + part.block + ".").c_str());
            cdb_fill_netlist(part, *netlist_model->get_netlist());
            // A refused store names the file (or the link on its way) and why.
            KDB_WRITE_FAILURE failure;
            if (!kdb->write_model(*netlist_model, path, nullptr, &failure))
                return stcl_error_msg_impl(interp, ("ERROR: The netlist of " + part.block + " was not stored: " +
                                                    failure.to_string(kdb->state_folder(path)))
                                                       .c_str());
            if (!name_memories(*kdb, path, *netlist_model->get_netlist(), failure))
                return stcl_error_msg_impl(interp, ("ERROR: The names of " + part.block + " were not stored: " +
                                                    failure.to_string(kdb->state_folder(path)))
                                                       .c_str());
        }
    }
    // Synthesis leaves its records of the memory interface and of the
    // transceivers' reconfiguration in its journal, which the fitter's first
    // load copies: one DLL, two DQ and three reconfiguration-cell entries.
    if (!write_synthesis_journal(root.get_revision_name()))
        return stcl_error_msg_impl(interp, "ERROR: The synthesis journal could not be written.");
    if (!fitter_frame())
        fitter_frame() = std::make_unique<KV_FITTER_FRAME>();
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int fitter_teardown_cmd(void *, Tcl_Interp *interp, int, Tcl_Obj *const[])
{
    fitter_frame().reset();
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// ::korvane::stored_snapshots: "<block>: <snapshot> ..." for each partition
// of the sample, its stored snapshots in compile order.
int stored_snapshots_cmd(void *, Tcl_Interp *interp, int, Tcl_Obj *const[])
{
    KDB_SERVICE *kdb = open_command(interp, true, "");
    if (kdb == nullptr)
        return TCL_ERROR;
    Tcl_Obj *lines = Tcl_NewListObj(0, nullptr);
    for (const char *block : {"root_partition", "core", "dyn_region"})
    {
        std::vector<KHD_SNAPSHOT> snapshots;
        for (const KDB_PATH &path : kdb->list_states(KDB_PATH(kdb->get_vlnv(block))))
        {
            const std::optional<KHD_SNAPSHOT> snapshot = KHD_SNAPSHOT::parse_optional(path.get_snapshot());
            if (snapshot && std::find(snapshots.begin(), snapshots.end(), *snapshot) == snapshots.end())
                snapshots.push_back(*snapshot);
        }
        std::sort(snapshots.begin(), snapshots.end(),
                  [](const KHD_SNAPSHOT &a, const KHD_SNAPSHOT &b) { return a.value() < b.value(); });
        std::string line = std::string(block) + ":";
        for (const KHD_SNAPSHOT &snapshot : snapshots)
            line += std::string(" ") + snapshot.c_str();
        Tcl_ListObjAppendElement(interp, lines, Tcl_NewStringObj(line.c_str(), -1));
    }
    Tcl_SetObjResult(interp, lines);
    return TCL_OK;
}

Tcl_Obj *list_of(const std::vector<std::string> &lines)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (const std::string &line : lines)
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(line.c_str(), -1));
    return list;
}

// The HPS hand-off record that the run stored in chip 0 ("HANDOFF"), in
// short: the size of the boot-loader file, then the record's clocks,
// registers and peripherals; empty when the run stored none.
std::string handoff_summary()
{
    const DBCM_DB_MANAGER *manager = DBCM_DB_MANAGER::get_instance();
    const DBCM_CHIP *chip0 = manager != nullptr ? manager->get_chip(0) : nullptr;
    const DBCM_VSECTIONS *store = chip0 != nullptr ? chip0->get_vsections() : nullptr;
    const DBCM_VSECTION *section = store != nullptr ? store->get("HANDOFF") : nullptr;
    if (section == nullptr)
        return std::string();
    PB::HANDOFF_HPS record;
    if (!record.ParseFromString(section->bytes))
        return "(the stored record does not parse)\n";
    std::ostringstream out;
    std::error_code ec;
    const std::filesystem::path file =
        std::filesystem::path(gen_get_project_output_directory()) / "hps_bootloader_handoff.bin";
    const uintmax_t size = std::filesystem::file_size(file, ec);
    out << "hps_bootloader_handoff.bin: " << (ec ? std::string("not written") : std::to_string(size) + " bytes")
        << "\n";
    for (const PB::HANDOFF_HPS_CLOCKS &clock : record.clocks())
        out << "clock " << clock.clcok_name() << " " << clock.clock_hz() << " Hz\n";
    for (const PB::HANDOFF_HPS_REG &reg : record.reg())
        out << "register " << reg.reg_name() << " = " << reg.reg_value() << "\n";
    for (const PB::HANDOFF_HPS_PERIPHERALS &peripheral : record.peripherals())
        out << "peripheral " << peripheral.peri_name() << (peripheral.used() ? " used" : " unused") << "\n";
    return out.str();
}

// An option record that the run stored in chip 0 ("OPTIONS" or
// "PR_OPTIONS"), as text, each PR programming-file id's value bytes shown as
// upper-case hex digits; empty when the run stored none. Read from the
// section itself: an option builder would read the design's settings again.
std::string stored_option_text(const char *name)
{
    const DBCM_DB_MANAGER *manager = DBCM_DB_MANAGER::get_instance();
    const DBCM_CHIP *chip0 = manager != nullptr ? manager->get_chip(0) : nullptr;
    const DBCM_VSECTIONS *store = chip0 != nullptr ? chip0->get_vsections() : nullptr;
    const DBCM_VSECTION *section = store != nullptr ? store->get(name) : nullptr;
    if (section == nullptr)
        return std::string();
    PB::OPTIONS record;
    if (!record.ParseFromString(section->bytes))
        return "(the stored record does not parse)\n";
    for (PB::OPTIONS_PRPOF_ID &id : *record.mutable_prpof_id())
        id.set_hash(asm_hex_upper(id.hash()));
    return asm_sdm_option_text(record);
}

// The device-data accessor the assembler tool registers before a compile.
class DEMO_ACCESSOR final : public KASM_ACCESSOR_PROXY
{
public:
    void select_device(DEV_DEVICE_ENUM, DEV_PART_ENUM) override {}
};

// ::korvane::assemble: the assembler stage of the open project, as the
// assembler tool runs it on a fitted design: the assembler's frame object
// makes the facade, the design is loaded at "final" as the current design,
// asm_assemble runs, the design is unloaded and the frame ends. A stage that
// fails, or whose report cannot be written, is a Tcl error with the errors
// posted. Otherwise answers a dict: "result" (asm_assemble's), "debug" (the "ASM" debug lines of the
// run), "registry" (the model registry's log of the run), "findings" (the
// messages posted during the run), "tags" (the version tags of the
// device's assembler data), "options" (the stored device option record),
// "pr_options" (the stored PR option record) and "handoff" (the stored HPS
// hand-off record, in short).
// Puts two debug files in the "dbh_sysconfiles" directory model of the
// loaded state of the design's first child partition, as the debug tools'
// compile step leaves them; answers the partition's block name (empty when
// it has none).
std::string store_demo_debug_files(KHD_DESIGN &design)
{
    KHD_PARTITION *child = design.get_top_partition().get_first_child();
    KHD_STATE *state = child != nullptr ? child->get_state(KHD_PARTITION::s_unspecified) : nullptr;
    auto *kdb_state = state != nullptr ? dynamic_cast<KDB_BASIC_STATE *>(state->get_kdb_state()) : nullptr;
    if (kdb_state == nullptr)
        return std::string();
    auto *model = new KDB_DIRECTORY_MODEL();
    model->add_entry({"hub_nodes.xml", false, "<nodes><node id=\"1\" kind=\"probe\"/></nodes>\n"});
    model->add_entry({"probe_signals.txt", false, std::string(2048, 'p') + "\n"});
    kdb_state->put_model(model, "dbh_sysconfiles");
    return child->get_vlnv().get_name();
}

// The texts of a report table's rows, header first.
std::vector<std::vector<std::string>> demo_table_rows(const RDB_OBJECT *object)
{
    std::vector<std::vector<std::string>> rows;
    if (const auto *table = dynamic_cast<const RDB_TABLE_OBJECT *>(object))
    {
        for (const RDB_TABLE_ROW *row : *table)
        {
            std::vector<std::string> texts;
            for (const RDB_TABLE_ELEMENT *e : *row)
                texts.push_back(e->get_string());
            rows.push_back(texts);
        }
    }
    return rows;
}

// The packets of a SOF's debug tag data, one line each: the stored name (a
// file of a partition's model by its own name), the stored size and whether
// it is compressed.
std::vector<std::string> packet_lines(const std::string &tag_data)
{
    std::vector<ASM_DBH_PACKET_INFO> packets;
    const bool whole = asm_dbh_read_packets(tag_data, packets);
    std::vector<std::string> lines;
    for (const ASM_DBH_PACKET_INFO &packet : packets)
    {
        const bool model_file = packet.name.find("/kvdirmodel-") != std::string::npos;
        const std::string name = model_file ? "<partition debug files>/" + FIO_PATH(packet.name).filename() : packet.name;
        lines.push_back(name + ": " + std::to_string(packet.content.size()) + " bytes" +
                        (packet.compressed ? ", compressed" : ""));
    }
    if (!whole)
        lines.push_back("(the tag data ends inside a packet)");
    return lines;
}

int assemble_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    const bool debug_files = objc == 2 && std::string(Tcl_GetString(objv[1])) == "-debug_files";
    if (objc != 1 && !debug_files)
        return wrong_args(interp, "::korvane::assemble ?-debug_files?");
    KHD_ROOT &root = KHD_ROOT::get();
    std::shared_ptr<PJC_PROJECT> project = PJC_PROJECT::get_current_project();
    if (root.get_kdb_service() == nullptr || !project || !project->get_active_revision())
        return stcl_error_msg_impl(interp, k_no_project);
    if (root.has_design(std::string()))
        return stcl_error_msg_impl(interp, "ERROR: A design is loaded already; unload it first.");

    KV_ASSEMBLER_FRAME frame;
    const std::string project_path = (FIO_PATH(project->get_project_folder()) / project->get_project_name()).fullpath();
    frame.set_project(project_path.c_str());
    frame.set_cap(project->get_active_revision()->get_revision_name().c_str());
    if (!frame.create_facade() || frame.get_facade() == nullptr)
        return stcl_error_msg_impl(interp, "ERROR: The assembler's facade could not be created.");
    CMP_FACADE *facade = frame.get_facade();

    KHD_DESIGN *design = root.create_design(std::string());
    if (!design->get_db_utils().load_design(KHD_SNAPSHOT::FINALIZED, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, {}))
    {
        root.destroy_design(std::string());
        frame.release_databases();
        return stcl_error_msg_impl(interp, "ERROR: The fitted design could not be loaded at \"final\".");
    }
    facade->open_revision_section(&design->get_flat_state().get_hdb(), 0);

    const size_t debug_before = msg_recorded_debug().size();
    const size_t posted_before = msg_recorded().size();
    const MSG_ERROR_MARK posted;
    ASM_MODEL::clear_registration_log();
    const std::string debug_block = debug_files ? store_demo_debug_files(*design) : std::string();
    bool out_flag = false;
    set_and_get_asm_kasm_accessor(new DEMO_ACCESSOR(), true);
    const int result = asm_assemble(facade, 0, out_flag, FIO_PATH());
    // What the engine wrote, the receipts of the report and the report file.
    std::vector<std::string> packets;
    std::vector<std::string> receipts;
    std::string report_file;
    bool report_failed = false;
    if (result >= 0 && static_cast<size_t>(result) < asm2_recorded_sofs().size())
        packets = packet_lines(asm2_recorded_sofs()[static_cast<size_t>(result)].tag_data);
    if (RDB_REPORT *report = facade->get_report())
    {
        RDB_FOLDER_OBJECT *folder =
            report->get_current_folder() != nullptr ? report->get_current_folder() : report->get_main_folder();
        for (const RDB_OBJECT *object : folder->get_objects())
        {
            if (object->get_name() != RDB_ASSEMBLER_FILES_TABLE_NAME)
                continue;
            const std::vector<std::vector<std::string>> rows = demo_table_rows(object);
            for (size_t i = 1; i < rows.size(); ++i)
                receipts.push_back(rows[i].empty() ? std::string() : rows[i][0]);
        }
        const std::string revision = facade->get_revision_name();
        // The report says whether the stage succeeded: a failed stage's
        // report replaces the earlier run's, which would look current.
        if (report->get_current_folder() == nullptr)
            report->set_current_folder(folder);
        kcu_add_common_summary(&frame, result >= 0, nullptr);
        // "<revision>.asm.rpt", the extension after the whole revision name.
        const std::string path = kcu_report_output_path(revision, "asm.rpt");
        if (!path.empty() &&
            kcu_write_report_file(RDB_REPORT_GEN(folder, "Assembler report for " + revision), path, false))
            report_file = FIO_PATH(path).filename();
        else
            report_failed = true;
    }
    std::vector<std::string> debug;
    for (size_t i = debug_before; i < msg_recorded_debug().size(); ++i)
    {
        if (msg_recorded_debug()[i].channel == "ASM")
            debug.push_back(msg_recorded_debug()[i].text);
    }
    std::vector<std::string> findings;
    for (size_t i = posted_before; i < msg_recorded().size(); ++i)
    {
        const MSG_RECORD &r = msg_recorded()[i];
        findings.push_back(msg_format_line(r.type, r.id, r.text));
    }
    // The device option records the run stored in chip 0, decoded; empty
    // when the family keeps none.
    const std::string options = stored_option_text("OPTIONS");
    const std::string pr_options = stored_option_text("PR_OPTIONS");
    const std::string handoff = handoff_summary();
    std::vector<std::string> tags;
    std::string unused, rba_version, bvp_version;
    asm_retrieve_rba_tag_data(tags, unused, rba_version, bvp_version);
    tags.push_back("RBA " + rba_version);
    tags.push_back("BVP " + bvp_version);

    design->get_db_utils().unload_design();
    root.destroy_design(std::string());
    frame.release_databases();
    // A stage that failed, or whose report could not be written, is the
    // command's error: the errors posted say why.
    if (result < 0 || report_failed)
        return stcl_posted_error(interp, posted, "ERROR: The assembler stage failed.");

    Tcl_Obj *answer = Tcl_NewDictObj();
    Tcl_DictObjPut(interp, answer, Tcl_NewStringObj("result", -1), Tcl_NewIntObj(result));
    Tcl_DictObjPut(interp, answer, Tcl_NewStringObj("debug", -1), list_of(debug));
    Tcl_DictObjPut(interp, answer, Tcl_NewStringObj("registry", -1), list_of(ASM_MODEL::get_registration_log()));
    Tcl_DictObjPut(interp, answer, Tcl_NewStringObj("findings", -1), list_of(findings));
    Tcl_DictObjPut(interp, answer, Tcl_NewStringObj("tags", -1), list_of(tags));
    Tcl_DictObjPut(interp, answer, Tcl_NewStringObj("options", -1), Tcl_NewStringObj(options.c_str(), -1));
    Tcl_DictObjPut(interp, answer, Tcl_NewStringObj("pr_options", -1), Tcl_NewStringObj(pr_options.c_str(), -1));
    Tcl_DictObjPut(interp, answer, Tcl_NewStringObj("handoff", -1), Tcl_NewStringObj(handoff.c_str(), -1));
    Tcl_DictObjPut(interp, answer, Tcl_NewStringObj("packets", -1), list_of(packets));
    Tcl_DictObjPut(interp, answer, Tcl_NewStringObj("receipts", -1), list_of(receipts));
    Tcl_DictObjPut(interp, answer, Tcl_NewStringObj("debug_partition", -1),
                   Tcl_NewStringObj(debug_block.c_str(), -1));
    Tcl_DictObjPut(interp, answer, Tcl_NewStringObj("output_folder", -1),
                   Tcl_NewStringObj(gen_get_project_output_directory().c_str(), -1));
    Tcl_DictObjPut(interp, answer, Tcl_NewStringObj("report_file", -1), Tcl_NewStringObj(report_file.c_str(), -1));
    Tcl_SetObjResult(interp, answer);
    return TCL_OK;
}

const STCL_CALLBACK k_commands[] = {
    {nullptr, "assemble", assemble_cmd},
    {nullptr, "stored_design_commit", stored_design_commit_cmd},
    {nullptr, "fitter_setup", fitter_setup_cmd},
    {nullptr, "stored_snapshots", stored_snapshots_cmd},
    {nullptr, "fitter_teardown", fitter_teardown_cmd},
    {nullptr, "fitter_placement", fitter_placement_cmd},
    {nullptr, "fitter_routes", fitter_routes_cmd},
    {nullptr, "fitter_networks", fitter_networks_cmd},
    {nullptr, "dump_re_network", dump_re_network_cmd},
    {nullptr, "block_import_summary", block_import_summary_cmd},
    {nullptr, "block_import_fcl", block_import_fcl_cmd},
    {nullptr, "block_import_listed_flows", block_import_listed_flows_cmd},
    {nullptr, "block_import_routing", block_import_routing_cmd},
    {nullptr, "design_tree", design_tree_cmd},
    {nullptr, "sdc_read_order", sdc_read_order_cmd},
    {nullptr, "stored_design_load", stored_design_load_cmd},
    {nullptr, "block_export", block_export_cmd},
    {nullptr, "block_import", block_import_cmd},
    {nullptr, "archive_members", archive_members_cmd},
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
