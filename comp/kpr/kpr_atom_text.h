#pragma once
// Atom names as this library's messages and debug lines print them.
#include <string>

#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"

namespace KPR::DETAIL
{
// The short hierarchical path of the atom's instance name; the atom's own
// name when it has none.
inline std::string short_path(const CDB_ATOM_NODE &atom)
{
    const HDB_INSTANCE_NAME *iname = atom.get_instance_name();
    return iname != nullptr ? iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT) : std::string(atom.get_name());
}

// The atom's hierarchical path.
inline std::string hpath(const CDB_ATOM_NODE &atom)
{
    return atom.get_hpath();
}
} // namespace KPR::DETAIL
