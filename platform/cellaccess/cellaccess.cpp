/*
 * Keeps typed data on netlist atoms as text traits, under keys made of "cga:", a kind and a datum
 * number or symbol name. Setters format a value to text; getters parse it strictly, so missing and
 * malformed data look the same to the caller. Flag sets and text parameters are held instead in
 * maps of the interface, keyed by atom address and guarded by a mutex. Because of those addresses,
 * forget must be called before an atom goes away, or a new atom at the same address would inherit
 * its entries.
 */
#include "cellaccess/cellaccess.h"

#include <charconv>
#include <climits>
#include <sstream>
#include <cstdint>
#include <string>
#include <vector>

#include "interner/interner.h"
#include "netlistcore/netlistcore.h"

namespace
{
std::string make_enum_key(int datum) { return "cga:enum:" + std::to_string(datum); }
// Reports ask the enumerated data of every pin: the keys of the usual data
// (the device's below 1024, and this interface's own pin data from 90000)
// are made once and looked up as they are.
constexpr int k_cached_enum_keys = 1024;
constexpr int k_own_enum_data = 90000;
constexpr int k_cached_own_enum_keys = 128;
// Returns null for a datum outside both cached ranges, and the caller then builds the key itself.
// The pointer leads into a static table and stays valid while the program runs.
const std::string *cached_enum_key(int datum)
{
    // The table is filled once, on the first call, and the language makes that step safe across
    // threads. It is const afterwards, so it can be read without a lock.
    static const std::vector<std::string> s_keys = [] {
        std::vector<std::string> keys;
        keys.reserve(k_cached_enum_keys + k_cached_own_enum_keys);
        for (int d = 0; d < k_cached_enum_keys; ++d)
            keys.push_back(make_enum_key(d));
        // The second range follows directly behind the first in the table; the index computed
        // below relies on this order.
        for (int d = 0; d < k_cached_own_enum_keys; ++d)
            keys.push_back(make_enum_key(k_own_enum_data + d));
        return keys;
    }();
    if (datum >= 0 && datum < k_cached_enum_keys)
        return &s_keys[static_cast<size_t>(datum)];
    // For datum 90005 the index is 1024 + 90005 - 90000 = 1029, the sixth entry of the second
    // range.
    if (datum >= k_own_enum_data && datum < k_own_enum_data + k_cached_own_enum_keys)
        return &s_keys[static_cast<size_t>(k_cached_enum_keys + datum - k_own_enum_data)];
    return nullptr;
}
std::string enum_key(int datum)
{
    const std::string *key = cached_enum_key(datum);
    return key != nullptr ? *key : make_enum_key(datum);
}
std::string uint_key(int datum) { return "cga:uint:" + std::to_string(datum); }
std::string key_of(const char *kind, int datum) { return std::string("cga:") + kind + ":" + std::to_string(datum); }
// The @ keeps symbol names apart from numbers: datum 7 gives "cga:bool:7", while a symbol named
// "7" gives "cga:bool:@7".
std::string key_of(const char *kind, const std::string &symbol) { return std::string("cga:") + kind + ":@" + symbol; }
// Treats a null atom like one without the trait, so getters need a single null check for both.
const std::string *trait_of(const CDB_ATOM_NODE *atom, const std::string &key)
{
    return atom != nullptr ? atom->find_trait_text(key) : nullptr;
}

// A whole decimal text of an int (a stored trait may be anything).
bool parse_long(const std::string &text, long long &out)
{
    if (text.empty())
        return false;
    // Stored data are plain decimals: those are read without the general
    // conversion below, which takes what they cannot hold.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    // Both conditions are needed: for "12x" there is no error, but the reading stops before the x.
    if (error == std::errc() && end == text.data() + text.size())
        return true;
    size_t used = 0;
    try
    {
        // This also takes forms that from_chars refuses, such as "+5" or leading blanks. It throws
        // when there is no number or when it does not fit, and both count as failure.
        out = std::stoll(text, &used);
    }
    catch (const std::exception &)
    {
        return false;
    }
    // Refuses trailing characters, as in "12x". out may have been written by then, so callers pass
    // a local variable and copy it only on success.
    return used == text.size();
}

// Works on maps ordered by atom and then parameter: the lower bound with the smallest int is the
// atom's first entry, and its others follow directly. erase returns the next iterator, which keeps
// the loop valid. The caller must hold the mutex of the map.
template <class MAP> void erase_atom(MAP &map, const CDB_ATOM_NODE *atom)
{
    for (auto it = map.lower_bound({atom, INT32_MIN}); it != map.end() && it->first.first == atom;)
        it = map.erase(it);
}
} // namespace

