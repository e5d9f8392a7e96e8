/*
 * Turns a line-based text description of netlist partitions into atoms and connections, in two
 * passes. The first splits the text into words and checks each line against the partition and
 * atoms named above it, gathering plain records without touching a netlist. The second walks one
 * partition's records and creates the atoms, their terminals and connections, then their
 * parameters and RAM traits. It converts the words again with calls that throw or return nothing
 * useful on bad input, so it relies on the first pass having accepted them. A bound loosened in a
 * check must therefore still fit the conversion that later reads the same word.
 */
#include "netlistcore/netlistcore_text.h"

#include <cstdint>
#include <map>
#include <set>
#include <sstream>

#include "cellaccess/cellaccess.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_lvds.h"
#include "netlistcore/netlistcore_io.h"
#include "netlistcore/netlistcore_pll.h"
#include "netlistcore/netlistcore_ram.h"
#include "netlistcore/netlistcore_xcvr.h"
#include "timevalues/big_time.h"

namespace
{
// Ties a word that opens an atom line to the type the atom is created with.
struct KIND
{
    const char *word;
    int type;
};
constexpr KIND k_kinds[] = {
    {"pin", CDB_ATOM_TYPE_IO_PAD},
    {"lut", CDB_ATOM_TYPE_LUT},
    {"reg", CDB_ATOM_TYPE_REGISTER},
    {"iopll", CDB_ATOM_TYPE_IOPLL},
    {"cdc", CDB_ATOM_TYPE_CLK_DELAY_CTRL},
    {"lvds", CDB_ATOM_TYPE_IO_SERDES_DPA},
    {"lvdsclk", CDB_ATOM_DROVENAL_LVDS_CLOCK_TREE_ENUM},
    {"ram", CDB_ATOM_TYPE_RAM},
    {"lutram", CDB_ATOM_TYPE_LCELL},
    {"rxpma", CDB_ATOM_TYPE_HSSI_RX_PMA},
    {"txpma", CDB_ATOM_TYPE_HSSI_TX_PMA},
    {"rxpcs", CDB_ATOM_TYPE_HSSI_RX_PCS},
    {"txpcs", CDB_ATOM_TYPE_HSSI_TX_PCS},
    {"atxpll", CDB_ATOM_TYPE_HSSI_ATX_PLL},
    {"cdrpll", CDB_ATOM_TYPE_HSSI_CDR_PLL},
    {"vr3", 183}, // a transceiver of the VR3 generation
};

constexpr int k_max_port = 65535;
// Also bounds how far the loops that add output terminals until a given index exists have to go.
constexpr int k_max_port_index = 63;

// A whole decimal number within the bounds.
bool read_number(const std::string &word, long long low, long long high, long long &out)
{
    // 20 characters hold the longest 64-bit value with its sign, -9223372036854775808.
    if (word.empty() || word.size() > 20)
        return false;
    size_t used = 0;
    try
    {
        // stoll throws on a word that is no number or does not fit, and stops quietly at the first
        // character that is not a digit. "12x" gives 12 with used at 2, which the length test
        // below refuses.
        out = std::stoll(word, &used);
    }
    catch (const std::exception &)
    {
        return false;
    }
    // The number is already stored when the bounds are tested, so out may hold a value out of
    // range after a false return.
    return used == word.size() && out >= low && out <= high;
}

// A whole number of at most `bits` bits: decimal, or hexadecimal after "0x".
template <class T> bool read_word(const std::string &word, int bits, T &out)
{
    // A bare "0x" has no digits after it, so it is taken as decimal and fails on the x.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const std::string digits = hex ? word.substr(2) : word;
    // 16 hexadecimal or 20 decimal digits are enough for any 64-bit value; leading zeros count
    // towards the limit.
    if (digits.empty() || digits.size() > (hex ? 16u : 20u))
        return false;
    uint64_t value = 0;
    for (char c : digits)
    {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return false;
        const uint64_t base = hex ? 16 : 10;
        // Tests for overflow before multiplying, as unsigned arithmetic would wrap silently. With
        // 1844674407370955161 read so far, a decimal digit 5 still fits and gives the largest
        // 64-bit value, while a 6 is refused.
        if (value > (UINT64_MAX - static_cast<uint64_t>(d)) / base)
            return false;
        value = value * base + static_cast<uint64_t>(d);
    }
    // Shifting a 64-bit value by 64 is undefined, so the width is tested first. For 4 bits, f
    // passes, while 1f is 31, and 31 >> 4 leaves 1, so it is refused.
    if (bits < 64 && value >> bits != 0)
        return false;
    out = static_cast<T>(value);
    return true;
}

// The content declared for a RAM atom while its words are read.
struct CONTENT_STATE
{
    long long depth = 0;
    long long width = 0;
    // Words seen so far, summed over all the ramwords lines of the atom and held to depth.
    long long words = 0;
};

// Checks a RAM line's words; "" when they are good, else the reason.
std::string check_ram_line(const std::vector<std::string> &w, const std::set<std::string> &atoms,
                           const std::string &block, std::map<std::string, CONTENT_STATE> &contents)
{
    const std::string &what = w[0];
    if (w.size() < 2)
        return what + " names no atom";
    // The set holds the atoms named so far, so an atom's own line must come before its RAM lines.
    if (atoms.count(w[1]) == 0)
        return "no atom " + w[1] + " in partition " + block;
    long long n = 0;
    long long m = 0;
    if (what == "ramslice")
    {
        // The counts include the leading word itself; the eleventh word is the file name.
        if (w.size() != 10 && w.size() != 11)
            return "ramslice takes an atom, a port type, an index, a logical RAM, its depth and width, a bit, the "
                   "first and last address and may name a file";
        // n is scratch in these checks: the line is kept as words, and fill_ram_lines converts
        // them again.
        if (!read_number(w[2], 0, k_max_port, n) || !read_number(w[3], 0, k_max_port_index, n))
            return "bad port of ramslice " + w[1];
        // The bit lies within the logical word.
        long long width = 0;
        // The order matters: the width must be read before it can bound the bit. A width of 0
        // leaves the range 0 to -1, so every bit is refused. Addresses may be negative.
        if (!read_number(w[5], 0, INT32_MAX, n) || !read_number(w[6], 0, INT32_MAX, width) ||
            !read_number(w[7], 0, width - 1, n) || !read_number(w[8], INT32_MIN, INT32_MAX, n) ||
            !read_number(w[9], INT32_MIN, INT32_MAX, m))
            return "bad slice of " + w[1];
        return "";
    }
    if (what == "rammode")
    {
        if (w.size() < 4 || !read_number(w[2], 0, 1, n))
            return "rammode takes an atom, a port (0 or 1) and flags";
        for (size_t k = 3; k < w.size(); ++k)
        {
            if (!read_number(w[k], 0, 127, n))
                return "bad RAM flag " + w[k];
        }
        return "";
    }
    if (what == "ramcontent")
    {
        if (w.size() != 5 || !read_number(w[2], 0, 1, n))
            return "ramcontent takes an atom, a port (0 or 1), a depth and a width";
        CONTENT_STATE state;
        // These limits also bound the content string built later to 65536 * 64 = 4194304
        // characters.
        if (!read_number(w[3], 1, 65536, state.depth) || !read_number(w[4], 1, 64, state.width))
            return "bad content shape of " + w[1];
        // Keyed by the atom alone, so a second content is refused even when it names the other
        // port.
        if (!contents.emplace(w[1], state).second)
            return "the content of " + w[1] + " is given twice";
        return "";
    }
    // ramwords
    const auto it = contents.find(w[1]);
    // A ramcontent line must come first, as it gives the width and depth the words are checked
    // against.
    if (it == contents.end())
        return "no content of " + w[1] + " declared";
    CONTENT_STATE &state = it->second;
    for (size_t k = 2; k < w.size(); ++k)
    {
        uint64_t word = 0;
        // The words are hexadecimal without a prefix, so one is put in front: "10" is read as 16.
        // A word that brings its own "0x" fails on the x.
        if (!read_word("0x" + w[k], static_cast<int>(state.width), word))
            return "bad word " + w[k] + " of " + w[1];
        // Giving fewer words than the depth is allowed; the remaining addresses keep their zeros.
        if (++state.words > state.depth)
            return "more words than the content of " + w[1] + " holds";
    }
    return "";
}

// The last branches of check_ram_line and fill_ram_lines take whatever is left as ramwords, so a
// word added here needs its own branch in both.
bool is_ram_line(const std::string &word)
{
    return word == "ramslice" || word == "rammode" || word == "ramcontent" || word == "ramwords";
}

// Checks a parameter line's words; "" when they are good, else the reason.
std::string check_param(const std::vector<std::string> &w, CDB_TEXT_PARAM &param)
{
    if (w.size() < 5)
        return "param takes an atom, a kind, a datum and a value";
    param.atom = w[1];
    param.kind = w[2];
    param.datum = w[3];
    param.value = w[4];
    // The line was split at blanks, so a run of blanks within a value comes back as a single
    // space.
    for (size_t k = 5; k < w.size(); ++k)
        param.value += " " + w[k];
    // A trait: any name, any text.
    if (param.kind == "trait")
        return "";
    // A datum is a number or a name after "@". A lone "@" does not count as a name and then fails
    // as a number.
    const bool symbol = param.datum.size() > 1 && param.datum[0] == '@';
    long long number = 0;
    // The upper bound keeps the datum within what std::stoi accepts in apply_param.
    if (!symbol && !read_number(param.datum, 0, INT32_MAX, number))
        return "bad datum " + param.datum;
    if (param.kind == "int" || param.kind == "enum")
    {
        // A named datum is refused here because apply_param passes int and enum values on by
        // number.
        if (symbol || !read_number(param.value, INT32_MIN, INT32_MAX, number))
            return "bad " + param.kind + " value " + param.value;
    }
    else if (param.kind == "bool")
    {
        if (param.value != "0" && param.value != "1")
            return "bad bool value " + param.value;
    }
    else if (param.kind == "time")
    {
        // Parsed just to check the text; apply_param parses it again from the stored value.
        BIG_TIME time;
        if (!BIG_TIME::from_text(param.value, time))
            return "bad time value " + param.value;
    }
    else if (param.kind == "bitvec")
    {
        // The digits must form one word, since the space that joins several words is refused as
        // well.
        if (symbol || param.value.find_first_not_of("01") != std::string::npos)
            return "bad bitvec value " + param.value;
    }
    else if (param.kind == "flags")
    {
        uint32_t word = 0;
        // Seven words leave room for at most three flag words, each decimal or hexadecimal after
        // "0x".
        if (symbol || w.size() > 7)
            return "bad flags value " + param.value;
        for (size_t k = 4; k < w.size(); ++k)
        {
            if (!read_word(w[k], 32, word))
                return "bad flags value " + param.value;
        }
    }
    else
        return "unknown parameter kind " + param.kind;
    return "";
}

// Expects a parameter that check_param accepted, and does not test its conversions again. The
// values go to the current interface, except for traits and flags, which are set on the atom
// itself.
void apply_param(const CDB_TEXT_PARAM &param, CDB_ATOM_NODE *atom)
{
    // Handled before the datum is looked at, since a trait's name is free text that need not be a
    // number and may begin with "@".
    if (param.kind == "trait")
    {
        atom->set_trait_text(param.datum, param.value);
        return;
    }
    CGA_INTERFACE *cga = cga_current_interface();
    const bool symbol = param.datum[0] == '@';
    const std::string name = symbol ? param.datum.substr(1) : "";
    // The 0 for a named datum is a filler; the branches that accept a name pass the name instead.
    const int datum = symbol ? 0 : std::stoi(param.datum);
    if (param.kind == "int")
        cga->set_int_data(atom, datum, std::stoi(param.value));
    else if (param.kind == "enum")
        cga->set_enum_data(atom, datum, std::stoi(param.value));
    else if (param.kind == "bool" && symbol)
        cga->set_bool_data(atom, name, param.value == "1");
    else if (param.kind == "bool")
        cga->set_bool_data(atom, datum, param.value == "1");
    else if (param.kind == "time")
    {
        BIG_TIME time;
        BIG_TIME::from_text(param.value, time);
        if (symbol)
            cga->set_time_data(atom, name, time);
        else
            cga->set_time_data(atom, datum, time);
    }
    else if (param.kind == "flags")
    {
        // Kept on the atom, where the interface reads a flag set that was
        // not set through it.
        std::istringstream words(param.value);
        std::string text;
        for (std::string word; words >> word;)
        {
            // Brings each flag word to decimal whatever its spelling, so "0x10 3" is stored as "16
            // 3".
            uint64_t value = 0;
            read_word(word, 32, value);
            text += (text.empty() ? "" : " ") + std::to_string(value);
        }
        atom->set_trait_text("cga:flags:" + std::to_string(datum), text);
    }
    else if (param.kind == "bitvec")
    {
        // The first character written becomes element 0 of the vector.
        std::vector<bool> bits;
        for (char c : param.value)
            bits.push_back(c == '1');
        cga->set_bitvec_data(atom, datum, bits);
    }
}

// The RAM lines as trait values of their atoms.
void fill_ram_lines(const CDB_TEXT_PARTITION &partition, const std::map<std::string, CDB_ATOM_NODE *> &atoms)
{
    // The address the next word of each atom goes to, kept across lines so that a content may be
    // spread over several ramwords lines.
    std::map<CDB_ATOM_NODE *, long long> next_word;
    for (const std::vector<std::string> &w : partition.ram_lines)
    {
        CDB_ATOM_NODE *atom = atoms.at(w[1]);
        if (w[0] == "ramslice")
        {
            const int port = std::stoi(w[2]);
            const int index = std::stoi(w[3]);
            CDB_ATOM_OTERM *out = atom->get_output_term_by_type(port, index);
            // Adds terminals of this port type until the wanted index exists. The loop ends only
            // because each added terminal brings the port closer to that index.
            while (out == nullptr)
            {
                atom->add_oterm(port);
                out = atom->get_output_term_by_type(port, index);
            }
            // The logical RAM moves from before the shape to after the addresses. "ramslice a 1 0
            // 3 512 8 2 0 511" is stored as "512 8 2 0 511 3", and a file name would follow the 3.
            std::string text = w[5] + " " + w[6] + " " + w[7] + " " + w[8] + " " + w[9] + " " + w[4];
            if (w.size() == 11)
                text += " " + w[10];
            // The key uses the terminal's own index on the atom, not the index within the port
            // type that the line gives.
            atom->set_trait_text(cdb_ram_slice_trait(out->get_index()), text);
        }
        else if (w[0] == "rammode")
        {
            const std::string key = cdb_ram_mode_trait(std::stoi(w[2]));
            const std::string *had = atom->find_trait_text(key);
            // Starts from the flags already there, so several rammode lines for one port add up
            // rather than replace each other.
            std::string text = had != nullptr ? *had : std::string();
            for (size_t k = 3; k < w.size(); ++k)
                text += (text.empty() ? "" : " ") + std::to_string(std::stoi(w[k]));
            atom->set_trait_text(key, text);
        }
        else if (w[0] == "ramcontent")
        {
            const long long depth = std::stoll(w[3]);
            const long long width = std::stoll(w[4]);
            // Stored as port, first address, last address and width. A depth of 512 and a width of
            // 8 on port 0 give "0 0 511 8".
            atom->set_trait_text(CDB_RAM_VIEW_TRAIT, w[2] + " 0 " + std::to_string(depth - 1) + " " + w[4]);
            atom->set_trait_text(CDB_RAM_CONTENT_TRAIT, std::string(static_cast<size_t>(depth * width), '0'));
            next_word[atom] = 0;
        }
        else // ramwords
        {
            // A ramwords line carries no shape, so it is read back from the trait its ramcontent
            // line set; the check of the text ensures that line came earlier.
            const std::string *view = atom->find_trait_text(CDB_RAM_VIEW_TRAIT);
            std::string content = *atom->find_trait_text(CDB_RAM_CONTENT_TRAIT);
            std::istringstream shape(*view);
            long long port = 0, first = 0, last = 0, width = 0;
            shape >> port >> first >> last >> width;
            const long long depth = last - first + 1;
            // A reference into the map, so the loop's increment also moves the start for the
            // atom's next ramwords line.
            long long &address = next_word[atom];
            for (size_t k = 2; k < w.size(); ++k, ++address)
            {
                uint64_t word = 0;
                read_word("0x" + w[k], 64, word);
                // The content is laid out bit by bit: every address of bit 0, then every address
                // of bit 1. With depth 4 and width 2, the word 2 at address 1 puts '0' at position
                // 1 and '1' at position 1 * 4 + 1 = 5.
                for (long long b = 0; b < width; ++b)
                    content[static_cast<size_t>(b * depth + address)] = (word >> b & 1u) != 0 ? '1' : '0';
            }
            atom->set_trait_text(CDB_RAM_CONTENT_TRAIT, content);
        }
    }
}

// Returns false so that the reader can set the message and leave in one statement.
bool fail(std::string &error, size_t line, const std::string &reason)
{
    error = "line " + std::to_string(line) + ": " + reason;
    return false;
}
} // namespace

