/*
 * Holds the state of one compile run on a project revision: its family and part, its open settings
 * section, its current stage and its reports. The constructor sets up paths, INI settings and
 * empty family views; open_revision_section then supplies m_section, from which set_first_device
 * settles family and part in both the facade and the chip entry. Stages run one at a time between
 * start_stage and end_stage, and progress percentages go to stdout and, where one is open, to the
 * flow status database. Reports are looked up under the section's name, or under the active
 * revision's name once the section is closed.
 */
#include "kcu_facade_impl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "envmode/envmode.h"
#include "instancetree/hdb_name_mgr.h"
#include "instancetree/instancetree.h"
#include "kcu_facade_util.h"
#include "kcu_framework.h"
#include "workspacectl/workspacectl.h"
#include "kcu_msg.h"
#include "kcu_reporting_sys.h"
#include "kcu_utility_sys.h"
#include "partnames/partnames.h"
#include "programshell/programshell.h"
#include "progressrecords/progressrecords.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "sandboxhost/sandboxhost.h"
#include "sandboxkit/sandboxkit.h"
#include "switchreader/switchreader.h"
#include "trialharness/trialharness.h"

namespace
{
// With this bit set in m_tool_flags, set_progress still stores the new percent but prints nothing
// and leaves the stage's record alone.
constexpr uint64_t SILENT_PROGRESS_FLAG = 0x2000000; // bit 25
constexpr int DEVICE_VARIABLE = 698;
constexpr int GLOBAL_SECTION_TYPE = 6;
constexpr int OPTION_PROJECT_LIBRARY_PATHS = 356;
constexpr int OPTION_EXTRA_LIBRARY_PATHS = 357;
constexpr int OPTION_OUTPUT_DIRECTORY = 146;
constexpr int USER_INI_LIBRARY_PATHS = 54;
constexpr int USER_INI_LIBRARY_PATHS_OVERRIDE = 103;
using kcu::MODULE;

#define KCU_FACADE_ASSERT(expr) MSG_ASSERT(MODULE, expr)

// Both bounds are strict, so the two marker values DEV_PART_INVALID and DEV_PART_GENERIC are
// rejected along with anything outside them.
bool is_real_part(int part)
{
    return part > DEV_PART_INVALID && part < DEV_PART_GENERIC;
}

std::string family_name(DEV_FAMILY_ENUM family)
{
    return dstr_get_user_string(family);
}

// The flush matters when stdout is a pipe: it is then block buffered, and whoever reads the
// progress lines would get them late and in bursts.
void print_line(const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

// The facade registers itself before initialize runs, so code called from there can already find
// it through KCU_FACADE_UTIL, though its paths and views are not set yet.
KCU_FACADE_IMPL::KCU_FACADE_IMPL(const std::string &project, const std::string &db_dir, const std::string &revision,
                                 const char *short_app_name)
    : m_revision(revision), m_short_app_name(short_app_name)
{
    KCU_FACADE_UTIL::get_instance()->set_facade(this);
    initialize("UNKNOWN", project, db_dir, revision, "V1", "Compile");
    const std::string module = std::filesystem::path(gen_get_module_filename()).filename().string();
    // In these two modules m_flow_status_db is not opened here, which is why the stage and
    // progress code tests it for null before each use.
    if (module.find("korvane_map") == std::string::npos && module.find("lale_test") == std::string::npos)
    {
        std::error_code ec;
        // The path is made absolute so that the database does not depend on later changes of the
        // current directory; if that fails, the project directory's own text is used.
        const std::filesystem::path dir = std::filesystem::absolute(m_project_dir.std_path(), ec);
        m_flow_status_db = flow_status_db_init(ec ? m_project_dir.fullpath() : dir.string(), m_revision, m_run_id);
    }
}

KCU_FACADE_IMPL::~KCU_FACADE_IMPL()
{
    m_short_app_name = nullptr;
    delete m_internal_view;
    delete m_external_view;
    // The result of release has to be noted before the delete, because note_flow_status_write asks
    // the database for its file name and its last failure.
    if (m_flow_status_db != nullptr)
    {
        note_flow_status_write(m_flow_status_db->release());
        delete m_flow_status_db;
    }
    KCU_FACADE_UTIL::get_instance()->set_facade(nullptr);
}

bool KCU_FACADE_IMPL::initialize(const std::string &context_tag, const std::string &project, const std::string &db_dir,
                                 const std::string &revision, const std::string &version_tag, const std::string &)
{
    m_context_tag = context_tag;
    m_version_tag = version_tag;
    m_revision = revision;

    // The name is what lies between the last slash and the last dot, and a dot in a folder name is
    // ignored: "/w/top.v1/chip" and "/w/top.v1/chip.x" both give "chip". Only the last extension
    // goes, so "chip.a.b" gives "chip.a".
    const size_t slash = project.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = project.rfind('.');
    m_project_name = dot != std::string::npos && dot >= start ? project.substr(start, dot - start)
                                                                : project.substr(start);

    m_db_file_path = db_dir + "/" + m_project_name + FIO_EXTENSION_TYPE_INFO::get_extension_string(117);
    // The directory is handed on with a closing slash, added only when it is absent: "db" and
    // "db/" both become "db/".
    gen_set_db_dir_path(!db_dir.empty() && db_dir.back() == '/' ? db_dir : db_dir + "/");
    gen_set_db_dir_full_name(m_db_file_path);

    // The project directory is read only after the database paths are set. From here on, relative
    // paths resolve against it, unless it is empty and the current directory stays as it was.
    m_project_dir = FIO_PATH(gen_get_project_dir_path());
    if (!m_project_dir.empty())
        FIO_FILE_SYSTEM::change_current_directory(m_project_dir);

    // A grunt run takes its switches from the run that started it, and a Tcl
    // run with a project open has read that project's INI already.
    const KCU_FRAMEWORK *frame = KCU_FRAMEWORK::get_kcu_instance();
    // Without a framework instance the INI file is read.
    const bool skip_project_ini =
        frame != nullptr && (frame->is_grunt_mode() ||
                             (frame->is_tcl_mode() && PJC_PROJECT::get_current_project() != nullptr));
    if (!skip_project_ini)
        cfg_read_project_ini_file(m_project_dir.fullpath(), tst_is_regtest_mode());

    // The old views are deleted so that initialize can run again without leaking them. Pointers to
    // the earlier views are invalid afterwards, and the new ones hold DEV_FAMILY_INVALID until a
    // family or part is set.
    delete m_internal_view;
    delete m_external_view;
    m_internal_view = new CDB_CHIP_DB_ENTRY_INTERNAL_FAMILY_VIEW(DEV_FAMILY_INVALID);
    m_external_view = new CDB_CHIP_DB_ENTRY_EXTERNAL_FAMILY_VIEW(DEV_FAMILY_INVALID);
    return true;
}

DEV_FAMILY_ENUM KCU_FACADE_IMPL::get_internal_family() const
{
    return m_internal_view->get_internal_family_enum();
}

// Gives both views the same family. The manager is asked for a base only for values 1 to 71; any
// other value stands as its own base.
void KCU_FACADE_IMPL::set_family(DEV_FAMILY_ENUM family)
{
    m_internal_view->set_internal_family_enum(family);
    m_external_view->set_external_family_enum(family);
    m_base_family_enum =
        family >= 1 && family <= 71 ? DEV_FAMILY_MANAGER::get().get_base_family_enum(family) : family;
}

// A real part brings its own families with it. A generic or invalid part changes m_part alone and
// leaves the families as they were, so the caller has to set them separately.
void KCU_FACADE_IMPL::set_part(int part)
{
    m_part = part;
    if (part == DEV_PART_GENERIC || part == DEV_PART_INVALID)
        return;
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    const auto p = static_cast<DEV_PART_ENUM>(part);
    const DEV_FAMILY_ENUM external = parts.get_external_family_of(p);
    const DEV_FAMILY_ENUM internal = parts.get_internal_family_of(p);
    m_internal_view->set_internal_family_enum(internal);
    m_external_view->set_external_family_enum(external);
    // The base follows the internal family, not the external one, which may differ for the same
    // part.
    m_base_family_enum = DEV_FAMILY_MANAGER::get().get_base_family_enum(internal);
}

// Copies the part from the entry to the facade. When that part is generic or invalid it implies no
// family, so the entry's external family is used for both views instead.
void KCU_FACADE_IMPL::set_device_from_chip_entry(const CDB_CHIP_DB_ENTRY *entry)
{
    KCU_FACADE_ASSERT(entry != nullptr);
    set_part(entry->get_part_enum());
    if (entry->get_part_enum() == DEV_PART_GENERIC || entry->get_part_enum() == DEV_PART_INVALID)
        set_family(entry->get_external_family_view()->get_external_family_enum());
}

// Sets the part in the facade and in the chip entry together, so that the two do not drift apart.
// The part must be a real one. With a test key in regression mode, it also records some traits of
// the part.
void KCU_FACADE_IMPL::set_part_for_chip(DEV_PART_ENUM part, CDB_CHIP_DB_ENTRY *entry, const char *test_key)
{
    if (!is_real_part(part))
        MSG_INTERNAL_ERROR::report("part_enum > DEV_PART_INVALID && part_enum < DEV_PART_GENERIC", MODULE, __FILE__,
                                   __LINE__);
    set_part(part);
    entry->set_part_enum(part);
    if (test_key == nullptr || !tst_is_regtest_mode())
        return;
    std::string value;
    // Recording happens only while the key holds "ON". The write below replaces that value, so a
    // second call with the same key records nothing.
    if (!tst_get_value("General Section", test_key, value) || value != "ON")
        return;
    // Each text ends in a space because the pieces are simply joined: a part with the first and
    // third trait records "NO_POF NO_PIN_OUT ", and a part with none of them records an empty
    // string.
    static const std::pair<int, const char *> limits[] = {
        {DEV_PART_TRAIT_NO_POF, "NO_POF "},
        {DEV_PART_TRAIT_NOT_LISTED, "NOT_LISTED "},
        {DEV_PART_TRAIT_NO_PIN_OUT, "NO_PIN_OUT "},
    };
    std::string recorded;
    for (const auto &[trait, text] : limits)
    {
        if (DEV_PART_MANAGER::get().test_part_trait_of(part, trait))
            recorded += text;
    }
    tst_set_value("General Section", test_key, recorded);
}

// Passing DEV_PART_GENERIC or DEV_PART_INVALID is an internal error, not a false result, so
// callers must sort those out first. The base device, the part and the family must all pass.
bool KCU_FACADE_IMPL::is_part_usable(DEV_PART_ENUM part) const
{
    if (!is_real_part(part))
        MSG_INTERNAL_ERROR::report("part_enum > DEV_PART_INVALID && part_enum < DEV_PART_GENERIC", MODULE, __FILE__,
                                   __LINE__);
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    const DEV_FAMILY_MANAGER &families = DEV_FAMILY_MANAGER::get();
    const DEV_FAMILY_ENUM family = parts.get_family_of(part);
    if (parts.device_is_installed(parts.get_base_device_of(part)) &&
        !parts.test_part_trait_of(part, DEV_PART_TRAIT_UNSUPPORTED) &&
        families.test_trait_of(family, DEV_FAMILY_TRAIT_INSTALLED) &&
        families.test_trait_of(family, DEV_FAMILY_TRAIT_COMPILER_SUPPORT))
        return true;
    kcu_debug_print(2, "Device and/or part and/or family data files not installed or supported");
    return false;
}

// Writes one family into the facade and the chip entry alike, which the checks at the end of
// set_first_device compare. DEV_FAMILY_GENERIC is its own base and is not looked up in the
// manager.
void KCU_FACADE_IMPL::take_family(DEV_FAMILY_ENUM family, CDB_CHIP_DB_ENTRY *entry)
{
    const DEV_FAMILY_ENUM base = family == DEV_FAMILY_GENERIC ? DEV_FAMILY_GENERIC
                                                              : DEV_FAMILY_MANAGER::get().get_base_family_enum(family);
    m_base_family_enum = base;
    entry->set_base_family(base);
    m_internal_view->set_internal_family_enum(family);
    m_external_view->set_external_family_enum(family);
    entry->get_internal_family_view()->set_internal_family_enum(family);
    entry->get_external_family_view()->set_external_family_enum(family);
}

// Settles the run's family and device from the section's family assignment and the entry's device
// name. It returns false for an unusable part or an unrecognised family and tells which through
// the optional out parameters; the two name outputs are written only in those cases.
bool KCU_FACADE_IMPL::set_first_device(CDB_CHIP_DB_ENTRY *entry, bool verbose, const char *test_key,
                                       bool *device_unrecognised, bool *family_unrecognised, std::string *device_name,
                                       std::string *family_name_out)
{
    if (entry == nullptr)
        MSG_INTERNAL_ERROR::report("0 chip entry passed to set_first_device", MODULE, __FILE__, __LINE__);
    std::string device = entry->get_device_name();
    bool result = true;

    // A revision without a family assignment has an unrecognised family.
    const HDB_OPTION *family_opt = HDB_DERIVED_OPTION<>::get_single_option(m_section, ACF_VARIABLE_TYPE_FAMILY);
    const std::string family_text = family_opt != nullptr ? family_opt->get_string_value() : std::string();

    if (verbose)
        kcu_debug_print(2, "** KCU_FACADE_IMPL::set_first_device( Family = %s, Device = %s ) **", family_text.c_str(),
                        device.c_str());
    if (device_unrecognised != nullptr)
        *device_unrecognised = false;
    if (family_unrecognised != nullptr)
        *family_unrecognised = false;

    const DEV_FAMILY_MANAGER &families = DEV_FAMILY_MANAGER::get();
    // Text that names no family becomes DEV_FAMILY_INVALID, which fails the next test and so ends
    // in the generic branch, just like a family that is not installed.
    const DEV_FAMILY_ENUM f = dstr_exists_dev_family_enum_by_string(family_text)
                                  ? dstr_get_dev_family_enum_by_string(family_text)
                                  : DEV_FAMILY_INVALID;
    if (f != DEV_FAMILY_INVALID && families.test_trait_of(f, DEV_FAMILY_TRAIT_INSTALLED) &&
        families.test_trait_of(f, DEV_FAMILY_TRAIT_COMPILER_SUPPORT))
    {
        // The family is taken before the device is examined, so it holds even if the part turns
        // out to be unusable or no real part is chosen.
        take_family(f, entry);
        const std::string forced = cfg_get_value("kcu_set_device");
        // The forced name replaces the entry's device before any lookup, so it passes through the
        // same checks as an assigned one, and "AUTO" works here too.
        if (!forced.empty())
        {
            device = forced;
            kcu_debug_print(2, "Korvane ini: kcu_set_device forced device to be %s", device.c_str());
        }

        // Starts as true because an AUTO family without a default part settles for
        // DEV_PART_GENERIC and counts as a success. is_part_usable must not be asked about that
        // value.
        bool usable = true;
        if (dstr_exists_dev_part_enum_by_string(device))
        {
            const DEV_PART_ENUM p = dstr_get_dev_part_enum_by_string(device);
            usable = is_part_usable(p);
            if (usable)
            {
                set_part_for_chip(p, entry, test_key);
                // The device outranks the family assignment. If family A is assigned but the part
                // belongs to B, a warning is posted, B is taken, and the assignment in the section
                // is changed to B.
                const DEV_FAMILY_ENUM u = DEV_PART_MANAGER::get().get_family_of(p);
                if (u != f)
                {
                    if (verbose)
                    {
                        kcu_debug_print(2, "WARNING: Expected Family was %s for part %s", family_name(u).c_str(),
                                        device.c_str());
                        kcu_debug_print(2, "Warning:  Device wins;  Fixing ACF_VARIABLE_TYPE_FAMILY");
                    }
                    kcu_post_and_delete(new_WKCU_DEV_FAM_CONFLICT(device, family_name(u), family_name(f)));
                    // set_part_for_chip has moved the facade to the part's family, but the entry
                    // still holds the assigned one. Taking the family again brings the two back
                    // together.
                    take_family(u, entry);
                    m_section->set_string_option(ACF_VARIABLE_TYPE_FAMILY, family_name(u));
                }
            }
        }
        else if (dstr_names_equal(device, "AUTO"))
        {
            const DEV_PART_ENUM p = families.get_auto_default_part_of(f);
            if (p == DEV_PART_INVALID)
            {
                // A generic part carries no family, so the family taken above stays in force.
                set_part(DEV_PART_GENERIC);
                entry->set_part_enum(DEV_PART_GENERIC);
            }
            else if (!(usable = is_part_usable(p)))
            {
            }
            else
            {
                set_part_for_chip(p, entry, test_key);
                // From here the real part's name stands in for "AUTO", so the chip's device, the
                // assignment and the message all name the same part.
                device = dstr_get_user_string(p);
                // The choice is written back into the settings, so a chip and its device object
                // must already exist there; a section without them is an internal error.
                HDB_CHIP *chip = m_section != nullptr ? m_section->begin_chip() : nullptr;
                if (chip == nullptr)
                    MSG_INTERNAL_ERROR::report("HDB_CHIP is 0, when attempting to switch to default device HDB setting",
                                               MODULE, __FILE__, __LINE__);
                if (chip->get_device() == nullptr)
                    MSG_INTERNAL_ERROR::report(
                        "HDB_CHIP->HDB_DEVICE is 0, when attempting to switch to default device HDB setting", MODULE,
                        __FILE__, __LINE__);
                chip->get_device()->set_name(device);
                kcu_set_assignment_in_section(this, GLOBAL_SECTION_TYPE,
                                              static_cast<ACF_VARIABLE_TYPE_ENUM>(DEVICE_VARIABLE), device.c_str(),
                                              "");
                // The key "UTST_NO_MSG" silences this message. Calls without any key still post
                // it.
                if (test_key == nullptr || !dstr_names_equal(test_key, "UTST_NO_MSG"))
                    kcu_post_and_delete(new_IKCU_AUTO_DEVICE_REPLACED(family_name(f), device));
            }
        }

        // An unusable part was not set, so facade and entry keep the part they had, while the
        // assigned family stays taken.
        if (!usable)
        {
            result = false;
            if (verbose)
                kcu_debug_print(2, "Device %s not recognized by DEV_PART_MANAGER or not installed", device.c_str());
            if (device_unrecognised != nullptr)
                *device_unrecognised = true;
            // For a failed AUTO choice this is still "AUTO", since the name is replaced only after
            // the default part has passed.
            if (device_name != nullptr)
                *device_name = device;
        }
        else if (verbose)
        {
            const DEV_FAMILY_ENUM internal = get_internal_family();
            kcu_debug_print(2, "Device %s has DEV_PART_ENUM %d", device.c_str(), m_part);
            kcu_debug_print(2, "Device for chip0 is %s", device.c_str());
            kcu_debug_print(2, "Setting FACADE::m_base_family_enum(%s) to %s(%d)", family_text.c_str(),
                            family_name(m_base_family_enum).c_str(), static_cast<int>(m_base_family_enum));
            kcu_debug_print(2, "Setting FACADE::m_user_family_enum(%s) to %s(%d)", family_text.c_str(),
                            family_name(internal).c_str(), static_cast<int>(internal));
        }
    }
    else
    {
        if (family_unrecognised != nullptr)
            *family_unrecognised = true;
        if (family_name_out != nullptr)
            *family_name_out = family_text;
        // The generic family keeps facade and entry in agreement, so the checks below hold on this
        // path too. The device name is not examined here.
        take_family(DEV_FAMILY_GENERIC, entry);
        if (verbose)
            kcu_debug_print(2, "Family %s not recognized. Setting to GENERIC", family_text.c_str());
        result = false;
    }

    // These checks run after success and failure alike. DEV_PART_GENERIC is accepted as a part;
    // DEV_PART_INVALID is not.
    const CDB_CHIP_DB_ENTRY *chip_entry = entry;
    KCU_FACADE_ASSERT(this->get_base_family_enum() != DEV_FAMILY_INVALID);
    KCU_FACADE_ASSERT(this->get_internal_family_view()->get_internal_family_enum() != DEV_FAMILY_INVALID);
    KCU_FACADE_ASSERT(this->get_part_enum() != DEV_PART_INVALID);
    KCU_FACADE_ASSERT(this->get_base_family_enum() == chip_entry->get_base_family_enum());
    // Reported without ending the run.
    if (get_internal_family() != chip_entry->get_internal_family_view()->get_internal_family_enum())
        kcu_debug_print(2, "Internal error: this->get_internal_family_view()->get_internal_family_enum() == "
                           "chip_entry->get_internal_family_view()->get_internal_family_enum()");
    return result;
}

// Remembers the section and passes its library and output paths on to the path settings. The name
// manager is pointed at the section only for the duration of the call. A null section just clears
// m_section.
void KCU_FACADE_IMPL::open_revision_section(HDB_NAMESPACE *section, int)
{
    m_section = section;
    if (section == nullptr)
        return;

    // At most one of these flags is set, and each stands for one change to undo at the end: an
    // instance opened on a running manager, or a manager started here. If the section was already
    // current, nothing is undone.
    bool close_instance = false;
    bool uninit = false;
    if (HDB_NAME_MGR::is_initialized())
    {
        HDB_NAME_MGR *nmgr = HDB_NAME_MGR::get_current_manager();
        MSG_ASSERT(MODULE, nmgr != 0);
        if (nmgr->get_current_cap_inst() != section)
        {
            nmgr->open_cap_inst(section);
            close_instance = true;
        }
    }
    else
    {
        HDB_NAME_MGR::init(section);
        uninit = true;
    }

    std::string project_paths;
    if (const HDB_SECTION *globals = section->find_section(GLOBAL_SECTION_TYPE, ""))
    {
        if (const HDB_OPTION *opt = globals->find_single_option(OPTION_PROJECT_LIBRARY_PATHS))
            project_paths = opt->get_string_value();
        // The extra paths follow the project's own, with a semicolon only between entries: "a;b"
        // with extras "c" and "d" gives "a;b;c;d", and with no project paths the result is "c;d".
        for (const std::string &value : section->get_list_values(OPTION_EXTRA_LIBRARY_PATHS))
        {
            if (!project_paths.empty())
                project_paths += ";";
            project_paths += value;
        }
        const HDB_OPTION *output = globals->find_single_option(OPTION_OUTPUT_DIRECTORY);
        // An empty assignment is skipped, so it does not wipe an output directory that was set
        // earlier.
        if (output != nullptr && !output->get_string_value().empty())
            gen_set_project_output_directory(output->get_string_value());
    }
    std::string user_paths;
    if (!cfg_get_user_ini_value(USER_INI_LIBRARY_PATHS, user_paths))
        user_paths.clear();
    gen_set_project_library_paths(project_paths);
    gen_set_user_library_paths(user_paths);
    // The override replaces the user paths set just above; it is not added to them. It must
    // therefore come second.
    std::string override_paths;
    if (cfg_get_user_ini_value(USER_INI_LIBRARY_PATHS_OVERRIDE, override_paths))
        gen_set_user_library_paths(override_paths);

    // The name manager goes back to its former state only after the lookups above are finished.
    if (close_instance)
        HDB_NAME_MGR::get_current_manager()->close_cap_inst();
    if (uninit)
        HDB_NAME_MGR::uninit();
}

// Shuts the name manager down whoever started it, and drops the section pointer without deleting
// the section. Afterwards report_name falls back to the active revision's name.
bool KCU_FACADE_IMPL::close_name_manager()
{
    if (HDB_NAME_MGR::is_initialized())
        HDB_NAME_MGR::uninit();
    m_section = nullptr;
    return true;
}

bool KCU_FACADE_IMPL::release_databases()
{
    kcu_debug_print(2, "clean up and release databases ..");
    close_name_manager();
    kcu_debug_print(2, "done: clean up and released databases");
    return true;
}

// This lookup and the ones after it read the internal family at each call, so their answers change
// as soon as set_family or set_part does. A result of 0 means there is no such variable, as the
// two value getters below show.
ACF_VARIABLE_TYPE_ENUM KCU_FACADE_IMPL::get_programming_mode_variable() const
{
    return acf_get_programming_mode_variable(get_internal_family());
}
ACF_VARIABLE_TYPE_ENUM KCU_FACADE_IMPL::get_device_io_standard_variable() const
{
    return acf_get_device_io_standard_variable(get_internal_family());
}
ACF_VARIABLE_TYPE_ENUM KCU_FACADE_IMPL::get_user_jtag_code_variable() const
{
    return acf_get_user_jtag_code_variable(get_internal_family());
}
ACF_VARIABLE_TYPE_ENUM KCU_FACADE_IMPL::get_eprom_jtag_code_variable() const
{
    return acf_get_eprom_jtag_code_variable(get_internal_family());
}
ACF_VARIABLE_TYPE_ENUM KCU_FACADE_IMPL::get_tech_mapper_variable() const
{
    return acf_get_tech_mapper_variable(get_internal_family());
}
ACF_VARIABLE_TYPE_ENUM KCU_FACADE_IMPL::get_optimization_technique_variable() const
{
    return acf_get_optimization_technique_variable(get_internal_family());
}
ACF_VARIABLE_TYPE_ENUM KCU_FACADE_IMPL::get_jtag_bst_support_variable() const
{
    return acf_get_jtag_bst_support_variable(get_internal_family());
}

// Falls back to 84 when the family has no such variable or the option is not assigned. The
// interface must not be null, even when the family has no variable to look up.
uint16_t KCU_FACADE_IMPL::get_tech_mapper_value(const HDB_OPTION_INTERFACE *iname) const
{
    const ACF_VARIABLE_TYPE_ENUM v = get_tech_mapper_variable();
    MSG_ASSERT(MODULE, iname != 0);
    const HDB_OPTION *opt = v != 0 ? HDB_DERIVED_OPTION<>::get_single_option(iname, v) : nullptr;
    return opt != nullptr ? static_cast<uint16_t>(gen_atoi(opt->get_string_value())) : 84;
}

uint16_t KCU_FACADE_IMPL::get_optimization_technique_value(const HDB_OPTION_INTERFACE *iname) const
{
    const ACF_VARIABLE_TYPE_ENUM v = get_optimization_technique_variable();
    // Read once, on the first call; a later change of the INI setting has no effect in the same
    // process.
    static const bool s_disable_speed_for_balanced = cfg_is_on("disable_speed_for_balanced", true);
    MSG_ASSERT(MODULE, iname != 0);
    const HDB_OPTION *opt = v != 0 ? HDB_DERIVED_OPTION<>::get_single_option(iname, v) : nullptr;
    const uint16_t value = opt != nullptr ? static_cast<uint16_t>(gen_atoi(opt->get_string_value())) : 51;
    // The replacement applies to an assigned 51 and to the default alike: in these two base
    // families an unassigned option gives 31, elsewhere 51. Any other assigned value passes
    // unchanged.
    if (s_disable_speed_for_balanced && value == 51 &&
        (m_base_family_enum == DEV_FAMILY_PELLISH || m_base_family_enum == DEV_FAMILY_SARNDEL))
        return 31;
    return value;
}

// Null until open_revision_section has supplied a section, and again after close_name_manager.
HDB_OPTION_INTERFACE *KCU_FACADE_IMPL::get_revision_option_interface() const
{
    return m_section;
}

// ---------------------------------------------------------------- stages

void KCU_FACADE_IMPL::start_stage(const std::string &stage)
{
    // Stages do not nest: each has to be closed by end_stage under the same name before the next
    // one starts.
    if (!m_current_stage.empty())
        MSG_INTERNAL_ERROR::report_varg(MODULE, __FILE__, __LINE__,
                                        "Attempting to start compile stage \"%s\" when \"%s\" is still in progress",
                                        stage.c_str(), m_current_stage.c_str());
    m_current_stage = stage;
    kexe_set_ipc_progress_bar_name(stage);
    // The record is stored at 0 percent at once, so that later progress and end_stage can find it
    // by stage name and run id.
    if (m_flow_status_db != nullptr)
        note_flow_status_write(m_flow_status_db->write_record(m_flow_status_db->add_record(stage, m_run_id, 0)));
    kcu_debug_print(2, "Stage started: %s", stage.c_str());
    if (m_progress_bar_name.empty())
        m_progress_bar_name = stage;
    // A different bar starts again from 0. Without the reset, set_progress, which does not go
    // below the last percent, would hold the new bar at the old one's figure.
    const std::string frame_bar = kexe_ipc_progress_bar_name();
    if (m_progress_bar_name != frame_bar)
    {
        m_progress_bar_name = frame_bar;
        m_progress_percent = 0;
    }
}

void KCU_FACADE_IMPL::end_stage(const std::string &stage, bool success)
{
    // The stage must be the open one before anything is marked or written.
    if (m_current_stage != stage)
        MSG_INTERNAL_ERROR::report_varg(MODULE, __FILE__, __LINE__,
                                        "Attempting to end compile stage \"%s\" when compile stage is \"%s\"",
                                        stage.c_str(), m_current_stage.empty() ? "null" : m_current_stage.c_str());
    kexe_set_ipc_progress_bar_name(stage);
    if (m_flow_status_db != nullptr)
    {
        FLOW_STATUS_RECORD *record = m_flow_status_db->find_record(stage, m_run_id);
        if (record != nullptr)
        {
            // The record reaches 100 only on success. A failed stage keeps its last percent and is
            // marked with the failure.
            if (success)
                note_flow_status_write(m_flow_status_db->set_record_percent(record, 100));
            note_flow_status_write(m_flow_status_db->mark_record(record, "done", success));
        }
        else
        {
            kcu_debug_print(2, "Unable to find status record: %s", stage.c_str());
        }
    }
    kcu_debug_print(2, "Stage ended: %s, %d", stage.c_str(), success ? 1 : 0);
    if (m_progress_bar_name.empty())
        m_progress_bar_name = stage;
    // This is the only place that announces 100, because set_progress stops at 99. The plain and
    // JSON modes are tested separately, so both forms can be printed.
    if (success)
    {
        if (kexe_is_ipc_mode())
        {
            print_line("report_status 100 -progress_bar \"" + stage + "\"");
            print_line("refresh_report");
        }
        if (kexe_is_ipc_json_mode())
            print_line("{\"object_type\":\"report_status\",\"percent\":100, \"progress_bar\": \"" + stage + "\"}");
    }
    m_current_stage.clear();
}

// Maps a tool's own 0 to 100 onto the current range, rounding up. With a range of 20 to 60, 33
// percent gives 20 + ceil(13.2) = 34.
void KCU_FACADE_IMPL::set_progress(int percent)
{
    if (percent < 0 || percent > 100)
        MSG_INTERNAL_ERROR::report("percent >= 0 && percent <= 100", MODULE, __FILE__, __LINE__);
    const int previous = m_progress_percent;
    int value = m_range_low + static_cast<int>(std::ceil((m_range_high - m_range_low) * percent / 100.0));
    // Progress does not run backwards: a smaller value keeps the earlier percent, and the test
    // below then prints nothing. The cap at 99 leaves 100 to a successful end_stage.
    value = std::max(value, previous);
    m_progress_percent = std::min(value, 99);
    if ((m_tool_flags & SILENT_PROGRESS_FLAG) != 0 || m_progress_percent <= previous)
        return;
    write_progress_line(m_progress_percent, kexe_ipc_progress_bar_name());
}

// Without a bar name only the bare percent is printed and no record is touched. With a name, the
// matching record of this run is updated before the lines go out, and a missing record is passed
// over.
void KCU_FACADE_IMPL::write_progress_line(int percent, const std::string &name) const
{
    const std::string value = std::to_string(percent);
    if (name.empty())
    {
        if (kexe_is_ipc_mode())
            print_line("report_status " + value);
        if (kexe_is_ipc_json_mode())
            print_line("{\"object_type\":\"report_status\", \"percent\":" + value + "}");
        return;
    }
    kcu_debug_print(2, "Progress bar GUI update: reporting %d%% to %s", percent, name.c_str());
    if (m_flow_status_db != nullptr)
    {
        if (FLOW_STATUS_RECORD *record = m_flow_status_db->find_record(name, m_run_id))
            note_flow_status_write(m_flow_status_db->set_record_percent(record, percent));
    }
    if (kexe_is_ipc_mode())
        print_line("report_status " + value + " -progress_bar \"" + name + "\"");
    if (kexe_is_ipc_json_mode())
        print_line("{\"object_type\":\"report_status\",\"percent\":" + value + ", \"progress_bar\": \"" + name +
                   "\"}");
}

// Call it only while m_flow_status_db is set, as it is used unchecked. A failure is posted once
// per unbroken series: failed, failed, written, failed gives two messages.
void KCU_FACADE_IMPL::note_flow_status_write(bool written) const
{
    // A database folder removed with its records (a script's clean-up of the
    // project before the tool ends) leaves no one to read them: that is no
    // failure to tell.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(m_flow_status_db->get_file()).parent_path();
    if (!written && !m_flow_status_failing && std::filesystem::exists(folder, ec))
        kcu_post_write_failure(m_flow_status_db->get_file(), m_flow_status_db->get_last_failure().reason);
    m_flow_status_failing = !written;
}

// Narrows later progress to a part of the window. With a window of 20 to 80, the range 50 to 75
// becomes 50 to 65. Integer division drops fractions.
void KCU_FACADE_IMPL::set_progress_range(int low, int high)
{
    if (!((high <= 100) && (low >= 0) && (high >= low)))
        MSG_INTERNAL_ERROR::report("(high <= 100) && (low >= 0) && (high >= low)", MODULE, __FILE__, __LINE__);
    // Both ends are worked out from the window, not from the previous range, so repeated calls
    // replace each other and do not shrink the range further.
    m_range_low = m_window_low + (m_window_high - m_window_low) * low / 100;
    m_range_high = m_window_low + (m_window_high - m_window_low) * high / 100;
}

// ---------------------------------------------------------------- reports

std::string KCU_FACADE_IMPL::report_name() const
{
    // An open section gives the name directly. Otherwise a project with an active revision must be
    // open, and an empty name is an internal error.
    if (m_section != nullptr)
        return m_section->get_name();
    ACF_MANAGER *acf_mgr = ACF_MANAGER::get_acf_manager();
    MSG_ASSERT(MODULE, acf_mgr != NULL);
    const std::string revision = acf_mgr->is_project_open() ? acf_mgr->get_active_revision_name() : std::string();
    if (revision.empty())
        MSG_INTERNAL_ERROR::report("cap_inst != 0", MODULE, __FILE__, __LINE__);
    return revision;
}

RDB_REPORT *KCU_FACADE_IMPL::get_current_rdb_report()
{
    // In the design sandbox the report lives in the sandbox; without a
    // sandbox or a report there the project's report is used.
    if (DCL_ENV::is_dni_mode())
    {
        const CDMS_SANDBOX *sandbox = CDMS::get_current_sandbox();
        const DMS_OBJECT *object =
            sandbox != nullptr ? sandbox->find_by_path(DMS_PATH{"reports", "default_rdb"}) : nullptr;
        if (auto *report = static_cast<RDB_REPORT *>(DMS_INTERFACE_LEGACY_ACCESSOR::get_handle(object)))
        {
            // A sandbox report without a current folder gets one here before it is returned; a
            // folder already chosen is left alone.
            if (report->get_current_folder() == nullptr)
                report->set_current_folder(rdb_get_folder_by_name(report->get_main_folder(), RDB_TECHNOLOGY_MAPPER2, true));
            return report;
        }
    }
    // Outside the sandbox there are two kinds of report under the same name: one picked by the
    // short application name when link reports are in use, and otherwise the flow report.
    if (!rdb_is_using_link_rpt())
        return get_current_rdb_flow_report();
    return RDB_REPORT::get_report(report_name(), m_short_app_name);
}

RDB_REPORT *KCU_FACADE_IMPL::get_current_rdb_flow_report()
{
    RDB_REPORT_TYPE type;
    type.label = 1;
    type.snapshot = 0;
    return RDB_REPORT::get_report(report_name(), type);
}

bool KCU_FACADE_IMPL::write_all_reports(const std::string &name, bool free_afterwards)
{
    // The result is kept before the reports are freed. Freeing does not depend on it, so after a
    // failed write with free_afterwards set there is nothing left to write again.
    const bool written = RDB_REPORT::write_all_reports(name);
    if (free_afterwards)
        RDB_REPORT::free_all_reports();
    return written;
}
