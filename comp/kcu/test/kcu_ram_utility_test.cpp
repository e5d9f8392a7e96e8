// The logical-memory table, the DSP-block summary and the printable element
// names, over the light fake fitter environment's netlist.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atomutils/atomutils_names.h"
#include "cellaccess/cellaccess.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "elementnames/elementnames.h"
#include "instancetree/hdb_name_mgr.h"
#include "kcu_fake_fitter_env.h"
#include "kcu_ram_utility_sys.h"
#include "kcu_utility_sys.h"
#include "khd_root_sys.h"
#include "kvtest.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "reportstore/reportstore.h"

namespace
{
using ROWS = std::vector<std::vector<std::string>>;

// Copies a report table out as plain strings so that a whole table can be compared in one
// expectation. Anything that is not a table, null included, fails the cast and gives no rows at
// all, so the caller's comparison fails instead of the test crashing.
ROWS rows_of(const RDB_OBJECT *object)
{
    ROWS rows;
    const auto *table = dynamic_cast<const RDB_TABLE_OBJECT *>(object);
    if (table == nullptr)
        return rows;
    for (const RDB_TABLE_ROW *row : *table)
    {
        rows.emplace_back();
        for (const RDB_TABLE_ELEMENT *cell : *row)
            rows.back().push_back(cell->get_string());
    }
    return rows;
}

// The light environment on a part whose device knows the small RAM block
// (element 261) and not element 259; its netlist is filled by the tests.
struct RAM_FIXTURE
{
    // The environment must exist before its chip entry can be asked for the netlist. The fixture
    // only borrows both pointers; the netlist nodes that tests add stay with the environment.
    explicit RAM_FIXTURE(const char *part = "DRE25F256C8")
    {
        facade = kcu_create_fake_fitter_environment(part);
        netlist = kcu_get_chip_entry(facade)->get_atom_netlist();
    }
    // The slice info, the parameter interface, the root and the current device are reached through
    // static calls, so they outlive this object. Each is cleared here so that one test's entries
    // cannot show up in the next test's table.
    ~RAM_FIXTURE()
    {
        CUT_RAM_UTIL::clear_slice_info();
        cga_current_interface()->clear();
        kcu_destroy_fake_fitter_environment();
        kcu_get_fake_fitter_env_framework().set_facade(nullptr);
        KHD_ROOT::get().reset();
        DMGR_UTILITY::destroy_device();
    }
    // A RAM block whose terminals carry slices: port type, logical name, depth, width.
    CDB_ATOM_NODE *ram(const std::string &name, const std::vector<std::tuple<int, std::string, int, int>> &ports,
                       const std::string &mif = std::string())
    {
        CDB_ATOM_NODE *atom = netlist->add_node(name, CDB_ATOM_TYPE_RAM);
        // Each tuple becomes one output terminal with its own slice; the MIF name is shared by all
        // slices of the atom.
        for (const auto &[port, logical, depth, width] : ports)
            CUT_RAM_UTIL::set_slice_info(atom->add_oterm(port), CDB_RAM_SLICE_INFO(logical, depth, width, mif));
        // These are only starting values. Tests call the same setters again afterwards to add a
        // flag, clear one or change the block type.
        CUT_RAM_UTIL::set_ram_mode(atom, 0, CDB_RAM_FLAG_SIMPLE_DUAL_PORT);
        CUT_RAM_UTIL::set_block_type(atom, CDB_RAM_BLOCK_TYPE_SMALL);
        return atom;
    }
    // Collects the table for the current device, keeps its title in the name member and returns
    // the cells. The collected object belongs to the caller and is deleted here, so the title and
    // the rows have to be copied first.
    ROWS table(const std::string &prefix = "Synthesis", const std::string &partition = std::string())
    {
        RDB_OBJECT *object =
            kcu_collect_logical_memories(facade, DMGR_UTILITY::get_current_device(), prefix, partition);
        name = object->get_name();
        ROWS rows = rows_of(object);
        delete object;
        return rows;
    }

