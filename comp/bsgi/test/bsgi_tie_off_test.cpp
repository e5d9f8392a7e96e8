// Tie-offs of block nodes: the device's rule folder and files, the effect of
// port and vector entries, the mode switch and the built-in tables.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "blockgraph/blockgraph.h"
#include "bsgi_import_fixture.h"
#include "bsgi_test_device.h"
#include "bsgi_tie_off.h"
#include "kvtest.h"
#include "partcatalog/partcatalog.h"
#include "switchreader/switchreader.h"

using namespace bsgitest;

namespace
{
// When it is not set the family decides: the tests expect built-in tables for DROVENAL and rule
// files for SARNDEL.
constexpr const char *k_switch = "bsgi_use_dvl_tie_off_manager";

// An aggregate whose direction defaults to input, so a test can list a port as {"sel", {4}}.
struct PORT_DESC
{
    const char *name;
    std::vector<int> bus_index;
    BSG_END_POINT::DIRECTION direction = BSG_END_POINT::INPUT;
};

// A block node of the type with the ports (in order) in its own netlist.
struct NODE_FIXTURE
{
    NODE_FIXTURE(const std::string &name, const std::string &type, const std::vector<PORT_DESC> &ports)
    {
        node = netlist.create_node_if_needed(name).first;
        node->set_node_type(type);
        for (const PORT_DESC &p : ports)
            node->add_port(new BSG_PORT(node, p.name, p.direction, p.bus_index));
    }
    // An unknown port is recorded as a test failure but null is still returned, so a caller that
    // goes on to use the result must name a port the node has.
    BSG_PORT *port(const std::string &name, std::vector<int> bus_index = {0}) const
    {
        BSG_PORT *found = node->lookup_port(name, bus_index);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // "<port with indices>=<connection>[*]" for every port in node order,
    // "*" marking a port that needs a net of its own.
    std::string ties() const
    {
        std::string out;
        for (const BSG_PORT *p : node->get_ports())
        {
            out += (out.empty() ? "" : " ") + p->get_full_name() + "=" +
                   BSG_PORT::connection_to_str(p->get_connection_type());
            // The number after the star is the stored value, so a mark of 0 would show as "*0" and
            // differ from no mark.
            if (p->get_properties().has_int_key("needs_separate_net"))
                out += "*" + std::to_string(p->get_properties().get_int("needs_separate_net"));
        }
        return out;
    }
    BSG_NETLIST netlist;
    BSG_NODE *node = nullptr;
    // The recipe is named "blk" whatever the node is called, which is why the expected texts start
    // with "RECIPE blk" while their operations name the node.
    BSG_RECIPE recipe{"blk"};
};

// The small device current, a design of the family, the rule switch as
// given ("" for not set) and the folder the device's rules belong in.
struct RULES_FIXTURE
{
    explicit RULES_FIXTURE(DEV_FAMILY_ENUM family = DEV_FAMILY_SARNDEL, const std::string &mode = "off")
        : design(family)
    {
        // Cleared first so that an empty mode really tests the unset switch and not a value left
        // over.
        cfg_clear_value(k_switch);
        if (!mode.empty())
            cfg_set_value(k_switch, mode);
        std::string family_dir;
        DEV_FAMILY_MANAGER::get().get_ddb_fullpath_of(family, family_dir);
        // Cuts the root and "/devinfo/" off the family's folder: for SARNDEL
        // "<root>/devinfo/sarndel/" leaves "sarndel/", which is put under not_shipped/devinfo
        // below.
        const std::string tail = family_dir.substr(device.scope.root().size() + std::string("/devinfo/").size());
        // The path is worked out but the folder is not created; several tests depend on it being
        // absent.
        dir = device.scope.root() + "/not_shipped/devinfo/" + tail + "blockbench_tie_offs/drv16/";
    }
    ~RULES_FIXTURE() { cfg_clear_value(k_switch); }
    void write(const std::string &name, const std::string &text) const { kvtest::write_file(dir + name, text); }

