// Global-assignment reread at design load: the flat block's name space gets
// the settings file's current global assignments.
#include <strings.h>
#include <vector>

#include "instancetree/instancetree.h"
#include "khd_check_base_assignments_sys.h"
#include "khd_debug_sys.h"
#include "khd_ksf_reread_sys.h"
#include "khd_msg.h"
#include "noticeboard/noticeboard.h"
#include "partnames/partnames.h"
#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_values.h"
#include "switchreader/switchreader.h"

namespace
{
// Brings a loaded name space's global settings in line with the assignment manager: those that
// came from the settings file are deleted, then made again from the current assignments. The
// family option is left out of both passes, because the second one reads it to look up family
// defaults. SDC files are handled as source-file records, all other variables as options. A last
// step puts the settings file's SDC records ahead of the rest. Everything is changed in place in
// the name space passed in, so the order of the steps matters.
constexpr int k_family_variable = ACF_VARIABLE_TYPE_FAMILY; // 380
constexpr int k_device_variable = ACF_VARIABLE_TYPE_DEVICE; // 698
constexpr int k_sdc_variable = ACF_VARIABLE_TYPE_SDC_FILE;  // 83
constexpr int k_sdc_file_type = 47;
// Flag word of a source-file record: bit 9 set and bit 8 clear marks an SDC
// file that the settings file listed.
constexpr uint32_t k_from_settings = 0x200;
constexpr uint32_t k_other_origin = 0x100;

// Both bits are masked and compared together, so a set bit 8 overrules bit 9: 0x200 gives true,
// while 0x300 and 0x100 give false.
bool is_settings_sdc(const HDB_SOURCE_FILE &file)
{
    return file.get_type() == k_sdc_file_type && (file.get_flags() & (k_from_settings | k_other_origin)) == k_from_settings;
}

void dump(const HDB_NAMESPACE &ns, const char *file_name)
{
    khd_write_debug_file(file_name, false, [&](std::ostream &out) { khd_debug_dump_model_as_json(ns, out); });
}

// A setting with a target or a source is not global and stays, as does one of another origin. The
// family must survive, since recreate_global_assignments reads it afterwards and raises an
// internal error without it.
bool is_deletable_global(const HDB_ASSIGNMENT &a, int variable)
{
    return hdb_assignment_is_from_ksf_or_kip(a) && a.get_target().empty() && a.get_source().empty() &&
           variable != k_family_variable;
}

// Global options of one carrier (the name space or one of its sections).
void delete_global_options(HDB_OPTION_INTERFACE &carrier)
{
    // Removal waits for a second loop so that no option goes while the options are being walked.
    // The id and name are copied out because remove_option needs them after the walk.
    std::vector<std::pair<int, std::string>> doomed;
    for (const HDB_OPTION *option : carrier.get_all_options())
        if (is_deletable_global(option->get_assignment(), option->get_id()))
            doomed.emplace_back(option->get_id(), option->get_name());
    for (const auto &[id, name] : doomed)
        carrier.remove_option(id, name);
}

void delete_global_assignments(HDB_NAMESPACE &ns)
{
    // The name space's own settings first, then every section of its ring.
    delete_global_options(ns);
    for (HDB_SECTION *section : ns.get_sections())
    {
        delete_global_options(*section);
        std::vector<HDB_ASSIGNMENT *> doomed;
        for (HDB_ASSIGNMENT *a : section->get_assignments())
            if (is_deletable_global(*a, a->get_variable()))
                doomed.push_back(a);
        for (HDB_ASSIGNMENT *a : doomed)
            section->destroy_assignment(a);
    }
}

// Drops just the kind of record that make_global can create again. An SDC record of another origin
// stays, and recreate_global_assignments then finds it and adds no second record for the same
// file.
void delete_settings_sdc_records(HDB_NAMESPACE &ns)
{
    std::vector<HDB_SOURCE_FILE *> doomed;
    for (HDB_SOURCE_FILE *file : ns.get_source_file_records())
        if (is_settings_sdc(*file))
            doomed.push_back(file);
    for (HDB_SOURCE_FILE *file : doomed)
        ns.destroy_source_file(file);
}

// Makes one global assignment the way the assignment maker does for a
// settings-file global: an SDC file becomes a source-file record, any other
// variable an option of the name space and of its variable's section.
HDB_OPTION *make_global(HDB_NAMESPACE &ns, const ACF_ASSIGNMENT &a)
{
    const int variable = a.get_type();
    if (variable == k_sdc_variable)
    {
        ns.create_source_file(a.get_value(), k_sdc_file_type, std::string(), std::string(), std::string(),
                              k_from_settings);
        // No option was made, and the null tells the caller that there is no default to patch.
        return nullptr;
    }
    const int section_type = acf_get_variable_section_type(a.get_type());
    ns.get_or_create_section(section_type, "")
        ->set_string_option(variable, a.get_value(), HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    ns.set_string_option(variable, a.get_value(), HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    return ns.find_single_option_for_update(variable);
}

// Replaces the value of a defaulted assignment with the default of this design's family. An empty
// family default, a missing option or an equal value leaves everything as it is.
void patch_default(HDB_NAMESPACE &ns, ACF_VARIABLE_TYPE_ENUM variable, DEV_FAMILY_ENUM family)
{
    const std::string def = acf_get_variable_default_value(variable, nullptr, false, family);
    const HDB_OPTION *option = ns.find_single_option(variable);
    if (def.empty() || option == nullptr || option->get_string_value() == def)
        return;
    if (khd_debug_high_enabled())
        khd_print_debug(MSG_D_LEVEL_2, "Patching ACF assignment's default value for '%s' from '%s' to '%s'",
                        acf_variable_type_to_string(variable).c_str(), option->get_string_value().c_str(),
                        def.c_str());
    ns.set_option_value(variable, def);
    // The section holds its own copy of the option, written by make_global, so both copies must
    // change or they would disagree.
    if (HDB_SECTION *section = ns.find_section(acf_get_variable_section_type(variable), ""))
        section->set_option_value(variable, def);
}

void recreate_global_assignments(HDB_NAMESPACE &ns)
{
    const HDB_OPTION *family_option = ns.find_single_option(k_family_variable);
    if (family_option == nullptr)
        MSG_INTERNAL_ERROR::report("current_assignment", "KHD", __FILE__, __LINE__);
    const std::string family_str = family_option->get_string_value();
    if (!dstr_exists_dev_family_enum_by_string(family_str))
        MSG_INTERNAL_ERROR::report("dstr_exists_dev_family_enum_by_string(family_str.c_str())", "KHD", __FILE__,
                                   __LINE__);
    const DEV_FAMILY_ENUM family = dstr_get_dev_family_enum_by_string(family_str);

    ACF_MANAGER *mgr = ACF_MANAGER::get_acf_manager();
    if (mgr == nullptr)
        return;
    // Held for the whole loop, because the assignments are read through the manager's pointers.
    ACF_SCOPED_READ_LOCK lock(mgr);
    for (const ACF_ASSIGNMENT *a : mgr->get_assignment_coll(nullptr, true))
    {
        if (!a->get_target().empty() || !a->get_entity_name().empty())
            continue;
        const int variable = a->get_type();
        if (variable != k_sdc_variable && acf_test_variable_trait_of(a->get_type(), 3))
            continue;
        // Catches a record that outlived the delete pass, and also a file listed twice, whose
        // first listing has just made its record.
        if (variable == k_sdc_variable && ns.find_source_file(a->get_value(), std::string()) != nullptr)
            continue;
        if (variable == k_family_variable)
            continue;
        // The comparison ignores case, so "auto" is skipped too. No device option is written for
        // it; one that the delete pass kept stays in force.
        if (variable == k_device_variable && strcasecmp(a->get_value().c_str(), "AUTO") == 0)
            continue;
        if (make_global(ns, *a) != nullptr && a->is_default_value())
            patch_default(ns, a->get_type(), family);
    }
}

// Two passes over a copy of the list keep the relative order within each group: with settings
// files s1 and s2, the records x1, s1, x2, s2 become s1, s2, x1, x2.
void put_settings_sdc_first(HDB_NAMESPACE &ns)
{
    std::vector<HDB_SOURCE_FILE *> order;
    const std::vector<HDB_SOURCE_FILE *> records = ns.get_source_file_records();
    for (HDB_SOURCE_FILE *file : records)
        if (is_settings_sdc(*file))
            order.push_back(file);
    for (HDB_SOURCE_FILE *file : records)
        if (!is_settings_sdc(*file))
            order.push_back(file);
    ns.reorder_source_files(order);
}
} // namespace

void khd_reread_global_asgns_from_ksf(HDB_NAMESPACE &name_space)
{
    if (!cfg_is_on("khd_reread_global_assignments", true))
        return;
    khd_print_debug(MSG_D_LEVEL_2, "Reading global assignments from KSF to discover new settings.");
    const bool debug = cfg_is_on("khd_debug_reread_global_assignments", false);
    if (debug)
        dump(name_space, "hdb_before_reread_global_asgns_from_ksf.txt");
    // Both deletes come before the recreation, or the new settings, which carry the settings-file
    // origin themselves, would be deleted again. The reordering comes last so that it sees the new
    // records.
    delete_global_assignments(name_space);
    delete_settings_sdc_records(name_space);
    recreate_global_assignments(name_space);
    put_settings_sdc_first(name_space);
    if (debug)
        dump(name_space, "hdb_after_reread_global_asgns_from_ksf.txt");
}
