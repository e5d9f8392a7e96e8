// The synthesis report printers and the smaller panels they share: settings,
// INI tables, partition summary, messages, the command line in the flow log,
// the resource panels of a partition, imported partitions and preserved
// assignments.
#include <string>

#include "atomutils/atomutils_report.h"
#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "kcu_framework.h"
#include "kcu_kis_utility_internal.h"
#include "kcu_kis_utility_sys.h"
#include "kcu_msg.h"
#include "kcu_ram_utility_sys.h"
#include "kcu_reporting_sys.h"
#include "kcu_resource_usage_sys.h"
#include "kcu_thread_resource_manager.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "partloader/partloader.h"
#include "programshell/programshell.h"
#include "reportstore/rdb_embedded.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

// Reaches the settings panel as a bare pointer with no length, so the number of entries here has
// to match what kcu_create_compiler_settings_panel reads. The same holds for the report types
// below.
const uint8_t kcu_compiler_settings_file_categories[4] = {0, 3, 4, 24};
const int kcu_compiler_settings_report_types[3] = {0, 2, 3};

namespace
{
using kcu::MODULE;
// The text require_facade hands to KCU_REQUIRE. It spells out the tested condition, so the two
// should change together.
const char *const FRAMEWORK_CHECK = "framework != NULL && framework->get_facade() != NULL";
// Compared with the device's string datum in choose_device; an equal string marks the device as
// typical.
const char *const TYPICAL = "Typical";
constexpr int TYPICAL_STRING_DATUM = 0;
constexpr int MACROCELL_ELEMENT = 252;
constexpr int ENTITY_UTILIZATION_OPTION = 627;

CMP_FACADE *require_facade(KCU_FRAMEWORK *framework)
{
    // One test covers both pointers, and the order matters: get_facade is called only once the
    // framework is known to be non-null.
    KCU_REQUIRE(framework != nullptr && framework->get_facade() != nullptr, FRAMEWORK_CHECK);
    return framework->get_facade();
}

KHD_DESIGN &current_design() { return KHD_ROOT::get().get_design(""); }

// Puts the panel at the folder's end in place of any object of its name.
void replace_panel(RDB_FOLDER_OBJECT *folder, RDB_OBJECT *panel, const KCU_FRAMEWORK *framework)
{
    panel->set_creator_module(framework->get_dbg_name());
    // The lookup has to come before the add. Once the new panel is in the list, a search for its
    // name could return the panel itself and take it out again.
    if (RDB_OBJECT *old = folder->find_object(panel->get_name()))
        folder->remove_object_from_list(old);
    folder->add_object_to_list(panel);
}

// The same in the tool report's current folder, which must exist.
void replace_in_current_folder(CMP_FACADE *facade, RDB_TABLE_OBJECT *table, const KCU_FRAMEWORK *framework,
                               const char *check)
{
    RDB_FOLDER_OBJECT *folder = kcu_kis_current_folder(facade);
    // The table belongs to this function from the call on, so it is freed before the check below
    // reports the missing folder; the other order could leak it.
    if (folder == nullptr)
        delete table;
    KCU_REQUIRE(folder != nullptr, check);
    replace_panel(folder, table, framework);
}

// Empty tables are dropped; others are filed (with the creator module when
// asked for).
void add_unless_empty(RDB_FOLDER_OBJECT *folder, RDB_OBJECT *panel, const KCU_FRAMEWORK *framework,
                      bool set_creator)
{
    // Takes the pointer's address so that it can null it when the table is dropped; from here on a
    // null panel means there is nothing left to file.
    kcu_check_and_remove_empty_table(&panel);
    if (panel == nullptr)
        return;
    // Both branches hand the panel to the folder. The first goes through kcu_kis_add_panel, which
    // also records the debug name; the second files it without touching the creator module.
    if (set_creator)
        kcu_kis_add_panel(folder, panel, framework);
    else
        rdb_check_and_add_object_to_folder(folder, panel, true);
}

// The current device, else a typical device of the facade's family made
// here; whether it is typical and whether it was made here.
struct DEVICE_CHOICE
{
    DEV_DEVICE *device = nullptr;
    bool typical = false;
    bool created = false;
};

// On return the device is non-null and has basic info, so callers use both without testing again.
// A caller that sees created set must decide whether to destroy the device or leave it current.
DEVICE_CHOICE choose_device(CMP_FACADE *facade)
{
    DEVICE_CHOICE choice;
    choice.device = DMGR_UTILITY::get_current_device();
    if (choice.device == nullptr)
    {
        choice.device = DMGR_UTILITY::create_typical_device(facade->get_internal_family());
        // Set only when the creation worked, so a failed creation reaches the check below with
        // created still false.
        choice.created = choice.device != nullptr;
    }
    KCU_REQUIRE(choice.device != nullptr, "dev_device != NULL");
    const DEV_BASIC_INFO *basic_info = choice.device->get_basic_info();
    KCU_REQUIRE(basic_info != nullptr, "basic_info != NULL");
    // A device made here counts as typical without a look at its data. One that was already
    // current, including one an earlier call made and left in place, is judged by its string
    // datum, which is read only after is_valid_string_enum accepts the index.
    choice.typical = choice.created || (basic_info->is_valid_string_enum(TYPICAL_STRING_DATUM) &&
                                        basic_info->get_string_data(TYPICAL_STRING_DATUM) == TYPICAL);
    return choice;
}

bool entity_utilization_option()
{
    // The option is read from the flat state's database of the current design. A null result
    // counts as switched off.
    const HDB_OPTION *option = HDB_DERIVED_OPTION<1, 0>::get_single_option(
        current_design().get_flat_state().get_hdb(), ENTITY_UTILIZATION_OPTION, true);
    return option != nullptr && option->get_bool_value();
}

// A folder of the parent, made when missing, with the debug name as its
// creator module.
RDB_FOLDER_OBJECT *sub_folder(RDB_FOLDER_OBJECT *parent, const std::string &name, const KCU_FRAMEWORK *framework,
                              const char *check)
{
    // The last argument asks for the folder to be made when the parent has none of that name, so a
    // null result is a failure and not a plain miss.
    RDB_FOLDER_OBJECT *folder = rdb_get_folder_by_name(parent, name, true);
    KCU_REQUIRE(folder != nullptr, check);
    // Applies to a folder that already existed too, so its earlier creator module is overwritten.
    folder->set_creator_module(framework->get_dbg_name());
    return folder;
}

// Opens the printer's profile bin for its scope.
class PRINTER_BIN
{
public:
    // Keeps the pointer and not a copy, because the destructor closes the bin by the same name.
    // The text must outlive the object; the printers below pass string literals.
    explicit PRINTER_BIN(const char *name) : m_name(name)
    {
        GEN_PROFILE_BINS::open_with_tag(MODULE, name, 2147483647, "Reports");
    }
    ~PRINTER_BIN() { GEN_PROFILE_BINS::close(m_name); }
    // A copy would close the same bin a second time when it goes out of scope, so copying is ruled
    // out.
    PRINTER_BIN(const PRINTER_BIN &) = delete;
    PRINTER_BIN &operator=(const PRINTER_BIN &) = delete;

private:
    const char *m_name;
};

// Instance names carry entity names while a per-partition printer runs.
class ENTITY_NAMES_FOR_SCOPE
{
public:
    ~ENTITY_NAMES_FOR_SCOPE()
    {
        // The destructor body runs before m_guard is destroyed, so the guard can still be asked.
        // Simple names are set again only when it reports a switch; otherwise the mode is left as
        // it was.
        if (m_guard.get_switched_mode())
            hdb_set_simple_name_mode();
    }

private:
    HDB_USE_ENTITY_NAME_IN_REPORT m_guard;
};

// Checks the facade once for the printers, which then call framework->get_facade() and use the
// result without a test of their own.
KCU_FRAMEWORK *printer_framework()
{
    KCU_FRAMEWORK *framework = KCU_FRAMEWORK::get_kcu_instance();
    require_facade(framework);
    return framework;
}

void command_line_into_flow_log(CMP_FACADE *facade)
{
    // Without a command line nothing is appended and the flow report is not even fetched. With
    // one, a null flow report is caught by the check in the function called here.
    if (const char *command_line = kexe_get_command_line())
        kcu_kis_append_command_line_to_flow_log(facade->get_current_rdb_flow_report(), command_line);
}

// Messages of a step that failed go to the parent of the current folder,
// which is current again afterwards.
void messages_in_parent_folder(KCU_FRAMEWORK *framework, RDB_REPORT *report, RDB_FOLDER_OBJECT *saved)
{
    // kcu_kis_add_messages_panel takes no folder and writes to whatever folder is current in the
    // report, so moving the current folder is how its target is chosen. Skipping the restore would
    // send later panels to the parent.
    report->set_current_folder(saved->get_parent());
    kcu_kis_add_messages_panel(framework, false);
    report->set_current_folder(saved);
}

// Looks the partition up in the current design and raises an internal error that quotes the name
// when there is none. For "alu" the text reads: Couldn't find partition with block name "alu".
KHD_PARTITION *partition_by_block_name(const std::string &block_name)
{
    KHD_PARTITION *partition = current_design().find_partition_by_block_name(block_name);
    if (partition == nullptr)
    {
        const std::string text = "Couldn't find partition with block name \"" + block_name + "\".";
        MSG_INTERNAL_ERROR::report(text.c_str(), MODULE, __FILE__, __LINE__);
    }
    return partition;
}

// The tool report and its current folder, both required.
struct SAVED_PLACE
{
    RDB_REPORT *report;
    RDB_FOLDER_OBJECT *folder;
};

// Checks the report before asking it for its folder. The result only records the two pointers:
// nothing is restored automatically, so a printer that moves the current folder must set it back
// itself.
SAVED_PLACE remember_place(CMP_FACADE *facade)
{
    RDB_REPORT *report = facade->get_current_rdb_report();
    KCU_REQUIRE(report != nullptr, "facade->get_current_rdb_report()");
    RDB_FOLDER_OBJECT *folder = report->get_current_folder();
    KCU_REQUIRE(folder != nullptr, "saved_folder != 0");
    return {report, folder};
}
} // namespace

