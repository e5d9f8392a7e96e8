/*
 * Checks fit_process_regtest_mode, which reads option values from a test-settings section and
 * appends its answers under the same key. It needs a created fitter netlist and, to write
 * anything, regression mode switched on. The tests therefore set values, run the command and
 * compare the whole list, whose first entry is the value they set themselves.
 */
#include "fit2_flow_fixture.h"

#include "netlistcore/netlistcore_regs.h"

namespace
{
using fit2test::Fit2Flow;
constexpr const char *k_section = "General Section";

class Fit2Regtest : public Fit2Flow
{
protected:
    // Two peripheral registers, added in reverse name order.
    void add_peripheral_registers()
    {
        CDB_ATOM_NETLIST &nl = m_facade.netlist();
        CDB_ATOM_NODE *b = kvfixtures::add_atom(nl, "b_reg", CDB_ATOM_TYPE_REGISTER, 0, 1);
        b->set_bit(14);
        CDB_ATOM_NODE *a = kvfixtures::add_atom(nl, "a_reg", CDB_ATOM_TYPE_REGISTER, 0, 1);
        a->set_bit(13);
        cdb_set_power_up_high(a, true);
        // Only flagged inputs are reported: a_reg's line names CLEAR and PRESET, while the
        // unflagged CLEAR of b_reg is left out of its line.
        cdb_set_iterm_flags(a->add_iterm(CDB_REGISTER_PORT_CLEAR), CDB_ITERM_FLAG_EXTERNAL);
        cdb_set_iterm_flags(a->add_iterm(CDB_REGISTER_PORT_PRESET), CDB_ITERM_FLAG_EXTERNAL);
        b->add_iterm(CDB_REGISTER_PORT_CLEAR); // not flagged
    }
};

TEST_F(Fit2Regtest, OutsideRegressionModeNothingIsWritten)
{
    // Without a netlist the command is an error. Outside regression mode it succeeds and only
    // notes the skip.
    EXPECT_EQ(eval("fit_process_regtest_mode"), TCL_ERROR);
    ok("create_fitter_netlist");
    tst_set_value(k_section, "CMP_PERIPH_REG", "ON");
    ok("fit_process_regtest_mode");
    EXPECT_TRUE(debug_line("Skipping regtest mode"));
    EXPECT_EQ(tst_get_values(k_section, "CMP_PERIPH_REG"), (std::vector<std::string>{"ON"}));
}

TEST_F(Fit2Regtest, PeripheralRegistersInNameOrder)
{
    add_peripheral_registers();
    ok("create_fitter_netlist");
    tst_set_regtest_mode(true);
    // The option must be exactly ON. Lower case or a trailing blank gives no lines, so the list
    // keeps just the value set.
    struct CASE
    {
        const char *value;
        std::vector<std::string> lines;
    } cases[] = {
        {"ON",
         {"Pin a_reg has peripheral register; power-up HIGH; CLEAR; PRESET",
          "Pin b_reg has peripheral register; power-up LOW"}},
        {"on", {}},
        {"ON ", {}},
    };
    for (const CASE &c : cases)
    {
        // Answers are appended, so the lines of the previous row would otherwise still be in the
        // list.
        tst_clear_values();
        tst_set_value(k_section, "CMP_PERIPH_REG", c.value);
        tst_set_value(k_section, "CMP_TDC_IO", c.value);
        ok("fit_process_regtest_mode");
        std::vector<std::string> expected{c.value};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(tst_get_values(k_section, "CMP_PERIPH_REG"), expected) << c.value;
        // Both keys get the same register lines from a single run of the command.
        EXPECT_EQ(tst_get_values(k_section, "CMP_TDC_IO"), expected) << c.value;
    }
}

TEST_F(Fit2Regtest, OptionListingAndHeader)
{
    ok("create_fitter_netlist");
    tst_set_regtest_mode(true);
    // A name that is no variable is written back and looks nothing up.
    tst_set_value(k_section, "CMP_LIST_OPTIONS", "NO_SUCH_VARIABLE");
    tst_set_value(k_section, "CMP_TEST_NOTPUSH_FITTER", "ON");
    ok("fit_process_regtest_mode");
    EXPECT_EQ(tst_get_values(k_section, "CMP_LIST_OPTIONS"),
              (std::vector<std::string>{"NO_SUCH_VARIABLE", "NO_SUCH_VARIABLE"}));
    // This test adds no registers, so the header row stands alone after the option value.
    EXPECT_EQ(tst_get_values(k_section, "CMP_TEST_NOTPUSH_FITTER"),
              (std::vector<std::string>{"ON", "Atom\t\tClear\t\tPreset\t\tAload\t\tClk_Enable"}));
}
} // namespace
