#pragma once
// Stand-in of the synthesis gate netlist library: the gate netlist of a
// partition before technology mapping, its model, and the two models of its
// reconstruction database, kept as bytes.
//
// A gate netlist owns its nodes; a node's id is its position in the node
// list, and a removed node leaves an empty slot (ids of the others stay).
// A node has numbered input and output terminals.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modelstore/kdb_bytes_model.h"

class HDB_INSTANCE_NAME;
class KSYM;
class CDB_SGATE_NODE;

class CDB_SGATE_ITERM
{
public:
    CDB_SGATE_NODE *get_node() const { return m_node; }
    int get_port_type() const { return m_port_type; }
    int get_port_index() const { return m_index; }
    KSYM get_port_symbol() const;

private:
    friend class CDB_SGATE_NODE;
    CDB_SGATE_ITERM(CDB_SGATE_NODE *node, int port_type, int index)
        : m_node(node), m_port_type(port_type), m_index(index)
    {
    }
    CDB_SGATE_NODE *m_node;
    int m_port_type;
    int m_index;
};

class CDB_SGATE_OTERM
{
public:
    CDB_SGATE_NODE *get_node() const { return m_node; }
    int get_port_type() const { return m_port_type; }
    int get_port_index() const { return m_index; }
    KSYM get_port_symbol() const;

private:
    friend class CDB_SGATE_NODE;
    CDB_SGATE_OTERM(CDB_SGATE_NODE *node, int port_type, int index)
        : m_node(node), m_port_type(port_type), m_index(index)
    {
    }
    CDB_SGATE_NODE *m_node;
    int m_port_type;
    int m_index;
};

class CDB_SGATE_NODE
{
public:
    CDB_SGATE_NODE(const CDB_SGATE_NODE &) = delete;
    CDB_SGATE_NODE &operator=(const CDB_SGATE_NODE &) = delete;

    uint32_t id = 0;
    const std::string &get_name() const { return m_name; }
    HDB_INSTANCE_NAME *get_instance_name() const { return m_iname; }
    void set_instance_name(HDB_INSTANCE_NAME *iname) { m_iname = iname; }
    // The node's type as text ("" unless set by its maker).
    const std::string &get_string_type_name() const { return m_type_name; }
    void set_string_type_name(std::string name) { m_type_name = std::move(name); }

    CDB_SGATE_ITERM *add_iterm(int port_type = 0);
    CDB_SGATE_OTERM *add_oterm(int port_type = 0);
    size_t num_iterms() const { return m_iterms.size(); }
    size_t num_oterms() const { return m_oterms.size(); }
    // The terminal at that position, or null past the list.
    CDB_SGATE_ITERM *get_iterm(uint32_t index) const
    {
        return index < m_iterms.size() ? m_iterms[index].get() : nullptr;
    }
    CDB_SGATE_OTERM *get_oterm(uint32_t index) const
    {
        return index < m_oterms.size() ? m_oterms[index].get() : nullptr;
    }

private:
    friend class CDB_SGATE_NETLIST;
    CDB_SGATE_NODE(uint32_t node_id, std::string name) : id(node_id), m_name(std::move(name)) {}
    std::string m_name;
    std::string m_type_name;
    HDB_INSTANCE_NAME *m_iname = nullptr;
    std::vector<std::unique_ptr<CDB_SGATE_ITERM>> m_iterms;
    std::vector<std::unique_ptr<CDB_SGATE_OTERM>> m_oterms;
};

class CDB_SGATE_NETLIST
{
public:
    CDB_SGATE_NETLIST() = default;
    CDB_SGATE_NETLIST(const CDB_SGATE_NETLIST &) = delete;
    CDB_SGATE_NETLIST &operator=(const CDB_SGATE_NETLIST &) = delete;

    CDB_SGATE_NODE *add_node(const std::string &name, HDB_INSTANCE_NAME *iname = nullptr, int inputs = 0,
                             int outputs = 0);
    // Empties the node's slot; false for an unknown id.
    bool remove_node(uint32_t id);
    // Null for an unknown id or an empty slot.
    CDB_SGATE_NODE *get_node(uint32_t id) const { return id < m_nodes.size() ? m_nodes[id].get() : nullptr; }
    // The nodes in list order, empty slots skipped.
    std::vector<CDB_SGATE_NODE *> nodes() const;
    size_t slot_count() const { return m_nodes.size(); }

