#pragma once
// The import's access to the device's routing-configuration model: a used
// routing edge is recorded in the model, which then names the multiplexer
// block that carries it and the ports of its two sides. The model is served
// by the graph-language translator or by the emulator's own interfaces.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "korvane_export.h"

class DYGR_KDL_TRANSLATOR;
namespace DYGR_KDL
{
class EDGE_API;
class EMULATOR;
class NODE_API;
} // namespace DYGR_KDL
namespace KDL
{
class EDIT_GRAPH;
class ITRANSLATE;
class SYMBOL_VIEW;
} // namespace KDL

class BSGI_API BSGI_ROUTING_PROCESSOR
{
public:
    // Made at first request for the current device; kept until the part is
    // switched (the device proxy drops it then).
    static BSGI_ROUTING_PROCESSOR *get_instance();
    static void reset_instance();
    // Whether the processor has been made (no model is touched).
    static bool has_instance() { return s_instance != nullptr; }
    virtual ~BSGI_ROUTING_PROCESSOR();
    BSGI_ROUTING_PROCESSOR(const BSGI_ROUTING_PROCESSOR &) = delete;
    BSGI_ROUTING_PROCESSOR &operator=(const BSGI_ROUTING_PROCESSOR &) = delete;

    // Records the edge; true when the model took it as an edge of one of
    // its routing blocks. The queries below read the edge recorded last.
    bool update_edge(uint32_t src_gid, uint32_t dest_gid);
    std::string get_uid() const;
    std::vector<std::string> get_mux_input_ports() const;
    std::vector<std::string> get_mux_output_ports() const;
    // "<instance>:<port>" of each hierarchy port on the path between two
    // gids; empty in graph-language mode.
    std::vector<std::string> trace_edge(uint32_t first_gid, uint32_t second_gid) const;
    // "<uid>:<port path after its first colon>"; "" in graph-language mode.
    std::string get_port_path(uint32_t gid) const;
    bool is_graph_language_mode() const { return m_kdl_translate != nullptr; }

private:
    BSGI_ROUTING_PROCESSOR();
    std::vector<std::string> mux_ports(bool inputs) const;

    KDL::ITRANSLATE *m_kdl_translate = nullptr;
    KDL::SYMBOL_VIEW *m_symbol_view = nullptr;
    KDL::EDIT_GRAPH *m_edit_graph = nullptr;
    std::shared_ptr<DYGR_KDL_TRANSLATOR> m_translator;
    std::shared_ptr<DYGR_KDL::EMULATOR> m_emulator;
    std::unique_ptr<DYGR_KDL::NODE_API> m_node_api;
    std::unique_ptr<DYGR_KDL::EDGE_API> m_edge_api;

    static BSGI_ROUTING_PROCESSOR *s_instance;
};
