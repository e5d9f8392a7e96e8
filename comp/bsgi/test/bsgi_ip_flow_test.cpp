// The listed flows of a bits-mode import (their trace and recipes), the used
// uids, and the JSON dumps of the atoms of chosen or random blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "blockgraph/blockgraph.h"
#include "bsgi_ip_flow_manager.h"
#include "bsgi_network_device.h"
#include "kvnetlist.h"
#include "kvtest.h"

using namespace bsgitest;

namespace
{
// Ten atoms: 3 and 9 on lab_b, the others on lab_a; each mirrored as a node
// of the block netlist. A block of the uid given sits at (4, 2) with an atom
// of its own when wanted.
struct FLOW_FIXTURE
{
    explicit FLOW_FIXTURE(const char *extra_uid = nullptr) : d(make_network_device())
    {
        BSGI_FLOW_TRACKER::get_instance().reset();
        if (extra_uid != nullptr)
        {
            up = d.file.block(DEV_ELEMENT_LAB, 4, 2);
            d.file.instance(extra_uid, "la_lab", 4, 2);
        }
        scope.install(d.file);
        bsgi_load_device(k_part_name);
        design = std::make_unique<IMPORT_DESIGN>();
        design->proxy->bcm_data = true;
        BSGI_FLOW_TRACKER::get_instance().add_flow("la_lab");
        for (int i = 0; i < 10; ++i)
        {
            CDB_ATOM_NODE *atom =
                kvfixtures::add_atom(*design->nl, "u|n" + std::to_string(i), CDB_ATOM_TYPE_OTHER, 0, 0);
            atom->set_location_index(static_cast<int32_t>(i == 3 || i == 9 ? d.b.block : d.a.block));
            netlist.create_node_if_needed(atom->get_hpath());
        }
        if (extra_uid != nullptr)
        {
            CDB_ATOM_NODE *atom = kvfixtures::add_atom(*design->nl, "u|up", CDB_ATOM_TYPE_OTHER, 0, 0);
            atom->set_location_index(static_cast<int32_t>(up));
        }
    }
    ~FLOW_FIXTURE()
    {
        design.reset();
        BSGI_FLOW_TRACKER::get_instance().reset();
    }
    DEVICE_SCOPE scope;
    NETWORK_DEVICE d;
    uint32_t up = 0;
    std::unique_ptr<IMPORT_DESIGN> design;
    BSG_NETLIST netlist;
};

std::vector<int> atom_ids_in(const std::filesystem::path &file)
{
    std::ifstream in(file);
    const nlohmann::json doc = nlohmann::json::parse(in);
    std::vector<int> ids;
    for (const nlohmann::json &atom : doc.at("atoms"))
        ids.push_back(atom.at("id").get<int>());
    return ids;
}
} // namespace

TEST(BsgiIpFlow, BitsFlowPrintsNodesPortMapsAndFcdRecipesInOrder)
{
    FLOW_FIXTURE f;
    testing::internal::CaptureStdout();
    bsgi_run_listed_flows(&f.netlist);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "BLOCK_IMPORT: lab_a\n"
                   "RECIPE \n"
                   "  CHANGE_NODE_TYPE lab_a la_lab_sw_wrapper\n"
                   "BLOCK_IMPORT: lab_b\n"
                   "RECIPE \n"
                   "  CHANGE_NODE_TYPE lab_b la_lab_sw_wrapper\n"
                   "process block lab_a\n"
                   "BLOCK_RECIPE_GEN: lab_a 0 1 2 4 5 6 7 8 \n"
                   "RECIPE \n"
                   "  DELETE_NODE u|n0\n  DELETE_NODE u|n1\n  DELETE_NODE u|n2\n  DELETE_NODE u|n4\n"
                   "  DELETE_NODE u|n5\n  DELETE_NODE u|n6\n  DELETE_NODE u|n7\n  DELETE_NODE u|n8\n"
                   "process block lab_b\n"
                   "BLOCK_RECIPE_GEN: lab_b 3 9 \n"
                   "RECIPE \n"
                   "  DELETE_NODE u|n3\n  DELETE_NODE u|n9\n"
                   "FCD_IMPORT: lab_a\n"
                   "RECIPE \n"
                   "FCD_IMPORT: lab_b\n"
                   "RECIPE \n");
    EXPECT_EQ(f.netlist.get_design_name(), "chip_top");
    EXPECT_EQ(f.netlist.get_device_name(), "DRV16");
    // Node recipes, port-map recipes (holding the printed one), FCD recipes.
    ASSERT_EQ(f.netlist.get_recipes().size(), 6U);
    EXPECT_EQ(f.netlist.get_recipes().at(3).to_string(), "RECIPE \n  RECIPE \n    DELETE_NODE u|n3\n    DELETE_NODE u|n9\n");
    // The block node carries its atoms.
    EXPECT_TRUE(f.netlist.lookup_node("lab_b")->get_properties().has_string_key("atom_9"));
}

