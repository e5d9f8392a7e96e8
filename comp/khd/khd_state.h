/*
 * Two implementations of the same KHD_STATE interface, so code can hold either kind through the
 * base class. Both override the whole set of accessors, including those for data their own kind
 * does not carry, which is why each getter is paired with a has_ query to ask first. The getters
 * for name space, netlist and routing return references and cannot express absence, while the chip
 * database comes back as a pointer.
 */
#pragma once
// The two kinds of state: a partition's (name space, netlist, routing) and
// the flat block's (name space, chip database). Each owns one model-store
// state, created empty.
#include "khd_state_sys.h"

class KDB_BASIC_STATE;

class KHD_API KHD_NATIVE_STATE : public KHD_STATE
{
public:
    KHD_NATIVE_STATE();
    ~KHD_NATIVE_STATE() override;
    // Copying is deleted because a copied raw pointer would give one model-store state two owners.
    KHD_NATIVE_STATE(const KHD_NATIVE_STATE &) = delete;
    KHD_NATIVE_STATE &operator=(const KHD_NATIVE_STATE &) = delete;

    KDB_STATE *get_kdb_state() const override;
    const HDB_NAMESPACE &get_hdb() const override;
    HDB_NAMESPACE &get_hdb() override;
    bool has_hdb() const override;
    const CDB_ATOM_NETLIST &get_netlist() const override;
    CDB_ATOM_NETLIST &get_netlist() override;
    bool has_netlist() const override;
    const CDB_ROUTING_MODEL &get_routing() const override;
    CDB_ROUTING_MODEL &get_routing() override;
    bool has_routing() const override;
    const CDB_CHIP_DB_ENTRY *get_chip_db() const override;
    CDB_CHIP_DB_ENTRY *get_chip_db() override;
    bool has_chip_db() const override;

private:
    // Const, yet it hands out a mutable reference.
    CDB_ROUTING_MODEL &routing() const;

    KDB_STATE *m_kdb_state;
};

class KHD_API KHD_FLAT_STATE : public KHD_STATE
{
public:
    KHD_FLAT_STATE();
    ~KHD_FLAT_STATE() override;
    KHD_FLAT_STATE(const KHD_FLAT_STATE &) = delete;
    KHD_FLAT_STATE &operator=(const KHD_FLAT_STATE &) = delete;

    KDB_STATE *get_kdb_state() const override;
    const HDB_NAMESPACE &get_hdb() const override;
    HDB_NAMESPACE &get_hdb() override;
    bool has_hdb() const override;
    const CDB_ATOM_NETLIST &get_netlist() const override;
    CDB_ATOM_NETLIST &get_netlist() override;
    bool has_netlist() const override;
    const CDB_ROUTING_MODEL &get_routing() const override;
    CDB_ROUTING_MODEL &get_routing() override;
    bool has_routing() const override;
    const CDB_CHIP_DB_ENTRY *get_chip_db() const override;
    CDB_CHIP_DB_ENTRY *get_chip_db() override;
    bool has_chip_db() const override;

private:
    KDB_STATE *m_kdb_state;
};