// Stops at the first bad line, with its number in error. The partitions are gathered aside and
// moved to out at the end, so out is empty after a failure.
bool cdb_read_text_netlist(const std::string &text, std::vector<CDB_TEXT_PARTITION> &out, std::string &error)
{
    out.clear();
    std::vector<CDB_TEXT_PARTITION> parts;
    // Runs parallel to parts: the last set holds the atom names of the partition being read.
    std::vector<std::set<std::string>> names;
    std::map<std::string, CONTENT_STATE> contents;

    std::set<std::string> blocks;
    std::istringstream in(text);
    std::string line;
    size_t number = 0;
    while (std::getline(in, line))
    {
        // Blank and comment lines are counted too, so the number in a message is the line's place
        // in the text, from 1.
        ++number;
        const size_t hash = line.find('#');
        // A "#" starts a comment wherever it stands, even inside a trait's value.
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        if (w[0] == "partition")
        {
            if (w.size() != 2)
                return fail(error, number, "partition takes one name");
            if (!blocks.insert(w[1]).second)
                return fail(error, number, "partition " + w[1] + " is named twice");
            parts.push_back({w[1], {}, {}, {}, {}, {}, {}});
            names.emplace_back();
            // Atom names are unique within a partition only, so contents declared for the previous
            // one must not count for this one.
            contents.clear();

            continue;
        }
        if (parts.empty())
            return fail(error, number, "no partition named yet");
        if (w[0] == "net")
        {
            // Four words are refused: a driver port needs its index with it. The load port may be
            // left out and is then 0.
            if (w.size() != 3 && w.size() != 5 && w.size() != 6)
                return fail(error, number, "net takes a driver and a load, and may name the ports");
            for (size_t k = 1; k < 3; ++k)
            {
                if (names.back().count(w[k]) == 0)
                    return fail(error, number, "no atom " + w[k] + " in partition " + parts.back().block);
            }
            if (w.size() == 3)
            {
                parts.back().nets.emplace_back(w[1], w[2]);
                continue;
            }
            long long port = 0;
            long long index = 0;
            long long load_port = 0;
            if (!read_number(w[3], 0, k_max_port, port) || !read_number(w[4], 0, k_max_port_index, index) ||
                (w.size() == 6 && !read_number(w[5], 0, k_max_port, load_port)))
                return fail(error, number, "bad port of net " + w[1] + " " + w[2]);
            parts.back().port_nets.push_back(
                {w[1], w[2], static_cast<int>(port), static_cast<int>(index), static_cast<int>(load_port)});
            continue;
        }
        if (w[0] == "param")
        {
            CDB_TEXT_PARAM param;
            // Must run before the atom is looked up, as it is what fills in param.atom.
            const std::string reason = check_param(w, param);
            if (!reason.empty())
                return fail(error, number, reason);
            if (names.back().count(param.atom) == 0)
                return fail(error, number, "no atom " + param.atom + " in partition " + parts.back().block);
            parts.back().params.push_back(std::move(param));
            continue;
        }
        if (is_ram_line(w[0]))
        {
            const std::string reason = check_ram_line(w, names.back(), parts.back().block, contents);
            if (!reason.empty())
                return fail(error, number, reason);
            parts.back().ram_lines.push_back(std::move(w));
            continue;
        }
        const KIND *kind = nullptr;
        for (const KIND &k : k_kinds)
        {
            // Reached after the other line words have been handled, so a kind spelled like one of
            // them would not be found here.
            if (w[0] == k.word)
                kind = &k;
        }
        if (kind == nullptr)
            return fail(error, number, "unknown word " + w[0]);
        if (w.size() != 2)
            return fail(error, number, w[0] + " takes one name");
        if (!names.back().insert(w[1]).second)
            return fail(error, number, "atom " + w[1] + " is named twice");
        parts.back().atoms.emplace_back(w[1], kind->type);
        if (w[0] == "lutram")
            parts.back().lutrams.push_back(w[1]);
    }
    out = std::move(parts);
    error.clear();
    return true;
}

