#pragma once
// Atom-netlist checks of the fitter's first load: duplicate atom and output
// terminal names, and the legality of the atoms for a family, each failure
// posted with its atom up to the detail-message limit.
#include <string>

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

class CUT_UTIL
{
public:
    // Adds an atom named like the netlist's first (a test of the duplicate
    // check); nothing for an empty netlist.
    static void create_duplicate_atom_names(CMP_FACADE *facade, CDB_ATOM_NETLIST *netlist);
    // Posts ECUT_DUPLICATE_ATOM_NAME for each name that two atoms share (each
    // name once, in atom order); false when there is one.
    static bool check_duplicate_atom_names(const CDB_ATOM_NETLIST *netlist);
    // False when two output terminals of one atom share a port and index.
    static bool check_duplicate_oterm_names(const CDB_ATOM_NETLIST *netlist);
    // A DQS strobe pin (its parameter, cut_atom_io.cpp).
    static bool is_dqs(const CDB_ATOM_NODE *atom);
};

// The detail-message limit of the design-rule checks: the option of variable
// 1455 on the name space, else 100.
int cut_get_drc_detail_message_limit_from_global_namespace(const HDB_NAMESPACE *name_space);

// Every LUT atom has at most CUT_LUT_MAX_INPUTS inputs; each offender gets
// ECUT_ILLEGAL_LUT_INPUTS up to the limit, then one
// WCUT_LEGALITY_DETAILS_SUPPRESSED. false when an atom is illegal; out (may
// be null) receives whether any was.
bool cut_legality_check_atom_netlist(DEV_FAMILY_ENUM family, int detail_limit, const CDB_ATOM_NETLIST *netlist,
                                     bool *out, bool flag1, bool flag2);