TEST(BsgiIpFlow, WithoutBlockDataTheNetlistIsOnlyNamed)
{
    FLOW_FIXTURE f;
    f.design->proxy->bcm_data = false;
    testing::internal::CaptureStdout();
    bsgi_run_listed_flows(&f.netlist);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(f.netlist.get_design_name(), "chip_top");
    EXPECT_EQ(f.netlist.get_recipes().size(), 0U);
}

TEST(BsgiIpFlow, UsedUidsAreTheBlocksHoldingAtoms)
{
    FLOW_FIXTURE f;
    EXPECT_EQ(bsgi_get_used_uids(), (std::set<std::string>{"lab_a", "lab_b"}));
}

TEST(BsgiAtomJsonDump, NamedBlocksAreCheckedAndDumpedToOneFile)
{
    FLOW_FIXTURE f;
    kvtest::TEMP_DIR dir;
    const std::filesystem::path file = dir.path() / "b.json";
    const std::vector<const char *> uids{"lab_b", "lab_zz"};
    msg_clear_recorded();
    bsgi_extract_cdb_atoms_to_json(&uids, false, file.string());
    EXPECT_TRUE(kvtest::has_debug_line("BSGI", "You have specified an invalid instance name: lab_zz"));
    EXPECT_EQ(atom_ids_in(file), (std::vector<int>{3, 9}));
    // Tab-indented; the folder holds the file alone.
    EXPECT_NE(kvtest::read_file(file).find("\n\t\"atoms\""), std::string::npos);
    EXPECT_EQ(kvtest::folder_entries(dir.path()), (std::vector<std::string>{"b.json"}));

    // Only unknown blocks: no file.
    const std::vector<const char *> none{"lab_c"};
    bsgi_extract_cdb_atoms_to_json(&none, false, (dir.path() / "none.json").string());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.json"));
    // A file that cannot be written leaves nothing, says so and answers
    // false.
    const std::string bad = (dir.path() / "no_folder" / "x.json").string();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bsgi_extract_cdb_atoms_to_json(&uids, false, bad));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: cannot write " + bad + ": No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(bad));
}

