#pragma once
// Stand-in of the atom-mapping and port-metadata reader: per atom terminal,
// the names it maps to and named metadata values (symbols). The process has
// at most one reader; there is none until one is installed.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "interner/interner.h"
#include "netlistcore/netlistcore.h"

class A2C_INTERFACE
{
public:
    // The process's reader; null when none is installed.
    static A2C_INTERFACE *get_instance();
    // Installs a fresh, empty reader (replacing any) and answers it.
    static A2C_INTERFACE &install();
    static void uninstall();

    // The names the terminal maps to, in the order they were added.
    std::vector<KSYM> get_atom_mapping(const CDB_ATOM_PORT_BASE<0> &port) const;
    void add_atom_mapping(const CDB_ATOM_PORT_BASE<0> &port, KSYM name);
    // The terminal's metadata value of that name; the null symbol when none.
    KSYM get_port_metadata(const CDB_ATOM_PORT_BASE<0> &port, KSYM name) const;
    void set_port_metadata(const CDB_ATOM_PORT_BASE<0> &port, KSYM name, KSYM value);

private:
    using KEY = std::pair<const void *, bool>;
    static KEY key_of(const CDB_ATOM_PORT_BASE<0> &port);
    std::map<KEY, std::vector<KSYM>> m_mappings;
    std::map<std::pair<KEY, KSYM>, KSYM> m_metadata;
};
