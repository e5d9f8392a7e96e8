// The design load: the flat block, then the partition tree parent before
// child, then the merges, checks and fix-ups that make the loaded design
// consistent. Also the constraints a normal load hands to the process and
// the placement-region manager's set-up.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "areamanager/areamanager.h"
#include "chipstate/chipstate.h"
#include "cpupool/cpupool_ordered.h"
#include "fieldstore/fieldstore.h"
#include "instancetree/instancetree.h"
#include "ioplacement/ioplacement.h"
#include "khd_check_base_assignments_sys.h"
#include "khd_check_design_chain.h"
#include "khd_check_pr_rules_sys.h"
#include "khd_constraints_model.h"
#include "khd_constraints_sys.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_details_sys.h"
#include "khd_utils_clock_sys.h"
#include "khd_database_model_utils_sys.h"
#include "khd_database_routing_sys.h"
#include "khd_debug_dumps_sys.h"
#include "khd_debug_sys.h"
#include "khd_ksf_reread_sys.h"
#include "khd_utils_sys.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "partnames/partnames.h"
#include "portmapstore/portmapstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
// The two LOCATION values are keys for get_element_by_enum in initialize_lregion, not sizes: 13
// and 14 each select a descriptor, and the extent itself is the integer that descriptor holds at
// LOCATION_EXTENT_DATUM.
constexpr int LOCATION_COLUMNS = 13;
constexpr int LOCATION_ROWS = 14;
constexpr int LOCATION_EXTENT_DATUM = 1;

// Returns a reference into a static table, so the caller may keep it without copying. A value
// outside the table throws instead of reading past its end.
const std::string &load_type_text(KHD_DATABASE_UTILS::LOAD_TYPE type)
{
    // The position in this table is the integer value of LOAD_TYPE, so the order of the texts must
    // follow the order of the enumerators.
    static const std::array<std::string, 3> s_texts{"Normal mode load", "Light load (Typically GUI)",
                                                    "Flat block load"};
    // A negative value turns into a very large size_t, so the single comparison below rejects both
    // ends: -1 and 3 are out of range, 0 to 2 are accepted.
    const auto index = static_cast<size_t>(static_cast<int>(type));
    if (index >= s_texts.size())
        throw std::out_of_range("invalid array<T, N> subscript");
    return s_texts[index];
}

bool case_insensitive_equal(const std::string &a, const std::string &b)
{
    // Unequal lengths are settled here, which also lets the loop index b with a's positions.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // The casts keep characters above 127 from reaching std::tolower as negative numbers, for
        // which its behaviour is undefined.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The first "_cdb_constraints_after_load_<n>" that does not exist, created
// exclusively so that another process's file (or a link) is never written
// through. Every write and the close are checked; a dump not written whole
// is removed, and the answer is empty.
std::string write_constraints_dump(const std::string &text)
{
    for (unsigned n = 0;; ++n)
    {
        // The name is relative, so the dump lands in the process's current directory.
        const std::string name = "_cdb_constraints_after_load_" + std::to_string(n);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
        {
            // Only a name already in use moves on to the next number: with 0 and 1 present, the
            // third try creates 2. O_EXCL also reports a symbolic link this way, even a dangling
            // one. Other errors, such as a directory without write permission, would hit each
            // further number too, so they end the search.
            if (errno == EEXIST)
                continue;
            khd_print_debug(MSG_D_LEVEL_2, "Cannot create %s", name.c_str());
            return std::string();
        }
        size_t written = 0;
        int error = 0;
        // One write may take only part of the text. If 6 of 10 bytes go out, written becomes 6 and
        // the next call offers the remaining 4. An empty text skips the loop and leaves an empty
        // file, which counts as a success.
        while (written < text.size() && error == 0)
        {
            const ssize_t w = ::write(fd, text.data() + written, text.size() - written);
            // An interrupted call wrote nothing, so the same range is offered again.
            if (w < 0 && errno == EINTR)
                continue;
            // A return of 0 sets no errno and would make the loop spin for ever; it is turned into
            // ENOSPC so that the loop ends with an error.
            if (w <= 0)
                error = w < 0 ? errno : ENOSPC;
            else
                written += static_cast<size_t>(w);
        }
        // Some file systems report a failed write only at close, so its result counts too. An
        // earlier write error is kept, because it names the first cause.
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error == 0)
            return name;
        ::unlink(name.c_str());
        khd_print_debug(MSG_D_LEVEL_2, "Cannot write %s: %s", name.c_str(), std::strerror(error));
        return std::string();
    }
}
} // namespace

