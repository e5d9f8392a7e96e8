// Routing edges recorded in the device's routing-configuration model.
#include "bsgi_routing_processor.h"

#include "bsgi_dygr_proxy.h"
#include "bsgi_msg.h"
#include "graphemulator/graphemulator.h"
#include "graphlanguage/graphlanguage.h"

// Records routing edges in the device's configuration model and reads back the block, ports and
// paths the model gives for them. The constructor picks one of two back ends from the emulator's
// mode: graph-language pointers taken from a translator, or owned edge and node interfaces. The
// recording call and the queries branch on that choice, and the members of the other back end stay
// null. The model keeps the current edge, so an edge has to be recorded before its uid or mux
// ports are asked for.
BSGI_ROUTING_PROCESSOR *BSGI_ROUTING_PROCESSOR::s_instance = nullptr;

BSGI_ROUTING_PROCESSOR *BSGI_ROUTING_PROCESSOR::get_instance()
{
    if (s_instance == nullptr)
        new BSGI_ROUTING_PROCESSOR(); // registers itself
    return s_instance;
}

// Deleting is enough, because the destructor clears s_instance and the next get_instance builds a
// new processor. A reset before first use deletes null, which does nothing. Pointers handed out
// earlier are dangling afterwards.
void BSGI_ROUTING_PROCESSOR::reset_instance() { delete s_instance; }

BSGI_ROUTING_PROCESSOR::BSGI_ROUTING_PROCESSOR()
{
    const DEV_DEVICE *device = BSGI_DEV_PROXY::get_instance().get_dev_device();
    BSGI_ASSERT(device);
    m_emulator = DYGR_KDL::EMULATOR::obtain(device, true);
    // Without a model there is nothing to record edges in.
    BSGI_ASSERT(m_emulator);
    // Mode 0 is the graph-language case. This branch sets m_kdl_translate, the pointer
    // is_graph_language_mode tests.
    if (m_emulator->get_mode() == 0)
    {
        m_translator = DYGR_KDL_TRANSLATOR::obtain_translator(device);
        BSGI_ASSERT(m_translator);
        m_kdl_translate = m_translator->get_kdl_translator();
        m_symbol_view = m_kdl_translate->get_design_model()->get_name_space()->get_symbol_view();
        m_edit_graph = m_kdl_translate->get_edit_graph();
    }
    else
    {
        m_edge_api = std::make_unique<DYGR_KDL::EDGE_API>(
            m_emulator->get_edge_api(DYGR_KDL::EM_GID(), DYGR_KDL::EM_GID()));
        m_node_api = std::make_unique<DYGR_KDL::NODE_API>(m_emulator->get_node_api());
    }
    // Registration comes last, so s_instance does not point at a processor whose back end is still
    // being set up.
    BSGI_ASSERT(s_instance == NULL);
    s_instance = this;
}

BSGI_ROUTING_PROCESSOR::~BSGI_ROUTING_PROCESSOR()
{
    // The comparison keeps an unregistered object from clearing the pointer to the registered one.
    if (s_instance == this)
        s_instance = nullptr;
}

bool BSGI_ROUTING_PROCESSOR::update_edge(uint32_t src_gid, uint32_t dest_gid)
{
    if (is_graph_language_mode())
    {
        const UTIL::GID64 src_kdl_gid = m_translator->convert_dev_global_id_to_kdl_gid(src_gid);
        // An id without a valid counterpart is an internal error, so a false result comes from the
        // model's own answer about the edge.
        if (!src_kdl_gid.valid())
            BSGI_INTERNAL_ERROR("src_kdl_gid.is_valid()");
        const UTIL::GID64 dest_kdl_gid = m_translator->convert_dev_global_id_to_kdl_gid(dest_gid);
        if (!dest_kdl_gid.valid())
            BSGI_INTERNAL_ERROR("dest_kdl_gid.is_valid()");
        return m_edit_graph->update_edge(src_kdl_gid, dest_kdl_gid, false);
    }
    const DYGR_KDL::EM_GID src = m_emulator->get_emulator_gid(src_gid, true);
    const DYGR_KDL::EM_GID dest = m_emulator->get_emulator_gid(dest_gid, true);
    return m_edge_api->update_edge(src, dest);
}

