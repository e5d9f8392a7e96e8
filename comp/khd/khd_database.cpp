// The database facade's construction and the members that work directly on
// its fields. Load, commit, unload and the snapshot services live with their
// own code.
#include "khd_database.h"

#include "areamanager/areamanager.h"
#include "chipstate/chipstate.h"
#include "fieldstore/fieldstore.h"
#include "instancetree/hdb_name_mgr.h"
#include "instancetree/instancetree.h"
#include "ioplacement/ioplacement.h"
#include "cmp_facade.h"
#include "khd_database_impl.h"
#include "khd_database_model_utils_sys.h"
#include "khd_debug_sys.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_root_sys.h"
#include "khd_state_details_sys.h"
#include "khd_state_sys.h"
#include "mappingreader/mappingreader.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/partcatalog.h"
#include "partnames/partnames.h"
#include "runtimeinfo/gen_dep.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

KHD_DATABASE_UTILS::IMPL::IMPL(KHD_DESIGN &design) : m_khd_design(design)
{
    m_kdb_file_by_partition.reserve(61);
    m_preservation_by_partition.reserve(61);
    m_kdb_service = KHD_ROOT::get().get_kdb_service();
    MSG_ASSERT("KHD", m_kdb_service != nullptr);
    m_model_linker = hdb_create_model_linker();
    // The switches count only while the process reports debug messages;
    // full mode implies minimal mode.
    if (msg_debug_enabled())
    {
        m_debug_high = khd_debug_high_enabled();
        m_debug = khd_debug_enabled() || m_debug_high;
    }
    khd_print_debug(MSG_D_LEVEL_2, "KHD minimal debug mode is %s", m_debug ? "ON" : "OFF");
    khd_print_debug(MSG_D_LEVEL_2, "KHD full debug mode is %s", m_debug_high ? "ON" : "OFF");
}

KHD_DATABASE_UTILS::IMPL::~IMPL()
{
    delete m_model_linker;
}

KHD_DATABASE_UTILS::KHD_DATABASE_UTILS(KHD_DESIGN &design) : m_impl(new IMPL(design)) {}

KHD_DATABASE_UTILS::~KHD_DATABASE_UTILS()
{
    delete m_impl;
}

bool KHD_DATABASE_UTILS::is_loaded() const
{
    return m_impl->m_loaded;
}

KHD_SNAPSHOT KHD_DATABASE_UTILS::get_current_snapshot() const
{
    return m_impl->m_current_snapshot;
}

HDB_MODEL_LINKER *KHD_DATABASE_UTILS::get_model_linker()
{
    return m_impl->m_model_linker;
}

void KHD_DATABASE_UTILS::unload_design()
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::unload_design", "Databases");
    // Releases what a load bound to the process; a nested call while a load
    // or another unload runs does nothing.
    std::unique_lock<std::mutex> lock(m_impl->m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    GEN_DEP::memory_is_being_invalidated(&m_impl->m_khd_design);
    if (!GEN_DEP::memory_is_now_safe_to_invalidate(&m_impl->m_khd_design))
        MSG_INTERNAL_ERROR::report("GEN_DEP::memory_is_now_safe_to_invalidate( &m_impl->m_khd_design )", "KHD",
                                   __FILE__, __LINE__);
    if (m_impl->m_lregion_initialized)
    {
        LREGION::MANAGER::destroy();
        m_impl->m_lregion_initialized = false;
    }
    KHD_STATE &flat = m_impl->m_khd_design.get_flat_state();
    // The netlist belongs to its partition; the chip entry only points at it.
    if (flat.has_chip_db() && flat.get_chip_db()->get_atom_netlist() != nullptr)
        flat.get_chip_db()->set_atom_netlist(nullptr);
    // The compilation entry keys its chip entries by the flat name space,
    // which goes with the design: the key must not outlive it.
    if (m_impl->m_side_effects && flat.has_hdb() && CDB_CMP_ENTRY::get_db_entries(&flat.get_hdb()) != nullptr)
    {
        CDB_CMP_ENTRY::get_db_entries(&flat.get_hdb())->set_chip_db_entry(nullptr);
        CDB_CMP_ENTRY::detach_db_entries(&flat.get_hdb());
    }
    // The chip model goes only after its netlist was detached above.
    KDB_STATE &flat_kdb = *flat.get_kdb_state();
    if (!flat_kdb.get_models().empty() && flat.has_chip_db())
    {
        const std::string chip_name = KHD_STATE::default_model_name<CDB_CHIP_KDB_MODEL>();
        CDB_CHIP_KDB_MODEL *chip_model = flat.get_model<CDB_CHIP_KDB_MODEL>();
        flat_kdb.clear_models_by_filter(chip_name);
        delete chip_model;
    }
    delete m_impl->m_model_linker;
    m_impl->m_model_linker = nullptr;
    // A normal load, even one that failed part way, may have set up the
    // process-wide block-configuration and port-map objects; the next load
    // refuses to start while they are present.
    if (m_impl->m_side_effects)
    {
        KHD_DATABASE_MODEL_UTILS::unload_dbcm_singletons();
        if (A2C_INTERFACE::get_instance() != nullptr)
            A2C_INTERFACE::uninstall();
    }
    IDB_DATABASE::set_kdb_service_and_state(nullptr, nullptr);
    FPP_PLACEMENT_STATE_MODEL_HANDLER::set_kdb_service(nullptr);
    FPP_PLACEMENT_STATE_MODEL_HANDLER::set_kdb_state(nullptr);
    // The name manager goes after the singletons that may still name
    // instances through it.
    if (m_impl->m_side_effects && HDB_NAME_MGR::is_initialized())
        HDB_NAME_MGR::uninit();
    // The flat names go last: everything above may still look names up.
    const std::string names = KHD_STATE::default_model_name<HDB_MODEL>();
    if (flat_kdb.has_model(names))
    {
        auto *names_model = kdb_model_cast_to<HDB_MODEL>(flat_kdb.get_model(names));
        if (names_model == nullptr)
            MSG_INTERNAL_ERROR::report("model", "KHD", __FILE__, __LINE__);
        flat_kdb.clear_models_by_filter(names);
        // A snapshot that owns its models deletes them itself.
        if (!static_cast<KDB_BASIC_STATE &>(flat_kdb).models_are_owned_by_snapshot())
            delete names_model;
    }
    m_impl->m_loaded = false;
    m_impl->m_hard_routing_marked = false;
}

