// Writing a loaded design back to the project database at the current
// snapshot: every partition's share of the flat data cut into its own models
// and saved, then the flat block. The splitter data of a design with
// reconfigurable partitions is made ready first.
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "areamanager/areamanager.h"
#include "blocksettings/blocksettings.h"
#include "cellmodels/cellmodels.h"
#include "chipstate/chipstate.h"
#include "khd_check_design_sys.h"
#include "khd_concurrent_analysis.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_database_internal.h"
#include "khd_database_model_utils_sys.h"
#include "khd_database_routing_sys.h"
#include "khd_debug_dumps_sys.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_msg.h"
#include "khd_msg_collect.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_sys.h"
#include "instancetree/instancetree.h"
#include "kpr_interface.h"
#include "modelstore/kdb_locks.h"
#include "modelstore/modelstore.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "portmapstore/portmapstore.h"
#include "routenets/routenets.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
KDB_BASIC_STATE &basic_state(const KHD_PARTITION &partition)
{
    return static_cast<KDB_BASIC_STATE &>(*partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
}

KHD_STATE &khd_state(KHD_PARTITION &partition)
{
    return *partition.get_state(KHD_PARTITION::s_unspecified);
}

bool has_port_map_model(const KDB_BASIC_STATE &state)
{
    const KDB_MODEL *model = state.get_model(U2B2_MAPPING_MODEL::s_model_type_string);
    return model != nullptr && model->get_type() == U2B2_MAPPING_MODEL::s_model_type_string;
}

// Takes the atom-traits models out of the state and deletes them; a model
// filed in more than one state is deleted once.
void drop_atom_traits(KDB_BASIC_STATE &state, std::vector<KDB_MODEL *> &taken)
{
    for (KDB_MODEL *model : state.get_models())
        if (model->get_type() == ATMX_ATOM_TRAITS_MODEL_HANDLER::s_model_type_string &&
            std::find(taken.begin(), taken.end(), model) == taken.end())
            taken.push_back(model);
    state.clear_models_by_filter(ATMX_ATOM_TRAITS_MODEL_HANDLER::s_model_type_string);
}

constexpr int k_temporary_trait = 3;
} // namespace

bool KHD_DATABASE_UTILS::commit_design(bool tell_gui)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::commit_design", "Databases");
    IMPL &impl = *m_impl;
    KHD_DESIGN &design = impl.m_khd_design;
    const KHD_SNAPSHOT snapshot = impl.m_current_snapshot;

    bool result = true;
    if (KHD_DESIGN_UTILS::has_pr_partition(design) && design.get_pr_interface().get_splitter_data() == nullptr)
        result = KHD_UTILS::initialize_splitter_data(design);
    if (result)
    {
        // The partitions' saves and the flat block's under the database's
        // write lock: another run's commit of the design at the same
        // snapshot and iteration would otherwise leave one run's partitions
        // beside the other's flat block, both answering success. Another
        // commit (or import) waits here, then replaces this one whole.
        const KDB_WRITE_LOCK write_lock(impl.m_kdb_service->get_folder(), khd_post_cannot_lock_database);
        result = write_lock.is_held();
        if (result)
            result = impl.commit_partition_tree(snapshot);
        if (result)
            KHD_DATABASE_INTERNAL::run_write_hook(KHD_DATABASE_INTERNAL::WRITE_POINT::COMMIT_PARTITIONS_SAVED);
        if (result)
            result = design.save_flat_block(snapshot.to_string());
    }

    if (result && impl.m_debug)
    {
        KHD_DEBUG::dump_flat_hdb(design, snapshot, false);
        KHD_DEBUG::output_partition_tree_predecessors_for_debugging(
            "post_khd_database_commit", snapshot.c_str(), KDB_PATH(design.get_flat_block_vlnv()));
    }
    if (cfg_is_on("hdb_dump_stat", false))
        KHD_DEBUG::dump_design_hdb_stat(design, "after commit_design");
    if (cfg_is_on("u2b2_dump_stat", false))
        khd_dump_u2b2_stats(design);

    // Only snapshots that were written completely are announced as valid: a
    // failed commit may have left some partitions at the new snapshot and
    // others not.
    if (tell_gui && result)
        KHD_CONCURRENT_ANALYSIS::tell_gui_that_a_snapshot_is_valid(
            KHD_CONCURRENT_ANALYSIS::get_paths_from_design(design), snapshot);

    if (result)
        khd_post_and_delete(new_IKHD_COMMIT_DESIGN(snapshot.to_string()));
    return result;
}