// The cast is not checked at run time: the state must already hold a KDB state, and that must be a
// KDB_BASIC_STATE. Code that cannot promise this has to use dynamic_cast, as the preserve_sdc loop
// in load_design does.
KDB_BASIC_STATE &basic_state(KHD_STATE &state)
{
    return static_cast<KDB_BASIC_STATE &>(*state.get_kdb_state());
}

bool KHD_DATABASE_UTILS::load_design(KHD_SNAPSHOT snapshot, LOAD_TYPE type, const LOAD_SETTING &setting)
{
    return m_impl->load_design(snapshot, type, setting);
}

bool KHD_DATABASE_UTILS::initialize_lregion()
{
    return m_impl->initialize_lregion();
}

// A flat-only load ends once the flat block is open and its part name is accepted. A light load
// goes on to the partition tree, the clone step, the base-assignment and support checks and the
// device names. A normal load also needs the chip database, hands over the constraints, runs the
// design checks and merges port maps and networks. The variable result carries the verdict from
// the tree load onwards and guards most later steps. m_loaded is set only on the successful exits,
// so a failed load can be tried again.
bool KHD_DATABASE_UTILS::IMPL::load_design(KHD_SNAPSHOT snapshot, LOAD_TYPE type, const LOAD_SETTING &setting)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::load_design", "Databases");
    const std::string &type_text = load_type_text(type);
    khd_print_debug(MSG_D_LEVEL_2, "KHD_DATABASE_UTILS::load_design - %s", type_text.c_str());

    // try_to_lock does not wait: a load that overlaps one on another thread is reported as an
    // internal error instead of being queued behind it.
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        MSG_INTERNAL_ERROR::report("load design called from within load design", "KHD", __FILE__, __LINE__);
    // The requested snapshot and type are not compared with those already loaded, so a caller who
    // wants a different one must call unload_design first.
    if (m_loaded)
    {
        // A refused call keeps the loaded design's side-effect mark, so the
        // unload still releases what that load took.
        khd_print_debug(MSG_D_LEVEL_2, "KHD design database has been loaded. To reload unload_design first.");
        return true;
    }
    // Set before the first step that can fail, so the mark describes this attempt even when the
    // load ends early.
    m_side_effects = type == LOAD_TYPE::NORMAL;
    // Targets of an earlier load point into netlists that are gone.
    m_atom_target_map.clear();
    // Cleared here as well as at the end, because a load that failed half-way returns without
    // reaching the later clear.
    m_listed_models.clear();
    // An unload deleted the previous load's linker.
    if (m_model_linker == nullptr)
        m_model_linker = hdb_create_model_linker();
    m_keep_load_on_check_failure = setting.keep_load_on_check_failure;
    // The members above have already been reset for this attempt when it returns here, but no
    // message is posted and m_loaded stays false.
    if (snapshot == KHD_SNAPSHOT::NONE)
        return false;

    khd_print_debug(MSG_D_LEVEL_2, "Loading design from snapshot %s", snapshot.c_str());
    GEN_PROCESS_STOPWATCH stopwatch("load_design");
    khd_post_and_delete(new_IKHD_LOADING_DATABASE(snapshot.to_string()));
    KHD_STATE &flat = m_khd_design.get_flat_state();
    // The service and state are registered through static calls before the flat block is opened.
    // The flat state must therefore already have its KDB state at this point, since basic_state
    // dereferences it.
    IDB_DATABASE::set_kdb_service_and_state(m_kdb_service, &basic_state(flat));
    FPP_PLACEMENT_STATE_MODEL_HANDLER::set_kdb_service(m_kdb_service);
    FPP_PLACEMENT_STATE_MODEL_HANDLER::set_kdb_state(&basic_state(flat));

    if (!m_khd_design.open_flat_block(snapshot.c_str(), false))
    {
        khd_print_debug(MSG_D_LEVEL_2, "Failed to load flat block");
        return false;
    }
    // Done straight after opening, so the partition load and the checks below work on the netlist
    // with the re-read assignments.
    if (setting.reread_global_assignments)
    {
        khd_reread_global_asgns_from_ksf(flat.get_hdb());
        khd_print_debug(MSG_D_LEVEL_2, "Re-reading globals");
    }
    if (m_debug)
        KHD_DEBUG::dump_flat_hdb(m_khd_design, snapshot, true);

    HDB_CHIP *flat_chip = flat.get_hdb().get_chip();
    if (flat_chip == nullptr)
        MSG_INTERNAL_ERROR::report("flat_chip != nullptr", "KHD", __FILE__, __LINE__);
    // A chip without a device gives an empty name, which is not exempt and has to pass the
    // catalogue lookup below. The name is kept, because every writable partition receives it
    // later.
    const std::string part_name = flat_chip->get_device() ? flat_chip->get_device()->get_name() : std::string();
    // AUTO in any letter case, such as "auto", is accepted without being looked up in the part
    // catalogue.
    if (!case_insensitive_equal(part_name, "AUTO") && !dstr_exists_dev_part_enum_by_string(part_name))
    {
        khd_post_and_delete(new_EKHD_PART_NOT_VALID(part_name));
        return false;
    }

    // No partition has been loaded and no design check has run at this exit, yet m_loaded is set,
    // so going on to a fuller load takes an unload first.
    if (type == LOAD_TYPE::GUI_FLAT_ONLY)
    {
        m_loaded = true;
        m_current_snapshot = snapshot;
        khd_post_and_delete(
            new_IKHD_LOADED_DATABASE(snapshot.to_string(), gen_format_elapsed_time(stopwatch.get_elapsed_time())));
        return true;
    }

    if (type == LOAD_TYPE::NORMAL)
    {
        if (!flat.has_chip_db())
        {
            khd_print_debug(MSG_D_LEVEL_2, "Couldn't load chip db from flat block in %s snapshot", snapshot.c_str());
            // The load fails either way; the snapshot only selects the message. FINALIZED and
            // later snapshots get the general error, earlier ones the error for intermediate
            // databases.
            if (snapshot >= KHD_SNAPSHOT(KHD_SNAPSHOT::FINALIZED))
                khd_post_and_delete(new_EKHD_CANNOT_LOAD_DATABASE(snapshot.to_string()));
            else
                khd_post_and_delete(new_EKHD_CANNOT_LOAD_INTERMEDIATE_DATABASE(snapshot.to_string()));
            return false;
        }
        set_family_and_part();
        try_load_ddb(flat.get_chip_db());
        const bool bak = basic_state(flat).get_compatible();
        if (bak)
            KHD_UTILS::load_place_and_route_ddb();
        if (KHD_DATABASE_MODEL_UTILS::khd_will_load_and_save_dbcm_configurations(snapshot) && !bak)
        {
            khd_print_debug(MSG_D_LEVEL_2, "Loading DBCM because the snapshot is %s and BAK is off",
                            snapshot.c_str());
            // MUST_EXIST applies only when the snapshot is one that carries DBCM configurations
            // and compatible mode is off. If either condition fails, the other branch makes the
            // same call but tolerates an absent database.
            if (!KHD_DATABASE_MODEL_UTILS::flat_load_bcm(m_khd_design, KHD_DATABASE_MODEL_UTILS::FLAT_BCM::MUST_EXIST))
            {
                khd_print_debug(MSG_D_LEVEL_2, "Failed DBCM load - issuing error and exiting");
                khd_post_and_delete(new_EKHD_CANNOT_LOAD_DATABASE(snapshot.to_string()));
                return false;
            }
        }
        else if (!KHD_DATABASE_MODEL_UTILS::flat_load_bcm(m_khd_design,
                                                         KHD_DATABASE_MODEL_UTILS::FLAT_BCM::DOES_NOT_HAVE_TO_EXIST))
        {
            // Only a device file that cannot be read answers false here, and
            // its error is posted: the load fails as a missing database does.
            if (snapshot >= KHD_SNAPSHOT(KHD_SNAPSHOT::FINALIZED))
                khd_post_and_delete(new_EKHD_CANNOT_LOAD_DATABASE(snapshot.to_string()));
            else
                khd_post_and_delete(new_EKHD_CANNOT_LOAD_INTERMEDIATE_DATABASE(snapshot.to_string()));
            return false;
        }
    }

    const bool normal = type == LOAD_TYPE::NORMAL;
    // Decided before the tree is loaded. The three conditions are those under which
    // process_constraints_after_load will use m_atom_target_map, so a change to one place must be
    // matched in the other.
    m_collect_atom_targets = normal && snapshot >= KHD_SNAPSHOT(KHD_SNAPSHOT::SYNTHESIZED) &&
                             flat.get_kdb_state()->has_model(CDB_CONSTRAINTS_MGR::get_model_name());
    bool result = load_partition_tree(m_khd_design.get_top_partition(), snapshot, type, !normal, false);

    if (result && cfg_is_on("khd_kis_disable_preserve_sdc", false))
    {
        for (KHD_PARTITION &partition : m_khd_design.get_top_partition().tree())
        {
            KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
            // A partition without a state, or whose KDB state is of another type, gives null here
            // and is left as it is.
            if (auto *kdb_state = state ? dynamic_cast<KDB_BASIC_STATE *>(state->get_kdb_state()) : nullptr)
                kdb_state->set_sdc_preserved(false);
        }
        khd_print_debug(MSG_D_LEVEL_2, "preserve_sdc disabled for via INI khd_disable_preserve_sdc. WARNING: This "
                                       "option is sticky - will propagate to subsequent snapshots");
    }

    // Not guarded by result: a normal load hands over its constraints even when the tree load
    // answered false.
    if (normal)
        process_constraints_after_load(snapshot);

    // A name or an option pointing into another name space ends the process.
    if (normal && result)
        check_name_space_pointers_after_load(m_khd_design);

    // Clones that reuse their master's database are moved into their own
    // regions before the checks look at where atoms lie, and before the
    // routing and port maps are merged.
    if (result && khd_reuse_kdb_for_clone_partition_enabled())
        result = m_khd_design.get_db_utils().process_clone_partitions();

    // The design checks' walk of the atoms also selects the atoms the
    // port-map check at the end looks at: the steps between only read the
    // netlists.
    const CHECKED_ATOMS_SCOPE checked_atoms(normal && port_map_check_walks(m_khd_design, snapshot));
    if (normal && result)
    {
        KHD_SNAPSHOT check_snapshot = snapshot;
        // A load kept whatever the checks find posts their findings as
        // warnings.
        const bool checked = check_design(check_snapshot, m_keep_load_on_check_failure);
        // With the keep option set, the verdict of check_design is dropped and result stays true,
        // so the steps below run on a design that has findings.
        if (!m_keep_load_on_check_failure)
            result = checked;
    }

    if (result)
    {
        // The order matters through the short circuit: the placement-region manager is set up only
        // after both checks have passed.
        result = KHD_CHECK_DESIGN::check_pr_base_assignments(m_khd_design, &m_listed_models) &&
                 KHD_CHECK_DESIGN::check_pr_support(m_khd_design) && initialize_lregion();
        if (result)
        {
            const std::string flat_device = part_name;
            for (KHD_PARTITION &partition : m_khd_design.get_top_partition().tree())
            {
                HDB_NAMESPACE &name_space = partition.get_hdb();
                HDB_CHIP *chip = name_space.get_chip();
                // Writable partitions get a new device object of their own, owned by their chip,
                // with the flat block's part name. A read-only namespace cannot be changed, so its
                // device must already match.
                if (!hdb_namespace_is_readonly(name_space) && chip != nullptr)
                {
                    auto device = std::make_unique<HDB_DEVICE>();
                    device->set_name(flat_device);
                    chip->set_device(std::move(device));
                }
                // This comparison is exact, unlike the AUTO test above: a read-only partition
                // naming "auto" does not match a flat block naming "AUTO".
                if (chip != nullptr && chip->get_device() != nullptr && chip->get_device()->get_name() != flat_device)
                    MSG_INTERNAL_ERROR::report("cur_device == flat_device", "KHD", __FILE__, __LINE__);
            }
            for (KHD_PARTITION &partition : m_khd_design.get_top_partition().tree())
                KHD_UTILS::copy_mif_hex_file_asgns_to_flat(flat.get_hdb(), partition.get_hdb());
        }
    }

    if (normal)
    {
        // A failed normal load leaves before the current snapshot is changed.
        if (!result)
            return false;
        if (!set_current_snapshot(snapshot, false, setting.current_snapshot_option))
            return false;
        if (snapshot >= KHD_SNAPSHOT(KHD_SNAPSHOT::SYNTHESIZED))
        {
            // The design reference and the copy of m_debug_high let the two callables below work
            // without capturing this.
            KHD_DESIGN &design = m_khd_design;
            const bool debug_high = m_debug_high;
            // The first callable returns nothing, so the value assigned to result comes from the
            // second one.
            result = run_beside(
                [&design, snapshot, debug_high] {
                    for (KHD_PARTITION &partition : design.get_top_partition().tree())
                    {
                        KHD_STATE &state = *partition.get_state(KHD_PARTITION::s_unspecified);
                        KDB_MODEL *model = state.get_kdb_state()->get_model(U2B2_MAPPING_MODEL::s_model_type_string);
                        // A partition for which the cast yields null has no port map to merge and
                        // is passed over.
                        if (auto *port_map = kdb_model_cast_to<U2B2_MAPPING_MODEL>(model))
                            KHD_DATABASE_MODEL_UTILS::merge_u2b2_port_maps(partition, *port_map, snapshot,
                                                                           debug_high);
                    }
                },
                [&design, snapshot, debug_high] {
                    // Tile information is merged only on top of networks that merged successfully;
                    // otherwise the callable answers false and the load fails.
                    const bool merged = KHD_DATABASE_UTILS::merge_re_networks(design, snapshot, debug_high);
                    if (merged)
                        KHD_DATABASE_UTILS::merge_all_hslp_tile_info(design, snapshot);
                    return merged;
                });
        }
    }

    if (normal && khd_reuse_kdb_for_clone_partition_enabled())
    {
        // Comes after the port maps were merged above, since it relocates the flat map. Snapshots
        // before SYNTHESIZED had no merge and skip it.
        if (result && snapshot >= KHD_SNAPSHOT::SYNTHESIZED)
            result = KHD_DATABASE_MODEL_UTILS::relocate_flat_u2b2_port_map(m_khd_design, snapshot);
        // Runs whether or not the relocation above succeeded, after the last step here that works
        // on relocated clones.
        KHD_DATABASE_MODEL_UTILS::clear_clone_relocations();
    }

    if (result)
    {
        KHD_DEBUG::output_partition_tree_predecessors_for_debugging("khd_database_load", snapshot.c_str(),
                                                                    KDB_PATH(m_khd_design.get_flat_block_vlnv()));
        if (cfg_is_on("hdb_dump_stat", false))
            KHD_DEBUG::dump_design_hdb_stat(m_khd_design, "after load_design");
        if (cfg_is_on("u2b2_dump_stat", false))
            khd_dump_u2b2_stats(m_khd_design);
    }

    if (result)
    {
        // Every partition is given the same root, that of the top partition, not its own.
        HDB_INSTANCE_NAME *top_root = m_khd_design.get_top_partition().get_hdb().get_root();
        for (KHD_PARTITION &partition : m_khd_design.get_top_partition().tree())
            partition.get_hdb().restore_p2p_source_link(top_root, false);
    }

    if (!result)
        return false;
    // Partition outputs that leave their partition must have their port map.
    if (normal && !check_port_map_db_consistency(m_khd_design, snapshot))
        return false;

    // The list serves only the checks within one load, so it is dropped once they have passed.
    m_listed_models.clear();
    // Set after the last step that can refuse the design. Setting it sooner would make a retry
    // after a failure return true at the early check without loading anything.
    m_loaded = true;
    m_current_snapshot = snapshot;
    khd_post_and_delete(
        new_IKHD_LOADED_DATABASE(snapshot.to_string(), gen_format_elapsed_time(stopwatch.get_elapsed_time())));
    return true;
}

