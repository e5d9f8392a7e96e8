#pragma once
// The spine of the block import: the entry points that make a part current,
// attach the import to the open project's compiled design and release it;
// the compiler proxy through which every step reads that design; the names
// under which atoms, pins and nets appear in the block netlist; and the
// adapter that finds the block-netlist node and ports of an atom.
//
// A tool calls, in this order: bsgi_load_device, bsgi_init_project, the flow
// tracker's configuration, the netlist import and the listed flows, optional
// clean-ups, and last bsgi_unload_project.
#include <string>
#include <vector>

#include "korvane_export.h"
#include "partcatalog/partcatalog.h"
#include "routenets/cdb_re_routing.h"
#include "routinggraph/dygr_route_graph.h"

class BSG_NETLIST;
class BSG_NODE;
class BSG_PORT;
class CDB_ATOM_ITERM;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class CDB_CHIP_DB_ENTRY;
class CUT_ATOM_IO;
class DEV_DIE_INFO;
class HDB_NAMESPACE;

// Makes the named part the current device and creates its block-
// configuration chip. The part that is current already is left as it is
// (its proxies are rebuilt when they were set up for another part).
// Another part replaces the current device; the device and block-
// configuration proxies are rebuilt for it at their next use.
BSGI_API void bsgi_load_device(const char *part_name);
// Builds the compiler proxy over the compiled design of the open project.
BSGI_API void bsgi_init_project();
// Deletes the compiler proxy.
BSGI_API void bsgi_unload_project();
// The die of the current device.
BSGI_API DEV_DIE_INFO *bsgi_get_die_info();
// The name space of the design's top partition (the root of the design's
// compile state); an internal error when there is none.
BSGI_API HDB_NAMESPACE *bsgi_get_top_namespace();

// The names of atoms, pins and nets in the block netlist: every step that
// creates or looks up nodes, pins or nets asks here.
class BSGI_API BSGI_ATOM_NAME_PROXY
{
public:
    virtual ~BSGI_ATOM_NAME_PROXY();
    virtual std::string get_node_name(const CDB_ATOM_NODE *atom) const = 0;
    virtual std::string get_pin_name(const CDB_ATOM_NODE *atom) const = 0;
    virtual std::string get_net_name(const CDB_ATOM_OTERM *oterm) const = 0;
    // The atom's primitive type name in the compiler proxy's internal family.
    virtual std::string get_node_type_name(const CDB_ATOM_NODE *atom) const;
};

// Names taken from the design's hierarchy: the atom's path, the pin's short
// path (the user's pin name when that path holds a "~"), the driving
// terminal's path.
class BSGI_API BSGI_ATOM_HDB_NAME_PROXY : public BSGI_ATOM_NAME_PROXY
{
public:
    BSGI_ATOM_HDB_NAME_PROXY() = default;
    std::string get_node_name(const CDB_ATOM_NODE *atom) const override;
    std::string get_pin_name(const CDB_ATOM_NODE *atom) const override;
    std::string get_net_name(const CDB_ATOM_OTERM *oterm) const override;
    // The I/O utility that gives users' pin names (the compiler proxy's).
    void set_io_util(const CUT_ATOM_IO *io_util) { m_io_util = io_util; }

private:
    const CUT_ATOM_IO *m_io_util = nullptr;
};

// The one access point of the process to the compiled design. Any object
// derived from it registers itself while it lives.
class BSGI_API BSGI_COMPILER_PROXY
{
public:
    virtual ~BSGI_COMPILER_PROXY();
    BSGI_COMPILER_PROXY(const BSGI_COMPILER_PROXY &) = delete;
    BSGI_COMPILER_PROXY &operator=(const BSGI_COMPILER_PROXY &) = delete;