void KHD_DATABASE_UTILS::delete_temp_models(const KHD_PARTITION &partition) const
{
    m_impl->delete_temp_models(partition);
}

namespace
{
// The partitions in the order a commit handles them: each before its
// children, siblings in order.
void commit_order(KHD_PARTITION &partition, std::vector<KHD_PARTITION *> &out)
{
    out.push_back(&partition);
    for (KHD_PARTITION &child : partition.children())
        commit_order(child, out);
}
} // namespace

bool KHD_DATABASE_UTILS::IMPL::commit_partition_tree(KHD_SNAPSHOT snapshot)
{
    GEN_PROFILER profile("KHD", "commit_partition_tree", "Databases");
    if (!m_khd_design.get_flat_state().has_chip_db())
        MSG_INTERNAL_ERROR::report("commit expects chip_db for commiting netlist", "KHD", __FILE__, __LINE__);

    std::vector<KHD_PARTITION *> order;
    commit_order(m_khd_design.get_top_partition(), order);
    std::vector<PARTITION_COMMIT> commits(order.size());
    // Each partition made ready in tree order; then the partitions' shares
    // of the flat routing cut beside each other, their names flagged and
    // their maps filled with them: a cut reads the flat routing and the
    // other partitions' routing models, which stay as they are until every
    // cut has ended, and writes only its own partition's names, maps and
    // cut. Then in tree order each cut goes into its state, and the state is
    // saved beside the later ones, then what follows a save. Messages wait
    // per partition and are posted in tree order at the end.
    for (size_t i = 0; i < order.size(); ++i)
    {
        PARTITION_COMMIT &commit = commits[i];
        commit.partition = order[i];
        commit.predecessor = basic_state(*commit.partition).get_predecessor();
        const KHD_MESSAGE_COLLECTOR::SCOPE scope(commit.messages);
        prepare_partition_commit(commit, snapshot);
    }
    const auto cut = [this, &commits, snapshot](size_t i) {
        PARTITION_COMMIT &commit = commits[i];
        const KHD_MESSAGE_COLLECTOR::SCOPE scope(commit.cut_messages);
        cut_partition_routing(commit, snapshot);
    };
    // The flat routing's look-up tables, which every cut reads, are made
    // once before them, in parts beside each other. In debug runs the cuts
    // stay in line with their dumps.
    if (const CDB_RE_ROUTING *flat = m_khd_design.get_flat_state().get_chip_db()->get_routing())
        flat->build_lookup_tables(&run_each);
    if (m_debug || m_debug_high)
    {
        for (size_t i = 0; i < commits.size(); ++i)
            cut(i);
    }
    else
        run_each(commits.size(), cut);
    // The saves run in tasks while this thread holds the database's write
    // lock (commit_design) and waits for them: each task acts for this
    // thread, so the lock the store's save takes again nests rather than
    // waits for the hold it is part of.
    const std::thread::id holder = std::this_thread::get_id();
    run_in_order_then_beside(
        commits.size(),
        [this, &commits, snapshot](size_t i) {
            PARTITION_COMMIT &commit = commits[i];
            const KHD_MESSAGE_COLLECTOR::SCOPE scope(commit.late_messages);
            complete_partition_commit(commit, snapshot);
        },
        [this, &commits, holder](size_t i) {
            PARTITION_COMMIT &commit = commits[i];
            if (!commit.save)
                return;
            const KHD_MESSAGE_COLLECTOR::SCOPE scope(commit.late_messages);
            const KDB_WRITE_LOCK_HELPER helping(m_kdb_service->get_folder(), holder);
            KDB_BASIC_STATE &state = basic_state(*commit.partition);
            commit.result = state.save(m_kdb_service, commit.target, nullptr);
            khd_print_debug(MSG_D_LEVEL_2, "Save database: %s", commit.result ? "ok" : "failed");
            // The snapshot's stored state stays as it was; the error names
            // what could not be written (else the state's folder).
            if (!commit.result)
                khd_post_failed_write(state.get_write_failure(), m_kdb_service->state_folder(commit.target));
        });
    bool result = true;
    for (PARTITION_COMMIT &commit : commits)
    {
        {
            const KHD_MESSAGE_COLLECTOR::SCOPE scope(commit.late_messages);
            finish_partition_commit(commit, snapshot);
        }
        commit.messages.post_all();
        commit.cut_messages.post_all();
        commit.late_messages.post_all();
        result = commit.result && result;
    }
    if (cfg_is_on("check_kdb_state_is_unchanged", true))
    {
        for (const PARTITION_COMMIT &commit : commits)
        {
            const KDB_PATH &now = basic_state(*commit.partition).get_predecessor();
            if (now.to_string() != commit.predecessor.to_string())
                MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Check kdb state is changed from %s to %s ",
                                                commit.predecessor.to_string().c_str(), now.to_string().c_str());
        }
    }
    return result;
}

