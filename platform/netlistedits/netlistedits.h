#pragma once
// Stand-in of the suite's netlist-edit library: the process's one atom
// modification manager over the top atom netlist of a fitter run. The
// library proper is loaded at run time by the bare name "netlistedits"; its C
// function "amm_destroy" destroys the manager (drl/netlistedits_drl.cpp).
#include <cstddef>

class CDB_ATOM_NETLIST;

class AMM_ATOM_MOD_MANAGER
{
public:
    // Makes the process's manager (replacing any) for the flow over the
    // netlist.
    static AMM_ATOM_MOD_MANAGER *create(int flow, CDB_ATOM_NETLIST *top);
    // Null when none exists.
    static AMM_ATOM_MOD_MANAGER *get();
    static void destroy();
    // How many times a manager was destroyed (tests).
    static int get_destroy_count();

    int get_flow() const { return m_flow; }
    CDB_ATOM_NETLIST *get_netlist() const { return m_top; }
    // Atoms of the netlist when the manager was made.
    size_t get_initial_size() const { return m_initial_size; }

private:
    AMM_ATOM_MOD_MANAGER(int flow, CDB_ATOM_NETLIST *top);
    int m_flow;
    CDB_ATOM_NETLIST *m_top;
    size_t m_initial_size;
};
