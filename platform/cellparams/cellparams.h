#pragma once
// Stand-in of the atom definitions: per atom type, the parameters an atom of
// that type carries, each with its name, its symbol in the parameter name
// space, its value type and the values it accepts. A few transceiver types
// are defined from the start; callers (tests, fixtures) define more.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "interner/interner.h"

// The name space of parameter symbols.
struct CDB_PARAM_NAMESPACE
{
    static constexpr const char *name = "PARAM";
};
using CDB_PARAM_SYMBOL = KSYM_SCOPED_SYMBOL<CDB_PARAM_NAMESPACE>;

class CDB_ATOM_DEFINITION_PARAM
{
public:
    enum TYPE : int
    {
        // Base-2 digits, most significant first.
        TYPE_BITS = 0,
        TYPE_STRING = 1,
        TYPE_INT = 2,
        TYPE_BOOL = 3,
    };
    // Legal values empty: every value is valid.
    CDB_ATOM_DEFINITION_PARAM(std::string name, TYPE type, std::vector<std::string> legal_values = {});
    const std::string &get_name() const { return m_name; }
    // The parameter's symbol in the parameter name space.
    KSYM get_symbol() const { return m_symbol; }
    TYPE get_type() const { return m_type; }
    // Whether the value is one the parameter accepts.
    bool is_valid_value(const std::string &value) const;
    const std::vector<std::string> &get_legal_values() const { return m_legal; }

private:
    std::string m_name;
    KSYM m_symbol;
    TYPE m_type;
    std::vector<std::string> m_legal;
};

class CDB_ATOM_DEFINITION
{
public:
    CDB_ATOM_DEFINITION() = default;
    explicit CDB_ATOM_DEFINITION(std::vector<CDB_ATOM_DEFINITION_PARAM> params) : m_params(std::move(params)) {}
    // The parameters in definition order.
    const std::vector<CDB_ATOM_DEFINITION_PARAM> &get_params() const { return m_params; }
    // Null when the definition has none of that name.
    const CDB_ATOM_DEFINITION_PARAM *find_param(const std::string &name) const;

private:
    std::vector<CDB_ATOM_DEFINITION_PARAM> m_params;
};

class CDB_ATOM_DEFINITIONS
{
public:
    static CDB_ATOM_DEFINITIONS &get_instance();
    // Null for a type without a definition. The definition stays valid until
    // the type is defined again or the definitions are reset.
    const CDB_ATOM_DEFINITION *get_definition(int atom_type) const;
    void set_definition(int atom_type, CDB_ATOM_DEFINITION definition);
    void remove_definition(int atom_type);
    // Back to the definitions of the start.
    void reset();

private:
    CDB_ATOM_DEFINITIONS();
    mutable std::mutex m_mutex;
    std::map<int, std::unique_ptr<CDB_ATOM_DEFINITION>> m_definitions;
};
