// The design root: initialisation for the open project, the project
// database service, and the designs by name.
#include "khd_root.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "blocksettings/blocksettings.h"
#include "cellmodels/cellmodels.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "pathkit/pathkit.h"
#include "khd_cli.h"
#include "khd_constraints_model.h"
#include "khd_design_sys.h"
#include "fieldstore/fieldstore.h"
#include "instancetree/instancetree.h"
#include "ioplacement/ioplacement.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "modelstore/kdb_bytes_model.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "routenets/routenets.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/partcatalog.h"
#include "portmapstore/portmapstore.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "sourcemodels/sourcemodels.h"
#include "switchreader/switchreader.h"
#include "synthnetlist/synthnetlist.h"

namespace fs = std::filesystem;

namespace
{
// Five minutes. Passed to both clean-ups in set_up_revision, so younger temporary files are left
// in place.
constexpr int TEMP_FILE_AGE_SECONDS = 300;

// The model handlers of the project database, in the suite's registration
// order, each with the handled types it depends on: every one depends on the
// names model, and the atom-traits model also on the atom model.
void register_model_handlers(KDB_SERVICE &kdb)
{
    // The type name has to be fetched before the handler is moved into the service, since the
    // local pointer is null afterwards. The atom handler below follows the same order.
    auto names_handler = std::make_unique<HDB_MODEL_HANDLER>();
    const std::string names = names_handler->name_of_handled_type();
    kdb.register_model_handler(std::move(names_handler));
    kdb.register_model_handler(std::make_unique<KDB_IP_MODEL_HANDLER>(), {names});
    kdb.register_model_handler(std::make_unique<CDB_CHIP_MODEL_HANDLER>(), {names});
    kdb.register_model_handler(std::make_unique<DBCM_MODEL_HANDLER>(), {names});
    kdb.register_model_handler(std::make_unique<DBCM_CHIPX_MODEL_HANDLER>(), {names});
    kdb.register_model_handler(std::make_unique<DBCM_DEVICE_MODEL_HANDLER>(), {names});
    kdb.register_model_handler(std::make_unique<FPP_PLACEMENT_STATE_MODEL_HANDLER>(), {names});
    auto atom_handler = std::make_unique<ATMX_ATOM_MODEL_HANDLER>();
    const std::string atoms = atom_handler->name_of_handled_type();
    kdb.register_model_handler(std::move(atom_handler), {names});
    kdb.register_model_handler(std::make_unique<ATMX_ATOM_TRAITS_MODEL_HANDLER>(), {atoms, names});
    kdb.register_model_handler(std::make_unique<U2B2_MAPPING_MODEL_HANDLER>(), {names});
    kdb.register_model_handler(std::make_unique<CDB_ROUTING_MODEL_HANDLER>(), {names});
    kdb.register_model_handler(std::make_unique<RDB_MODEL_HANDLER>(), {names});
    kdb.register_model_handler(std::make_unique<KDB_DIRECTORY_MODEL_HANDLER>(), {names});
    kdb.register_model_handler(std::make_unique<IDB_MODEL_HANDLER>(), {names});
    kdb.register_model_handler(std::make_unique<CDB_SGATE_MODEL_HANDLER>(), {names});
    kdb.register_model_handler(std::make_unique<KHD_SDC_DATABASE_MODEL_HANDLER>(), {names});
    kdb.register_model_handler(std::make_unique<KHD_SOURCE_DATABASE_MODEL_HANDLER>(), {names});
    kdb.register_model_handler(std::make_unique<CDB_SGATE_RECONSTRUCT_ENTRY_MODEL_HANDLER>(), {names});
    kdb.register_model_handler(std::make_unique<CDB_SGATE_RECONSTRUCT_HDB_INFO_MODEL_HANDLER>(), {names});
    kdb.register_model_handler(khd_new_constraints_model_handler(), {names});
}

// Resolves a relative path against the current directory. The error_code overload reports failure
// instead of throwing, and the path is then simplified as it was given.
std::string absolute_folder(const std::string &path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(path), ec);
    return fio_simplified_path(ec ? fs::path(path) : absolute).string();
}

// Turns "/a/b//" into "/a/b". The size test keeps the root folder "/" from becoming empty.
std::string without_trailing_separator(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}
} // namespace

KHD_ROOT &KHD_ROOT::get()
{
    // Never destroyed: unloading a design needs other statics, which may be
    // gone by then. The designs go at an explicit shutdown or Tcl exit.
    static KHD_ROOT_IMPL *const s_root = new KHD_ROOT_IMPL;
    return *s_root;
}

