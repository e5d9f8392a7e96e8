#include "kvstored_design.h"

#include <memory>

#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"
#include "partnames/partnames.h"

namespace kvfixtures
{
namespace
{
constexpr int FAMILY_VARIABLE = 380;
constexpr int PARTITION_VARIABLE = 1810;

std::string child_instance(const STORED_DESIGN &spec, int index)
{
    if (!spec.children.empty())
        return spec.children[static_cast<size_t>(index - 1)].first;
    return "u_" + std::to_string(index);
}

int partition_count(const STORED_DESIGN &spec)
{
    return spec.children.empty() ? spec.partitions : 1 + static_cast<int>(spec.children.size());
}

int atoms_of(const STORED_DESIGN &spec, int index)
{
    const int count = partition_count(spec);
    const int base = spec.atoms / count;
    return base + (index < spec.atoms % count ? 1 : 0);
}

bool save_at(KDB_SERVICE &service, KDB_BASIC_STATE &state, const std::string &block, const std::string &snapshot)
{
    KDB_PATH path(service.get_vlnv(block));
    path.set_snapshot(snapshot);
    path.set_iteration(service.get_next_iteration(path));
    return state.save(&service, path);
}

std::unique_ptr<HDB_NAMESPACE> top_names(const STORED_DESIGN &spec)
{
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("root", spec.design);
    for (int i = 1; i < partition_count(spec); ++i)
    {
        HDB_INSTANCE_NAME *iname = ns->get_design_root()->create_child(child_instance(spec, i));
        iname->set_string_option(PARTITION_VARIABLE, stored_partition_block(spec, i),
                                 HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    }
    return ns;
}

bool write_partition(KDB_SERVICE &service, const STORED_DESIGN &spec, int index, const std::string &snapshot)
{
    std::unique_ptr<HDB_NAMESPACE> ns =
        index == 0 ? top_names(spec) : HDB_NAMESPACE::create(child_instance(spec, index), "");
    ns->set_completion(spec.names_complete);
    KDB_BASIC_STATE state;
    state.put_model(new HDB_MODEL(std::move(ns)), "names");
    bool with_netlist = true;
    for (int skip : spec.without_netlist)
        with_netlist = with_netlist && skip != index;
    if (with_netlist)
    {
        auto netlist = std::make_unique<CDB_ATOM_NETLIST>();
        for (int a = 0; a < atoms_of(spec, index); ++a)
            netlist->add_atom("p" + std::to_string(index) + "_a" + std::to_string(a));
        if (index == 0)
        {
            for (int i = 1; i < partition_count(spec); ++i)
                netlist->add_blackbox(spec.design + "|" + child_instance(spec, i));
        }
        state.put_model(new CDB_ATOM_KDB_MODEL(std::move(netlist)), "netlist");
    }
    return save_at(service, state, stored_partition_block(spec, index), snapshot);
}

bool write_flat(KDB_SERVICE &service, const STORED_DESIGN &spec, const std::string &snapshot)
{
    std::unique_ptr<HDB_NAMESPACE> ns = top_names(spec);
    ns->set_string_option(FAMILY_VARIABLE, spec.family, HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    ns->create_chip(spec.device);
    ns->set_completion(spec.names_complete);
    KDB_BASIC_STATE state;
    state.put_model(new HDB_MODEL(std::move(ns)), "names");
    if (spec.with_chip_model)
    {
        auto entry = std::make_unique<CDB_CHIP_DB_ENTRY>();
        const DEV_FAMILY_ENUM family =
            spec.chip_without_family ? DEV_FAMILY_INVALID : dstr_get_dev_family_enum_by_string(spec.family);
        entry->set_device_name(spec.device);
        entry->set_base_family_enum(family);
        entry->set_user_family(family);
        state.put_model(new CDB_CHIP_KDB_MODEL(std::move(entry)), CDB_CHIP_KDB_MODEL::s_model_type_string);
    }
    state.set_validity(spec.validity);
    return save_at(service, state, spec.revision, snapshot);
}
} // namespace

std::string stored_partition_block(int index)
{
    return index == 0 ? std::string("root_partition") : "part_" + std::to_string(index);
}

std::string stored_partition_block(const STORED_DESIGN &spec, int index)
{
    if (index > 0 && !spec.children.empty())
        return spec.children[static_cast<size_t>(index - 1)].second;
    return stored_partition_block(index);
}

bool write_stored_design(KDB_SERVICE &service, const STORED_DESIGN &spec)
{
    for (const std::string &snapshot : spec.snapshots)
    {
        if (!write_flat(service, spec, snapshot))
            return false;
        for (int i = 0; i < partition_count(spec); ++i)
        {
            if (!write_partition(service, spec, i, snapshot))
                return false;
        }
    }
    return true;
}
} // namespace kvfixtures
