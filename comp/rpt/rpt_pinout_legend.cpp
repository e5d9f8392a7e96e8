// The legend at the head of the pin-out file: what each usage keyword of the
// pin lines means and how to connect unused and supply pins.
#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <vector>

#include "atomutils/atomutils_report.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "netlistcore/netlistcore.h"
#include "partnames/partnames_io.h"
#include "reportstore/rdb_table.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_common.h"
#include "rpt_pinout_writer.h"
#include "runtimeinfo/runtimeinfo.h"
#include "siliconutils/siliconutils.h"

namespace
{
// The rule is one blank plus these 81 dashes, 82 characters in all.
constexpr int s_rule_dashes = 81;
// Text after a keyword starts 20 characters in: four for the leading " -- ", 14 for the field and
// two for ": ". A continuation line reaches the same column with three for " --" plus the short
// indent of 17, so these two values must change together.
constexpr int s_keyword_field = 14;
// Continuation indents (blanks after " --").
constexpr int s_indent_short = 17;
// One column further right than the text of a 14-character field, but level with the text of a
// 15-character field (4 + 15 + 2 = 21 = 3 + 18).
constexpr int s_indent_long = 18;
// Matches the 19-character field of XCB_RESERVED_IO: 4 + 19 + 2 = 25 = 3 + 22.
constexpr int s_indent_reserved_io = 22;
constexpr const char *s_vcc_text = "Dedicated power pin, which MUST be connected to VCC";
// These fixed continuation lines carry their own prefix, indent and newline, so they are appended
// after the result of entry() and not passed in as one of its lines.
constexpr const char *s_guidelines_line = " --                  See Pin Connection Guidelines for details.\n";
constexpr const char *s_not_connected_line = " --                 must not be connected.\n";
constexpr const char *s_direct_gnd_line = " --                 must be connected directly to GND.\n";
constexpr const char *s_1k_gnd_line = " --                 must be connected to GND through a 1K ohm resistor.\n";
constexpr const char *s_10k_xcb_gnd_line = " --                 must be connected to XCB_GND through a 10k Ohm resistor.\n";

// An entry: its keyword padded to the field, ": ", the first line, then the
// continuation lines under the indent.
std::string entry(const std::string &keyword, int field, const std::vector<std::string> &lines, int indent)
{
    // The list must hold at least one line, since the first is read without a check. A keyword as
    // long as the field or longer is neither padded nor cut, so its colon moves right. "NC" in a
    // field of 14 gets 12 blanks. The indent matters only from the second line on, which is why
    // one-line entries pass 0.
    std::string out = " -- " + keyword;
    if (static_cast<int>(keyword.size()) < field)
        out.append(static_cast<size_t>(field) - keyword.size(), ' ');
    out += ": " + lines.front() + "\n";
    for (size_t i = 1; i < lines.size(); ++i)
        out += " --" + std::string(static_cast<size_t>(indent), ' ') + lines[i] + "\n";
    return out;
}

// The formatted supply entries " -- %-*s : %s  (%s).\n" and " -- %-*s : %s.\n".
std::string supply_entry(const std::string &name, const std::string &voltage)
{
    // Padding to 13 and then adding " : " puts the colon in the same column as a 14-character
    // field followed by ": ". "VCCINT" gets seven blanks of padding. An empty voltage drops the
    // bracketed part and ends the sentence with a plain full stop.
    std::string out = " -- " + name;
    if (name.size() < 13)
        out.append(13 - name.size(), ' ');
    out += std::string(" : ") + s_vcc_text;
    out += voltage.empty() ? ".\n" : "  (" + voltage + ").\n";
    return out;
}
} // namespace

