/*
 * Checks the texts that the pin report tables show for fan-out, electrical settings, output
 * enables, terminations and delay chains. The tests wire pins and atoms together in a
 * PIN_TABLE_FIXTURE, put settings on them, and then ask either an rpt_ function for one cell or a
 * collector method for a whole table. Settings sit partly on the atoms and partly in the current
 * interface, while flags and families belong to the fixture. They last from one check to the next,
 * so the order of steps within a test matters: many checks change one thing and ask the same
 * question again.
 */
#include <functional>

#include "celltext/celltext.h"
#include "netlistcore/netlistcore_regs.h"
#include "partnames/partnames_io.h"
#include "rpt_pin_fixture.h"

namespace
{
using STRINGS = std::vector<std::string>;

// The value goes to the current interface, with the atom as its key, and not through a call on the
// atom. That is why a test can later make the interface forget an atom while its connections stay.
void set_enum(CDB_ATOM_NODE *atom, int datum, int value) { cga_current_interface()->set_enum_data(atom, datum, value); }

// An atom with one input of the port and one output of the port.
CDB_ATOM_NODE *pass_through(PIN_TABLE_FIXTURE &f, const std::string &name, int type, int in_port, int out_port)
{
    // No terminal counts are passed here, so the two terminals added next are the ones callers get
    // back from get_first_valid_iterm and get_first_valid_oterm.
    CDB_ATOM_NODE *atom = f.atom(name, type);
    atom->add_iterm(in_port);
    atom->add_oterm(out_port);
    return atom;
}
} // namespace

