#pragma once
// Atom-netlist checks of the fitter's first load: duplicate atom and output
// terminal names, and the legality of the atoms for a family, each failure
// posted with its atom up to the detail-message limit.
#include <string>

#include "atomutils/atomutils_names.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/partcatalog.h"

class CMP_FACADE;
class HDB_NAMESPACE;

// The most inputs a LUT atom may have.
constexpr int CUT_LUT_MAX_INPUTS = 6;

enum : uint32_t
{
    ECUT_DUPLICATE_ATOM_NAME = 14571,
    ECUT_ILLEGAL_LUT_INPUTS = 14566,
    WCUT_LEGALITY_DETAILS_SUPPRESSED = 14567,
};

// CUT_UTIL's duplicate-name checks are declared in atomutils_names.h.

// The detail-message limit of the design-rule checks: the option of variable
// 1455 on the name space, else 100.
int cut_get_drc_detail_message_limit_from_global_namespace(const HDB_NAMESPACE *name_space);

// Every LUT atom has at most CUT_LUT_MAX_INPUTS inputs; each offender gets
// ECUT_ILLEGAL_LUT_INPUTS up to the limit, then one
// WCUT_LEGALITY_DETAILS_SUPPRESSED. false when an atom is illegal; out (may
// be null) receives whether any was.
bool cut_legality_check_atom_netlist(DEV_FAMILY_ENUM family, int detail_limit, const CDB_ATOM_NETLIST *netlist,
                                     bool *out, bool flag1, bool flag2);