    CMP_FACADE *facade = nullptr;
    CDB_ATOM_NETLIST *netlist = nullptr;
    std::string name;
};

// The full nine-column header. A table for a device with element 259 lacks the Type column and is
// spelled out in its own test.
const std::vector<std::string> HEADER = {"Object Name", "Type", "Mode", "Porta Depth", "Porta Width",
                                         "Portb Depth", "Portb Width", "Size", "MIF"};

TEST(KcuLogicalMemories, SlicesOfOneRamMakeOneRowWithTheFirstSlicesPorts)
{
    RAM_FIXTURE f;
    // Port type 41 fills the port A columns and 42 the port B columns. This slice is seen first,
    // so its 256 by 8 stands against the 512 by 4 of ram1, and the size is 256 * 8 = 2048.
    CDB_ATOM_NODE *first = f.ram("ram0", {{41, "mem", 256, 8}}, "init.mif");
    CUT_RAM_UTIL::set_ram_mode(first, 0, CDB_RAM_FLAG_INITIALIZED);
    // A later slice does not overwrite port A; its port B fills port B.
    f.ram("ram1", {{41, "mem", 512, 4}, {42, "mem", 256, 8}});
    // A terminal of another kind on a RAM of its own name adds a bare row.
    CDB_ATOM_NODE *other = f.netlist->add_node("ram2", CDB_ATOM_TYPE_RAM);
    // Neither terminal carries a slice. Together they give one bare row under the empty name, not
    // one row each, and it comes before "mem" although its atom was added last.
    other->add_oterm(11);
    other->add_oterm(3);
    const ROWS expected = {
        HEADER,
        {"", "", "", "None", "None", "None", "None", "0", "None"},
        {"mem", "Small memory block", "RAM Mode Simple Dual Port", "256", "8", "256", "8", "2048", "init.mif"},
    };
    EXPECT_EQ(f.table(), expected);
    EXPECT_EQ(f.name, "Synthesis Memory Table Name");
    // Called only for its title. An empty prefix still leaves the space that separates it from the
    // rest, and a partition name is added in quotes.
    f.table("", "core");
    EXPECT_EQ(f.name, " Memory Table Name for Partition \"core\"");
}

TEST(KcuLogicalMemories, PortBSeenFirstLeavesPortAEmptyUntilFilled)
{
    RAM_FIXTURE f;
    CDB_ATOM_NODE *port_b = f.ram("ram_b", {{42, "fifo", 64, 32}});
    // Differs from the small block type of the other atom, so the row shows which of the two
    // supplied the type.
    CUT_RAM_UTIL::set_block_type(port_b, CDB_RAM_BLOCK_TYPE_AUTO);
    CDB_ATOM_NODE *port_a = f.ram("ram_a", {{41, "fifo", 64, 32}});
    const int family = f.facade->get_internal_family();
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();

    KCU_LOGICAL_MEMORY_MAP records;
    // Adds to the map it is given, so calling it atom by atom shows the record between the two
    // steps. The count is asserted first because the lookup below needs the entry.
    kcu_collect_logical_memories_of_atom(records, port_b, family);
    ASSERT_EQ(records.size(), 1u);
    // With port A still empty, the size comes from port B: 64 * 32 = 2048.
    EXPECT_EQ(kcu_make_logical_memory_row(*records.at("fifo"), device),
              (std::vector<std::string>{"fifo", "RAM Blktype Auto", "RAM Mode Simple Dual Port", "None", "None", "64",
                                        "32", "2048", "None"}));
    // The same logical name finds the existing record and fills its empty port A. The type stays
    // Auto, as the first atom set it, although this atom is a small block.
    kcu_collect_logical_memories_of_atom(records, port_a, family);
    EXPECT_EQ(kcu_make_logical_memory_row(*records.at("fifo"), device),
              (std::vector<std::string>{"fifo", "RAM Blktype Auto", "RAM Mode Simple Dual Port", "64", "32", "64",
                                        "32", "2048", "None"}));

    // A family without RAM slices files every port-A terminal under the empty name.
    KCU_LOGICAL_MEMORY_MAP plain;
    // Both atoms do carry slices, but for this family they are not used: the two atoms fall
    // together into one record with no ports and size 0.
    kcu_collect_logical_memories_of_atom(plain, port_a, DEV_FAMILY_MERROW);
    kcu_collect_logical_memories_of_atom(plain, port_b, DEV_FAMILY_MERROW);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(kcu_make_logical_memory_row(*plain.at(""), device),
              (std::vector<std::string>{"", "", "", "None", "None", "None", "None", "0", "None"}));
}

TEST(KcuLogicalMemories, LutRamsCountOnlyThroughADrivingPortB)
{
    RAM_FIXTURE f;
    // Has a port B slice, but its terminal drives nothing, so "idle_mem" must not appear in the
    // table. The cell is used again below for the mode names.
    CDB_ATOM_NODE *idle = f.netlist->add_node("lut_idle", CDB_ATOM_TYPE_LUT);
    idle->set_lutram(true);
    CUT_RAM_UTIL::set_slice_info(idle->add_oterm(42), CDB_RAM_SLICE_INFO("idle_mem", 16, 4));

    CDB_ATOM_NODE *used = f.netlist->add_node("lut_used", CDB_ATOM_TYPE_LUT);
    used->set_lutram(true);
    CDB_ATOM_OTERM *out = used->add_oterm(42);
    CUT_RAM_UTIL::set_slice_info(out, CDB_RAM_SLICE_INFO("used_mem", 32, 2));
    CDB_ATOM_NODE *load = f.netlist->add_node("load", CDB_ATOM_TYPE_LUT);
    // This connection is what makes the memory count. The single port B slice of 32 by 2 then
    // fills the columns of both ports, and the size is 32 * 2 = 64.
    ASSERT_TRUE(f.netlist->connect(out, load->add_iterm()));
    CGA_FLAG_SET flags;
    flags.set(2);  // value 4: initialised from a file
    flags.set(4);  // value 16: single port
    cga_current_interface()->set_flag_set_param(used, CGA_PARAM_LUTRAM_FLAGS, flags);
    cga_current_interface()->set_text_param(used, CGA_PARAM_LUTRAM_MIF, "lut.mif");

    const ROWS expected = {
        HEADER,
        {"used_mem", "LUTRAM", "RAM Mode Single Port", "32", "2", "32", "2", "64", "lut.mif"},
    };
    EXPECT_EQ(f.table(), expected);

    // The mode flags in their order of precedence.
    struct CASE
    {
        // Bit positions, not values: bit n has the value 1 << n.
        std::vector<int> bits;
        const char *mode;
    } cases[] = {
        {{}, "RAM Mode Simple Dual Port"},
        {{3, 1}, "RAM Mode Simple Dual Port"},
        {{1, 4}, "RAM Mode ROM"},
        {{4}, "RAM Mode Single Port"},
    };
    // The pairs fix the precedence: bit 3 wins over bit 1, and bit 1 wins over bit 4. With no bit
    // set the mode is simple dual port.
    for (const CASE &c : cases)
    {
        CGA_FLAG_SET set;
        for (int bit : c.bits)
            set.set(bit);
        // Replaces the whole flag set, so no bit of the previous case is left over. The cell never
        // gets a MIF parameter, hence "None" each time.
        cga_current_interface()->set_flag_set_param(idle, CGA_PARAM_LUTRAM_FLAGS, set);
        EXPECT_EQ(kcu_get_lutram_mode_name(idle), c.mode);
        EXPECT_EQ(kcu_get_lutram_mif_name(idle), "None");
    }
}

TEST(KcuLogicalMemories, DeviceWithElement259DropsTheTypeColumn)
{
    RAM_FIXTURE f("SRN110F1517C2");
    CDB_ATOM_NODE *atom = f.ram("ram0", {{41, "mem", 128, 16}});
    CUT_RAM_UTIL::set_block_type(atom, CDB_RAM_BLOCK_TYPE_MEDIUM);
    // Passing false clears the flag that ram() had set. With no mode flag left the row says
    // "Unknown".
    CUT_RAM_UTIL::set_ram_mode(atom, 0, CDB_RAM_FLAG_SIMPLE_DUAL_PORT, false);
    const ROWS expected = {
        {"Object Name", "Mode", "Porta Depth", "Porta Width", "Portb Depth", "Portb Width", "Size", "MIF"},
        {"mem", "Unknown", "128", "16", "None", "None", "2048", "None"},
    };
    EXPECT_EQ(f.table(), expected);
    EXPECT_EQ(kcu_get_ram_block_type_name(atom), "Memory block");
    // Without a device the header keeps the Type column.
    EXPECT_EQ(kcu_make_logical_memory_header(nullptr), HEADER);

    // A block type outside the known ones is an internal error, not a default name.
    CUT_RAM_UTIL::set_block_type(atom, 7);
    EXPECT_INTERNAL_ERROR(kcu_get_ram_block_type_name(atom),
                          "CUT_RAM_UTIL::get_block_type(atom) == CDB_RAM_BLOCK_TYPE_AUTO");
}

TEST(KcuLogicalMemories, WithoutANetlistOnlyTheHeader)
{
    RAM_FIXTURE f;
    kcu_get_chip_entry(f.facade)->set_atom_netlist(nullptr);
    EXPECT_EQ(f.table(), ROWS{HEADER});
    // The netlist is still unset here, so this also shows that a null device is refused even when
    // there would be nothing to collect.
    EXPECT_INTERNAL_ERROR(kcu_collect_logical_memories(f.facade, nullptr, "x", ""), "dev_device != NULL");
}

TEST(KcuMarketingNames, ByKindThenSymbolName)
{
    // This test uses no fixture, so it removes any device left behind and creates its own. With no
    // device the name is empty, not an error.
    DMGR_UTILITY::destroy_device();
    EXPECT_EQ(kcu_get_marketing_name(DEV_ELEMENT_LE), "");
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6));
    struct CASE
    {
        int element;
        std::string name;
    } cases[] = {
        {DEV_ELEMENT_LE, "Logic cell"},                 // marketing name (kind 2)
        {DEV_ELEMENT_IO, "I/O pin"},                    // name (kind 0)
        {DEV_ELEMENT_LAB_LINE, "<name not available>"}, // neither
        {263, dsym_dev_element_to_string(263)},         // not on the device
    };
    for (const CASE &c : cases)
        EXPECT_EQ(kcu_get_marketing_name(c.element), c.name) << c.element;
    // Zero and the generic element value, 4095, are refused outright; they do not fall back to a
    // symbol name as 263 does above.
    EXPECT_INTERNAL_ERROR(kcu_get_marketing_name(0), "Invalid element 0");
    EXPECT_INTERNAL_ERROR(kcu_get_element_symbol_name(dsym_get_generic_dev_element_enum()), "Invalid element 4095");
    DMGR_UTILITY::destroy_device();
}

TEST(KcuDspSummary, RenamedForAPartition)
{
    RAM_FIXTURE f;
    f.netlist->add_node("dsp0", CDB_ATOM_TYPE_DSP);
    // Only a non-empty partition adds the suffix; the number of rows is the same either way.
    for (const auto &[partition, name] : {std::pair<std::string, std::string>{"", "Synthesis DSP Block Usage Summary"},
                                          {"core", "Synthesis DSP Block Usage Summary for Partition \"core\""}})
    {
        RDB_OBJECT *summary = kcu_collect_dsp_block_summary(f.facade, true, "Synthesis", partition);
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(summary->get_name(), name);
        EXPECT_EQ(rows_of(summary).size(), 2u);
        delete summary;
    }
    kcu_get_chip_entry(f.facade)->set_atom_netlist(nullptr);
    // Without a netlist there is no object to rename, so the result is null and there is nothing
    // to delete.
    EXPECT_EQ(kcu_collect_dsp_block_summary(f.facade, true, "Synthesis", "core"), nullptr);
}
} // namespace
