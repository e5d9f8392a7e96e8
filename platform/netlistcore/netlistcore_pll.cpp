/*
 * Answers which clocking atom a node is from its type number alone; being members, these tests
 * need a non-null atom.
 */
#include "netlistcore/netlistcore_pll.h"

#include "netlistcore/netlistcore.h"

bool CDB_ATOM_NODE::is_iopll() const
{
    const int type = get_atom_type();
    // Types 95, 248 and 372 all count.
    return type == CDB_ATOM_TYPE_IOPLL_LEGACY || type == CDB_ATOM_TYPE_IOPLL_ENABLED || type == CDB_ATOM_TYPE_IOPLL;
}

bool CDB_ATOM_NODE::is_cmu_fpll() const { return get_atom_type() == CDB_ATOM_TYPE_CMU_FPLL; }

bool CDB_ATOM_NODE::is_fpll_source() const { return get_atom_type() == CDB_ATOM_TYPE_CMU_FPLL; }

bool CDB_ATOM_NODE::is_clk_delay_ctrl() const { return get_atom_type() == CDB_ATOM_TYPE_CLK_DELAY_CTRL; }
