// The synthesis statistics tables of the atom netlist: WYSIWYG cells,
// register control signals with their debug table, inverted registers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "kcu_fake_fitter_env.h"
#include "kcu_reporting_sys.h"
#include "kcu_utility_sys.h"
#include "khd_root_sys.h"
#include "kvtest.h"
#include "netlistcore/netlistcore.h"
#include "partloader/partloader.h"
#include "reportstore/reportstore.h"
#include "switchreader/switchreader.h"

namespace
{
using ROWS = std::vector<std::vector<std::string>>;

// Both values go to add_iterm as input port types. The register statistics test expects a driven
// port of type 30 to count as Synchronous Clear and one of type 8 as Clock Enable.
constexpr int SYNC_CLEAR = 30;
constexpr int CLOCK_ENABLE = 8;

// A null pointer or an object that is not a table gives no rows, because the cast then yields
// null. Tests can therefore compare a table that was not found with an empty ROWS.
ROWS rows_of(const RDB_OBJECT *object)
{
    ROWS rows;
    if (const auto *table = dynamic_cast<const RDB_TABLE_OBJECT *>(object))
    {
        for (const RDB_TABLE_ROW *row : *table)
        {
            // The row is added before its cells are read, so a row without cells still counts as a
            // row.
            rows.emplace_back();
            for (const RDB_TABLE_ELEMENT *cell : *row)
                rows.back().push_back(cell->get_string());
        }
    }
    return rows;
}

// Sets up the fake fitter environment around an atom netlist that tests fill through the helpers
// below, and tears it down again. Creating and destroying it goes through global calls that take
// no handle, so two fixtures must not be alive at once. Tests add atoms first and call the panel
// functions afterwards, since the tables count what the netlist holds at that moment.
struct STATS_FIXTURE
{
    STATS_FIXTURE() : folder("Analysis & Synthesis")
    {
        // Switches are process-wide. Clearing them here and in the destructor keeps one a test
        // turns on, such as the debug panel switch, out of the next test.
        cfg_clear_all_values();
        facade = kcu_create_fake_fitter_environment("DRE25F256C8");
        netlist = kcu_get_chip_entry(facade)->get_atom_netlist();
        // A tool's revision carries its synthesis settings.
        facade->get_revision_section()->get_or_create_section(12, "");
        // The tool report's folder, under which debug panels go.
        RDB_REPORT *report = facade->get_current_rdb_report();
        report->set_current_folder(rdb_get_folder_by_name(report->get_main_folder(), "Analysis & Synthesis", true));
    }
    ~STATS_FIXTURE()
    {
        cfg_clear_all_values();
        kcu_destroy_fake_fitter_environment();
        // The framework is still reachable after the environment is destroyed, so its facade
        // pointer is reset here rather than left for the next test to find.
        frame().set_facade(nullptr);
        KHD_ROOT::get().reset();
        DMGR_UTILITY::destroy_device();
        // The member folder is destroyed after this body, hence after the reports are freed. That
        // order works because it is an object of its own, not a folder of the report.
        RDB_REPORT::free_all_reports();
    }
    static KCU_FRAMEWORK &frame() { return kcu_get_fake_fitter_env_framework(); }

    // The flag byte decides how the WYSIWYG table counts a LUT or register: 0 makes it
    // synthesis-generated, while 1 and 2 make it WYSIWYG.
    CDB_ATOM_NODE *atom(const std::string &name, int type, uint8_t flag_byte = 0)
    {
        CDB_ATOM_NODE *a = netlist->add_node(name, type);
        a->set_flag_byte(flag_byte);
        return a;
    }
    // A register with a registered output that drives a load.
    CDB_ATOM_NODE *reg(const std::string &name, bool inverted = false)
    {
        CDB_ATOM_NODE *r = atom(name, CDB_ATOM_TYPE_REGISTER);
        CDB_ATOM_OTERM *q = r->add_oterm();
        q->set_registered(true);
        q->set_flag(CDB_ATOM_OTERM::FLAG_INVERTED, inverted);
        // The load has type OTHER, so it gives the register a fan-out of 1 without adding to the
        // register totals.
        netlist->connect(q, atom(name + "_load", CDB_ATOM_TYPE_OTHER)->add_iterm());
        return r;
    }
    // The output gets no instance name, so the debug table shows it as "Unknown oterm name" unless
    // the test sets one.
    CDB_ATOM_OTERM *driver(const std::string &name)
    {
        return atom(name, CDB_ATOM_TYPE_OTHER)->add_oterm();
    }
    void drive(CDB_ATOM_OTERM *source, CDB_ATOM_NODE *reg, int port_type)
    {
        // Each call adds a new input port. A failed assertion leaves this helper but not the test
        // that called it.
        ASSERT_TRUE(netlist->connect(source, reg->add_iterm(port_type)));
    }
    void set_limit(const std::string &value)
    {
        // The limit is stored as text in option 569 of section 12. The constructor creates that
        // section, so the lookup finds it.
        facade->get_revision_section()->find_section(12, "")->set_string_option(569, value);
    }