std::string BSGI_ROUTING_PROCESSOR::get_uid() const
{
    if (is_graph_language_mode())
        return m_edit_graph->get_uid_symbol().get_name();
    return m_edge_api->get_uid();
}

std::vector<std::string> BSGI_ROUTING_PROCESSOR::mux_ports(bool inputs) const
{
    std::vector<std::string> names;
    if (is_graph_language_mode())
    {
        const KDL::ID_LIST *list = inputs ? m_edit_graph->get_fanin_list() : m_edit_graph->get_fanout_list();
        // A missing list means no ports on that side and gives an empty answer, not an error.
        if (list == nullptr)
            return names;
        const uint32_t scope_id = m_edit_graph->get_current_scope();
        // The listed ids are resolved as elements of the graph's current scope, so scope and list
        // must be read for the same recorded edge.
        const KDL::SCOPE *scope = m_symbol_view->get_scope_table().get_scope(scope_id);
        BSGI_ASSERT(scope);
        names.reserve(list->ids.size());
        for (uint32_t id : list->ids)
        {
            const KDL::SCOPE_ELEMENT *element = scope->get_element(id);
            BSGI_ASSERT(element);
            names.push_back(element->get_symbol().get_name());
        }
        return names;
    }
    if (inputs)
    {
        const DYGR_KDL::EM_HIER_NODE input = m_edge_api->get_mux_input();
        if (!input.valid())
            return names;
        // The input side follows mapped port 0 only, so this mode names at most one input, while
        // the output side below collects every valid mapped port.
        const DYGR_KDL::EM_HIER_NODE mapped = m_node_api->get_mapped_port(input, 0);
        if (mapped.valid())
            names.push_back(m_node_api->get_inst_port_pair(mapped).second);
        return names;
    }
    const DYGR_KDL::EM_HIER_NODE output = m_edge_api->get_mux_output();
    if (!output.valid())
        return names;
    for (const DYGR_KDL::EM_HIER_NODE &mapped : m_node_api->get_mapped_ports(output, 0))
    {
        if (mapped.valid())
            names.push_back(m_node_api->get_inst_port_pair(mapped).second);
    }
    return names;
}

std::vector<std::string> BSGI_ROUTING_PROCESSOR::get_mux_input_ports() const { return mux_ports(true); }

std::vector<std::string> BSGI_ROUTING_PROCESSOR::get_mux_output_ports() const { return mux_ports(false); }

std::vector<std::string> BSGI_ROUTING_PROCESSOR::trace_edge(uint32_t first_gid, uint32_t second_gid) const
{
    std::vector<std::string> out;
    if (is_graph_language_mode())
        return out;
    for (const DYGR_KDL::EM_HIER_NODE &node : m_edge_api->trace_edge(first_gid, second_gid))
    {
        const std::pair<std::string, std::string> names = m_node_api->get_inst_port_pair(node);
        out.push_back(names.first + ":" + names.second);
    }
    return out;
}

std::string BSGI_ROUTING_PROCESSOR::get_port_path(uint32_t gid) const
{
    if (is_graph_language_mode())
        return std::string();
    const DYGR_KDL::EM_GID em_gid = m_emulator->get_emulator_gid(gid, true);
    const std::string uid = m_node_api->get_uid(em_gid);
    const std::string path = m_emulator->get_port_path(gid, false);
    const size_t colon = path.find(':');
    // With uid "u", a path "a:b:c" gives "u:b:c", since only the part up to the first colon is
    // dropped. A path "a" without a colon is kept whole and gives "u:a".
    return uid + ":" + (colon == std::string::npos ? path : path.substr(colon + 1));
}
