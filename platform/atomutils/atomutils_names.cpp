// Atom name flags and RAM slice names.
#include "atomutils/atomutils_names.h"

#include <mutex>
#include <sstream>
#include <vector>
#include <set>
#include <unordered_map>
#include <utility>

#include "cellaccess/cellaccess.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_ram.h"
#include "partcatalog/partcatalog.h"

namespace
{
// The default range 0 to -1 is empty. The set flag covers the data width and the addresses but not
// logical_width, which has its own setter.
struct RAM_PORT_SHAPE
{
    bool set = false;
    uint32_t logical_width = 0;
    uint32_t data_width = 0;
    int32_t first_address = 0;
    int32_t last_address = -1;
};

// Holds what the setters recorded for one atom. Any setter may create the record, so its existence
// does not mean that every field was given: a view port below zero means no recorded content, and
// a port shape counts only when its set flag is on.
struct RAM_ATOM
{
    std::set<std::pair<int, int>> modes; // (port, flag)
    int block_type = CDB_RAM_BLOCK_TYPE_AUTO;
    std::vector<bool> content;
    CUT_RAM_UTIL::RAM_PORT view;
    RAM_PORT_SHAPE ports[2];
    int ecc_pipeline_stage = 1;
    int mixed_port_feed_through = 2;
};

// Ports other than A and B read as port A.
int ram_port_slot(int port)
{
    // Any value but 1 gives slot 0, which keeps the index inside the array of two.
    return port == 1 ? 1 : 0;
}

// One mutex guards both maps. The keys are addresses that the maps do not own, so records must be
// cleared before their atoms or terminals are freed, or a new object at the same address would
// inherit them.
struct RAM_RECORDS
{
    std::mutex mutex;
    std::unordered_map<const CDB_ATOM_OTERM *, CDB_RAM_SLICE_INFO> slices;
    std::unordered_map<const CDB_ATOM_NODE *, RAM_ATOM> atoms;
};
RAM_RECORDS &records()
{
    static RAM_RECORDS s;
    return s;
}

// ---- what a netlist's own atoms carry (netlistcore_ram.h): read where no
// record was set here. Malformed texts (a slice's bit outside its logical
// word, say) read as nothing.

bool trait_slice(const CDB_ATOM_OTERM *oterm, CDB_RAM_SLICE_INFO &out)
{
    const CDB_ATOM_NODE *atom = oterm != nullptr ? oterm->get_atom() : nullptr;
    const std::string *text = atom != nullptr ? atom->find_trait_text(cdb_ram_slice_trait(oterm->get_index())) : nullptr;
    if (text == nullptr)
        return false;
    // The text is depth, width, bit, first address, last address, logical name and an optional
    // mif, split by blanks. "512 8 3 0 511 mem" is bit 3 of an 8-bit word at addresses 0 to 511.
    // The numbers are read as long long so that values out of range are refused before they are
    // narrowed.
    std::istringstream in(*text);
    long long depth = 0, width = 0, bit = 0, first = 0, last = 0;
    std::string logical;
    std::string mif;
    if (!(in >> depth >> width >> bit >> first >> last >> logical) || depth < 0 || depth > INT32_MAX || width < 0 ||
        width > INT32_MAX || bit < 0 || bit >= width || first < INT32_MIN || first > INT32_MAX ||
        last < INT32_MIN || last > INT32_MAX)
        return false;
    in >> mif;
    // Failing to read the mif is no error; it then stays empty.
    CDB_RAM_SLICE_INFO slice(logical, static_cast<uint32_t>(depth), static_cast<uint32_t>(width), mif);
    slice.set_bit_number(static_cast<uint32_t>(bit));
    slice.set_address_range(static_cast<int32_t>(first), static_cast<int32_t>(last));
    const CDB_ATOM_NETLIST *netlist = atom->get_parent_netlist();
    // The lookup needs a name space; without one the slice keeps just the name from the text.
    if (netlist != nullptr && netlist->get_namespace() != nullptr)
        slice.set_logical_name(netlist->get_namespace()->find_instance(logical));
    // Written only after all checks, so on failure the caller's value is untouched.
    out = slice;
    return true;
}

bool trait_mode(const CDB_ATOM_NODE *atom, int port, int flag)
{
    const std::string *text = atom != nullptr ? atom->find_trait_text(cdb_ram_mode_trait(port)) : nullptr;
    if (text == nullptr)
        return false;
    std::istringstream in(*text);
    // Reading ends at the first word that is no number, and flags after it are not seen.
    for (int f = 0; in >> f;)
    {
        if (f == flag)
            return true;
    }
    return false;
}

// The content view and bits the atom carries; false when it carries none or
// they do not fit each other.
bool trait_content(const CDB_ATOM_NODE *atom, CUT_RAM_UTIL::RAM_PORT &view, std::vector<bool> *bits)
{
    const std::string *shape = atom != nullptr ? atom->find_trait_text(CDB_RAM_VIEW_TRAIT) : nullptr;
    const std::string *content = atom != nullptr ? atom->find_trait_text(CDB_RAM_CONTENT_TRAIT) : nullptr;
    if (shape == nullptr || content == nullptr)
        return false;
    std::istringstream in(*shape);
    long long port = 0, first = 0, last = 0, width = 0;
    // The content must have one character per bit: a view of "0 0 3 2" has 4 addresses of 2 bits
    // and needs 8 characters. The range checks come first, so the product stays far below the
    // 64-bit limit.
    if (!(in >> port >> first >> last >> width) || port < 0 || port > 1 || first < 0 || last < first ||
        last > INT32_MAX || width < 1 || width > 64 ||
        static_cast<unsigned long long>(last - first + 1) * static_cast<unsigned long long>(width) != content->size() ||
        content->find_first_not_of("01") != std::string::npos)
        return false;
    view = {static_cast<int>(port), static_cast<int>(first), static_cast<int>(last), static_cast<int>(width)};
    // Callers that need just the view pass null. Character k becomes bit k, without reversal.
    if (bits != nullptr)
    {
        bits->assign(content->size(), false);
        for (size_t k = 0; k < content->size(); ++k)
            (*bits)[k] = (*content)[k] == '1';
    }
    return true;
}

void flag_name_and_group(HDB_INSTANCE_NAME *iname, uint32_t flag)
{
    if (iname == nullptr)
        return;
    iname->set_flag(flag);
    if (HDB_INSTANCE_NAME *group = iname->get_group())
        group->set_flag(flag);
}
} // namespace

