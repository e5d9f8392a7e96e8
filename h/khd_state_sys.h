#pragma once
// A partition's (or the flat block's) contents at one snapshot: the project
// database state it owns, with typed access to its models. The templates of
// typed access are defined in khd_state_details_sys.h.
#include <string>

#include "korvane_export.h"

class KDB_STATE;
class HDB_NAMESPACE;
class HDB_MODEL;
class CDB_ATOM_NETLIST;
class CDB_ATOM_KDB_MODEL;
class CDB_ROUTING_MODEL;
class CDB_CHIP_DB_ENTRY;

class KHD_API KHD_STATE
{
public:
    KHD_STATE() = default;
    KHD_STATE(const KHD_STATE &) {}
    KHD_STATE &operator=(const KHD_STATE &) { return *this; }
    virtual ~KHD_STATE();

    virtual KDB_STATE *get_kdb_state() const = 0;
    virtual const HDB_NAMESPACE &get_hdb() const = 0;
    virtual HDB_NAMESPACE &get_hdb() = 0;
    virtual bool has_hdb() const = 0;
    virtual const CDB_ATOM_NETLIST &get_netlist() const = 0;
    virtual CDB_ATOM_NETLIST &get_netlist() = 0;
    virtual bool has_netlist() const = 0;
    virtual const CDB_ROUTING_MODEL &get_routing() const = 0;
    virtual CDB_ROUTING_MODEL &get_routing() = 0;
    virtual bool has_routing() const = 0;
    // Never null.
    virtual const CDB_CHIP_DB_ENTRY *get_chip_db() const = 0;
    virtual CDB_CHIP_DB_ENTRY *get_chip_db() = 0;
    virtual bool has_chip_db() const = 0;

    // The name a model of type T is stored under unless named otherwise.
    template <class T>
    static std::string default_model_name();
    // The model of that name (the default name when empty) as a T; a missing
    // model or one of another type is an internal error.
    template <class T>
    T *get_model(const std::string &name = {}) const;
    // Whether a model of that name and of type T is stored.
    template <class T>
    bool has_model(const std::string &name = {}) const;
};

template <>
KHD_API std::string KHD_STATE::default_model_name<HDB_MODEL>();
template <>
KHD_API std::string KHD_STATE::default_model_name<CDB_ATOM_KDB_MODEL>();
