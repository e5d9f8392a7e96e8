// PR crosstalk statistics: aggressors by owning partition or by driver
// location, the counts, the boundary ports, the file and its refusals.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "areamanager/areamanager.h"
#include "atomutils/cut_pr_xtalk.h"
#include "blocksettings/blocksettings.h"
#include "kvdevice.h"
#include "kvnetlist.h"
#include "kvtest.h"
#include "partloader/partloader.h"
#include "portmapstore/portmapstore.h"
#include "rpt_design_fixture.h"
#include "rpt_pr_xtalk.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr int OUT = 64; // an output port type of the stitched forest
constexpr int IN = 0;

// Three PR partitions a, b, c and the top partition.
const char *const s_tree = "top|a ns 1810=part_a from=ksf 1821\n"
                           "top|b ns 1810=part_b from=ksf 1821\n"
                           "top|c ns 1810=part_c from=ksf 1821\n";

struct XTALK_FIXTURE : DESIGN_FIXTURE
{
    XTALK_FIXTURE() : DESIGN_FIXTURE(s_tree) {}
    int node(int parent, int value, int port_type)
    {
        CDB_RE_STITCHED_NETWORK_NODE n{value, port_type};
        return parent == -1 ? forest.add_root(n) : forest.add_child(parent, n);
    }
    int route(int parent, int gid)
    {
        examine.insert(static_cast<uint32_t>(gid));
        return node(parent, gid, -1);
    }
    int port(int parent, int id, int type, const CDB_ATOM_NODE *atom, const KHD_PARTITION *owner)
    {
        id_to_atom[static_cast<uint32_t>(id)] = atom;
        owners[atom] = owner;
        return node(parent, id, type);
    }
    RPT_XTALK_RESULT run()
    {
        RPT_XTALK_INPUT in;
        in.forest = &forest;
        in.examine = &examine;
        in.id_to_atom = &id_to_atom;
        in.regions = &regions;
        in.pr_partition_ids = {id("part_a"), id("part_b"), id("part_c")};
        in.xtalk = &xtalk;
        in.max_input_port_type = OUT;
        in.partition_of = [this](const CDB_ATOM_NODE *atom) {
            const auto it = owners.find(atom);
            return it == owners.end() ? nullptr : it->second;
        };
        in.driver_location = [this](uint32_t gid) { return locations.count(gid) ? locations[gid] : std::make_pair(-1, -1); };
        return rpt_collect_pr_xtalk_counts(in);
    }
    int id(const std::string &name) { return partition(name).get_id(); }

    CDB_RE_STITCHED_NETWORK forest;
    CUT_PR_XTALK_EXAMINE_SET examine;
    CUT_PR_XTALK_ATOM_MAP id_to_atom;
    std::map<int32_t, CUT_PR_XTALK_BOXES> regions;
    std::map<const CDB_ATOM_NODE *, const KHD_PARTITION *> owners;
    std::map<uint32_t, std::pair<int, int>> locations;
    DYGR_CROSSTALK_INFO xtalk;
};
} // namespace

