/*
 * Saves a described design into a database as a compile would leave it, one snapshot after
 * another. For each snapshot the flat block comes first, with the names of the whole instance
 * tree, and then each partition with its own names and, unless left out, its netlist. A partition
 * is known by its index throughout: 0 is the top, and 1 upwards are the children, whose instance,
 * block, parent and entity are derived from it. The saves share one path-building step, and the
 * first that fails ends the run, leaving the earlier states stored.
 */
#include "kvstored_design.h"

#include <memory>

#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/partcatalog.h"
#include "partnames/partnames.h"
#include "portmapstore/portmapstore.h"
#include "routenets/routenets.h"

namespace kvfixtures
{
namespace
{
constexpr int FAMILY_VARIABLE = 380;
constexpr int PARTITION_VARIABLE = 1810;

// Valid for index 1 and up: the list of children starts with partition 1, hence the subtraction.
// Without a list, partition 2 is "u_2".
std::string child_instance(const STORED_DESIGN &layout, int index)
{
    if (!layout.children.empty())
        return layout.children[static_cast<size_t>(index - 1)].first;
    return "u_" + std::to_string(index);
}

int partition_count(const STORED_DESIGN &layout)
{
    // A list of children takes precedence over the plain count, and the top is added to it: three
    // listed children make four partitions.
    return layout.children.empty() ? layout.partitions : 1 + static_cast<int>(layout.children.size());
}

int parent_of(const STORED_DESIGN &layout, int index)
{
    const size_t child = static_cast<size_t>(index - 1);
    // A child past the end of the parent list hangs directly below the top, so an empty list gives
    // a flat layout.
    return child < layout.parents.size() ? layout.parents[child] : 0;
}

// The partition's instance path: the design, then every instance from the
// top down.
std::string instance_path(const STORED_DESIGN &layout, int index)
{
    // Partition 0 ends the recursion, so the parent links must lead back to it. With design "top",
    // default names and parents 0 and 1, partition 2 becomes "top|u_1|u_2".
    if (index == 0)
        return layout.design;
    return instance_path(layout, parent_of(layout, index)) + "|" + child_instance(layout, index);
}

int atoms_of(const STORED_DESIGN &layout, int index)
{
    const int count = partition_count(layout);
    // The remainder goes one atom each to the lowest indexes, so the counts add up to the total:
    // 10 atoms over 4 partitions give 3, 3, 2 and 2.
    const int base = layout.atoms / count;
    return base + (index < layout.atoms % count ? 1 : 0);
}

// The snapshots after synthesis: a compile saves the flat block's
// block-configuration model and every partition's routing and port-map
// models there.
bool after_synthesis(const std::string &snapshot)
{
    for (const char *name : {"planned", "early_placed", "placed", "routed", "retimed", "fastforward", "final"})
        if (snapshot == name)
            return true;
    return false;
}

// The chip's part: the device when it names one, else from synthesis on the
// part the compile chose.
DEV_PART_ENUM fitted_part(const STORED_DESIGN &layout, const std::string &snapshot)
{
    if (dstr_exists_dev_part_enum_by_string(layout.device))
        return dstr_get_dev_part_enum_by_string(layout.device);
    if (snapshot != "synthesized" && !after_synthesis(snapshot))
        return DEV_PART_INVALID;
    // A part named by the layout goes before the family's automatic default, and an unknown family
    // leaves the chip without a valid part.
    if (!layout.fitted_part.empty())
        return dstr_get_dev_part_enum_by_string(layout.fitted_part);
    const DEV_FAMILY_ENUM family = dstr_get_dev_family_enum_by_string(layout.family);
    return family == DEV_FAMILY_INVALID ? DEV_PART_INVALID : DEV_FAMILY_MANAGER::get().get_auto_default_part_of(family);
}

bool save_at(KDB_SERVICE &service, KDB_BASIC_STATE &state, const std::string &block, const std::string &snapshot,
             std::string *failure)
{
    KDB_PATH path(service.get_vlnv(block));
    // The snapshot has to be set before the next iteration is asked for, because the service
    // answers for this path.
    path.set_snapshot(snapshot);
    path.set_iteration(service.get_next_iteration(path));
    if (state.save(&service, path))
        return true;
    // The file the store could not write, else the state's folder, and why.
    if (failure)
        *failure = state.get_write_failure().to_string(service.state_folder(path));
    return false;
}

// The partition's design entity, "" for none.
std::string entity_of(const STORED_DESIGN &layout, int index)
{
    if (index == 0)
        return layout.top_entity.empty() ? layout.design : layout.top_entity;
    // A child without an entry gets an empty name, which link_entity takes as nothing to link.
    const size_t child = static_cast<size_t>(index - 1);
    return child < layout.child_entities.size() ? layout.child_entities[child] : std::string();
}

// Synthesis records the entity the partition's instance instantiates.
void link_entity(HDB_NAMESPACE &ns, HDB_INSTANCE_NAME &instance, const std::string &entity)
{
    if (!entity.empty())
        instance.set_source_component(ns.create_component(entity));
}

// The instances of the children of partition parent below the parent's
// instance, each with its partition and its options; with whole, their
// children below them in turn.
void add_child_instances(const STORED_DESIGN &layout, int parent, HDB_INSTANCE_NAME &at, bool whole)
{
    // The loop starts at 1 because the top partition is nobody's child; it would otherwise match
    // as its own parent and recurse without end.
    for (int i = 1; i < partition_count(layout); ++i)
    {
        if (parent_of(layout, i) != parent)
            continue;
        HDB_INSTANCE_NAME *iname = at.create_child(child_instance(layout, i));
        // The option's value is the block name under which write_partition saves this child, so
        // the instance names the stored block that belongs to it.
        iname->set_string_option(PARTITION_VARIABLE, stored_partition_block(layout, i),
                                 HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
        for (const auto &[index, variable, value] : layout.child_options)
        {
            if (index == i)
                iname->set_string_option(variable, value, HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
        }
        // Without whole, the names stop at the direct children, and deeper partitions appear in
        // the names of their own parent.
        if (whole)
            add_child_instances(layout, i, *iname, true);
    }
}

// The top partition's names (its own children only) or, with whole, the
// flat names of the whole tree.
std::unique_ptr<HDB_NAMESPACE> top_names(const STORED_DESIGN &layout, bool whole)
{
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("root", layout.design);
    // The entity is linked on the design root, below which the children also go, and not on the
    // name space's root.
    link_entity(*ns, *ns->get_design_root(), entity_of(layout, 0));
    add_child_instances(layout, 0, *ns->get_design_root(), whole);
    return ns;
}

// Pins, LUTs and registers of one partition chained by nets.
void add_typed_atoms(CDB_ATOM_NETLIST &netlist, int index, int count)
{
    const std::string prefix = "p" + std::to_string(index) + "_";
    // Pins count towards the requested number, so they are made from four atoms up, leaving at
    // least two for logic. A count of 6 gives pin_in, lut_0, reg_0, lut_1, reg_1 and pin_out; a
    // count of 3 gives lut_0, reg_0 and lut_1.
    const bool pins = count >= 4;
    std::vector<CDB_ATOM_NODE *> chain;
    if (pins)
        chain.push_back(netlist.add_node(prefix + "pin_in", CDB_ATOM_TYPE_IO_PAD));
    const int logic = pins ? count - 2 : count;
    for (int k = 0; k < logic; ++k)
    {
        const bool lut = k % 2 == 0;
        chain.push_back(netlist.add_node(prefix + (lut ? "lut_" : "reg_") + std::to_string(k / 2),
                                         lut ? CDB_ATOM_TYPE_LUT : CDB_ATOM_TYPE_REGISTER));
    }
    if (pins)
        chain.push_back(netlist.add_node(prefix + "pin_out", CDB_ATOM_TYPE_IO_PAD));
    // Comparing k + 1 with the size keeps an empty chain from wrapping below zero. Each step adds
    // a fresh output and input, so n atoms are joined by n - 1 nets.
    for (size_t k = 0; k + 1 < chain.size(); ++k)
        netlist.connect(chain[k]->add_oterm(), chain[k + 1]->add_iterm());
}

bool write_partition(KDB_SERVICE &service, const STORED_DESIGN &layout, int index, const std::string &snapshot,
                     std::string *failure)
{
    // The top's names have a design root below "root", while a child's name space is named after
    // its instance and has an empty design name; its contents hang on its root.
    std::unique_ptr<HDB_NAMESPACE> ns =
        index == 0 ? top_names(layout, false) : HDB_NAMESPACE::create(child_instance(layout, index), "");
    if (index == 0)
    {
        // Index 0 is not reached by add_child_instances, so the top's own options are set here.
        // They go on the root of these names and are not copied to the flat block.
        for (const auto &[child, variable, value] : layout.child_options)
        {
            if (child == 0)
                ns->get_root()->set_string_option(variable, value, HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
        }
    }
    else
    {
        add_child_instances(layout, index, *ns->get_root(), false);
        link_entity(*ns, *ns->get_root(), entity_of(layout, index));
        // The partition's own names keep its options on their root, as on
        // its instance in the parent's names.
        for (const auto &[child, variable, value] : layout.child_options)
        {
            if (child == index)
                ns->get_root()->set_string_option(variable, value, HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
        }
    }
    // Completion is set while ns still owns the names; the next step moves them into the model.
    ns->set_completion(layout.names_complete);
    KDB_BASIC_STATE state;
    state.put_model(new HDB_MODEL(std::move(ns)), "names");
    bool with_netlist = true;
    // One match turns the netlist off for good, and repeated entries do no harm.
    for (int skip : layout.without_netlist)
        with_netlist = with_netlist && skip != index;
    if (with_netlist)
    {
        auto netlist = std::make_unique<CDB_ATOM_NETLIST>();
        if (layout.typed_atoms)
            add_typed_atoms(*netlist, index, atoms_of(layout, index));
        else
        {
            for (int a = 0; a < atoms_of(layout, index); ++a)
                netlist->add_atom("p" + std::to_string(index) + "_a" + std::to_string(a));
        }
        // Only direct children become black boxes here, each under its full instance path, such as
        // "top|u_1". A grandchild shows up in the netlist of its own parent.
        for (int i = 1; i < partition_count(layout); ++i)
        {
            if (parent_of(layout, i) == index)
                netlist->add_blackbox(instance_path(layout, i));
        }
        state.put_model(new CDB_ATOM_KDB_MODEL(std::move(netlist)), "netlist");
    }
    if (after_synthesis(snapshot))
    {
        state.put_model(new CDB_ROUTING_MODEL(), CDB_ROUTING_MODEL::s_model_type_string);
        state.put_model(new U2B2_MAPPING_MODEL(), U2B2_MAPPING_MODEL::s_model_type_string);
    }
    return save_at(service, state, stored_partition_block(layout, index), snapshot, failure);
}

bool write_flat(KDB_SERVICE &service, const STORED_DESIGN &layout, const std::string &snapshot, std::string *failure)
{
    std::unique_ptr<HDB_NAMESPACE> ns = top_names(layout, true);
    // The family is stored as an option on the name space itself, apart from the chip model below,
    // which can be given a different family or none.
    ns->set_string_option(FAMILY_VARIABLE, layout.family, HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    for (const auto &[variable, value] : layout.flat_options)
        ns->set_string_option(variable, value, HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    ns->create_chip(layout.device);
    ns->set_completion(layout.names_complete);
    KDB_BASIC_STATE state;
    state.put_model(new HDB_MODEL(std::move(ns)), "names");
    if (layout.with_chip_model)
    {
        auto entry = std::make_unique<CDB_CHIP_DB_ENTRY>();
        const std::string &chip_family = layout.chip_family.empty() ? layout.family : layout.chip_family;
        // Leaving out the family takes precedence over a chip family given by name; without
        // either, the design's family is used.
        const DEV_FAMILY_ENUM family =
            layout.chip_without_family ? DEV_FAMILY_INVALID : dstr_get_dev_family_enum_by_string(chip_family);
        entry->set_device_name(layout.device);
        // The part depends on the snapshot: with a device that names no part, the entry has none
        // before synthesis and a chosen one from "synthesized" on.
        entry->set_part_enum(fitted_part(layout, snapshot));
        entry->set_base_family_enum(family);
        entry->set_user_family(family);
        for (const auto &[variable, value] : layout.chip_device_options)
            entry->set_device_option(variable, value);
        entry->set_operating_conditions(layout.core_mv, layout.min_tj, layout.max_tj);
        state.put_model(new CDB_CHIP_KDB_MODEL(std::move(entry)), CDB_CHIP_KDB_MODEL::s_model_type_string);
    }
    if (layout.with_config_model && after_synthesis(snapshot))
    {
        auto manager = std::make_shared<DBCM_DB_MANAGER>(service.get_vlnv(layout.revision).library);
        // Without a valid part the manager gets no chip, yet the model is still stored, so the
        // state holds a configuration with no chip created here.
        if (const DEV_PART_ENUM part = fitted_part(layout, snapshot); part != DEV_PART_INVALID)
            manager->create_chip(part);
        state.put_model(new DBCM_MODEL(std::move(manager)), "config");
    }
    // The validity is applied to the flat block's state alone; write_partition does not set it on
    // the partitions.
    state.set_validity(layout.validity);
    return save_at(service, state, layout.revision, snapshot, failure);
}
} // namespace

std::string stored_partition_block(int index)
{
    return index == 0 ? std::string("root_partition") : "part_" + std::to_string(index);
}

std::string stored_partition_block(const STORED_DESIGN &layout, int index)
{
    // The top keeps its fixed block name even when the children are listed with blocks of their
    // own.
    if (index > 0 && !layout.children.empty())
        return layout.children[static_cast<size_t>(index - 1)].second;
    return stored_partition_block(index);
}

bool write_stored_design(KDB_SERVICE &service, const STORED_DESIGN &layout, std::string *failure)
{
    for (const std::string &snapshot : layout.snapshots)
    {
        // Stopping at once keeps the failure text of the save that failed, as a later failing save
        // would overwrite it.
        if (!write_flat(service, layout, snapshot, failure))
            return false;
        for (int i = 0; i < partition_count(layout); ++i)
        {
            if (!write_partition(service, layout, i, snapshot, failure))
                return false;
        }
    }
    return true;
}
} // namespace kvfixtures