// ---- settings, INI tables, partition summary ---------------------------------------
void kcu_kis_add_settings_panels(KCU_FRAMEWORK *framework, const uint8_t *file_categories, const int *report_types)
{
    CMP_FACADE *facade = require_facade(framework);
    RDB_FOLDER_OBJECT *current = kcu_kis_current_folder(facade);
    KCU_REQUIRE(current != nullptr, "saved_folder != 0");
    RDB_FOLDER_OBJECT *folder = nullptr;
    // An existing settings folder keeps its position. A missing one is built by hand, and not
    // through the lookup, so that it can be placed at the top of the current folder.
    if (rdb_object_exists_in_folder(current, RDB_SETTINGS))
        folder = rdb_get_folder_by_name(current, RDB_SETTINGS, true);
    else
    {
        folder = new RDB_FOLDER_OBJECT(RDB_SETTINGS);
        current->add_object_to_list_top(folder);
        folder->set_creator_module(framework->get_dbg_name());
    }
    RDB_TABLE_OBJECT *table = kcu_create_compiler_settings_panel(
        facade, std::string(framework->get_app_name()) + " " + RDB_SETTINGS, file_categories, report_types);
    // Either pointer may be null at this point. Without a folder the table has no owner, so it is
    // freed before the check fails; deleting a null table does no harm.
    if (folder == nullptr)
        delete table;
    KCU_REQUIRE(folder != nullptr && table != nullptr, "folder != NULL && object != NULL");
    table->set_creator_module(framework->get_dbg_name());
    // Clears out the table of an earlier run with the same name. replace_panel is not used because
    // it adds at the end, while the settings table goes to the top of its folder.
    if (RDB_OBJECT *old = folder->find_object(table->get_name()))
        folder->remove_object_from_list(old);
    folder->add_object_to_list_top(table);
}