TEST(RptPinCells, CellsOfOnePin)
{
    // One row of the table: the lambda builds its own pins and returns the cell text, or several
    // cell texts joined together. An expected "100" is therefore the three cells "1", "0" and "0",
    // not one hundred.
    struct CASE
    {
        const char *what;
        std::function<std::string(PIN_TABLE_FIXTURE &, const CUT_ATOM_IO *)> cell;
        const char *expected;
    };
    const CASE cases[] = {
        {"flagged input buffer",
         [](PIN_TABLE_FIXTURE &f, const CUT_ATOM_IO *) {
             kvfixtures::IO_PIN p = f.pin("p", CDB_PORT_DIRECTION_INPUT);
             kvfixtures::IO_PIN n = f.pin("n", CDB_PORT_DIRECTION_INPUT);
             // n's pad is wired into p's input buffer and then cut off from its own. The LUT still
             // counts for p alone, which gives "1" for p and "0" twice for n.
             f.nl->connect(n.pad->get_preferred_oterm(), p.ibuf->add_iterm(CDB_PORT_PAD_IN));
             f.nl->disconnect(n.ibuf->get_input_term_by_type(CDB_PORT_PAD_IN));
             CDB_ATOM_NODE *lut = f.atom("lut", CDB_ATOM_TYPE_LUT, 1, 1);
             f.nl->connect(p.core_in(), lut->get_first_valid_iterm());
             return rpt_pin_combinational_fanout(p.pad) + rpt_pin_combinational_fanout(n.pad) +
                    rpt_pin_registered_fanout(n.pad);
         },
         "100"},
        {"a LUT behind two DQS enables counts twice, registers never",
         [](PIN_TABLE_FIXTURE &f, const CUT_ATOM_IO *) {
             kvfixtures::IO_PIN p = f.pin("p", CDB_PORT_DIRECTION_INPUT);
             CDB_ATOM_NODE *lut = f.atom("lut", CDB_ATOM_TYPE_LUT, 2, 1);
             CDB_ATOM_NODE *reg = f.atom("reg", CDB_ATOM_TYPE_REGISTER, 1, 1);
             for (const char *name : {"dqs_a", "dqs_b"})
             {
                 CDB_ATOM_NODE *dqs = pass_through(f, name, CDB_ATOM_TYPE_DQS_ENABLE, 0, 0);
                 f.nl->connect(p.core_in(), dqs->get_first_valid_iterm());
                 // Each DQS enable feeds its own new input of the same LUT. The count goes by the
                 // ways the LUT is reached, not by distinct atoms, so the result is 2, and the
                 // register wired straight to the pin adds nothing.
                 f.nl->connect(dqs->get_first_valid_oterm(), lut->add_iterm());
             }
             f.nl->connect(p.core_in(), reg->get_first_valid_iterm());
             return rpt_pin_combinational_fanout(p.pad);
         },
         "2"},
        {"registered fan-out of the input register",
         [](PIN_TABLE_FIXTURE &f, const CUT_ATOM_IO *) {
             kvfixtures::IO_PIN p = f.pin("p", CDB_PORT_DIRECTION_INPUT);
             CDB_ATOM_NODE *reg = pass_through(f, "reg", CDB_ATOM_TYPE_IO_REGISTER, CDB_PORT_DATA_IN, 3);
             f.nl->connect(p.core_in(), reg->get_first_valid_iterm());
             // Both LUTs sit behind the register's output, so they count as registered fan-out.
             // The combinational count ends at the register, which gives "2" followed by "0".
             for (const char *name : {"a", "b"})
                 f.nl->connect(reg->get_first_valid_oterm(), f.atom(name, CDB_ATOM_TYPE_LUT)->add_iterm());
             return rpt_pin_registered_fanout(p.pad) + rpt_pin_combinational_fanout(p.pad);
         },
         "20"},
        {"series termination hides the current strength",
         [](PIN_TABLE_FIXTURE &f, const CUT_ATOM_IO *io) {
             kvfixtures::IO_PIN p = f.pin("p", CDB_PORT_DIRECTION_OUTPUT, -1, 17);
             set_enum(p.obuf, CGA_ENUM_DATUM_OCT, DEV_OCT_IMPEDANCE_MATCHING_SERIES_25);
             return rpt_pin_current_strength(p.pad, io);
         },
         "None"},
        {"PCI standard",
         [](PIN_TABLE_FIXTURE &f, const CUT_ATOM_IO *io) {
             return rpt_pin_current_strength(f.pin("p", CDB_PORT_DIRECTION_OUTPUT, -1, 16).pad, io);
         },
         "PCI Compliant"},
        {"current strength of a standard 18 buffer",
         [](PIN_TABLE_FIXTURE &f, const CUT_ATOM_IO *io) {
             kvfixtures::IO_PIN p = f.pin("p", CDB_PORT_DIRECTION_OUTPUT, -1, 18);
             set_enum(p.obuf, CGA_ENUM_DATUM_CURRENT_STRENGTH, DEV_CURRENT_STRENGTH_12MA);
             return rpt_pin_current_strength(p.pad, io);
         },
         "12mA"},
        {"no load anywhere",
         [](PIN_TABLE_FIXTURE &f, const CUT_ATOM_IO *) {
             return rpt_pin_output_load(f.pin("p", CDB_PORT_DIRECTION_OUTPUT).pad);
         },
         "Unspecified"},
        {"load of the standard's default, then of the analysis",
         [](PIN_TABLE_FIXTURE &f, const CUT_ATOM_IO *) {
             kvfixtures::IO_PIN p = f.pin("p", CDB_PORT_DIRECTION_OUTPUT);
             f.device->get_pad_info()->add_io_standard_desc(1).set_int_data(23, 10);
             const std::string from_standard = rpt_pin_output_load(p.pad);
             // A stored load of 0 is a real value: it replaces the standard's 10 and reads "0 pF".
             // "Unspecified" is kept for a pin where no load is found at all, as in the case
             // above.
             cga_current_interface()->set_uint_data(p.pad, CGA_UINT_DATA_OUTPUT_LOAD, 0);
             return from_standard + "/" + rpt_pin_output_load(p.pad);
         },
         "10 pF/0 pF"},
        {"slew of the output buffer wins for a bidirectional pin",
         [](PIN_TABLE_FIXTURE &f, const CUT_ATOM_IO *) {
             kvfixtures::IO_PIN p = f.pin("p", CDB_PORT_DIRECTION_BIDIR);
             cga_current_interface()->set_uint_data(p.obuf, CGA_UINT_DATA_SLEW_RATE, 2);
             const std::string before = rpt_pin_slew_rate(p.pad);
             cga_current_interface()->set_uint_data(p.ibuf, CGA_UINT_DATA_SLEW_RATE, 1);
             // The second text comes from a new input pin with no slew rate stored, which reads
             // "No" and not a number.
             return before + rpt_pin_slew_rate(f.pin("i", CDB_PORT_DIRECTION_INPUT).pad);
         },
         "2No"},
        {"settings of a pin that is its own buffer",
         [](PIN_TABLE_FIXTURE &f, const CUT_ATOM_IO *io) {
             // There are no separate buffer atoms here, so the named settings and the pull-up
             // value are all read from the pin atom. The six cells are slew "Yes", turbo "Yes",
             // PCI "No", pull-up "On", bypass "No" and tri primitive "No".
             CDB_ATOM_NODE *pin = f.atom("own", CDB_ATOM_TYPE_PIN, 1, 1);
             CDB_ATOM_NETLIST::set_direction(*pin, CDB_PORT_DIRECTION_OUTPUT);
             pin->set_pin_setting("slow_slew", true);
             pin->set_pin_setting("turbo", true);
             set_enum(pin, CGA_ENUM_DATUM_WEAK_PULL_UP, 1);
             return rpt_pin_slew_rate(pin) + rpt_pin_turbo_bit(pin) + rpt_pin_pci_io(pin) +
                    rpt_pin_weak_pull_up(pin, io) + rpt_pin_io_bypass_out(pin) + rpt_pin_tri_primitive(pin);
         },
         "YesYesNoOnNoNo"},
        {"output register: a phase alignment behind the buffer, not plain logic",
         [](PIN_TABLE_FIXTURE &f, const CUT_ATOM_IO *io) {
             kvfixtures::IO_PIN p = f.pin("p", CDB_PORT_DIRECTION_OUTPUT);
             CDB_ATOM_NODE *lut = pass_through(f, "lut", CDB_ATOM_TYPE_LUT, 0, 3);
             CDB_ATOM_NODE *opa = pass_through(f, "opa", CDB_ATOM_TYPE_OUTPUT_PHASE_ALIGNMENT, 0, 3);
             // The same data input is driven first by the LUT and then by the phase alignment
             // atom. Only the second driver counts as an output register, so the text goes from
             // "No" to "Yes".
             f.nl->connect(lut->get_first_valid_oterm(), p.data_out());
             const std::string before = rpt_pin_output_register(p.pad, io);
             f.nl->connect(opa->get_first_valid_oterm(), p.data_out());
             return before + rpt_pin_output_register(p.pad, io);
         },
         "NoYes"},
        {"duty cycle of an output pad",
         [](PIN_TABLE_FIXTURE &f, const CUT_ATOM_IO *io) {
             kvfixtures::IO_PIN p = f.pin("p", CDB_PORT_DIRECTION_OUTPUT);
             set_enum(p.obuf, CGA_ENUM_DATUM_OUTPUT_DUTY_CYCLE, DEV_OUTPUT_DUTY_CYCLE_AUTO);
             // The delay reads "0" when none was set, and an input pad gives an empty control
             // text, which is why the expected string ends in a slash.
             return rpt_pin_duty_cycle_control(p.pad, io) + "/" + rpt_pin_duty_cycle_delay(p.pad, io) + "/" +
                    rpt_pin_duty_cycle_control(f.pin("i", CDB_PORT_DIRECTION_INPUT).pad, io);
         },
         "Auto/0/"},
        {"bank of an unplaced and of a placed pin",
         [](PIN_TABLE_FIXTURE &f, const CUT_ATOM_IO *) {
             const DEV_PAD_INFO *pads = f.device->get_pad_info();
             // Only the second pin is given a pad position, 4, which lies in bank 1A. The first
             // has none and so no bank.
             return rpt_pin_io_bank_name(pads, f.pin("u", CDB_PORT_DIRECTION_INPUT).pad) + "/" +
                    rpt_pin_io_bank_name(pads, f.pin("p", CDB_PORT_DIRECTION_INPUT, 4).pad);
         },
         "None/1A"},
    };
    for (const CASE &c : cases)
    {
        // All cases share one EXPECT_EQ, so the trace is what tells which of them failed.
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case lets the lambdas reuse names such as "p" and "lut" and
        // keeps settings from leaking into the next case.
        PIN_TABLE_FIXTURE f;
        auto io = f.util();
        EXPECT_EQ(c.cell(f, io.get()), c.expected);
    }
}

