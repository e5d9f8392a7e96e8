// Atom name flags and RAM slice names.
#include "atomutils/atomutils_names.h"

#include <map>
#include <mutex>

#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"

namespace
{
struct SLICES
{
    std::mutex mutex;
    std::map<const CDB_ATOM_OTERM *, HDB_INSTANCE_NAME *> logical;
};
SLICES &slices()
{
    static SLICES s;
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
    SLICES &s = slices();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.logical.find(oterm);
    return CDB_RAM_SLICE_INFO(it == s.logical.end() ? nullptr : it->second);
}

void CUT_RAM_UTIL::set_slice_logical_name(const CDB_ATOM_OTERM *oterm, HDB_INSTANCE_NAME *logical)
{
    SLICES &s = slices();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.logical[oterm] = logical;
}

void CUT_RAM_UTIL::clear_slice_info()
{
    SLICES &s = slices();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.logical.clear();
}