void kcu_kis_add_ini_usage_panel(KCU_FRAMEWORK *framework)
{
    CMP_FACADE *facade = require_facade(framework);
    RDB_TABLE_OBJECT *table = kcu_collect_ini_usage(framework);
    // Null means there is nothing to show. The return comes before any replacement, so a panel
    // filed earlier under that name stays.
    if (table == nullptr)
        return;
    replace_in_current_folder(facade, table, framework, "folder != NULL");
}

// Returns null when no accesses were recorded; otherwise the caller owns the table and must file
// or delete it.
RDB_TABLE_OBJECT *kcu_kis_create_ini_stats_table(KCU_FRAMEWORK *framework, const std::string &partition)
{
    require_facade(framework);
    const auto most_accessed = cfg_get_most_accessed();
    if (most_accessed.empty())
        return nullptr;
    // Replacement goes by name, so the partition in the title keeps the tables of different
    // partitions apart. For partition "alu" the title is the application name, the table name and
    // then: for Partition "alu".
    std::string name = std::string(framework->get_app_name()) + " " + RDB_INI_STATS_TABLE_NAME + " ";
    if (!partition.empty())
        name += "for Partition \"" + partition + "\"";
    RDB_TABLE_OBJECT *table = rdb_create_table(name);
    table->add_row(rdb_create_row({RDB_OPTION, RDB_ACCESSES}));
    // Sits directly under the column headings and tells the report's reader which two settings
    // control the list; the dashes fill the access column.
    table->add_row(rdb_create_row({"Control with cfg_max_to_report and cfg_min_accessed_to_report", "--"}));
    for (const auto &[option, accesses] : most_accessed)
        table->add_row(rdb_create_row({option, accesses}));
    return table;
}

