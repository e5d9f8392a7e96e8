#pragma once
// The pin-out file writer: one object per panel call that writes the
// pin-out file (legend, version and chip lines, one line per package pin, in
// name order) and, row for row, the All Package Pins table of the report.
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "korvane_export.h"
#include "partcatalog/dev_device.h"
#include "pathkit/pathkit.h"
#include "reportstore/rdb_table.h"
#include "rpt_collector.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class CUT_ATOM_IO;
class HDB_NAMESPACE;
class RDB_TABLE_OBJECT;

// The per-pin option that asks for the package delay in the pin-out rows.
inline constexpr int RPT_PACKAGE_DELAY_OPTION = 317;

// True for a terminal that exists and is connected.
RPT_API bool rpt_iterm_is_connected(const CDB_ATOM_ITERM *iterm);
// The transceiver side a pin's type name denotes ("_L", "_BL", "_TL" or
// "XCB<digits>L" the left one; "_R", "_BR", "_TR" or "XCB<digits>R" the right).
RPT_API bool rpt_pinout_is_left_side(const std::string &type_name);
RPT_API bool rpt_pinout_is_right_side(const std::string &type_name);
// Whether a package net is a transceiver supply net whose pins the migration
// fix-up may ground: "VCCEHT", "VCCER" or "VCCET" followed by a word byte
// (a letter, digit or '_'), anywhere in the name.
RPT_API bool rpt_pinout_is_transceiver_supply_net(std::string_view net);
// The SDM or HPS pin name that a pin's name holds, which the file's name
// field shows in its place: "SDM" or "HPS", then "_IO", an optional 'A', 'B'
// or '|', an optional '_' and digits (the first such text in the name, as
// long as it goes); empty when the name holds none.
RPT_API std::string_view rpt_pinout_sdm_hps_name(std::string_view name);

class RPT_API RPT_PINOUT_WRITER
{
public:
    RPT_PINOUT_WRITER(RPT_COLLECTOR *collector, RPT_DEVICE_INFO *device_info, CMP_FACADE *facade);
    ~RPT_PINOUT_WRITER();
    RPT_PINOUT_WRITER(const RPT_PINOUT_WRITER &) = delete;
    RPT_PINOUT_WRITER &operator=(const RPT_PINOUT_WRITER &) = delete;

    // Writes the file (unless the facade suppresses it) and fills the table;
    // the caller owns the table. Called at most once.
    RDB_TABLE_OBJECT *write();

    // The usage text of a pad without a design atom.
    std::string get_unused_pad_usage(int pin_id, const DEV_PAD *pad) const;

    // The path of the pin-out file: "<project output folder>/<revision>.pin";
    // empty when the revision name cannot name a file there.
    static std::string pinout_file_path(const CMP_FACADE *facade);

private:
    // A pad as the rows read it: the pad, null for a pad id the device lacks
    // (whose rows fault before they read any of it), and its id (-1 then).
    struct PAD
    {
        const DEV_PAD *pad;
        int id;

        // A boolean item valid and on.
        bool set(int item) const { return pad != nullptr && pad->is_valid_bool_enum(item) && pad->get_bool_data(item); }
        // Whether any of the boolean items is valid and on.
        bool any(std::initializer_list<int> items) const
        {
            for (int item : items)
            {
                if (set(item))
                    return true;
            }
            return false;
        }
        bool is_valid_bool(int item) const { return pad != nullptr && pad->is_valid_bool_enum(item); }
        bool get_bool(int item) const { return pad != nullptr && pad->get_bool_data(item); }
        bool is_valid_int(int item) const { return pad != nullptr && pad->is_valid_int_enum(item); }
        bool is_valid_string(int item) const { return pad != nullptr && pad->is_valid_string_enum(item); }
        // The text item; null when it was never set.
        const std::string *find_string(int item) const
        {
            return pad != nullptr ? pad->find_string_data(item) : nullptr;
        }
        // The pad's bank (integer item 2) where it has one, else 0.
        int bank() const { return pad != nullptr ? pad->get_int_data(DEV_PAD::INT_IO_BANK) : 0; }
    };
    static PAD pad_of(const DEV_PAD *pad) { return PAD{pad, pad != nullptr ? pad->get_id() : -1}; }
    // The pad of that id (the pad info numbers its pads from 0 in order).
    PAD pad_by_id(int pad_id) const
    {
        const DEV_PAD *pad = m_pad_info->get_pad(pad_id);
        return PAD{pad, pad != nullptr ? pad_id : -1};
    }
    // A pin's items (none for an unknown pin), and a boolean item of them
    // valid and on.
    const DEV_ITEM_SET &pin_items(int pin_id) const;
    static bool item_on(const DEV_ITEM_SET &items, int item)
    {
        return items.is_valid_bool_enum(item) && items.get_bool_data(item);
    }

