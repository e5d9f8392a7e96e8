// The device options, operating conditions and I/O rule tables of the fitter
// report.
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "atomutils/atomutils_names.h"
#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "journalstore/journalstore.h"
#include "partloader/partloader.h"
#include "partnames/partnames_io.h"
#include "reportstore/rdb_table.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_pll_text.h"
#include "rpt_settings_tables.h"
#include "settingsbook/settingsbook_values.h"
#include "switchreader/switchreader.h"
#include "templatekit/templatekit.h"

// ---- device options ---------------------------------------------------------------

std::string rpt_reserved_mode_text(CDB_CHIP_DB_ENTRY::RESERVED_MODE mode)
{
    // The enum value is used directly as the index, so these texts must stay in the numeric order
    // of RESERVED_MODE: value 0 gives "As input tri-stated" and value 5 gives "Unreserved".
    // Inserting a text in the middle would shift the meaning of all the later values.
    static const char *const s_texts[] = {"As input tri-stated",
                                          "As output driving ground",
                                          "As output driving an unspecified signal",
                                          "As input tri-stated with bus-hold",
                                          "As input tri-stated with weak pull-up",
                                          "Unreserved",
                                          "Compiler configured",
                                          "As output driving high"};
    const int index = static_cast<int>(mode);
    // The upper bound is taken from the array itself, so appending a text widens the accepted
    // range, now 0 to 7, without a second edit.
    if (index < 0 || index >= static_cast<int>(std::size(s_texts)))
        RPT_INTERNAL_ERROR("Unknown programming mode");
    return s_texts[index];
}

// Looks in the chip's own section first and then in section 21 of the namespace. A null chip or a
// null namespace just skips that place, and null comes back when neither holds the option, so
// callers must be ready for it.
const HDB_OPTION *rpt_find_chip_bool_option(HDB_NAMESPACE *name_space, HDB_CHIP *chip, ACF_VARIABLE_TYPE_ENUM variable)
{
    // The chip record's options are those of its own settings section.
    if (chip != nullptr)
    {
        // The presence of an option decides here, not its value: one that is stored in the chip's
        // section with value 0 is still returned and hides the namespace-wide setting.
        if (const HDB_OPTION *option = HDB_DERIVED_OPTION<1, 0>::get_single_option(chip->get_section(), variable, true))
            return option;
    }
    const HDB_SECTION *section = name_space != nullptr ? name_space->find_section(21, std::string()) : nullptr;
    return section != nullptr ? HDB_DERIVED_OPTION<1, 0>::get_single_option(*section, variable, true) : nullptr;
}