void kcu_kis_add_ini_stats_panel(KCU_FRAMEWORK *framework, const std::string &partition)
{
    CMP_FACADE *facade = require_facade(framework);
    RDB_TABLE_OBJECT *table = kcu_kis_create_ini_stats_table(framework, partition);
    // The table is null when no accesses were recorded, and then the current folder is neither
    // needed nor checked.
    if (table == nullptr)
        return;
    replace_in_current_folder(facade, table, framework, "folder != NULL");
}

void kcu_kis_add_partition_summary_panel(KCU_FRAMEWORK *framework)
{
    // Framework and facade are tested separately here, so the error text tells which of the two
    // was missing.
    KCU_REQUIRE(framework != nullptr, "framework");
    CMP_FACADE *facade = framework->get_facade();
    KCU_REQUIRE(facade != nullptr, "facade");
    RDB_TABLE_OBJECT *table = current_design().get_db_utils().create_partition_summary_table(
        std::string(framework->get_app_name()) + " " + RDB_SYNTH_PARTITION_SUMMARY);
    KCU_REQUIRE(table != nullptr, "table_object");
    replace_in_current_folder(facade, table, framework, "folder");
}

// ---- messages and the flow log --------------------------------------------------------
void kcu_kis_add_messages_panel(KCU_FRAMEWORK *framework, bool final_copy)
{
    require_facade(framework);
    CMP_FACADE *facade = framework->get_facade();
    KCU_REQUIRE(facade != nullptr, "facade");
    // Two places are needed for the messages: the current folder of the tool report and the main
    // folder of the flow report. Each link on the way is checked on its own, so a failure names
    // the missing one. Callers choose the first place by setting the current folder beforehand.
    RDB_REPORT *report = facade->get_current_rdb_report();
    KCU_REQUIRE(report != nullptr, "facade->get_current_rdb_report()");
    RDB_REPORT *flow_report = facade->get_current_rdb_flow_report();
    KCU_REQUIRE(flow_report != nullptr, "facade->get_current_rdb_flow_report()");
    RDB_FOLDER_OBJECT *folder = report->get_current_folder();
    KCU_REQUIRE(folder != nullptr, "facade->get_current_rdb_report()->get_current_folder()");
    RDB_FOLDER_OBJECT *flow_folder = flow_report->get_main_folder();
    KCU_REQUIRE(flow_folder != nullptr, "facade->get_current_rdb_flow_report()->get_main_folder()");
    rdb_add_messages(flow_folder, folder, framework->get_app_name(), facade->get_revision_name(),
                     framework->get_short_app_name(), framework->get_dbg_name(), final_copy);
}

void kcu_kis_append_command_line_to_flow_log(RDB_REPORT *report, const char *cmd_line)
{
    KCU_REQUIRE(report != nullptr && cmd_line != nullptr, "report != 0 && cmd_line != 0");
    RDB_FOLDER_OBJECT *main_folder = report->get_main_folder();
    KCU_REQUIRE(main_folder != nullptr, "main_folder != 0");
    RDB_OBJECT *object = main_folder->find_object("Flow Log");
    // A report without this object is accepted and left alone. An object of that name that is not
    // a text object is an internal error, caught by the cast below.
    if (object == nullptr)
        return;
    auto *batch_log = dynamic_cast<RDB_TEXT_OBJECT *>(object);
    KCU_REQUIRE(batch_log != nullptr, "batch_log != 0");
    const std::string *text = batch_log->get_text();
    KCU_REQUIRE(text != nullptr, "text != 0");
    // The sum is a new string, complete before set_text replaces the text it was read from. A log
    // of "a\n" and the command line "x" give "a\nx\n"; a second call adds the line again, since
    // nothing looks for an earlier copy.
    batch_log->set_text(*text + cmd_line + "\n");
}