void CUT_UTIL::add_flag_to_all_atom_names(const CDB_ATOM_NODE *atom, uint32_t flag)
{
    if (atom == nullptr)
        return;
    flag_name_and_group(atom->get_instance_name(), flag);
    // The terminal slots walked in place, without a list made for each atom.
    for (size_t slot = 0; slot < atom->get_oterm_slot_count(); ++slot)
    {
        // A slot may hold no terminal.
        if (const CDB_ATOM_OTERM *oterm = atom->get_output_term(static_cast<int>(slot)))
            flag_name_and_group(oterm->get_instance_name(), flag);
    }
}

CDB_RAM_SLICE_INFO CUT_RAM_UTIL::get_slice_info(const CDB_ATOM_NODE *, const CDB_ATOM_OTERM *oterm)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.slices.find(oterm);
    // A record replaces the trait as a whole; the two are not merged. With neither, a default
    // slice is returned.
    if (it != r.slices.end())
        return it->second;
    CDB_RAM_SLICE_INFO carried;
    trait_slice(oterm, carried);
    return carried;
}

void CUT_RAM_UTIL::set_slice_logical_name(const CDB_ATOM_OTERM *oterm, HDB_INSTANCE_NAME *logical)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Creates the record when the terminal has none yet.
    r.slices[oterm].set_logical_name(logical);
}

void CUT_RAM_UTIL::set_slice_info(const CDB_ATOM_OTERM *oterm, const CDB_RAM_SLICE_INFO &info)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    CDB_RAM_SLICE_INFO &slot = r.slices[oterm];
    // Fetched before the slot is overwritten, so that a name set earlier through
    // set_slice_logical_name survives an info that has none. A name within info wins.
    HDB_INSTANCE_NAME *logical = slot.get_logical_name(nullptr);
    slot = info;
    if (info.get_logical_name(nullptr) == nullptr)
        slot.set_logical_name(logical);
}

void CUT_RAM_UTIL::clear_slice_info()
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The atom records go as well, so modes, block types, contents and port shapes are also
    // forgotten.
    r.slices.clear();
    r.atoms.clear();
}

bool CUT_RAM_UTIL::family_uses_cut_ram_util(int family)
{
    // A list of exclusions: a family not named here answers true.
    return family != DEV_FAMILY_INVALID && family != DEV_FAMILY_MERROW && family != DEV_FAMILY_GENERIC;
}

