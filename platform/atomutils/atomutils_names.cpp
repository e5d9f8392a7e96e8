// Atom name flags and RAM slice names.
#include "atomutils/atomutils_names.h"

#include <mutex>
#include <vector>
#include <set>
#include <unordered_map>
#include <utility>

#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/partcatalog.h"

namespace
{
struct RAM_ATOM
{
    std::set<std::pair<int, int>> modes; // (port, flag)
    int block_type = CDB_RAM_BLOCK_TYPE_AUTO;
    std::vector<bool> content;
    CUT_RAM_UTIL::RAM_PORT view;
};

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
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
        flag_name_and_group(oterm->get_instance_name(), flag);
}

CDB_RAM_SLICE_INFO CUT_RAM_UTIL::get_slice_info(const CDB_ATOM_NODE *, const CDB_ATOM_OTERM *oterm)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.slices.find(oterm);
    return it == r.slices.end() ? CDB_RAM_SLICE_INFO() : it->second;
}

void CUT_RAM_UTIL::set_slice_logical_name(const CDB_ATOM_OTERM *oterm, HDB_INSTANCE_NAME *logical)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.slices[oterm].set_logical_name(logical);
}

void CUT_RAM_UTIL::set_slice_info(const CDB_ATOM_OTERM *oterm, const CDB_RAM_SLICE_INFO &info)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    CDB_RAM_SLICE_INFO &slot = r.slices[oterm];
    HDB_INSTANCE_NAME *logical = slot.get_logical_name(nullptr);
    slot = info;
    if (info.get_logical_name(nullptr) == nullptr)
        slot.set_logical_name(logical);
}

void CUT_RAM_UTIL::clear_slice_info()
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.slices.clear();
    r.atoms.clear();
}

bool CUT_RAM_UTIL::family_uses_cut_ram_util(int family)
{
    return family != DEV_FAMILY_INVALID && family != DEV_FAMILY_MERROW && family != DEV_FAMILY_GENERIC;
}

bool CUT_RAM_UTIL::ram_mode_is(const CDB_ATOM_NODE *atom, int port, CDB_RAM_FLAG_ENUM flag)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.atoms.find(atom);
    return it != r.atoms.end() && it->second.modes.count({port, flag}) != 0;
}

void CUT_RAM_UTIL::set_ram_mode(const CDB_ATOM_NODE *atom, int port, CDB_RAM_FLAG_ENUM flag, bool on)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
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
    return it == r.atoms.end() ? std::vector<bool>() : it->second.content;
}

CUT_RAM_UTIL::RAM_PORT CUT_RAM_UTIL::get_content_view(const CDB_ATOM_NODE *atom)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.atoms.find(atom);
    return it == r.atoms.end() ? RAM_PORT() : it->second.view;
}

void CUT_RAM_UTIL::set_content(const CDB_ATOM_NODE *atom, std::vector<bool> bits, const RAM_PORT &view)
{
    RAM_RECORDS &r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    RAM_ATOM &slot = r.atoms[atom];
    slot.content = std::move(bits);
    slot.view = view;
}

CDB_RAM_SLICE_INFO CUT_LUTRAM_UTIL::get_slice_info(const CDB_ATOM_NODE *atom, const CDB_ATOM_OTERM *oterm)
{
    return CUT_RAM_UTIL::get_slice_info(atom, oterm);
}
