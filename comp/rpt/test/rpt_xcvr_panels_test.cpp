// The transceiver parameter panels (38 to 41): blocks from transceiver
// clusters, parameter rows chosen and named by the attribute categories.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "atomutils/atomutils_report.h"
#include "atomutils/cut_hssi_cluster.h"
#include "cellparams/cellparams.h"
#include "chipcheck/chk_device_database.h"
#include "cellaccess/cellaccess_params.h"
#include "netlistcore/netlistcore_io.h"
#include "netlistcore/netlistcore_xcvr.h"
#include "rpt_pin_fixture.h"
#include "rpt_xcvr_tables.h"

#include <sys/stat.h>

namespace
{
using P = CDB_ATOM_DEFINITION_PARAM;

// The element codes serve twice: the fixture stores them on the atoms, and the expected headings
// are built from them through element().
enum : int
{
    // The category lines spell this code out as "element_646", so the number and those lines must
    // change together.
    RX_ELEMENT = 646,
    CDR_ELEMENT = 3492,
    PCS_ELEMENT = 700,
    CDR_OUT = 16502,
    // The fixture registers no definition for this type. The expected cdr block therefore ends
    // after its location, without an "Advanced Parameters" heading.
    PLAIN_TYPE = 600,
    TEST_PCS_TYPE = 650,
};

// A category line with the element, parameter and category in fields 2, 3
// and 11.
std::string line(const std::string &element, const std::string &param, const std::string &category)
{
    // Counting fields from 0, "x" and "y" are 0 and 1, and the eight commas after the parameter
    // leave fields 4 to 10 empty, so the category lands in field 11.
    return "x,y," + element + "," + param + ",,,,,,,," + category + "\n";
}

// The categories of the test definition's parameters.
const std::string s_categories = line("element_646", "a", "<BASIC_PARAM>") + line("element_646", "a", "<PARAM>") +
                                 line("element_646", "b", "<PARAM>") + line("ELEMENT_646", "c", "<PARAM>") +
                                 line("element_646", "d", "<NONE>") + line("element_646", "e", "Custom E") +
                                 "  x,y,element_646,f,,,,,,,  \n" + line("element_646", "g", "");

// A receiver channel of three atoms: rx and pcs share the cluster "ch0", while cdr is in no
// cluster and is tied to the channel only by its wire into rx. The panel is still expected to list
// cdr first, then rx, then pcs.
struct XCVR_FIXTURE : PIN_TABLE_FIXTURE
{
    XCVR_FIXTURE() : PIN_TABLE_FIXTURE(50, 50)
    {
        f_path = (dir.path() / "attr.csv").string();
        kvtest::write_file(f_path, s_categories);
        cfg_set_value("bcm_attr_table_fpath", f_path);
        // The expected rows follow this parameter order within each heading. "b" lists only "ok"
        // as a value, so the stored "bad" earns the invalid marker in debug mode.
        CDB_ATOM_DEFINITIONS::get_instance().set_definition(
            CDB_ATOM_TYPE_HSSI_RX_PMA, CDB_ATOM_DEFINITION({P("a", P::TYPE_BITS), P("b", P::TYPE_STRING, {"ok"}),
                                                            P("c", P::TYPE_STRING), P("d", P::TYPE_STRING),
                                                            P("e", P::TYPE_STRING), P("f", P::TYPE_STRING),
                                                            P("g", P::TYPE_STRING)}));
        // The one parameter gets neither a value nor a category line for this element, so the pcs
        // block shows an "Advanced Parameters" heading with no rows below it.
        CDB_ATOM_DEFINITIONS::get_instance().set_definition(TEST_PCS_TYPE, CDB_ATOM_DEFINITION({P("a", P::TYPE_BITS)}));
        rx = atom("rx", CDB_ATOM_TYPE_HSSI_RX_PMA, 1, 0);
        rx->set_element_code(RX_ELEMENT);
        // "f" is left without a value on purpose; all other parameters of the definition get one.
        for (const auto &[name, value] : std::vector<std::pair<std::string, std::string>>{
                 {"a", "11111111"}, {"b", "bad"}, {"c", "cv"}, {"d", "dv"}, {"e", "ev"}, {"g", "gv"}})
            cga_set_param_value(rx, name, value);
        pcs = atom("pcs", TEST_PCS_TYPE, 0, 0);
        pcs->set_element_code(PCS_ELEMENT);
        cdr = atom("cdr", PLAIN_TYPE, 0, 0);
        cdr->set_element_code(CDR_ELEMENT);
        // This needs both atoms to exist already, and it is the only link by which the panel can
        // find cdr.
        kvfixtures::wire(cdr->add_oterm(CDR_OUT), rx->iterms().front());
        CUT_HSSI_NETLIST_UTIL::set_cluster(*rx, HINF_CLUSTER_TYPE_RX_CHANNEL, "ch0");
        CUT_HSSI_NETLIST_UTIL::set_cluster(*pcs, HINF_CLUSTER_TYPE_RX_CHANNEL, "ch0");
    }
    ~XCVR_FIXTURE()
    {
        // The definitions sit in a process-wide registry and would otherwise still be there for
        // the next test, as would the device tables that a test sets.
        CDB_ATOM_DEFINITIONS::get_instance().reset();
        chk_clear_device_tables();
    }
    std::string path(const CDB_ATOM_NODE *a) const { return a->get_instance_name()->get_short_hpath(); }
    static std::string loc(const CDB_ATOM_NODE *a) { return CUT_RPT_UTILITY::get_atom_location_name(a, false, false); }
    static std::string element(int e) { return "    -- " + rpt_get_device_element_name(static_cast<DEV_ELEMENT_ENUM>(e)); }
    // The rows every element starts with. They end inside the basic section, so a basic
    // parameter's row can follow directly, while an advanced one needs its own heading first.
    TABLE_TEXTS head(const CDB_ATOM_NODE *a, int e) const
    {
        return {{element(e), ""}, {"        -- Basic Parameters", ""}, {"            -- Name", path(a)},
                {"            -- Location", loc(a)}};
    }
    // Files the panel anew on each call, so a test can change a setting and compare the panel
    // before and after.
    TABLE_TEXTS rx_panel() { return rpt_filed_table_texts(*this, RPT_PANEL_DVL_XCB_RX, RDB_OVX_CDR_RX_TABLE_NAME); }

