/*
 * Reads a line-based text and fills a device with grid, elements, edges, pads and pins, while
 * configuration and assembler data go to the extras. The entry function cuts the text into lines,
 * splits them into words and passes these to one line reader, which picks the case by the first
 * word. A state object carries what later lines depend on: the header, the number of elements and
 * the file's pads. Order therefore matters: header first, grid before elements, elements before
 * the edges and pads that name them. The first bad line ends the reading.
 */
#include "partloader/dmgr_device_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <charconv>
#include <string_view>

#include "partnames/partnames.h"

namespace
{
constexpr size_t k_max_name = 256;
// 1 << 20 is 1048576, well inside an int, so a value that passed its bound can be cast from long
// long to int without loss.
constexpr int k_max_coordinate = 1 << 20;
constexpr int k_max_enum = 1 << 20;
// An asmrule line has exactly 8 words, so a lower limit would make split refuse it before it is
// looked at.
constexpr size_t k_max_tokens = 8;

// State kept from line to line while one file is read. It holds references, so the device and the
// extras must outlive it, and both are written to as the lines come in.
struct READER
{
    READER(DEV_DEVICE &d, DMGR_DEVICE_FILE_EXTRAS &e) : device(d), extras(e) {}
    DEV_DEVICE &device;
    DMGR_DEVICE_FILE_EXTRAS &extras;
    std::string why;
    size_t line = 0;
    // Blocks and route elements counted together. The count is also the bound for ids on later
    // lines: after 3 elements the ids 0 to 2 may be named.
    size_t gids = 0;
    bool header = false;
    // The pads of the file's pad lines, in file order (padint and the like
    // count them from 0).
    std::vector<int> pads;
    bool elements_started = false;

    // The result is false in every case, so a reader can set the message and leave in one return
    // statement.
    bool fail(const std::string &what)
    {
        why = "line " + std::to_string(line) + ": " + what;
        return false;
    }
};

// Splits at blanks; false for more than k_max_tokens words.
bool split(std::string_view text, std::vector<std::string_view> &words)
{
    // The words are views into the text and hold only as long as it does, so names that are kept
    // are copied to strings. A carriage return counts as a blank, which lets lines end in CR LF.
    words.clear();
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r'))
            ++i;
        if (i == text.size())
            break;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
            ++i;
        // Tested before adding, so 8 words pass and a ninth is refused; blanks after the last word
        // do no harm.
        if (words.size() == k_max_tokens)
            return false;
        words.push_back(text.substr(start, i - start));
    }
    return true;
}

// Accepts a word only when all of it is a number from low to high, both included. from_chars takes
// a minus but no plus, and reports a number too large for long long as an error. For 12x it stops
// at the x, so ptr == end fails.
bool to_int(std::string_view word, long long low, long long high, long long &value)
{
    const char *end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc() && ptr == end && value >= low && value <= high;
}

// Parses words[first..] as integers within their bounds.
struct BOUND
{
    long long low;
    long long high;
};

// Reads as many words as there are bounds and ignores those after them, so callers compare the
// word count themselves. For the line trait 12 1 and first = 1, out becomes 12 and 1. After a
// false result out may hold the values before the bad one.
bool ints(const std::vector<std::string_view> &words, size_t first, std::initializer_list<BOUND> bounds,
          std::vector<long long> &out)
{
    out.clear();
    size_t k = first;
    for (const BOUND &b : bounds)
    {
        long long v = 0;
        if (k >= words.size() || !to_int(words[k], b.low, b.high, v))
            return false;
        out.push_back(v);
        ++k;
    }
    return true;
}

bool valid_name(std::string_view name)
{
    return !name.empty() && name.size() <= k_max_name;
}

const BOUND k_enum{0, k_max_enum};
const BOUND k_coord{-k_max_coordinate, k_max_coordinate};
const BOUND k_port_type{1, 3};
const BOUND k_bool{0, 1};
// Assembler fields: bits, rows and segments a field may have.
constexpr long long k_max_asm_bits = 1 << 20;
constexpr size_t k_max_asm_segments = 4096;

// The intent / assembler type of a name, made on first mention.
DBCM_INTENT_TYPE &intent_type(DBCM_CONFIG_MODEL &model, std::string_view name)
{
    // Found by exact name. The reference returned holds only until another type is added to the
    // vector, so callers use it at once and do not keep it.
    for (DBCM_INTENT_TYPE &type : model.intent_types)
    {
        if (type.name == name)
            return type;
    }
    model.intent_types.push_back({std::string(name), {}, {}});
    return model.intent_types.back();
}

