#pragma once
// The pin-out file writer: one object per panel call that writes the
// pin-out file (legend, version and chip lines, one line per package pin)
// and, row for row, the All Package Pins table of the report.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "korvane_export.h"
#include "partcatalog/dev_device.h"
#include "pathkit/fio_stream.h"
#include "reportstore/rdb_table.h"
#include "rpt_collector.h"
#include "rpt_pinout_text.h"
#include "templatekit/ktl_unset_allocator.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class CUT_ATOM_IO;
class HDB_INSTANCE_NAME;
class HDB_NAMESPACE;
class RDB_TABLE_OBJECT;
class RPT_PINOUT_PIECE_WRITER;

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

// A piece of the pin-out file's text (a run's lines): its room (see
// rpt_pinout_text.h) is not cleared when it is sized before the lines are
// written into it.
using RPT_PINOUT_TEXT = std::vector<char, RPT_PINOUT_TEXT_ALLOCATOR<char>>;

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
    void write_pin_row(std::string_view pad_id, std::string_view name, std::string_view location,
                       std::string_view migration_location, std::string_view direction,
                       std::string_view io_standard, std::string_view voltage, std::string_view io_bank,
                       std::string_view user_assignment, std::string_view location_type,
                       std::string_view termination, std::string_view bus_hold, std::string_view weak_pull_up,
                       std::string_view package_delay, std::string_view prefix, bool to_file);

    // The usage text of a pad without a design atom.
    std::string get_unused_pad_usage(int pin_id, const DEV_PAD *pad) const;
    // The transceiver side scan over the pins in file order (only their ids
    // are read; pins other than supplies of powered_side_supply's type are
    // passed over).
    void scan_powered_sides(const std::vector<std::pair<std::string, int>> &pins);
    int powered_side_supply() const;

    // The path of the pin-out file: "<project output folder>/<revision>.pin";
    // empty when the revision name cannot name a file there.
    static std::string pinout_file_path(const CMP_FACADE *facade);

