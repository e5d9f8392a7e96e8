#include "netlistcore/netlistcore_text.h"

#include <map>
#include <set>
#include <sstream>

#include "netlistcore/netlistcore.h"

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
};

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
            parts.push_back({w[1], {}, {}});
            names.emplace_back();

            continue;
        }
        if (parts.empty())
            return fail(error, number, "no partition named yet");
        if (w[0] == "net")
        {
            if (w.size() != 3)
                return fail(error, number, "net takes a driver and a load");
            for (size_t k = 1; k < 3; ++k)
            {
                if (names.back().count(w[k]) == 0)
                    return fail(error, number, "no atom " + w[k] + " in partition " + parts.back().block);
            }
            parts.back().nets.emplace_back(w[1], w[2]);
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
}