bool KHD_DATABASE_UTILS::is_successful_compiled_snapshot(KHD_SNAPSHOT snapshot)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::is_successful_compiled_snapshot", "Databases");
    bool result = false;
    const char *reason = "Snapshot is KHD_SNAPSHOT::NONE";
    if (snapshot != KHD_SNAPSHOT::NONE)
    {
        KDB_SERVICE *kdb = KHD_ROOT::get().get_kdb_service();
        MSG_ASSERT("KHD", kdb);
        // The flat block is stored under the revision's name.
        KDB_PATH path = kdb->get_path(KHD_ROOT::get().get_revision_name());
        path.set_snapshot(snapshot.c_str());
        path = kdb->complete_path(path, 5);
        KDB_BASIC_STATE state;
        state.set_path(path);
        // The names model is saved with the state by the stage's commit; a
        // state without it holds only what was carried over ahead of that.
        KDB_PATH names = path;
        names.set_model_name("names");
        if (!kdb->state_exists(path) || !kdb->model_exists(names))
            reason = "KDB path does not contain a model";
        else if (!state.load(kdb, path, false, nullptr))
            reason = "Failed to load state from KDB path";
        else
        {
            result = state.get_validity() == 0;
            reason = result ? "KDB state is valid" : "KDB state is invalid";
        }
    }
    khd_print_debug(MSG_D_LEVEL_2, "is_successful_compiled_snapshot(%s) = %d: %s.", snapshot.c_str(), result ? 1 : 0,
                    reason);
    return result;
}

bool KHD_DATABASE_UTILS::check_for_legal_device(CMP_FACADE *facade)
{
    KHD_STATE &flat = m_impl->m_khd_design.get_flat_state();
    if (!flat.has_hdb())
        MSG_INTERNAL_ERROR::report("m_impl->m_khd_design.get_flat().has_hdb()", "KHD", __FILE__, __LINE__);
    if (!flat.has_chip_db())
        MSG_INTERNAL_ERROR::report("m_impl->m_khd_design.get_flat().has_chip_db()", "KHD", __FILE__, __LINE__);

    CDB_CHIP_DB_ENTRY *entry = flat.get_chip_db();
    const std::string part_name = entry->get_device_name();
    khd_print_debug(MSG_D_LEVEL_2, "%s", part_name.c_str());
    // The facade's choice sets the timing part again.
    entry->set_part_enum_for_timing(DEV_PART_INVALID);

    bool usable = false;
    if (dstr_exists_dev_part_enum_by_string(part_name))
    {
        const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
        usable = parts.device_is_installed(parts.get_base_device_of(dstr_get_dev_part_enum_by_string(part_name)));
    }
    else
    {
        usable = dstr_names_equal(part_name, "AUTO");
    }
    if (!usable)
        return false;

    MSG_ASSERT("KHD", facade);
    bool device_unrecognised = false;
    bool family_unrecognised = false;
    const bool chosen =
        facade->set_first_device(entry, true, nullptr, &device_unrecognised, &family_unrecognised, nullptr, nullptr);
    const auto real_family = [](DEV_FAMILY_ENUM family) {
        return family != DEV_FAMILY_INVALID && family != DEV_FAMILY_GENERIC;
    };
    return chosen && real_family(entry->get_base_family()) && real_family(entry->get_user_family()) &&
           entry->get_part_enum() != DEV_PART_INVALID;
}