bool CUT_RAM_UTIL::ram_mode_is(const CDB_ATOM_NODE *atom, int port, CDB_RAM_FLAG_ENUM flag)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.atoms.find(atom);
    // Either source is enough for a mode to be on: the records set here or the trait on the atom.
    return (it != r.atoms.end() && it->second.modes.count({port, flag}) != 0) || trait_mode(atom, port, flag);
}

void CUT_RAM_UTIL::set_ram_mode(const CDB_ATOM_NODE *atom, int port, CDB_RAM_FLAG_ENUM flag, bool on)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Switching on creates a record if needed; switching off leaves an atom without a record as it
    // is.
    if (on)
        r.atoms[atom].modes.insert({port, flag});
    else if (auto it = r.atoms.find(atom); it != r.atoms.end())
        it->second.modes.erase({port, flag});
}

CDB_RAM_BLOCK_TYPE_ENUM CUT_RAM_UTIL::get_block_type(const CDB_ATOM_NODE *atom)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.atoms.find(atom);
    // No trait is consulted for the block type, so an atom without a record is AUTO.
    return static_cast<CDB_RAM_BLOCK_TYPE_ENUM>(it == r.atoms.end() ? CDB_RAM_BLOCK_TYPE_AUTO
                                                                     : it->second.block_type);
}

void CUT_RAM_UTIL::set_block_type(const CDB_ATOM_NODE *atom, int type)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.atoms[atom].block_type = type;
}

std::vector<bool> CUT_RAM_UTIL::get_content(const CDB_ATOM_NODE *atom)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.atoms.find(atom);
    // The view port decides, not whether bits are present, so an atom recorded only for its modes
    // still falls through to its trait. get_content_view makes the same test, which keeps bits and
    // view from the same source.
    if (it != r.atoms.end() && it->second.view.port >= 0)
        return it->second.content;
    std::vector<bool> bits;
    RAM_PORT view;
    // The result may be ignored, as bits are filled only after all checks pass and stay empty
    // otherwise.
    trait_content(atom, view, &bits);
    return bits;
}

CUT_RAM_UTIL::RAM_PORT CUT_RAM_UTIL::get_content_view(const CDB_ATOM_NODE *atom)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.atoms.find(atom);
    if (it != r.atoms.end() && it->second.view.port >= 0)
        return it->second.view;
    RAM_PORT view;
    return trait_content(atom, view, nullptr) ? view : RAM_PORT();
}

void CUT_RAM_UTIL::set_content(const CDB_ATOM_NODE *atom, std::vector<bool> bits, const RAM_PORT &view)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Bits and view are replaced together and are not compared with each other. The view needs a
    // port of 0 or more, or the readers pass over this content.
    RAM_ATOM &slot = r.atoms[atom];
    slot.content = std::move(bits);
    slot.view = view;
}

CDB_RAM_SLICE_INFO CUT_LUTRAM_UTIL::get_slice_info(const CDB_ATOM_NODE *atom, const CDB_ATOM_OTERM *oterm)
{
    return CUT_RAM_UTIL::get_slice_info(atom, oterm);
}

namespace
{
RAM_PORT_SHAPE ram_port_shape(const CDB_ATOM_NODE *atom, int port)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.atoms.find(atom);
    // Shape and view are copied under the lock, so the returned value does not depend on later
    // changes to the record.
    RAM_PORT_SHAPE shape = it != r.atoms.end() ? it->second.ports[ram_port_slot(port)] : RAM_PORT_SHAPE();
    CUT_RAM_UTIL::RAM_PORT view = it != r.atoms.end() ? it->second.view : CUT_RAM_UTIL::RAM_PORT();
    // The trait is tried only when no view was recorded.
    if (view.port < 0)
        trait_content(atom, view, nullptr);
    // A shape set explicitly wins over the view, and the view speaks only for its own port. With
    // view port 0, addresses 0 to 511 and width 8, port 0 answers 8, 0 and 511, while port 1 keeps
    // width 0 and the empty range. logical_width is not derived from a view.
    if (!shape.set && view.port >= 0 && ram_port_slot(view.port) == ram_port_slot(port))
    {
        // A negative width would turn into a huge unsigned number, so it becomes 0.
        shape.data_width = static_cast<uint32_t>(view.data_width < 0 ? 0 : view.data_width);
        shape.first_address = view.first_address;
        shape.last_address = view.last_address;
    }
    return shape;
}
} // namespace