bool CGA_INTERFACE::get_enum_data(const CDB_ATOM_NODE *atom, int datum, int &value) const
{
    if (atom == nullptr)
        return false;
    const std::string *key = cached_enum_key(datum);
    // A cached key is used by reference. Going through enum_key would copy the string on each
    // query.
    const std::string *text = key != nullptr ? atom->find_trait_text(*key) : atom->find_trait_text(make_enum_key(datum));
    long long parsed = 0;
    // The range is checked before the cast, so a stored 2147483648 is reported as missing instead
    // of wrapping to a negative number. value stays untouched on failure.
    if (text == nullptr || !parse_long(*text, parsed) || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

void CGA_INTERFACE::set_enum_data(CDB_ATOM_NODE *atom, int datum, int value)
{
    if (atom != nullptr)
        atom->set_trait_text(enum_key(datum), std::to_string(value));
}

// Has no separate success flag: a null atom, a missing trait and a bad or negative text all give
// CGA_UINT_NONE, so that value cannot be told from missing data when it is stored.
uint32_t CGA_INTERFACE::get_uint_data(const CDB_ATOM_NODE *atom, int datum) const
{
    const std::string *text = atom != nullptr ? atom->find_trait_text(uint_key(datum)) : nullptr;
    long long parsed = 0;
    if (text == nullptr || !parse_long(*text, parsed) || parsed < 0 || parsed > CGA_UINT_NONE)
        return CGA_UINT_NONE;
    return static_cast<uint32_t>(parsed);
}

void CGA_INTERFACE::set_uint_data(CDB_ATOM_NODE *atom, int datum, uint32_t value)
{
    if (atom != nullptr)
        atom->set_trait_text(uint_key(datum), std::to_string(value));
}

bool CGA_INTERFACE::get_int_data(const CDB_ATOM_NODE *atom, int datum, int &value) const
{
    const std::string *text = trait_of(atom, key_of("int", datum));
    long long parsed = 0;
    if (text == nullptr || !parse_long(*text, parsed) || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

void CGA_INTERFACE::set_int_data(CDB_ATOM_NODE *atom, int datum, int value)
{
    if (atom != nullptr)
        atom->set_trait_text(key_of("int", datum), std::to_string(value));
}

namespace
{
bool read_bool(const std::string *text, bool &value)
{
    // Only the exact texts "0" and "1" count; anything else, such as "true", is treated as
    // missing.
    if (text == nullptr || (*text != "0" && *text != "1"))
        return false;
    value = *text == "1";
    return true;
}

bool read_time(const std::string *text, BIG_TIME &value) { return text != nullptr && BIG_TIME::from_text(*text, value); }
} // namespace

bool CGA_INTERFACE::get_bool_data(const CDB_ATOM_NODE *atom, int datum, bool &value) const
{
    return read_bool(trait_of(atom, key_of("bool", datum)), value);
}

bool CGA_INTERFACE::get_bool_data(const CDB_ATOM_NODE *atom, const KSYM &symbol, bool &value) const
{
    // The null test comes first, so the name of a null symbol is never asked for.
    return !symbol.is_null() && read_bool(trait_of(atom, key_of("bool", symbol.name())), value);
}

void CGA_INTERFACE::set_bool_data(CDB_ATOM_NODE *atom, int datum, bool value)
{
    if (atom != nullptr)
        atom->set_trait_text(key_of("bool", datum), value ? "1" : "0");
}

// The setter takes a plain name and the getter a KSYM. They meet because only the name of the
// symbol goes into the key; its namespace plays no part.
void CGA_INTERFACE::set_bool_data(CDB_ATOM_NODE *atom, const std::string &symbol_name, bool value)
{
    if (atom != nullptr)
        atom->set_trait_text(key_of("bool", symbol_name), value ? "1" : "0");
}

bool CGA_INTERFACE::get_time_data(const CDB_ATOM_NODE *atom, int datum, BIG_TIME &value) const
{
    return read_time(trait_of(atom, key_of("time", datum)), value);
}

bool CGA_INTERFACE::get_time_data(const CDB_ATOM_NODE *atom, const KSYM &symbol, BIG_TIME &value) const
{
    return !symbol.is_null() && read_time(trait_of(atom, key_of("time", symbol.name())), value);
}

void CGA_INTERFACE::set_time_data(CDB_ATOM_NODE *atom, int datum, const BIG_TIME &value)
{
    if (atom != nullptr)
        atom->set_trait_text(key_of("time", datum), value.to_text());
}

void CGA_INTERFACE::set_time_data(CDB_ATOM_NODE *atom, const std::string &symbol_name, const BIG_TIME &value)
{
    if (atom != nullptr)
        atom->set_trait_text(key_of("time", symbol_name), value.to_text());
}

bool CGA_INTERFACE::get_bitvec_data(const CDB_ATOM_NODE *atom, int datum, std::vector<bool> &value) const
{
    const std::string *text = trait_of(atom, key_of("bitvec", datum));
    // An empty text passes this test and gives an empty vector with a true result, which differs
    // from a missing trait.
    if (text == nullptr || text->find_first_not_of("01") != std::string::npos)
        return false;
    // Bits keep the order of the text: "011" gives false at index 0 and true at 1 and 2.
    // set_bitvec_data writes them in the same order.
    value.assign(text->size(), false);
    for (size_t i = 0; i < text->size(); ++i)
        value[i] = (*text)[i] == '1';
    return true;
}

void CGA_INTERFACE::set_bitvec_data(CDB_ATOM_NODE *atom, int datum, const std::vector<bool> &value)
{
    if (atom == nullptr)
        return;
    std::string text;
    for (bool bit : value)
        text += bit ? '1' : '0';
    atom->set_trait_text(key_of("bitvec", datum), text);
}

// kind must be the word used in the key, such as "enum", "uint" or "bool". Data stored under a
// symbol name are not reached, because their keys contain an @.
void CGA_INTERFACE::remove_data(CDB_ATOM_NODE *atom, const std::string &kind, int datum)
{
    if (atom != nullptr)
        atom->remove_trait_text(key_of(kind.c_str(), datum));
}

bool CGA_INTERFACE::get_flag_set_param(const CDB_ATOM_NODE *atom, int param, CGA_FLAG_SET &value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A value set through set_flag_set_param takes precedence over the atom's trait, which is
    // consulted only when the map has no entry.
    auto it = m_flag_params.find({atom, param});
    if (it != m_flag_params.end())
    {
        value = it->second;
        return true;
    }
    // A flag set the atom carries as a trait (a text netlist's "flags"
    // parameter): up to three words.
    const std::string *text = trait_of(atom, "cga:flags:" + std::to_string(param));
    if (text == nullptr)
        return false;
    // The words are collected in a local object, so value stays unchanged when a later word turns
    // out to be bad.
    CGA_FLAG_SET read;
    std::istringstream in(*text);
    int k = 0;
    // k is tested before the next word is read, so anything after the third word is ignored.
    // Reading also ends at text that is not a number: "5 x" gives one word.
    for (unsigned long long word = 0; k < 3 && in >> word; ++k)
    {
        // A word beyond 32 bits makes the whole set fail instead of being cut down.
        if (word > 0xFFFFFFFFull)
            return false;
        read.words[k] = static_cast<uint32_t>(word);
    }
    if (k == 0)
        return false;
    value = read;
    return true;
}

// Changes only the map and not the atom, so the value is not among the atom's traits.
void CGA_INTERFACE::set_flag_set_param(const CDB_ATOM_NODE *atom, int param, const CGA_FLAG_SET &value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flag_params[{atom, param}] = value;
}

// Unlike flag sets, text parameters have no trait to fall back on.
bool CGA_INTERFACE::get_text_param(const CDB_ATOM_NODE *atom, int param, std::string &value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_text_params.find({atom, param});
    if (it == m_text_params.end())
        return false;
    value = it->second;
    return true;
}

void CGA_INTERFACE::set_text_param(const CDB_ATOM_NODE *atom, int param, const std::string &value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_text_params[{atom, param}] = value;
}

void CGA_INTERFACE::forget(CDB_ATOM_NODE *atom)
{
    if (atom == nullptr)
        return;
    // The keys are collected first because removing a trait during the loop would change the
    // container being walked.
    std::vector<std::string> keys;
    for (const auto &[name, value] : atom->get_trait_texts())
    {
        // Matches only at position 0, so traits of other owners stay on the atom. Flag sets
        // carried as "cga:flags:" traits are removed as well.
        if (name.rfind("cga:", 0) == 0)
            keys.push_back(name);
    }
    for (const std::string &key : keys)
        atom->remove_trait_text(key);
    // The lock covers the maps alone; the traits above are changed without it.
    std::lock_guard<std::mutex> lock(m_mutex);
    erase_atom(m_flag_params, atom);
    erase_atom(m_text_params, atom);
}

// Empties the maps for all atoms. Data stored as traits stay on their atoms, and so does the
// fallback for flag sets.
void CGA_INTERFACE::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flag_params.clear();
    m_text_params.clear();
}

// The interface is created on the first call and shared by all callers, who must not delete it.
CGA_INTERFACE *cga_current_interface()
{
    static CGA_INTERFACE s_interface;
    return &s_interface;
}

// Sets the family on the shared interface, so the change is seen by everyone who uses it.
void cga_init_for(int family) { cga_current_interface()->set_family(family); }