TEST(RptPinCells, CombinationalFanoutEndsOnALoopOfPassThroughAtoms)
{
    PIN_TABLE_FIXTURE f;
    kvfixtures::IO_PIN p = f.pin("p", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *a = pass_through(f, "dqs_a", CDB_ATOM_TYPE_DQS_ENABLE, 0, 0);
    CDB_ATOM_NODE *clk = pass_through(f, "clkbuf", CDB_ATOM_TYPE_GLOBAL_BUFFER, 0, 0);
    // The LUT "other" hangs on this output of type 378, which the walk must not follow. If it did,
    // the result would be 2.
    CDB_ATOM_OTERM *skipped = clk->add_oterm(378);
    f.nl->connect(p.core_in(), a->get_first_valid_iterm());
    f.nl->connect(a->get_first_valid_oterm(), clk->get_first_valid_iterm());
    // This closes the loop from dqs_a to clkbuf and back to dqs_a. A walk that simply followed
    // every load would never end, and the LUT behind the loop must still be counted once.
    f.nl->connect(clk->get_first_valid_oterm(), a->add_iterm());
    f.nl->connect(clk->get_first_valid_oterm(), f.atom("lut", CDB_ATOM_TYPE_LUT)->add_iterm());
    f.nl->connect(skipped, f.atom("other", CDB_ATOM_TYPE_LUT)->add_iterm());
    EXPECT_EQ(rpt_pin_combinational_fanout(p.pad), "1");
}

TEST(RptPinCells, OutputEnableSourceAndGroup)
{
    PIN_TABLE_FIXTURE f;
    kvfixtures::IO_PIN out = f.pin("out", CDB_PORT_DIRECTION_OUTPUT);
    kvfixtures::IO_PIN io = f.pin("io", CDB_PORT_DIRECTION_BIDIR);
    kvfixtures::IO_PIN in = f.pin("in", CDB_PORT_DIRECTION_INPUT);
    // One LUT drives both enables, so any difference between the texts of "out" and "io" comes
    // from the pins and their settings, not from the driver.
    CDB_ATOM_NODE *ctrl = f.atom("ctrl", CDB_ATOM_TYPE_LUT, 0, 1);
    f.nl->connect(ctrl->get_first_valid_oterm(), out.oe());
    f.nl->connect(ctrl->get_first_valid_oterm(), io.oe());
    std::unique_ptr<RPT_COLLECTOR> c = f.collector();
    auto texts = [&c](const kvfixtures::IO_PIN &pin) {
        std::string source, group;
        c->get_output_enable_source_and_group(pin.pad, source, group);
        return source + " | " + group;
    };
    EXPECT_EQ(texts(in), "- | -");
    EXPECT_EQ(texts(out), "- | -"); // no group assignment anywhere
    // A bidirectional pin names its enable driver without any group, whereas the plain output pin
    // with the same driver showed a dash.
    EXPECT_EQ(texts(io), "ctrl | -");
    cdb_set_iterm_flags(io.oe(), CDB_ITERM_FLAG_INVERTED);
    EXPECT_EQ(texts(io), "ctrl (inverted) | -");
    // A -1 on the pad's own name hides the driver again, although ctrl is still connected and the
    // inverted flag is still set.
    io.pad->get_instance_name()->set_string_option(870, "-1");
    EXPECT_EQ(texts(io), "- | -");

    // Here the group is set on the buffer's name and not on the pad's. A group that is not
    // negative is shown by number, and the driver is then left out.
    out.obuf->get_instance_name()->set_string_option(870, "3");
    EXPECT_EQ(texts(out), "- | Group 3");
    // A negative group names the driver unless the pin's own name holds one.
    out.obuf->get_instance_name()->set_string_option(870, "-1");
    cdb_set_iterm_flags(out.oe(), CDB_ITERM_FLAG_INVERTED);
    EXPECT_EQ(texts(out), "ctrl (inverted) | -");
    // An open-drain buffer tied high on its enable is driven through its data.
    CDB_ATOM_NODE *data = f.atom("data", CDB_ATOM_TYPE_LUT, 0, 1);
    f.nl->connect(data->get_first_valid_oterm(), out.data_out());
    // The enable loses its driver before it is tied high, so the source has to be found through
    // the data input. The text says "(inverted)" although no inverted flag was set on that input.
    f.nl->disconnect(out.oe());
    cdb_set_iterm_flags(out.oe(), CDB_ITERM_FLAG_TIED_VCC);
    set_enum(out.obuf, CGA_ENUM_DATUM_OPEN_DRAIN, 1);
    EXPECT_EQ(texts(out), "data (inverted) | -");
    // The pad's name is asked before the buffer's: the 4 set here wins over the -1 that the buffer
    // still holds.
    out.pad->get_instance_name()->set_string_option(870, "4");
    EXPECT_EQ(texts(out), "- | Group 4");

    // Once the buffer's output terminals have no name, the group lookup has nothing to ask. It
    // stops with an internal error and does not fall back to a dash.
    out.obuf->get_preferred_oterm()->set_instance_name(nullptr);
    out.obuf->get_first_valid_oterm()->set_instance_name(nullptr);
    EXPECT_INTERNAL_ERROR(texts(out), "iname!=NULL");
}

TEST(RptPinCells, BufferTerminationsAndTheControlBlock)
{
    PIN_TABLE_FIXTURE f;
    auto io = f.util();
    kvfixtures::IO_PIN in = f.pin("in", CDB_PORT_DIRECTION_INPUT);
    kvfixtures::IO_PIN out = f.pin("out", CDB_PORT_DIRECTION_OUTPUT);
    // The last argument picks the side: true asks for the input termination, false for the output
    // termination.
    EXPECT_EQ(rpt_pin_oct_termination(in.pad, io.get(), true), "Off");
    EXPECT_EQ(rpt_pin_oct_termination(in.pad, io.get(), false), "Off"); // no output buffer
    set_enum(out.obuf, CGA_ENUM_DATUM_OCT, DEV_OCT_IMPEDANCE_MATCHING_PARALLEL_50);
    EXPECT_EQ(rpt_pin_oct_termination(out.pad, io.get(), false), "Parallel 50 Ohm without Calibration");

    // A receiving PMA with external termination, fed alone by the buffer.
    CDB_ATOM_NODE *pma = f.atom("pma", CDB_ATOM_TYPE_HSSI_RX_PMA);
    f.nl->connect(in.core_in(), pma->add_iterm(CDB_PORT_DATA_IN));
    set_enum(pma, CGA_ENUM_DATUM_EXTERNAL_TERMINATION, 1);
    EXPECT_EQ(rpt_pin_oct_termination(in.pad, io.get(), true), "External Termination");
    // A second load on the buffer ends the special case, so the cell goes back to "Off" even
    // though the PMA keeps its external termination setting.
    f.nl->connect(in.core_in(), f.atom("lut", CDB_ATOM_TYPE_LUT)->add_iterm());
    EXPECT_EQ(rpt_pin_oct_termination(in.pad, io.get(), true), "Off");
    // With the buffer's stored data gone, its termination cannot be read. That is an internal
    // error and must not pass for "Off".
    cga_current_interface()->forget(in.ibuf);
    EXPECT_INTERNAL_ERROR(rpt_pin_oct_termination(in.pad, io.get(), true), "res");

    // The control block, directly or through an intermediate atom.
    EXPECT_EQ(rpt_pin_termination_control_block(out.pad, false), "None");
    CDB_ATOM_NODE *tcb = f.atom("tcb", CDB_ATOM_TYPE_TERMINATION_CONTROL_BLOCK, 0, 1);
    CDB_ATOM_ITERM *ctrl = out.obuf->add_iterm(CDB_PORT_TERMINATION_CTRL);
    f.nl->connect(tcb->get_first_valid_oterm(), ctrl);
    EXPECT_EQ(rpt_pin_termination_control_block(out.pad, false), "tcb");
    // A control input tied to ground reads "None" even with tcb still connected. Setting the flags
    // back to 0 brings tcb into play again for the steps below.
    cdb_set_iterm_flags(ctrl, CDB_ITERM_FLAG_TIED_GND);
    EXPECT_EQ(rpt_pin_termination_control_block(out.pad, false), "None");
    cdb_set_iterm_flags(ctrl, 0);
    CDB_ATOM_NODE *mid = pass_through(f, "mid", CDB_ATOM_TYPE_TERMINATION_INTERMEDIATE, 557, 3);
    // The intermediate atom now drives the control input but has no driver itself, so the answer
    // is "None" until tcb is connected to its input of type 557.
    f.nl->connect(mid->get_first_valid_oterm(), ctrl);
    EXPECT_EQ(rpt_pin_termination_control_block(out.pad, false), "None");
    f.nl->connect(tcb->get_first_valid_oterm(), mid->get_first_valid_iterm());
    EXPECT_EQ(rpt_pin_termination_control_block(out.pad, false), "tcb");
    // An input pin asks its input buffer only on base family 50.
    CDB_ATOM_ITERM *in_ctrl = in.ibuf->add_iterm(CDB_PORT_TERMINATION_CTRL);
    f.nl->connect(tcb->get_first_valid_oterm(), in_ctrl);
    EXPECT_EQ(rpt_pin_termination_control_block(in.pad, false), "None");
    EXPECT_EQ(rpt_pin_termination_control_block(in.pad, true), "tcb");
}

TEST(RptPinCells, InputTerminationsFromTheTerminationLogic)
{
    PIN_TABLE_FIXTURE f(48, 48);
    f.set_flags({17});
    const std::string title = "OCT Impedance Matching";
    // A PECL wrapper serves "in" (through its input buffer); "in" has an
    // "enable_term" assignment the wrapper's enable overrides.
    kvfixtures::IO_PIN in = f.pin("in", CDB_PORT_DIRECTION_INPUT);
    kvfixtures::IO_PIN in_n = f.pin("in_n", CDB_PORT_DIRECTION_INPUT);
    // in_n's pad feeds the buffer of "in", and no termination atom is attached to in_n itself. Its
    // cell is expected to read "unused".
    f.nl->connect(in_n.pad->get_preferred_oterm(), in.ibuf->add_iterm(CDB_PORT_PAD_IN));
    CDB_ATOM_NODE *wrapper = f.atom("wrapper", CDB_ATOM_TYPE_PECL_TERMINATION_WRAPPER);
    f.nl->connect(in.core_in(), wrapper->add_iterm(22546));
    in.pad->get_instance_name()->set_string_option(2051, "enable_term_100");
    set_enum(wrapper, CGA_ENUM_DATUM_VR3_PECL_ENABLE_TERMINATION, 1);
    // An LVPECL termination atom behind the input buffer of "lvpecl".
    kvfixtures::IO_PIN lvpecl = f.pin("lvpecl", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *term = f.atom("term", 0);
    // This atom and the two receiver atoms below are all created with type 0, so the element code
    // and the type of the connected input are what tell them apart.
    term->set_element_code(3379);
    f.nl->connect(lvpecl.core_in(), term->add_iterm(17037));
    set_enum(term, CGA_ENUM_DATUM_LVPECL_TERM_TRISTATE, CDB_PM_LVPECL_TERM_TRISTATE_R_EXT0);
    // A receiver termination from element 3374 stays untranslated.
    kvfixtures::IO_PIN rx = f.pin("rx", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *rx_term = f.atom("rx_term", 0);
    rx_term->set_element_code(3374);
    f.nl->connect(rx.core_in(), rx_term->add_iterm(2897));
    set_enum(rx_term, CGA_ENUM_DATUM_RX_TERM_SEL, CDB_PM_RX_TERM_SEL_R_R1);
    kvfixtures::IO_PIN rx2 = f.pin("rx2", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *rx2_term = f.atom("rx2_term", 0);
    // rx2 uses the same input type, 2897, as rx, but its element code 3472 leads to a translated
    // text: R_R2 becomes "Differential 85 Ohm", while R_R1 under 3374 stays "r_r1".
    rx2_term->set_element_code(3472);
    f.nl->connect(rx2.core_in(), rx2_term->add_iterm(2897));
    set_enum(rx2_term, CGA_ENUM_DATUM_VR_RX_TERM_SEL, CDB_PM_VR_RX_TERM_SEL_R_R2);

    const TABLE_TEXTS rows = f.collect(&RPT_COLLECTOR::collect_input_pins);
    EXPECT_EQ(f.cell(rows, "in", title), "OFF");
    EXPECT_EQ(f.cell(rows, "in_n", title), "unused");
    EXPECT_EQ(f.cell(rows, "lvpecl", title), "Tristate");
    EXPECT_EQ(f.cell(rows, "rx", title), "r_r1");
    EXPECT_EQ(f.cell(rows, "rx2", title), "Differential 85 Ohm");
    // Overriding an assignment leaves a trace: exactly one debug line, naming the pin and the
    // dropped value, and none for the other pins.
    EXPECT_EQ(kvtest::debug_lines("RPT"), STRINGS{"in's ksf assignment enable_term_100 is ignored"});

    // Without the enable the assignment stands; other families keep the
    // buffer's own termination.
    set_enum(wrapper, CGA_ENUM_DATUM_VR3_PECL_ENABLE_TERMINATION, 0);
    EXPECT_EQ(f.cell(f.collect(&RPT_COLLECTOR::collect_input_pins), "in", title), "enable_term_100");
    // Only the first family number changes, from 48 to 28. The atom behind "lvpecl" is still
    // connected with its tristate setting but no longer decides the text.
    f.set_families(28, 48);
    EXPECT_EQ(f.cell(f.collect(&RPT_COLLECTOR::collect_input_pins), "lvpecl", title), "Off");
}

TEST(RptPinCells, TerminationPinsOfTheFamilies)
{
    // User family 50: the default text is the first termination atom's
    // setting; the clock-divider lookup of other families needs its input.
    PIN_TABLE_FIXTURE f(50, 50);
    f.set_flags({17});
    kvfixtures::IO_PIN a = f.pin("a", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *logic = f.atom("logic", CDB_ATOM_TYPE_TERMINATION_LOGIC);
    // The termination atom hangs directly on the pad's output here, not behind the input buffer as
    // in the test above.
    f.nl->connect(a.pad->get_preferred_oterm(), logic->add_iterm(17037));
    set_enum(logic, CGA_ENUM_DATUM_LVPECL_TERM_TRISTATE, CDB_PM_LVPECL_TERM_TRISTATE_R_R2);
    EXPECT_EQ(f.cell(f.collect(&RPT_COLLECTOR::collect_input_pins), "a", "OCT Impedance Matching"), "r_r2");
    f.set_families(6, 6);
    // Family 6 goes through the divider input and fails in two stages: first because the atom has
    // no input of type 71, then because that input exists but nothing drives it. Once it is
    // connected the cell reads "unused".
    EXPECT_INTERNAL_ERROR(f.collect(&RPT_COLLECTOR::collect_input_pins), "clk_divider_iterm != NULL");
    CDB_ATOM_ITERM *divider = logic->add_iterm(71);
    EXPECT_INTERNAL_ERROR(f.collect(&RPT_COLLECTOR::collect_input_pins), "clk_divider_oterm != NULL");
    f.nl->connect(a.pad->get_preferred_oterm(), divider);
    EXPECT_EQ(f.cell(f.collect(&RPT_COLLECTOR::collect_input_pins), "a", "OCT Impedance Matching"), "unused");
}

// ---- delay chains

TEST(RptDelayChains, SettingTextsAndDataIds)
{
    // Settings 0 to 4 have a text. Values on either side of that range, here -1 and 5, both read
    // "Illegal" and raise no error.
    const STRINGS texts = {rpt_delay_chain_setting_text(0), rpt_delay_chain_setting_text(1),
                           rpt_delay_chain_setting_text(2), rpt_delay_chain_setting_text(3),
                           rpt_delay_chain_setting_text(4), rpt_delay_chain_setting_text(5),
                           rpt_delay_chain_setting_text(-1)};
    EXPECT_EQ(texts, (STRINGS{"OFF", "ON", "SMALL", "MEDIUM", "Default", "Illegal", "Illegal"}));
    EXPECT_EQ(rpt_legacy_delay_chain_header_name(6), "Delay Chain Pad To Input Reg");
    EXPECT_EQ(rpt_legacy_delay_chain_header_name(11), "None");
    EXPECT_EQ(rpt_delay_chain_data_header_name(299), "Delay Chain T10 OE");
    EXPECT_EQ(rpt_delay_chain_data_header_name(430), "INPUT_DELAY_CHAIN_0");

    PIN_TABLE_FIXTURE f;
    EXPECT_EQ(rpt_pad_to_core_data_id(0, false), 12u);
    EXPECT_EQ(rpt_pad_to_core_data_id(1, true), 147u);
    f.basic().set_bool_data(158, false); // valid: its value is not asked
    EXPECT_EQ(rpt_pad_to_core_data_id(1, true), 447u);
    // There is no ID for index 2. The result has all bits set, the unsigned form of -1, so callers
    // must check for it before using it as an ID.
    EXPECT_EQ(rpt_pad_to_core_data_id(2, true), 0xFFFFFFFFu);

    // Items 28, 29 (with 119) and 158 (with the dual switch) add their pairs.
    f.set_flags({28, 29, 158, 93});
    std::unique_ptr<RPT_COLLECTOR> c = f.collector();
    std::vector<int> ids;
    c->get_delay_chain_data_ids(ids);
    EXPECT_EQ(ids, (std::vector<int>{12, 15, 446, 158}));
    // set_flags adds to the flags set before, so 28, 29 and 158 still hold. Item 119 replaces 15
    // with 294 and 296, and the dual switch puts 447 after 446. The collector made earlier picks
    // up both changes.
    f.set_flags({119});
    cfg_set_on("ENABLE_DUAL_PAD_TO_CORE_DELAY_CHAIN");
    // The list is emptied before each call, so the check does not depend on whether the method
    // clears it or appends to it.
    ids.clear();
    c->get_delay_chain_data_ids(ids);
    EXPECT_EQ(ids, (std::vector<int>{12, 294, 296, 446, 447, 158}));
    f.set_families(15, 15);
    c = f.collector();
    ids.clear();
    c->get_delay_chain_data_ids(ids);
    EXPECT_EQ(ids, (std::vector<int>{12, 294, 296, 446, 447, 158}));
    f.set_families(6, 6);
    c = f.collector();
    ids.clear();
    c->get_delay_chain_data_ids(ids);
    // Family 6 differs from family 15 by a single entry, the 13 that follows 12.
    EXPECT_EQ(ids, (std::vector<int>{12, 13, 294, 296, 446, 447, 158}));
}

TEST(RptDelayChains, LegacyChainsAndDataChainsOfPins)
{
    PIN_TABLE_FIXTURE f;
    f.set_flags({28, 29});
    kvfixtures::IO_PIN one = f.pin("one", CDB_PORT_DIRECTION_INPUT);
    kvfixtures::IO_PIN two = f.pin("two", CDB_PORT_DIRECTION_BIDIR);
    f.pin("none", CDB_PORT_DIRECTION_OUTPUT);
    // The arguments are chain, index and setting: chain 8, index 0, setting 3 gives "MEDIUM" under
    // Pad To Core 0, and chain 6 with setting 4 gives "Default" under Pad To Input Reg.
    one.pad->set_delay_chain_setting(8, 0, 3);
    one.pad->set_delay_chain_setting(6, 0, 4);
    two.pad->set_delay_chain_setting(8, 0, 1);
    // Only "two" has a setting at index 1, so the other pins show "None" in that column.
    two.pad->set_delay_chain_setting(8, 1, 2);
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_delay_chain),
              (TABLE_TEXTS{{"Object Name", "Pin Type", "Delay Chain Pad To Core 0", "Delay Chain Pad To Core 1",
                            "Delay Chain Pad To Input Reg"},
                           {"one", "Input Pin", "MEDIUM", "None", "Default"},
                           {"two", "Bidir Pin", "ON", "SMALL", "None"},
                           {"none", "Output Pin", "None", "None", "None"}}));

    // Data chains: 446 then 447, a pin's setting or None.
    f.basic().set_bool_data(51, true);
    f.set_flags({158});
    cfg_set_on("ENABLE_DUAL_PAD_TO_CORE_DELAY_CHAIN");
    cga_current_interface()->set_uint_data(one.pad, 446, 7);
    const TABLE_TEXTS rows = f.collect(&RPT_COLLECTOR::collect_delay_chain);
    EXPECT_EQ(rows[0], (STRINGS{"Object Name", "Pin Type", "Delay Chain Pad To Core 0", "Delay Chain Pad To Input Reg",
                                "PAD_TO_CORE_DELAY_CHAIN_A", "PAD_TO_CORE_DELAY_CHAIN_B"}));
    // Both legacy columns now read "None", although the settings 3 and 4 are still on the pad. The
    // 7 is the value just stored under 446, and nothing was stored under 447.
    EXPECT_EQ(rows[1], (STRINGS{"one", "Input Pin", "None", "None", "7", "None"}));

    // A pin of kind 2 has no delay chains.
    cga_current_interface()->set_enum_data(two.pad, CGA_ENUM_DATUM_PIN_KIND, 2);
    // Three rows remain: the header, "one" and "none".
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_delay_chain).size(), 3u);
}

TEST(RptDelayChains, LegacyFamiliesAndFamiliesWithoutRows)
{
    PIN_TABLE_FIXTURE f(42, 42);
    kvfixtures::IO_PIN in = f.pin("in", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *own = f.atom("own", CDB_ATOM_TYPE_PIN, 0, 0);
    CDB_ATOM_NETLIST::set_direction(*own, CDB_PORT_DIRECTION_INPUT);
    own->add_oterm(3);
    // Setting 2 gives "SMALL" for the pin that is its own buffer. The pin "in" has no setting at
    // all and still reads "ON" in this family, not "None".
    own->set_delay_chain_setting(6, 0, 2);
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_delay_chain),
              (TABLE_TEXTS{{"Object Name", "Pin Type", "Delay Chain Pad To Input Reg"},
                           {"in", "Input Pin", "ON"},
                           {"own", "Input Pin", "SMALL"}}));
    (void)in;
    for (int family : {41, 43, 45})
    {
        f.set_families(family, family);
        // These families still return a table, but it holds only the header with the two fixed
        // columns and no pin rows.
        EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_delay_chain), (TABLE_TEXTS{{"Object Name", "Pin Type"}}));
    }
    f.set_families(47, 47);
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_delay_chain).size(), 3u);
}

