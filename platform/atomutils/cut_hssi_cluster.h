#pragma once
// Transceiver clusters of an atom netlist: the atoms that make up one
// transceiver block (a channel, a PLL, a bundle of channels), found by
// cluster type. An atom belongs to the cluster named by its trait
// "hssi_cluster:<type>", so clusters travel with the stored netlist; the
// atoms of one cluster keep the netlist's (flattened) order.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "netlistcore/netlistcore.h"
#include "partcatalog/partcatalog.h"

// Cluster types the report panels ask for (values of the suite's cluster
// enumeration).
enum HINF_CLUSTER_TYPE_ENUM : int
{
    HINF_CLUSTER_TYPE_INVALID = 0,
    HINF_CLUSTER_TYPE_CMU_PLL = 3,
    HINF_CLUSTER_TYPE_ATX_PLL = 4,
    HINF_CLUSTER_TYPE_FPLL = 5,
    HINF_CLUSTER_TYPE_RX_CHANNEL = 7,
    HINF_CLUSTER_TYPE_TX_CHANNEL = 8,
    HINF_CLUSTER_TYPE_BONDED_GROUP = 11,
    HINF_CLUSTER_TYPE_VR3_XCVR = 12,
};

class CUT_HSSI_NETLIST_UTIL;

class CUT_HSSI_CLUSTER
{
public:
    int get_type() const { return m_type; }
    const std::string &get_name() const { return m_name; }
    // The first atom of the device element, or null.
    const CDB_ATOM_NODE *find_atom(int element) const;
    const std::vector<const CDB_ATOM_NODE *> &get_atoms() const { return m_atoms; }
    // The cluster of that type that holds this cluster's first atom (a
    // cluster holding another's atoms encloses it); null for none and for
    // this cluster's own type.
    const CUT_HSSI_CLUSTER *find_ancestor(HINF_CLUSTER_TYPE_ENUM type) const;

private:
    friend class CUT_HSSI_NETLIST_UTIL;
    CUT_HSSI_CLUSTER(const CUT_HSSI_NETLIST_UTIL *util, int type, std::string name)
        : m_util(util), m_type(type), m_name(std::move(name))
    {
    }
    const CUT_HSSI_NETLIST_UTIL *m_util;
    int m_type;
    std::string m_name;
    std::vector<const CDB_ATOM_NODE *> m_atoms;
};

class CUT_HSSI_NETLIST_UTIL
{
public:
    // The clusters of the netlist (null for a null netlist); the families
    // are kept for the caller. Free it with destroy.
    static CUT_HSSI_NETLIST_UTIL *create(const CDB_ATOM_NETLIST *netlist, DEV_FAMILY_ENUM base_family,
                                         DEV_FAMILY_ENUM internal_family);
    static void destroy(CUT_HSSI_NETLIST_UTIL *util);

    // The cluster of that type that holds the atom, or null.
    const CUT_HSSI_CLUSTER *find_cluster(HINF_CLUSTER_TYPE_ENUM type, const CDB_ATOM_NODE *atom) const;
    // Writes the clusters to the debug channel "HSSI" under the text.
    void debug(const std::string &text) const;
    DEV_FAMILY_ENUM get_base_family() const { return m_base_family; }
    DEV_FAMILY_ENUM get_internal_family() const { return m_internal_family; }

    // The trait that names an atom's cluster of a type, and its setter.
    static std::string cluster_trait(int type);
    static void set_cluster(CDB_ATOM_NODE &atom, int type, const std::string &name);

private:
    CUT_HSSI_NETLIST_UTIL() = default;
    DEV_FAMILY_ENUM m_base_family = DEV_FAMILY_INVALID;
    DEV_FAMILY_ENUM m_internal_family = DEV_FAMILY_INVALID;
    std::map<std::pair<int, std::string>, std::unique_ptr<CUT_HSSI_CLUSTER>> m_clusters;
    std::map<std::pair<int, const CDB_ATOM_NODE *>, const CUT_HSSI_CLUSTER *> m_by_atom;
};

// The first atom of the element code that drives one of the atom's inputs
// through an output terminal of that port type (the source taken with the
// traversal); null for none and for a null atom
// (CUT_ATOM_UTIL::get_atom_via_driver_atom_oterm of the suite).
const CDB_ATOM_NODE *cut_get_atom_via_driver_atom_oterm(const CDB_ATOM_NODE *atom, int element_code,
                                                        int output_port_type, CDB_TRAVERSE traverse);
// A register that the fabric-interface flow marked as its own: its trait
// "fxpi_reg" is "1" (CUT_ATOM_UTIL::is_fxpi_marked_reg of the suite).
bool cut_is_fxpi_marked_reg(const CDB_ATOM_NODE *atom);
void cut_set_fxpi_marked_reg(CDB_ATOM_NODE &atom, bool on);
