// The flat block's configuration model and the partitions' port and location
// maps: load into the process-wide objects, merge, split and unload.
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "khd_database_model_utils_sys.h"
#include "khd_database_periphery_fixture.h"
#include "khd_debug_sys.h"
#include "kvtest.h"
#include "netlistcore/netlistcore.h"
#include "partloader/partloader.h"
#include "portmapsetup/portmapsetup.h"
#include "portmapstore/portmapstore.h"
#include "switchreader/switchreader.h"
#include "templatekit/templatekit.h"

namespace
{
using LINES = std::vector<std::string>;
namespace MU = KHD_DATABASE_MODEL_UTILS;

// A design of two partitions whose flat block has names with a chip of the
// device given, and the process-wide objects released at both ends.
struct BCM_DESIGN
{
    // The unload comes first because the singletons are process-wide and may still hold what an
    // earlier test loaded. The chip entry moves into the flat block's model, so `chip` stays as a
    // borrowed pointer, usable only while the design lives. Recorded messages are cleared last, so
    // that tests see only what their own steps post.
    explicit BCM_DESIGN(const std::string &device = "PLH040F1152C1")
        : f("top|a 1810=a from=ksf\ntop|b 1810=b from=ksf\n", {{"FAMILY", "Pellish", ""}})
    {
        MU::unload_dbcm_singletons();
        kvfixtures::INSTANCE_TREE flat = kvfixtures::build_instance_tree("top\n");
        flat.top->create_chip(device);
        flat.top->set_completion(true);
        f.flat().put_model(flat.release_as_model().release());
        auto entry = std::make_unique<CDB_CHIP_DB_ENTRY>();
        chip = entry.get();
        chip->set_base_family_enum(DEV_FAMILY_DROVENAL);
        f.flat().put_model(new CDB_CHIP_KDB_MODEL(std::move(entry)));
        msg_clear_recorded();
    }
    // The body runs before `f` is destroyed, so the singletons are released while the design's
    // models still exist. The data folder and the current device are process-wide too and would
    // otherwise reach the next test.
    ~BCM_DESIGN()
    {
        MU::unload_dbcm_singletons();
        DBCM_POWERDOWN_DB::set_data_folder("");
        DMGR_UTILITY::destroy_device();
    }

    // Gives the partition a netlist of atoms with these location indexes and
    // a mapping model; answers the model.
    U2B2_MAPPING_MODEL *mapping(const char *hpath, const std::vector<int32_t> &locations = {})
    {
        // Atoms get ids in the order they are added, starting at 0, so `locations[i]` belongs to
        // atom `i`. The maps set up by the tests rely on this numbering.
        auto netlist = std::make_unique<CDB_ATOM_NETLIST>();
        for (size_t i = 0; i < locations.size(); ++i)
            netlist->add_node("n" + std::to_string(i), CDB_ATOM_TYPE_REGISTER)->set_location_index(locations[i]);
        KHD_PERIPHERY_DESIGN::basic(f.part(hpath)).put_model(new CDB_ATOM_KDB_MODEL(std::move(netlist)));
        auto *model = new U2B2_MAPPING_MODEL();
        KHD_PERIPHERY_DESIGN::basic(f.part(hpath)).put_model(model);
        return model;
    }