TEST(RptPrXtalk, AggressorsCountsAndBoundaryPorts)
{
    XTALK_FIXTURE f;
    const KHD_PARTITION *a = &f.partition("part_a");
    const KHD_PARTITION *b = &f.partition("part_b");
    std::unique_ptr<CDB_ATOM_NETLIST> top_netlist = kvfixtures::make_partition_netlist(f.tree.top_ns());
    CDB_ATOM_NETLIST &top = *top_netlist;
    kvfixtures::PR_PAIR pr = kvfixtures::add_pr_child_with_wireluts(top, f.tree.ns("top|a"));
    CDB_ATOM_NODE *da = kvfixtures::add_atom(top, "da", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *da2 = kvfixtures::add_atom(top, "da2", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *db = kvfixtures::add_atom(top, "db", CDB_ATOM_TYPE_LUT);
    f.regions[f.id("part_a")] = {KTL::BBOX(0, 0, 4, 4)};
    f.regions[f.id("part_b")] = {KTL::BBOX(10, 10, 14, 14)};
    f.regions[f.id("part_c")] = {KTL::BBOX(20, 0, 24, 4), KTL::BBOX(10, 10, 10, 10)};

    // Net 1 of a: nodes 100 and 101, reaching the input wire LUT (port 7).
    const int r1 = f.port(-1, 1, OUT, da, a);
    const int n100 = f.route(r1, 100);
    f.route(n100, 101);
    f.port(n100, 7, IN, pr.wl_in, a);
    // Net 2 of b: node 200, reaching the output wire LUT (port 8).
    const int r2 = f.port(-1, 2, OUT, db, b);
    f.port(f.route(r2, 200), 8, IN, pr.wl_out, b);
    // Net 3 of a: node 102, reaching port 7 again.
    const int r3 = f.port(-1, 3, OUT, da2, a);
    f.port(f.route(r3, 102), 7, IN, pr.wl_in, a);

    // 100: b's node 200 (avoided: recorded), a's own node 101 (not avoided:
    // nothing, though its driver sits in b's box).
    f.xtalk.add_aggressor(100, 200);
    f.xtalk.add_aggressor(100, 101);
    f.locations[101] = {12, 12};
    // 101: an unowned aggressor on the corner of b's box and c's second box.
    f.xtalk.add_aggressor(101, 999);
    f.locations[999] = {10, 10};
    // 102: an unowned aggressor outside every box.
    f.xtalk.add_aggressor(102, 888);
    f.locations[888] = {50, 50};
    // 200: a's node 100.
    f.xtalk.add_aggressor(200, 100);

    const RPT_XTALK_RESULT r = f.run();
    EXPECT_EQ(r.stats.aggressed_nodes, 3);
    EXPECT_EQ(r.stats.aggressed_nets, 2);
    EXPECT_EQ(r.stats.multiple_partition_nets, 1);
    EXPECT_EQ(r.boundary_inputs, 1);
    EXPECT_EQ(r.boundary_outputs, 1);
    ASSERT_EQ(r.partitions.size(), 2u);
    const CUT_RPT_PR_XTALK_PARTITION &pa = r.partitions[0].get_id() == a->get_id() ? r.partitions[0] : r.partitions[1];
    ASSERT_EQ(pa.get_nets().size(), 1u);
    const CUT_RPT_PR_XTALK_NET &net1 = pa.get_nets()[0];
    EXPECT_EQ(net1.get_node_count(), 2);
    EXPECT_EQ(net1.get_nodes()[0].get_aggressors(), (std::vector<std::pair<int32_t, int32_t>>{{200, b->get_id()}}));
    EXPECT_EQ(net1.get_nodes()[1].get_aggressors(),
              (std::vector<std::pair<int32_t, int32_t>>{{999, f.id("part_b")}, {999, f.id("part_c")}}));
    EXPECT_EQ(net1.get_aggressor_partitions(), (std::vector<int32_t>{f.id("part_b"), f.id("part_c")}));
}

namespace
{
// A design under the empty name whose top partition has the library text.
struct XTALK_DESIGN
{
    XTALK_DESIGN(const std::string &description, const std::string &library)
        : tree(kvfixtures::build_instance_tree(description))
    {
        project.notify_open();
        design = KHD_ROOT::get().create_design("");
        design->create_partition(tree.top->get_root(), KDB_VLNV("user", library, "root_partition", "1.0"));
        EXPECT_TRUE(design->discover_partitions(tree.top_ns()));
        // The top partition's netlist, in a names model of its own.
        KHD_STATE *state = design->get_top_partition().get_state(KHD_PARTITION::s_unspecified);
        auto owned = HDB_NAMESPACE::create("root_partition", "");
        HDB_NAMESPACE &ns = *owned;
        state->get_kdb_state()->put_model(new HDB_MODEL(std::move(owned)));
        state->get_kdb_state()->put_model(
            new CDB_ATOM_KDB_MODEL(std::make_unique<CDB_ATOM_NETLIST>(&ns, ns.get_root())));
    }
    ~XTALK_DESIGN() { KHD_ROOT::get().destroy_design(""); }
    KHD_OPEN_PROJECT project;
    kvfixtures::INSTANCE_TREE tree;
    KHD_DESIGN *design = nullptr;
    TEST_CMP_FACADE_SETTABLE facade;
    RPT_DEVICE_INFO info;
};

// Runs the statistics in the folder; answers the files written there.
std::vector<std::string> stats_files(XTALK_DESIGN &d, const std::filesystem::path &folder)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    {
        RPT_COLLECTOR collector(&d.facade, &d.info, CUT_RPT_REPORT_MODE::DEFAULT);
        collector.rpt_collect_pr_xtalk_stats();
    }
    std::filesystem::current_path(before);
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        files.push_back(std::filesystem::relative(entry.path(), folder).string());
    return files;
}
} // namespace

TEST(RptPrXtalk, StatisticsFileAndItsRefusals)
{
    DMGR_UTILITY::destroy_device();
    kvfixtures::make_toy_device(DEV_PART_DRV16F672C6);
    U2B2_PORT_MAP_DB port_map;
    DBCM_BUNDLE_SINGLETON::create_instance(new DBCM_BUNDLE(nullptr, nullptr, &port_map));

    // Without PR partitions: quiet, no file, and no crosstalk information
    // asked for (the die has none here).
    {
        XTALK_DESIGN d("top|x ns 1810=part_x from=ksf\n", "lib");
        kvtest::TEMP_DIR dir;
        msg_clear_recorded();
        dygr_set_crosstalk_info_absent(DMGR_UTILITY::get_current_device(), true);
        EXPECT_TRUE(stats_files(d, dir.path()).empty());
        dygr_set_crosstalk_info_absent(DMGR_UTILITY::get_current_device(), false);
        EXPECT_TRUE(kvtest::has_debug_line("RPT", "Entering PR xtalk info collection"));
        EXPECT_FALSE(kvtest::has_debug_line("RPT", "Number of Aggressed Nodes: 0\n"));
    }
    struct CASE
    {
        std::string library;
        std::vector<std::string> files;
    };
    const CASE cases[] = {{"lib", {"pr_xtalk_stats_lib.txt"}}, {"..", {}}, {"sub/x", {}}, {"a\\b", {}}};
    for (const CASE &c : cases)
    {
        XTALK_DESIGN d(s_tree, c.library);
        LREGION::MANAGER &regions = LREGION::MANAGER::get();
        regions.reset();
        for (const char *name : {"a", "b", "c"})
        {
            LREGION::REGION *region = regions.create_region(std::string("r_") + name, true);
            region->add_member(&d.tree.instance(std::string("top|") + name));
            region->add_box(LREGION::POLYGON_TYPE_PLACE, KTL::BBOX(0, 0, 1, 1));
        }
        kvtest::TEMP_DIR dir;
        std::filesystem::create_directory(dir.path() / "sub");
        msg_clear_recorded();
        std::vector<std::string> files = stats_files(d, dir.path());
        files.erase(std::remove(files.begin(), files.end(), "sub"), files.end());
        EXPECT_EQ(files, c.files) << c.library;
        // The counts are printed either way.
        EXPECT_TRUE(kvtest::has_debug_line("RPT", "Number of Aggressed Nets From Multiple PR Partitions: 0\n"));
        EXPECT_TRUE(kvtest::has_debug_line("RPT", "Number of PR Boundary Input Ports: 0\n"));
        regions.reset();
    }
    // A PR partition without a placement region: no boxes, a debug line, the
    // statistics as usual.
    {
        XTALK_DESIGN d(s_tree, "lib");
        LREGION::MANAGER::get().reset();
        kvtest::TEMP_DIR dir;
        msg_clear_recorded();
        EXPECT_EQ(stats_files(d, dir.path()), std::vector<std::string>{"pr_xtalk_stats_lib.txt"});
        EXPECT_TRUE(kvtest::has_debug_line("RPT", "PR partition top|a has no placement region"));
    }
    // A file that cannot be written: a warning names it with the writer's
    // reason; the statistics are no part of the report, so nothing fails.
    for (const kvtest::WRITE_FAILURE_KIND kind : kvtest::k_write_failure_kinds)
    {
        SCOPED_TRACE(kvtest::FAILED_WRITE::name(kind));
        if (!kvtest::FAILED_WRITE::possible(kind))
            continue;
        XTALK_DESIGN d(s_tree, "lib");
        LREGION::MANAGER::get().reset();
        kvtest::TEMP_DIR dir;
        const std::filesystem::path file = std::filesystem::canonical(dir.path()) / "pr_xtalk_stats_lib.txt";
        msg_clear_recorded();
        std::string reason;
        {
            kvtest::FAILED_WRITE failure(kind, file);
            reason = failure.reason();
            stats_files(d, dir.path());
        }
        EXPECT_EQ(kvtest::posted_lines(),
                  std::vector<std::string>{"Warning (21644): The PR crosstalk statistics file \"" + file.string() +
                                           "\" could not be written -- " + reason});
    }
    DBCM_BUNDLE_SINGLETON::destroy_instance();
    DMGR_UTILITY::destroy_device();
}
