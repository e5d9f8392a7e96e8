#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_database_load_fixture.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"

namespace
{
// The bytes of every model that the design's states hold, by block and model.
std::map<std::string, std::string> held_models(KHD_DESIGN &design)
{
    std::map<std::string, std::string> out;
    auto add = [&out](const std::string &block, const KDB_STATE &state) {
        for (const KDB_MODEL *model : state.get_models())
        {
            std::string bytes;
            if (model->write_bytes(bytes))
                out[block + "/" + model->get_name()] = bytes;
        }
    };
    for (KHD_PARTITION &partition : design.get_top_partition().tree())
        add(partition.get_vlnv().get_name(), *partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
    add("flat", *design.get_flat_state().get_kdb_state());
    // The block configuration is written only at the snapshots that keep it
    // (not at placed or routed); a load without it starts an empty one.
    out.erase("flat/config");
    return out;
}

std::vector<std::string> keys(const std::map<std::string, std::string> &models)
{
    std::vector<std::string> out;
    for (const auto &entry : models)
        out.push_back(entry.first);
    return out;
}

// Load, set the next snapshot, commit, unload and load what was committed:
// the models read back are the ones the commit wrote, every partition's port
// map and location map included.
TEST(KhdDatabaseRoundTrip, ACommittedSnapshotLoadsBackWithTheModelsItWrote)
{
    struct CASE
    {
        KHD_SNAPSHOT::ENUM loaded;
        KHD_SNAPSHOT::ENUM next;
    };
    for (const CASE &c : {CASE{KHD_SNAPSHOT::SYNTHESIZED, KHD_SNAPSHOT::PLACED}, CASE{KHD_SNAPSHOT::PLACED, KHD_SNAPSHOT::ROUTED}})
    {
        SCOPED_TRACE(KHD_SNAPSHOT(c.loaded).to_string());
        kvfixtures::STORED_DESIGN layout;
        layout.partitions = 3;
        layout.atoms = 9;
        layout.snapshots = {KHD_SNAPSHOT(c.loaded).to_string()};
        KHD_STORED_DESIGN_FIXTURE f(layout);
        ASSERT_TRUE(f.load(c.loaded));
        f.db().set_current_snapshot(c.next, false, false);
        ASSERT_TRUE(f.db().commit_design(false));
        const std::map<std::string, std::string> committed = held_models(*f.design);
        f.db().unload_design();

        msg_clear_recorded();
        ASSERT_TRUE(f.load(c.next));
        const std::string next = KHD_SNAPSHOT(c.next).to_string();
        EXPECT_EQ(kvtest::posted_lines().back().rfind("Info (16678): Successfully loaded " + next + " database", 0), 0u);
        const std::map<std::string, std::string> loaded = held_models(*f.design);
        EXPECT_EQ(keys(loaded), keys(committed));
        for (const auto &[name, bytes] : committed)
            EXPECT_EQ(loaded.count(name) ? loaded.at(name) : std::string(), bytes) << name;
        // The location maps name every non-black-box atom of their own
        // partition, numbered as before.
        EXPECT_EQ(loaded.at("root_partition/u2b2_mapping").find("locs 3\n") != std::string::npos, true)
            << loaded.at("root_partition/u2b2_mapping");
    }
}

// Every net of each partition's netlist, "driver:terminal -> load:terminal"
// in netlist order, by block.
std::map<std::string, std::vector<std::string>> nets_of(KHD_DESIGN &design)
{
    std::map<std::string, std::vector<std::string>> out;
    for (KHD_PARTITION &partition : design.get_top_partition().tree())
    {
        KHD_STATE &state = *partition.get_state(KHD_PARTITION::s_unspecified);
        std::vector<std::string> &nets = out[partition.get_vlnv().get_name()];
        if (!state.has_netlist())
            continue;
        for (const CDB_ATOM_NODE *atom : state.get_netlist().raw_nodes())
            for (const CDB_ATOM_OTERM *oterm : atom->oterms())
                for (const CDB_ATOM_ITERM *load : oterm->raw_fanout())
                    nets.push_back(atom->get_name() + ":" + std::to_string(oterm->get_index()) + " -> " +
                                   load->get_atom()->get_name() + ":" + std::to_string(load->get_index()));
    }
    return out;
}

// A design stored, loaded, committed at the next snapshot, unloaded and
// loaded again keeps every net of every partition.
TEST(KhdDatabaseRoundTrip, EveryNetSurvivesLoadCommitAndReload)
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 3;
    layout.atoms = 24;
    layout.typed_atoms = true;
    layout.snapshots = {"placed"};
    KHD_STORED_DESIGN_FIXTURE f(layout);
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::PLACED));
    const std::map<std::string, std::vector<std::string>> stored = nets_of(*f.design);
    // Each partition's chain: input pin, LUTs and registers, output pin.
    EXPECT_EQ(stored.at("part_1").front(), "p1_pin_in:0 -> p1_lut_0:0");
    EXPECT_EQ(stored.at("part_1").size(), 7u);
    EXPECT_EQ(stored.size(), 3u);
    f.db().set_current_snapshot(KHD_SNAPSHOT::ROUTED, false, false);
    ASSERT_TRUE(f.db().commit_design(false));
    f.db().unload_design();

    ASSERT_TRUE(f.load(KHD_SNAPSHOT::ROUTED));
    EXPECT_EQ(nets_of(*f.design), stored);
}
} // namespace