// ---------------------------------------------------------------------------
// Unit-test flag

namespace
{
// Nothing in this file clears the flag again, and KHD_ROOT_IMPL::reset leaves it alone.
bool s_unit_test = false;
}

void KHD_UNIT_TEST::set_unit_test_mode()
{
    s_unit_test = true;
}

bool KHD_UNIT_TEST::unit_test()
{
    return s_unit_test;
}

// ---------------------------------------------------------------------------
// Temporary files

int khd_remove_temp_files(const std::string &folder, int max_age_seconds)
{
    // The store's one rule: only its own temporary files, only below this
    // folder, which a setting or an option names and may hold anything.
    return kdb_remove_stale_temp_files(folder, max_age_seconds);
}

// ---------------------------------------------------------------------------
// The root

KHD_ROOT_IMPL::~KHD_ROOT_IMPL()
{
    // destroy_design erases the entry, so begin() moves on to the next design and the loop ends.
    while (!m_designs.empty())
        destroy_design(m_designs.begin()->first);
}

// Sets the root up without a settings project. m_debug_initialized must be set before
// set_up_revision, because start_service passes it on to the store, and a later initialize uses it
// to know that it has to reset first.
bool KHD_ROOT_IMPL::debug_initialize(const std::string &revision_name, const std::string &path)
{
    m_debug_initialized = true;
    m_open_handled = false;
    khd_print_debug(MSG_D_LEVEL_2, "debug_initialize (force-on version): KHD is ENABLED");
    const bool result = set_up_revision(revision_name, path, std::string());
    // A failed set-up has posted its error and stays uninitialised, so that
    // a later explicit call can retry.
    if (!m_initialized)
        m_failed = !result;
    m_initialized = result || m_initialized;
    return result;
}

bool KHD_ROOT_IMPL::debug_initialize()
{
    // The trailing separator matters: set_up_revision takes the parent of this path, which is
    // "test_data" here. Without it the parent step would drop test_data itself.
    return debug_initialize("<debug>", "test_data/");
}

bool KHD_ROOT_IMPL::initialize(const CMP_FACADE &facade)
{
    return initialize(absolute_folder(facade.get_project_directory().fullpath()), facade.get_project_name(),
                      facade.get_revision_name(), std::string());
}

// True only if this call opened the project. False also covers a project that was open already, so
// the caller has to ask is_project_open to learn whether there is one to work with.
bool KHD_ROOT_IMPL::open_project(const std::string &path, const std::string &project, const std::string &revision,
                                 const std::string &family)
{
    ACF_MANAGER &acf = *ACF_MANAGER::get_acf_manager();
    if (path.empty() || project.empty() || revision.empty() || acf.is_project_open())
        return false;
    // Must come before open_project, so that the override is in force while the project is opened.
    if (!family.empty())
        acf.set_command_line_family_override(family);
    const int code = acf.open_project(path, project, revision, false, true, false, false, false, true);
    khd_print_debug(MSG_D_LEVEL_2, "%s project", code == 0 ? "Successfully opened" : "Could not open");
    return code == 0;
}

