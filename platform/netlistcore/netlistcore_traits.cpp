/*
 * Writes and reads back two optional sections of a netlist's stored text: trait values, then
 * duplicate names. Texts carry their length in front, so they may hold blanks or newlines. A trait
 * names its atom by position in the node list, so atoms must be read back in the order they were
 * written. The readers append to out as they go, so a false result can leave entries behind.
 */
#include "netlistcore/netlistcore_traits.h"

#include <algorithm>
#include <set>

#include "netlistcore/netlistcore.h"

namespace
{
bool read_counted(std::istream &is, size_t limit, std::string &out);
} // namespace

bool read_optional_trait_texts(std::istream &is, size_t limit, size_t atom_count, std::vector<STORED_TRAIT> &out)
{
    const std::istream::pos_type at = is.tellg();
    std::string key;
    if (!(is >> key) || key != "traits")
    {
        // Reading at the end of the text sets the fail bit, and seekg does nothing while that is
        // set, so the state is cleared first.
        is.clear();
        is.seekg(at);
        return true;
    }
    // The key was read only to look ahead; read_trait_texts expects to parse it itself.
    is.seekg(at);
    return read_trait_texts(is, limit, atom_count, out);
}

void write_duplicate_names(std::ostream &os, const std::unordered_map<std::string, std::string> &table)
{
    if (table.empty())
        return;
    // The hash table has no fixed order; sorting makes equal tables give equal bytes. An entry
    // comes out as, say, "9 top|a_dup 5 top|a".
    std::vector<std::pair<std::string, std::string>> sorted(table.begin(), table.end());
    std::sort(sorted.begin(), sorted.end());
    os << "dups " << sorted.size() << "\n";
    for (const auto &[dup, orig] : sorted)
        os << dup.size() << ' ' << dup << ' ' << orig.size() << ' ' << orig << "\n";
}

bool read_duplicate_names(std::istream &is, size_t limit, std::vector<std::pair<std::string, std::string>> &out)
{
    std::string key;
    if (!(is >> key))
        return true; // no section
    size_t count = 0;
    if (key != "dups" || !(is >> count) || count > limit)
        return false;
    std::set<std::string> seen;
    for (size_t i = 0; i < count; ++i)
    {
        std::string dup, orig;
        // The lengths are read with >>, which skips the newline left by the previous entry; the
        // blank between the two texts has to be taken by hand.
        if (!read_counted(is, limit, dup) || is.get() != ' ' || !read_counted(is, limit, orig) ||
            !seen.insert(dup).second)
            return false;
        out.emplace_back(std::move(dup), std::move(orig));
    }
    // The section is the last.
    std::string extra;
    // Trailing white space is accepted, since >> skips it; another word is not.
    return !(is >> extra);
}

namespace
{
bool read_counted(std::istream &is, size_t limit, std::string &out)
{
    size_t len = 0;
    // Exactly one blank is taken, so a text that itself starts with a blank keeps it. The length
    // is checked before the buffer is sized by it.
    if (!(is >> len) || is.get() != ' ' || len > limit)
        return false;
    out.assign(len, '\0');
    is.read(out.data(), static_cast<std::streamsize>(len));
    return static_cast<size_t>(is.gcount()) == len;
}
} // namespace

const std::string *CDB_ATOM_NODE::find_trait_text(const std::string &trait) const
{
    // Null means the trait is absent, which differs from a trait set to an empty text.
    if (!m_extras)
        return nullptr;
    auto it = m_extras->traits.find(trait);
    return it == m_extras->traits.end() ? nullptr : &it->second;
}

std::string CDB_ATOM_BLACKBOX::get_port_by_index(int index) const
{
    for (CDB_ATOM_ITERM *pin : iterms())
    {
        if (pin->get_index() == index)
            return get_port_name(pin);
    }
    // A matching pin can also have an empty port name, so an empty result does not prove that the
    // index is unused.
    return std::string();
}

void write_trait_texts(std::ostream &os, const std::vector<CDB_ATOM_NODE *> &nodes)
{
    size_t count = 0;
    // The header holds the total, so the values are counted before any is written.
    for (const CDB_ATOM_NODE *n : nodes)
        count += n->get_trait_texts().size();
    if (count == 0)
        return;
    os << "traits " << count << "\n";
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        for (const auto &[name, value] : nodes[i]->get_trait_texts())
            os << i << ' ' << name.size() << ' ' << name << ' ' << value.size() << ' ' << value << "\n";
    }
}

bool read_trait_texts(std::istream &is, size_t limit, size_t atom_count, std::vector<STORED_TRAIT> &out)
{
    std::string key;
    // Only the end of the text counts as no section here; another word fails, unlike in
    // read_optional_trait_texts.
    if (!(is >> key))
        return true; // no trait section
    size_t count = 0;
    if (key != "traits" || !(is >> count) || count > limit)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        STORED_TRAIT t;
        if (!(is >> t.atom) || t.atom >= atom_count || is.get() != ' ' || !read_counted(is, limit, t.name) ||
            is.get() != ' ' || !read_counted(is, limit, t.value))
            return false;
        out.push_back(std::move(t));
    }
    return true;
}
