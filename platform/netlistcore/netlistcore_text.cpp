#include "netlistcore/netlistcore_text.h"

#include <cstdint>
#include <map>
#include <set>
#include <sstream>

#include "cellaccess/cellaccess.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_lvds.h"
#include "netlistcore/netlistcore_pll.h"
#include "timevalues/big_time.h"

namespace
{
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
};

constexpr int k_max_port = 65535;
constexpr int k_max_port_index = 63;

// A whole decimal number within the bounds.
bool read_number(const std::string &word, long long low, long long high, long long &out)
{
    if (word.empty() || word.size() > 20)
        return false;
    size_t used = 0;
    try
    {
        out = std::stoll(word, &used);
    }
    catch (const std::exception &)
    {
        return false;
    }
    return used == word.size() && out >= low && out <= high;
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
    for (size_t k = 5; k < w.size(); ++k)
        param.value += " " + w[k];
    const bool symbol = param.datum.size() > 1 && param.datum[0] == '@';
    long long number = 0;
    if (!symbol && !read_number(param.datum, 0, INT32_MAX, number))
        return "bad datum " + param.datum;
    if (param.kind == "int" || param.kind == "enum")
    {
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
        BIG_TIME time;
        if (!BIG_TIME::from_text(param.value, time))
            return "bad time value " + param.value;
    }
    else if (param.kind == "bitvec")
    {
        if (symbol || param.value.find_first_not_of("01") != std::string::npos)
            return "bad bitvec value " + param.value;
    }
    else
        return "unknown parameter kind " + param.kind;
    return "";
}

void apply_param(const CDB_TEXT_PARAM &param, CDB_ATOM_NODE *atom)
{
    CGA_INTERFACE *cga = cga_current_interface();
    const bool symbol = param.datum[0] == '@';
    const std::string name = symbol ? param.datum.substr(1) : "";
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
    else if (param.kind == "bitvec")
    {
        std::vector<bool> bits;
        for (char c : param.value)
            bits.push_back(c == '1');
        cga->set_bitvec_data(atom, datum, bits);
    }
}

bool fail(std::string &error, size_t line, const std::string &reason)
{
    error = "line " + std::to_string(line) + ": " + reason;
    return false;
}
} // namespace

bool cdb_read_text_netlist(const std::string &text, std::vector<CDB_TEXT_PARTITION> &out, std::string &error)
{
    out.clear();
    std::vector<CDB_TEXT_PARTITION> parts;
    std::vector<std::set<std::string>> names;

    std::set<std::string> blocks;
    std::istringstream in(text);
    std::string line;
    size_t number = 0;
    while (std::getline(in, line))
    {
        ++number;
        const size_t hash = line.find('#');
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
            parts.push_back({w[1], {}, {}, {}, {}});
            names.emplace_back();

            continue;
        }
        if (parts.empty())
            return fail(error, number, "no partition named yet");
        if (w[0] == "net")
        {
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
            const std::string reason = check_param(w, param);
            if (!reason.empty())
                return fail(error, number, reason);
            if (names.back().count(param.atom) == 0)
                return fail(error, number, "no atom " + param.atom + " in partition " + parts.back().block);
            parts.back().params.push_back(std::move(param));
            continue;
        }
        const KIND *kind = nullptr;
        for (const KIND &k : k_kinds)
        {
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
        CDB_ATOM_OTERM *&out = outputs[driver];
        if (out == nullptr)
            out = atoms.at(driver)->add_oterm();
        netlist.connect(out, atoms.at(load)->add_iterm());
    }
    for (const CDB_TEXT_PORT_NET &net : partition.port_nets)
    {
        CDB_ATOM_NODE *driver = atoms.at(net.driver);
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
}
