/*
 * Holds the per-device registry of translators and the lookups behind a translator's symbol
 * tables, edges, scopes and editable graph. A routing-graph gid is first converted to a language
 * id, a pair of such ids selects an edge through update_edge, and the edit graph then answers for
 * that edge. Lookups that miss give null or an invalid id.
 */
#include "graphlanguage/graphlanguage.h"

#include <mutex>

namespace
{
// Covers the registry only, not the contents of an installed translator.
std::mutex s_translators_mutex;
std::map<const DEV_DEVICE *, std::shared_ptr<DYGR_KDL_TRANSLATOR>> &installed_translators()
{
    static std::map<const DEV_DEVICE *, std::shared_ptr<DYGR_KDL_TRANSLATOR>> s_installed;
    return s_installed;
}

const NS_SYMBOL::SYM *find_symbol(const std::map<std::pair<int, int>, NS_SYMBOL::SYM> &table, int module, int index)
{
    auto it = table.find({module, index});
    return it == table.end() ? nullptr : &it->second;
}
} // namespace

namespace KDL
{
const NS_SYMBOL::SYM *SYMBOL_TABLES::input_symbol(int module, int index) const
{
    return find_symbol(m_inputs, module, index);
}

const NS_SYMBOL::SYM *SYMBOL_TABLES::output_symbol(int module, int index) const
{
    return find_symbol(m_outputs, module, index);
}

void SYMBOL_TABLES::add_input(int module, int index, const std::string &name)
{
    // SYM has no default constructor, so operator[] would not compile here.
    m_inputs.insert_or_assign({module, index}, NS_SYMBOL::SYM(name));
}

void SYMBOL_TABLES::add_output(int module, int index, const std::string &name)
{
    m_outputs.insert_or_assign({module, index}, NS_SYMBOL::SYM(name));
}

const EDGE *EDGE_QUERY::find_edge(const UTIL::GID64 &from, const UTIL::GID64 &to) const
{
    if (!from.valid() || !to.valid())
        return nullptr;
    auto it = m_edges.find({from.value(), to.value()});
    return it == m_edges.end() ? nullptr : &it->second;
}

void EDGE_QUERY::add_edge(int64_t from, int64_t to, EDGE edge)
{
    m_edges.insert_or_assign({from, to}, std::move(edge));
}

const SCOPE_ELEMENT *SCOPE::get_element(uint32_t id) const
{
    auto it = m_elements.find(id);
    return it == m_elements.end() ? nullptr : &it->second;
}

const SCOPE *SCOPE_TABLE::get_scope(uint32_t id) const
{
    auto it = m_scopes.find(id);
    return it == m_scopes.end() ? nullptr : &it->second;
}

bool EDIT_GRAPH::update_edge(const UTIL::GID64 &from, const UTIL::GID64 &to, bool)
{
    // This points into the owner's edge map. Adding other edges leaves it valid, since std::map
    // does not move its nodes.
    m_edge = m_owner != nullptr ? m_owner->get_edge_query().find_edge(from, to) : nullptr;
    // Both lists are emptied before the early return, so a failed selection shows no ids of the
    // edge before it.
    m_fanin.ids.clear();
    m_fanout.ids.clear();
    if (m_edge == nullptr)
        return false;
    for (int id : m_edge->inputs)
        m_fanin.ids.push_back(static_cast<uint32_t>(id));
    for (int id : m_edge->outputs)
        m_fanout.ids.push_back(static_cast<uint32_t>(id));
    return true;
}

const NS_SYMBOL::SYM &EDIT_GRAPH::get_uid_symbol() const
{
    // The method returns a reference, so the empty symbol must outlive the call.
    static const NS_SYMBOL::SYM s_none{std::string()};
    return m_edge != nullptr ? m_edge->symbol : s_none;
}

uint32_t EDIT_GRAPH::get_current_scope() const
{
    // Read from the owner at each call and independent of the selection: with module 7 set, it
    // stays 7 even after a failed update_edge.
    return m_owner != nullptr ? static_cast<uint32_t>(m_owner->get_current_module()) : 0u;
}
} // namespace KDL

std::shared_ptr<DYGR_KDL_TRANSLATOR> DYGR_KDL_TRANSLATOR::obtain_translator(const DEV_DEVICE *device)
{
    std::lock_guard<std::mutex> lock(s_translators_mutex);
    auto it = installed_translators().find(device);
    // The caller gets its own share, so a translator in use survives its removal from the
    // registry.
    return it == installed_translators().end() ? nullptr : it->second;
}

void DYGR_KDL_TRANSLATOR::install(const DEV_DEVICE *device, std::shared_ptr<DYGR_KDL_TRANSLATOR> translator)
{
    std::lock_guard<std::mutex> lock(s_translators_mutex);
    if (translator == nullptr)
        installed_translators().erase(device);
    else
        installed_translators()[device] = std::move(translator);
}

void DYGR_KDL_TRANSLATOR::reset()
{
    std::lock_guard<std::mutex> lock(s_translators_mutex);
    installed_translators().clear();
}

UTIL::GID64 DYGR_KDL_TRANSLATOR::convert_dev_global_id_to_kdl_gid(uint32_t gid) const
{
    auto it = m_gids.find(gid);
    return it == m_gids.end() ? UTIL::GID64() : UTIL::GID64(it->second);
}
