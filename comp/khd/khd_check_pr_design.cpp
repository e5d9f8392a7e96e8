// Checks of reconfigurable partitions: each is fenced by its Placebound
// region assignments; imported ones keep the region they were compiled with;
// and the wire LUTs of a hierarchical parent's boundary ports stay out of the
// place regions of its reconfigurable descendants, which are rewritten when
// those are reconfigured.
#include "khd_check_pr_design.h"

#include <cstdint>
#include <string>
#include <vector>

#include "areamanager/areamanager.h"
#include "areamanager/lregion_util.h"
#include "instancetree/instancetree.h"
#include "interner/interner.h"
#include "khd_check_design_sys.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "mappingreader/mappingreader.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "settingsbook/settingsbook.h"
#include "siteplaces/siteplaces.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr int OPT_PLACE_REGION = 1632;
// Stands for "no location" in the results of get_wirelut_location; callers must compare against it
// before they use a location as an index.
constexpr uint32_t NO_LOCATION = 0xFFFFFFFFu;
constexpr uint32_t KSYM_PORT_METADATA = 4;

// The name a port goes by in messages: its instance's name, else the atom's.
std::string unit_name_of(const CDB_ATOM_NODE &port)
{
    const HDB_INSTANCE_NAME *iname = port.get_instance_name();
    return iname != nullptr ? iname->get_name() : std::string(port.get_name());
}

// Changes the message and its direct sub-messages, so that a warning does not carry details still
// typed as errors. Sub-messages added later keep their own type, so call this last.
void set_post_type(MSG_POST &msg, MSG_POST_TYPE type)
{
    msg.set_type(type);
    for (MSG_POST *sub : msg.get_sub_msgs())
        sub->set_type(type);
}

// The Placebound assignments a reconfigurable partition must carry, in the
// order they are reported: the two region texts need only be present, the
// two switches must also be on.
struct REGION_REQUIREMENT
{
    // The loop in check_pr_region_assignments follows the order of the table below, so moving a
    // row also moves its message.
    ACF_VARIABLE_TYPE_ENUM variable;
    bool must_be_on;
};
constexpr REGION_REQUIREMENT REGION_REQUIREMENTS[] = {
    {ACF_VARIABLE_TYPE_PLACEBOUND_PLACE_REGION, false},
    {ACF_VARIABLE_TYPE_PLACEBOUND_ROUTE_REGION, false},
    {ACF_VARIABLE_TYPE_PLACEBOUND_RESERVED, true},
    {ACF_VARIABLE_TYPE_PLACEBOUND_ENABLED, true},
};

// A null instance name meets no requirement. A region row is met by an option with any text, while
// a switch row also needs its value on: a reserved switch that is assigned but off fails just like
// a missing one.
bool meets(const HDB_INSTANCE_NAME *iname, const REGION_REQUIREMENT &requirement)
{
    const HDB_OPTION *option = iname != nullptr ? HDB_OPTION::get_option(*iname, requirement.variable) : nullptr;
    return option != nullptr && (!requirement.must_be_on || option->get_bool_value());
}

// Two region texts name the same boxes in the same order. A text that is not
// a box list equals only the same text.
bool same_region(const std::string &a, const std::string &b)
{
    // Comparing parsed boxes lets texts that differ only in spelling match. Order still counts:
    // boxes A, B against B, A are a mismatch. If either text does not parse, the raw strings
    // decide.
    std::vector<KTL::BBOX> boxes_a;
    std::vector<KTL::BBOX> boxes_b;
    if (!LREGION::UTIL::get_bboxes(a, boxes_a) || !LREGION::UTIL::get_bboxes(b, boxes_b))
        return a == b;
    return boxes_a == boxes_b;
}
} // namespace

