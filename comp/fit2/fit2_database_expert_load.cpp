// The first load of the fitter's design: facade, design, the design checks of
// a fitter load, assignments, logic and device databases, the netlist checks
// and the timing netlist, so that the stage drivers can run the stage.
#include <cstring>
#include <filesystem>
#include <sstream>

#include "atomutils/atomutils_checks.h"
#include "atomutils/atomutils_report.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "fastrerun/fastrerun.h"
#include "fit2_database_expert_kdb.h"
#include "fit2_msg.h"
#include "fit2_reports.h"
#include "instancetree/hdb_option_target.h"
#include "instancetree/instancetree.h"
#include "journalstore/journalstore.h"
#include "kcu_framework.h"
#include "kcu_reporting_sys.h"
#include "kcu_utility_sys.h"
#include "khd_check_design_sys.h"
#include "khd_database.h"
#include "khd_debug_dumps_sys.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_sys.h"
#include "kpr_checks.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "netlistedits/netlistedits.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"
#include "placeroute/fdrgn_bbic_state.h"
#include "portmapflow/portmapflow.h"
#include "portmapsetup/portmapsetup.h"
#include "propertytables/propertytables.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"
#include "timingnetlist/timingnetlist.h"
#include "timingprep/timingprep.h"
#include "usagereport/usagereport.h"
#include "workspacectl/workspacectl.h"

namespace fs = std::filesystem;