    KHD_PERIPHERY_DESIGN f;
    CDB_CHIP_DB_ENTRY *chip = nullptr;
};

// The two names differ so that a test can tell which one a view printed: `port("a0", 3)` gives
// `a0_t`, `a0_top` and location 3. The timing dump shows the first name and the top-level dump the
// second.
U2B2_PORT_ENTRY port(const std::string &name, int32_t location = -1)
{
    return U2B2_PORT_ENTRY{name + "_t", name + "_top", location};
}

// Stream-buffer iterators take each character as it is, white space and line ends included, so the
// result can be compared with the exact dump text.
std::string read_gz(const std::string &name)
{
    KTL_ZIFSTREAM in(name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

// Takes one design through a first load with nothing stored, a refused second load, an unload and
// a reload. A second design then covers a chip without a usable part. The steps build on each
// other: the reload finds the model that the first load left in the flat block.
TEST(KhdDatabaseBcm, FlatLoadCreatesEveryObjectAndAnswersByTheRule)
{
    kvtest::TEMP_DIR pdb;
    // The power-down file is looked up by the numeric value of the part, not by its name, in the
    // folder set below.
    kvtest::write_file(pdb.path() / (std::to_string(DEV_PART_PLH040F1152C1) + ".pdb"), "pdb data");
    {
        BCM_DESIGN d;
        ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_PLH040F1152C1));
        DBCM_POWERDOWN_DB::set_data_folder(pdb.str());
        // With `MUST_EXIST` and no stored model the answer is false, yet the objects are all
        // created, as the checks that follow show. A false return therefore does not mean that
        // nothing was set up.
        EXPECT_FALSE(MU::flat_load_bcm(*d.f.design, MU::FLAT_BCM::MUST_EXIST));
        auto *config = kdb_model_cast_to<DBCM_MODEL>(d.f.flat().get_model("config"));
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->get_path().get_model_name(), "config");
        // The singleton and the flat block's model share one manager, so a change made through
        // either is seen by both.
        EXPECT_EQ(DBCM_DB_MANAGER::get_instance(), config->get_manager());
        ASSERT_NE(DBCM_BUNDLE_SINGLETON::get_bundle(), nullptr);
        ASSERT_NE(DBCM_BUNDLE_SINGLETON::get_bundle()->get_chip(), nullptr);
        EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle()->get_chip()->get_device()->get_part(), DEV_PART_PLH040F1152C1);
        ASSERT_NE(DBCM_BUNDLE_SINGLETON::get_bundle()->get_port_map_db(), nullptr);
        EXPECT_TRUE(DBCM_BUNDLE_SINGLETON::get_bundle()->get_port_map_db()->empty());
        EXPECT_NE(U2B2_CFG_DB_MANAGER::get_instance(), nullptr);
        ASSERT_NE(DBCM_POWERDOWN_DB::obtain(), nullptr);
        EXPECT_EQ(DBCM_POWERDOWN_DB::obtain()->get_text(), "pdb data");
        EXPECT_EQ(d.f.debug_lines(), (LINES{"DBCM not on disk but that's ok. Creating a new manager",
                                            "Creating DBCM_CHIP with part PLH040F1152C1"}));

        // Loading while a manager is still installed is an internal error, whatever is stored.
        // Callers have to unload between two loads.
        EXPECT_INTERNAL_ERROR(MU::flat_load_bcm(*d.f.design, MU::FLAT_BCM::MUST_EXIST),
                              "!DBCM_DB_MANAGER::get_instance()");

        // Created by hand so that the null check after the unload has a real instance to prove
        // gone.
        U2B2_PORT_MAP_INTERFACE::create_instance();
        MU::unload_dbcm_singletons();
        EXPECT_EQ(DBCM_DB_MANAGER::get_instance(), nullptr);
        EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle(), nullptr);
        EXPECT_EQ(U2B2_CFG_DB_MANAGER::get_instance(), nullptr);
        EXPECT_EQ(U2B2_PORT_MAP_INTERFACE::get_instance(), nullptr);
        EXPECT_EQ(DBCM_POWERDOWN_DB::obtain(), nullptr);

        // The stored model is taken as it is, whatever the rule.
        EXPECT_TRUE(MU::flat_load_bcm(*d.f.design, MU::FLAT_BCM::MUST_EXIST));
        // The unload dropped only the process-wide reference. The model in the flat block kept its
        // manager alive, so `config` is still valid here and the very same manager is installed
        // again.
        EXPECT_EQ(DBCM_DB_MANAGER::get_instance(), config->get_manager());
        // An unload without a load in between, twice, is harmless.
        MU::unload_dbcm_singletons();
        MU::unload_dbcm_singletons();
    }
    {
        // No device is created in this block and `AUTO` names no part. The load still succeeds
        // under the lenient rule, with a manager of zero chips and a bundle whose chip is null.
        BCM_DESIGN d("AUTO");
        EXPECT_TRUE(MU::flat_load_bcm(*d.f.design, MU::FLAT_BCM::DOES_NOT_HAVE_TO_EXIST));
        EXPECT_EQ(DBCM_DB_MANAGER::get_instance()->get_chip_count(), 0u);
        EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle()->get_chip(), nullptr);
        EXPECT_EQ(DBCM_POWERDOWN_DB::obtain(), nullptr); // no device
    }
}

