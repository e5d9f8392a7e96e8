#pragma once
// A design registered under the empty name over an instance tree, with
// models for its partitions on request.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../../khd/test/khd_root_fixture.h"
#include "chipstate/chipstate.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "kvfacade_settable.h"
#include "kvfixtures.h"
#include "rpt_collector.h"

// A design registered under the empty name over an instance tree.
struct DESIGN_FIXTURE
{
    explicit DESIGN_FIXTURE(const std::string &description) : tree(kvfixtures::build_instance_tree(description))
    {
        project.notify_open();
        design = KHD_ROOT::get().create_design("");
        design->create_partition(tree.top->get_root(), KDB_VLNV("user", "top", "root_partition", "1.0"));
        EXPECT_TRUE(design->discover_partitions(tree.top_ns()));
    }
    ~DESIGN_FIXTURE() { KHD_ROOT::get().destroy_design(""); }

    KHD_PARTITION &partition(const std::string &name)
    {
        for (KHD_PARTITION &p : design->get_partitions())
        {
            if (p.get_partition_name() == name)
                return p;
        }
        ADD_FAILURE() << "no partition " << name;
        return design->get_top_partition();
    }
    // Gives the partition's state a names model of its own (read-only for a
    // preserved partition), whose root carries the options, and a netlist in
    // that name space; answers the name space.
    HDB_NAMESPACE &give_models(const std::string &name, bool read_only,
                               const std::vector<std::pair<int, std::string>> &root_options)
    {
        KHD_STATE *state = partition(name).get_state(KHD_PARTITION::s_unspecified);
        auto owned = HDB_NAMESPACE::create(name, "");
        HDB_NAMESPACE &ns = *owned;
        for (const auto &[id, value] : root_options)
        {
            if (value.empty())
                ns.get_root()->set_bool_option(id, true);
            else
                ns.get_root()->set_string_option(id, value);
        }
        auto *names = new HDB_MODEL(std::move(owned));
        names->set_read_only(read_only);
        state->get_kdb_state()->put_model(names);
        auto *netlist = new CDB_ATOM_KDB_MODEL(std::make_unique<CDB_ATOM_NETLIST>(&ns, ns.get_root()));
        state->get_kdb_state()->put_model(netlist);
        return ns;
    }
    CDB_ATOM_NETLIST &netlist_of(const std::string &name) { return partition(name).get_netlist(); }

    KHD_OPEN_PROJECT project;
    kvfixtures::INSTANCE_TREE tree;
    KHD_DESIGN *design = nullptr;
    TEST_CMP_FACADE_SETTABLE facade;
    RPT_DEVICE_INFO info;
};