    // The fields of one row, in the table's and the line's terms: views of
    // texts that outlive the row (the device's items, texts by number,
    // constants) or of the row's own texts below.
    struct ROW
    {
        std::string_view pad_id, name, location, migration_location, direction, io_standard, voltage, io_bank,
            user_assignment, location_type, termination, bus_hold, weak_pull_up, package_delay, prefix;
        char pad_id_digits[12];
        std::string own_name, own_io_standard, own_voltage, own_io_bank, own_package_delay;
        ROW() = default;
        ROW(const ROW &) = delete;
        ROW &operator=(const ROW &) = delete;
        // The field becomes the text, kept in the row's own text.
        static void set(std::string_view &field, std::string &own, std::string text)
        {
            own = std::move(text);
            field = own;
        }
    };

    // The pins' first pass, in the order they are stored: each pin's sort
    // key and what the legend and the columns need of the bonded pads. Gives
    // the pins in name order, and those the transceiver side scan reads.
    void scan_pins(std::vector<int> &pins_by_name, std::vector<int> &side_supplies_by_name);
    // What the legend and the columns need of a bonded pin's pad.
    void scan_bonded_pad(int pad_id);
    // Banks of transceiver pads and of VCCIO3V pads, for the legend.
    void find_pad_banks();
    // The first pin atom on each pad; whether some pin asks for the package
    // delay, and whether pin prefixes are asked.
    void find_netlist_pins();
    // The file's head: the legend, the version and chip lines, the table's
    // header line (with the header row) and its rule.
    void write_head();
    // The legend (rpt_pinout_legend.cpp).
    void write_legend();
    // The row builders (rpt_pinout_rows.cpp).
    void collect_used_pins(int pin_id, const DEV_ITEM_SET &pin, bool to_file);
    void collect_unused_pins(int pin_id, const DEV_ITEM_SET &pin, bool to_file);
    void collect_package_only_pins(int pin_id, const DEV_ITEM_SET &pin, bool to_file);
    void set_shared_pin_strings(int pin_id, const DEV_ITEM_SET &pin, ROW &row) const;
    // The io bank field of a pin with a list of banks: their names, sorted.
    void set_bank_list_name(int pin_id, ROW &row) const;
    // The usage text as a view of the pad's or the writer's texts, or of the
    // row's own name when it is made; test_pin is whether the pin has
    // boolean item 30.
    std::string_view unused_pad_usage(bool test_pin, const PAD &pad, ROW &row) const;
    // The fields an unused or package-only pin starts with.
    void unbonded_row(int pin_id, const DEV_ITEM_SET &pin, ROW &row) const;
    // The row to the table and, where to_file, its line to the file's text.
    void add_row(const ROW &row, bool to_file);
    // An NC pin's row that shows any power fields is a fault, unless the
    // check is off.
    void check_nc_row(const ROW &row) const;
    // One line of the file from its values in the line's order (name,
    // location, migration location, direction, I/O standard, voltage, bank
    // field, user assignment, package delay).
    void append_line(const std::string_view (&values)[9]);
    // Whether the line shows the field (the migration location and the
    // package delay only where the table has them).
    bool line_has_field(size_t field) const;