namespace
{
using fit2::k_module;
constexpr int k_no_category_level = 2147483647;
// The largest map journal the first load copies for the fitter.
constexpr uint64_t k_journal_copy_limit = uint64_t{256} << 20;
using SNAP = KHD_SNAPSHOT_BASE;

// Opens a profile bin of the fitter for the scope.
class PROFILE_SCOPE
{
public:
    // Only the pointer is kept, so the tag must outlive the scope. The callers here pass string
    // literals.
    PROFILE_SCOPE(const char *tag, const char *category) : m_tag(tag)
    {
        GEN_PROFILE_BINS::open_with_tag(k_module, tag, k_no_category_level, category);
    }
    // Closing in the destructor covers the early returns of the functions that use this scope.
    ~PROFILE_SCOPE() { GEN_PROFILE_BINS::close(m_tag); }
    // A copy would close the same bin a second time.
    PROFILE_SCOPE(const PROFILE_SCOPE &) = delete;
    PROFILE_SCOPE &operator=(const PROFILE_SCOPE &) = delete;

private:
    const char *m_tag;
};

bool plain_file_name(const std::string &name)
{
    // Both kinds of slash are refused on each platform, so an accepted name cannot lead out of the
    // folder it is joined to. "a/b" and ".." fail, while "dtrait_dump_at_fit_load" passes.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

std::string lower(std::string text)
{
    for (char &c : text)
    {
        // Only the letters A to Z change, whatever the locale, so the bytes of other characters
        // stay as they are. "Top_A" becomes "top_a".
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The snapshot after report that rapid recompile reports, passing over
// early_placed and fastforward.
KHD_SNAPSHOT next_report_snapshot(KHD_SNAPSHOT report)
{
    // The default case adds one to the enum value, so it depends on the numeric order of the
    // snapshots. FINALIZED yields a value above itself, which the loop in first_load reports as an
    // internal error.
    switch (report.to_int())
    {
    case SNAP::PLANNED:
        return SNAP::PLACED;
    case SNAP::RETIMED:
        return SNAP::FINALIZED;
    default:
        return KHD_SNAPSHOT(static_cast<SNAP::ENUM>(report.to_int() + 1));
    }
}

void run_port_map_director(KHD_DESIGN &design, bool keep_routing)
{
    U2B2_DIRECTOR_ARGS args = U2B2_DIRECTOR_ARGS::get_default_args();
    // The flag is only ever switched on here. With keep_routing false the director keeps whatever
    // its default arguments say.
    if (keep_routing)
        args.keep_routing = true;
    U2B2_DIRECTOR director(design.get_flat_state().get_chip_db(), args);
    (void)director.run();
}

// Every reconfigurable partition is fenced by its Placebound region before
// the fitter places anything; failures are errors here.
bool check_pr_region_assignment_legality(KHD_DESIGN &design)
{
    return KHD_CHECK_DESIGN::check_assignment_legality(design, false);
}
} // namespace

std::vector<std::reference_wrapper<const CDB_ATOM_NETLIST>> fit2_collect_partition_netlists(const KHD_DESIGN &design)
{
    // The list holds references into the partitions, so it must not be used after a partition has
    // dropped or replaced its netlist. A design without netlists gives an empty list.
    std::vector<std::reference_wrapper<const CDB_ATOM_NETLIST>> netlists;
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        if (partition.has_netlist())
            netlists.push_back(std::cref(partition.get_netlist()));
    }
    return netlists;
}

bool fit2_any_partition_state_compatible(const KHD_DESIGN &design)
{
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        const KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
        // A missing state, or one that is not a KDB_BASIC_STATE, becomes null here and counts as
        // not compatible.
        const auto *kdb = state != nullptr ? dynamic_cast<const KDB_BASIC_STATE *>(state->get_kdb_state()) : nullptr;
        if (kdb != nullptr && kdb->get_compatible())
            return true;
    }
    return false;
}

void FIT2_DATABASE_EXPERT_KDB::take_flat_block()
{
    // Both pointers are borrowed from the flat state and become null when it lacks the part in
    // question. first_load calls this again after a late BBIC start, so that the members match the
    // flat state as it then stands.
    KHD_STATE &flat = m_khd_design->get_flat_state();
    m_flat_section = flat.has_hdb() ? &flat.get_hdb() : nullptr;
    m_chip_db = flat.has_chip_db() ? flat.get_chip_db() : nullptr;
}

bool FIT2_DATABASE_EXPERT_KDB::first_load(FIT2_ENV::STAGE stage, const std::string &part, unsigned *seed,
                                          bool read_settings_files, bool incremental_op, bool pdp_mode)
{
    // Most steps below run only while ok holds, so the first failure skips the work after it. A
    // few checks return at once instead. In both cases m_output_ss stays at NONE.
    const KHD_SNAPSHOT out = get_output_snapshot(stage);
    // A first load needs an expert that holds no design yet; a second design of the same name is
    // never made here.
    if (m_khd_design != nullptr)
        MSG_INTERNAL_ERROR::report("!m_khd_design", k_module, __FILE__, __LINE__);

    // Both settings default to on and either one disables the function, so keeping it available
    // takes both switched off.
    if (cfg_is_on("fit2_disable_hdb_get_global_name_service", true) ||
        cfg_is_on("fit2_disable_hdb_get_global_namespace", true))
    {
        fit2_debug_printf(2, "Disabling ability to call hdb_get_global_namespace()");
        hdb_disable_get_global_namespace_function();
    }
    tw2_fitter_call_init_data();

    bool ok = create_facade();

    KHD_ROOT &root = KHD_ROOT::get();
    if (m_kdb_service == nullptr)
        m_kdb_service = root.get_kdb_service();
    // Without an open project's database there is no design to make.
    if (!root.is_initialized() || m_kdb_service == nullptr)
    {
        fit2_debug_printf(2, "No project database: the fitter design cannot be created");
        return false;
    }
    m_khd_design = root.create_design("");
    KHD_DATABASE_UTILS &utils = m_khd_design->get_db_utils();
    const bool rr = RAPID_RECOMPILE_OP::is_recompile_requested_for_any_partition();
    // An incremental load starts from the stage's own earlier output, other loads from its input.
    // For ROUTE that is ROUTED against PLACED. For FINALIZE the project's family is consulted,
    // because m_output_ss is still NONE.
    const KHD_SNAPSHOT target = incremental_op ? out : get_input_snapshot(stage);
    const bool load_flag = rr || pdp_mode;
    FIT2_ENV *env = FIT2_ENV::exists(nullptr) ? FIT2_ENV::get(nullptr) : nullptr;
    const std::string stage_name = env != nullptr ? env->stage_name(stage) : std::string("none");

    if (ok)
    {
        fit2_debug_printf(2, "Loading KHD design from \"%s\" snapshot", target.c_str());
        KHD_DATABASE_UTILS::LOAD_SETTING setting;
        setting.keep_load_on_check_failure = false;
        setting.reread_global_assignments = read_settings_files;
        setting.current_snapshot_option = load_flag;
        ok = utils.load_design(target, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, setting);
    }
    if (ok)
    {
        KHD_STATE &flat = m_khd_design->get_flat_state();
        // The revision section is opened over the loaded flat state, so it has to wait for
        // load_design. The legality check later reads its message limit from this section.
        m_facade->open_revision_section(&flat.get_hdb(), false);
        // Partitions in the version-compatible format are not expected at this point, so finding
        // one is an internal error and not a message about the user's design.
        if (fit2_any_partition_state_compatible(*m_khd_design))
            MSG_INTERNAL_ERROR::report("!any_bak_partitions", k_module, __FILE__, __LINE__);
        if (!KHD_CHECK_DESIGN::run_pr_revision_type_checks_before_fit(*m_khd_design))
            return false;
        // The design was read at the input snapshot and is now switched to the one the stage will
        // write. For PLACE that means loading PLANNED and then setting PLACED.
        if (!utils.set_current_snapshot(out, incremental_op || pdp_mode, load_flag))
            return false;
        KHD_CHECK_DESIGN::warn_on_unconstrained_clock_regions_for_preserved_partitions(*m_khd_design);
        KHD_DEBUG::dump_design_partition_stat(*m_khd_design);
        if (!dump_dtraits("fit_load"))
            return false;
        // The setting chooses where BBIC starts: here, ahead of rapid recompile, or in the
        // matching block further down. Both tests read the same setting with the same default, so
        // keep them in step or BBIC could start twice or not at all.
        if (cfg_is_on("fit2_bbic_before_rapid_recompile", false))
        {
            ok = fdrgn_bbic_initialize(target, !FIT2_ENV::is_full_fit(), stage == FIT2_ENV::FASTFORWARD,
                                       m_facade->get_internal_family());
        }
        if (ok)
        {
            utils.run_setup_script(m_facade, stage_name);
            utils.mark_hard_routing_constraints();
            // The input snapshot is recorded now, while m_output_ss waits until the whole load has
            // succeeded.
            m_input_ss = target;
            take_flat_block();
        }
        if (ok)
            ok = load_logdb();
        if (ok)
            ok = finalize_assignments(read_settings_files, part, out);
        // The flat data is rebuilt after the assignments are final. Existing routing is kept only
        // when the input is ROUTED or later, so an input of PLACED leaves the director's default
        // in force.
        if (ok && KHD_DATABASE_MODEL_UTILS::does_flat_dbcm_data_need_to_be_rebuilt(target))
            run_port_map_director(*m_khd_design, target >= KHD_SNAPSHOT(SNAP::ROUTED));
        if (ok)
            ok = check_pr_region_assignment_legality(*m_khd_design);
    }

    const auto netlists = fit2_collect_partition_netlists(*m_khd_design);
    if (ok)
        ok = KPR::CHECKS::verify_wireluts_inserted_properly_for_pr_cots_fusa(netlists);
    // An incremental load skips this. The assignment check follows only a recompile that
    // succeeded, and either failure ends the load.
    if (ok && rr && !incremental_op)
    {
        ok = RAPID_RECOMPILE_OP::run_rapid_recompile(target);
        if (ok)
            ok = RAPID_RECOMPILE_ASSIGNMENT_MANAGER::check_assignments_for_rapid_recompile(nullptr);
    }
    if (ok)
        ok = utils.initialize_lregion();
    if (ok)
        ok = KHD_UTILS::initialize_splitter_data(*m_khd_design);
    if (ok)
        ok = KHD_CHECK_DESIGN::fit_post_reread_assignments_checks(*m_khd_design);
    if (ok && !cfg_is_on("fit2_bbic_before_rapid_recompile", false))
    {
        ok = fdrgn_bbic_initialize(target, !FIT2_ENV::is_full_fit(), stage == FIT2_ENV::FASTFORWARD,
                                   m_facade->get_internal_family());
        // The marking and the flat block pointers were already done once after loading. They are
        // repeated because BBIC has started since then.
        if (ok)
        {
            utils.mark_hard_routing_constraints();
            take_flat_block();
        }
    }
    // This follows the last take_flat_block, so the manager is made for the current chip entry's
    // netlist. A design without a chip entry goes on without one, but an entry without a netlist
    // is an internal error.
    if (ok && m_chip_db != nullptr)
    {
        CDB_ATOM_NETLIST *top = m_chip_db->get_atom_netlist();
        if (top == nullptr)
            MSG_INTERNAL_ERROR::report("top_netlist != NULL", k_module, __FILE__, __LINE__);
        AMM_ATOM_MOD_MANAGER::create(0, top);
    }
    // A null seed means that the caller asks for no change of seed.
    if (seed != nullptr && ok)
        ok = set_seed(*seed);

    KHD_SNAPSHOT report = out;
    if (ok && RAPID_RECOMPILE_OP::is_user_rapid_recompile_flow() &&
        RAPID_RECOMPILE_OP::can_skip_current_fitter_stage_for_all_partitions())
    {
        // The report moves on to the first snapshot that cannot be skipped for all partitions. If
        // out is PLANNED and only that can be skipped, one pass gives PLACED and the loop ends.
        while (RAPID_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(report))
        {
            report = next_report_snapshot(report);
            if (report > KHD_SNAPSHOT(SNAP::FINALIZED))
                MSG_INTERNAL_ERROR::report("report_snapshot <= KHD_SNAPSHOT::FINALIZED", k_module, __FILE__,
                                           __LINE__);
        }
    }
    if (ok)
        ok = initialize_rdb(m_facade, target, report, pdp_mode);
    if (ok)
        ok = run_mpp_and_load_ddb();
    // This call takes ok by address and reports its outcome there, so the steps after it still
    // test ok.
    if (ok)
        KHD_UTILS::load_place_and_route_ddb(&ok);
    if (ok && !pdp_mode)
        fit2_add_partition_summary_table(m_facade, utils);
    if (ok)
        ok = run_initial_netlist_legality_check();
    if (ok)
        ok = initialize_tdb(out);
    if (ok && RAPID_RECOMPILE_OP::is_user_rapid_recompile_flow() &&
        RAPID_RECOMPILE_OP::can_skip_current_fitter_stage_for_all_partitions())
    {
        // Under the same condition as the report loop above, the port maps are rebuilt once more
        // at the end. Routing is kept when the routed stage can be skipped for all partitions.
        run_port_map_director(*m_khd_design, RAPID_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(SNAP::ROUTED));
    }
    // This comes last because load tests m_output_ss to choose between a first load and a move.
    // Setting it earlier would let a half-loaded design be moved to a later stage.
    if (ok)
        m_output_ss = out;
    return ok;
}

bool FIT2_DATABASE_EXPERT_KDB::create_facade()
{
    fit2_debug_printf(2, "Creating facade");
    std::shared_ptr<PJC_PROJECT> project = PJC_PROJECT::get_current_project();
    // A missing project or revision is an internal error, whereas a missing tool frame just makes
    // the load fail.
    if (!project)
        MSG_INTERNAL_ERROR::report("prj", k_module, __FILE__, __LINE__);
    std::shared_ptr<PJC_REVISION> revision = project->get_active_revision();
    if (!revision)
        MSG_INTERNAL_ERROR::report("rev", k_module, __FILE__, __LINE__);
    // A plain Tcl shell has no tool frame: there is no facade to make.
    KCU_FRAMEWORK *frame = KCU_FRAMEWORK::get_kcu_instance();
    if (frame == nullptr)
    {
        fit2_debug_printf(2, "No tool frame: the facade cannot be created");
        return false;
    }
    const std::string project_path = (fs::path(project->get_project_folder()) / project->get_project_name()).string();
    frame->set_project(project_path.c_str());
    frame->set_cap(revision->get_revision_name().c_str());
    project->set_write_assignments_on_project_close_in_regtest_mode(false);
    MSG_REPORT *report = msg_get_default_report();
    if (report == nullptr)
        MSG_INTERNAL_ERROR::report("report != NULL", k_module, __FILE__, __LINE__);
    // The report's file name is saved and put back after create_facade, so messages keep going to
    // the same file whatever that call sets. An empty name is not restored.
    const std::string remembered = report->get_file();
    const bool created = frame->create_facade();
    if (!remembered.empty())
        report->set_file(remembered);
    // The facade is borrowed from the frame. It is stored even when creation reports failure, and
    // the result demands both success and a facade.
    m_facade = frame->get_facade();
    return created && m_facade != nullptr;
}

bool FIT2_DATABASE_EXPERT_KDB::load_logdb()
{
    PROFILE_SCOPE profile("load_logdb", nullptr);
    const std::string &rev = m_facade->get_revision_name();
    // The fitter's journal starts as a copy of synthesis's, or empty when
    // there is none. Each failure fails the load, named; a revision that
    // names no plain file has no journal.
    const std::string journal = LOGDB_DATABASE::file_of(rev, 2);
    FIO_WRITE_FAILURE made;
    // An empty journal name skips the initialization, but the delete and the copy below are still
    // tried.
    if (!journal.empty() && !LOGDB_DATABASE::initialize(rev, 2, &made))
    {
        kcu_post_write_failure(journal, made.reason);
        return false;
    }
    int system_error = 0;
    // A false answer with a zero system error is passed over; only a real system error fails the
    // load. The old file goes before the copy, so the fitter's journal cannot keep earlier
    // entries.
    if (!LOGDB_DATABASE::delete_database_file(rev, 2, &system_error) && system_error != 0)
    {
        kcu_post_write_failure(journal, std::strerror(system_error));
        return false;
    }
    std::string copy_error;
    FIO_WRITE_FAILURE write_failure;
    if (!LOGDB_DATABASE::copy_database_file(rev, 1, 2, &copy_error, &write_failure))
    {
        // A failed copy is sorted into three cases. A write error is reported against the fitter's
        // journal. Otherwise a source that exists is reported as unreadable, and a source that
        // does not exist is no error.
        if (write_failure.error != 0)
        {
            kcu_post_write_failure(journal, write_failure.reason);
            return false;
        }
        // Without a synthesis journal there is nothing to copy.
        std::error_code ec;
        // symlink_status does not follow links, so a link whose target is gone still counts as
        // present and is reported as a read failure.
        if (fs::exists(fs::symlink_status(LOGDB_DATABASE::file_of(rev, 1), ec)))
        {
            kcu_post_read_failure(copy_error);
            return false;
        }
    }
    // The map journal is copied onto the fitter's, each named by the whole
    // revision name; a revision that names no plain file names none.
    const std::string name = lower(rev);
    // Both names are built from the lowercased revision name. If either comes back empty, the copy
    // is skipped and the load goes on.
    const std::string from_name = fio_revision_file_name(name, "map.psl");
    const std::string to_name = fio_revision_file_name(name, "cmp.psl");
    if (from_name.empty() || to_name.empty())
        return true;
    const fs::path db(LOGDB_DATABASE::get_folder());
    const std::string from = (db / from_name).string();
    const std::string to = (db / to_name).string();
    std::error_code ec;
    if (!fs::exists(from, ec))
    {
        // Without a map journal the fitter's starts anew.
        fs::remove(to, ec);
        return true;
    }
    // A journal that cannot be read or copied fails the load, named; the
    // fitter's old journal is left as it was.
    std::string bytes;
    std::string error;
    // The whole file is read before anything is written, with a limit of 256 << 20, or 268,435,456
    // bytes.
    if (!fio_read_input_file(from, k_journal_copy_limit, bytes, &error))
    {
        kcu_post_read_failure(error);
        return false;
    }
    return kcu_write_output_file(to, bytes);
}

bool FIT2_DATABASE_EXPERT_KDB::run_mpp_and_load_ddb()
{
    PROFILE_SCOPE profile("run_mpp_and_load_ddb", nullptr);
    // A netlist that is already initialized needs no new start: the operating conditions and
    // timing information are loaded, and the step succeeds whatever that call returns.
    if (m_chip_db != nullptr && m_chip_db->netlist_initialized_by_mpp())
    {
        (void)mpp_set_operating_conditions_and_load_timing_info(m_facade, m_chip_db, false);
        return true;
    }
    // The errors are counted around start because it can answer true although errors were posted.
    // With 3 errors before and 4 after, the step fails and the device database is not requested.
    const size_t before = msg_count_errors_in_report();
    MPP_ROOT mpp;
    if (m_facade == nullptr)
        MSG_INTERNAL_ERROR::report("m_facade", k_module, __FILE__, __LINE__);
    bool result = mpp.start(m_facade, false);
    if (result)
    {
        const size_t after = msg_count_errors_in_report();
        if (after < before)
            MSG_INTERNAL_ERROR::report("num_errs_before <= num_errs_after", k_module, __FILE__, __LINE__);
        if (after > before)
        {
            result = false;
        }
        else
        {
            kcu_require_ddb(m_facade, false);
            U2B2_CFG_DB_MANAGER *cfg_db = U2B2_CFG_DB_MANAGER::get_instance();
            if (cfg_db == nullptr)
                MSG_INTERNAL_ERROR::report("cfg_db", k_module, __FILE__, __LINE__);
            cfg_db->set_device_info(nullptr);
        }
    }
    return result;
}

bool FIT2_DATABASE_EXPERT_KDB::run_initial_netlist_legality_check()
{
    PROFILE_SCOPE profile("perform_initial_netlist_legality_check", nullptr);
    FIT2_ENV *env = FIT2_ENV::exists(nullptr) ? FIT2_ENV::get(nullptr) : nullptr;
    // The environment's chip entry is preferred, and m_chip_db serves when there is no
    // environment. A missing entry or netlist ends up as a null root, which is an internal error
    // below.
    CDB_CHIP_DB_ENTRY *chip = env != nullptr ? env->get_chip_entry() : m_chip_db;
    CDB_ATOM_NETLIST *root = chip != nullptr ? chip->get_atom_netlist() : nullptr;
    fit2_debug_printf(2, "First atom netlist %p", static_cast<void *>(root));
    if (root == nullptr)
        MSG_INTERNAL_ERROR::report("root_netlist != NULL", k_module, __FILE__, __LINE__);
    // The dump is made whole first; one that cannot be written fails the
    // load, named.
    if (cfg_is_on("fit2_dump_initial_netlist", false) &&
        !kcu_write_output_file("fit2_initial_netlist.dump", CUT_ATOM_DUMPER::render(*root, true)))
        return false;
    // The duplicates are made before the two name checks, so those checks get to see them.
    if (cfg_is_on("test_duplicate_names", false))
        CUT_UTIL::create_duplicate_atom_names(m_facade, root);
    CUT_UTIL::check_duplicate_atom_names(root);
    CUT_UTIL::check_duplicate_oterm_names(root);
    const bool check = cfg_is_on("fit2_initial_netlist_legality_check", true);
    // An active BBIC skips the legality check whatever the setting says. The duplicate name checks
    // above have already run by then.
    if (fdrgn_bbic_is_active())
    {
        fit2_debug_printf(2, "Skipping fit2_initial_netlist_legality_check because BBIC is active!");
    }
    else if (check)
    {
        const int limit = cut_get_drc_detail_message_limit_from_global_namespace(m_facade->get_revision_section());
        if (!cut_legality_check_atom_netlist(m_facade->get_internal_family(), limit, root, nullptr, false, false))
            return false;
    }
    fit2_debug_printf(2, "All checks passed.");
    return true;
}

bool FIT2_DATABASE_EXPERT_KDB::initialize_tdb(KHD_SNAPSHOT out)
{
    PROFILE_SCOPE profile("initialize_tdb", nullptr);
    TDB_MANAGER *tdb = TDB_MANAGER::get();
    tdb->enable_khd();
    const bool keep_route = RAPID_RECOMPILE_OP::is_recompile_hold_fixup_flow() &&
                            (cfg_is_on("khd_write_out_tdb_netlist_after_route", false) ||
                             cfg_is_on("korvane_compile_with_router_fixup", false));
    // The rest decides whether the timing netlist on disk is stale and must go. Deletion is the
    // default: an ordinary load for ROUTED removes it, while one for RETIMED or later without a
    // recompile keeps it.
    bool del = true;
    if (keep_route || out >= KHD_SNAPSHOT(SNAP::RETIMED) ||
        RAPID_RECOMPILE_OP::is_recompile_place_fixup_bsyn_use_tdb_netlist())
    {
        del = false;
        if (RAPID_RECOMPILE_OP::is_recompile_requested_for_any_partition() && m_khd_design != nullptr)
        {
            if (out >= KHD_SNAPSHOT(SNAP::RETIMED))
            {
                // For a recompile at RETIMED or later, the file is kept only if the design has a
                // single partition.
                del = m_khd_design->get_partition_count() > 1;
            }
            else
            {
                for (KHD_PARTITION &partition : m_khd_design->get_partitions())
                {
                    // The lookups are filled for the partitions that have a netlist before the
                    // loop below asks for the hint of each atom.
                    if (partition.has_netlist())
                        RAPID_RECOMPILE_OP::build_placer_hint_id_lookup(partition.get_netlist(),
                                                                         partition.get_short_hpath());
                }
                const unsigned limit = static_cast<unsigned>(cfg_get_int_value("fit2_rr_hybrid_debug", 20));
                unsigned preserved = 0;
                unsigned fresh = 0;
                const CDB_ATOM_NETLIST &top = m_khd_design->get_top_partition().get_netlist();
                for (const CDB_ATOM_NODE *atom : top.raw_nodes())
                {
                    const RAPID_RECOMPILE_PLACER_HINT *hint = RAPID_RECOMPILE_OP::get_placer_hint(atom);
                    // Atoms count as preserved when their hint comes from the previous netlist. If
                    // the top netlist cannot be modified, all its atoms count as preserved, hint
                    // or not.
                    if ((hint != nullptr && hint->from_pfit_netlist()) || !top.is_modifiable())
                    {
                        ++preserved;
                        continue;
                    }
                    // The limit restricts the printing, not the counting. With the default of 20
                    // and 25 new nodes, 20 are printed and fresh still reaches 25.
                    if (fresh++ < limit)
                        fit2_debug_printf(2, "DISENGAGE node %u %s", static_cast<unsigned>(atom->get_id()),
                                          atom->get_hpath().c_str());
                }
                fit2_debug_printf(2, "RR FLATTEN hybrid_netlist has %u nodes from previous netlist and %u new nodes",
                                  preserved, fresh);
                if (RAPID_RECOMPILE_OP::is_recompile_hold_fixup_flow() ||
                    RAPID_RECOMPILE_OP::is_recompile_place_fixup_bsyn_use_tdb_netlist())
                {
                    // These fixup flows must not bring in new nodes. With fresh at zero the file
                    // is then kept.
                    MSG_ASSERT(k_module, fresh == 0);
                }
                // Only a mixture makes the file stale: 900 preserved and 3 new nodes delete it,
                // while 900 and 0, or 0 and 50, keep it.
                del = preserved > 0 && fresh > 0;
            }
        }
    }
    FIT2_ENV *env = FIT2_ENV::exists(nullptr) ? FIT2_ENV::get(nullptr) : nullptr;
    // The stage is taken from the environment because out cannot show it: global routing writes
    // PLACED, just as placement does. During that stage the file is kept whatever was decided
    // above.
    const bool global_route = env != nullptr && env->get_stage() == FIT2_ENV::GLOBAL_ROUTE;
    if (!global_route && del)
        tdb->delete_tdb_netlist_from_disk();
    return true;
}

bool FIT2_DATABASE_EXPERT_KDB::dump_dtraits(const std::string &tag)
{
    if (!cfg_is_on("dump_all_dtraits", false))
        return true;
    const std::string name = "dtrait_dump_at_" + tag;
    // A tag that would make the name a path writes nothing and does not fail the load. False comes
    // back only from the write itself.
    if (!plain_file_name(name))
        return true;
    // The dump is made whole before its file is touched.
    std::ostringstream text;
    DTRAIT::GLOBAL_TRAIT_TABLE_ACCESSOR::debug_dump(text, std::string());
    return kcu_write_output_file((fs::current_path() / name).string(), text.str());
}