    kvtest::TEMP_DIR dir;
    std::string f_path;
    CDB_ATOM_NODE *rx = nullptr;
    CDB_ATOM_NODE *pcs = nullptr;
    CDB_ATOM_NODE *cdr = nullptr;
};

// Takes the left side by value, so shared pieces such as the common block stay unchanged when a
// chain extends them. A bare braced list cannot be an operand of +, hence the spelled-out
// TABLE_TEXTS on the right.
TABLE_TEXTS operator+(TABLE_TEXTS a, const TABLE_TEXTS &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

TEST(RptXcvrPanels, CategoriesChooseAndNameTheParameterRows)
{
    XCVR_FIXTURE f;
    // The channel is headed by the path and location of rx, not by its cluster name "ch0".
    const TABLE_TEXTS block = TABLE_TEXTS{{"Block Name", "Value"},
                                          {f.path(f.rx), ""},
                                          {"    -- Channel Location", f.loc(f.rx)}} +
                              f.head(f.cdr, CDR_ELEMENT) + f.head(f.rx, RX_ELEMENT);
    const TABLE_TEXTS pcs_rows = f.head(f.pcs, PCS_ELEMENT) + TABLE_TEXTS{{"        -- Advanced Parameters", ""}};
    // The first "a" line wins (basic); "c" is keyed upper-case and "f" has
    // no category field: neither shows; "<NONE>" and the empty category hide.
    const TABLE_TEXTS shown = block +
                              TABLE_TEXTS{{"            -- a", "255"},
                                          {"        -- Advanced Parameters", ""},
                                          {"            -- b", "bad"},
                                          {"            -- Custom E", "ev"}} +
                              pcs_rows + TABLE_TEXTS{{"", ""}};
    // The eight ones of "a" read as binary give 255. "Custom E" is neither of the bracketed
    // section names, so it replaces the name "e" and the row goes under the advanced heading.
    EXPECT_EQ(f.rx_panel(), shown);

    // Debug mode shows the hidden ones, with markers.
    cfg_set_value("dvl_xcb_rpt_debug", "on");
    const TABLE_TEXTS debug = block +
                              TABLE_TEXTS{{"            -- a", "255"},
                                          {"        -- Advanced Parameters", ""},
                                          {"            -- b", "bad [INVALID VALUE]"},
                                          {"            -- d", "dv [NOT REPORTED]"},
                                          {"            -- e (Custom E) [CUSTOM NAME]", "ev"},
                                          {"            -- g () [EMPTY NAME]", "gv"}} +
                              pcs_rows + TABLE_TEXTS{{"", ""}};
    // "c" and "f" stay absent even here: debug mode reveals parameters whose category hides them,
    // not those for which no category was found.
    EXPECT_EQ(f.rx_panel(), debug);
    // Debug mode must be off for the family check, which looks for "d" without a marker.
    cfg_set_value("dvl_xcb_rpt_debug", "off");

    // Family 48 shows "<NONE>" parameters without a marker.
    f.basic().set_family_enum(static_cast<DEV_FAMILY_ENUM>(48));
    const TABLE_TEXTS rows = f.rx_panel();
    // The whole row has to match, so a marker on either the name or the value would fail the
    // check.
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::vector<std::string>{"            -- d", "dv"}), rows.end());
}

