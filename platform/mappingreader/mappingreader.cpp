/*
 * Holds the process's single reader in a static slot, and in that reader two maps from a terminal
 * to its names and to its metadata. Lookups return copies or a null symbol and add no entries.
 */
#include "mappingreader/mappingreader.h"

namespace
{
std::unique_ptr<A2C_INTERFACE> &instance_slot()
{
    static std::unique_ptr<A2C_INTERFACE> slot;
    return slot;
}
} // namespace

A2C_INTERFACE *A2C_INTERFACE::get_instance()
{
    return instance_slot().get();
}

A2C_INTERFACE &A2C_INTERFACE::install()
{
    // Replacing the slot destroys the earlier reader, so pointers to it must not be used
    // afterwards.
    instance_slot() = std::make_unique<A2C_INTERFACE>();
    return *instance_slot();
}

void A2C_INTERFACE::uninstall()
{
    instance_slot().reset();
}

A2C_INTERFACE::KEY A2C_INTERFACE::key_of(const CDB_ATOM_PORT_BASE<0> &port)
{
    // The key is the terminal's address plus its side, so separate port objects for one terminal
    // share their entries.
    return port.is_iterm() ? KEY(port.get_iterm(), true) : KEY(port.get_oterm(), false);
}

std::vector<KSYM> A2C_INTERFACE::get_atom_mapping(const CDB_ATOM_PORT_BASE<0> &port) const
{
    auto it = m_mappings.find(key_of(port));
    return it == m_mappings.end() ? std::vector<KSYM>{} : it->second;
}

void A2C_INTERFACE::add_atom_mapping(const CDB_ATOM_PORT_BASE<0> &port, KSYM name)
{
    m_mappings[key_of(port)].push_back(name);
}

KSYM A2C_INTERFACE::get_port_metadata(const CDB_ATOM_PORT_BASE<0> &port, KSYM name) const
{
    auto it = m_metadata.find({key_of(port), name});
    return it == m_metadata.end() ? KSYM() : it->second;
}

void A2C_INTERFACE::set_port_metadata(const CDB_ATOM_PORT_BASE<0> &port, KSYM name, KSYM value)
{
    m_metadata[{key_of(port), name}] = value;
}
