#pragma once
// Stand-in of the atom netlist: atoms with ids, names and types, and the model
// that holds a netlist in the model store.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modelstore/modelstore.h"

// Atom types that the stand-in distinguishes; other values are kept as given.
enum CDB_ATOM_TYPE : int
{
    CDB_ATOM_TYPE_OTHER = 0,
    CDB_ATOM_TYPE_LUT = 1,
    CDB_ATOM_TYPE_FF = 2,
    CDB_ATOM_TYPE_IO = 3,
    CDB_ATOM_TYPE_BOUNDARY_PORT = 4,
};

class HDB_INSTANCE_NAME;

// How far a walk goes: 0 this netlist only, 1 also into the child netlists
// of black boxes.
enum CDB_TRAVERSE : int
{
    CDB_TRAVERSE_FLAT = 0,
    CDB_TRAVERSE_RECURSIVE = 1,
};

struct CDB_ATOM_NODE
{
    int32_t id = -1;
    std::string name;
    int type = CDB_ATOM_TYPE_OTHER;
    // A black box whose contents the design does not provide.
    bool unresolved = false;
    const HDB_INSTANCE_NAME *instance_name = nullptr;

    bool is_unresolved() const { return unresolved; }
    // Null when the atom has no instance name.
    const HDB_INSTANCE_NAME *get_instance_name() const { return instance_name; }
};

class CDB_ATOM_NETLIST
{
public:
    // Adds an atom and answers its id (ids count from 0 in creation order).
    int32_t add_atom(const std::string &name, int type = CDB_ATOM_TYPE_OTHER);
    size_t size() const { return m_atoms.size(); }
    bool empty() const { return m_atoms.empty(); }
    const std::vector<CDB_ATOM_NODE> &get_atoms() const { return m_atoms; }
    // Null for an unknown id or name.
    const CDB_ATOM_NODE *get_atom(int32_t id) const;
    const CDB_ATOM_NODE *find_atom(const std::string &name) const;
    size_t count_atoms_of_type(int type) const;

    // Black boxes: unresolved atoms, instance names and the child netlist
    // under an atom (shared; the parent keeps it alive).
    void set_atom_unresolved(int32_t id, bool unresolved);
    void set_atom_instance_name(int32_t id, const HDB_INSTANCE_NAME *name);
    void set_child_netlist(int32_t id, std::shared_ptr<CDB_ATOM_NETLIST> child);
    CDB_ATOM_NETLIST *get_child_netlist(int32_t id) const;
    // The atoms depth-first: each atom, then (recursive walk) the atoms of
    // its child netlist, before the next atom. A netlist met again on the
    // current path is not entered twice.
    std::vector<const CDB_ATOM_NODE *> cnodes(CDB_TRAVERSE traverse) const;

    bool write_bytes(std::string &out) const;
    bool read_bytes(const std::string &in);

private:
    std::vector<CDB_ATOM_NODE> m_atoms;
    std::vector<std::pair<int32_t, std::shared_ptr<CDB_ATOM_NETLIST>>> m_children;
};

// The model of an atom netlist; owns it. Its default name is "netlist".
class CDB_ATOM_KDB_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "atom_netlist";
    CDB_ATOM_KDB_MODEL() = default;
    explicit CDB_ATOM_KDB_MODEL(std::unique_ptr<CDB_ATOM_NETLIST> netlist) : m_netlist(std::move(netlist)) {}

    std::string get_type() const override { return s_model_type_string; }
    std::string get_default_name() const override { return "netlist"; }
    bool write_bytes(std::string &out) const override;
    bool read_bytes(const std::string &in) override;

    // Null when the model holds no netlist.
    CDB_ATOM_NETLIST *get_netlist() { return m_netlist.get(); }
    const CDB_ATOM_NETLIST *get_netlist() const { return m_netlist.get(); }
    void set_netlist(std::unique_ptr<CDB_ATOM_NETLIST> netlist) { m_netlist = std::move(netlist); }

private:
    std::unique_ptr<CDB_ATOM_NETLIST> m_netlist;
};

class CDB_ATOM_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<CDB_ATOM_KDB_MODEL>
{
};