namespace
{
// When a row of the device-option table is added.
enum class WHEN
{
    APPLIES,         // the variable applies to the user family
    // No family check at all; the programming mode row, 757, uses it.
    ALWAYS,          //
    CRC_ALTERNATIVE, // 800 does not apply and the variable does
    // Depends on state left by an earlier row, so a row with this condition must come after both
    // 800 and 1117 in the table.
    CRC_DIVISOR,     // the CRC row was added with On, and the variable applies
    BASE_44,         // the base family is 44
    BASE_44_OWN,     // and the user family is the base family
};

// How a row's value is written.
enum class SHOW
{
    // Any non-zero getter result counts as On.
    ON_OFF,
    PROGRAMMING_MODE,
    // Prints the number itself, except that -1 is replaced by a value from the device's basic
    // info.
    CRC_DIVISOR,
    ACTIVE_SERIAL_CLOCK,
    INITIALIZATION_CLOCK,
    CVP_MODE,
    VOLTAGE,
    RESERVED_MODE,
    // Reduces a reserved mode to On or Off; see the case in collect_device_options for the two
    // modes it accepts.
    NCEO_OUTPUT,
    // Read from the settings through rpt_find_chip_bool_option instead of the chip entry, which is
    // why such a row has no getter.
    CHIP_OPTION,
};

using GETTER = int (*)(const CDB_CHIP_DB_ENTRY &);
// The lambda captures nothing and so converts to a plain GETTER pointer. The cast to int lets
// getters with different return types share one table; SHOW later tells how to read the int.
#define RPT_CHIP_GET(getter) [](const CDB_CHIP_DB_ENTRY &c) { return static_cast<int>(c.getter()); }

// One line of the device-option table as data: whether it is added, where its value comes from and
// how that value is printed. A new option that fits the existing WHEN and SHOW kinds needs only a
// new entry.
struct OPTION_ROW
{
    int variable;
    WHEN when;
    SHOW show;
    // May be null, in which case the value is taken as 0 and the SHOW case has to find its own
    // source.
    GETTER get;
};

// The rows in their order.
const OPTION_ROW s_option_rows[] = {
    {774, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_dev_clr)},
    {775, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_dev_oe)},
    {777, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_init_done)},
    {757, WHEN::ALWAYS, SHOW::PROGRAMMING_MODE, RPT_CHIP_GET(get_programming_mode)},
    {800, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_crc_error)},
    {1117, WHEN::CRC_ALTERNATIVE, SHOW::ON_OFF, RPT_CHIP_GET(is_crc_error)},
    {801, WHEN::CRC_DIVISOR, SHOW::CRC_DIVISOR, RPT_CHIP_GET(get_crc_clock_divisor)},
    {806, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_cvp_confdone)},
    {1090, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_crc_error_open_drain)},
    {807, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_cvp_confdone_open_drain)},
    {778, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_init_done_open_drain)},
    {792, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_major_configuration_pins)},
    {793, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_jtag_pin_sharing)},
    {794, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_nce)},
    {795, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_boot_sel)},
    {1121, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_pr_pins_open_drain)},
    {1116, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_nceo_open_drain)},
    {1118, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_pr_pins)},
    {1124, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_tri_state_spi_pins)},
    {803, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(is_internal_scrubbing)},
    {1101, WHEN::APPLIES, SHOW::ACTIVE_SERIAL_CLOCK, RPT_CHIP_GET(get_active_serial_clock)},
    {769, WHEN::APPLIES, SHOW::INITIALIZATION_CLOCK, RPT_CHIP_GET(get_initialization_clock)},
    {724, WHEN::APPLIES, SHOW::CVP_MODE, RPT_CHIP_GET(get_cvp_mode)},
    {1082, WHEN::APPLIES, SHOW::VOLTAGE, RPT_CHIP_GET(get_configuration_vccio_level)},
    {1083, WHEN::APPLIES, SHOW::ON_OFF, RPT_CHIP_GET(get_enforce_configuration_vccio)},
    {719, WHEN::APPLIES, SHOW::RESERVED_MODE, RPT_CHIP_GET(get_nceo_reserved_mode)},
    {720, WHEN::APPLIES, SHOW::RESERVED_MODE, RPT_CHIP_GET(get_nceo_reserved_mode)},
    {718, WHEN::APPLIES, SHOW::NCEO_OUTPUT, RPT_CHIP_GET(get_nceo_reserved_mode)},
    {779, WHEN::APPLIES, SHOW::RESERVED_MODE, RPT_CHIP_GET(get_nws_reserved_mode)},
    {780, WHEN::APPLIES, SHOW::RESERVED_MODE, RPT_CHIP_GET(get_rdynbusy_reserved_mode)},
    {783, WHEN::APPLIES, SHOW::RESERVED_MODE, RPT_CHIP_GET(get_data7to1_reserved_mode)},
    {784, WHEN::APPLIES, SHOW::RESERVED_MODE, RPT_CHIP_GET(get_data0_reserved_mode)},
    {781, WHEN::APPLIES, SHOW::RESERVED_MODE, RPT_CHIP_GET(get_data31to16_reserved_mode)},
    {785, WHEN::APPLIES, SHOW::RESERVED_MODE, RPT_CHIP_GET(get_sdo_reserved_mode)},
    {786, WHEN::APPLIES, SHOW::RESERVED_MODE, RPT_CHIP_GET(get_data1_reserved_mode)},
    {787, WHEN::APPLIES, SHOW::RESERVED_MODE, RPT_CHIP_GET(get_data7to2_reserved_mode)},
    {789, WHEN::APPLIES, SHOW::RESERVED_MODE, RPT_CHIP_GET(get_flash_nce_reserved_mode)},
    {790, WHEN::APPLIES, SHOW::RESERVED_MODE, RPT_CHIP_GET(get_other_apf_reserved_mode)},
    {791, WHEN::APPLIES, SHOW::RESERVED_MODE, RPT_CHIP_GET(get_dclk_reserved_mode)},
    {776, WHEN::APPLIES, SHOW::RESERVED_MODE, RPT_CHIP_GET(get_unused_pins_reserved_mode)},
    {782, WHEN::APPLIES, SHOW::RESERVED_MODE, RPT_CHIP_GET(get_data15to8_reserved_mode)},
    {788, WHEN::APPLIES, SHOW::RESERVED_MODE, RPT_CHIP_GET(get_data7to5_reserved_mode)},
    {1320, WHEN::BASE_44, SHOW::CHIP_OPTION, nullptr},
    {770, WHEN::BASE_44_OWN, SHOW::ON_OFF, RPT_CHIP_GET(is_enable_vref_a)},
    {771, WHEN::BASE_44_OWN, SHOW::ON_OFF, RPT_CHIP_GET(is_enable_vref_b)},
};
#undef RPT_CHIP_GET