void RPT_PINOUT_WRITER::write_legend()
{
    // The text is gathered in a local string and reaches m_out in one step at the end. The pins'
    // pass must have run before this, because the bank lists and the transceiver ground flag read
    // below are its results. The user family steers nearly all the choices; the base family is
    // asked only for the NON_MIGRATABLE line.
    const std::string rule = " " + std::string(s_rule_dashes, '-');
    const int user = m_user_device_family;
    const DEV_FAMILY_MANAGER &families = DEV_FAMILY_MANAGER::get();
    std::string out = gen_get_legal_text(" -- ");
    out += " -- \n";
    out += " -- This is a Korvane output file. It is for reporting purposes only, and is\n"
           " -- not intended for use as a Korvane input file. This file cannot be used\n"
           " -- to make Korvane pin assignments - for instructions on how to make pin\n"
           " -- assignments, please see Korvane help.\n";
    // The four newlines end the first rule and leave three blank lines before the second.
    out += rule + "\n\n\n\n" + rule + "\n";

    out += entry("NC", s_keyword_field, {"No Connect. This pin has no internal connection to the device."}, 0);
    out += entry("DNU", s_keyword_field, {"Do Not Use. This pin MUST NOT be connected."}, 0);
    if (m_pinout_flags.vccpgm_low_voltage_legend)
        out += entry("VCCPGM", s_keyword_field,
                     {"Dedicated power pin for configuration, which MUST be connected to 1.2V, 1.5V or 1,8V."}, 0);

    // The core supply.
    const int part = m_basic_info->get_part_enum();
    // A zero voltage means there is none to print; the supply entries then get an empty text and
    // leave out the brackets.
    const int default_voltage = DEV_OPERATING_CONDITIONS::get_default_voltage(part);
    // The first matching case wins: a supply named by the package comes before the family cases,
    // and the flag is looked at last. When none matches, the legend has no core supply line.
    // Families 47 and 67 show "(2.5V/3.3V)" if the default voltage reads 3.3V and "(1.8V)" for any
    // other default.
    if (m_pkg_info->is_valid_int_enum(14))
    {
        const std::string supply = dstr_get_user_string(static_cast<DEV_POWER_SUPPLY_ENUM>(m_pkg_info->get_int_data(14)));
        out += supply_entry(supply, default_voltage != 0 ? voltage_text(default_voltage) : std::string());
    }
    else if (user == 45)
        out += supply_entry("VCC", std::string());
    else if (user == 47 || user == 67)
        out += " -- VCCINT        : " + std::string(s_vcc_text) + "  " +
               (strcasecmp(voltage_text(default_voltage).c_str(), "3.3V") == 0 ? "(2.5V/3.3V)" : "(1.8V)") + ".\n";
    else if (m_pinout_flags.vccint_supply_legend)
    {
        const DEV_POWER_SUPPLY_INFO *part_info_db = m_device->get_power_supply_info();
        RPT_ASSERT(part_info_db);
        // The part's default voltage stands unless the supply data is initialized and supply 0 is
        // valid; then the voltage read in its place is converted from millivolts to the
        // enumeration that voltage_text takes.
        int voltage = default_voltage;
        if (part_info_db->is_initialized() && part_info_db->is_valid_supply(0))
            voltage = DEV_VOLTAGE_INFO::voltage_mv_to_enum(DEV_VOLTAGE_INFO::get_voltage(0, 0));
        out += supply_entry("VCCINT", voltage != 0 ? voltage_text(voltage) : std::string());
    }

    // VCCIO.
    if (user == 44)
    {
        // The labels count from one and the banks from zero, so VCCIO1 shows bank 0 and VCCIO2
        // bank 1. Families with the new DDB support get a list of banks instead, and the rest,
        // except family 45, a single entry that points to the voltage table.
        out += supply_entry("VCCIO1", voltage_text(m_cdb_chip->get_dev_voltage_at_iobank(0)));
        out += supply_entry("VCCIO2", voltage_text(m_cdb_chip->get_dev_voltage_at_iobank(1)));
    }
    else if (families.has_new_ddb_support(m_user_device_family))
    {
        out += entry("VCCIO", s_keyword_field,
                     {"Dedicated power pin, which MUST be connected to specific voltage", "of its bank."},
                     s_indent_short);
        // Without this item the count is zero, both bank loops are skipped and the VCCIO heading
        // stands without bank lines.
        const int banks = m_pad_info->is_valid_int_enum(4) ? m_pad_info->get_int_data(4) : 0;
        // Banks with a bonded user pad were found by the pins' pass.
        const std::vector<bool> &bonded = m_bonded_banks;
        // So were the banks of transceiver pads and of VCCIO3V pads.
        const std::vector<bool> &transceiver_bank = m_transceiver_banks;
        const std::vector<bool> &vccio3v_bank = m_vccio3v_banks;
        // The three lists are indexed by the same bank number, so they must be equally long. The
        // loops are bounded by the count from the pad data, so the lists must also reach that
        // count.
        RPT_ASSERT(bonded.size() == transceiver_bank.size() && vccio3v_bank.size() == transceiver_bank.size());
        // The I/O standard of the first level-shifter atom; only a bank
        // named "3C" asks for it.
        int level_shifter_io_standard = 1;
        bool level_shifter_sought = false;
        auto level_shifter = [&]() {
            // The flag, not the value, records that the search was done, so a search that finds
            // nothing is not repeated either. The walk over the flattened netlist thus happens at
            // most once, and not at all if no listed bank is named "3C".
            if (level_shifter_sought)
                return level_shifter_io_standard;
            level_shifter_sought = true;
            for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN, true),
                      end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN, true);
                 it != end; ++it)
            {
                const CDB_ATOM_NODE *atom = *it;
                RPT_ASSERT(atom != NULL);
                if (CDB_ATOM_NETLIST::is_io_atom(atom) && m_cut_io->is_levelshifter_data(atom))
                {
                    level_shifter_io_standard = m_cut_io->get_atom_io_std_using_cga(atom);
                    break;
                }
            }
            return level_shifter_io_standard;
        };
        // bank_line captures the separator by reference, so a change made in the loop below shows
        // in the lines built after it.
        std::string separator = ":       ";
        auto bank_line = [&](int bank) {
            std::string name = bank_name(bank);
            if (name.empty())
                name = RDB_NONE;
            // A voltage of zero prints as UNKNOWN and is not handed to voltage_text.
            const int vccio = m_cut_io->get_vccio_voltage_at_io_bank(bank, m_pkg_info);
            std::string voltage = vccio == 0 ? "UNKNOWN" : voltage_text(vccio);
            // For this bank the level shifter's I/O standard overrides the voltage found above: 4
            // or 6 gives 3.3V, 5 or 7 gives 3.0V, and any other standard changes nothing.
            if (name == "3C")
            {
                const int standard = level_shifter();
                if (standard == 4 || standard == 6)
                    voltage = "3.3V";
                else if (standard == 5 || standard == 7)
                    voltage = "3.0V";
            }
            return " --" + std::string(s_indent_long, ' ') + "Bank " + name + separator + voltage + "\n";
        };
        bool any_vccio3v = false;
        for (int bank = 0; bank < banks; ++bank)
        {
            // Noted before the skip below, because a VCCIO3V bank is left out of this list and
            // would otherwise not be seen.
            any_vccio3v = any_vccio3v || vccio3v_bank[bank];
            if (!bonded[bank] || transceiver_bank[bank] || vccio3v_bank[bank])
                continue;
            // Bank indexes above 8 use two blanks after the colon in place of seven. The separator
            // is not set back, so once such a bank is listed, the Bank 9A line and the VCCIO3V
            // lines use the short form too. A skipped bank does not trigger the change.
            if (bank > 8)
                separator = ":  ";
            out += bank_line(bank);
        }
        if (user == 19)
            out += " --" + std::string(s_indent_long, ' ') + "Bank 9A" + separator +
                   "Dedicated configuration pins only, no VCCIO required.\n";
        if (any_vccio3v)
        {
            // The heading appears as soon as one bank is marked VCCIO3V, but a bank line follows
            // only where the voltage value is 41, so the heading can stand alone.
            out += entry("VCCIO3V", 16, {"Dedicated power pin, which MUST be powered on."}, 0);
            for (int bank = 0; bank < banks; ++bank)
            {
                if (vccio3v_bank[bank] && m_cut_io->get_vccio_voltage_at_io_bank(bank, m_pkg_info) == 41)
                    out += bank_line(bank);
            }
        }
    }
    else if (user != 45)
        out += entry("VCCIO", s_keyword_field,
                     {std::string(s_vcc_text) + "  (Refer to", "the table below for voltage)."}, s_indent_short);

    if (m_pinout_flags.rref_legend)
        out += entry("RREF", s_keyword_field,
                     {"External reference resistor for the transceivers, which MUST be connected to",
                      "GND via a 2k Ohm resistor."},
                     s_indent_short);
    out += entry("GND", s_keyword_field,
                 {"Dedicated ground pin. Dedicated GND pins MUST be connected to GND.",
                  "It can also be used for device migration. For details, see the device",
                  "on the board: a GND pin of this device may be an I/O pin of another, and",
                  "be used in a design that migrates between them.",
                  "using device migration, keep such a pin connected to GND: if the",
                  "GND pin in the other device is an I/O pin that the design uses",
                  "for another purpose, connect it as that pin needs. If it is a",
                  "dedicated pin, then it MUST NOT be driven with a signal",
                  "(low, high, or toggling) that is needed only by a different",
                  "revision of the design."},
                 s_indent_long);
    out += entry("GND+", s_keyword_field,
                 {"Unused input pin. It can also be used as a signal input pin.",
                  "This pin should be connected to GND. It may also be connected to a",
                  "valid signal on the board (low, high, or toggling) if that signal",
                  "is required for a different revision of the design."},
                 s_indent_long);
    // Families with trait 213 get no GND* entry. The same trait also picks a case in the XCB part
    // and adds the ADC and voltage sensor pins further down.
    if (!families.test_trait_of(m_user_device_family, 213))
    {
        // A bonded transceiver pad of neither kind 54 nor 63 (found by the
        // pins' pass) asks for the three-line entry.
        const bool three_lines = m_transceiver_gnd_pads;
        if (three_lines)
            out += entry("GND*", s_keyword_field,
                         {"Unused  I/O  pin.   For transceiver I/O banks, connect each pin marked GND*",
                          "either individually through a 10k Ohm resistor to GND or tie all such pins",
                          "together and connect through a single 10k Ohm resistor to GND."},
                         s_indent_long);
        else
            out += entry("GND*", s_keyword_field,
                         {"Unused  I/O  pin. Connect each pin marked GND* directly to GND",
                          "or leave it unconnected."},
                         s_indent_long);
    }
    out += entry("RESERVED", s_keyword_field, {"Unused I/O pin, which MUST be left unconnected."}, 0);
    out += entry("RESERVED_INPUT", 18, {"Pin is tri-stated and should be connected to the board."}, 0);
    // A field of 35 lines up the colons of this and the next two entries. The longest keyword here
    // has 31 characters and gets four blanks; the other two, with 28 and 27, get seven and eight.
    out += entry("RESERVED_INPUT_WITH_WEAK_PULLUP", 35, {"Pin is tri-stated with internal weak pull-up resistor."}, 0);
    out += entry("RESERVED_INPUT_WITH_BUS_HOLD", 35, {"Pin is tri-stated with bus-hold circuitry."}, 0);
    out += entry("RESERVED_OUTPUT_DRIVEN_HIGH", 35, {"Pin is output driven high."}, 0);

    if (m_pinout_flags.xcb_legend)
    {
        // Shared by the first three cases below. The entry text stops at "This pin" and the fixed
        // line after it finishes the sentence, so the two must stay next to each other; the other
        // XCB entries are put together the same way.
        const std::string xcb_nc_7 = entry("XCB_NC", s_keyword_field,
                                           {"Unused XCB Transmitter or dedicated clock output pin. This pin"}, 0) +
                                     s_not_connected_line;
        const std::string xcb_gnd_7_text = "Unused XCB Receiver or dedicated reference clock pin. This pin";
        // The order of the cases below decides the text. Families 7, 54, 57, 64, 8 and 19 are
        // matched by number before the trait is looked at, and 28 and 48 are shut out of the trait
        // case so that they reach their own wording. Families 8 and 19 get the XCB_NC entry alone.
        // The trait case writes its line by hand with the colon right after the keyword, yet its
        // text still starts 20 characters in (4 + 8 + 1 + 7).
        const bool trait_213 = families.test_trait_of(m_user_device_family, 213);
        if (user == 7 || user == 54 || user == 57 || user == 64)
            out += entry("XCB_GND*", s_keyword_field, {xcb_gnd_7_text}, 0) + s_10k_xcb_gnd_line + xcb_nc_7;
        else if (user == 8 || user == 19)
            out += xcb_nc_7;
        else if (user == 15 || user == 50 || (trait_213 && user != 28 && user != 48))
            out += " -- XCB_GND*:       " + xcb_gnd_7_text + "\n" + s_10k_xcb_gnd_line + xcb_nc_7;
        else if (user == 48)
            out += entry("XCB_GND*", s_keyword_field,
                         {"Unused XCB Receiver pin or unused XCB dedicated reference clock pin. This pin"}, 0) +
                   s_direct_gnd_line +
                   entry("XCB_1KGND*", s_keyword_field,
                         {"Unused GXP Receiver pin or unused GXE/GXP dedicated reference clock pin. This pin"}, 0) +
                   s_1k_gnd_line +
                   entry("XCB_NC", s_keyword_field,
                         {"Unused XCB/GXE/GXP Transmitter pin or unused GXE Receiver pin. This pin"}, 0) +
                   s_not_connected_line;
        else if (user == 28)
            out += entry("XCB_GND*", s_keyword_field,
                         {"Unused XCB/GXF Receiver pin or unused XCB/GXF dedicated reference clock pin. This pin"},
                         0) +
                   s_direct_gnd_line +
                   entry("XCB_1KGND*", s_keyword_field,
                         {"Unused GXP/GXR Receiver pin or unused GXE/GXP/GXR dedicated reference clock pin. This pin"},
                         0) +
                   s_1k_gnd_line +
                   entry("XCB_NC", s_keyword_field,
                         {"Unused XCB/GXE/GXP/GXR/GXF Transmitter pin or unused GXE Receiver pin. This pin"}, 0) +
                   s_not_connected_line;
        else
            out += entry("XCB_GND*", s_keyword_field,
                         {"Unused XCB or GXE Receiver or dedicated reference clock pin. This pin"}, 0) +
                   s_direct_gnd_line +
                   entry("XCB_NC", s_keyword_field,
                         {"Unused XCB or GXE Transmitter or dedicated clock output pin. This pin"}, 0) +
                   s_not_connected_line;
    }
    if (user == 11)
    {
        // This part does not depend on the XCB legend flag. The loop writes two entries, XCB_GND*
        // and XCB_VCC*, which differ only in the rail they name.
        for (const char *rail : {"XCB_GND", "XCB_VCC"})
            out += entry(std::string(rail) + "*", s_keyword_field,
                         {"Unused XCB Receiver, Transmitter or reference clock pin. This pin",
                          "can be left unconnected on the board.",
                          std::string("Connecting this pin to ") + rail + " improves the",
                          "device's immunity to noise."},
                         s_indent_short);
        out += entry("XCB_RESERVED_IO", 19,
                     {"Pin is reserved to avoid contention with the transceivers; it may be",
                      "left unconnected on the board."},
                     s_indent_reserved_io);
    }
    if (families.test_trait_of(m_user_device_family, 213))
    {
        // The field of 15 brings the text level with the guidelines line that follows each of
        // these entries.
        out += entry("VREFP_ADC", 15, {"If no external reference is used, connect this pin to GND."}, 0) +
               s_guidelines_line;
        out += entry("VREFN_ADC", 15, {"If no external reference is used, connect this pin to GND."}, 0) +
               s_guidelines_line;
        out += entry("VSIGP", 15, {"Tie this pin to GND when the voltage sensor is not used."}, 0) + s_guidelines_line;
        out += entry("VSIGN", 15, {"Tie this pin to GND when the voltage sensor is not used."}, 0) + s_guidelines_line;
    }
    if (families.test_trait_of(m_user_device_family, 225))
    {
        out += entry("DTS_CALIB", 15,
                     {"Pins are used for Calibration of the temperature sensing diode.",
                      "They can be left open when the diode is not used."},
                     s_indent_long);
        out += entry("RREF_SDM", 15, {"Pin is reference resister input of the secure device manager."}, 0) +
               s_guidelines_line;
    }
    // Both traits must hold, and they are asked of the base family, unlike the tests above. The
    // keyword has exactly 14 characters, so the line matches an entry without padding.
    if (families.test_trait_of(m_base_device_family, 36) && families.test_trait_of(m_base_device_family, 24))
        out += " -- NON_MIGRATABLE: This pin cannot be migrated.\n";

    RPT_ASSERT(m_collector != 0);
    // Closes the legend with a rule, three blank lines and another rule, then the notice about pin
    // directions between that rule and a last one, and an empty line.
    out += rule + "\n\n\n\n" + rule + "\n";
    out += std::string(" -- ") + RDB_PIN_DIRECTIONS_IN_USER_MODE_NOTICE + "\n";
    out += rule + "\n\n";
    m_out += out;
}