// Moves the constraints stored with the flat block into the process-wide manager. Their targets
// are rebuilt first, from the atoms collected during the load or from the design, then the
// database is copied, dumped as SDC text and replaced in the model by an empty one. A flat block
// without the model is a normal case and changes nothing.
void KHD_DATABASE_UTILS::IMPL::process_constraints_after_load(KHD_SNAPSHOT snapshot)
{
    KDB_STATE &flat_state = *m_khd_design.get_flat_state().get_kdb_state();
    const std::string name = CDB_CONSTRAINTS_MGR::get_model_name();
    if (!flat_state.has_model(name))
        return;
    khd_print_debug(MSG_D_LEVEL_2, "Processing CDB_CONSTRAINTs after design_load...");
    auto *model = dynamic_cast<KHD_CONSTRAINTS_MODEL *>(flat_state.get_model(name));
    if (model == nullptr)
        MSG_INTERNAL_ERROR::report("constraints_model", "KHD", __FILE__, __LINE__);
    CDB_CONSTRAINTS_DB *db = model->get_db();
    if (db == nullptr)
        MSG_INTERNAL_ERROR::report("db", "KHD", __FILE__, __LINE__);
    // From SYNTHESIZED on, targets come from m_atom_target_map, so the partition tree has to be
    // loaded before this call. For earlier snapshots they are looked up through the design.
    const bool atom_level = snapshot >= KHD_SNAPSHOT(KHD_SNAPSHOT::SYNTHESIZED);
    if (atom_level)
        KHD_CONSTRAINTS_TOOLS::regenerate_atom_targets_from_serialization(*db, m_atom_target_map);
    else
        KHD_CONSTRAINTS_TOOLS::regenerate_sgate_targets_from_serialization(*db, m_khd_design);
    // The assignment must follow the regeneration, or the manager would receive constraints whose
    // targets are not yet rebuilt. It must also precede set_db below, after which db may no longer
    // be used.
    CDB_CONSTRAINTS_MGR::get() = *db;
    std::ostringstream text;
    KHD_CONSTRAINTS_TOOLS::dump_constraints_as_sdc(text, !atom_level);
    // The returned name is not used: a dump that cannot be written leaves only a debug message and
    // does not fail the load.
    write_constraints_dump(text.str());
    model->set_db(new CDB_CONSTRAINTS_DB());
}