// Lines about one type may come in any order, as each finds or makes the same entry. A type made
// by a field or rule line keeps the default has_bits until an asmtype line sets it.
ASMMDB_TYPE_MODEL &asm_type(DMGR_DEVICE_FILE_EXTRAS &extras, std::string_view name)
{
    for (ASMMDB_TYPE_MODEL &type : extras.asm_types)
    {
        if (type.name == name)
            return type;
    }
    extras.asm_types.push_back({});
    extras.asm_types.back().name = std::string(name);
    return extras.asm_types.back();
}

// Needs at least one word, since w[0] is read at once. The cases test the word count before they
// index further words, as || stops at the first failed test, and they check a line's values before
// storing them.
bool read_line(READER &r, const std::vector<std::string_view> &w)
{
    DYGR_DIE_INFO &dygr = *r.device.get_die_info()->get_dygr_die_info();
    DYGR_ROUTE_INFO &route = *dygr.get_route_info();
    const std::string_view key = w[0];
    std::vector<long long> v;
    // The cast comes before the subtraction: with no element yet this gives 0 to -1, a range that
    // nothing fits, and not the huge number that an unsigned 0 - 1 would be.
    const BOUND gid_bound{0, static_cast<long long>(r.gids) - 1};
    // The first line that is neither empty nor a comment has to be the header. The version is
    // compared as text, so 01 is refused too.
    if (!r.header)
    {
        if (key != "kvdevice" || w.size() != 2 || w[1] != "1")
            return r.fail("not a device file of version 1");
        r.header = true;
        return true;
    }
    if (key == "grid")
    {
        if (w.size() != 3 || !ints(w, 1, {{1, DMGR_DEVICE_FILE_MAX_GRID}, {1, DMGR_DEVICE_FILE_MAX_GRID}}, v))
            return r.fail("bad grid");
        if (r.elements_started)
            return r.fail("grid after elements");
        // Place and route data are given the same size, and it can no longer change once a block
        // or re line was seen.
        dygr.get_place_info()->set_grid_size(static_cast<int>(v[0]), static_cast<int>(v[1]));
        route.set_grid_size(static_cast<int>(v[0]), static_cast<int>(v[1]));
        return true;
    }
    if (key == "trait")
    {
        if (w.size() != 3 || !ints(w, 1, {k_enum, k_bool}, v))
            return r.fail("bad trait");
        r.extras.traits.emplace_back(static_cast<int>(v[0]), v[1] != 0);
        return true;
    }
    if (key == "dietype")
    {
        if (w.size() != 3 || !ints(w, 1, {k_enum, k_enum}, v))
            return r.fail("bad dietype");
        r.extras.die_types.emplace_back(static_cast<int>(v[0]), static_cast<int>(v[1]));
        return true;
    }
    if (key == "block" || key == "re")
    {
        if (r.gids >= DMGR_DEVICE_FILE_MAX_GIDS)
            return r.fail("too many elements");
        r.elements_started = true;
        if (key == "block")
        {
            // The parent id is an optional sixth word. It is read apart from the four other
            // numbers, so a block without a parent keeps the illegal id set below.
            const bool with_parent = w.size() == 6;
            if ((w.size() != 5 && !with_parent) || !ints(w, 1, {k_enum, k_coord, k_coord, k_coord}, v))
                return r.fail("bad block");
            long long parent = DEV_ILLEGAL_GLOBAL_ID;
            // A parent must come from an earlier line and be a place block: with 5 elements read,
            // a block may name 0 to 4. As ids point backwards only, blocks cannot form a ring.
            if (with_parent && (r.gids == 0 || !to_int(w[5], 0, static_cast<long long>(r.gids) - 1, parent) ||
                                dygr.get_place_info()->get_place_block(static_cast<uint32_t>(parent)) == nullptr))
                return r.fail("bad parent block");
            if (dygr.add_place_block(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                                     static_cast<int>(v[3]), static_cast<uint32_t>(parent)) == DEV_ILLEGAL_GLOBAL_ID)
                return r.fail("two blocks of one kind at one place");
        }
        else
        {
            if (w.size() != 6 || !ints(w, 1, {k_enum, k_coord, k_coord, k_coord, k_enum}, v))
                return r.fail("bad route element");
            // The order changes here: v[3], the third coordinate, goes last, while v[4], the last
            // number of the line, comes right after the first two coordinates.
            route.add_element(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                              static_cast<int>(v[4]), 1, DEV_DIRECTION_INVALID, static_cast<int>(v[3]));
        }
        // Counted for both kinds and only after the element was added, so the next line can name
        // the new id but this one could not name itself.
        ++r.gids;
        return true;
    }
    if (key == "port")
    {
        if (w.size() != 6 || !ints(w, 1, {k_enum, k_enum, k_enum, k_port_type}, v) || !valid_name(w[5]))
            return r.fail("bad port");
        route.add_blc_port_kind(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                                static_cast<BLC_PORT_TYPE>(v[3]), std::string(w[5]));
        return true;
    }
    if (key == "edge")
    {
        if (r.gids == 0 || w.size() != 4 || !ints(w, 1, {gid_bound, gid_bound, {0, 3}}, v))
            return r.fail("bad edge");
        // The third number was held to 0 to 3 before this cast, so just four graph types can come
        // from a file.
        route.add_edge(static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]), static_cast<DYGR_GRAPH_TYPE>(v[2]));
        return true;
    }
    if (key == "pad")
    {
        if (r.gids == 0 || w.size() != 4 || !ints(w, 1, {gid_bound, {0, k_max_enum}}, v) || !valid_name(w[3]))
            return r.fail("bad pad");
        const uint32_t gid = static_cast<uint32_t>(v[0]);
        const DYGR_ROUTE_ELEMENT *e = route.get_route_element(gid);
        const std::string name(w[3]);
        DEV_PAD_INFO *pads = r.device.get_pad_info();
        // A negative id says that no pad sits at this gid yet. The test stands before the writes
        // below, so a second pad cannot replace the location name of the first.
        if (pads->get_pad_id_by_global_id(static_cast<int32_t>(gid)) >= 0)
            return r.fail("two pads at one gid");
        DEV_DIE_INFO *die = r.device.get_die_info();
        die->set_location(static_cast<int32_t>(gid), name, DEV_ELEMENT_IO,
                          DEV_LOCATION({{DEV_LOCATION_X, e->get_x()}, {DEV_LOCATION_Y, e->get_y()},
                                        {DEV_LOCATION_Z, e->get_z()}}));
        // A pad the catalogue knows by name only gets its site; any other
        // is a new bonded user pad on a pin of its name.
        const int known = pads->find_unplaced_pad(name);
        if (known >= 0)
        {
            pads->set_pad_global_id(known, static_cast<int32_t>(gid));
            pads->get_pad(known)->set_int_data(DEV_PAD::INT_IO_BANK, static_cast<int>(v[1]));
            // Both branches store the device's own pad id, which maps file order to pad ids. If
            // the first pad line finds known pad 7, then number 0 on a padint or pinint line means
            // pad 7.
            r.pads.push_back(known);
            return true;
        }
        const int pad = pads->add_pad(name, static_cast<int32_t>(gid), static_cast<int>(v[1]));
        pads->get_pad(pad)->set_bool_data(0, true);
        pads->get_pad(pad)->set_bool_data(7, true);
        DEV_PKG_INFO *pkg = r.device.get_pkg_info();
        // Pin and pad are tied in both directions: the package links the pad to the pin, and the
        // pad keeps the pin id as int item 1, which a pinint line reads later.
        const int pin = pkg->add_pin(name);
        pkg->set_pin_bool_data(pin, 0, true);
        pkg->add_pin_pad(pin, pad);
        pads->get_pad(pad)->set_int_data(1, pin);
        r.pads.push_back(pad);
        return true;
    }
    if (key == "pinint")
    {
        const BOUND pad_bound{0, static_cast<long long>(r.pads.size()) - 1};
        // The value is read apart from the other numbers because it may be any 32-bit integer,
        // negative ones included, while the item number starts at 0.
        long long value = 0;
        if (r.pads.empty() || w.size() != 4 || !ints(w, 1, {pad_bound, k_enum}, v) ||
            !to_int(w[3], INT32_MIN, INT32_MAX, value))
            return r.fail("bad pin data");
        const DEV_PAD *pad = r.device.get_pad_info()->get_pad(r.pads[static_cast<size_t>(v[0])]);
        DEV_PKG_INFO *pkg = r.device.get_pkg_info();
        // Item 1 holds the pin id if it is set. A padint line can write any 32-bit value there, so
        // the id is checked against the package before it is used.
        const int pin = pad->is_valid_int_enum(1) ? pad->get_int_data(1) : DEV_ILLEGAL_PIN_ID;
        if (pin < 0 || pin >= pkg->get_number_of_pins())
            return r.fail("bad pin data");
        pkg->set_pin_int_data(pin, static_cast<int>(v[1]), static_cast<int>(value));
        return true;
    }
    if (key == "padint" || key == "padbool" || key == "padstr")
    {
        // The three keys share the checks of pad and item; they differ in the last word, which is
        // a name, a 0 or 1, or a 32-bit integer.
        DEV_PAD_INFO *pads = r.device.get_pad_info();
        const BOUND pad_bound{0, static_cast<long long>(r.pads.size()) - 1};
        if (r.pads.empty() || w.size() != 4 || !ints(w, 1, {pad_bound, k_enum}, v))
            return r.fail("bad pad data");
        DEV_PAD *pad = pads->get_pad(r.pads[static_cast<size_t>(v[0])]);
        const int item = static_cast<int>(v[1]);
        long long value = 0;
        if (key == "padstr")
        {
            if (!valid_name(w[3]))
                return r.fail("bad pad data");
            pad->set_string_data(item, std::string(w[3]));
        }
        else if (key == "padbool")
        {
            if (!to_int(w[3], 0, 1, value))
                return r.fail("bad pad data");
            pad->set_bool_data(item, value != 0);
        }
        else
        {
            if (!to_int(w[3], INT32_MIN, INT32_MAX, value))
                return r.fail("bad pad data");
            pad->set_int_data(item, static_cast<int>(value));
        }
        return true;
    }
    DBCM_CONFIG_MODEL &model = r.extras.config_model;
    if (key == "blocktype")
    {
        if (w.size() != 2 || !valid_name(w[1]))
            return r.fail("bad block type");
        // Names must be unique, because ihcport lines find their block type by name.
        if (model.find_block_type(std::string(w[1])) != nullptr)
            return r.fail("block type given twice");
        if (model.block_types.size() >= DMGR_DEVICE_FILE_MAX_GIDS)
            return r.fail("too many block types");
        model.block_types.emplace_back(std::string(w[1]));
        return true;
    }
    if (key == "ihcport")
    {
        if (w.size() != 4 || !ints(w, 2, {k_port_type}, v) || !valid_name(w[3]))
            return r.fail("bad block port");
        // The lookup gives a const pointer, though the model itself may be changed here. As the
        // type has to be found, its blocktype line must come first.
        IHC_BLOCK *block = const_cast<IHC_BLOCK *>(model.find_block_type(std::string(w[1])));
        if (block == nullptr)
            return r.fail("block port of an unknown block type");
        // Port ids of a block stay below 1000 (configuration port ids).
        if (block->get_num_ports() >= 999 ||
            block->add_port(static_cast<IHC_PORT_TYPE>(v[0]), std::string(w[3])) < 0)
            return r.fail("block port given twice or too many");
        return true;
    }
    if (key == "instance")
    {
        if (w.size() != 6 || !valid_name(w[1]) || !valid_name(w[2]) || !ints(w, 3, {k_coord, k_coord, k_coord}, v))
            return r.fail("bad instance");
        if (model.instances.size() >= DMGR_DEVICE_FILE_MAX_GIDS)
            return r.fail("too many instances");
        // Both names are stored as given; unlike on an ihcport line, nothing is looked up here.
        model.instances.push_back({std::string(w[1]), std::string(w[2]), static_cast<int>(v[0]),
                                   static_cast<int>(v[1]), static_cast<int>(v[2])});
        return true;
    }
    if (key == "attr")
    {
        // attr <type> <attribute> <s|v|sv|-> <descriptor>
        if (w.size() != 5 || !valid_name(w[1]) || !valid_name(w[2]) || !valid_name(w[4]) ||
            (w[3] != "s" && w[3] != "v" && w[3] != "sv" && w[3] != "-"))
            return r.fail("bad attribute");
        DBCM_INTENT_TYPE &type = intent_type(model, w[1]);
        if (type.attributes.size() >= DMGR_DEVICE_FILE_MAX_GIDS)
            return r.fail("too many attributes");
        // The fourth word becomes two flags: s sets the first, v the second, sv both and -
        // neither.
        type.attributes.push_back({std::string(w[2]), w[3].find('s') != std::string_view::npos,
                                   w[3].find('v') != std::string_view::npos, std::string(w[4])});
        return true;
    }
    if (key == "child")
    {
        if (w.size() != 4 || !valid_name(w[1]) || !valid_name(w[2]) || !valid_name(w[3]))
            return r.fail("bad child");
        DBCM_INTENT_TYPE &type = intent_type(model, w[1]);
        if (type.children.size() >= DMGR_DEVICE_FILE_MAX_GIDS)
            return r.fail("too many children");
        type.children.emplace_back(std::string(w[2]), std::string(w[3]));
        return true;
    }
    if (key == "setting" || key == "bitsetting")
    {
        // Both forms go to one list and the flag tells them apart. The digits of a bitsetting stay
        // text, so leading zeros are kept: 0010 remains four digits.
        const bool bitvec = key == "bitsetting";
        if (w.size() != 4 || !valid_name(w[1]) || !valid_name(w[2]) || !valid_name(w[3]) ||
            (bitvec && w[3].find_first_not_of("01") != std::string_view::npos))
            return r.fail("bad setting");
        if (model.settings.size() >= DMGR_DEVICE_FILE_MAX_GIDS)
            return r.fail("too many settings");
        model.settings.push_back({std::string(w[1]), std::string(w[2]), std::string(w[3]), bitvec});
        return true;
    }
    if (key == "rpi")
    {
        if (w.size() != 4 || !valid_name(w[1]) || !valid_name(w[2]) || !ints(w, 3, {k_bool}, v))
            return r.fail("bad port inversion");
        if (model.rpi.size() >= DMGR_DEVICE_FILE_MAX_GIDS)
            return r.fail("too many port inversions");
        model.rpi.push_back({std::string(w[1]), std::string(w[2]), v[0] != 0});
        return true;
    }
    // Key and value are two words and each entry adds two, so the count must be even: 6 words give
    // two entries. The value stays text, as up to 256 hex digits do not fit a built-in integer.
    if (key == "fwbits")
    {
        // fwbits <hex value> [<rtl path> <uid>]...
        if (w.size() < 2 || w.size() % 2 != 0 || !valid_name(w[1]) ||
            w[1].find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
            return r.fail("bad firmware bits");
        if (model.firmware_bits.records.size() >= DMGR_DEVICE_FILE_MAX_GIDS)
            return r.fail("too many firmware records");
        DBCM_FIRMWARE_BITS::RECORD record;
        record.hex_value = std::string(w[1]);
        for (size_t k = 2; k + 1 < w.size(); k += 2)
        {
            if (!valid_name(w[k]) || !valid_name(w[k + 1]))
                return r.fail("bad firmware bits");
            record.entries.push_back({std::string(w[k]), std::string(w[k + 1])});
        }
        model.firmware_bits.records.push_back(std::move(record));
        return true;
    }
    if (key == "asmtype")
    {
        // asmtype <type> <has bits 0|1>
        if (w.size() != 3 || !valid_name(w[1]) || !ints(w, 2, {k_bool}, v))
            return r.fail("bad assembler type");
        // A later asmtype line for the same type replaces the flag and leaves its fields and rules
        // alone.
        asm_type(r.extras, w[1]).has_bits = v[0] != 0;
        return true;
    }
    if (key == "asmseg" || key == "asmrows")
    {
        // asmseg <type> <kind> <width>... ; asmrows <type> <kind> <rows> <width>
        const bool rows = key == "asmrows";
        if (w.size() < 3 || !valid_name(w[1]) || (rows && w.size() != 5) || w.size() > 3 + k_max_asm_segments)
            return r.fail("bad assembler field");
        ASMMDB_BIT_FIELD field;
        field.rows = rows;
        long long value = 0;
        for (size_t k = 2; k < w.size(); ++k)
        {
            if (!to_int(w[k], 0, k_max_asm_bits, value))
                return r.fail("bad assembler field");
            // asmseg T 5 8 8 4 gives kind 5 and segment widths 8, 8 and 4; asmrows T 5 16 32 gives
            // kind 5, row count 16 and width 32. An asmseg line that ends after the kind gives a
            // field without segments.
            if (k == 2)
                field.kind = static_cast<int>(value);
            else if (rows && k == 3)
                field.row_count = static_cast<int>(value);
            else if (rows)
                field.width = static_cast<int>(value);
            else
                field.segment_widths.push_back(static_cast<int>(value));
        }
        // The type is looked up only after all numbers were read, so a malformed line makes no new
        // type. A kind may stand once per type, whether it came as asmseg or asmrows.
        ASMMDB_TYPE_MODEL &type = asm_type(r.extras, w[1]);
        if (type.find_field(field.kind) != nullptr)
            return r.fail("assembler field given twice");
        type.fields.push_back(std::move(field));
        return true;
    }
    if (key == "asmrule")
    {
        // asmrule <type> <attribute> <value> <kind> <bit> <sub> <0|1>
        if (w.size() != 8 || !valid_name(w[1]) || !valid_name(w[2]) || !valid_name(w[3]) ||
            !ints(w, 4, {{0, k_max_asm_bits}, {0, k_max_asm_bits}, {0, k_max_asm_bits}, k_bool}, v))
            return r.fail("bad assembler rule");
        ASMMDB_TYPE_MODEL &type = asm_type(r.extras, w[1]);
        if (type.rules.size() >= DMGR_DEVICE_FILE_MAX_GIDS)
            return r.fail("too many assembler rules");
        // Reading began at word 4, so v[0] to v[2] are kind, bit and sub, and v[3] is the closing
        // 0 or 1.
        type.rules.push_back({std::string(w[2]), std::string(w[3]), static_cast<int>(v[0]), static_cast<int>(v[1]),
                              static_cast<int>(v[2]), v[3] != 0});
        return true;
    }
    // A key without a case above is an error and is not skipped. The word is cut to 256 characters
    // to keep the message short.
    return r.fail("unknown item '" + std::string(key.substr(0, k_max_name)) + "'");
}
} // namespace

