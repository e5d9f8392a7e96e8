#pragma once
// Stand-in of the block port descriptions: the ports of a block type by
// name in three lists (inputs, outputs, bidirectional), each port with an id
// that counts the block's ports from 0 in the order they were added.
#include <string>
#include <vector>

enum IHC_PORT_TYPE : int
{
    IHC_PORT_TYPE_INVALID = 0,
    IHC_PORT_TYPE_INPUT = 1,
    IHC_PORT_TYPE_OUTPUT = 2,
    IHC_PORT_TYPE_BIDIR = 3,
};

class IHC_PORT
{
public:
    IHC_PORT() = default;
    IHC_PORT(int id, IHC_PORT_TYPE type, std::string name) : m_id(id), m_type(type), m_name(std::move(name)) {}
    int get_id() const { return m_id; }
    IHC_PORT_TYPE get_type() const { return m_type; }
    const std::string &get_name() const { return m_name; }
    bool is_input() const { return m_type == IHC_PORT_TYPE_INPUT; }
    bool is_output() const { return m_type == IHC_PORT_TYPE_OUTPUT; }
    bool is_inout() const { return m_type == IHC_PORT_TYPE_BIDIR; }
    bool operator==(const IHC_PORT &) const = default;

private:
    int m_id = -1;
    IHC_PORT_TYPE m_type = IHC_PORT_TYPE_INVALID;
    std::string m_name;
};

class IHC_BLOCK
{
public:
    using PORT_ID_ITERATOR = std::vector<int>::const_iterator;

    explicit IHC_BLOCK(std::string type_name = std::string()) : m_type_name(std::move(type_name)) {}
    const std::string &get_type_name() const { return m_type_name; }
    // Adds a port to the list of its type; answers its id, or -1 for a type
    // outside 1 to 3 or a name the block has already.
    int add_port(IHC_PORT_TYPE type, const std::string &name);
    // The ids of the ports of a type, in the order added (empty for a type
    // outside 1 to 3).
    PORT_ID_ITERATOR begin_port_id(IHC_PORT_TYPE type) const { return ids(type).begin(); }
    PORT_ID_ITERATOR end_port_id(IHC_PORT_TYPE type) const { return ids(type).end(); }
    // Null for an id the block lacks.
    const IHC_PORT *get_port_from_id(int id) const;
    // Null for a name the block lacks.
    const IHC_PORT *find_port(const std::string &name) const;
    int get_num_ports() const { return static_cast<int>(m_ports.size()); }
    bool operator==(const IHC_BLOCK &) const = default;

private:
    const std::vector<int> &ids(IHC_PORT_TYPE type) const;
    std::string m_type_name;
    std::vector<IHC_PORT> m_ports;
    std::vector<int> m_ids[4];
};