    // The fixture does not delete these two pointers. The environment they come from has its own
    // destroy call.
    CMP_FACADE *facade = nullptr;
    CDB_ATOM_NETLIST *netlist = nullptr;
    RDB_FOLDER_OBJECT folder;
};

TEST(KcuSynStats, WysiwygCells)
{
    STATS_FIXTURE f;
    f.atom("lut_w", CDB_ATOM_TYPE_LUT, 1);
    f.atom("lut_s", CDB_ATOM_TYPE_LUT);
    f.atom("reg_w", CDB_ATOM_TYPE_REGISTER, 2);
    // Bit 41 takes the register out of the counts: its flag byte of 1 would otherwise raise the
    // WYSIWYG registers from 1 to 2.
    f.atom("reg_excluded", CDB_ATOM_TYPE_REGISTER, 1)->set_bit(41);
    // A DSP is counted in no row, even with its flags set. The two WYSIWYG cells are lut_w and
    // reg_w, and the one generated cell is lut_s.
    f.atom("dsp", CDB_ATOM_TYPE_DSP, 3);
    kcu_add_syn_general_info_tables(&f.frame(), &f.folder);
    RDB_OBJECT *table = f.folder.find_object(RDB_SYNTH_WYSIWYG_CELLS);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_creator_module(), f.frame().get_dbg_name());
    const ROWS expected = {
        {"Stat", "Value"},
        {"Number of WYSIWYG cells", "2"},
        {"Number of synthesis-generated cells", "1"},
        {"Number of WYSIWYG LUTs", "1"},
        {"Number of synthesis-generated LUTs", "1"},
        {"Number of WYSIWYG registers", "1"},
        {"Number of synthesis-generated registers", "0"},
        {"Number of cells with combinational logic only", "2"},
        {"Number of cells with registers only", "1"},
        {"Number of cells with combinational logic and registers", "0"},
    };
    EXPECT_EQ(rows_of(table), expected);
    // The folder keeps the table made first.
    kcu_add_wysiwyg_cells_panel(&f.frame(), &f.folder);
    // A count of 1 also shows that the general call put no other object into this folder.
    EXPECT_EQ(f.folder.get_objects().size(), 1u);
}

TEST(KcuSynStats, RegisterControlSignalsAndTheirDebugRows)
{
    STATS_FIXTURE f;
    CDB_ATOM_OTERM *clear = f.driver("clear");
    CDB_ATOM_OTERM *enable = f.driver("enable");
    HDB_INSTANCE_NAME *enable_name = f.facade->get_revision_section()->get_root()->create_child("enable");
    enable->set_instance_name(enable_name);
    CDB_ATOM_NODE *a = f.reg("a");
    CDB_ATOM_NODE *b = f.reg("b");
    f.drive(clear, a, SYNC_CLEAR);
    f.drive(enable, a, CLOCK_ENABLE);
    f.drive(enable, b, CLOCK_ENABLE);
    // A control port without a driver is not used.
    b->add_iterm(27);
    // The switch has to be on before the tables are made, since the debug table is built during
    // that same call.
    cfg_set_on("kcu_show_debug_synth_rpt_panels");

    kcu_add_syn_register_stats_tables(&f.frame(), &f.folder);
    const ROWS expected = {
        {"Stat", "Value"},
        {"Total Registers", "2"},
        {"Number of registers using Synchronous Clear", "1"},
        {"Number of registers using Synchronous Load", "0"},
        {"Number of registers using Asynchronous Clear", "0"},
        {"Number of registers using Asynchronous Load", "0"},
        {"Number of registers using Clock Enable", "2"},
        {"Number of registers using Preset", "0"},
    };
    // Without a synthesis partition the name ends with a blank.
    EXPECT_EQ(rows_of(f.folder.find_object("Synth General Register Stats ")), expected);

    RDB_REPORT *report = f.facade->get_current_rdb_report();
    // The debug table is looked up from the report's main folder, not in f.folder, because it goes
    // under the report's current folder, which the constructor set.
    const RDB_OBJECT *debug = report->get_main_folder()->find_object_by_path(
        "Analysis & Synthesis/Analysis & Synthesis Synth Optimization Results/Synth Register Stats/"
        "Debug Register Statistics");
    // Rows go by driving output and signal type: enable feeds a and b, which makes 2, and clear
    // feeds a alone, which makes 1.
    const ROWS debug_rows = {
        {"Full Oterm Name", "Register Control Signal Type", "Number of Registers Fed"},
        {"Unknown oterm name", "Synchronous Clear", "1"},
        {enable_name->get_short_hpath(), "Clock Enable", "2"},
    };
    EXPECT_EQ(rows_of(debug), debug_rows);

    // With a synthesis partition the name says which.
    RDB_FOLDER_OBJECT other("other");
    // The netlist is unchanged, so the same rows are expected and just the table's name differs.
    f.facade->set_kis_current_partition("top");
    cfg_clear_value("kcu_show_debug_synth_rpt_panels");
    kcu_add_register_statistics_panel(&f.frame(), &other);
    EXPECT_EQ(rows_of(other.find_object("Synth General Register Stats for Partition \"top\"")), expected);
}

