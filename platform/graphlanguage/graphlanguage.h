#pragma once
// Stand-in of the graph-language translator of a device: the language's own
// ids of routing-graph gids, the edges between them (a symbol and the
// indices of the edge's inputs and outputs), and the symbol tables that name
// those indices within the translator's current module. Installed per device
// by the device data or a test.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class DEV_DEVICE;

namespace UTIL
{
// An id of the graph language; a default one (-1) names nothing.
class GID64
{
public:
    GID64() = default;
    explicit GID64(int64_t value) : m_value(value) {}
    bool valid() const { return m_value >= 0; }
    int64_t value() const { return m_value; }

private:
    int64_t m_value = -1;
};
} // namespace UTIL

namespace NS_SYMBOL
{
class SYM
{
public:
    explicit SYM(std::string name) : m_name(std::move(name)) {}
    const std::string &get_name() const { return m_name; }

private:
    std::string m_name;
};
} // namespace NS_SYMBOL

namespace KDL
{
struct EDGE
{
    NS_SYMBOL::SYM symbol;
    std::vector<int> inputs;
    std::vector<int> outputs;
};

// Names of the inputs and outputs of each module by index.
class SYMBOL_TABLES
{
public:
    // Null for an index the module does not name.
    const NS_SYMBOL::SYM *input_symbol(int module, int index) const;
    const NS_SYMBOL::SYM *output_symbol(int module, int index) const;
    void add_input(int module, int index, const std::string &name);
    void add_output(int module, int index, const std::string &name);

private:
    std::map<std::pair<int, int>, NS_SYMBOL::SYM> m_inputs;
    std::map<std::pair<int, int>, NS_SYMBOL::SYM> m_outputs;
};

class EDGE_QUERY
{
public:
    // The edge from -> to; null when the graph has none or an id is invalid.
    const EDGE *find_edge(const UTIL::GID64 &from, const UTIL::GID64 &to) const;
    void add_edge(int64_t from, int64_t to, EDGE edge);

private:
    std::map<std::pair<int64_t, int64_t>, EDGE> m_edges;
};

// The element ids of one side of an edit graph's current edge.
struct ID_LIST
{
    std::vector<uint32_t> ids;
};

// The elements of one scope (a module instance) by id, each named by a
// symbol.
class SCOPE_ELEMENT
{
public:
    explicit SCOPE_ELEMENT(std::string name) : m_symbol(std::move(name)) {}
    const NS_SYMBOL::SYM &get_symbol() const { return m_symbol; }

private:
    NS_SYMBOL::SYM m_symbol;
};

class SCOPE
{
public:
    // Null for an id the scope lacks.
    const SCOPE_ELEMENT *get_element(uint32_t id) const;
    void add_element(uint32_t id, const std::string &name) { m_elements.insert_or_assign(id, SCOPE_ELEMENT(name)); }

private:
    std::map<uint32_t, SCOPE_ELEMENT> m_elements;
};

class SCOPE_TABLE
{
public:
    // Null for a scope id the table lacks.
    const SCOPE *get_scope(uint32_t id) const;
    SCOPE &scope(uint32_t id) { return m_scopes[id]; }

private:
    std::map<uint32_t, SCOPE> m_scopes;
};

// The names of the graph's elements, reached from the translator through
// its design model and name space.
class SYMBOL_VIEW
{
public:
    const SCOPE_TABLE &get_scope_table() const { return m_scopes; }
    SCOPE_TABLE &scope_table() { return m_scopes; }

private:
    SCOPE_TABLE m_scopes;
};

class NAME_SPACE
{
public:
    SYMBOL_VIEW *get_symbol_view() { return &m_view; }

private:
    SYMBOL_VIEW m_view;
};

class DESIGN_MODEL
{
public:
    NAME_SPACE *get_name_space() { return &m_names; }

private:
    NAME_SPACE m_names;
};

class ITRANSLATE;

// The translator's editable routing graph: an edge update selects the edge
// from one element to the next; the queries read the current edge.
class EDIT_GRAPH
{
public:
    // False (no current edge) when the graph has no such edge.
    bool update_edge(const UTIL::GID64 &from, const UTIL::GID64 &to, bool strict);
    // The symbol naming the block of the current edge; an empty name
    // without one.
    const NS_SYMBOL::SYM &get_uid_symbol() const;
    // The scope of the current edge's multiplexer (the current module).
    uint32_t get_current_scope() const;
    // Null when the current edge has no elements on that side.
    const ID_LIST *get_fanin_list() const { return m_fanin.ids.empty() ? nullptr : &m_fanin; }
    const ID_LIST *get_fanout_list() const { return m_fanout.ids.empty() ? nullptr : &m_fanout; }

private:
    friend class ITRANSLATE;
    const ITRANSLATE *m_owner = nullptr;
    const EDGE *m_edge = nullptr;
    ID_LIST m_fanin;
    ID_LIST m_fanout;
};

class ITRANSLATE
{
public:
    DESIGN_MODEL *get_design_model() { return &m_design; }
    EDIT_GRAPH *get_edit_graph()
    {
        m_edit.m_owner = this;
        return &m_edit;
    }

    const SYMBOL_TABLES &get_symbol_tables() const { return m_symbols; }
    const EDGE_QUERY &get_edge_query() const { return m_edges; }
    int get_current_module() const { return m_module; }

    // ---- building
    SYMBOL_TABLES &symbol_tables() { return m_symbols; }
    EDGE_QUERY &edge_query() { return m_edges; }
    void set_current_module(int module) { m_module = module; }

private:
    SYMBOL_TABLES m_symbols;
    EDGE_QUERY m_edges;
    int m_module = 0;
    DESIGN_MODEL m_design;
    EDIT_GRAPH m_edit;
};
} // namespace KDL

class DYGR_KDL_TRANSLATOR
{
public:
    // The device's translator; null when none is installed.
    static std::shared_ptr<DYGR_KDL_TRANSLATOR> obtain_translator(const DEV_DEVICE *device);
    // Installs (null: removes) the device's translator.
    static void install(const DEV_DEVICE *device, std::shared_ptr<DYGR_KDL_TRANSLATOR> translator);
    static void reset();

    KDL::ITRANSLATE *get_kdl_translator() { return &m_translate; }
    // The language's id of a routing-graph gid; invalid for a gid it does not
    // model.
    UTIL::GID64 convert_dev_global_id_to_kdl_gid(uint32_t gid) const;

    // ---- building
    void map_gid(uint32_t gid, int64_t kdl_gid) { m_gids[gid] = kdl_gid; }

private:
    KDL::ITRANSLATE m_translate;
    std::map<uint32_t, int64_t> m_gids;
};