// ---- resource panels, imported partitions, preserved assignments ------------------------
void kcu_kis_add_resource_usage_panels(KCU_FRAMEWORK *framework, const std::string &block_name)
{
    CMP_FACADE *facade = require_facade(framework);
    RDB_FOLDER_OBJECT *folder = kcu_kis_current_folder(facade);
    KCU_REQUIRE(folder != nullptr, "saved_folder != 0");
    // May create a device. In that case it is destroyed at the end of this function, so anything
    // that uses choice.device belongs before that point.
    const DEVICE_CHOICE choice = choose_device(facade);
    const std::string app = framework->get_app_name();

    add_unless_empty(folder,
                     kcu_collect_resource_usage_summary(facade, choice.device, choice.typical, app, block_name),
                     framework, true);
    // This table gets the folder directly and does not pass through add_unless_empty like the
    // panels around it. The last argument carries the design's option.
    CUT_RPT_UTILITY(facade).create_synthesis_entity_utilization_table(folder, nullptr, true,
                                                                      entity_utilization_option());
    RDB_OBJECT *memories = kcu_collect_logical_memories(facade, choice.device, app, block_name);
    // The memories panel must come back non-null even when it has no content; dropping an empty
    // one is left to add_unless_empty.
    KCU_REQUIRE(memories != nullptr, "object != NULL");
    add_unless_empty(folder, memories, framework, true);
    add_unless_empty(folder, kcu_collect_dsp_block_summary(facade, choice.typical, app, block_name), framework,
                     true);

    // The optimization results are reported only for devices whose basic info lacks this element.
    // choose_device has already required the basic info, so it is used here without a test.
    if (choice.device->get_basic_info()->get_element_by_enum(MACROCELL_ELEMENT) == nullptr)
    {
        RDB_FOLDER_OBJECT *results = sub_folder(folder, folder->get_name() + " " + RDB_SYNTH_OPTIMIZATION_RESULTS,
                                                framework, "sub_folder != NULL");
        RDB_FOLDER_OBJECT *general = sub_folder(results, RDB_SYNTH_GENERAL_INFO, framework, "subfolder != NULL");
        // Off unless configured. The folder is made before the switch is read, and the check after
        // it removes the folder again if nothing was put in.
        if (cfg_is_on("kcu_show_debug_synth_rpt_panels", false))
            kcu_add_syn_general_info_tables(framework, general);
        kcu_check_and_remove_empty_folder(&general);
        RDB_FOLDER_OBJECT *registers = sub_folder(results, RDB_SYNTH_REGISTER_STATS, framework, "subfolder != NULL");
        kcu_add_syn_register_stats_tables(framework, registers);
        kcu_check_and_remove_empty_folder(&registers);
        // Has to follow the checks of the two inner folders: the results folder can only count as
        // empty once its empty subfolders are gone.
        kcu_check_and_remove_empty_folder(&results);
    }
    // destroy_device takes no argument, so this flag is what keeps a device that was already
    // current from being destroyed. One left behind by kcu_kis_add_imported_partition_report also
    // arrives with created false and survives.
    if (choice.created)
        DMGR_UTILITY::destroy_device();
}

void kcu_kis_add_imported_partition_report(KCU_FRAMEWORK *framework, KHD_PARTITION *partition)
{
    CMP_FACADE *facade = require_facade(framework);
    const std::string name = partition->get_partition_name();
    kcu_print_debug(2, "kcu_kis_add_imported_partition_report (partition: %s)", name.c_str());
    RDB_FOLDER_OBJECT *folder = kcu_kis_current_folder(facade);
    KCU_REQUIRE(folder != nullptr, "saved_folder != 0");
    // A typical device made here stays current for the steps after this one.
    const DEVICE_CHOICE choice = choose_device(facade);
    // Passes the folder's name where kcu_kis_add_resource_usage_panels passes the application
    // name, and files the panel without setting a creator module.
    add_unless_empty(folder,
                     kcu_collect_resource_usage_summary(facade, choice.device, choice.typical, folder->get_name(),
                                                        name),
                     framework, false);
    CUT_RPT_UTILITY(facade).create_preserved_synthesis_entity_utilization_table(folder, name,
                                                                                entity_utilization_option());
}