    // Stored form: "sgates <slots>\n", then per slot "-\n" for an empty one or
    // "<inputs> <outputs> <name length> <name>\n" (terminals of port type 0).
    bool write_bytes(std::string &out) const;
    bool read_bytes(const std::string &in);

private:
    std::vector<std::unique_ptr<CDB_SGATE_NODE>> m_nodes;
};

class HDB_NAMESPACE;

// The gate netlist's hierarchy: the name space its gates are named in.
class CDB_SGATE_HIER
{
public:
    HDB_NAMESPACE *get_namespace() const { return m_namespace; }
    void set_namespace(HDB_NAMESPACE *ns) { m_namespace = ns; }

private:
    HDB_NAMESPACE *m_namespace = nullptr;
};

// The model of a gate netlist; owns it.
class CDB_SGATE_KDB_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "sgate_netlist";
    CDB_SGATE_KDB_MODEL() = default;
    explicit CDB_SGATE_KDB_MODEL(std::unique_ptr<CDB_SGATE_NETLIST> netlist) : m_netlist(std::move(netlist)) {}
    std::string get_type() const override { return s_model_type_string; }
    std::string get_default_name() const override { return "sgate_netlist"; }
    bool write_bytes(std::string &out) const override;
    bool read_bytes(const std::string &in) override;

    // Null when the model holds none.
    CDB_SGATE_NETLIST *get_sgate_netlist() const { return m_netlist.get(); }
    void set_sgate_netlist(std::unique_ptr<CDB_SGATE_NETLIST> netlist) { m_netlist = std::move(netlist); }
    // The hierarchy of the held netlist; null when the model holds none.
    CDB_SGATE_HIER *get_hier() { return m_netlist ? &m_hier : nullptr; }

private:
    std::unique_ptr<CDB_SGATE_NETLIST> m_netlist;
    CDB_SGATE_HIER m_hier;
};
class CDB_SGATE_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<CDB_SGATE_KDB_MODEL>
{
};
// The synthesis netlist cache of a partition (type "hsd"); its contents are
// the synthesis library's.
using CDB_SIN_CACHE_KDB_MODEL = KDB_BYTES_MODEL<"hsd">;
class CDB_SIN_CACHE_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"hsd">
{
};
using CDB_SGATE_RECONSTRUCT_ENTRY_KDB_MODEL = KDB_BYTES_MODEL<"sgate_reconstruct_entry">;
class CDB_SGATE_RECONSTRUCT_ENTRY_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"sgate_reconstruct_entry">
{
};
using CDB_SGATE_RECONSTRUCT_HDB_INFO_KDB_MODEL = KDB_BYTES_MODEL<"sgate_reconstruct_hdb_info">;
class CDB_SGATE_RECONSTRUCT_HDB_INFO_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"sgate_reconstruct_hdb_info">
{
};

class HDB_MODEL;
class HDB_MODEL_LINKER;
class KDB_SERVICE;

// The reconstruction database of a partition at a snapshot: its entry model
// and its HDB-info model, whose bytes are the stored form of a names model
// (the names the netlist viewer shows).
class CDB_SGATE_RECONSTRUCT
{
public:
    struct DB
    {
        DB();
        ~DB();
        DB(DB &&) noexcept;
        DB &operator=(DB &&) noexcept;
        KDB_PATH state_path;
        std::unique_ptr<KDB_MODEL> entry;    // null when the state holds none
        std::unique_ptr<KDB_MODEL> hdb_info; // null when the state holds none
        std::unique_ptr<HDB_MODEL> names;    // read by link_elab_dbs
    };
    // Reads both models of the state at the path (completed with mode 5).
    static DB load_elab_db(KDB_SERVICE &service, const KDB_PATH &state_path);
    // Reads the HDB info's names (the linker records nothing here); null when
    // there is no HDB info or its bytes are no names model.
    static HDB_MODEL *link_elab_dbs(HDB_MODEL_LINKER *linker, DB &db);
    // Writes the names back into the HDB info and stores it in its state;
    // false when nothing was linked or the store fails.
    static bool save_elab_hdb(KDB_SERVICE &service, DB &db);
};