void KHD_DATABASE_UTILS::IMPL::prepare_partition_commit(PARTITION_COMMIT &commit, KHD_SNAPSHOT snapshot)
{
    GEN_PROFILER profile("KHD", "commit_partition", "Databases");
    KHD_PARTITION &partition = *commit.partition;
    KHD_STATE &state = khd_state(partition);
    KDB_BASIC_STATE &kdb = basic_state(partition);
    const bool read_only = KHD_DATABASE_MODEL_UTILS::khd_is_state_read_only(state);
    khd_print_debug(MSG_D_LEVEL_2, "Partition %s is %s", partition.get_hpath().c_str(),
                    read_only ? "read-only" : "writeable");
    if (kdb.get_compatible())
        MSG_INTERNAL_ERROR::report("commit_partition should never be called for snapshot in backward-compatible format.",
                                   "KHD", __FILE__, __LINE__);
    commit.target = kdb.get_path();
    khd_print_debug(MSG_D_LEVEL_2, "Writing out partition to snapshot path from kdb state is %s",
                    commit.target.to_string().c_str());

    delete_temp_models(partition);

    std::vector<KDB_MODEL *> traits;
    drop_atom_traits(kdb, traits);
    drop_atom_traits(static_cast<KDB_BASIC_STATE &>(*m_khd_design.get_flat_state().get_kdb_state()), traits);
    for (KDB_MODEL *model : traits)
        delete model;

    // The name flags touch only this partition's names, which the other
    // partitions' cuts do not read: they are set beside those, unless the
    // debug dumps below are to show them.
    commit.netlist = &state.get_netlist();
    commit.flag_names = KHD_DATABASE_MODEL_UTILS::commit_name_space(state.get_hdb());
    if (commit.flag_names && (m_debug || m_debug_high))
    {
        KHD_DATABASE_MODEL_UTILS::set_post_fitting_name_flags(*commit.netlist);
        commit.flag_names = false;
    }

    CDB_CHIP_DB_ENTRY *chip = m_khd_design.get_flat_state().get_chip_db();
    if (m_debug_high)
        KHD_DEBUG::dump_hdb(partition, snapshot, false);
    if (m_debug)
        KHD_DEBUG::dump_netlist(partition, snapshot, chip, static_cast<DEV_FAMILY_ENUM>(m_family),
                                &m_khd_design.get_flat_state().get_hdb(), false);

    commit.rewrite = KHD_DATABASE_UTILS::partition_was_imported(partition) && read_only && !has_port_map_model(kdb);

    commit.read_only = read_only;
    if (snapshot > KHD_SNAPSHOT::SYNTHESIZED)
    {
        commit_partition_u2b2_model(commit, snapshot);
        commit.chip = chip;
        commit.cut = true;
        // In debug runs the flags and maps stay in line with the dumps, and
        // every partition's cut of the port map dumps the same flat map to
        // one file.
        if (m_debug || m_debug_high)
            flag_names_and_fill_maps(commit, snapshot);
    }
}