void kcu_kis_add_preserved_assignmen_panel(KCU_FRAMEWORK *framework, HDB_NAMESPACE *name_space,
                                           const std::string &block_name)
{
    CMP_FACADE *facade = require_facade(framework);
    kcu_print_debug(2, "kcu_kis_add_preserved_assignmen_panel (partition: %s)", block_name.c_str());
    RDB_FOLDER_OBJECT *folder = kcu_kis_current_folder(facade);
    KCU_REQUIRE(folder != nullptr, "saved_folder != 0");
    kcu_print_debug(2, "%s", folder->get_name().c_str());
    // The per-partition tables are gathered in one folder, made under the current folder on first
    // use. The caller therefore decides where it lands by setting the current folder before the
    // call.
    RDB_FOLDER_OBJECT *preserved = rdb_get_folder_by_name(folder, RDB_PRESERVED_ASSIGNMENTS_TABLE_NAME, true);
    KCU_REQUIRE(preserved != nullptr, "preserved_asgn_folder");
    KCU_REQUIRE(name_space != nullptr, "name_space");
    RDB_TABLE_OBJECT *table = rdb_create_table("Partition \"" + block_name + "\"");
    KCU_REQUIRE(table != nullptr, "table_object");
    CUT_RPT_ASSIGNMENT::set_table_header(table);
    CUT_RPT_ASSIGNMENT::set_table_contents(table, *name_space);
    // A table with a single row or none holds no assignments beyond the header set above, so it is
    // freed and not filed.
    if (table->get_number_of_rows() < 2)
    {
        delete table;
        return;
    }
    // Ownership passes on here: the table is either filed or freed by this call and must not be
    // used afterwards.
    kcu_kis_add_panel(preserved, table, framework);
}

// ---- the printers ----------------------------------------------------------------------
void kcu_kis_print_analysis_and_elaboration_report(bool successful)
{
    // Declared first in each printer, so it is destroyed last and the profile bin also covers the
    // cleanup of the other locals.
    PRINTER_BIN bin("kcu_kis_print_analysis_and_elaboration_report");
    KCU_FRAMEWORK *framework = printer_framework();
    const bool is_top = current_design().get_top_partition().is_top();
    kcu_kis_add_settings_panels(framework, kcu_compiler_settings_file_categories, kcu_compiler_settings_report_types);
    kcu_add_common_summary(framework, successful, nullptr);
    kcu_kis_add_files_read_panels(framework, is_top, false);
    // These panels are added only after a successful run. The steps outside the block run either
    // way, so a failed run still gets its settings, files read, command line and messages.
    if (successful)
    {
        kcu_kis_add_partition_summary_panel(framework);
        kcu_kis_create_entity_instances_panel(framework);
        kcu_kis_add_design_units_panel(framework);
        kcu_kis_create_all_pins_panel(framework);
    }
    kcu_kis_add_ini_usage_panel(framework);
    // The access statistics are left out of customer releases. The empty partition name yields a
    // title without the partition part.
    if (!framework->check_if_customer_release())
        kcu_kis_add_ini_stats_panel(framework, std::string());
    kcu_report_operating_system(framework);
    command_line_into_flow_log(framework->get_facade());
    kcu_kis_add_messages_panel(framework, false);
}

// The success flag is unnamed because it changes nothing: the same panels are written either way.
void kcu_kis_print_quick_elaboration_report(bool)
{
    PRINTER_BIN bin("kcu_kis_print_quick_elaboration_report");
    KCU_FRAMEWORK *framework = printer_framework();
    const bool is_top = current_design().get_top_partition().is_top();
    // Passes true as the last argument, where the full elaboration printer passes false.
    kcu_kis_add_files_read_panels(framework, is_top, true);
    command_line_into_flow_log(framework->get_facade());
    kcu_kis_add_messages_panel(framework, false);
}