    virtual DEV_FAMILY_ENUM get_internal_family() const = 0;
    virtual DEV_FAMILY_ENUM get_base_family() const = 0;
    virtual BSGI_ATOM_NAME_PROXY *get_atom_name_proxy() = 0;
    // The device location text of the atom; "" while the design's block-
    // configuration data are absent.
    virtual std::string get_user_location_string(const CDB_ATOM_NODE *atom);
    virtual CDB_CHIP_DB_ENTRY *get_chip_db_entry() const = 0;
    virtual std::string get_chip_name() const = 0;
    virtual CDB_ATOM_NETLIST *get_atom_netlist() const;
    // The route-element network of a graph type (BLC, CRF or FCD).
    virtual const CDB_RE_NETWORK &get_re_network(DYGR_GRAPH_TYPE type) const;
    // Device traits 41 (an I/O atom without a pad is tolerated) and 44
    // (the device follows the unified device model).
    virtual bool is_pintable_optional() const;
    virtual bool is_udm_based_device() const;
    virtual bool is_virtual_pin(const CDB_ATOM_NODE *atom) const;
    // The design carries compile status 4: its block-configuration data are
    // present. Asked afresh each time.
    virtual bool bcm_data_available() const;
    // A pin that the compiler made rather than the user: a programming pad,
    // or a user pad whose pin name holds "remove_from_fit_file_pin".
    virtual bool is_korvane_generated_pin(const CDB_ATOM_NODE *atom) const;

    // The registered proxy; an internal error when there is none.
    static BSGI_COMPILER_PROXY *get_instance();
    // Whether a proxy is registered (no error).
    static bool has_instance() { return s_instance != nullptr; }

protected:
    BSGI_COMPILER_PROXY();

private:
    static BSGI_COMPILER_PROXY *s_instance;
};

class BSGI_API BSGI_COMPILER_PROXY_IMPL final : public BSGI_COMPILER_PROXY
{
public:
    // Over the chip entry of the compiled design (borrowed: the proxy must
    // not outlive the loaded design). Needs a current device.
    explicit BSGI_COMPILER_PROXY_IMPL(CDB_CHIP_DB_ENTRY *chip);
    ~BSGI_COMPILER_PROXY_IMPL() override;

    DEV_FAMILY_ENUM get_internal_family() const override;
    DEV_FAMILY_ENUM get_base_family() const override;
    BSGI_ATOM_NAME_PROXY *get_atom_name_proxy() override { return &m_name_proxy; }
    std::string get_user_location_string(const CDB_ATOM_NODE *atom) override;
    CDB_CHIP_DB_ENTRY *get_chip_db_entry() const override { return m_chip; }
    std::string get_chip_name() const override;
    CDB_ATOM_NETLIST *get_atom_netlist() const override;
    const CDB_RE_NETWORK &get_re_network(DYGR_GRAPH_TYPE type) const override;
    bool is_pintable_optional() const override { return m_pintable_optional; }
    bool is_udm_based_device() const override { return m_udm_based; }
    bool is_virtual_pin(const CDB_ATOM_NODE *atom) const override;
    bool bcm_data_available() const override;
    bool is_korvane_generated_pin(const CDB_ATOM_NODE *atom) const override;

private:
    CDB_CHIP_DB_ENTRY *m_chip;
    BSGI_ATOM_HDB_NAME_PROXY m_name_proxy;
    CUT_ATOM_IO *m_io_util = nullptr;
    bool m_pintable_optional = false;
    bool m_udm_based = false;
};

// Finds the block-netlist node of an atom and the ports that stand for its
// terminals (matched on the "db_input_port_type" / "db_output_port_type"
// property and the first bus index).
class BSGI_API BSGI_ATOM_NETLIST_ADAPTER
{
public:
    explicit BSGI_ATOM_NETLIST_ADAPTER(BSG_NETLIST *netlist) : m_netlist(netlist) {}
    virtual ~BSGI_ATOM_NETLIST_ADAPTER();

    bool has_node(const CDB_ATOM_NODE *atom) const;
    BSG_NODE *get_node(const CDB_ATOM_NODE *atom) const;
    // The terminal's port on its atom's node; a missing one is an internal
    // error, unless not required (then null).
    BSG_PORT *find_port_of_iterm(const CDB_ATOM_ITERM *iterm, bool required = true) const;
    BSG_PORT *find_port_of_oterm(const CDB_ATOM_OTERM *oterm, bool required = true) const;
    // The first port in node order with the int property key equal to the
    // port type and the first bus index wanted; a port without bus indices
    // never matches.
    static BSG_PORT *find_port(const std::vector<BSG_PORT *> &ports, int port_type, const std::vector<int> &bus_index,
                               const std::string &key, bool required = true);

private:
    BSG_NETLIST *m_netlist;
};