TEST(KcuSynStats, InvertedRegistersUpToTheLimit)
{
    STATS_FIXTURE f;
    for (int i = 0; i < 5; ++i)
        f.reg("inv" + std::to_string(i), true);
    // This register is not inverted, so it is neither listed nor part of the total of 5.
    f.reg("plain");
    const std::string footer = "* Table truncated at 3 items. To change the number of inverted registers reported, "
                               "set the \"Number of Inverted Registers Reported\" option under "
                               "Assignments->Settings->Compiler Settings->Advanced Settings (Synthesis)";
    struct CASE
    {
        const char *limit; // null: the option's default
        ROWS rows;
        std::string footer;
    } cases[] = {
        {"3",
         {{"Inverted Register", "Fan out"},
          {"inv0", "1"},
          {"inv1", "1"},
          {"inv2", "1"},
          {"Total number of inverted registers = 5*"}},
         footer},
        {nullptr,
         {{"Inverted Register", "Fan out"},
          {"inv0", "1"},
          {"inv1", "1"},
          {"inv2", "1"},
          {"inv3", "1"},
          {"inv4", "1"},
          {"Total number of inverted registers = 5"}},
         ""},
        {"0", {}, ""},  // the table is taken out again
        {"-4", {}, ""}, // a negative limit lists none
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.limit ? c.limit : "default");
        // A fresh folder keeps a table made for one case from being found in the next.
        RDB_FOLDER_OBJECT folder("f");
        // The cases share one revision, so the default case must remove the option that the first
        // case set to 3. The default is 100, above the 5 registers, so all are listed without
        // asterisk or footer.
        if (c.limit != nullptr)
            f.set_limit(c.limit);
        else
            f.facade->get_revision_section()->find_section(12, "")->remove_option(569);
        kcu_add_inverted_registers_panel(&f.frame(), &folder);
        const RDB_OBJECT *table = folder.find_object(RDB_SYNTH_INV_REGISTER_STATS);
        EXPECT_EQ(rows_of(table), c.rows);
        // The limits 0 and -4 leave no table, so there is no footer to read.
        if (table != nullptr)
        {
            EXPECT_EQ(table->get_footer(), c.footer);
        }
    }
}

TEST(KcuSynStats, WithoutANetlistNoTablesStay)
{
    STATS_FIXTURE f;
    // The register is inverted so that the inverted table would have a row to show if the netlist
    // were there.
    f.reg("r", true);
    kcu_get_chip_entry(f.facade)->set_atom_netlist(nullptr);
    kcu_add_syn_general_info_tables(&f.frame(), &f.folder);
    kcu_add_syn_register_stats_tables(&f.frame(), &f.folder);
    EXPECT_TRUE(f.folder.get_objects().empty());

    // No inverted register: the table goes too.
    kcu_get_chip_entry(f.facade)->set_atom_netlist(f.netlist);
    RDB_FOLDER_OBJECT folder("g");
    // The first output is the one reg() made. Clearing its flag leaves a netlist with a register
    // but no inverted one.
    f.netlist->find_atom("r")->oterms()[0]->set_flag(CDB_ATOM_OTERM::FLAG_INVERTED, false);
    kcu_add_inverted_registers_panel(&f.frame(), &folder);
    EXPECT_EQ(folder.find_object(RDB_SYNTH_INV_REGISTER_STATS), nullptr);
}

TEST(KcuSynStats, PortsInUse)
{
    STATS_FIXTURE f;
    CDB_ATOM_NODE *reg = f.reg("r");
    CDB_ATOM_NODE *idle = f.reg("idle");
    idle->add_iterm(SYNC_CLEAR);
    // The idle register's other output does drive a load, so asking for type 5 shows that the port
    // type decides, not the atom as a whole.
    idle->add_oterm(5);
    f.drive(f.driver("d"), reg, SYNC_CLEAR);
    struct CASE
    {
        const CDB_ATOM_NODE *atom;
        bool input;
        int port_type;
        bool used;
    } cases[] = {
        {reg, true, SYNC_CLEAR, true},    // connected
        {idle, true, SYNC_CLEAR, false},  // present, not connected
        {reg, true, CLOCK_ENABLE, false}, // no such port
        {reg, false, 0, true},            // drives its load
        {idle, false, 5, false},          // drives nothing
    };
    for (const CASE &c : cases)
    {
        const bool used =
            c.input ? kcu_input_port_is_used(c.atom, c.port_type) : kcu_output_port_is_used(c.atom, c.port_type);
        EXPECT_EQ(used, c.used) << c.atom->get_name() << " " << c.port_type;
    }
    EXPECT_INTERNAL_ERROR(kcu_add_wysiwyg_cells_panel(nullptr, &f.folder), "facade != NULL");
    // A revision without synthesis settings is a tool's own fault.
    RDB_FOLDER_OBJECT folder("g");
    HDB_SECTION *synthesis = f.facade->get_revision_section()->find_section(12, "");
    synthesis->remove_option(569);
    // With the option removed but its section still there, the lookup falls back to the default.
    EXPECT_EQ(HDB_DERIVED_OPTION<>::get_single_option(synthesis, 569, true)->get_string_value(), "100");
}
} // namespace