void kcu_kis_print_korvane_syn_report(bool successful)
{
    PRINTER_BIN bin("kcu_kis_print_korvane_syn_report");
    KCU_FRAMEWORK *framework = printer_framework();
    CMP_FACADE *facade = framework->get_facade();
    // Must be in place before the panels are built, since it governs how instance names appear in
    // them. It is destroyed before the profile bin closes.
    ENTITY_NAMES_FOR_SCOPE entity_names;
    // Only the failure path uses the saved place, but the checks inside make a report and a
    // current folder mandatory for both paths.
    const SAVED_PLACE saved = remember_place(facade);
    if (successful)
    {
        const std::string block_name = facade->get_kis_current_partition();
        KCU_REQUIRE(!block_name.empty(), "facade->get_kis_current_partition() != \"\"");
        // Called for its check alone: an unknown block name raises the internal error before any
        // panel is built, and the returned partition is not needed.
        partition_by_block_name(block_name);
        kcu_kis_add_resource_usage_panels(framework, block_name);
        if (!framework->check_if_customer_release())
            kcu_kis_add_ini_stats_panel(framework, block_name);
    }
    else
        messages_in_parent_folder(framework, saved.report, saved.folder);
}

void kcu_kis_print_korvane_precompiled_partition_syn_report(bool successful)
{
    PRINTER_BIN bin("kcu_kis_print_korvane_precompiled_partition_syn_report");
    KCU_FRAMEWORK *framework = printer_framework();
    CMP_FACADE *facade = framework->get_facade();
    ENTITY_NAMES_FOR_SCOPE entity_names;
    const SAVED_PLACE saved = remember_place(facade);
    if (!successful)
    {
        // A failed run adds only messages, in the parent folder, and returns before the partition
        // is looked up.
        messages_in_parent_folder(framework, saved.report, saved.folder);
        return;
    }
    const std::string block_name = facade->get_kis_current_partition();
    KHD_PARTITION *partition = partition_by_block_name(block_name);
    kcu_kis_add_imported_partition_report(framework, partition);
    // The resource panels above belong in the saved folder, but the preserved assignments go one
    // level up. The panel function reads the current folder, so it is moved for that one call and
    // set back right after.
    saved.report->set_current_folder(saved.folder->get_parent());
    kcu_kis_add_preserved_assignmen_panel(framework, &partition->get_hdb(), block_name);
    saved.report->set_current_folder(saved.folder);
    command_line_into_flow_log(facade);
}

bool kcu_kis_print_korvane_syn_final_report(bool successful)
{
    PRINTER_BIN bin("kcu_kis_print_korvane_syn_final_report");
    KCU_FRAMEWORK *framework = printer_framework();
    CMP_FACADE *facade = framework->get_facade();
    // A missing report and a missing current folder both end up as a null results folder, so the
    // single check below covers the two cases and makes the report usable further down.
    RDB_REPORT *report = facade->get_current_rdb_report();
    RDB_FOLDER_OBJECT *results = report != nullptr ? report->get_current_folder() : nullptr;
    KCU_REQUIRE(results != nullptr, "results_folder != NULL");
    kcu_print_debug(2, "%s", results->get_name().c_str());
    // Stays true after a failed run, where the elapsed time is not reported. In the return value
    // this flag is the right operand of &&, so a false here makes the result false without keeping
    // the files from being written.
    bool written = true;
    if (successful)
    {
        KCU_THREAD_RESOURCE_MANAGER::create_report_panel(report);
        written = kcu_report_elapsed_time(framework);
        kcu_report_operating_system(framework);
        command_line_into_flow_log(facade);
        kcu_kis_add_settings_panels(framework, kcu_compiler_settings_file_categories,
                                    kcu_compiler_settings_report_types);
        kcu_add_common_summary(framework, true, nullptr);
        kcu_kis_add_ini_usage_panel(framework);
        kcu_kis_add_partition_summary_panel(framework);

        // Unlike its neighbours this step is given the folder and does not look up the current
        // one. The two strings are the error texts for a missing settings folder and a missing
        // files table.
        kcu_kis_add_parameter_and_files_tables(framework, results, true, "sub_folder != NULL",
                                               "table_object != NULL");

        kcu_kis_create_entity_instances_panel(framework);
        kcu_kis_add_design_units_panel(framework);
        kcu_kis_create_all_pins_panel(framework);
    }
    // Runs on both paths. After a failed run it is the only panel step before the reordering.
    kcu_kis_add_messages_panel(framework, false);
    // Comes after the last panel has been added, so the reordering sees the complete folder, and
    // before the output, so the written files carry the final order.
    kcu_kis_reorder_report_panels(results);
    // The files are written also after a failed merge: they say what ran.
    return kcu_output_report_to_file(framework, nullptr, true, false) && written;
}
