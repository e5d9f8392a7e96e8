#pragma once
// Questions about a block's ports that the routing graph answers: which
// ports are fed through the CRF (or FCD) subgraph, and which ports and
// blocks a port reaches over BLC wires until a CRF edge is met, forward
// over fan-outs or backward over fan-ins.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "bsgi_dygr_proxy.h"
#include "korvane_export.h"

// The port gids of the block (ascending) with a fan-in edge of graph CRF,
// or FCD; empty for a routing block of the block mapper. Without a block
// mapper no block counts as a routing block.
BSGI_API void bsgi_get_crf_fed_port_gids(const std::string &uid, std::vector<uint32_t> &gids);
BSGI_API void bsgi_get_fcd_fed_port_gids(const std::string &uid, std::vector<uint32_t> &gids);

// What a trace met; the sets are final when the constructor returns.
class BSGI_API BSGI_DYGR_CRF_TRACE
{
public:
    virtual ~BSGI_DYGR_CRF_TRACE();

    std::set<uint32_t> m_visited_port_gids;
    std::set<uint32_t> m_visited_wire_gids;
    // Visited ports at which a CRF edge was met.
    std::set<uint32_t> m_crf_port_gids;
    std::set<std::string> m_reached_uids;
    std::set<BSGI_ICD_BLOCK_INSTANCE> m_reached_blocks;
    BSGI_ICD_BLOCK_INSTANCE m_start_block;
    // The first block met whose uid is not the start block's; "(NULL)" when
    // none.
    BSGI_ICD_BLOCK_INSTANCE m_first_other_block;

protected:
    BSGI_DYGR_CRF_TRACE() = default;
    // Walks from the port's gid over fan-outs (forward) or fan-ins.
    void trace(const BSGI_ICD_INSTANCE_PORT &port, bool forward);
};

// Forward over fan-outs.
class BSGI_API BSGI_DYGR_CRF_DEST_TRACER : public BSGI_DYGR_CRF_TRACE
{
public:
    explicit BSGI_DYGR_CRF_DEST_TRACER(const BSGI_ICD_INSTANCE_PORT &port);
    ~BSGI_DYGR_CRF_DEST_TRACER() override;
};

// Backward over fan-ins; stops at a port of a block without intent
// instance (with a developer banner, the first time in the process).
class BSGI_API BSGI_DYGR_CRF_SRC_TRACER : public BSGI_DYGR_CRF_TRACE
{
public:
    explicit BSGI_DYGR_CRF_SRC_TRACER(const BSGI_ICD_INSTANCE_PORT &port);
    ~BSGI_DYGR_CRF_SRC_TRACER() override;
};