    // Texts by number, made once a writer.
    const std::string &bank_name(int bank) const;
    const std::string &voltage_text(int voltage) const;
    int vccio_voltage(int bank) const;
    std::string_view get_pin_prefix(const PAD &pad) const;
    std::string_view direction_text(const CDB_ATOM_NODE *atom) const;
    std::string io_standard_text(const CDB_ATOM_NODE *atom, const PAD &pad) const;
    std::string io_standard_default_voltage(const std::string &d) const;
    int trace_delay(const DEV_PAD *pad) const;
    std::string_view transceiver_name(const PAD &pad) const;
    std::string_view reserved_suffix(const CDB_ATOM_NODE *atom, ROW &row) const;
    void apply_rref_rule(int pin_id, std::string_view &name) const;
    // The transceiver side scan over the supply pins of
    // powered_side_supply's type, in name order.
    void scan_powered_sides(const std::vector<int> &supplies_by_name);
    int powered_side_supply() const;
    bool is_current_part_index(int j) const;
    int current_migration_part_index() const;
    void fix_migration_voltages();
    void report_unopened_file(const char *line, const std::string &reason) const;
    const CDB_ATOM_NODE *atom_on_pad(int pad_id) const;
    int reserve_mode() const;
    // The device's I/O banks (pad info item 4; 0 without it).
    int io_banks() const;

    // The reserve mode, read once a write.
    int m_reserve_mode = 0;
    // The prefix switch, read once a writer.
    bool m_add_pin_prefixes = false;
    // Found by the pins' pass: banks with a bonded user pad, and whether a
    // bonded transceiver pad that is neither of kinds 54 nor 63 exists.
    std::vector<bool> m_bonded_banks;
    bool m_transceiver_gnd_pads = false;
    // Banks with a transceiver pad, and banks with a VCCIO3V pad (of the
    // pads that are not transceiver pads); found for the file only.
    std::vector<bool> m_transceiver_banks;
    std::vector<bool> m_vccio3v_banks;

    bool m_has_location_type = false;
    bool m_has_termination = false;
    bool m_has_migration = false;
    bool m_has_bus_hold = false;
    bool m_has_weak_pull_up = false;
    bool m_has_package_delay = false;
    std::string m_reserved_pin_text;
    RPT_DEVICE_INFO::PINOUT_COLUMN_SWITCHES m_pinout_flags;
    DEV_FAMILY_ENUM m_base_device_family = DEV_FAMILY_INVALID;
    DEV_FAMILY_ENUM m_user_device_family = DEV_FAMILY_INVALID;
    const DEV_BASIC_INFO *m_basic_info = nullptr;
    const DEV_PAD_INFO *m_pad_info = nullptr;
    const DEV_PKG_INFO *m_pkg_info = nullptr;
    // The first pin atom on each pad, by pad id.
    std::vector<const CDB_ATOM_NODE *> m_atom_by_pad;
    CUT_ATOM_IO *m_cut_io = nullptr;
    CDB_ATOM_NETLIST *m_atom_netlist = nullptr;
    HDB_NAMESPACE *m_action_pt_instance = nullptr;
    CDB_CHIP_DB_ENTRY *m_cdb_chip = nullptr;
    RPT_COLLECTOR *m_collector = nullptr;
    CMP_FACADE *m_facade = nullptr;
    RDB_TABLE_OBJECT *m_table = nullptr;
    bool m_side_powered[2] = {false, false};
    RPT_DEVICE_INFO *m_device_info = nullptr;
    std::unordered_set<int> m_voltage_fixed_pins;
    const DEV_DEVICE *m_device = nullptr;
    std::string m_path;
    bool m_to_file = false;
    // The file's text, written whole at the end.
    std::string m_out;
    FIO_REPLACING_FILE m_file;
    // The cells of the row being added.
    std::vector<RDB_CELL_VALUE> m_cells;
    mutable std::map<int, std::string> m_bank_names;
    mutable std::map<int, std::string> m_voltage_texts;
};
