// Name obfuscation for IP export: which names change and how, the map of the
// changes, the duplicate-name table, and putting the names back.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_name_obfuscation_sys.h"
#include "khd_obf_file.h"
#include "khd_settings_design_fixture.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "netlistcore/netlistcore.h"
#include "switchreader/switchreader.h"

namespace
{
namespace fs = std::filesystem;
using LINES = std::vector<std::string>;

// A newline at the end of the file adds no empty last entry, so comparisons with a list say
// nothing about that newline.
std::vector<std::string> lines_of(const fs::path &file)
{
    std::vector<std::string> out;
    std::string text = kvtest::read_file(file), line;
    std::istringstream in(text);
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// Runs in a folder made current for the test.
struct IN_FOLDER
{
    // The old folder is saved in the initialiser, before the body changes it; the destructor
    // relies on that order to go back.
    explicit IN_FOLDER(const fs::path &folder) : old(fs::current_path()) { fs::current_path(folder); }
    ~IN_FOLDER() { fs::current_path(old); }
    fs::path old;
};

// Turning the switch off clears every configuration value, not just this one. The reset after each
// change makes KHD_OBF_FILE take up the new setting, so tests must change the switch through this
// function and turn it off when they end.
void map_switch(bool on)
{
    if (on)
        cfg_set_on("mcp_dcp_dump_obfuscation_file");
    else
        cfg_clear_all_values();
    KHD_OBF_FILE::reset_switch_for_testing();
}

// Maps are compared whole, so a change to the version line or the column line has to be made here
// too.
const LINES HEADER{"#", "# 26.1.0 Build 100", "#", "# [N|E], Hierarchy Path, From, To", "#"};

// The map file itself: its header, its rows' parent paths and the switch.
TEST(KhdObfFile, HeaderRowsAndSwitch)
{
    kvtest::TEMP_DIR tmp;
    const fs::path map = tmp.path() / "root_partition_obfmap.txt";
    map_switch(true);
    {
        // The inner scope matters: close() is not called, so the map is read only once the object
        // is gone.
        KHD_OBF_FILE file(tmp.str(), true);
        ASSERT_TRUE(file.open());
        EXPECT_EQ(file.get_path().fullpath(), map.string());
    }
    EXPECT_EQ(lines_of(map), HEADER) << "five header lines, also with no change";
    {
        KHD_OBF_FILE file(tmp.str(), true);
        ASSERT_TRUE(file.open());
        // The caller passes the full path and the file writes the parent: "|a|b|c" becomes "|a|b".
        // A path with nothing above its last name, "|c" or plain "c", gives "|", while "top|u1|r"
        // gives "top|u1" with no bar added in front. The last argument selects an E row instead of
        // an N row.
        file.write_entry("|a|b|c", "c", "__N3", false);
        file.write_entry("|c", "", "__E4", true);
        file.write_entry("c", "old", "new", false);
        file.write_entry("top|u1|r", "r", "__N9", false);
    }
    LINES expected = HEADER;
    expected.insert(expected.end(), {"N , |a|b , c , __N3", "E , | , BLANK , __E4", "N , | , old , new",
                                     "N , top|u1 , r , __N9"});
    EXPECT_EQ(lines_of(map), expected) << "a second map replaces the first";

    // Not enabled, or the switch off: nothing is created or emptied.
    EXPECT_FALSE(KHD_OBF_FILE(tmp.str(), false).open());
    map_switch(false);
    EXPECT_FALSE(KHD_OBF_FILE(tmp.str(), true).open());
    EXPECT_EQ(lines_of(map), expected);
    // A fresh folder is needed to show that nothing is created, since the first one already holds
    // a map.
    kvtest::TEMP_DIR empty;
    EXPECT_FALSE(KHD_OBF_FILE(empty.str(), true).open());
    EXPECT_TRUE(fs::is_empty(empty.path()));

    // A link at the map's name is never written through.
    map_switch(true);
    kvtest::write_file(tmp.path() / "elsewhere.txt", "keep");
    // The real map has to go first, because a link cannot be created under a name that exists.
    fs::remove(map);
    fs::create_symlink(tmp.path() / "elsewhere.txt", map);
    EXPECT_FALSE(KHD_OBF_FILE(tmp.str(), true).open());
    EXPECT_EQ(kvtest::read_file(tmp.path() / "elsewhere.txt"), "keep");
    map_switch(false);
}

// The root partition of a design with the child partition "c" at top|c,
// its own names and netlist. Ids follow the tree's lines:
//   0 root, 1 top, 2 a, 3 r, 4 r~s (linked to r), 5 r_dup, 6 c (the child
//   partition), 7 p (a boundary port, in the group bus), 8 bus (linked to
//   bb), 9 bb, 10 g, 11 m (in the group g), 12 h (in the group m),
//   13 x (no option), 14 y.
const char *const TREE = R"(
top 1827
top|a 1827
top|a|r 1827
top|a|r~s 1827
top|a|r_dup 1827
top|c 1827
top|p 1827
top|bus 1827
top|bb 1827
top|g 1827
top|g|m 1827
top|h 1827
top|x
top|x|y 1827
)";

// Keeps the project folder current for as long as the design lives, because the export is given
// only a partition and the map is expected in that folder. The constructor fills the root
// partition's state with a name space and a netlist that refer to the same instances, so a rename
// must keep both in step.
struct OBF_DESIGN : KHD_SETTINGS_DESIGN
{
    OBF_DESIGN() : KHD_SETTINGS_DESIGN({{"PARTITION", "c", "top|c"}}), folder(project.dir.path())
    {
        discover();
        kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree(TREE);
        auto at = [&](const char *path) { return &tree.instance(path); };
        HDB_NAMESPACE &ns = tree.top_ns();
        // The base-name link ties r~s to r: when r becomes __N3, this one becomes __N3~s, with its
        // suffix kept and its own id unused in the name.
        at("top|a|r~s")->set_link(HDB_INSTANCE_NAME::LINK_KIND_BASE_NAME, at("top|a|r")->get_id());
        // A boundary port must keep its name. The group and the link carry that on to bus and then
        // to bb, which are expected unchanged although both have option 1827.
        at("top|p")->set_group(at("top|bus"));
        at("top|bus")->set_link(HDB_INSTANCE_NAME::LINK_KIND_BASE_NAME, at("top|bb")->get_id());
        // Group members keep their names too: m belongs to g, and h to m. Only g, the head of the
        // chain, is renamed.
        at("top|g|m")->set_group(at("top|g"));
        at("top|g")->add_member(at("top|g|m"));
        at("top|h")->set_group(at("top|g|m"));
        at("top|a")->set_source_component(ns.create_component("ea"));
        at("top|a|r~s")->set_source_component(ns.create_component("es"));
        at("top|g")->set_source_component(ns.create_component(""));

        auto netlist = std::make_unique<CDB_ATOM_NETLIST>(&ns, at("top"));
        netlist->add_boundary_port("p", CDB_PORT_DIRECTION_INPUT, at("top|p"));
        r = netlist->add_node("r", CDB_ATOM_TYPE_REGISTER, at("top|a|r"))->add_oterm();
        r_dup = netlist->add_node("r_dup", CDB_ATOM_TYPE_REGISTER, at("top|a|r_dup"))->add_oterm();
        // The table holds paths as text, duplicate first and original second, so renaming an
        // instance does not update it by itself.
        netlist->get_duplicate_name_table()["top|a|r_dup"] = "top|a|r";
        // The model is handed to the state below; names stays as a plain pointer for the tests to
        // look through and must not be deleted here.
        names = tree.release_as_model().release();
        KDB_BASIC_STATE &state = basic(design->get_top_partition());
        state.put_model(names, "names");
        state.put_model(new CDB_ATOM_KDB_MODEL(std::move(netlist)), "netlist");
    }
    // Casting to a reference throws std::bad_cast if the partition holds another kind of state, so
    // a wrong set-up stops at once.
    static KDB_BASIC_STATE &basic(KHD_PARTITION &p)
    {
        return dynamic_cast<KDB_BASIC_STATE &>(*p.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
    }
    KHD_PARTITION &top() { return design->get_top_partition(); }
    const HDB_NAMESPACE &ns() const { return *names->get_namespace(); }
    std::string name_of(uint32_t id) const { return ns().get_instance_name(id)->get_unit_name_str(); }
    // Equal bytes mean that the whole stored name space is the same, which spares the tests a
    // check for each property.
    std::string stored_names() const
    {
        std::string bytes;
        EXPECT_TRUE(names->write_bytes(bytes));
        return bytes;
    }
    fs::path map() const { return folder.old.empty() ? fs::path() : project.dir.path() / "root_partition_obfmap.txt"; }

    // As a member it is destroyed before the base class, so the old folder is current again before
    // the base part of the design goes away.
    IN_FOLDER folder;
    HDB_MODEL *names = nullptr;
    CDB_ATOM_OTERM *r = nullptr;
    CDB_ATOM_OTERM *r_dup = nullptr;
};

// New names are built from the instance's id, __N for the name and __E for its component, so the
// expected values can be read off the list above TREE: a has id 2 and gets __N2 and __E2.
TEST(KhdNameObfuscation, RenamesEligibleNamesKeepsTheRestAndRecordsTheMap)
{
    OBF_DESIGN d;
    map_switch(true);
    const KHD_OBFUSCATED_NAMES changes = KHD_UTILS::uniquify_names_for_ip_export(d.top());

    // The position in this list is the id. x lacks option 1827, and y below it keeps its name
    // although it has the option; c stays because it is a child partition.
    const std::vector<std::string> expected_names{"root", "top", "__N2", "__N3", "__N3~s", "__N5", "c", "p",
                                                  "bus",  "bb",  "__N10", "m",  "h",    "x",     "y"};
    for (uint32_t id = 0; id < expected_names.size(); ++id)
        EXPECT_EQ(d.name_of(id), expected_names[id]) << "id " << id;
    EXPECT_EQ(d.ns().find_component("__E2"), d.ns().get_instance_name(2)->get_source_component());
    EXPECT_NE(d.ns().find_component("__E4"), nullptr);
    EXPECT_NE(d.ns().find_component("__E10"), nullptr);
    EXPECT_EQ(d.ns().find_component("ea"), nullptr);
    // One change for each renamed instance, ids 2, 3, 4, 5 and 10, covering its name and its
    // component together. The map has seven rows for them, four for names and three for
    // components.
    EXPECT_EQ(changes.get_changes().size(), 5u);

    LINES expected = HEADER;
    // The parent column already shows new names, "top|__N2" for r, so the rows are to be read from
    // the top down. r~s has an E row but no N row, as its name follows from r.
    expected.insert(expected.end(), {"N , top , a , __N2", "E , top , ea , __E2", "N , top|__N2 , r , __N3",
                                     "E , top|__N2 , es , __E4", "N , top|__N2 , r_dup , __N5", "N , top , g , __N10",
                                     "E , top , BLANK , __E10"});
    EXPECT_EQ(lines_of(d.map()), expected);

    // The duplicate table follows the new paths; its outputs are the same.
    const auto &table = d.top().get_netlist().get_duplicate_name_table();
    EXPECT_EQ(table, (CDB_ATOM_NETLIST::CDB_DUPLICATE_NAME_TABLE{{"top|__N2|__N5", "top|__N2|__N3"}}));
    using PAIRS = std::vector<std::pair<CDB_ATOM_OTERM *, CDB_ATOM_OTERM *>>;
    EXPECT_EQ(d.top().get_netlist().build_list_of_duplicate_oterms(true), (PAIRS{{d.r_dup, d.r}}));
    map_switch(false);
}

TEST(KhdNameObfuscation, PuttingBackRestoresEverythingAndASecondExportReplacesTheMap)
{
    OBF_DESIGN d;
    map_switch(true);
    const std::string before = d.stored_names();
    const KHD_OBFUSCATED_NAMES first = KHD_UTILS::uniquify_names_for_ip_export(d.top());
    const LINES first_map = lines_of(d.map());
    // Without this check, an export that changed nothing would pass the restore test below.
    EXPECT_NE(d.stored_names(), before);

    KHD_UTILS::put_back_obfuscated_names(d.top(), first);
    EXPECT_EQ(d.stored_names(), before) << "names, order, entities, links, groups and members";
    EXPECT_EQ(d.top().get_netlist().get_duplicate_name_table(),
              (CDB_ATOM_NETLIST::CDB_DUPLICATE_NAME_TABLE{{"top|a|r_dup", "top|a|r"}}));

    // The ids are the same after putting back, so the second export gives the same names, and its
    // map must equal the first line for line. Each export is undone with the record it returned
    // itself.
    const KHD_OBFUSCATED_NAMES second = KHD_UTILS::uniquify_names_for_ip_export(d.top());
    EXPECT_EQ(lines_of(d.map()), first_map) << "replaced, not appended to";
    KHD_UTILS::put_back_obfuscated_names(d.top(), second);
    EXPECT_EQ(d.stored_names(), before);
    map_switch(false);
}

TEST(KhdNameObfuscation, ANonRootPartitionOrTheSwitchOffWritesNoMap)
{
    OBF_DESIGN d;
    KHD_PARTITION &child = *d.design->get_partition("top|c");
    auto model = std::make_unique<HDB_MODEL>(HDB_NAMESPACE::create("root", "top"));
    HDB_INSTANCE_NAME *design_root = model->get_namespace()->get_design_root();
    // The design root needs the option as well, since an instance below one without it is not
    // renamed. The ids run root 0, top 1, q 2, which is why q is expected as __N2.
    design_root->set_bool_option(1827, true);
    design_root->create_child("q")->set_bool_option(1827, true);
    OBF_DESIGN::basic(child).put_model(model.release(), "names");

    map_switch(true);
    // The child's names change even with the switch on and no map written, so the map depends on
    // the partition being the root.
    KHD_UTILS::uniquify_names_for_ip_export(child);
    EXPECT_EQ(child.get_hdb().get_instance_name(2)->get_unit_name_str(), "__N2");
    EXPECT_FALSE(fs::exists(d.map()));

    map_switch(false);
    // The reverse case: the root partition with the switch off is still renamed, as the switch
    // governs only the map.
    KHD_UTILS::uniquify_names_for_ip_export(d.top());
    EXPECT_EQ(d.name_of(2), "__N2");
    EXPECT_FALSE(fs::exists(d.map()));
}

// A duplicate-table path that names nothing is a broken precondition.
TEST(KhdNameObfuscation, StaleDuplicateTableIsAnInternalError)
{
    OBF_DESIGN d;
    // Only the key is stale; the original it points to, "top|a|r", exists. The error therefore
    // comes from looking up the duplicate's path.
    d.top().get_netlist().get_duplicate_name_table()["top|gone"] = "top|a|r";
    EXPECT_INTERNAL_ERROR(KHD_UTILS::uniquify_names_for_ip_export(d.top()), "dup_iname != nullptr");
}
} // namespace
