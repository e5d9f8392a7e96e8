// Name-space integrity after a load: instance names point back to the name
// space that owns them, and no option's assignment belongs to a section of
// another name space. Both only answer; the load turns a failure into an
// internal error.
#include <string>
#include <unordered_set>

#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace
{
// Tests a loaded design in two steps: first that the instance names of the flat state and the
// partitions refer to their own name space, then, unless a setting turns it off, that no option's
// assignment lies in a foreign section. The second step collects a name space's section ring into
// a set and looks each assignment's section up in it; only on a miss does it follow the foreign
// ring to name a partition. An instance name with no name space passes.
// check_name_space_pointers_after_load runs the steps in that order and turns a false answer into
// an internal error.
bool names_point_back(const HDB_NAMESPACE &name_space)
{
    for (const HDB_INSTANCE_NAME *name : name_space.get_instances())
    {
        const HDB_NAMESPACE *owner = name->get_namespace();
        if (owner != nullptr && owner != &name_space)
            return false;
    }
    return true;
}

// The name space's ring: the name space and every section linked to it. A
// ring that ends, or loops without coming back, is broken.
std::unordered_set<const HDB_SECTION_RING *> sections_of(const HDB_NAMESPACE &name_space)
{
    // The name space goes in first, as the walk ends on reaching it again. For a ring of N, A and
    // B the set ends up with all three, and the walk stops at N.
    std::unordered_set<const HDB_SECTION_RING *> sections{&name_space};
    for (const HDB_SECTION_RING *curr = name_space.get_next_section(); curr != &name_space;
         curr = curr->get_next_section())
    {
        // A failed insert means a section came round again before the name space did; without this
        // test such a ring would be walked forever.
        if (curr == nullptr || !sections.insert(curr).second)
            MSG_INTERNAL_ERROR::report("curr_section != nullptr", "KHD", __FILE__, __LINE__);
    }
    return sections;
}

// The name space a section belongs to: the first name space along its ring.
const HDB_NAMESPACE &enclosing_namespace(const HDB_SECTION *section)
{
    if (section == nullptr)
        MSG_INTERNAL_ERROR::report("section != nullptr", "KHD", __FILE__, __LINE__);
    // Remembers the sections passed, so a ring that holds no name space is noticed when a section
    // comes round a second time.
    std::unordered_set<const HDB_SECTION_RING *> seen;
    const HDB_SECTION_RING *curr = section;
    while (curr->as_namespace() == nullptr)
    {
        if (!seen.insert(curr).second)
            MSG_INTERNAL_ERROR::report("section is not linked to a HDB_NAMESPACE!", "KHD", __FILE__, __LINE__);
        curr = curr->get_next_section();
        if (curr == nullptr)
            MSG_INTERNAL_ERROR::report("curr_section != nullptr", "KHD", __FILE__, __LINE__);
    }
    return *curr->as_namespace();
}

// The partition of the main design whose name space has that root, or
// "_flat" when none has.
std::string partition_name_of(const HDB_NAMESPACE &name_space)
{
    const KHD_DESIGN &design = KHD_ROOT::get().get_design("");
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        // Either the partition's instance name or the root of its own name space may match, and
        // the first partition that fits gives the name.
        if (partition.get_instance_name() == name_space.get_root() ||
            (partition.has_hdb() && partition.get_hdb().get_root() == name_space.get_root()))
            return partition.get_partition_name();
    }
    return "_flat";
}

const char *origin_text(HDB_ASSIGNMENT_ORIGIN origin)
{
    switch (origin)
    {
    case HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE: return "settings file";
    case HDB_ASSIGNMENT_ORIGIN::IP_FILE: return "ip file";
    case HDB_ASSIGNMENT_ORIGIN::OTHER: break;
    }
    // Reached for OTHER and for a value that has no case above.
    return "other";
}
} // namespace

bool KHD_DATABASE_UTILS::IMPL::check_inames_back_pointer_to_namespace(const KHD_DESIGN &design)
{
    const KHD_STATE &flat = design.get_flat_state();
    if (flat.has_hdb() && !names_point_back(flat.get_hdb()))
        return false;
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        if (partition.has_hdb() && !names_point_back(partition.get_hdb()))
            return false;
    }
    return true;
}

// A null owner stands for the flat state and is logged as "_flat".
bool KHD_DATABASE_UTILS::IMPL::check_no_dirty_hdb_option_pointers(HDB_NAMESPACE *name_space,
                                                                  const KHD_PARTITION *owner)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::IMPL::check_no_dirty_hdb_option_pointers", "Databases");
    MSG_ASSERT("KHD", name_space != nullptr);
    const std::unordered_set<const HDB_SECTION_RING *> sections = sections_of(*name_space);
    const std::string owner_name = owner != nullptr ? owner->get_partition_name() : std::string("_flat");
    bool clean = true;
    const auto examine = [&](const HDB_OPTION *option) {
        const HDB_ASSIGNMENT &assignment = option->get_assignment();
        const HDB_SECTION *section = assignment.get_owning_section();
        // An assignment with no owning section passes. The set is built once per name space, so
        // each option costs one look-up and not a walk of the ring.
        if (section == nullptr || sections.count(section) != 0)
            return;
        clean = false;
        const std::string dirty = partition_name_of(enclosing_namespace(section));
        khd_print_debug(MSG_D_LEVEL_2,
                        "Dirty pointer: owning partition: %s dirty partition: %s name: %s value: %s origin: %s "
                        "source: %s target: %s",
                        owner_name.c_str(), dirty.c_str(),
                        acf_variable_type_to_string(static_cast<ACF_VARIABLE_TYPE_ENUM>(option->get_id())).c_str(),
                        option->get_string_value().c_str(), origin_text(assignment.get_origin()),
                        assignment.get_source_str().c_str(), assignment.get_target_str().c_str());
    };
    for (const HDB_INSTANCE_NAME *name : name_space->get_instances())
    {
        // An option that is in both lists is examined twice, which repeats its debug line but does
        // not change the answer.
        for (const HDB_OPTION *option : name->get_source_options())
            examine(option);
        for (const HDB_OPTION *option : name->get_all_options())
            examine(option);
    }
    return clean;
}

void KHD_DATABASE_UTILS::IMPL::check_name_space_pointers_after_load(KHD_DESIGN &design)
{
    if (!check_inames_back_pointer_to_namespace(design))
        MSG_INTERNAL_ERROR::report(
            "There is at least one HDB_INSTANCE_NAME that is not pointing back to its owning HDB_NAMESPACE.", "KHD",
            __FILE__, __LINE__);
    if (!cfg_is_on("khd_check_dirty_hdb_option_pointer", true))
        return;
    // Every name space is examined, so the debug channel lists every dirty
    // option before the load stops.
    KHD_STATE &flat = design.get_flat_state();
    // A flat state without a name space counts as clean.
    bool clean = !flat.has_hdb() || check_no_dirty_hdb_option_pointers(&flat.get_hdb(), nullptr);
    for (KHD_PARTITION &partition : design.get_partitions())
    {
        // The check stands to the left of &&, so it still runs when an earlier name space was
        // dirty.
        if (partition.has_hdb())
            clean = check_no_dirty_hdb_option_pointers(&partition.get_hdb(), &partition) && clean;
    }
    if (!clean)
        MSG_INTERNAL_ERROR::report("no_dirty_hdb_option_pointer", "KHD", __FILE__, __LINE__);
}

bool KHD_DATABASE_UTILS::check_inames_back_pointer_to_namespace() const
{
    return IMPL::check_inames_back_pointer_to_namespace(m_impl->m_khd_design);
}