void cdb_fill_netlist(const CDB_TEXT_PARTITION &partition, CDB_ATOM_NETLIST &netlist)
{
    std::map<std::string, CDB_ATOM_NODE *> atoms;
    for (const auto &[name, type] : partition.atoms)
        atoms[name] = netlist.add_node(name, type);
    // A driver's nets leave from one output terminal: the driver and its
    // loads are one net, stored as connections.
    std::map<std::string, CDB_ATOM_OTERM *> outputs;
    for (const auto &[driver, load] : partition.nets)
    {
        // The reference is to the map's own slot, null on first use. Nets "a b" and "a c" thus
        // create one output terminal on a and one input terminal on each load.
        CDB_ATOM_OTERM *&out = outputs[driver];
        if (out == nullptr)
            out = atoms.at(driver)->add_oterm();
        netlist.connect(out, atoms.at(load)->add_iterm());
    }
    for (const CDB_TEXT_PORT_NET &net : partition.port_nets)
    {
        CDB_ATOM_NODE *driver = atoms.at(net.driver);
        // Looked up on the atom each time, so nets naming the same port and index share a
        // terminal, while each net adds a new input terminal to its load.
        CDB_ATOM_OTERM *out = driver->get_output_term_by_type(net.driver_port, net.driver_index);
        while (out == nullptr)
        {
            driver->add_oterm(net.driver_port);
            out = driver->get_output_term_by_type(net.driver_port, net.driver_index);
        }
        netlist.connect(out, atoms.at(net.load)->add_iterm(net.load_port));
    }
    for (const CDB_TEXT_PARAM &param : partition.params)
        apply_param(param, atoms.at(param.atom));
    for (const std::string &name : partition.lutrams)
    {
        atoms.at(name)->set_lutram(true);
        atoms.at(name)->set_element_code(CDB_LUTRAM_ELEMENT);
    }
    // Runs after the parameters, so rammode flags are appended to any text a trait parameter has
    // already put under the same key.
    fill_ram_lines(partition, atoms);
}