TEST(RptXcvrPanels, WithoutCategoriesOnlyBlockRowsAndTheDeviceTablesServeWithoutAFile)
{
    XCVR_FIXTURE f;
    // A named file that does not exist yields no categories, so the rows of every parameter vanish
    // while the headings of elements with a definition remain.
    cfg_set_value("bcm_attr_table_fpath", (f.dir.path() / "missing.csv").string());
    const TABLE_TEXTS bare = TABLE_TEXTS{{"Block Name", "Value"}, {f.path(f.rx), ""}, {"    -- Channel Location", f.loc(f.rx)}} +
                             f.head(f.cdr, CDR_ELEMENT) + f.head(f.rx, RX_ELEMENT) +
                             TABLE_TEXTS{{"        -- Advanced Parameters", ""}} + f.head(f.pcs, PCS_ELEMENT) +
                             TABLE_TEXTS{{"        -- Advanced Parameters", ""}, {"", ""}};
    EXPECT_EQ(f.rx_panel(), bare);

    // No file named: the device database's tables, in order.
    cfg_set_value("bcm_attr_table_fpath", "");
    chk_set_device_table("attr_cat_tables", "t1", line("element_646", "b", "<BASIC_PARAM>"));
    chk_set_device_table("attr_cat_tables", "t2", line("element_646", "b", "<PARAM>") + line("element_646", "e", "<PARAM>"));
    std::unique_ptr<RPT_COLLECTOR> c = f.collector();
    // "b" is in both tables and keeps the category of "t1", the earlier one; "e" comes from "t2"
    // alone, which shows that the tables are merged.
    EXPECT_EQ(c->load_attribute_categories(),
              (RPT_XCVR_ATTRIBUTE_CATEGORIES{{{"element_646", "b"}, "<BASIC_PARAM>"}, {{"element_646", "e"}, "<PARAM>"}}));
}

// A file the setting names is read through the one opener: one that is
// missing, no regular file or beyond the bound gives a warning naming it,
// at once, and no categories.
TEST(RptXcvrPanels, AttributeFilesThatCannotBeReadAreNamed)
{
    XCVR_FIXTURE f;
    const std::filesystem::path file = f.dir.path() / "attributes.csv";
    const std::string quoted = "\"" + file.string() + "\"";
    enum KIND
    {
        MISSING,
        FOLDER,
        FIFO,
        TOO_LARGE,
    };
    struct CASE
    {
        KIND kind;
        std::string reason;
    };
    // A folder and a FIFO share one wording, while the missing file carries the system's own error
    // text.
    const CASE cases[] = {
        {MISSING, "cannot open " + quoted + ": No such file or directory"},
        {FOLDER, quoted + " is not a regular file"},
        {FIFO, quoted + " is not a regular file"},
        {TOO_LARGE, quoted + " is larger than " + std::to_string(RPT_ATTRIBUTE_FILE_LIMIT) + " bytes"},
    };
    cfg_set_value("bcm_attr_table_fpath", file.string());
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.reason);
        // All cases use the same path, so what the previous one left must go first: mkfifo, for
        // one, fails on a name that exists.
        std::filesystem::remove_all(file);
        if (c.kind == FOLDER)
            std::filesystem::create_directory(file);
        if (c.kind == FIFO)
        {
            // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test
            // instead of failing it.
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        }
        // One byte over the limit is the smallest size that must be refused.
        if (c.kind == TOO_LARGE)
            kvtest::write_file(file, std::string(RPT_ATTRIBUTE_FILE_LIMIT + 1, ','));
        std::unique_ptr<RPT_COLLECTOR> collector = f.collector();
        // Cleared just before the load, so the comparison below proves that the load posts this
        // one warning and nothing else.
        msg_clear_recorded();
        EXPECT_TRUE(collector->load_attribute_categories().empty());
        EXPECT_EQ(kvtest::posted_lines(),
                  std::vector<std::string>{"Warning (21642): The transceiver attribute file was not read: " + c.reason +
                                           ". The transceiver panels show no categories."});
    }
    std::filesystem::remove_all(file);
    cfg_set_value("bcm_attr_table_fpath", "");
}