void KHD_DATABASE_UTILS::IMPL::cut_partition_routing(PARTITION_COMMIT &commit, KHD_SNAPSHOT snapshot)
{
    flag_names_and_fill_maps(commit, snapshot);
    if (commit.cut)
        commit.routing = KHD_DATABASE_MODEL_UTILS::cut_routing_model(*commit.partition, commit.target, snapshot,
                                                                     commit.chip, snapshot > KHD_SNAPSHOT::PLACED);
}

void KHD_DATABASE_UTILS::IMPL::complete_partition_commit(PARTITION_COMMIT &commit, KHD_SNAPSHOT snapshot)
{
    KHD_PARTITION &partition = *commit.partition;
    KDB_BASIC_STATE &kdb = basic_state(partition);
    if (commit.routing)
        kdb.put_model(commit.routing.release());
    if (commit.cut && m_debug_high)
        KHD_DEBUG::dump_preserved_slacks(partition, snapshot, false);
    if (commit.read_only && !commit.rewrite)
        return;
    if (commit.rewrite)
    {
        KHD_UTILS::set_read_only_status(kdb, false);
        khd_print_debug(MSG_D_LEVEL_2,
                        "commit_partition:: Read-only partition %s @ stage %s will be committed again even though "
                        "it's read-only because it's coming                     .. from a BAK model missing u2b2 "
                        "port map",
                        partition.get_hpath().c_str(), snapshot.c_str());
    }
    KHD_CONCURRENT_ANALYSIS::tell_gui_that_a_snapshot_is_no_longer_valid(commit.target, snapshot);
    commit.save = true;
}

void KHD_DATABASE_UTILS::IMPL::finish_partition_commit(PARTITION_COMMIT &commit, KHD_SNAPSHOT snapshot)
{
    if (!commit.save)
        return;
    KHD_PARTITION &partition = *commit.partition;
    // The store writes a single model only into a state it holds, so the
    // copy of the flat names follows the root partition's own save.
    if (commit.result && snapshot > KHD_SNAPSHOT::SYNTHESIZED)
        commit.result = commit_base_assignments_hdb_model_if_needed(partition, snapshot);
    if (commit.rewrite)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Partition %s is set back to read-only", partition.get_hpath().c_str());
        KHD_UTILS::set_read_only_status(basic_state(partition), true);
    }
}

