#pragma once
// A design whose partitions hold netlists as a load links them: the top
// partition's netlist owned by its state's model, every child's owned by a
// black box (named after the child's instance) in its parent's netlist and
// borrowed by the child's own model. Ports made with kvfixtures::add_port on
// a child netlist pair with its black box's pins. The flat state can be
// given a chip of a part.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "khd_check_design_fixture.h"
#include "kvnetlist.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"

struct KHD_NETLIST_DESIGN : KHD_CHECK_DESIGN_FIXTURE
{
    KHD_NETLIST_DESIGN(const std::string &family, std::vector<kvtest::KSF_ASSIGNMENT> assignments)
        : KHD_CHECK_DESIGN_FIXTURE(family, std::move(assignments))
    {
        for (KHD_PARTITION &p : design->get_top_partition().tree())
            attach(p);
    }
    // Partitions as named by their hierarchy path ("|" the top).
    CDB_ATOM_NETLIST &netlist(const std::string &hpath) { return *netlists.at(hpath); }
    CDB_ATOM_BLACKBOX &box(const std::string &hpath) { return *netlist(hpath).get_blackbox(); }
    CDB_CHIP_DB_ENTRY *add_flat_chip(DEV_PART_ENUM part)
    {
        auto entry = std::make_unique<CDB_CHIP_DB_ENTRY>();
        entry->set_part_enum(part);
        entry->set_base_family(DEV_PART_MANAGER::get().get_family_of(part));
        entry->get_internal_family_view()->set_internal_family_enum(DEV_PART_MANAGER::get().get_family_of(part));
        CDB_CHIP_DB_ENTRY *chip = entry.get();
        static_cast<KDB_BASIC_STATE &>(*design->get_flat_state().get_kdb_state())
            .put_model(new CDB_CHIP_KDB_MODEL(std::move(entry)));
        return chip;
    }

    // The top partition's state takes the flat name space as its own.
    HDB_NAMESPACE &give_top_the_flat_names()
    {
        HDB_NAMESPACE &flat = design->get_flat_state().get_hdb();
        auto *names = new HDB_MODEL();
        names->borrow_namespace(&flat);
        design->get_top_partition().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(names);
        return flat;
    }

    std::map<std::string, CDB_ATOM_NETLIST *> netlists;

private:
    void attach(KHD_PARTITION &p)
    {
        KDB_STATE &state = *p.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state();
        if (p.is_top())
        {
            auto nl = std::make_unique<CDB_ATOM_NETLIST>(nullptr, p.get_instance_name());
            netlists["|"] = nl.get();
            state.put_model(new CDB_ATOM_KDB_MODEL(std::move(nl)));
            return;
        }
        CDB_ATOM_NETLIST &parent = netlist(p.get_parent()->get_hpath());
        CDB_ATOM_BLACKBOX *bb = parent.add_blackbox(p.get_instance_name()->get_name(), p.get_instance_name());
        CDB_ATOM_NETLIST *child =
            bb->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>(nullptr, p.get_instance_name()));
        auto *model = new CDB_ATOM_KDB_MODEL();
        model->set_borrowed_netlist(child);
        state.put_model(model);
        netlists[p.get_hpath()] = child;
    }
};