TEST(RptXcvrPanels, AttributeLinesAndValueTexts)
{
    struct CASE
    {
        std::string text;
        RPT_XCVR_ATTRIBUTE_CATEGORIES expected;
    };
    // The numbers in the lines are their own field indexes, so the category follows "10". In
    // order: outer blanks and the line end are trimmed; an empty field 11 is still an entry;
    // eleven fields or a blank line give none; a repeated key keeps its first category, extra
    // fields are ignored and the last line needs no newline; bytes above 0x7f pass unchanged. The
    // length 25 is the exact byte count of that literal.
    const CASE cases[] = {
        {"\t a,b,el,p,4,5,6,7,8,9,10,cat \r\n", {{{"el", "p"}, "cat"}}},
        {"a,b,el,p,4,5,6,7,8,9,10,\n", {{{"el", "p"}, ""}}},
        {"a,b,el,p,4,5,6,7,8,9,10\n\n   \n", {}},
        {"a,b,el,p,4,5,6,7,8,9,10,first,x\na,b,el,p,4,5,6,7,8,9,10,second", {{{"el", "p"}, "first"}}},
        {std::string("a,b,\xff\x80,p,4,5,6,7,8,9,10,\xfe", 25), {{{"\xff\x80", "p"}, "\xfe"}}},
    };
    for (const CASE &c : cases)
    {
        std::istringstream in(c.text);
        // Made afresh for each case: the first category of a key wins, so leftovers would mask
        // later results.
        RPT_XCVR_ATTRIBUTE_CATEGORIES got;
        rpt_parse_attribute_categories(in, got);
        EXPECT_EQ(got, c.expected) << c.text;
    }
    // Up to 64 binary digits convert, 64 ones giving the largest 64-bit value. With 65 digits, or
    // with any character other than 0 and 1, the text comes back as it was.
    const std::pair<std::string, std::string> values[] = {
        {"1010", "10"},     {"0", "0"}, {std::string(64, '1'), "18446744073709551615"}, {std::string(65, '1'), std::string(65, '1')},
        {"", ""},           {"10a", "10a"}, {"-1", "-1"}, {"2", "2"},
    };
    for (const auto &[text, shown] : values)
        EXPECT_EQ(rpt_binary_text_to_decimal(text), shown) << text;
}

// "bonded" and "lone" are both clock recovery PLLs with a receiver channel and a CMU cluster; only
// the bonded group sets them apart, so it alone explains why "bonded" is missing from the panel.
TEST(RptXcvrPanels, TxPllPanelSkipsClockRecoveryPllsOfBondedReceivers)
{
    XCVR_FIXTURE f;
    CDB_ATOM_NODE *bonded = f.atom("bonded_cdr", CDB_ATOM_TYPE_HSSI_CDR_PLL, 0, 0);
    CDB_ATOM_NODE *lone = f.atom("lone_cdr", CDB_ATOM_TYPE_HSSI_CDR_PLL, 0, 0);
    CDB_ATOM_NODE *atx = f.atom("atx", CDB_ATOM_TYPE_HSSI_ATX_PLL, 0, 0);
    for (CDB_ATOM_NODE *a : {bonded, lone, atx})
        a->set_element_code(900);
    CUT_HSSI_NETLIST_UTIL::set_cluster(*bonded, HINF_CLUSTER_TYPE_RX_CHANNEL, "ch1");
    CUT_HSSI_NETLIST_UTIL::set_cluster(*bonded, HINF_CLUSTER_TYPE_BONDED_GROUP, "bundle");
    CUT_HSSI_NETLIST_UTIL::set_cluster(*bonded, HINF_CLUSTER_TYPE_CMU_PLL, "cmu1");
    CUT_HSSI_NETLIST_UTIL::set_cluster(*lone, HINF_CLUSTER_TYPE_RX_CHANNEL, "ch2");
    CUT_HSSI_NETLIST_UTIL::set_cluster(*lone, HINF_CLUSTER_TYPE_CMU_PLL, "cmu2");
    CUT_HSSI_NETLIST_UTIL::set_cluster(*atx, HINF_CLUSTER_TYPE_ATX_PLL, "atx0");
    const TABLE_TEXTS rows = rpt_filed_table_texts(f, RPT_PANEL_DVL_TX_PLL, RDB_OVX_XCB_CMU_PLL_TABLE_NAME);
    const TABLE_TEXTS advanced = {{"        -- Advanced Parameters", ""}};
    CDB_ATOM_DEFINITIONS &defs = CDB_ATOM_DEFINITIONS::get_instance();
    // The heading is expected only where the atom's type has a definition. Asking the registry
    // keeps the expectation right whether or not these PLL types have one.
    auto tail = [&](CDB_ATOM_NODE *a) {
        return defs.get_definition(a->get_atom_type()) != nullptr ? advanced : TABLE_TEXTS{};
    };
    // Unlike the receiver panel, no channel location follows the block name, and a blank row
    // closes each block, the last one included.
    const TABLE_TEXTS expected = TABLE_TEXTS{{"Block Name", "Value"}, {f.path(lone), ""}} + f.head(lone, 900) +
                                 tail(lone) + TABLE_TEXTS{{"", ""}, {f.path(atx), ""}} + f.head(atx, 900) + tail(atx) +
                                 TABLE_TEXTS{{"", ""}};
    EXPECT_EQ(rows, expected);
}