bool KHD_DATABASE_UTILS::IMPL::commit_base_assignments_hdb_model_if_needed(KHD_PARTITION &partition,
                                                                            KHD_SNAPSHOT snapshot)
{
    GEN_PROFILER profile("KHD", "commit_base_assignments_hdb_model_if_needed", "Databases");
    if (&partition != &m_khd_design.get_top_partition() ||
        KHD_DATABASE_MODEL_UTILS::khd_is_state_read_only(khd_state(partition)) ||
        !KHD_DESIGN_UTILS::has_pr_partition(m_khd_design))
        return true;
    khd_print_debug(MSG_D_LEVEL_2, "KHD_DATABASE: Writing base_assignments.hdb into root_partition.");
    KDB_BASIC_STATE &flat = static_cast<KDB_BASIC_STATE &>(*m_khd_design.get_flat_state().get_kdb_state());
    KDB_MODEL *model = flat.get_model(KHD_STATE::default_model_name<HDB_MODEL>());
    if (model == nullptr)
        MSG_INTERNAL_ERROR::report("model", "KHD", __FILE__, __LINE__);
    if (model->get_type() != HDB_MODEL::s_model_type_string)
        MSG_INTERNAL_ERROR::report("hdb_model", "KHD", __FILE__, __LINE__);
    const KDB_PATH remembered = model->get_path();
    KDB_PATH path = basic_state(partition).get_path();
    path.set_model_name("base_assignments");
    path.set_snapshot(snapshot.c_str());
    model->set_path(path);
    KDB_WRITE_FAILURE failure;
    const bool written = m_kdb_service->write_model(*model, path, nullptr, &failure);
    model->set_path(remembered);
    if (written)
        return true;
    // The later stages of the design's revisions check their assignments
    // against this copy: a commit without it fails.
    khd_print_debug(MSG_D_LEVEL_2, "Failed to write %s", path.to_string().c_str());
    khd_post_failed_write(failure, m_kdb_service->state_folder(path));
    return false;
}

void KHD_DATABASE_UTILS::IMPL::commit_partition_u2b2_model(PARTITION_COMMIT &commit, KHD_SNAPSHOT snapshot)
{
    GEN_PROFILER profile("KHD", "commit_partition_u2b2_model", "Databases");
    KHD_PARTITION &partition = *commit.partition;
    KHD_STATE &state = khd_state(partition);
    KDB_BASIC_STATE &kdb = basic_state(partition);
    if (!(snapshot > KHD_SNAPSHOT::SYNTHESIZED))
        MSG_INTERNAL_ERROR::report("snapshot > KHD_SNAPSHOT::SYNTHESIZED", "KHD", __FILE__, __LINE__);
    if (kdb.get_compatible())
        MSG_INTERNAL_ERROR::report("!kdb.get_compatible()", "KHD", __FILE__, __LINE__);
    const bool read_only = KHD_DATABASE_MODEL_UTILS::khd_is_state_read_only(state);
    if (!commit.rewrite && read_only)
        return;
    if (commit.rewrite && read_only)
        khd_print_debug(MSG_D_LEVEL_2, "Split u2b2 is triggered for read_only partition");
    if (DBCM_BUNDLE_SINGLETON::get_bundle() == nullptr)
        return;
    // The model takes its place among the state's models now; its maps are
    // cut from the flat ones beside the other partitions' work.
    auto model = std::make_unique<U2B2_MAPPING_MODEL>();
    KDB_PATH model_path = commit.target;
    model_path.set_model_name(U2B2_MAPPING_MODEL::s_model_type_string);
    model->set_path(model_path);
    commit.u2b2 = model.get();
    commit.fill_locations = !KHD_UNIT_TEST::unit_test();
    if (commit.fill_locations)
        commit.child_netlists = KHD_DATABASE_MODEL_UTILS::child_partition_netlists(partition);
    kdb.put_model(model.release());
}

void KHD_DATABASE_UTILS::IMPL::flag_names_and_fill_maps(PARTITION_COMMIT &commit, KHD_SNAPSHOT snapshot)
{
    if (commit.flag_names)
        KHD_DATABASE_MODEL_UTILS::set_post_fitting_name_flags(*commit.netlist);
    commit.flag_names = false;
    if (commit.u2b2 == nullptr)
        return;
    GEN_PROFILER profile("KHD", "KHD_DATABASE_MODEL_UTILS::split_u2b2_maps", "Databases");
    KHD_DATABASE_MODEL_UTILS::split_u2b2_port_map(*commit.u2b2, *commit.partition, *commit.netlist, snapshot, m_debug);
    if (commit.fill_locations)
        KHD_DATABASE_MODEL_UTILS::fill_u2b2_loc_map(*commit.u2b2, *commit.netlist, commit.child_netlists);
    commit.u2b2 = nullptr;
}