// Tests each port's wire LUT against each child box and gathers the hits in a single error for the
// parent. A port whose location lies in two overlapping boxes adds two details. With no ports or
// no boxes nothing can hit and the result is true.
bool khd_check_wirelut_locations_outside_boxes(const std::string &parent_path,
                                               const std::vector<const CDB_ATOM_NODE *> &ports,
                                               const std::vector<KHD_CHILD_REGION_BOX> &boxes,
                                               const DYGR_PLACE_INFO &place, bool errors_as_warnings)
{
    MSG_E *error = nullptr;
    for (const CDB_ATOM_NODE *port : ports)
    {
        const uint32_t location = KHD_CHECK_DESIGN::get_wirelut_location(*port);
        if (location == NO_LOCATION)
            continue;
        const int x = place.get_x(static_cast<int>(location));
        const int y = place.get_y(static_cast<int>(location));
        if (location >= static_cast<uint32_t>(place.get_num_locations()))
            MSG_INTERNAL_ERROR::report("place_block", "KHD", __FILE__, __LINE__);
        for (const KHD_CHILD_REGION_BOX &b : boxes)
        {
            if (!b.box.contains(x, y))
                continue;
            // The error is created at the first hit, so a null pointer after the loops means that
            // no overlap was found.
            if (error == nullptr)
                error = new_EKHD_HPR_WIRELUT_OVERLAP_WITH_CHILD_REGION(parent_path);
            error->add_msg(
                new_EKHD_HPR_WIRELUT_OVERLAP_WITH_CHILD_REGION_DETAIL(unit_name_of(*port), x, y, parent_path,
                                                                      b.child_path));
        }
    }
    if (error == nullptr)
        return true;
    // The recommendation has to be added before the type is changed, or it would stay an error
    // inside a warning. The result is false in both cases.
    error->add_msg(new_EKHD_HPR_WIRELUT_OVERLAP_WITH_CHILD_REGION_RECOMMENDATION());
    if (errors_as_warnings)
        set_post_type(*error, MSG_POST_TYPE_WARNING);
    khd_post_and_delete(error);
    return false;
}

