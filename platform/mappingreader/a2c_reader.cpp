// Reading a partition's atom mappings from their text form.
#include "mappingreader/a2c_reader.h"

#include <sstream>
#include <string>
#include <vector>

#include "mappingreader/mappingreader.h"
#include "netlistcore/netlistcore.h"

namespace
{
// One parsed line, held until the whole text has been accepted; value is filled for meta lines
// only.
struct LINE
{
    bool meta = false;
    CDB_ATOM_PORT_BASE<0> port;
    std::string name;
    std::string value;
};

// Takes the old id through the remap table to an atom, then indexes its input ("i") or output
// ("o") terminals. The port is set only on success.
bool terminal_of(CDB_ATOM_NETLIST &netlist, const KTL_ID_REMAP &remap, int32_t old_id,
                 const std::string &side, long index, CDB_ATOM_PORT_BASE<0> &port)
{
    const auto it = remap.find(old_id);
    // A negative index must be refused here, since the casts to size_t below would turn it into a
    // huge number.
    if (it == remap.end() || index < 0)
        return false;
    CDB_ATOM_NODE *atom = netlist.get_atom(it->second);
    if (atom == nullptr)
        return false;
    if (side == "i")
    {
        const std::vector<CDB_ATOM_ITERM *> terms = atom->iterms();
        if (static_cast<size_t>(index) >= terms.size())
            return false;
        port = CDB_ATOM_PORT_BASE<0>(terms[index]);
        return true;
    }
    if (side == "o")
    {
        const std::vector<CDB_ATOM_OTERM *> terms = atom->oterms();
        if (static_cast<size_t>(index) >= terms.size())
            return false;
        port = CDB_ATOM_PORT_BASE<0>(terms[index]);
        return true;
    }
    return false;
}
} // namespace

bool a2c_read_ascii_for_partition(CDB_ATOM_NETLIST &netlist, const KTL_ID_REMAP &remap,
                                  std::istream &in)
{
    std::string text;
    if (!std::getline(in, text) || text != "a2c 1")
        return false;
    // Everything is checked before the reader changes.
    std::vector<LINE> lines;
    while (std::getline(in, text))
    {
        if (text.empty())
            continue;
        std::istringstream ls(text);
        std::string kind;
        std::string side;
        int32_t old_id = 0;
        long index = 0;
        LINE line;
        // Extraction also fails on a number that does not fit its type, so such a line is refused
        // like one with a missing field.
        if (!(ls >> kind >> old_id >> side >> index) || (kind != "map" && kind != "meta"))
            return false;
        line.meta = kind == "meta";
        if (!terminal_of(netlist, remap, old_id, side, index, line.port) || !(ls >> line.name) ||
            (line.meta && !(ls >> line.value)))
            return false;
        std::string extra;
        // A further word makes the line malformed, such as a value after the name on a map line.
        if (ls >> extra)
            return false;
        lines.push_back(std::move(line));
    }
    // The loop ends on a read error as well as at the end of the text; this keeps a partly read
    // text from being applied.
    if (in.bad())
        return false;
    // Fetched only after every line has passed, so a refused text does not install a reader
    // either.
    A2C_INTERFACE *reader = A2C_INTERFACE::get_instance();
    if (reader == nullptr)
        reader = &A2C_INTERFACE::install();
    for (const LINE &line : lines)
    {
        // Applied in file order: a repeated map line adds its name again, while a repeated meta
        // key keeps the last value.
        if (line.meta)
            reader->set_port_metadata(line.port, KSYM::use(line.name), KSYM::use(line.value));
        else
            reader->add_atom_mapping(line.port, KSYM::use(line.name));
    }
    return true;
}