TEST(RptDelayChains, PadToCoreFanoutRowsUnderTheirSource)
{
    PIN_TABLE_FIXTURE f;
    kvfixtures::IO_PIN in = f.pin("in", CDB_PORT_DIRECTION_INPUT);
    f.pin("out", CDB_PORT_DIRECTION_OUTPUT);
    CDB_ATOM_NODE *near = f.atom("near", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *far = f.atom("far", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *third = f.atom("third", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *plain = f.atom("plain", CDB_ATOM_TYPE_LUT);
    // All four LUTs load the same net, but only three get a chain on their input below. "plain"
    // gets none and must not appear in the table.
    for (CDB_ATOM_NODE *load : {near, far, third, plain})
        f.nl->connect(in.core_in(), load->add_iterm());
    near->get_first_valid_iterm()->set_delay_chain(8, 0, 1);
    far->get_first_valid_iterm()->set_delay_chain(8, 1, 3);
    third->get_first_valid_iterm()->set_delay_chain(8, 2, 2);
    EXPECT_TRUE(f.collect(&RPT_COLLECTOR::collect_pad_to_core_fanout).empty()); // no item 53
    f.set_flags({53});
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_pad_to_core_fanout),
              (TABLE_TEXTS{{"Source Name Slash Fanout", "Pad To Core Index", "Setting"},
                           {"in", " ", " "},
                           {"     - near", "0", "ON"},
                           {"     - far", "1", "MEDIUM"},
                           {"     - third", "2", "SMALL"}}));
    // With chain data the setting is the pin's datum; a third chain has none.
    f.basic().set_bool_data(51, true);
    // Data 12 and 13 belong to chain index 0 and 1, so "near" shows 9 where it had "ON" and "far"
    // shows 4 where it had "MEDIUM".
    cga_current_interface()->set_uint_data(in.pad, 12, 9);
    cga_current_interface()->set_uint_data(in.pad, 13, 4);
    const TABLE_TEXTS rows = f.collect(&RPT_COLLECTOR::collect_pad_to_core_fanout);
    // The checks below index rows 2 to 4, so a shorter table has to end the test here.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2][2], "9");
    EXPECT_EQ(rows[3][2], "4");
    EXPECT_EQ(rows[4][2], "None");
    // A family with a single chain has no table.
    f.set_families(6, 6);
    // The result is fully empty, without even a header row, the same as when item 53 is not set.
    EXPECT_TRUE(f.collect(&RPT_COLLECTOR::collect_pad_to_core_fanout).empty());
}