namespace KHD_CHECK_DESIGN
{
// Finds the port's terminal on the parent side, reads the location name stored there as metadata,
// and translates that name into a location index for the current device's part. Missing metadata,
// an untranslatable name or the lack of a translator gives NO_LOCATION; the lack of a current
// device is an internal error.
uint32_t get_wirelut_location(const CDB_ATOM_NODE &port)
{
    const A2C_INTERFACE *a2c = A2C_INTERFACE::get_instance();
    if (a2c == nullptr)
        return NO_LOCATION;
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        MSG_INTERNAL_ERROR::report("device", "KHD", __FILE__, __LINE__);
    const DLOC_TRANSLATOR *translator = dloc_get_translator(device->get_basic_info()->get_part_enum());
    if (translator == nullptr)
        return NO_LOCATION;

    // The wire LUT's location is kept on the parent-side terminal of the
    // port; a port missing that terminal has no location.
    CDB_ATOM_PORT_BASE<0> terminal;
    // Inside the partition a pure input port drives, so its inner terminal is an output terminal
    // and the parent side is an input terminal. Output and bidirectional ports take the other
    // branch, where the two roles are swapped.
    if (port.is_input() && !port.is_bidir())
    {
        const CDB_ATOM_OTERM *inner = port.get_first_valid_oterm();
        CDB_ATOM_ITERM *outer = inner != nullptr ? cdb_hier_get_equivalent_iterm(inner) : nullptr;
        if (outer == nullptr)
            return NO_LOCATION;
        terminal = CDB_ATOM_PORT_BASE<0>(outer);
    }
    else
    {
        const CDB_ATOM_ITERM *inner = port.get_first_valid_iterm();
        CDB_ATOM_OTERM *outer = inner != nullptr ? cdb_hier_get_equivalent_oterm(inner) : nullptr;
        if (outer == nullptr)
            return NO_LOCATION;
        terminal = CDB_ATOM_PORT_BASE<0>(outer);
    }
    const KSYM value = a2c->get_port_metadata(terminal, KSYM::use(KSYM_PORT_METADATA, "WIRELUT_LOCATION"));
    uint32_t index = NO_LOCATION;
    // The null test must come first, since the name is read from the value. A failed translation
    // returns the constant itself, so nothing depends on what translate left in index.
    if (value.is_null() || !translator->translate(value.cname(), index))
        return NO_LOCATION;
    return index;
}

// For each hierarchical parent this collects its boundary ports and the place boxes of its
// reconfigurable descendants, then has khd_check_wirelut_locations_outside_boxes compare them.
// Designs without reconfigurable partitions return before a device or the region manager is
// needed.
bool check_hpr_wirelut_overlap_with_child_regions(const KHD_DESIGN &design, bool errors_as_warnings,
                                                  bool skip_missing_place_regions)
{
    if (!KHD_DESIGN_UTILS::has_pr_partition(design))
        return true;
    const LREGION::MANAGER &manager = LREGION::MANAGER::get();
    for (const KHD_PARTITION *parent : KHD_DESIGN_UTILS::get_hpr_partitions(design))
    {
        std::vector<const CDB_ATOM_NODE *> ports;
        if (parent->has_netlist())
        {
            // Only the parent's own level is walked, so ports inside lower netlists are not
            // collected. A parent without a netlist keeps an empty list and passes.
            for (const CDB_ATOM_NODE *node : parent->get_netlist().nodes(CDB_TRAVERSE::LOCAL))
            {
                if (node->is_boundary_port())
                    ports.push_back(node);
            }
        }
        std::vector<KHD_CHILD_REGION_BOX> boxes;
        for (const KHD_PARTITION &d : parent->sub_tree())
        {
            if (!d.is_root_recompilable_partition())
                continue;
            const HDB_INSTANCE_NAME *iname = d.get_instance_name();
            if (iname == nullptr || HDB_OPTION::get_option(*iname, OPT_PLACE_REGION) == nullptr)
            {
                // The caller decides what a missing place region means: with the flag set the
                // descendant is passed over, without it the absence is an internal error.
                if (!skip_missing_place_regions)
                    MSG_INTERNAL_ERROR::report("skip_missing_place_regions", "KHD", __FILE__, __LINE__);
                continue;
            }
            // An assignment the region manager has no entry for adds no box.
            const LREGION::REGION *entry = manager.get_region_iter(iname);
            if (entry == nullptr)
                continue;
            // A region made of several boxes adds one entry for each, all with the same child
            // path, so a message can name the child that was hit.
            for (const KTL::BBOX &box : entry->get_polygon(LREGION::POLYGON_TYPE_PLACE))
                boxes.push_back({box, d.get_short_hpath()});
        }
        const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
        if (device == nullptr)
            MSG_INTERNAL_ERROR::report("device", "KHD", __FILE__, __LINE__);
        const DYGR_PLACE_INFO *place = device->get_die_info()->get_dygr_die_info()->get_place_info();
        if (place == nullptr)
            MSG_INTERNAL_ERROR::report("place_info", "KHD", __FILE__, __LINE__);
        // Only the first offending parent is reported.
        if (!khd_check_wirelut_locations_outside_boxes(parent->get_hpath(), ports, boxes, *place, errors_as_warnings))
            return false;
    }
    return true;
}

// Posts one message for each unmet requirement instead of stopping at the first: a reconfigurable
// partition with none of the four assignments gets four messages. Other partitions are not looked
// at.
bool check_pr_region_assignments(const KHD_DESIGN &design, bool errors_as_warnings)
{
    // The setting is off by default; when it is on the whole check is bypassed and reports
    // success.
    if (cfg_is_on("khd_skip_pr_region_check", false))
        return true;
    bool ok = true;
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        if (!partition.is_root_recompilable_partition())
            continue;
        const char *kind = partition.is_root_partition_reuse() ? "Reserved Core" : "Partial Reconfiguration";
        for (const REGION_REQUIREMENT &requirement : REGION_REQUIREMENTS)
        {
            if (meets(partition.get_instance_name(), requirement))
                continue;
            ok = false;
            MSG_E *error = new_EKHD_MISSING_PBR_FOR_PR_COTS_PARTITION(
                kind, partition.get_partition_name(), acf_variable_type_to_string(requirement.variable));
            // The error has no sub-messages here, so setting its own type is enough. The result is
            // false for warnings too.
            if (errors_as_warnings)
                error->set_type(MSG_POST_TYPE_WARNING);
            khd_post_and_delete(error);
        }
    }
    return ok;
}

bool check_assignment_legality(const KHD_DESIGN &design, bool errors_as_warnings)
{
    return check_pr_region_assignments(design, errors_as_warnings);
}

// Compares the region an imported partition was compiled with to the current assignment, and posts
// a warning only when same_region finds them different. It returns nothing, so a mismatch cannot
// fail a check; target serves only to name the partition in the message.
void warn_on_imported_pr_region_mismatch(const HDB_OPTION &imported, const ACF_ASSIGNMENT &current,
                                         const std::string &target)
{
    const std::string imported_value = imported.get_string_value();
    const std::string &current_value = current.get_value();
    if (same_region(current_value, imported_value))
        return;
    khd_post_and_delete(new_WKHD_IMPORTED_PR_PBR_ASGN_MISMATCH(acf_get_variable_user_name(current.get_type()),
                                                               target, current_value, imported_value));
}
} // namespace KHD_CHECK_DESIGN