// The settings values of the chip's clock and mode choices.
constexpr int s_active_serial_clock_values[] = {292, 293, 294, 295, 296, 297, 301, 302, 298, 304,
                                                305, 306, 308, 307, 309, 310, 311, 312, 313};
// Indexed by the chip's choice, so the order matters: choice 0 gives 191 and choice 5 gives 196.
constexpr int s_initialization_clock_values[] = {191, 192, 193, 194, 195, 196};
// Several choices share a settings value: 1 and 4 both give 169, 2 and 5 both give 170. The
// mapping therefore cannot be turned round to recover the chip's choice.
constexpr int s_cvp_mode_values[] = {3, 169, 170, 168, 169, 170};

// The array length N is deduced from the argument, so the range check follows each table by
// itself. With the initialization clock table, choice 2 gives 193 while 6 or -1 raises the
// internal error with the caller's text.
template <size_t N> int mapped_value(const int (&values)[N], int choice, const char *error)
{
    if (choice < 0 || choice >= static_cast<int>(N))
        RPT_INTERNAL_ERROR(error);
    return values[choice];
}


bool applies(int variable, DEV_FAMILY_ENUM family)
{
    return acf_variable_includes_family(static_cast<ACF_VARIABLE_TYPE_ENUM>(variable), family);
}
} // namespace