TEST(BsgiAtomJsonDump, NamesThatAreNotUtf8AreWrittenWholeAndAFailedWriteKeepsTheOldFile)
{
    // An atom name with bytes that are no UTF-8 (a lone lead byte, a bare
    // continuation byte, an overlong form) is written with U+FFFD for each:
    // the dump is whole JSON. On a full disk the dump answers false, the old
    // file stays as it was and no temporary file is left.
    FLOW_FIXTURE f;
    CDB_ATOM_NODE *odd = kvfixtures::add_atom(*f.design->nl, "u|\xC3(\x80z\xC0\xAF", CDB_ATOM_TYPE_OTHER, 0, 0);
    odd->set_location_index(static_cast<int32_t>(f.d.b.block));
    kvtest::TEMP_DIR dir;
    const std::filesystem::path file = dir.path() / "b.json";
    kvtest::write_file(file, "old\n");
    const std::vector<const char *> uids{"lab_b"};
    const struct
    {
        const char *what;
        unsigned long long limit; // 0: none
        bool written;
        std::string error;
    } cases[] = {
        // Room for the error line that standard error's capture keeps, not
        // for the dump.
        {"a full disk", 200, false, "Error: cannot write " + file.string() + ": File too large\n"},
        {"room for the file", 0, true, ""},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        bool answer = false;
        {
            std::unique_ptr<kvtest::SCOPED_FILE_SIZE_LIMIT> limit;
            if (c.limit != 0)
                limit = std::make_unique<kvtest::SCOPED_FILE_SIZE_LIMIT>(c.limit);
            EXPECT_NO_THROW(answer = bsgi_extract_cdb_atoms_to_json(&uids, false, file.string()));
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
        EXPECT_EQ(answer, c.written);
        EXPECT_EQ(kvtest::folder_entries(dir.path()), std::vector<std::string>{"b.json"});
        if (!c.written)
        {
            EXPECT_EQ(kvtest::read_file(file), "old\n");
            continue;
        }
        const nlohmann::json doc = nlohmann::json::parse(kvtest::read_file(file));
        std::vector<std::string> names;
        for (const nlohmann::json &atom : doc.at("atoms"))
            names.push_back(atom.at("name").get<std::string>());
        const std::string odd_written = "u|\xEF\xBF\xBD(\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD";
        EXPECT_EQ(names, (std::vector<std::string>{"u|n3", "u|n9", odd_written}));
    }
}

TEST(BsgiAtomJsonDump, RandomDumpsWriteOneFilePerBlockInTheWorkingFolder)
{
    FLOW_FIXTURE f;
    kvtest::IN_TEMP_DIR cwd;
    bsgi_extract_random_cdb_atoms_to_json(0, false);
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
    bsgi_extract_random_cdb_atoms_to_json(2, false);
    EXPECT_EQ(atom_ids_in("lab_a.json"), (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8}));
    EXPECT_EQ(atom_ids_in("lab_b.json"), (std::vector<int>{3, 9}));

    f.design->proxy->bcm_data = false;
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(bsgi_extract_random_cdb_atoms_to_json(1, false),
                          "BSGI_COMPILER_PROXY::get_instance()->bcm_data_available()");
}

TEST(BsgiAtomJsonDump, AUidThatNamesNoFileOfTheFolderIsRefused)
{
    // A random dump names each file by its block's uid in the working
    // folder: a uid with a separator, or ".." alone, writes nothing (in the
    // folder or above it) and makes the dump answer false; a uid that only
    // holds dots is a plain name. The other blocks are still written.
    const struct
    {
        const char *uid;
        std::vector<std::string> written; // in the working folder, sorted
        bool answer;
    } cases[] = {
        {"../up", {"lab_a.json", "lab_b.json", "sub"}, false},
        {"..", {"lab_a.json", "lab_b.json", "sub"}, false},
        {"sub/up", {"lab_a.json", "lab_b.json", "sub"}, false},
        {"..up", {"..up.json", "lab_a.json", "lab_b.json", "sub"}, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.uid);
        FLOW_FIXTURE f(c.uid);
        kvtest::IN_TEMP_DIR cwd;
        std::filesystem::create_directories("work/sub");
        std::filesystem::current_path("work");
        msg_clear_recorded();
        EXPECT_EQ(bsgi_extract_random_cdb_atoms_to_json(10, false), c.answer);
        EXPECT_EQ(kvtest::folder_entries("."), c.written);
        EXPECT_EQ(kvtest::folder_entries("sub"), std::vector<std::string>{});
        EXPECT_EQ(kvtest::folder_entries(cwd.path()), std::vector<std::string>{"work"});
        EXPECT_EQ(kvtest::has_debug_line("BSGI", "Refusing to dump block " + std::string(c.uid) +
                                                     ": its uid is no plain file name"),
                  !c.answer);
    }
}