// Opens the named project if none is open, checks its family, settles the database folder and sets
// up the active revision. With empty arguments it works on the project that is already open. The
// result tells about this attempt, whereas m_initialized also stays true from an earlier success.
bool KHD_ROOT_IMPL::initialize(const std::string &path, const std::string &project, const std::string &revision,
                               const std::string &family)
{
    GEN_PROFILER profile("KHD", "KHD_ROOT_IMPL::initialize", "Databases");
    khd_print_debug(MSG_D_LEVEL_2, "Initializing KHD with path:proj:rev = %s:%s:%s", path.c_str(), project.c_str(),
                    revision.c_str());
    // A debug set-up has a service running, which start_service does not accept, so the root is
    // reset first. The designs must be gone by then, as callers may still hold references to them.
    if (m_debug_initialized)
    {
        if (!m_designs.empty())
            MSG_INTERNAL_ERROR::report("Can't reinitialize after creating a design", "KHD", __FILE__, __LINE__);
        reset();
        // reset has just cleared the flag. It is set again so that the service is started in the
        // debug manner once more.
        m_debug_initialized = true;
    }

    ACF_MANAGER &acf = *ACF_MANAGER::get_acf_manager();
    // A settings project opened here is open for the time of the call only.
    struct CLOSE_IF_OPENED
    {
        ACF_MANAGER &acf;
        bool opened;
        ~CLOSE_IF_OPENED()
        {
            // Runs on each return path below, including the failures. A project that was open
            // before the call is left open.
            if (opened)
                acf.close_project();
        }
    } const close_if_opened{acf, open_project(path, project, revision, family)};
    if (!acf.is_project_open())
    {
        // m_failed is not set here, unlike in the failures below, so is_initialized tries again on
        // its next call and succeeds once a project is open.
        khd_print_debug(MSG_D_LEVEL_2, "Cannot initialize KHD before the project is open");
        return false;
    }

    if (!DEV_FAMILY_MANAGER::get().test_trait_of(acf.get_project_family_enum(),
                                                 DEV_FAMILY_TRAIT_SUPPORTS_PARTITIONED_DESIGN))
    {
        // The setting is asked first and the environment variable only if the setting is off. The
        // variable counts as soon as it exists, whatever its value. With neither, an unsupported
        // family is initialised like a supported one.
        bool forced = cfg_is_on("KHD_ERROR_ON_UNSUPPORTED_FAMILY", false);
        if (!forced)
            forced = std::getenv("KHD_ERROR_ON_UNSUPPORTED_FAMILY") != nullptr;
        // Asked to refuse such a family, the root stays uninitialised: no
        // database is set up and no design is made for it.
        if (forced)
        {
            khd_post_and_delete(new_EKHD_KHD_FORCED_ON_UNSUPPORTED_FAMILY(), nullptr);
            // A root that is already initialised is not marked as failed, since it remains usable
            // with its earlier set-up.
            m_failed = !m_initialized;
            return false;
        }
    }

    khd_print_debug(MSG_D_LEVEL_2, "initialize: KHD is ENABLED");
    std::string kdb_override;
    if (!kdb_folder_override(kdb_override))
    {
        m_failed = !m_initialized;
        return false;
    }
    // Name and path come from the active revision of the open project, not from the arguments,
    // which may be empty.
    const bool result =
        set_up_revision(acf.get_active_revision_name(), acf.get_active_revision_path(), kdb_override);
    // Switched on whatever the result of the set-up; reset switches it off again.
    hdb_set_simple_name_mode();

    if (cfg_is_on("khd_marlo", false))
    {
        MSG_INDEX::get_default_index()->set_suppressed(17863, false);
        MSG_INDEX::get_default_index()->set_suppressed(16579, false);
    }
    // A failed set-up (database folder too long, service not started) has
    // posted its error and leaves the root uninitialised: is_initialized does
    // not repeat the attempt, an explicit initialisation does.
    if (!m_initialized)
        m_failed = !result;
    m_initialized = result || m_initialized;
    return result;
}

// The second notification of the same project open gets the state left by the first one instead of
// a new attempt, so an error is not posted twice.
bool KHD_ROOT_IMPL::initialize_on_project_open()
{
    if (m_open_handled)
        return m_initialized;
    const bool result = initialize(std::string(), std::string(), std::string(), std::string());
    // Set after the attempt, because initialize may call reset, which clears it. If no project was
    // open yet, the flag stays false and the next notification makes the real attempt.
    m_open_handled = ACF_MANAGER::get_acf_manager()->is_project_open();
    return result;
}

// A single kdb_path on the command line wins over the KDB_PATH assignment of the revision. If
// neither gives a folder, the string stays empty and set_up_revision uses the default folder
// beside the revision.
bool KHD_ROOT_IMPL::kdb_folder_override(std::string &kdb_override)
{
    kdb_override.clear();
    ACF_MANAGER &acf = *ACF_MANAGER::get_acf_manager();
    const bool revision_files = acf.check_for_revision_files(acf.get_active_revision_path());
    const std::vector<std::string> values = KHD_CLI_IMPL::instance().get_values("kdb_path");
    if (values.size() > 1)
    {
        // The values come from the user's command line.
        std::string given;
        // Builds a quoted list for the message: the values a and b give "a", "b".
        for (const std::string &value : values)
            given += (given.empty() ? "\"" : ", \"") + value + "\"";
        khd_post_and_delete(new_EKHD_MULTIPLE_KDB_PATH(given), nullptr);
        return false;
    }
    if (values.size() == 1)
    {
        kdb_override = values.front();
        return true;
    }
    if (revision_files)
    {
        if (!acf.is_project_open())
            MSG_INTERNAL_ERROR::report("acf_mgr->is_project_open()", "KHD", __FILE__, __LINE__);
        // Held while the assignments are collected and read. The value is stored in kdb_override
        // before the lock goes out of scope, and the first assignment decides if there are
        // several.
        ACF_SCOPED_READ_LOCK lock(&acf);
        const ACF_MGR_INPUT_PARAMETERS params(ACF_VARIABLE_TYPE_KDB_PATH);
        const ACF_ASSIGNMENT_COLL assignments = acf.get_assignment_coll(&params);
        if (!assignments.empty())
            kdb_override = assignments.front()->get_value(false);
    }
    return true;
}