// The part's power-down file: taken when it is a regular file within the
// bound, none when missing; anything else at its name fails the step, named.
TEST(KhdDatabaseBcm, PowerDownFileThatCannotBeReadFailsTheLoadNamed)
{
    // What stands at the power-down file's path when the load looks for it.
    enum KIND
    {
        REGULAR,
        MISSING,
        FOLDER,
        FIFO,
        BEYOND,
    };
    struct ROW
    {
        const char *name;
        KIND kind;
        const char *why; // after the quoted path; empty: loaded
    };
    // A missing file counts as loaded, just like a regular one; the two rows are told apart only
    // by whether a power-down object exists afterwards.
    const ROW rows[] = {
        {"a regular file", REGULAR, ""},
        {"no file", MISSING, ""},
        {"a folder", FOLDER, " is not a regular file"},
        {"a FIFO", FIFO, " is not a regular file"},
        {"beyond the bound", BEYOND, " is larger than 268435456 bytes"},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        kvtest::TEMP_DIR folder;
        const std::string file = (folder.path() / (std::to_string(DEV_PART_PLH040F1152C1) + ".pdb")).string();
        if (row.kind == REGULAR)
            kvtest::write_file(file, "pdb data");
        if (row.kind == FOLDER)
            std::filesystem::create_directory(file);
        // Opening a FIFO for reading normally blocks until a writer appears, so a load that opened
        // it without checking its type first would hang the test instead of failing it.
        if (row.kind == FIFO)
        {
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        }
        // The file has to exist before it can be resized. Its size is one byte over the bound,
        // 268435457, which is the smallest that must be refused; growing it this way avoids
        // writing that many bytes. The number in the expected text has to agree with
        // `MAX_FILE_BYTES`.
        if (row.kind == BEYOND)
        {
            kvtest::write_file(file, "");
            std::filesystem::resize_file(file, DBCM_POWERDOWN_DB::MAX_FILE_BYTES + 1);
        }
        // An empty reason marks a row that loads, so one field decides both the expected return
        // value and whether an error is expected.
        const bool loaded = *row.why == '\0';
        std::vector<std::string> posted;
        if (!loaded)
            posted.push_back("Error (21906): The Tavrin Korvane software is unable to read a file: \"" + file + "\"" +
                             row.why + ".");
        BCM_DESIGN d;
        ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_PLH040F1152C1));
        DBCM_POWERDOWN_DB::set_data_folder(folder.str());
        EXPECT_EQ(MU::flat_load_bcm(*d.f.design, MU::FLAT_BCM::DOES_NOT_HAVE_TO_EXIST), loaded);
        EXPECT_EQ(DBCM_POWERDOWN_DB::obtain() != nullptr, row.kind == REGULAR);
        // Compares the whole list: a row that loads posts nothing at all, and a refused one posts
        // exactly one error with the full path.
        EXPECT_EQ(kvtest::posted_lines(), posted);
    }
}

