/*
 * Exercises the report side of the atom utilities: resource counts, clock buffer and wire LUT
 * tests, the text dump of a netlist, and the DSP, assignment and entity tables. The DSP and entity
 * tests hang a netlist on a chip entry, attach that entry to a name space and point a facade at
 * the name space; CUT_RPT_UTILITY finds the netlist by that path. Once the entries are detached,
 * asking for a table gives null. Family availability and device element counts are shared state,
 * so the tests that set them put them back.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "kvtest.h"

#include "atomutils/atomutils.h"
#include "atomutils/atomutils_report.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "kvfacade.h"
#include "reportstore/rdb_table.h"

namespace
{
// Row 0 holds the column headings in the tables below, so data starts at index 1.
std::vector<std::string> row_texts(const RDB_TABLE_OBJECT &table, int index)
{
    std::vector<std::string> texts;
    for (const RDB_TABLE_ELEMENT *e : *table.get_row(index))
        texts.push_back(e->get_string());
    return texts;
}
} // namespace

TEST(AtomUtilsReport, CounterCountsElementsOfAtomTypes)
{
    CDB_ATOM_NETLIST netlist;
    netlist.add_node("l1", CDB_ATOM_TYPE_LUT);
    netlist.add_node("l2", CDB_ATOM_TYPE_LUT);
    netlist.add_node("p", CDB_ATOM_TYPE_IO_PAD);
    netlist.add_node("r", CDB_ATOM_TYPE_REGISTER);
    CUT_ATOM_COUNTER counter;
    // The two LUTs count as logic elements while the register adds nothing to that element.
    counter.count_used_resources(netlist);
    EXPECT_EQ(counter.get_count_of(DEV_ELEMENT_LE), 2);
    EXPECT_EQ(counter.get_count_of(DEV_ELEMENT_IO), 1);
    EXPECT_EQ(counter.get_count_of(DEV_ELEMENT_RAM_BLOCK), 0);
    // A count can also be set directly, for an element that no atom here supplied.
    counter.set_count_of(338, 4);
    EXPECT_EQ(counter.get_count_of(338), 4);
}

TEST(AtomUtilsReport, ClockSelectRouterWiresAndIoUtility)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *buffer = netlist.add_node("b", CDB_ATOM_TYPE_GLOBAL_BUFFER);
    EXPECT_TRUE(buffer->is_clkbuf());
    EXPECT_FALSE(CUT_CLKBUF_UTIL::does_clkbuf_use_clkselect(buffer));
    buffer->set_bit(CUT_ATOM_BIT_CLKBUF_USES_CLKSELECT);
    EXPECT_TRUE(CUT_CLKBUF_UTIL::does_clkbuf_use_clkselect(buffer));

    CDB_ATOM_NODE *lut = netlist.add_node("w", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *pad = netlist.add_node("p", CDB_ATOM_TYPE_IO_PAD);
    EXPECT_TRUE(pad->is_pin());
    netlist.connect(pad->add_oterm(), lut->add_iterm());
    lut->set_bit(CDB_ATOM_BIT_WIRE_LUT);
    // The wire LUT bit alone does not make a router-created wire; the second bit is needed.
    EXPECT_FALSE(CUT_LCELL_UTIL::atom_is_router_created_wire(lut));
    lut->set_bit(CUT_ATOM_BIT_ROUTER_CREATED_WIRE);
    EXPECT_TRUE(CUT_LCELL_UTIL::atom_is_router_created_wire(lut));
    EXPECT_FALSE(CUT_LCELL_UTIL::atom_is_router_created_wire(pad));

    const auto family = static_cast<DEV_FAMILY_ENUM>(6);
    EXPECT_FALSE(CUT_ATOM_IO::is_available(family));
    CUT_ATOM_IO::set_available(family, true);
    CUT_ATOM_IO *io = CUT_ATOM_IO::create_util(nullptr, family, 0);
    EXPECT_EQ(io->get_family(), family);
    // A utility from create_util is given back through destroy_util rather than deleted.
    CUT_ATOM_IO::destroy_util(io);
    CUT_ATOM_IO::set_available(family, false);
}

TEST(AtomUtilsReport, DumperWritesTheNetlistAndRefusesEscapingPaths)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *pad = netlist.add_node("pad", CDB_ATOM_TYPE_IO_PAD);
    CDB_ATOM_NODE *lut = netlist.add_node("lut", CDB_ATOM_TYPE_LUT);
    netlist.connect(pad->add_oterm(), lut->add_iterm());
    lut->add_iterm();
    CDB_CHIP_DB_ENTRY chip;
    chip.set_atom_netlist(&netlist);
    const kvtest::TEMP_DIR base;
    const auto dir = base.path() / "dump";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "top.rpt_dump").string();
    ASSERT_TRUE(CUT_ATOM_DUMPER(&chip).dump_current_atom_netlist(path, true));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // An atom line holds index, type number and name; each input follows with its own number and
    // its source, or - when it is unconnected.
    EXPECT_EQ(text.str(), "0 29 pad\n1 202 lut\n  in 0 <- 0\n  in 1 <- -\n");
    // A .. component is refused, and the folder listing below shows that no file was written
    // outside dump.
    EXPECT_FALSE(CUT_ATOM_DUMPER(&chip).dump_current_atom_netlist((dir / ".." / "x.rpt_dump").string(), true));
    EXPECT_FALSE(CUT_ATOM_DUMPER(nullptr).dump_current_atom_netlist(path, true));
    EXPECT_EQ(kvtest::folder_entries(base.path()), std::vector<std::string>{"dump"});
}

TEST(AtomUtilsReport, DumperNamesWithDotsAndFailedWrites)
{
    CDB_ATOM_NETLIST netlist;
    netlist.add_node("pad", CDB_ATOM_TYPE_IO_PAD);
    kvtest::TEMP_DIR dir;
    // A dumper without a chip entry still works here, as the netlist is passed in;
    // dump_current_atom_netlist needs the entry.
    const CUT_ATOM_DUMPER dumper(nullptr);
    // Names made from revisions keep their dots; only a ".." component climbs.
    for (const std::string name : {"rev.dump", "rev.v2.dump", "..x.dump", "a b.dump"})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(dumper.dump_atom_netlist((dir.path() / name).string(), netlist, false));
        EXPECT_EQ(kvtest::read_file(dir.path() / name), "0 29 pad\n");
    }
    EXPECT_EQ(kvtest::folder_entries(dir.path()),
              (std::vector<std::string>{"..x.dump", "a b.dump", "rev.dump", "rev.v2.dump"}));
    // Refused although the path would end up inside the folder: the component itself decides, not
    // the target.
    EXPECT_FALSE(dumper.dump_atom_netlist((dir.path() / "sub" / ".." / "x.dump").string(), netlist, false));

    kvtest::write_file(dir.path() / "rev.dump", "old\n");
    {
        // The 9 bytes of the dump exceed the limit of 2, so the write fails. The old content must
        // survive and no partial file may remain, as checked below; the inner scope ends the limit
        // before those checks.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(2);
        EXPECT_FALSE(dumper.dump_atom_netlist((dir.path() / "rev.dump").string(), netlist, false));
    }
    // A file where the folder should be.
    EXPECT_FALSE(dumper.dump_atom_netlist((dir.path() / "rev.dump" / "x.dump").string(), netlist, false));
    EXPECT_EQ(kvtest::read_file(dir.path() / "rev.dump"), "old\n");
    EXPECT_EQ(kvtest::folder_entries(dir.path()),
              (std::vector<std::string>{"..x.dump", "a b.dump", "rev.dump", "rev.v2.dump"}));
}

TEST(AtomUtilsReport, DspTablesAndAssignmentsFromTheFacadeDesign)
{
    auto section = HDB_NAMESPACE::create("top", "");
    CDB_ATOM_NETLIST netlist;
    netlist.add_node("mult_a", CDB_ATOM_TYPE_DSP);
    netlist.add_node("mult_b", CDB_ATOM_TYPE_DSP)->set_bit(CUT_ATOM_BIT_DSP_FLOATING_POINT);
    CDB_CHIP_DB_ENTRY chip;
    chip.set_atom_netlist(&netlist);
    // The utility reaches the netlist through facade, name space and chip entry, so all must be
    // set up before the tables are asked for.
    CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
    TEST_CMP_FACADE_BASE facade;
    facade.set_action_pt_instance(section.get());
    CUT_RPT_UTILITY utility(&facade);
    // The caller owns the returned table, hence the unique_ptr.
    std::unique_ptr<RDB_TABLE_OBJECT> summary(
        dynamic_cast<RDB_TABLE_OBJECT *>(utility.collect_dsp_block_summary("Fitter", false)));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->get_name(), "Fitter DSP Block Usage Summary");
    EXPECT_EQ(row_texts(*summary, 1), (std::vector<std::string>{"DSP Blocks", "2"}));
    // Only the atom with the floating-point bit is listed: the header and mult_b make two rows.
    std::unique_ptr<RDB_TABLE_OBJECT> fp(dynamic_cast<RDB_TABLE_OBJECT *>(utility.collect_fp_dsp_block_detail()));
    ASSERT_EQ(fp->get_number_of_rows(), 2);
    EXPECT_EQ(row_texts(*fp, 1), std::vector<std::string>{"mult_b"});
    CDB_CMP_ENTRY::detach_db_entries(section.get());
    EXPECT_EQ(CUT_RPT_UTILITY(&facade).collect_dsp_block_detail(), nullptr);

    CUT_RPT_UTILITY::set_dev_elements_available(DEV_ELEMENT_LE, 10);
    EXPECT_EQ(CUT_RPT_UTILITY::get_dev_elements_available(DEV_ELEMENT_LE), 10);
    // The counts are static and would carry over into other tests.
    CUT_RPT_UTILITY::clear_available_counts();
    EXPECT_EQ(CUT_RPT_UTILITY::get_user_hssi_channels_available(DEV_ELEMENT_LE), 0);
}

TEST(AtomUtilsReport, AssignmentTableListsTheNameSpacesOptions)
{
    auto ns = HDB_NAMESPACE::create("top", "");
    HDB_INSTANCE_NAME *child = ns->create_instance_name_from_path("top|u1", ns->get_root(), true);
    ASSERT_NE(child, nullptr);
    child->set_string_option(1810, "part_u1", HDB_ASSIGNMENT_ORIGIN::OTHER, "PARTITION");
    // Set without a name, so the table shows the number 1821 in its place and true as "on".
    child->set_bool_option(1821, true);
    RDB_TABLE_OBJECT table("Partition");
    CUT_RPT_ASSIGNMENT::set_table_header(&table);
    CUT_RPT_ASSIGNMENT::set_table_contents(&table, *ns);
    ASSERT_EQ(table.get_number_of_rows(), 3);
    EXPECT_EQ(row_texts(table, 0), (std::vector<std::string>{"Assignment", "Value", "To"}));
    EXPECT_EQ(row_texts(table, 1), (std::vector<std::string>{"PARTITION", "part_u1", "top|u1"}));
    EXPECT_EQ(row_texts(table, 2), (std::vector<std::string>{"1821", "on", "top|u1"}));
}

TEST(AtomUtilsReport, SynthesisEntityUtilizationTables)
{
    auto section = HDB_NAMESPACE::create("top", "");
    CDB_ATOM_NETLIST netlist;
    // The part before the bar names the entity: two LUTs and one register fall to u1. reg_top has
    // no bar and is counted in the row "|", and the DSP atom adds to none of the columns.
    netlist.add_node("u1|lut_a", CDB_ATOM_TYPE_LUT);
    netlist.add_node("u1|lut_b", CDB_ATOM_TYPE_LUT);
    netlist.add_node("u1|reg", CDB_ATOM_TYPE_REGISTER);
    netlist.add_node("reg_top", CDB_ATOM_TYPE_FF);
    netlist.add_node("other", CDB_ATOM_TYPE_DSP);
    CDB_CHIP_DB_ENTRY chip;
    chip.set_atom_netlist(&netlist);
    CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
    TEST_CMP_FACADE_BASE facade;
    facade.set_action_pt_instance(section.get());
    CUT_RPT_UTILITY utility(&facade);
    RDB_FOLDER_OBJECT folder("Syn");
    // The folder keeps the table, so unlike the DSP tables it is not wrapped in a unique_ptr.
    RDB_TABLE_OBJECT *table = utility.create_synthesis_entity_utilization_table(&folder, nullptr, true, false);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_name(), "Syn Entity Resource Utilization");
    EXPECT_EQ(folder.get_objects().back(), table);
    EXPECT_EQ(row_texts(*table, 0), (std::vector<std::string>{"Compilation Hierarchy Node", "LUTs", "Registers", "Pins"}));
    EXPECT_EQ(row_texts(*table, 1), (std::vector<std::string>{"u1", "2", "1", "0"}));
    EXPECT_EQ(row_texts(*table, 2), (std::vector<std::string>{"|", "0", "1", "0"}));
    // One table of a name per folder.
    EXPECT_EQ(utility.create_synthesis_entity_utilization_table(&folder, nullptr, true, false), nullptr);
    // The partition name is part of the title, so this table does not clash with the first one.
    RDB_TABLE_OBJECT *preserved = utility.create_preserved_synthesis_entity_utilization_table(&folder, "p", true);
    ASSERT_NE(preserved, nullptr);
    EXPECT_EQ(preserved->get_name(), "Syn Entity Resource Utilization for Partition \"p\"");
    CDB_CMP_ENTRY::detach_db_entries(section.get());
    RDB_FOLDER_OBJECT empty("E");
    // With the entries detached there is no netlist to report; the call gives null and leaves the
    // folder empty.
    EXPECT_EQ(utility.create_synthesis_entity_utilization_table(&empty, nullptr, true, false), nullptr);
    EXPECT_TRUE(empty.get_objects().empty());
}
