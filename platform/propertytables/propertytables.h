#pragma once
// Stand-in of the global trait table: named, typed trait definitions per
// object type, with values kept on the objects themselves. Atom-node values
// live on the node (CDB_ATOM_NODE trait texts) and so are stored and loaded
// with its netlist.
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

class CDB_ATOM_NODE;

// A trait's name record: its name, its group text and its category value.
class DCL_TRAIT_NAME
{
public:
    DCL_TRAIT_NAME(std::string name, std::string group, int category)
        : m_name(std::move(name)), m_group(std::move(group)), m_category(category)
    {
    }
    const std::string &get_name() const { return m_name; }
    const std::string &get_group() const { return m_group; }
    int get_category() const { return m_category; }

private:
    std::string m_name;
    std::string m_group;
    int m_category;
};

namespace DTRAIT
{
enum TYPE_ENUM : int
{
    TYPE_STRING = 5,
};

// Category whose values may be set on a netlist that may not be modified.
constexpr int s_category_free_on_locked_netlist = 7;

struct DEFINITION_ATTRIBUTES
{
};

class DEFINITION
{
public:
    DEFINITION(std::type_index owner, DCL_TRAIT_NAME name, TYPE_ENUM type)
        : m_owner(owner), m_name(std::move(name)), m_type(type)
    {
    }
    std::type_index get_owner_type() const { return m_owner; }
    const DCL_TRAIT_NAME &get_name() const { return m_name; }
    TYPE_ENUM get_type() const { return m_type; }

private:
    std::type_index m_owner;
    DCL_TRAIT_NAME m_name;
    TYPE_ENUM m_type;
};

class TRAIT_TABLE
{
public:
    // Null when no definition of that name exists for the type.
    const DEFINITION *find_definition(std::type_index owner, const std::string &name) const;
    // The existing definition of that name, or a new string-valued one.
    const DEFINITION *create_definition_impl(std::type_index owner, const DCL_TRAIT_NAME &name,
                                             const DEFINITION_ATTRIBUTES &attributes);
    // Sets the node's value. A node of a netlist that may not be modified is
    // an internal error unless the trait's category allows it.
    void set_value_impl(const DEFINITION &definition, CDB_ATOM_NODE &node, const std::string &value) const;
    std::optional<std::string> get_value_impl(const DEFINITION &definition, const CDB_ATOM_NODE &node) const;
    // Forgets every definition (tests).
    void reset() { m_definitions.clear(); }
    // Every definition, by owner type and name (propertytables_dump.cpp).
    std::vector<const DEFINITION *> get_definitions() const;

private:
    std::map<std::pair<std::type_index, std::string>, std::unique_ptr<DEFINITION>> m_definitions;
};

class GLOBAL_TRAIT_TABLE_ACCESSOR
{
public:
    static TRAIT_TABLE &get();
    // Writes one line per definition whose name contains the filter (all for
    // an empty one): "<owner type>\t<name>\t<group>\t<category>\t<type>",
    // sorted by owner type and name.
    static void debug_dump(std::ostream &out, const std::string &filter);
};

template <class OWNER>
class BASIC_ENABLE
{
public:
    static const DEFINITION *find_trait_definition(const DCL_TRAIT_NAME &name)
    {
        return GLOBAL_TRAIT_TABLE_ACCESSOR::get().find_definition(std::type_index(typeid(OWNER)), name.get_name());
    }
};

namespace DETAIL
{
template <class VALUE>
class ACCESSOR_IMPL;

// Reads and writes a string-valued atom-node trait.
template <>
class ACCESSOR_IMPL<std::string>
{
public:
    explicit ACCESSOR_IMPL(const DEFINITION &definition) : m_definition(definition) {}
    std::optional<std::string> get(const CDB_ATOM_NODE &node) const
    {
        return GLOBAL_TRAIT_TABLE_ACCESSOR::get().get_value_impl(m_definition, node);
    }
    void set(CDB_ATOM_NODE &node, const std::string &value) const
    {
        GLOBAL_TRAIT_TABLE_ACCESSOR::get().set_value_impl(m_definition, node, value);
    }

private:
    const DEFINITION &m_definition;
};
} // namespace DETAIL
} // namespace DTRAIT