// Writes a manager with one chip, reads it into an empty model, then feeds that same model
// malformed bytes.
TEST(KhdDatabaseBcm, ConfigurationModelRoundTripsThroughItsBytes)
{
    auto manager = std::make_shared<DBCM_DB_MANAGER>("lib");
    manager->create_chip(DEV_PART_DRV16F672C6);
    DBCM_MODEL model(manager);
    std::string bytes;
    ASSERT_TRUE(model.write_bytes(bytes));
    DBCM_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    EXPECT_EQ(back.get_manager()->get_library(), "lib");
    ASSERT_EQ(back.get_manager()->get_chip_count(), 1u);
    EXPECT_EQ(back.get_manager()->get_chip(0)->get_device()->get_part(), DEV_PART_DRV16F672C6);
    // Each string breaks the form in its own way. For example, `3:li` announces three characters
    // but holds two, `junk` follows an otherwise finished record, and the last one announces a
    // length far beyond the text.
    for (const char *bad : {"", "dbcm 3:li", "dbcm 3:lib 1 4096", "dbcm 3:lib 1 2 junk", "dbcm 99999999999:x 0"})
        EXPECT_FALSE(back.read_bytes(bad)) << bad;
    // A failed read leaves the model as it was: after five refusals it still holds the library
    // from the good read.
    EXPECT_EQ(back.get_manager()->get_library(), "lib");
}