uint32_t CUT_RAM_UTIL::get_data_width(const CDB_ATOM_NODE *atom, int port)
{
    return ram_port_shape(atom, port).data_width;
}

int32_t CUT_RAM_UTIL::get_first_address(const CDB_ATOM_NODE *atom, int port)
{
    return ram_port_shape(atom, port).first_address;
}

int32_t CUT_RAM_UTIL::get_last_address(const CDB_ATOM_NODE *atom, int port)
{
    return ram_port_shape(atom, port).last_address;
}

void CUT_RAM_UTIL::set_port_shape(const CDB_ATOM_NODE *atom, int port, uint32_t data_width, int32_t first_address,
                                  int32_t last_address)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    RAM_PORT_SHAPE &shape = r.atoms[atom].ports[ram_port_slot(port)];
    // From here on the content view no longer supplies values for this port, even if the width
    // given is 0.
    shape.set = true;
    shape.data_width = data_width;
    shape.first_address = first_address;
    shape.last_address = last_address;
}

HDB_INSTANCE_NAME *CUT_RAM_UTIL::get_logical_name(const CDB_ATOM_NODE *atom)
{
    if (atom == nullptr)
        return nullptr;
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        // get_slice_info locks the mutex itself, and std::mutex is not recursive, so this loop
        // must run without holding it. The first output with a logical name decides.
        if (HDB_INSTANCE_NAME *logical = get_slice_info(atom, oterm).get_logical_name(atom->get_instance_name()))
            return logical;
    }
    return nullptr;
}

uint32_t CUT_RAM_UTIL::get_logical_width(const CDB_ATOM_NODE *atom, int port)
{
    return ram_port_shape(atom, port).logical_width;
}

void CUT_RAM_UTIL::set_logical_width(const CDB_ATOM_NODE *atom, int port, uint32_t width)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The set flag stays as it is, so the data width and addresses can still come from the content
    // view.
    r.atoms[atom].ports[ram_port_slot(port)].logical_width = width;
}

int CUT_RAM_UTIL::get_target_block_type(const CDB_ATOM_NODE *atom)
{
    // The element the atom is located on outranks the recorded block type. A null atom is treated
    // as element 0 and ends in the default branch.
    switch (atom != nullptr ? atom->get_location_element() : 0)
    {
    case 261:
        return CDB_RAM_BLOCK_TYPE_SMALL;
    case 262:
    case 25:
        return CDB_RAM_BLOCK_TYPE_MEDIUM;
    case 263:
        return CDB_RAM_BLOCK_TYPE_LARGE;
    default:
        return get_block_type(atom);
    }
}

int CUT_RAM_UTIL::get_ecc_pipeline_stage_enabled(const CDB_ATOM_NODE *atom)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.atoms.find(atom);
    // The fallback has to equal the default of the field in RAM_ATOM; otherwise the answer would
    // change once an unrelated setter created the record. The 2 of the feed-through mode follows
    // the same rule.
    return it == r.atoms.end() ? 1 : it->second.ecc_pipeline_stage;
}

void CUT_RAM_UTIL::set_ecc_pipeline_stage_enabled(const CDB_ATOM_NODE *atom, int value)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.atoms[atom].ecc_pipeline_stage = value;
}

int CUT_RAM_UTIL::get_mixed_port_feed_through_mode(const CDB_ATOM_NODE *atom)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.atoms.find(atom);
    return it == r.atoms.end() ? 2 : it->second.mixed_port_feed_through;
}

void CUT_RAM_UTIL::set_mixed_port_feed_through_mode(const CDB_ATOM_NODE *atom, int mode)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.atoms[atom].mixed_port_feed_through = mode;
}

int CUT_RAM_UTIL::get_ram_bits_used_in_atom(const CDB_ATOM_NODE *atom, const CDB_ATOM_OTERM *oterm)
{
    const CDB_RAM_SLICE_INFO slice = get_slice_info(atom, oterm);
    // The range includes both ends: 0 to 511 gives 512 bits, and the empty range 0 to -1 gives 0.
    // The 64-bit type keeps the subtraction from overflowing for addresses at the ends of the
    // 32-bit range.
    const int64_t bits = int64_t{slice.get_last_address()} - slice.get_first_address() + 1;
    return bits > 0 ? static_cast<int>(bits) : 0;
}

uint32_t cut_cga_get_uint_data(const CDB_ATOM_NODE *atom, int datum, bool)
{
    return cga_current_interface()->get_uint_data(atom, datum);
}
