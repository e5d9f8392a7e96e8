/*
 * Turns a terminal's port type into its symbol, using separate enumerations for inputs and
 * outputs.
 */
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
