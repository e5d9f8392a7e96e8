#include "elementnames/elementnames.h"
#include "netlistcore/netlistcore.h"

KSYM CDB_ATOM_ITERM::get_port_symbol() const
{
    return dsym_enum_to_symbol(DSYM_DB_INPUT_PORT_TYPE, m_port_type);
}

KSYM CDB_ATOM_OTERM::get_port_symbol() const
{
    return dsym_enum_to_symbol(DSYM_DB_OUTPUT_PORT_TYPE, m_port_type);
}

CDB_ATOM_ITERM *CDB_ATOM_NODE::get_input_term(int port) const
{
    if (port < 0 || static_cast<size_t>(port) >= m_iterms.size())
        return nullptr;
    return m_iterms[static_cast<size_t>(port)];
}

CDB_ATOM_OTERM *CDB_ATOM_NODE::get_output_term(int port) const
{
    if (port < 0 || static_cast<size_t>(port) >= m_oterms.size())
        return nullptr;
    return m_oterms[static_cast<size_t>(port)];
}