// Works out the folders, clears stale temporary files, starts the service and then points the
// older database code and the reports at the result. False comes only from start_service, which
// has posted the error.
bool KHD_ROOT_IMPL::set_up_revision(const std::string &revision_name, const std::string &revision_path,
                                    const std::string &kdb_override)
{
    // Repeating the set-up with the same name and path is a success that does nothing. A different
    // name or path is an internal error, because a live service is tied to the first one.
    if (m_initialized)
    {
        if (revision_name != m_revision_name)
            MSG_INTERNAL_ERROR::report_varg(
                "KHD", __FILE__, __LINE__,
                "KHD was previously initialized with revision %s, but is now being reinitialized with revision %s",
                m_revision_name.c_str(), revision_name.c_str());
        if (revision_path == m_revision_path)
            return true;
        MSG_INTERNAL_ERROR::report_varg(
            "KHD", __FILE__, __LINE__,
            "KHD was previously initialized with path %s, but is now being reinitialized with path %s",
            m_revision_path.c_str(), revision_path.c_str());
    }
    m_revision_name = revision_name;
    m_revision_path = revision_path;

    // The folder that holds the revision: "/w/proj/top" gives "/w/proj". The default database
    // folder lies below it, whereas a relative override is resolved against the current directory.
    const fs::path base = fs::path(absolute_folder(fs::path(revision_path).parent_path().string()));
    const std::string kdb_folder = without_trailing_separator(
        kdb_override.empty() ? (base / GEN_KDB_DIR_NAME).string() : absolute_folder(kdb_override));
    khd_print_debug(MSG_D_LEVEL_2, "Setting kdb folder to %s", kdb_folder.c_str());
    // Done before the service is started on this folder.
    khd_remove_temp_files(kdb_folder, TEMP_FILE_AGE_SECONDS);

    // The steps after this one use m_kdb, which is set only when the service has started.
    if (!start_service(kdb_folder, revision_name))
        return false;

    // The store's path text starts with "/": taken as it is it would replace
    // the folder instead of naming a place below it.
    const fs::path legacy =
        cfg_is_on("khd_set_legacy_db_path_to_kdb", true)
            ? fio_simplified_path(base / GEN_KDB_DIR_NAME /
                                  fs::path(m_kdb->get_path(std::string()).to_string()).relative_path())
            : base / GEN_DB_DIR_NAME;
    const std::string legacy_folder = without_trailing_separator(legacy.string());
    khd_print_debug(MSG_D_LEVEL_2, "Setting legacy db folder to %s", legacy_folder.c_str());
    khd_remove_temp_files(legacy_folder, TEMP_FILE_AGE_SECONDS);
    gen_set_db_dir_path(legacy_folder);

    RDB_REPORT::set_kdb_path(KDB_PATH(m_kdb->get_vlnv(revision_name)));
    return true;
}

// Starts the store on the folder, registers the model handlers and makes it the default service.
// m_kdb has to be null on entry, as it is for a new root and after reset.
bool KHD_ROOT_IMPL::start_service(const std::string &kdb_folder, const std::string &revision_name)
{
    if (m_kdb != nullptr)
        MSG_INTERNAL_ERROR::report("m_kdb == 0", "KHD", __FILE__, __LINE__);
    const int limit = cfg_get_int_value("path_limit", 512);
    const int length = static_cast<int>(kdb_folder.size());
    // The limit itself is allowed: with the default, a path of 512 bytes passes and one of 513 is
    // refused.
    if (length > limit)
    {
        khd_post_and_delete(new_EKHD_BASE_PATH_TOO_LONG(length, limit, kdb_folder), nullptr);
        return false;
    }
    std::string refused;
    std::unique_ptr<KDB_SERVICE> service =
        kdb_start_service("default", kdb_folder, !m_debug_initialized, nullptr, &refused);
    // A service that did not start leaves the previous default in place.
    if (!service)
    {
        khd_post_with_reason(new_EKHD_CANNOT_OPEN_DATABASE_FOLDER(kdb_folder), refused);
        return false;
    }
    // A plain pointer without ownership, taken before the unique_ptr is handed to the model store
    // below. It is valid until reset removes the default service.
    m_kdb = service.get();
    khd_print_debug(MSG_D_LEVEL_2, "Setting default KDB library to %s", revision_name.c_str());
    m_kdb->set_default_library(revision_name);
    // The handlers are registered before the service becomes the default, so code that fetches the
    // default service finds them in place.
    register_model_handlers(*m_kdb);
    kdb_set_default_service(std::move(service));
    return true;
}