    // Declared before the design, so the device is current when the design is made and is still
    // there when the design goes.
    SMALL_DEVICE_FIXTURE device;
    IMPORT_DESIGN design;
    std::string dir;
};

// Gives the expression of the internal error that parsing the text raises, or an empty string when
// the text parses.
std::string parse_error_of(const std::string &text)
{
    // Built-in mode lets the manager be constructed without a rule folder. The switch is needed
    // for that step alone, so it is cleared at once and cannot leak into the next case.
    cfg_set_on(k_switch);
    BSGI_TIE_OFF_MANAGER manager;
    cfg_clear_value(k_switch);
    std::istringstream in(text);
    MSG_INTERNAL_ERROR_TRAP trap;
    try
    {
        manager.parse_tie_off_rules_file(in, "bad.pb.txt");
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
    {
        return e.expression;
    }
    return std::string();
}
} // namespace

TEST(BsgiTieOffRules, TheRuleFolderIsTheBaseDevicesUnshippedFolder)
{
    RULES_FIXTURE f;
    // With the folder still absent, a manager in file mode could not be constructed, so the probe
    // is built in built-in mode just to ask for the path.
    cfg_set_on(k_switch);
    BSGI_TIE_OFF_MANAGER probe;
    EXPECT_EQ(probe.get_tie_off_rules_dir(),
              f.device.scope.root() + "/not_shipped/devinfo/sarndel/blockbench_tie_offs/drv16/");
    // Checks the fixture's derived path against the manager's, since the other tests write their
    // rules there.
    EXPECT_EQ(probe.get_tie_off_rules_dir(), f.dir);
    // From here the constructor looks for the folder and fails until it is created below.
    cfg_set_off(k_switch);

    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(BSGI_TIE_OFF_MANAGER manager, "Device not_shipped folder doesn't exist!");
    // An empty folder: no rule.
    std::filesystem::create_directories(f.dir);
    BSGI_TIE_OFF_MANAGER manager;
    EXPECT_FALSE(manager.uses_built_in_tables());
    EXPECT_EQ(manager.get_num_rules(), 0u);
    // A family folder outside any "devinfo" tree counts as a missing folder.
    if (std::getenv("KORVANE_DDB_ROOT") == nullptr)
    {
        // The environment variable is checked first because it could supply a root of its own. The
        // manager built earlier answers with the new state, so the path is worked out at each call
        // and not kept from construction.
        dev_set_ddb_root("");
        EXPECT_EQ(manager.get_tie_off_rules_dir(), "");
        EXPECT_INTERNAL_ERROR(BSGI_TIE_OFF_MANAGER missing, "Device not_shipped folder doesn't exist!");
    }
}

TEST(BsgiTieOffRules, TheSwitchChoosesBetweenFilesAndBuiltInTables)
{
    struct CASE
    {
        const char *mode; // "" not set
        DEV_FAMILY_ENUM family;
        bool built_in;
    };
    // An unset switch follows the family; a set one wins over it, as "off" with DROVENAL and "on"
    // with SARNDEL show.
    const CASE cases[] = {
        {"", DEV_FAMILY_DROVENAL, true}, {"", DEV_FAMILY_SARNDEL, false}, {"off", DEV_FAMILY_DROVENAL, false},
        {"on", DEV_FAMILY_SARNDEL, true}, {"on", DEV_FAMILY_DROVENAL, true},
    };
    for (const CASE &c : cases)
    {
        RULES_FIXTURE f(c.family, c.mode);
        // Built-in mode never looks at the folder, which is missing here.
        MSG_INTERNAL_ERROR_TRAP trap;
        // The absent folder tells the modes apart: construction succeeds when the tables are
        // chosen and raises the folder error when files are.
        if (c.built_in)
        {
            BSGI_TIE_OFF_MANAGER manager;
            EXPECT_TRUE(manager.uses_built_in_tables()) << c.mode << " " << c.family;
        }
        else
        {
            EXPECT_INTERNAL_ERROR(BSGI_TIE_OFF_MANAGER manager, "Device not_shipped folder doesn't exist!")
                << c.mode << " " << c.family;
        }
    }
}

TEST(BsgiTieOffRules, RulesOfOneTypeInTwoFilesActAsOne)
{
    RULES_FIXTURE f;
    // Read in name order: "a" before "b"; the first is_peripheral counts.
    f.write("b.pb.txt", "tie_off_rule { block_type: 't' is_peripheral: true\n"
                        "  tie_off_port { port_name: 'p2' value: GND }\n"
                        "  tie_off_vector { port_name: 'v2' location: 1 initial_bit: 0 last_bit: 0 value: 1 } }\n");
    // Written after b.pb.txt, so the expected order cannot come from the order of creation. Its
    // rule for 't' has no is_peripheral, and the merged text below shows none although b.pb.txt
    // sets it.
    f.write("a.pb.txt", "tie_off_rule { block_type: 't'\n"
                        "  tie_off_vector { port_name: 'v1' location: 1 initial_bit: 0 last_bit: 0 value: 0 }\n"
                        "  tie_off_port { port_name: 'p1' value: VCC } }\n"
                        "tie_off_rule { block_type: 'u' }\n");
    // Neither a folder nor a pipe of a rule file's name is read; nor are
    // other files.
    std::filesystem::create_directories(f.dir + "c.pb.txt");
    // Opening a pipe that nobody writes to would block the test, so the file's kind has to be
    // checked before it is opened.
    ASSERT_EQ(mkfifo((f.dir + "d.pb.txt").c_str(), 0600), 0);
    // The link leads to a device that never reaches its end; the kind that counts is that of the
    // link's target.
    std::filesystem::create_symlink("/dev/zero", f.dir + "f.pb.txt");
    f.write("e.txt", "not a rule file");
    BSGI_TIE_OFF_MANAGER manager;
    // Three rule blocks were read, but the two for 't' count as one.
    EXPECT_EQ(manager.get_num_rules(), 2u);
    // The text lists port entries before vector entries, though a.pb.txt has its vector first;
    // within each kind the entries of "a" precede those of "b".
    EXPECT_EQ(manager.rules_to_text(), "tie_off_rule {\n"
                                       "  block_type: \"t\"\n"
                                       "  tie_off_port {\n    port_name: \"p1\"\n    value: VCC\n  }\n"
                                       "  tie_off_port {\n    port_name: \"p2\"\n    value: GND\n  }\n"
                                       "  tie_off_vector {\n    port_name: \"v1\"\n    location: 1\n"
                                       "    initial_bit: 0\n    last_bit: 0\n    value: 0\n  }\n"
                                       "  tie_off_vector {\n    port_name: \"v2\"\n    location: 1\n"
                                       "    initial_bit: 0\n    last_bit: 0\n    value: 1\n  }\n"
                                       "}\n"
                                       "tie_off_rule {\n  block_type: \"u\"\n}\n");
    // The folder already ends in a slash and the reader adds another, so the message holds "//"
    // before the file name.
    EXPECT_TRUE(kvtest::has_debug_line("BSGI", "Skipping " + f.dir + "/c.pb.txt: not a regular file"));
    EXPECT_TRUE(kvtest::has_debug_line("BSGI", "Skipping " + f.dir + "/d.pb.txt: not a regular file"));
    EXPECT_TRUE(kvtest::has_debug_line("BSGI", "Skipping " + f.dir + "/f.pb.txt: not a regular file"));
}

TEST(BsgiTieOffRules, FilesBeyondTheBoundAreRefusedNamingThem)
{
    // A rule file is read within 16 MiB: one at the bound is read, one byte
    // more, or a sparse file of 8 GiB, is an internal error naming the file,
    // none of it read.
    RULES_FIXTURE f;
    // 16 shifted by 20 is 16777216, the number in the refusal text. The 64-bit type matters for
    // the 8 GiB case below, which does not fit in 32 bits.
    const uint64_t bound = uint64_t(16) << 20;
    const std::string path = f.dir + "big.pb.txt";
    const std::string refused = "\"" + path + "\" is larger than 16777216 bytes";
    const std::pair<uint64_t, std::string> cases[] = {
        {bound, ""},
        {bound + 1, refused},
        {uint64_t(8) << 30, refused},
    };
    MSG_INTERNAL_ERROR_TRAP trap;
    for (const auto &[size, expected] : cases)
    {
        // Blanks up to the bound, NUL bytes (sparse) after it.
        const std::string rule = "tie_off_rule { block_type: 't' }\n";
        // One valid rule followed by blanks gives a file of exactly the bound that still parses to
        // one rule, so the accepted case proves the content was read to the end of the rule.
        f.write("big.pb.txt", rule + std::string(bound - rule.size(), ' '));
        // Leaves the first case as it is and lengthens the others without writing data, so even
        // the 8 GiB file takes little disk space.
        std::filesystem::resize_file(path, size);
        std::string error;
        // Made just before the manager and read right after the attempt, so that the count covers
        // the manager's reads and little else.
        const kvtest::PROCESS_READS reads;
        try
        {
            BSGI_TIE_OFF_MANAGER manager;
            EXPECT_EQ(manager.get_num_rules(), 1u) << size;
        }
        catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
        {
            error = e.expression;
        }
        const uint64_t bytes = reads.bytes();
        EXPECT_EQ(error, expected) << size;
        // A refusal reads none of the file (the count's own read aside).
        if (!expected.empty())
        {
            // Far below the 16 MiB already in the file, so the refusal must come from the size and
            // not from reading up to the bound.
            EXPECT_LT(bytes, 4096u) << size;
        }
    }
}

TEST(BsgiTieOffRules, FilesThatDoNotParseNameTheFile)
{
    const std::string error = "Failed to parse the tie_off_rules file bad.pb.txt!";
    // The refused texts in order: a vector without last_bit, a port without value, an unknown
    // field, an unknown value name, a value number outside the enumeration, a last_bit of
    // 4294967296 (2 to the power 32, one more than 32 bits hold) and a rule without block_type. A
    // value given as the number 3 is accepted, and so is an empty file.
    const std::pair<const char *, std::string> cases[] = {
        {"tie_off_rule { block_type: 't' tie_off_vector { port_name: 'v' location: 1 initial_bit: 0 value: 1 } }",
         error},
        {"tie_off_rule { block_type: 't' tie_off_port { port_name: 'p' } }", error},
        {"tie_off_rule { block_type: 't' colour: 3 }", error},
        {"tie_off_rule { block_type: 't' tie_off_port { port_name: 'p' value: FLOAT } }", error},
        {"tie_off_rule { block_type: 't' tie_off_port { port_name: 'p' value: 5 } }", error},
        {"tie_off_rule { block_type: 't' tie_off_vector { port_name: 'v' location: 1 initial_bit: 0 last_bit: "
         "4294967296 value: 1 } }",
         error},
        {"tie_off_rule { is_peripheral: true }", error},
        {"tie_off_rule { block_type: 't' tie_off_port { port_name: 'p' value: 3 } }", ""},
        {"", ""},
    };
    // The message carries the file name passed to the parser and not the cause, so the refused
    // cases share one text.
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(parse_error_of(text), expected) << text;
}

TEST(BsgiTieOffRules, PortAndVectorEntriesTieTheNode)
{
    RULES_FIXTURE f;
    // The node's name ends in 5, so the rows of location 5 apply. Value 9 is binary 1001 and is
    // spread from initial_bit on: sel[4] VCC, sel[5] GND, sel[6] GND, sel[7] VCC. The row from bit
    // 2 to bit 1 is an empty range and sets nothing.
    f.write("r.pb.txt",
            "tie_off_rule { block_type: 'io_t'\n"
            "  tie_off_port { port_name: 'en' value: VCC separate_net: true }\n"
            "  tie_off_port { port_name: 'oe' value: HI_Z override: true }\n"
            "  tie_off_port { port_name: 'absent' value: GND }\n"
            "  tie_off_vector { port_name: 'sel' location: 5 initial_bit: 4 last_bit: 7 value: 9 }\n"
            "  tie_off_vector { port_name: 'sel' location: 5 initial_bit: 2 last_bit: 1 value: 1 }\n"
            "  tie_off_vector { port_name: 'sel' location: 13 initial_bit: 0 last_bit: 0 value: 1 }\n"
            "  tie_off_vector { port_name: 'mode' location: 5 initial_bit: 0 last_bit: 2 value: 6 override: true\n"
            "                   separate_net: true }\n"
            "}\n");
    BSGI_TIE_OFF_MANAGER manager;
    // Two "en" ports show that a port entry reaches each index of its name; sel[0] lies outside
    // the range of location 5, and mode[2] is left out to provoke a warning.
    NODE_FIXTURE n("io_x5", "io_t",
                   {{"en", {0}}, {"en", {1}}, {"oe", {0}}, {"sel", {0}}, {"sel", {4}}, {"sel", {5}}, {"sel", {6}},
                    {"sel", {7}}, {"mode", {0}}, {"mode", {1}}});
    // A port entry leaves a port with a net alone (override or not); a
    // vector entry sets a connected port too.
    ASSERT_TRUE(n.port("oe")->connect_net("n_oe"));
    ASSERT_TRUE(n.port("sel", {7})->connect_net("n_sel"));
    // Drops messages from loading the rules, so the comparison below sees the warnings of this one
    // call.
    msg_clear_recorded();
    manager.tie_off_node(n.node, &n.recipe);
    // The override entry for "mode" leaves the ports UNCONNECTED and goes to the recipe instead,
    // yet the mark for a separate net is still set. A net does not show here either: oe has one
    // and reads UNCONNECTED.
    EXPECT_EQ(n.ties(), "en[0]=VCC*1 en[1]=VCC*1 oe[0]=UNCONNECTED sel[0]=UNCONNECTED sel[4]=VCC sel[5]=GND "
                        "sel[6]=GND sel[7]=VCC mode[0]=UNCONNECTED*1 mode[1]=UNCONNECTED*1");
    // Value 6 is binary 110, lowest bit first: mode[0] GND, mode[1] VCC. Bit 2 would be VCC but
    // has no port.
    EXPECT_EQ(n.recipe.to_string(), "RECIPE blk\n"
                                    "  TIE_OFF_CONNECTED_PORT io_x5:mode[0] GND\n"
                                    "  TIE_OFF_CONNECTED_PORT io_x5:mode[1] VCC\n");
    // The warnings give the node's type, io_t, and not its name.
    EXPECT_EQ(kvtest::debug_lines("BSGI"),
              (std::vector<std::string>{"WARNING: Couldn't find port absent in node io_t!",
                                        "WARNING: Couldn't find port mode with index 2 in node io_t!"}));

    // Location 13 is the character "=", never a digit; a node elsewhere
    // gets only the port entries.
    NODE_FIXTURE other("io_x=", "io_t", {{"sel", {0}}, {"sel", {4}}});
    // The location is the last character's distance from "0": "=" is code 61 and "0" is 48, which
    // gives 13. So the row for location 13 sets sel[0], while sel[4] stays as it was.
    manager.tie_off_node(other.node, &other.recipe);
    EXPECT_EQ(other.ties(), "sel[0]=VCC sel[4]=UNCONNECTED");
}

TEST(BsgiTieOffRules, APortIsMarkedForANetOfItsOwnOnce)
{
    RULES_FIXTURE f;
    // The node "b1" is at location 1, so both entries reach en[0]. The port entry marks it first
    // and the vector entry then finds the mark.
    f.write("r.pb.txt", "tie_off_rule { block_type: 't'\n"
                        "  tie_off_port { port_name: 'en' value: GND separate_net: true }\n"
                        "  tie_off_vector { port_name: 'en' location: 1 initial_bit: 0 last_bit: 0 value: 1\n"
                        "                   separate_net: true } }\n");
    BSGI_TIE_OFF_MANAGER manager;
    NODE_FIXTURE n("b1", "t", {{"en", {0}}});
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(manager.tie_off_node(n.node, &n.recipe),
                          "!port->get_properties()->has_int_key(\"needs_separate_net\")");
}

TEST(BsgiTieOffRules, TheSampleDevicesRulesRead)
{
    const char *source = std::getenv("KORVANE_SOURCE_DIR");
    // Stops the test here, because a std::string must not be built from a null pointer below.
    ASSERT_NE(source, nullptr);
    // Keeps the constructor from reading the current device's folder; the sample folder is then
    // loaded by an explicit call, so the count comes from that folder alone.
    cfg_set_on(k_switch);
    BSGI_TIE_OFF_MANAGER manager;
    cfg_clear_value(k_switch);
    manager.load_tie_off_rules(std::string(source) +
                               "/examples/sample/ddb/not_shipped/devinfo/drovenal/blockbench_tie_offs/drv45/");
    EXPECT_EQ(manager.get_num_rules(), 3u);
}

// ---- built-in tables

TEST(BsgiTieOffTables, EveryTableHasItsRows)
{
    // Row counts of D1 to D25 in order; table n is at index n - 1. Adding or removing a table row
    // means changing its number here.
    const size_t rows[] = {54, 49, 53, 55, 12, 3, 4, 31, 32, 3, 3, 3, 4, 2, 3, 2, 5, 2, 3, 5, 5, 1, 1, 1, 1};
    for (int n = 1; n <= 25; ++n)
    {
        // A value that no table has, so a call that failed to write the count would be noticed.
        size_t count = 99;
        EXPECT_NE(BSGI_DVL_TIE_OFF_MANAGER::get_port_default_table(n, &count), nullptr) << n;
        EXPECT_EQ(count, rows[n - 1]) << "D" << n;
    }
    size_t none = 99;
    // A number past the last table answers null and sets the count to 0, so a loop over the rows
    // does nothing.
    EXPECT_EQ(BSGI_DVL_TIE_OFF_MANAGER::get_port_default_table(26, &none), nullptr);
    EXPECT_EQ(none, 0u);
    // The two lists are asked for by their own length, 31 or 12.
    EXPECT_EQ(BSGI_DVL_TIE_OFF_MANAGER::get_tie_off_settings(31).size(), 31u);
    EXPECT_EQ(BSGI_DVL_TIE_OFF_MANAGER::get_tie_off_settings(12).size(), 12u);
    // Every setting was filled at load, one entry per bus index.
    for (int n : {31, 12})
        for (const BSGI_TIE_OFF_SETTING &s : BSGI_DVL_TIE_OFF_MANAGER::get_tie_off_settings(n))
            EXPECT_EQ(s.m_bsg_connection_settings.size(), static_cast<size_t>(s.m_last_bit - s.m_initial_bit + 1));
}

TEST(BsgiTieOffTables, ASettingSpreadsItsValueOverItsRange)
{
    struct CASE
    {
        int32_t initial_bit;
        int32_t last_bit;
        uint32_t value;
        std::vector<int32_t> settings;
    };
    const int V = BSG_PORT::VCC, G = BSG_PORT::GND;
    // Value bits are counted from the start of the range, not by bus index: 8 to 11 with value 5
    // (binary 0101) gives the same V, G, V, G as 0 to 3. The range 0 to 33 has 34 entries; entries
    // 0 and 31 are the set bits of 0x80000001, entry 32 wraps to bit 0 and is VCC, and entry 33
    // wraps to bit 1 and is GND.
    const CASE cases[] = {
        {0, 3, 5, {V, G, V, G}},
        {8, 11, 5, {V, G, V, G}},
        {0, 0, 0, {G}},
        {5, 4, 1, {}},
        // Bit numbers past 31 wrap.
        {0, 33, 0x80000001u, {V, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G,
                              G, G, G, G, V, V, G}},
    };
    for (const CASE &c : cases)
    {
        BSGI_TIE_OFF_SETTING s(0, c.initial_bit, c.last_bit, "p", c.value, 1, false);
        EXPECT_EQ(s.init_connection_settings(), static_cast<int>(c.settings.size()));
        EXPECT_EQ(s.m_bsg_connection_settings, c.settings) << c.initial_bit << ".." << c.last_bit;
    }
    // The range 5 to 3 calls for 3 - 5 + 1 = -1 entries, which no list can have. The range 5 to 4
    // above calls for 0 and passes.
    BSGI_TIE_OFF_SETTING bad(0, 5, 3, "p", 1, 1, false);
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(bad.init_connection_settings(),
                          "(int)m_bsg_connection_settings.size() == (m_last_bit-m_initial_bit +1)");
}

TEST(BsgiTieOffTables, LabsTakeTheirFamilysTable)
{
    struct CASE
    {
        DEV_FAMILY_ENUM family;
        const char *type;
        const char *ties;
    };
    // One port list is given to each type, so a case also shows which ports its table leaves
    // alone. The freeze input differs by family: frzlogic for DROVENAL, s_frzlogic for SARNDEL,
    // each GND on a net of its own.
    const CASE cases[] = {
        {DEV_FAMILY_DROVENAL, "la_lab",
         "labclka[0]=VCC frzlogic[0]=GND*1 s_frzlogic[0]=UNCONNECTED lsim[0][0]=VCC clk0regscan[0]=GND "
         "cascade_in[0]=UNCONNECTED"},
        {DEV_FAMILY_SARNDEL, "cw_la_lab",
         "labclka[0]=UNCONNECTED frzlogic[0]=UNCONNECTED s_frzlogic[0]=GND*1 lsim[0][0]=VCC clk0regscan[0]=GND "
         "cascade_in[0]=UNCONNECTED"},
        {DEV_FAMILY_DROVENAL, "ds_dsp",
         "labclka[0]=UNCONNECTED frzlogic[0]=UNCONNECTED s_frzlogic[0]=UNCONNECTED lsim[0][0]=UNCONNECTED "
         "clk0regscan[0]=UNCONNECTED cascade_in[0]=UNKNOWN_X"},
        {DEV_FAMILY_SARNDEL, "la_rlab",
         "labclka[0]=UNCONNECTED frzlogic[0]=UNCONNECTED s_frzlogic[0]=GND*1 lsim[0][0]=VCC clk0regscan[0]=GND "
         "cascade_in[0]=UNCONNECTED"},
    };
    for (const CASE &c : cases)
    {
        // The design is not passed to the manager, but its family selects the table, so it must
        // exist before the node is tied.
        IMPORT_DESIGN design(c.family);
        // The port named "lsim[0]" keeps the first index in its name and the second as bus index,
        // hence "lsim[0][0]" in the expected text.
        NODE_FIXTURE n("lab_x1_y1", c.type,
                       {{"labclka", {0}}, {"frzlogic", {0}}, {"s_frzlogic", {0}}, {"lsim[0]", {0}},
                        {"clk0regscan", {0}}, {"cascade_in", {0}}});
        BSGI_DVL_TIE_OFF_MANAGER().tie_off_node(n.node, &n.recipe);
        EXPECT_EQ(n.ties(), c.ties) << c.type << " " << c.family;
        // Port defaults are set on the ports themselves and leave the recipe empty.
        EXPECT_EQ(n.recipe.get_num_operations(), 0u);
    }
}

TEST(BsgiTieOffTables, ClockTypesGetNothingOnFamily50)
{
    const std::vector<PORT_DESC> ports = {{"s6__emulation_sclk", {0}}, {"s8__shfrw", {0}}, {"s4__clr_n", {0}}};
    {
        // Lives in its own block so that it is gone before the SARNDEL design below is made.
        IMPORT_DESIGN design(DEV_FAMILY_DROVENAL);
        NODE_FIXTURE n("cs_1", "cc_tap_cs_bf", ports);
        BSGI_DVL_TIE_OFF_MANAGER().tie_off_node(n.node, &n.recipe);
        EXPECT_EQ(n.ties(), "s6__emulation_sclk[0]=UNCONNECTED s8__shfrw[0]=UNCONNECTED s4__clr_n[0]=UNCONNECTED");
        EXPECT_EQ(n.recipe.get_num_operations(), 0u);
    }
    IMPORT_DESIGN design(DEV_FAMILY_SARNDEL);
    NODE_FIXTURE n("cs_1", "cc_tap_cs_bf", ports);
    BSGI_DVL_TIE_OFF_MANAGER().tie_off_node(n.node, &n.recipe);
    // The same type and ports as above, so the change of result is due to the family.
    EXPECT_EQ(n.ties(), "s6__emulation_sclk[0]=GND*1 s8__shfrw[0]=GND*1 s4__clr_n[0]=UNCONNECTED");
    NODE_FIXTURE mux("mux_1", "cc_clksw_mux_z_bf", ports);
    BSGI_DVL_TIE_OFF_MANAGER().tie_off_node(mux.node, &mux.recipe);
    // The two clock types tie disjoint ports: the mux type takes s4__clr_n, which the tap type
    // left alone, and skips the other two.
    EXPECT_EQ(mux.ties(), "s6__emulation_sclk[0]=UNCONNECTED s8__shfrw[0]=UNCONNECTED s4__clr_n[0]=VCC*1");
}

TEST(BsgiTieOffTables, PortDefaultsSkipConnectedPortsBitRangesDoNot)
{
    // The four ports cover a default on a connected port, a range bit with a net, a range bit
    // without one, and a port of the range's name that has no index.
    NODE_FIXTURE n("io_3", "io_48_lvds_tile", {{"frzlogic", {0}}, {"upndn_t", {2}}, {"upndn_t", {4}}, {"upndn_t", {}}});
    ASSERT_TRUE(n.port("frzlogic")->connect_net("a"));
    ASSERT_TRUE(n.port("upndn_t", {2})->connect_net("b"));
    BSGI_DVL_TIE_OFF_MANAGER manager;
    size_t rows = 0;
    const BSGI_TIE_OFF_PORT_DEFAULT *d7 = BSGI_DVL_TIE_OFF_MANAGER::get_port_default_table(7, &rows);
    manager.apply_port_defaults(n.node, d7, rows);
    // The whole list is passed; each call compares the setting's location with the node's, here 3,
    // and leaves the node alone if they differ.
    for (const BSGI_TIE_OFF_SETTING &s : BSGI_DVL_TIE_OFF_MANAGER::get_tie_off_settings(31))
        manager.apply_tie_off_setting(n.node, s, &n.recipe);
    // Location 3: "upndn_t" 0 to 3 VCC; a port without bus index is passed
    // over.
    EXPECT_EQ(n.ties(), "frzlogic[0]=UNCONNECTED upndn_t[2]=VCC upndn_t[4]=GND upndn_t=UNCONNECTED");

    // UNCONNECTED is not a value a default may have. The port it names has a net and would be
    // skipped, but the row is refused all the same.
    const BSGI_TIE_OFF_PORT_DEFAULT bad[] = {{"frzlogic", BSG_PORT::UNCONNECTED, 1}};
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(manager.apply_port_defaults(n.node, bad, 1),
                          "tie_off.setting == BSG_PORT::VCC || tie_off.setting == BSG_PORT::GND || "
                          "tie_off.setting == BSG_PORT::UNKNOWN_X || tie_off.setting == BSG_PORT::HI_Z");
    // The first row leaves its mark even with a last field of 0, so the second row for the same
    // ports is refused.
    const BSGI_TIE_OFF_PORT_DEFAULT twice[] = {{"upndn_t", BSG_PORT::GND, 0}, {"upndn_t", BSG_PORT::GND, 0}};
    EXPECT_INTERNAL_ERROR(manager.apply_port_defaults(n.node, twice, 2),
                          "!ports[i]->get_properties()->has_int_key(\"needs_separate_net\")");
}

TEST(BsgiTieOffTables, LvdsTilesTakeTheirLocationsBitRanges)
{
    // Twelve bits for each name, more than some ranges cover, so the expected texts also show
    // where a range ends.
    std::vector<PORT_DESC> ports;
    for (const char *name : {"upndn_t", "upndn_b", "other_enser", "enser_m", "last_tile"})
        for (int i = 0; i < 12; ++i)
            ports.push_back({name, {i}});
    struct CASE
    {
        const char *name;
        std::string ties;
        std::string recipe;
    };
    // Bits 0 to vcc_up_to are VCC and the rest up to last are GND; with -1 they are all GND. Each
    // entry starts with a blank, so the pieces can be joined directly.
    auto bits = [](const char *port, int vcc_up_to, int last) {
        std::string out;
        for (int i = 0; i <= last; ++i)
            out += std::string(" ") + port + "[" + std::to_string(i) + "]=" + (i <= vcc_up_to ? "VCC" : "GND");
        return out;
    };
    auto untouched = [](const char *port, int first) {
        std::string out;
        for (int i = first; i < 12; ++i)
            out += std::string(" ") + port + "[" + std::to_string(i) + "]=UNCONNECTED";
        return out;
    };
    // At location L, upndn_t is VCC up to bit L and upndn_b up to bit L - 1: for 7 these are bits
    // 7 and 6, for 0 they are bit 0 and none. last_tile[0] is VCC at location 0 and GND at 5 and
    // 7. The override rows of location 7 appear in the recipe while their ports stay UNCONNECTED.
    // A name ending in "a" matches no location.
    const CASE cases[] = {
        {"io_x5", bits("upndn_t", 5, 11) + bits("upndn_b", 4, 11) + untouched("other_enser", 0) +
                      untouched("enser_m", 0) + bits("last_tile", -1, 0) + untouched("last_tile", 1),
         "RECIPE blk\n"},
        {"io_x7", bits("upndn_t", 7, 11) + bits("upndn_b", 6, 11) + untouched("other_enser", 0) +
                      untouched("enser_m", 0) + bits("last_tile", -1, 0) + untouched("last_tile", 1),
         "RECIPE blk\n"
         "  TIE_OFF_CONNECTED_PORT io_x7:other_enser[7] GND\n  TIE_OFF_CONNECTED_PORT io_x7:other_enser[8] GND\n"
         "  TIE_OFF_CONNECTED_PORT io_x7:other_enser[9] GND\n  TIE_OFF_CONNECTED_PORT io_x7:other_enser[10] GND\n"
         "  TIE_OFF_CONNECTED_PORT io_x7:enser_m[8] GND\n  TIE_OFF_CONNECTED_PORT io_x7:enser_m[9] GND\n"
         "  TIE_OFF_CONNECTED_PORT io_x7:enser_m[10] GND\n  TIE_OFF_CONNECTED_PORT io_x7:enser_m[11] GND\n"},
        {"io_x0", bits("upndn_t", 0, 11) + bits("upndn_b", -1, 11) + untouched("other_enser", 0) +
                      untouched("enser_m", 0) + bits("last_tile", 0, 0) + untouched("last_tile", 1),
         "RECIPE blk\n"},
        {"io_xa", untouched("upndn_t", 0) + untouched("upndn_b", 0) + untouched("other_enser", 0) +
                      untouched("enser_m", 0) + untouched("last_tile", 0),
         "RECIPE blk\n"},
    };
    BSGI_DVL_TIE_OFF_MANAGER manager;
    for (const CASE &c : cases)
    {
        NODE_FIXTURE n(c.name, "io_48_lvds_tile", ports);
        // Applies the settings directly and not through tie_off_node, which would add the port
        // defaults and the CRF tie-offs to the result.
        for (const BSGI_TIE_OFF_SETTING &s : BSGI_DVL_TIE_OFF_MANAGER::get_tie_off_settings(31))
            manager.apply_tie_off_setting(n.node, s, &n.recipe);
        // The blank makes up for the one that the joined pieces begin with.
        EXPECT_EQ(" " + n.ties(), c.ties) << c.name;
        EXPECT_EQ(n.recipe.to_string(), c.recipe) << c.name;
    }
}