// Walks s_option_rows once, in table order. Each row is tested against its WHEN condition, its
// value is read from the chip entry and turned into text by its SHOW kind, and a name and value
// row is added. The table's order is thus the report's order, and the CRC rows also pass state
// down to a later row.
RDB_OBJECT *RPT_COLLECTOR::collect_device_options()
{
    RPT_ASSERT(m_facade != NULL);
    // Owned until handed over: a failed check on the way must not leave it behind.
    std::unique_ptr<RDB_TABLE_OBJECT> table_object(
        rpt_new_table_object(std::string(RDB_FITTER) + " " + RDB_DEVICE_SPECIFIC_INFO_TABLE_NAME));
    RPT_ASSERT(table_object != NULL);
    // Missing compile entries are folded into a null chip, so the one assertion below covers both
    // cases.
    const CDB_CHIP_DB_ENTRY *chip = m_compile_entries != nullptr ? m_compile_entries->get_chip_db_entry() : nullptr;
    RPT_ASSERT(chip != NULL);
    HDB_NAMESPACE *name_space = m_facade->get_action_pt_instance();
    // A null record is not an error. Only the CHIP_OPTION row uses it, and the lookup then goes on
    // to the namespace section.
    HDB_CHIP *chip_record = name_space != nullptr && chip->get_chip() != nullptr
                                ? name_space->find_chip(chip->get_chip()->get_name())
                                : nullptr;
    table_object->add_row(rpt_make_string_row({RDB_OPTION, RDB_SETTING}));

    // These two flags carry the result of row 800 or 1117 forward to the divisor row 801, so they
    // must live outside the loop.
    bool crc_on = false;
    bool crc_row = false;
    for (const OPTION_ROW &row : s_option_rows)
    {
        const ACF_VARIABLE_TYPE_ENUM variable = static_cast<ACF_VARIABLE_TYPE_ENUM>(row.variable);
        bool add = false;
        switch (row.when)
        {
        case WHEN::APPLIES: add = applies(row.variable, m_user_device_family); break;
        case WHEN::ALWAYS: add = true; break;
        case WHEN::CRC_ALTERNATIVE:
            // Rows 800 and 1117 read the same chip flag. Where both variables apply to the family,
            // only 800 is shown, so the flag is not reported twice.
            add = !applies(800, m_user_device_family) && applies(row.variable, m_user_device_family);
            break;
        // A divisor is printed only when a CRC row was really added and said On; with CRC Off, or
        // no CRC row for the family, row 801 is left out.
        case WHEN::CRC_DIVISOR: add = crc_row && crc_on && applies(row.variable, m_user_device_family); break;
        case WHEN::BASE_44: add = m_base_device_family == 44; break;
        // Stricter than BASE_44: a user family that differs from base family 44 still gets row
        // 1320, but not 770 and 771.
        case WHEN::BASE_44_OWN: add = m_base_device_family == 44 && m_user_device_family == m_base_device_family; break;
        }
        if (!add)
            continue;
        const int value = row.get != nullptr ? row.get(*chip) : 0;
        std::string text;
        switch (row.show)
        {
        case SHOW::ON_OFF: text = rpt_on_off(value != 0); break;
        case SHOW::PROGRAMMING_MODE:
            text = CUT_UTIL::get_user_string(static_cast<CDB_MGR_PROGRAMMING_MODE_ENUM>(value));
            break;
        case SHOW::CRC_DIVISOR:
        {
            // For -1 the divisor is built in steps: 1 as the last resort, integer datum 44 if
            // valid, and datum 46 over either if that is valid. With 44 holding 2 and 46 holding 8
            // the row shows 8; with neither valid it shows 1. The 44 here is a datum index, not
            // the family compared above.
            int divisor = value;
            if (divisor == -1)
            {
                // The device is needed only on this path, so it is asserted here and not at the
                // top of the method.
                RPT_ASSERT(m_dev_device != NULL);
                const DEV_BASIC_INFO *basic = m_dev_device->get_basic_info();
                divisor = basic->is_valid_int_enum(44) ? basic->get_int_data(44) : 1;
                if (basic->is_valid_int_enum(46))
                    divisor = basic->get_int_data(46);
            }
            text = std::to_string(divisor);
            break;
        }
        case SHOW::ACTIVE_SERIAL_CLOCK:
            // Two steps: the chip's choice becomes a settings value, and that value becomes the
            // user-visible text of the same variable. The clock table is not in ascending order,
            // so it cannot be replaced by an offset: choice 5 gives 297, 6 gives 301 and 8 gives
            // 298.
            text = acf_variable_enum_to_ui_string(variable, static_cast<ACF_ENUM_VALUE_ENUM>(mapped_value(
                                                                s_active_serial_clock_values, value,
                                                                "Unknown Active Serial Clock")));
            break;
        case SHOW::INITIALIZATION_CLOCK:
            text = acf_variable_enum_to_ui_string(variable, static_cast<ACF_ENUM_VALUE_ENUM>(mapped_value(
                                                                s_initialization_clock_values, value,
                                                                "Unknown Initialization Clock")));
            break;
        case SHOW::CVP_MODE:
            text = acf_variable_enum_to_ui_string(
                variable, static_cast<ACF_ENUM_VALUE_ENUM>(mapped_value(s_cvp_mode_values, value, "Unknown CVP mode")));
            break;
        case SHOW::VOLTAGE:
            // An invalid voltage leaves the cell empty, but the row itself is still added.
            text = value == DEV_VOLTAGE_INVALID ? std::string()
                                                : dstr_get_user_string(static_cast<DEV_VOLTAGE_ENUM>(value));
            break;
        case SHOW::RESERVED_MODE: text = rpt_reserved_mode_text(static_cast<CDB_CHIP_DB_ENTRY::RESERVED_MODE>(value)); break;
        case SHOW::NCEO_OUTPUT:
            // Row 718 reads the same reserved mode as rows 719 and 720, which print it in words.
            // Here driving ground means On and unreserved means Off; any other mode is an internal
            // error.
            if (value == CDB_CHIP_DB_ENTRY::RESERVED_AS_OUTPUT_DRIVING_GROUND)
                text = "On";
            else if (value == CDB_CHIP_DB_ENTRY::RESERVED_UNRESERVED)
                text = "Off";
            else
                RPT_INTERNAL_ERROR("Unknown state for ENABLE_NCEO_OUTPUT");
            break;
        case SHOW::CHIP_OPTION:
        {
            const HDB_OPTION *option = rpt_find_chip_bool_option(name_space, chip_record, variable);
            // An option found in neither section reads as Off, the same as one stored with value
            // 0.
            text = rpt_on_off(option != nullptr && option->get_value() != 0);
            break;
        }
        }
        // Skipped rows have already left through the continue above, so crc_row becomes true only
        // for a CRC row that is in the table.
        if (row.variable == 800 || row.variable == 1117)
        {
            crc_row = true;
            crc_on = value != 0;
        }
        table_object->add_row(rpt_make_name_value_row(acf_get_variable_ui_name_string(variable), text));
    }
    // Gives up ownership: from here on the table belongs to the caller.
    return table_object.release();
}