void KHD_DATABASE_UTILS::IMPL::delete_temp_models(const KHD_PARTITION &partition) const
{
    GEN_PROFILER profile("KHD", "delete_temp_models", "Databases");
    for (KDB_MODEL *model : basic_state(partition).get_models())
    {
        if (model->get_header().get_trait() != k_temporary_trait)
            continue;
        khd_print_debug(MSG_D_LEVEL_2, "Deleting temp model: %s", model->get_path().to_string().c_str());
        if (!m_kdb_service->delete_model(model->get_path()))
            khd_print_debug(MSG_D_LEVEL_2, "Failed to delete temp: %s", model->get_path().to_string().c_str());
    }
}

namespace KHD_UTILS
{
bool initialize_splitter_data(KHD_DESIGN &design)
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        MSG_INTERNAL_ERROR::report("device", "KHD", __FILE__, __LINE__);
    load_place_and_route_ddb();
    KHD_STATE &flat = design.get_flat_state();
    CDB_CHIP_DB_ENTRY *chip = flat.has_chip_db() ? flat.get_chip_db() : nullptr;

    const bool result = KHD_CHECK_DESIGN::check_for_pr_shared_rowclk_regions(design, chip) &&
                        KHD_CHECK_DESIGN::check_hpr_wirelut_overlap_with_child_regions(design, false, false) &&
                        KHD_CHECK_DESIGN::check_for_imported_rowclk_overlap(design, false);
    if (!result || chip == nullptr || !LREGION::MANAGER::is_initialized() ||
        LREGION::MANAGER::get().get_root_region_id() == -1 ||
        !KPR::SPLITTER_DATA::required_for_family(chip->get_user_family()) || !KHD_DESIGN_UTILS::has_pr_partition(design))
        return result;

    std::vector<const CDB_RE_ROUTING *> routings;
    for (KHD_PARTITION &partition : design.get_top_partition().tree())
    {
        KHD_STATE &state = khd_state(partition);
        if (!basic_state(partition).get_imported() ||
            design.get_first_snapshot(partition) != KHD_SNAPSHOT::FINALIZED || !state.has_routing())
            continue;
        const CDB_RE_ROUTING *routing = state.get_routing().get_re_routing();
        if (routing == nullptr)
            MSG_INTERNAL_ERROR::report("re_routing", "KHD", __FILE__, __LINE__);
        routings.push_back(routing);
    }
    // A debug dump of the data that could not be written posted its error:
    // the step fails.
    const bool dumped = design.get_pr_interface().initialize_splitter_data(chip->get_user_family(), *device,
                                                                           LREGION::MANAGER::get(), routings);
    if (design.get_pr_interface().get_splitter_data() == nullptr)
        MSG_INTERNAL_ERROR::report("design.get_pr_interface().get_splitter_data()", "KHD", __FILE__, __LINE__);
    return result && dumped;
}
} // namespace KHD_UTILS

namespace
{
// The test seam of the runs that write blocks into the database.
struct WRITE_HOOK
{
    std::mutex mutex;
    std::function<void(KHD_DATABASE_INTERNAL::WRITE_POINT)> hook;
};

WRITE_HOOK &write_hook()
{
    static WRITE_HOOK s_hook;
    return s_hook;
}
} // namespace

void KHD_DATABASE_INTERNAL::set_write_hook(std::function<void(WRITE_POINT)> hook)
{
    WRITE_HOOK &h = write_hook();
    const std::lock_guard<std::mutex> lock(h.mutex);
    h.hook = std::move(hook);
}

void KHD_DATABASE_INTERNAL::run_write_hook(WRITE_POINT point)
{
    std::function<void(WRITE_POINT)> hook;
    {
        WRITE_HOOK &h = write_hook();
        const std::lock_guard<std::mutex> lock(h.mutex);
        hook = h.hook;
    }
    if (hook)
        hook(point);
}