// Each return here is true, also when nothing was set up: in a GUI process, without a top netlist
// or without a current device. Only m_lregion_initialized tells whether the manager was really
// initialized.
bool KHD_DATABASE_UTILS::IMPL::initialize_lregion()
{
    if (gen_get_is_qt())
        return true;
    KHD_STATE &top = *m_khd_design.get_top_partition().get_state(KHD_PARTITION::s_unspecified);
    if (!top.has_netlist())
        return true;
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        return true;
    const DEV_BASIC_INFO *basic_info = device->get_basic_info();
    if (basic_info == nullptr)
        MSG_INTERNAL_ERROR::report("basic_info", "KHD", __FILE__, __LINE__);
    const auto extent = [basic_info](int location) {
        // A device that lacks the descriptor yields an extent of 0 instead of an error.
        const DEV_ELEMENT_DESC *desc = basic_info->get_element_by_enum(location);
        return desc != nullptr ? desc->get_int_data(LOCATION_EXTENT_DATUM) : 0;
    };
    // The manager receives the addresses of the top partition's namespace and netlist, not copies
    // made here. Columns are passed before rows.
    LREGION::MANAGER::initialize(extent(LOCATION_COLUMNS), extent(LOCATION_ROWS), &top.get_hdb(), &top.get_netlist());
    m_lregion_initialized = true;
    return true;
}