// Adds one header and three fixed rows. The chip comes from m_cdb_chip, not from m_compile_entries
// as in collect_device_options, so that member must be set before the call.
RDB_OBJECT *RPT_COLLECTOR::collect_operating_settings_and_conditions()
{
    const CDB_CHIP_DB_ENTRY *chip = m_cdb_chip;
    RPT_ASSERT(chip != NULL);
    RDB_TABLE_OBJECT *table_object = rpt_new_table_object(RDB_OPERATING_SETTINGS_AND_CONDITIONS_TABLE_NAME);
    table_object->add_row(rpt_make_string_row({RDB_SETTING, RDB_VALUE}));
    char text[64];
    // The stored voltage is an integer in thousandths of a volt, so 1100 is printed as "1.10 V"
    // and 850 as "0.85 V".
    snprintf(text, sizeof text, "%4.2f V", static_cast<double>(static_cast<float>(chip->get_nominal_core_voltage()) / 1000.0f));
    table_object->add_row(rpt_make_name_value_row(RDB_NOMINAL_CORE_VOLTAGE, text));
    // The degree sign in UTF-8.
    snprintf(text, sizeof text, "%d \xC2\xB0" "C", chip->get_min_junction_temperature());
    table_object->add_row(rpt_make_name_value_row(RDB_MIN_JUNCTION_TEMPERATURE, text));
    // The literal is split before the C on purpose of the language rules: C is a hexadecimal
    // digit, and written together it would be read as part of the \xB0 escape. Keep the two pieces
    // apart in both temperature formats.
    snprintf(text, sizeof text, "%d \xC2\xB0" "C", chip->get_max_junction_temperature());
    table_object->add_row(rpt_make_name_value_row(RDB_MAX_JUNCTION_TEMPERATURE, text));
    return table_object;
}

// ---- I/O rules ------------------------------------------------------------------------

const DEV_IO_RULE *rpt_find_device_io_rule(int rule, const DEV_DEVICE *device)
{
    if (device == nullptr)
        return nullptr;
    // The loop does not stop at a match, so if a device lists a rule number twice the last entry
    // is returned. Null means that the device does not list the rule.
    const DEV_IO_RULE *found = nullptr;
    for (const DEV_IO_RULE &candidate : device->get_pad_info()->get_io_rules())
    {
        if (candidate.get_io_rule_enum() == rule)
            found = &candidate;
    }
    return found;
}

// This function and the three after it share one signature so that field_or can take any of them
// as its fallback. They use the rule without a null check; field_or calls them only with a rule
// that was found.
std::string rpt_io_rule_id_text(const DEV_IO_RULE *rule)
{
    return rule->get_string_data(0);
}

std::string rpt_io_rule_category_text(const DEV_IO_RULE *rule)
{
    return dstr_get_user_string(static_cast<DEV_IO_RULE_CATEGORY_ENUM>(rule->get_int_data(1)));
}

std::string rpt_io_rule_severity_text(const DEV_IO_RULE *rule)
{
    return dstr_get_user_string(static_cast<DEV_IO_RULE_SEVERITY_ENUM>(rule->get_int_data(2)));
}

std::string rpt_io_rule_area_text(const DEV_IO_RULE *rule)
{
    return dstr_get_user_string(static_cast<DEV_IO_RULE_AREA_ENUM>(rule->get_int_data(3)));
}