// True means that the whole text was taken; why is then left as it was. On false, why gets the
// first reason unless it is null, and what earlier lines wrote stays, so device and extras may be
// half filled.
bool dmgr_read_device_file(const std::string &text, DEV_DEVICE &device, DMGR_DEVICE_FILE_EXTRAS &extras,
                           std::string *why)
{
    READER r{device, extras};
    auto refuse = [&](const std::string &what) {
        if (why != nullptr)
            *why = what;
        return false;
    };
    // Tested before the first line is read, so a text that is too large changes nothing in device
    // or extras.
    if (text.size() > DMGR_DEVICE_FILE_MAX_BYTES)
        return refuse("the file is larger than " + std::to_string(DMGR_DEVICE_FILE_MAX_BYTES) + " bytes");
    std::vector<std::string_view> words;
    const std::string_view all(text);
    size_t pos = 0;
    while (pos < all.size())
    {
        // With no newline left, find gives npos, the largest value, and min turns it into the end
        // of the text, so the last line needs no newline. pos then lies past the end and the loop
        // stops.
        const size_t end = std::min(all.find('\n', pos), all.size());
        const std::string_view line = all.substr(pos, end - pos);
        pos = end + 1;
        ++r.line;
        if (line.size() > DMGR_DEVICE_FILE_MAX_LINE)
            return refuse("line " + std::to_string(r.line) + ": longer than " +
                          std::to_string(DMGR_DEVICE_FILE_MAX_LINE) + " bytes");
        if (line.find('\0') != std::string_view::npos)
            return refuse("line " + std::to_string(r.line) + ": a NUL byte");
        if (!split(line, words))
            return refuse("line " + std::to_string(r.line) + ": too many words");
        // split adds no empty word, so words[0][0] exists. A # counts only at the start of the
        // first word; later in a line it is plain text.
        if (words.empty() || words[0][0] == '#')
            continue;
        if (!read_line(r, words))
            return refuse(r.why);
    }
    // Reached without a header when the text is empty or holds nothing but blank and comment
    // lines.
    if (!r.header)
        return refuse("not a device file of version 1");
    return true;
}

std::string dmgr_device_file_path(DEV_PART_ENUM part)
{
    std::string folder;
    DEV_FAMILY_MANAGER::get().get_ddb_fullpath_of(DEV_PART_MANAGER::get().get_family_of(part), folder);
    const std::string name = dstr_get_user_string(part);
    // An empty path tells the caller that the folder or the name of the part is missing.
    if (folder.empty() || name.empty())
        return std::string();
    std::string lower = name;
    // tolower is defined only for EOF and values of unsigned char, so a char that may be negative
    // is cast first.
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // No separator is put in between, so the folder text has to bring its own at the end.
    return folder + lower + ".kvdev";
}
