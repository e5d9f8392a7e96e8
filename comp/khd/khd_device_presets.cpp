// Device presets and option utilities: the preset floorplans, INI settings
// carried by the design, shared FXPI resources and MIF/HEX file records.
#include <string>
#include <vector>

#include "chipstate/chipstate.h"
#include "instancetree/hdb_cap_assignment_maker.h"
#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_clock_sys.h"
#include "khd_utils_sys.h"
#include "kpr_interface.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/partcatalog.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr MSG_D_LEVEL s_preset_level = static_cast<MSG_D_LEVEL>(2);
constexpr int s_floorplan_variable = 1632;
constexpr int s_floorplan_switch_variable = 1636;
constexpr int s_mif_file_type = 12;
constexpr int s_hex_file_type = 13;
constexpr int s_copied_to_flat_flag = 3;

struct PRESET_FLOORPLAN
{
    DEV_PART_ENUM part;
    const char *floorplan;
};

std::vector<PRESET_FLOORPLAN> preset_floorplans()
{
    return {
        {DEV_PART_SRN110F1517C2, "0 0 171 211"},
        {DEV_PART_SRN110F1517I3, "0 0 171 211"},
        {DEV_PART_SRN270F1932E2, "11 0 15 2;12 3 171 43;172 0 334 211"},
        {DEV_PART_PLH100F2397E2, "11 0 15 2;12 3 171 43;172 0 334 211"},
    };
}

std::string part_user_name(DEV_PART_ENUM part)
{
    const DEV_PART_INFO *info = DEV_PART_MANAGER::get().get_info(part);
    // A part without catalog information gives an empty name, and the messages go out with that.
    return info == nullptr ? std::string() : info->name;
}
} // namespace

namespace KHD_UTILS
{
// Gives the top partition a preset floorplan if the flat state's part is in the table and no
// floorplan exists yet. The tests come before the first assignment, so an early return leaves the
// design's assignments as they were.
void apply_pgd_floorplan()
{
    if (cfg_is_on("khd_skip_pgd_floorplan", false))
        return;
    const std::vector<PRESET_FLOORPLAN> table = preset_floorplans();
    KHD_DESIGN &design = KHD_ROOT::get().get_design("");
    KHD_PARTITION &top = design.get_top_partition();
    KHD_STATE &flat = design.get_flat_state();
    if (!flat.has_chip_db())
        return;
    const DEV_PART_ENUM part = flat.get_chip_db()->get_part_enum();
    // Points into table, which therefore has to live until the last use. The loop runs to the end,
    // so of two rows for one part the later would win.
    const PRESET_FLOORPLAN *preset = nullptr;
    for (const PRESET_FLOORPLAN &row : table)
    {
        if (row.part == part)
            preset = &row;
    }
    if (preset == nullptr)
        return;
    const std::string user_name = part_user_name(part);
    khd_print_debug(s_preset_level, "Found PGD floorplan for current device: %s", user_name.c_str());
    // A floorplan already found for the top partition's instance name wins over the preset.
    if (HDB_OPTION::get_option(top.get_instance_name(), s_floorplan_variable, true, 4) != nullptr)
    {
        khd_print_debug(s_preset_level, "Skipping PGD floorplan. Found existing floorplan.");
        return;
    }
    // Both assignments go through this one maker into the top partition's name space, with the
    // processing flag set before the first of them.
    HDB_CAP_ASSIGNMENT_MAKER maker(top.get_hdb(), true);
    maker.set_processing_flag(1, true);
    maker.make({s_floorplan_variable, "|", preset->floorplan}, true);
    maker.make({s_floorplan_switch_variable, "|", "ON"}, true);
    khd_post_and_delete(new_WKHD_APPLYING_PGD_FLOORPLAN(preset->floorplan, user_name));
}

// Feeds the text of one option to the ini settings; a target without the option changes nothing.
void apply_ini_vars_option(const HDB_OPTION_INTERFACE *target, int variable)
{
    const std::string name = acf_variable_type_to_string(static_cast<ACF_VARIABLE_TYPE_ENUM>(variable));
    const HDB_OPTION *option = HDB_DERIVED_OPTION<>::get_single_option(target, variable, true);
    if (option == nullptr)
        return;
    const std::string text = option->get_string_value();
    cfg_process_ini_string(text, false);
    khd_print_debug(s_preset_level, "Applied the following INIs from %s: %s", name.c_str(), text.c_str());
}

// Answers true unless three things hold together: the design has a partition from
// get_pr_partitions, the splitter data gives gid a region other than -1, and the top partition's
// first snapshot is ROUTED or later. A gid with region 2 is thus allowed before ROUTED and refused
// from ROUTED on, while one with -1 is allowed at both.
bool allowed_to_use_fxpi_gid(const KHD_DESIGN &design, unsigned gid)
{
    if (!KHD_DESIGN_UTILS::has_pr_partition(design))
        return true;
    const KPR::SPLITTER_DATA *splitter = KHD_ROOT::get().get_design("").get_pr_interface().get_splitter_data();
    if (splitter == nullptr)
    {
        // Missing splitter data is reported for a family that requires it; if the report returns,
        // the answer is still true.
        const DEV_FAMILY_ENUM family = get_family(design);
        if (KPR::SPLITTER_DATA::required_for_family(family))
            MSG_INTERNAL_ERROR::report("!KPR::SPLITTER_DATA::required_for_family(family)", "KHD", __FILE__,
                                       __LINE__);
        return true;
    }
    if (splitter->get_gid_lregion(gid) == -1)
        return true;
    MSG_HACK_WARNING_ONCE("If the root partition has already been routed we can't use any shared pmuxes");
    // Compares enumerators, so it depends on the order in which KHD_SNAPSHOT declares its stages.
    return design.get_first_snapshot(design.get_top_partition()) < KHD_SNAPSHOT::ROUTED;
}

void copy_mif_hex_file_asgns_to_flat(HDB_NAMESPACE &flat, const HDB_NAMESPACE &partition)
{
    for (const HDB_SOURCE_FILE &file : partition.get_source_files())
    {
        if (file.get_type() != s_mif_file_type && file.get_type() != s_hex_file_type)
            continue;
        const std::string &name = file.get_unmodified_filename();
        // The name alone decides: a flat record of the same name stays as it is even if its type
        // differs.
        if (flat.find_source_file(name, nullptr, nullptr) != nullptr)
            continue;
        khd_print_debug(s_preset_level, "Copying the MIF/HEX assignment for %s to the flat block", name.c_str());
        // Only records created here get the flag in this function; files the flat block already
        // had are left untouched.
        flat.create_source_file(name, file.get_type())->set_flag(s_copied_to_flat_flag);
    }
}
} // namespace KHD_UTILS

// Same effect as KHD_UTILS::apply_ini_vars_option, offered outside that namespace.
void khd_apply_ini_from_option(const HDB_OPTION_INTERFACE *target, int variable)
{
    KHD_UTILS::apply_ini_vars_option(target, variable);
}