namespace
{
// Entry types in the log. Each collector passes its own number to for_each_entry and ignores the
// other entries, so these must match the types the log was written with.
constexpr int s_summary_entry = 5;
constexpr int s_rule_entry = 6;
constexpr int s_matrix_entry = 7;

// A rule entry whose field 0 equals one of these names is not a rule result: collect_io_rules
// writes a fixed row for it with this description and the area's text.
struct DISCLAIMER
{
    const char *name;
    const char *description;
    DEV_IO_RULE_AREA_ENUM area;
};
const DISCLAIMER s_disclaimers[] = {
    {"DEV_IO_RULE_LVDS_DISCLAIMER", "LVDS rules are checked but not reported.", DEV_IO_RULE_AREA_LVDS},
    {"DEV_IO_RULE_MEMORY_DISCLAIMER", "Memory interface related rules are checked but not reported.",
     DEV_IO_RULE_AREA_MEMORY},
    {"DEV_IO_RULE_OCT_DISCLAIMER", "OCT rules are checked but not reported.", DEV_IO_RULE_AREA_OCT},
    {"DEV_IO_RULE_XCB_DISCLAIMER", "Transceiver block related rules are checked but not reported.",
     DEV_IO_RULE_AREA_XCB},
};

// The loaded log database, read back from its file for the panel; null for
// none or for a file that cannot be read (then told).
const LOGDB_DATABASE *io_rule_log(const char *panel)
{
    return rpt_load_entry_journal(panel);
}

// Each entry of the type, in order.
template <class F> void for_each_entry(const LOGDB_DATABASE *db, int type, F &&fn)
{
    // Null entries are skipped, so callbacks always receive a real entry. A return inside a
    // callback ends only that entry, not the walk.
    for (int i = 0; i < db->get_number_of_entries(); ++i)
    {
        const LOGDB_DATABASE_ENTRY *entry = db->get_entry(i);
        if (entry != nullptr && entry->get_type() == type)
            fn(*entry);
    }
}

// A field of a rule entry, or, when it is empty, the device rule's text (the
// empty text when the device does not list the rule).
std::string field_or(const LOGDB_DATABASE_ENTRY &entry, int position, const DEV_IO_RULE *rule,
                     std::string (*fallback)(const DEV_IO_RULE *))
{
    const std::string &field = entry.get_field(position);
    // Text in the log wins over the device's own text. When the field is empty and the device does
    // not list the rule, the empty field is returned, which also keeps a null rule away from the
    // fallback.
    if (!field.empty() || rule == nullptr)
        return field;
    return fallback(rule);
}
} // namespace

RDB_OBJECT *RPT_COLLECTOR::collect_io_rules_summary()
{
    const LOGDB_DATABASE *db = io_rule_log(RDB_IO_RULES_SUMMARY_TABLE_NAME);
    if (db == nullptr)
        return nullptr;
    RDB_TABLE_OBJECT *table = nullptr;
    for_each_entry(db, s_summary_entry, [&table](const LOGDB_DATABASE_ENTRY &entry) {
        // The table and its header are made at the first matching entry. A log without summary
        // entries therefore gives null instead of a table that holds only a header.
        if (table == nullptr)
        {
            table = rpt_new_table_object(RDB_IO_RULES_SUMMARY_TABLE_NAME);
            table->add_row(
                rpt_make_string_row({RDB_TBLHDR_IO_RULE_SUMMARY_STATISTIC, RDB_TBLHDR_IO_RULE_SUMMARY_COUNT}));
        }
        table->add_row(rpt_make_string_row({entry.get_field(0), entry.get_field(1)}));
    });
    return table;
}

// Unlike the other two I/O rule tables, this one adds no header of its own: each row, the first
// included, comes from a log entry.
RDB_OBJECT *RPT_COLLECTOR::collect_io_rules_matrix()
{
    const LOGDB_DATABASE *db = io_rule_log(RDB_IO_RULES_MATRIX_TABLE_NAME);
    if (db == nullptr)
        return nullptr;
    const KTL_TOKENIZER tokenizer(";", true, "", "", "", false);
    RDB_TABLE_OBJECT *table = nullptr;
    for_each_entry(db, s_matrix_entry, [&](const LOGDB_DATABASE_ENTRY &entry) {
        if (table == nullptr)
            table = rpt_new_table_object(RDB_IO_RULES_MATRIX_TABLE_NAME);
        std::vector<std::string> cells;
        tokenizer.tokenize(entry.get_field(1), cells);
        // Field 0 goes in after tokenizing so that it ends up as the leftmost cell, ahead of the
        // cells cut from field 1.
        cells.insert(cells.begin(), entry.get_field(0));
        table->add_row(rpt_make_string_row(cells));
    });
    return table;
}