namespace
{
// Logic cells on three RAM-column blocks (element 226) and on lab_a, each
// driven through its second data input (port type 2): p0 on ram_p and q0 on
// ram_q drive each other; r0 on ram_r and a0 on lab_a are driven by p0.
// The locations of ram_p and ram_q carry coordinate 15 at 0, ram_r's at 1,
// lab_a's none.
struct EXTEND_FIXTURE
{
    EXTEND_FIXTURE() : d(make_network_device())
    {
        BSGI_FLOW_TRACKER::get_instance().reset();
        ram_p = d.file.block(DEV_ELEMENT_RAM_BLOCK, 4, 2);
        ram_q = d.file.block(DEV_ELEMENT_RAM_BLOCK, 5, 2);
        ram_r = d.file.block(DEV_ELEMENT_RAM_BLOCK, 5, 1);
        d.file.block_type("ram_col");
        d.file.instance("ram_p", "ram_col", 4, 2);
        d.file.instance("ram_q", "ram_col", 5, 2);
        d.file.instance("ram_r", "ram_col", 5, 1);
        scope.install(d.file);
        bsgi_load_device(k_part_name);
        DEV_DIE_INFO *die = bsgi_get_die_info();
        const auto coordinate_15 = [die](uint32_t gid, const char *name, int value) {
            die->set_location(static_cast<int32_t>(gid), name, DEV_ELEMENT_RAM_BLOCK,
                              DEV_LOCATION(std::map<int, int>{{15, value}}));
        };
        coordinate_15(ram_p, "RAM_P", 0);
        coordinate_15(ram_q, "RAM_Q", 0);
        coordinate_15(ram_r, "RAM_R", 1);
        design = std::make_unique<IMPORT_DESIGN>();
        design->proxy->bcm_data = true;
        BSGI_FLOW_TRACKER::get_instance().add_flow("ram_col");
        BSGI_FLOW_TRACKER::get_instance().add_flow("la_lab");
        CDB_ATOM_NODE *p0 = cell("u|p0", ram_p);
        CDB_ATOM_NODE *q0 = cell("u|q0", ram_q);
        CDB_ATOM_NODE *r0 = cell("u|r0", ram_r);
        CDB_ATOM_NODE *a0 = cell("u|a0", d.a.block);
        kvfixtures::wire(p0->get_output_term(0), q0->get_input_term_by_type(2, 0));
        kvfixtures::wire(q0->get_output_term(0), p0->get_input_term_by_type(2, 0));
        kvfixtures::wire(p0->get_output_term(0), r0->get_input_term_by_type(2, 0));
        kvfixtures::wire(p0->get_output_term(0), a0->get_input_term_by_type(2, 0));
    }
    ~EXTEND_FIXTURE()
    {
        design.reset();
        BSGI_FLOW_TRACKER::get_instance().reset();
    }
    CDB_ATOM_NODE *cell(const std::string &name, uint32_t block)
    {
        CDB_ATOM_NODE *atom = kvfixtures::add_atom(*design->nl, name, CDB_ATOM_TYPE_LCELL, 0, 1);
        atom->add_iterm(2);
        atom->set_location_index(static_cast<int32_t>(block));
        return atom;
    }
    std::vector<int> dumped(const char *uid, bool extend)
    {
        const std::filesystem::path file = dir.path() / (std::string(uid) + ".json");
        const std::vector<const char *> uids{uid};
        bsgi_extract_cdb_atoms_to_json(&uids, extend, file.string());
        std::vector<int> ids = atom_ids_in(file);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    DEVICE_SCOPE scope;
    NETWORK_DEVICE d;
    uint32_t ram_p = 0, ram_q = 0, ram_r = 0;
    std::unique_ptr<IMPORT_DESIGN> design;
    kvtest::TEMP_DIR dir;
};
} // namespace

TEST(BsgiAtomJsonDump, ExtensionPullsInTheDriversBlocksAndEndsOnACycle)
{
    EXTEND_FIXTURE f;
    // Atom ids in the order made: p0 0, q0 1, r0 2, a0 3.
    EXPECT_EQ(f.dumped("ram_p", false), (std::vector<int>{0}));
    // p0 pulls in ram_q (its driver's block), whose q0 pulls ram_p back:
    // its atoms are in the set already, so the extension ends.
    EXPECT_EQ(f.dumped("ram_p", true), (std::vector<int>{0, 1}));
    EXPECT_EQ(f.dumped("ram_q", true), (std::vector<int>{0, 1}));
    // Coordinate 15 not 0, or none: the driver's block stays out.
    EXPECT_EQ(f.dumped("ram_r", true), (std::vector<int>{2}));
    EXPECT_EQ(f.dumped("lab_a", true), (std::vector<int>{3}));
}