// May itself trigger the initialisation, through is_initialized.
const std::string &KHD_ROOT_IMPL::get_revision_name()
{
    if (!is_initialized())
        MSG_INTERNAL_ERROR::report("Can't get revision name if KHD is not initialized", "KHD", __FILE__, __LINE__);
    return m_revision_name;
}

// Brings the root back to its state before the first initialisation, apart from the stored
// revision name and path, which the next set-up overwrites. References to designs and the service
// pointer handed out earlier become invalid.
void KHD_ROOT_IMPL::reset()
{
    khd_print_debug(MSG_D_LEVEL_2, "Resetting KHD");
    // The designs go first, while the service is still in place. The entries are cleared in one go
    // afterwards, since erasing them inside this loop would disturb the iteration.
    for (auto &[name, design] : m_designs)
        delete design;
    m_designs.clear();
    if (m_kdb != nullptr)
    {
        // Drops the service the model store owns, so m_kdb must be cleared with it or it would
        // point at a destroyed object.
        kdb_set_default_service(nullptr);
        m_kdb = nullptr;
    }
    m_initialized = false;
    m_debug_initialized = false;
    m_failed = false;
    m_open_handled = false;
    KHD_CLI_IMPL::instance().clear();
    hdb_reset_simple_name_mode();
}

// More than a query: the first call tries to initialise from the project that is open, with all
// that this involves.
bool KHD_ROOT_IMPL::is_initialized()
{
    // After a failed attempt the answer stands until an explicit
    // initialisation or the next project open, so its error is posted once.
    if (!m_initialized && !m_failed)
        initialize(std::string(), std::string(), std::string(), std::string());
    return m_initialized;
}

// Looks at the map alone and, unlike create_design, does not trigger an initialisation.
bool KHD_ROOT_IMPL::has_design(const std::string &name)
{
    return m_designs.count(name) != 0;
}

KHD_DESIGN *KHD_ROOT_IMPL::create_design(const std::string &name)
{
    // A project whose database could not be opened reaches here from the
    // user's project path: an error for the user, not the end of the process.
    if (!is_initialized() || m_kdb == nullptr)
    {
        khd_post_and_delete(new_EKHD_CANNOT_CREATE_DESIGN_WITHOUT_DATABASE(name), nullptr);
        return nullptr;
    }
    khd_print_debug(MSG_D_LEVEL_2, "Creating design %s", name.c_str());
    auto it = m_designs.find(name);
    // An entry that holds null counts as free. Such an entry can come from get_design, whose
    // operator[] adds one for an unknown name.
    if (it != m_designs.end() && it->second != nullptr)
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Design \"%s\" already exists!", name.c_str());
    KHD_DESIGN *design = KHD_DESIGN::create();
    MSG_ASSERT("KHD", design);
    // The root owns the design from here on, until destroy_design, reset or the destructor deletes
    // it.
    m_designs[name] = design;
    return design;
}

KHD_DESIGN &KHD_ROOT_IMPL::get_design(const std::string &name)
{
    KHD_DESIGN *design = m_designs[name];
    if (design == nullptr)
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Unknown design \"%s\"", name.c_str());
    return *design;
}

// The reference or pointer a caller holds to the design is invalid afterwards. An unknown name is
// an internal error, except for the empty one, which is ignored so that the tools' design can be
// destroyed without having been created.
void KHD_ROOT_IMPL::destroy_design(const std::string &name)
{
    GEN_PROFILER profile("KHD", "KHD_ROOT_IMPL::destroy_design", "Databases");
    khd_print_debug(MSG_D_LEVEL_2, "Destroying design %s", name.c_str());
    auto it = m_designs.find(name);
    if (it == m_designs.end())
    {
        if (!name.empty())
            MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Unknown design \"%s\"", name.c_str());
        return;
    }
    delete it->second;
    // Has to stay the last use of name: the destructor passes the key of this very entry, which
    // erase destroys.
    m_designs.erase(it);
}

// ---------------------------------------------------------------------------
// Netlist of the tools' design

CDB_ATOM_NETLIST *khd_root_netlist_factory()
{
    // The tools' design is the one registered under the empty name. It is looked up, not created,
    // so it must exist before this is called. The returned netlist belongs to the top partition
    // and must not be deleted by the caller.
    KHD_DESIGN &design = KHD_ROOT::get().get_design(std::string());
    return &design.get_top_partition().get_netlist();
}