// Turns each rule entry of the log into a row, filling gaps from the device's rule list, and turns
// disclaimer entries into fixed rows. With no rule entries it may still return a table holding a
// single disclaimer; otherwise the result is null.
RDB_OBJECT *RPT_COLLECTOR::collect_io_rules()
{
    const LOGDB_DATABASE *db = io_rule_log(RDB_IO_RULES_TABLE_NAME);
    if (db == nullptr)
        return nullptr;
    const DEV_MIGRATION_INFO *migration_info = m_dev_device != nullptr ? m_dev_device->get_migration_info() : nullptr;
    // One migratable part is enough to add the device column. The header and every kind of row
    // below must test this same flag, or the cells after that column would stand under the wrong
    // headings.
    const bool migration = migration_info != nullptr && migration_info->get_number_of_migratable_parts() >= 1;
    RDB_TABLE_OBJECT *table = nullptr;
    // Shared by the first rule entry and by the disclaimer after the loop, so both get the same
    // header. It captures table by reference because it has to set the outer variable.
    auto make_table = [&table, migration] {
        table = rpt_new_table_object(RDB_IO_RULES_TABLE_NAME);
        std::vector<std::string> header = {RDB_TBLHDR_IO_RULE_STATUS,   RDB_TBLHDR_IO_RULE_ID,
                                           RDB_TBLHDR_IO_RULE_CATEGORY, RDB_TBLHDR_IO_RULE_DESCRIPTION,
                                           RDB_TBLHDR_IO_RULE_SEVERITY, RDB_TBLHDR_IO_RULE_INFORMATION};
        if (migration)
            header.push_back(RDB_TBLHDR_IO_RULE_DEVICE);
        header.insert(header.end(), {RDB_TBLHDR_IO_RULE_AREA, RDB_TBLHDR_IO_RULE_EXTRA_INFORMATION});
        table->add_row(rpt_make_string_row(header));
    };
    for_each_entry(db, s_rule_entry, [&](const LOGDB_DATABASE_ENTRY &entry) {
        if (table == nullptr)
            make_table();
        std::vector<std::string> row;
        // Disclaimers are checked before the rule lookup, since their names stand for a whole
        // group of rules. After a match the return leaves only the callback, and the walk goes on
        // with the next entry.
        for (const DISCLAIMER &disclaimer : s_disclaimers)
        {
            if (entry.get_field(0) != disclaimer.name)
                continue;
            row = {"----", "----", "Disclaimer", disclaimer.description, "None", "----"};
            if (migration)
                row.push_back("ALL");
            row.push_back(dstr_get_user_string(disclaimer.area));
            table->add_row(rpt_make_string_row(row));
            return;
        }
        // A null rule is accepted here: the row is still written, only without texts to replace
        // empty fields.
        const DEV_IO_RULE *rule = rpt_find_device_io_rule(dstr_get_dev_io_rule_enum_by_string(entry.get_field(0)),
                                                          m_dev_device);
        const DEV_IO_RULE_STATUS_ENUM status = dstr_get_dev_io_rule_status_enum_by_string(entry.get_field(1));
        // ID, category, severity and, further down, area can fall back on the device rule.
        // Description, information and extra information exist only in the log and are copied as
        // they are, even when empty.
        row = {dstr_get_user_string(status),
               field_or(entry, 2, rule, rpt_io_rule_id_text),
               field_or(entry, 3, rule, rpt_io_rule_category_text),
               entry.get_field(4),
               field_or(entry, 5, rule, rpt_io_rule_severity_text),
               entry.get_field(6)};
        // Only an entry with status 1 names its device from field 7; with any other status the
        // cell reads "ALL".
        if (migration)
            row.push_back(status == 1 ? entry.get_field(7) : std::string("ALL"));
        row.push_back(field_or(entry, 8, rule, rpt_io_rule_area_text));
        row.push_back(entry.get_field(9));
        table->add_row(rpt_make_string_row(row));
    });
    // A device with I/O rules whose log holds no rule result: the checks
    // stopped before the rules were run.
    const DEV_DEVICE *current = DMGR_UTILITY::get_current_device();
    // A null table here means that no entry of the rule type was seen, since the first one would
    // have made it. A log that could not be loaded returned earlier and never gets this row. The
    // rule list checked is that of the current device, not of m_dev_device, so it needs its own
    // null test.
    if (table == nullptr && current != nullptr && !current->get_pad_info()->get_io_rules().empty() &&
        !cfg_is_on("disable_io_rule_reporting", false))
    {
        make_table();
        std::vector<std::string> row = {"----", "----", "Disclaimer", "Errors were found before rules were checked.",
                                        "None", "----"};
        if (migration)
            row.push_back("ALL");
        table->add_row(rpt_make_string_row(row));
    }
    return table;
}