private:
    // What the rows read of a pad, kept beside its pin: its booleans below
    // 128 (a value is never on without its valid bit, so the values alone
    // say valid and on), which booleans from 64 to 79, integers below 16
    // and texts below 32 are valid, its bank and its id.
    struct PAD_BITS
    {
        uint64_t bools[2];
        uint32_t valid_strings;
        uint16_t valid_ints;
        uint16_t valid_bools_64;
        // Integer item 2 where valid, else 0.
        int bank;
        // The pad's id (the id it was asked by, as the pad info numbers
        // its pads); -1 without a pad.
        int id;
    };
    static_assert(sizeof(PAD_BITS) == 32, "half a cache line");
    struct PIN_DATA;
    struct PIN_PAD;
    // A pad as the rows read it: its bits, and the pad itself for anything
    // else (null for a pad id the device lacks, whose rows fault before
    // they read any of it); for a pin's one pad, its copy beside the pin's
    // record (its atom and id text read there), else null.
    struct PAD_DATA : PAD_BITS
    {
        const DEV_PAD *pad;
        const PIN_PAD *pin_pad = nullptr;

        // A boolean item valid and on, as the rows ask them.
        bool set(int item) const
        {
            if (item >= 0 && item < 128)
                return (bools[item >> 6] >> (item & 63)) & 1u;
            return pad->is_valid_bool_enum(item) && pad->get_bool_data(item);
        }
        // Whether any of the boolean items (below 128) is valid and on.
        template <int... ITEMS> bool any() const
        {
            static_assert(((ITEMS >= 0 && ITEMS < 128) && ...));
            constexpr uint64_t low = ((ITEMS < 64 ? uint64_t{1} << (ITEMS & 63) : 0) | ...);
            constexpr uint64_t high = ((ITEMS >= 64 ? uint64_t{1} << (ITEMS & 63) : 0) | ...);
            return ((bools[0] & low) | (bools[1] & high)) != 0;
        }
        bool is_valid_bool(int item) const
        {
            return item >= 64 && item < 80 ? (valid_bools_64 >> (item - 64)) & 1u : pad->is_valid_bool_enum(item);
        }
        bool get_bool(int item) const
        {
            return item >= 0 && item < 128 ? (bools[item >> 6] >> (item & 63)) & 1u : pad->get_bool_data(item);
        }
        bool is_valid_int(int item) const
        {
            return item >= 0 && item < 16 ? (valid_ints >> item) & 1u : pad->is_valid_int_enum(item);
        }
        bool is_valid_string(int item) const
        {
            return item >= 0 && item < 32 ? (valid_strings >> item) & 1u : pad->is_valid_string_enum(item);
        }
        // The text item; null when it was never set (the pad is read only
        // for a text it has).
        const std::string *find_string(int item) const
        {
            return item >= 0 && item < 32 && !((valid_strings >> item) & 1u) ? nullptr : pad->find_string_data(item);
        }
    };
    static PAD_BITS pad_bits(const DEV_PAD *pad)
    {
        if (pad == nullptr)
            return PAD_BITS{{0, 0}, 0, 0, 0, 0, -1};
        const DEV_ITEM_SET::MASK &valid_bools = pad->valid_bool_mask();
        const DEV_ITEM_SET::MASK &bools = pad->bool_value_mask();
        const int *bank = pad->find_int_data(DEV_PAD::INT_IO_BANK);
        return PAD_BITS{{bools[0], bools[1]},
                        static_cast<uint32_t>(pad->valid_string_mask()[0]),
                        static_cast<uint16_t>(pad->valid_int_mask()[0]),
                        static_cast<uint16_t>(valid_bools[1]),
                        bank != nullptr ? *bank : 0,
                        pad->get_id()};
    }
    static PAD_DATA pad_data(const DEV_PAD *pad) { return PAD_DATA{pad_bits(pad), pad}; }
    // What the legend asks of a bonded pin's pad, as bits (see
    // scan_bonded_pad).
    enum : uint8_t
    {
        PAD_LOCATION_TYPE = 1,
        PAD_BONDED_USER = 2,
        PAD_TRANSCEIVER_GND = 4
    };
    static uint8_t pad_legend_bits(const DEV_PAD &pad);
    // Each pad's bits and legend bits by pad id, made by the pads' blocks of
    // the first pass (the pads in the order stored) before its pins' blocks
    // read them, so that neither the pins' pass nor the runs read the pads'
    // records.
    std::unique_ptr<PAD_BITS[]> m_pad_bits;
    std::unique_ptr<uint8_t[]> m_pad_legend;
    // Each pad's id as the rows show it, made beside its bits: a row's own
    // digits would go with the row, and its cells are made after it.
    struct PAD_ID_TEXT
    {
        char text[11];
        uint8_t size;
    };
    std::unique_ptr<PAD_ID_TEXT[]> m_pad_id_texts;
    // What the rows read of a pin's one pad, copied beside the pin's record
    // by the first pass (which reads the pads about in the order stored):
    // the runs read the pins in name order, and each pad's bits, id text
    // and atom slot, read there by id, were a miss apart, and were mostly
    // made by another thread.
    struct alignas(64) PIN_PAD
    {
        PAD_BITS bits;
        const CDB_ATOM_NODE *atom;
        PAD_ID_TEXT id;
    };
    // The pin's one pad's copy; null where the pin has none (or is not a
    // run's record).
    const PIN_PAD *pin_pad_of(const PIN_DATA &pin) const;
    // The pad's atom and id text, from its copy where it has one.
    const CDB_ATOM_NODE *pad_atom(const PAD_DATA &pad) const
    {
        return pad.pin_pad != nullptr ? pad.pin_pad->atom : atom_on_pad(pad.id);
    }
    std::string_view pad_id_text(const PAD_DATA &pad, char (&digits)[12]) const
    {
        if (pad.pin_pad != nullptr)
            return std::string_view(pad.pin_pad->id.text, pad.pin_pad->id.size);
        return pad_id_text(pad.id, digits);
    }
    // The pad id's text: the pad's, or made in the row's digits for an id
    // the device lacks.
    std::string_view pad_id_text(int pad_id, char (&digits)[12]) const;
    size_t m_pad_count = 0;
    // The bits of the pad of that id (as pad_bits of a null pad for an id
    // the device lacks).
    PAD_BITS pad_bits_by_id(int pad_id) const
    {
        if (pad_id >= 0 && static_cast<size_t>(pad_id) < m_pad_count)
            return m_pad_bits[static_cast<size_t>(pad_id)];
        return pad_bits(nullptr);
    }
    // What the rows read of a pin, one cache line: its booleans below 32
    // (values, as a pad's), which integers and texts below 16 are valid,
    // its bank and supply type, its texts and its one pad's id. The first
    // pass makes it as it reads the pins in the order stored, and keeps the
    // records of a block's pins in the order of their runs of name order, so
    // that a run given out reads its pins' records from a few stretches,
    // not the device's records and items.
    struct alignas(64) PIN_DATA
    {
        // The room of texts kept in the record.
        static constexpr size_t s_inline_text = 28;
        uint32_t bools;
        uint16_t valid_ints;
        uint16_t valid_strings;
        // Integer items 2 and 11 where valid, else 0.
        int bank, supply;
        // The pin's one pad's id where it has one the device has, else -1.
        int one_pad;
        // The pin's pads: none, one (one_pad) or 2 for several (read from
        // the pin's list).
        uint8_t pads;
        // Whether the pin lacks integer item 2 and has the int list 3.
        uint8_t bank_list;
        // Text items 0 and 3, and 1 (10 where the pin lacks 1), one after
        // another, empty where the pin lacks them (the migration location
        // where it is not reported): in the record where they fit (their
        // sizes in sizes, text null), else in the block's copy, at text, as
        // three 32-bit sizes and then the texts.
        uint16_t sizes[3];
        char inline_text[s_inline_text];
        const char *text;

        template <int ITEM> bool get_bool() const
        {
            static_assert(ITEM >= 0 && ITEM < 32);
            return (bools >> ITEM) & 1u;
        }
        template <int ITEM> bool is_valid_int() const
        {
            static_assert(ITEM >= 0 && ITEM < 16);
            return (valid_ints >> ITEM) & 1u;
        }
        template <int ITEM> bool is_valid_string() const
        {
            static_assert(ITEM >= 0 && ITEM < 16);
            return (valid_strings >> ITEM) & 1u;
        }
        uint32_t text_size(int k) const
        {
            if (text == nullptr)
                return sizes[k];
            uint32_t size;
            std::memcpy(&size, text + 4 * k, 4);
            return size;
        }
        const char *texts() const { return text == nullptr ? inline_text : text + 12; }
        std::string_view location() const { return std::string_view(texts(), text_size(0)); }
        std::string_view migration_location() const
        {
            return std::string_view(texts() + text_size(0), text_size(1));
        }
        std::string_view type_name() const
        {
            return std::string_view(texts() + text_size(0) + text_size(1), text_size(2));
        }
    };
    static_assert(sizeof(PIN_DATA) == 64, "a pin's record is one cache line");
    // The row builders (rpt_pinout_rows.cpp).
    void collect_used_pins(const PIN_DATA &pin, int pin_id, bool to_file);
    void collect_unused_pins(const PIN_DATA &pin, int pin_id, bool to_file);
    void collect_package_only_pins(const PIN_DATA &pin, int pin_id, bool to_file);
    // The pin's pads as the rows read them.
    template <typename F> void for_each_pad(const PIN_DATA &pin, int pin_id, F &&f) const;
    // The legend; reads what the pins' pass found (bonded banks, pads).
    void write_legend();
    // The texts a row may make of its own, taken by the few rows that make
    // one (the thread keeps them for its next rows): five strings a row
    // made and freed cost most rows more than their texts.
    struct ROW_TEXTS
    {
        std::string name, io_standard, voltage, io_bank, package_delay;
    };
    static ROW_TEXTS *take_row_texts();
    static void keep_row_texts(ROW_TEXTS *texts) noexcept;
    static std::vector<std::unique_ptr<ROW_TEXTS>> &thread_row_texts();
    // Fields of one row, in write_pin_row's order: views of texts that
    // outlive the row (the device's items, texts by number, constants) or
    // of the row's own texts (own_texts). A row stays where it was made.
    struct ROW
    {
        std::string_view pad_id, name, location, migration_location, direction, io_standard, voltage, io_bank,
            user_assignment, location_type, termination, bus_hold, weak_pull_up, package_delay, prefix;
        char pad_id_digits[12];
        // Null until the row makes a text of its own.
        ROW_TEXTS *own_texts = nullptr;
        ROW() = default;
        ROW(const ROW &) = delete;
        ROW &operator=(const ROW &) = delete;
        ~ROW()
        {
            if (own_texts != nullptr)
                keep_row_texts(own_texts);
        }
        ROW_TEXTS &own()
        {
            if (own_texts == nullptr)
                own_texts = take_row_texts();
            return *own_texts;
        }
        // The field becomes the text, kept in the row's own text.
        static void set(std::string_view &field, std::string &own, std::string text)
        {
            own = std::move(text);
            field = own;
        }
    };
    void write_row(const ROW &row, bool to_file);
    struct EMIT_SLOT;
    // A run's rows are made a stage of them at a time, in one call for
    // them all (each made by a loop of its count of cells): their cells'
    // texts one row after another, and the texts the rows held themselves
    // copied beside them. Kept by the thread that gives out runs.
    struct ROW_STAGE;
    static ROW_STAGE &thread_row_stage();
    // The staged rows made into the run's rows.
    static void make_staged_rows(EMIT_SLOT &slot);
    // Whether some cell of the row may be a text of its own (which goes
    // with it).
    static bool may_hold_own_texts(const ROW &row)
    {
        return row.pad_id.data() == row.pad_id_digits || row.own_texts != nullptr;
    }
    // The row's count cells staged at cells (the rows before them made
    // first where the stage lacks room for its texts): those of its own
    // texts copied into the stage. Answers where its cells are then.
    static std::string_view *keep_own_texts(const ROW &row, EMIT_SLOT &slot, std::string_view *cells, size_t count);
    // A run's row (write_row while a run is given out, the row without a
    // prefix): its cells straight from the row, its line into the run's
    // room.
    inline void put_run_row(const ROW &row, bool to_file, EMIT_SLOT &slot);
    // Room for bytes more lines in the run's text, at text_used.
    static inline char *line_room(EMIT_SLOT &slot, size_t bytes);
    static void grow_line_room(EMIT_SLOT &slot, size_t bytes);
    // A line of the run other than the usual one (a value wider than its
    // field, or a name cut to its SDM or HPS pin name).
    void put_other_run_line(EMIT_SLOT &slot, std::string_view (&values)[9]) const;
    // Whether the row is an NC pin's that shows any power fields (a fault,
    // unless the check is off).
    static bool nc_row_shows_power(const ROW &row)
    {
        return row.name == "NC" && row.user_assignment.empty() &&
               (!row.direction.empty() || !row.io_standard.empty() || !row.voltage.empty() || !row.io_bank.empty());
    }
    void check_nc_row(const ROW &row);
    // The row's line and cells (inline: called from this writer's file
    // only, and once a pin).
    inline void put_row(const ROW &row, bool to_file);
    // The row's cells, the name cell showing shown_name; with the pin
    // prefix before the name (rare) out of line.
    inline void put_cells(const ROW &row, std::string_view shown_name, EMIT_SLOT *slot);
    void put_prefixed_cells(const ROW &row, EMIT_SLOT *slot);
    // A line whose name is cut to its SDM or HPS pin name.
    void append_sdm_line(std::string &out, std::string_view (&values)[9]) const;
    // One pin line of the file from its values in the line's order (name,
    // location, migration location, direction, I/O standard, voltage, bank
    // field, user assignment, package delay); the bank field is empty for no
    // bank.
    inline void append_line(std::string &out, const std::string_view (&values)[9]) const;
    // Cell texts the rows use by the thousand, measured once.
    static const std::string_view s_none, s_no, s_yes, s_row_io, s_column_io, s_weak_pull_up;
    // The fields of a line as this writer lays them out.
    struct LINE_LAYOUT
    {
        std::string blank;
        // The blank line again, its room a whole number of 16-byte steps
        // (the bytes past its end never read as the line's) and 16 bytes
        // past the line at least (read from a value's end, see
        // put_line_value): copied in a fixed count of steps.
        static constexpr size_t s_padded = 176;
        alignas(16) char padded[s_padded] = {};
        size_t offset[9] = {};
        size_t width[9] = {};
        bool used[9] = {};
        // The used fields' indexes, in order.
        uint8_t used_index[9] = {};
        size_t used_count = 0;
    };
    LINE_LAYOUT m_line_layout;
    void make_line_layout();
    void set_shared_pin_strings(const PIN_DATA &pin, int pin_id, ROW &row) const;
    // The io bank field of a pin with a list of banks: their names, sorted.
    void set_bank_list_name(int pin_id, ROW &row) const;
    // The usage text as a view of the pad's or the writer's texts, or of the
    // row's own name when it is made; test_pin is whether the pin has
    // boolean item 30.
    std::string_view unused_pad_usage(bool test_pin, const PAD_DATA &pad, ROW &row) const;
    void unbonded_row(const PIN_DATA &pin, int pin_id, ROW &row) const;
    // A bank's and a voltage's texts: from the tables made before the pins
    // are given out (inline: asked for most pins), else made by number.
    [[gnu::always_inline]] const std::string &bank_name(int bank) const
    {
        if (bank >= 0 && static_cast<size_t>(bank) < m_bank_table.size())
            return m_bank_table[static_cast<size_t>(bank)];
        return other_bank_name(bank);
    }
    [[gnu::always_inline]] const std::string &voltage_text(int voltage) const
    {
        if (voltage >= 0 && static_cast<size_t>(voltage) < m_voltage_table.size())
            return m_voltage_table[static_cast<size_t>(voltage)];
        return other_voltage_text(voltage);
    }
    const std::string &other_bank_name(int bank) const;
    const std::string &other_voltage_text(int voltage) const;
    std::string_view get_pin_prefix(const PAD_DATA &pad) const;
    std::string_view direction_text(const CDB_ATOM_NODE *atom) const;
    std::string io_standard_text(const CDB_ATOM_NODE *atom, const PAD_DATA &pad) const;
    std::string io_standard_default_voltage(const std::string &d) const;
    int trace_delay(const DEV_PAD *pad) const;
    std::string_view transceiver_name(const PAD_DATA &pad) const;
    std::string_view reserved_suffix(const CDB_ATOM_NODE *atom, ROW &row) const;
    void apply_rref_rule(int pin_id, std::string_view &name) const;
    bool is_current_part_index(int j) const;
    int current_migration_part_index() const;
    void fix_migration_voltages();
    void find_netlist_pins(std::vector<const HDB_INSTANCE_NAME *> &pin_names);
    void find_package_delay(const std::vector<const HDB_INSTANCE_NAME *> &pin_names,
                            std::atomic<bool> &package_delay) const;
    const char *open_file();
    void report_unopened_file(const char *reason) const;
    void report_unwritten_file();
    const CDB_ATOM_NODE *atom_on_pad(int pad_id) const;
    int reserve_mode() const;
    // The reserve mode, read once a write.
    int m_reserve_mode = 0;

    // The pins are given out in name order, in runs of it made side by side
    // (lines, rows, debug lines and faults) and handed on in order
    // (emit_run). A first pass over the pins in blocks of the order they
    // are stored (scan_pin_block) finds each pin's sort key (its name, read
    // as a key where prefixes tie, not made), puts the block's pins in runs and finds what the legend and the
    // columns need of the bonded pads. A pin's debug lines and its fault
    // are kept and posted when its run is handed on, in name order: the
    // first faulty pin by name is still the one reported.
    void join_pass(const char *unopened, bool package_delay, size_t bank_count,
                   const std::vector<std::vector<char>> &pad_block_banks, std::span<const std::string_view> keys);
    void write_head();
    class EMIT_RUNS;
    void emit_run(uint32_t run, EMIT_SLOT &slot, std::span<const std::string_view> keys, bool vref_as_power);
    void put_run(EMIT_SLOT &slot, RPT_PINOUT_PIECE_WRITER &pieces);
    // A pin in name order: the first eight bytes of its sort key as one
    // number (zero-padded: a key has no NUL, so a shorter one still orders
    // first), then the whole key, then the pin id (equal names keep their
    // index order, so every run writes the same file).
    struct SORT_ENTRY
    {
        uint64_t prefix;
        int pin;
        // The pin's record (see PIN_DATA).
        uint32_t record;
    };
    // A run's pins (and the room their sort merges into), sized before
    // they are written.
    using SORT_ROOM = std::vector<SORT_ENTRY, KTL_UNSET_ALLOCATOR<SORT_ENTRY>>;
    // Keys that cut name order into runs of about equal size, chosen from a
    // sample of the pins before the first pass: run r holds the pins from
    // splitter r - 1 (on) to splitter r (before).
    std::vector<SORT_ENTRY> m_splitters;
    std::vector<std::string> m_splitter_keys;
    // The splitters' prefixes alone, searched first.
    std::vector<uint64_t> m_splitter_prefixes;
    // The splitters are chosen from a sample of a few pins a run, spread
    // over the pin ids and far apart in memory: its room is made before the
    // helpers start (answering the number of its pieces), its pieces are
    // read side by side by the helpers and this thread (each wait on a miss
    // would otherwise be this thread's alone before the pins' blocks can
    // start), then this thread sorts it and chooses.
    size_t size_splitter_samples(size_t pin_count);
    void read_splitter_samples(size_t piece);
    void choose_splitters();
    size_t m_sample_pins = 0;
    std::vector<SORT_ENTRY> m_samples;
    // The samples' keys (their names), by sample.
    std::vector<std::string_view> m_sample_names;
    // What the first pass finds in one block of pins.
    struct PIN_BLOCK
    {
        std::vector<char> bonded_banks;
        bool has_location_type = false;
        bool transceiver_gnd_pads = false;
        // Supply pins of the transceiver side scan's type.
        std::vector<int> side_supplies;
        // The block's pins by run (run r from run_begin[r]), in pin order.
        std::vector<SORT_ENTRY> by_run;
        std::vector<uint32_t> run_begin;
        // The texts of the block's pins' records that do not fit them.
        std::vector<char, KTL_UNSET_ALLOCATOR<char>> pin_text;
    };
    // The pins' records (a block's in the order of their runs), then their
    // one pads' copies, then the pins' sort keys (views of their names) by
    // pin id, made by the first pass, in the room the process keeps for
    // them while no other writer holds it.
    struct PIN_ROOM_RELEASE
    {
        void operator()(PIN_DATA *data) const;
    };
    std::unique_ptr<PIN_DATA[], PIN_ROOM_RELEASE> m_pin_data;
    static PIN_DATA *take_pin_room(size_t pins);
    // The copies of the pins' one pads, by record (in the same room, after
    // the records; written for the pins that have one).
    PIN_PAD *m_pin_pads = nullptr;
    size_t m_pin_records = 0;
    // Where a prefix's first splitter after it is looked for: by the
    // prefix's first byte, the first splitter whose prefix's first byte is
    // that or more (of_byte, up to 256); where a byte's splitters are many,
    // by its first two bytes too (a row of 257 of pair, from pair_row).
    struct SPLITTER_INDEX
    {
        static constexpr uint16_t s_no_row = UINT16_MAX;
        std::array<uint32_t, 257> of_byte;
        std::array<uint16_t, 256> pair_row;
        std::vector<uint32_t> of_pair;
        void make(const std::vector<uint64_t> &prefixes);
        // The first splitter whose prefix is prefix or more (of those in
        // prefixes, as made).
        size_t first_not_before(const uint64_t *prefixes, uint64_t prefix) const;
    };
    // Pins of block index.
    void scan_pin_block(size_t index, std::span<std::string_view> keys, const SPLITTER_INDEX &splitter_index);
    std::vector<PIN_BLOCK> m_pin_blocks;
    size_t m_block_pins = 0;
    // The blocks' room is kept for the process between writes (taken by one
    // writer at a time): freeing it costs this thread a few hundred calls at
    // the write's end, and the next write would allocate it again.
    struct KEPT_PIN_BLOCKS;
    static KEPT_PIN_BLOCKS &kept_pin_blocks();
    static void take_pin_blocks(std::vector<PIN_BLOCK> &blocks);
    static void keep_pin_blocks(std::vector<PIN_BLOCK> &blocks) noexcept;
    // What the legend needs of a bonded pin's pad.
    void scan_bonded_pad(int pad_id, PIN_BLOCK &block) const;
    [[noreturn]] void pin_fault(const char *text, const char *file, int line) const;
    void pin_debug(unsigned level, const char *format, ...) const __attribute__((format(printf, 3, 4)));
    struct PIN_EVENT
    {
        unsigned level;
        std::string text;
        // An internal error (at file and line) rather than a debug line.
        const char *file;
        int line;
        // Any other exception the pin's rows threw.
        std::exception_ptr error;
    };
    // One run of pins being given out, by the thread that gives it out: its
    // pins in name order, their lines, rows and events (in name order); texts
    // it made by number.
    struct EMIT_SLOT
    {
        int pin = -1;
        SORT_ROOM pins;
        // Room for the sort's merges of pins (the two trade rooms).
        SORT_ROOM merged;
        // The run's lines: while the run is given out, the first text_used
        // bytes of text (the rest room that lines are written into in place,
        // without a call a line, and not cleared first); text alone once it
        // is done.
        RPT_PINOUT_TEXT text;
        size_t text_used = 0;
        std::optional<RDB_VALUE_ROW_BATCH> rows;
        // The rows staged by this thread for rows (see ROW_STAGE), and the
        // cells of a row.
        ROW_STAGE *stage = nullptr;
        size_t columns = 0;
        std::vector<PIN_EVENT> events;
        std::map<int, std::string> bank_names;
        std::map<int, std::string> voltage_texts;
    };
    // The run this thread gives out, if any (read for every row: the
    // initial-exec model reads it without a call).
    [[gnu::tls_model("initial-exec")]] static thread_local EMIT_SLOT *s_slot;
    // The prefix switch, read once a writer rather than once a pin.
    bool m_add_pin_prefixes = false;
    // Found by the first pass: banks with a bonded user pad, and whether a
    // bonded transceiver pad that is neither of kinds 54 nor 63 exists.
    std::vector<bool> m_bonded_banks;
    // Banks with a transceiver pad, and banks with a VCCIO3V pad (of the
    // pads that are not transceiver pads); found for the file only.
    std::vector<bool> m_transceiver_banks;
    std::vector<bool> m_vccio3v_banks;
    bool m_transceiver_gnd_pads = false;

    bool m_has_location_type = false;
    bool m_has_termination = false;
    bool m_has_migration = false;
    bool m_has_bus_hold = false;
    bool m_has_weak_pull_up = false;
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
    FIO_REPLACING_OFSTREAM m_stream;
    bool m_side_powered[2] = {false, false};
    bool m_has_package_delay = false;
    RPT_DEVICE_INFO *m_device_info = nullptr;
    std::unordered_set<int> m_voltage_fixed_pins;
    const DEV_DEVICE *m_device = nullptr;
    std::string m_path;
    bool m_to_file = false;
    // The file's text not yet handed to the stream: lines are formatted
    // straight into it and written in large pieces.
    std::string m_out;
    // Texts of banks and voltages by number, made once per writer.
    mutable std::map<int, std::string> m_bank_names;
    mutable std::map<int, std::string> m_voltage_texts;
    // Made before the pins are given out and only read then: the texts of
    // the device's banks and of voltages below s_voltage_table, and each
    // bank's VCCIO voltage. Other numbers go to the maps above (a run's own
    // while it is given out).
    static constexpr int s_voltage_table = 128;
    std::vector<std::string> m_bank_table;
    std::vector<std::string> m_voltage_table;
    std::vector<int> m_vccio_table;
    void make_number_tables();
    int vccio_voltage(int bank) const
    {
        if (bank >= 0 && static_cast<size_t>(bank) < m_vccio_table.size())
            return m_vccio_table[static_cast<size_t>(bank)];
        return other_vccio_voltage(bank);
    }
    int other_vccio_voltage(int bank) const;
};