TEST(KhdDatabaseBcm, ProcessMapsByStateKindAndSnapshot)
{
    struct CASE
    {
        const char *snapshot;
        bool bak;
        bool imported;
        bool model;
        // An `@` in the text stands for the partition's library name string, which is known only
        // once the design has been built.
        const char *internal_error; // empty: none
        const char *line;
    };
    // A synthesized snapshot must not have a port map model, while a placed one must, unless its
    // state is marked compatible or imported. The mark only excuses absence: the row with both
    // `bak` and a model still processes the model.
    const CASE cases[] = {
        {"synthesized", false, false, true, "Found unexpected U2B2 Portmap model in snapshot synthesized", ""},
        {"synthesized", false, false, false, "", "Not processing U2B2 Portmap Model from snapshot synthesized"},
        {"placed", true, false, false, "", "Not processing U2B2 Portmap Model from snapshot placed"},
        {"placed", false, true, false, "", "Not processing U2B2 Portmap Model from snapshot placed"},
        {"placed", false, false, false, "While loading partition \"top|a:\" block @ is missing physical maps", ""},
        {"placed", true, false, true, "", "Processing U2B2 Portmap model"},
        {"final", false, false, true, "", "Processing U2B2 Portmap model"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(std::string(c.snapshot) + (c.bak ? " bak" : "") + (c.imported ? " imported" : ""));
        BCM_DESIGN d;
        ASSERT_TRUE(MU::flat_load_bcm(*d.f.design, MU::FLAT_BCM::DOES_NOT_HAVE_TO_EXIST));
        if (c.model)
            d.mapping("top|a");
        KDB_BASIC_STATE &state = KHD_PERIPHERY_DESIGN::basic(d.f.part("top|a"));
        state.set_compatible(c.bak);
        state.set_imported(c.imported);
        // The flat load above posts debug lines of its own. Clearing them here lets the comparison
        // below expect a single line.
        msg_clear_recorded();
        const KHD_SNAPSHOT snapshot = *khd_snapshot_from_string(c.snapshot);
        // Wrapped in a lambda so that the same call can run either inside the internal-error check
        // or directly.
        const auto run = [&] {
            MU::process_u2b2_maps(d.f.part("top|a"), {}, snapshot, true, d.f.design->get_flat_state(), false);
        };
        if (*c.internal_error)
        {
            std::string expected = c.internal_error;
            const size_t at = expected.find('@');
            if (at != std::string::npos)
                expected.replace(at, 1, d.f.part("top|a").get_vlnv().to_string());
            EXPECT_INTERNAL_ERROR(run(), expected);
        }
        else
        {
            run();
            EXPECT_EQ(d.f.debug_lines(), LINES{c.line});
        }
    }
}

// Runs the same four atoms through each pairing of flow and completion. It checks that rekeying
// always covers the whole map, while handing locations to the configuration manager depends on the
// flow, the completion flag, the atom's location index and its last coordinate.
TEST(KhdDatabaseBcm, LocationsAreRekeyedAndAppliedUnderTheFlowRules)
{
    // Old ids 10..13 become 0..3. Atom 2 sits at a negative index other than -1.
    struct CASE
    {
        bool fitx;
        bool complete;
        std::vector<int> applied; // new ids that get a location
    };
    // Classic and complete applies atoms 0, 1 and 3 and leaves out atom 2, whose index is -2.
    // Changing either setting alone also drops atoms 1 and 3, whose last coordinate is -1. With
    // both changed, even atom 0 gets nothing.
    const CASE cases[] = {
        {false, true, {0, 1, 3}},
        {false, false, {0}},
        {true, true, {0}},
        {true, false, {}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(std::string(c.fitx ? "fitx" : "classic") + (c.complete ? " complete" : ""));
        BCM_DESIGN d;
        ASSERT_TRUE(MU::flat_load_bcm(*d.f.design, MU::FLAT_BCM::DOES_NOT_HAVE_TO_EXIST));
        // Completion is read from the flat state, not from the partition, and the fixture sets it
        // to true, so each row has to set it after the design is built.
        d.f.design->get_flat_state().get_hdb().set_completion(c.complete);
        cfg_set_value("use_fitx_flow", c.fitx ? "on" : "off");
        U2B2_MAPPING_MODEL *model = d.mapping("top|a", {5, -1, -2, 7});
        model->get_loc_map() = {{10, {1, 2, 3, 0}}, {11, {4, 5, 6, -1}}, {12, {7, 8, 9, 0}}, {13, {1, 1, 1, -1}}};
        model->get_port_map().set_entry(10, port("p"));
        MU::process_u2b2_maps(d.f.part("top|a"), {{10, 0}, {11, 1}, {12, 2}, {13, 3}}, KHD_SNAPSHOT::PLACED, true,
                              d.f.design->get_flat_state(), false);
        EXPECT_EQ(model->get_port_map().entries().count(0), 1u);
        // Entries that are not applied stay in the model under their new ids; atom 2, for
        // instance, keeps the coordinate stored under old id 12.
        EXPECT_EQ(model->get_loc_map().size(), 4u);
        EXPECT_EQ(model->get_loc_map().at(2), (U2B2_COORD{7, 8, 9, 0}));
        const U2B2_CFG_DB_MANAGER *cfg = U2B2_CFG_DB_MANAGER::get_instance();
        // Processing sizes the manager to the partition's netlist, so ids 0 to 3 can all be
        // queried, including those without a location.
        EXPECT_EQ(cfg->get_atom_netlist_size(), 4);
        for (int id = 0; id < 4; ++id)
        {
            const bool applied = std::find(c.applied.begin(), c.applied.end(), id) != c.applied.end();
            const U2B2_COORD stored = model->get_loc_map().at(id);
            if (applied)
                EXPECT_EQ(cfg->get_location(id, false), stored) << id;
            else
                EXPECT_EQ(cfg->get_location(id, false), U2B2_COORD{}) << id;
        }
    }
}

// The id table knows 10 but not 11. Entry 10 has already moved to key 0 when 11 fails, and 11 is
// no longer in the map, so the model is left partly rekeyed and cannot simply be processed again.
TEST(KhdDatabaseBcm, AMissingIdStopsTheRekeyingWithEarlierEntriesDone)
{
    BCM_DESIGN d;
    ASSERT_TRUE(MU::flat_load_bcm(*d.f.design, MU::FLAT_BCM::DOES_NOT_HAVE_TO_EXIST));
    U2B2_MAPPING_MODEL *model = d.mapping("top|a", {-1, -1});
    model->get_loc_map() = {{10, {1, 1, 1, 0}}, {11, {2, 2, 2, 0}}};
    EXPECT_INTERNAL_ERROR(MU::process_u2b2_maps(d.f.part("top|a"), {{10, 0}}, KHD_SNAPSHOT::PLACED, true,
                                                d.f.design->get_flat_state(), false),
                          "Can't find mapping for old atom ID: 11");
    EXPECT_EQ(model->get_loc_map().size(), 1u);
    EXPECT_EQ(model->get_loc_map().count(0), 1u);
}

// Follows port maps through merge, split, storage and relocation in one design, each step using
// the flat map left by the one before.
TEST(KhdDatabaseBcm, FirstPartitionIsCopiedSecondMergedAndSplitsGiveBackEachPartitionsShare)
{
    kvtest::TEMP_DIR dir;
    // The debug dumps are written under relative names, so the test works inside a temporary
    // folder and puts the old one back at the end.
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    {
        BCM_DESIGN d;
        ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_PLH040F1152C1));
        ASSERT_TRUE(MU::flat_load_bcm(*d.f.design, MU::FLAT_BCM::DOES_NOT_HAVE_TO_EXIST));
        U2B2_MAPPING_MODEL *a = d.mapping("top|a", {3, 4});
        U2B2_MAPPING_MODEL *b = d.mapping("top|b", {8});
        a->get_port_map().set_entry(0, port("a0", 3));
        a->get_port_map().set_entry(1, port("a1", 4));
        b->get_port_map().set_entry(0, port("b0", 8));
        msg_clear_recorded();
        // The first call finds an empty flat map and copies; the second merges into the result.
        // Only the first passes true as its last argument, and the debug lines expected below are
        // about `a` alone.
        MU::merge_u2b2_port_maps(d.f.part("top|a"), *a, KHD_SNAPSHOT::FINALIZED, true);
        MU::merge_u2b2_port_maps(d.f.part("top|b"), *b, KHD_SNAPSHOT::FINALIZED, false);
        const U2B2_PORT_MAP_DB &flat = *DBCM_BUNDLE_SINGLETON::get_bundle()->get_port_map_db();
        EXPECT_EQ(flat.size(), 2u); // b's atom 0 replaces a's in the flat map
        EXPECT_EQ(flat.entries().at(0), port("b0", 8));
        EXPECT_EQ(d.f.debug_lines(), (LINES{"Dumping pre-merge portmaps for a", "u2b2 copy instead of merge",
                                            "Dumping post-merge portmaps for a"}));
        const KHD_PARTITION &pa = d.f.part("top|a");
        const std::string lib = pa.get_vlnv().get_library();
        EXPECT_EQ(read_gz("khd_debug." + lib + ".FLAT-before-a.final-load.u2b2_port_map_timing.gz"),
                  "view timing part 8\n0 a0_t @3\n1 a1_t @4\n");
        EXPECT_EQ(read_gz("khd_debug." + lib + ".FLAT-after-a.final-load.u2b2_port_map_top_level.gz"),
                  "view top_level part 8\n0 a0_top @3\n1 a1_top @4\n");

        // Each partition gets back the entries of its own atoms, and the
        // configuration manager's locations of them; a boundary port holds
        // no location of its own.
        U2B2_CFG_DB_MANAGER::get_instance()->set_atom_netlist_size(3);
        // Atom 0 is left without a location and atom 2, the boundary port, is given one. The split
        // must therefore return a default coordinate for the former and ignore the latter.
        U2B2_CFG_DB_MANAGER::get_instance()->set_location(1, {5, 6, 7, 1});
        U2B2_CFG_DB_MANAGER::get_instance()->set_location(2, {9, 9, 9, 1});
        CDB_ATOM_NETLIST &na = d.f.part("top|a").get_state(KHD_PARTITION::s_unspecified)->get_netlist();
        // Partition `a` already has registers 0 and 1, so the new node must be 2 to match the
        // location set above.
        ASSERT_EQ(na.add_node("boundary", CDB_ATOM_TYPE_BOUNDARY_PORT)->get_id(), 2);
        KDB_PATH path("/user/top/a/1.0/final/1");
        std::unique_ptr<U2B2_MAPPING_MODEL> split(
            MU::split_u2b2_maps(d.f.part("top|a"), na, path, KHD_SNAPSHOT::FINALIZED, true));
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(split->get_path().get_model_name(), U2B2_MAPPING_MODEL::s_model_type_string);
        // Entries are chosen by atom id alone. Both flat ids, 0 and 1, exist in `a`, so it
        // receives the entire flat map, including `b0`, which the merge put at id 0.
        EXPECT_EQ(split->get_port_map(), flat);
        EXPECT_EQ(split->get_loc_map(),
                  (U2B2_MAPPING_MODEL::LOC_MAP{{0, U2B2_COORD{}}, {1, U2B2_COORD{5, 6, 7, 1}}}));
        EXPECT_TRUE(std::filesystem::exists("khd_debug." + lib + ".__flat__.final-commit.u2b2_port_map_timing.gz"));
        EXPECT_TRUE(std::filesystem::exists("khd_debug." + lib + ".a.final-commit.u2b2_port_map_top_level.gz"));

        // The stored model keeps both maps.
        std::string bytes;
        ASSERT_TRUE(split->write_bytes(bytes));
        U2B2_MAPPING_MODEL back;
        ASSERT_TRUE(back.read_bytes(bytes));
        EXPECT_EQ(back.get_port_map(), split->get_port_map());
        EXPECT_EQ(back.get_loc_map(), split->get_loc_map());

        // Relocation takes the flat netlist's locations, except for final.
        CDB_ATOM_NETLIST flat_netlist;
        // Index 42 differs from the 8 merged for atom 0, so a relocation that took place is
        // visible.
        flat_netlist.add_node("x", CDB_ATOM_TYPE_REGISTER)->set_location_index(42);
        d.chip->set_atom_netlist(&flat_netlist);
        // For the final snapshot the call succeeds without touching the map; for the routed one,
        // below, atom 0 moves from 8 to 42.
        EXPECT_TRUE(MU::relocate_flat_u2b2_port_map(*d.f.design, KHD_SNAPSHOT::FINALIZED));
        EXPECT_EQ(flat.entries().at(0).location, 8);
        EXPECT_TRUE(MU::relocate_flat_u2b2_port_map(*d.f.design, KHD_SNAPSHOT::ROUTED));
        EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle()->get_port_map_db()->entries().at(0).location, 42);
        // The chip holds a plain pointer to a local netlist that is destroyed before the design,
        // so it is cleared before the scope ends.
        d.chip->set_atom_netlist(nullptr);

        MU::unload_dbcm_singletons();
        // Without the process-wide objects there is nothing to split, and the answer is null
        // instead of an internal error.
        EXPECT_EQ(MU::split_u2b2_maps(d.f.part("top|a"), na, path, KHD_SNAPSHOT::FINALIZED, false), nullptr);
    }
    std::filesystem::current_path(old);
}

// Four calls yield three debug lines: a null entry, an entry without a part and a repeated load
// each post one, while the call that actually loads the device is silent.
TEST(KhdDatabaseBcm, TryLoadDdbMakesTheChipsPartCurrent)
{
    BCM_DESIGN d;
    KHD_DATABASE_UTILS::IMPL::try_load_ddb(nullptr);
    CDB_CHIP_DB_ENTRY chip;
    KHD_DATABASE_UTILS::IMPL::try_load_ddb(&chip);
    // Neither of the two refused calls may leave a device behind; otherwise the next one would
    // report it as already loaded.
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
    chip.set_part_enum(DEV_PART_DRV16F672C6);
    KHD_DATABASE_UTILS::IMPL::try_load_ddb(&chip);
    ASSERT_NE(DMGR_UTILITY::get_current_device(), nullptr);
    KHD_DATABASE_UTILS::IMPL::try_load_ddb(&chip);
    EXPECT_EQ(d.f.debug_lines(), (LINES{"No cdb_chip_db; can't load DDB", "Invalid device part name; can't load DDB",
                                        "DDB already loaded"}));
}
