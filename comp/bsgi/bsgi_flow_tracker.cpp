/*
 * Keeps the choice of blocks an import takes and which of two flows, "bcm" or "bits", a block type
 * follows. Types land in a map with their flow, single blocks in a set, and a block counts as
 * listed when either holds it. The force-bits switch is read when a type is added and again when
 * an unlisted type is asked for, so it must be set before the flows are added; types filed earlier
 * keep "bcm". The SoC SDM switch likewise has to precede add_all_default_flows, which filters on
 * it.
 */
#include "bsgi_flow_tracker.h"

#include <vector>

#include "bsgi_msg.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr const char *k_flow_type_bcm = "bcm";
constexpr const char *k_flow_type_bits = "bits";

// Block types the import never handles.
constexpr const char *k_unsupported_block_types[] = {"cs_css", "sn_adc_vs", "sn_adc_ts", "soc_top",
                                                     "cc_dcm_io_filler_1lab"};
// Held apart from the list above because enable_soc_sdm can lift this one refusal.
constexpr const char *k_soc_sdm = "soc_sdm";

// The pieces of a list separated by blanks, tabs or commas; empty pieces
// dropped.
std::vector<std::string> split_prefixes(const std::string &text)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text)
    {
        if (c == ' ' || c == '\t' || c == ',')
        {
            // In "ab, c" the comma files "ab" and the blank then finds an empty piece, so doubled
            // separators add nothing.
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        }
        else
            piece += c;
    }
    // A text that does not end in a separator still has its last piece pending here.
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}
} // namespace

BSGI_FLOW_TRACKER::~BSGI_FLOW_TRACKER() = default;

BSGI_FLOW_TRACKER &BSGI_FLOW_TRACKER::get_instance()
{
    static BSGI_FLOW_TRACKER_IMPL s_tracker;
    return s_tracker;
}

BSGI_FLOW_TRACKER_IMPL::~BSGI_FLOW_TRACKER_IMPL() = default;

void BSGI_FLOW_TRACKER_IMPL::add_flow(const std::string &flow_name)
{
    static const std::string s_instance_prefix = "instance:";
    static const size_t s_instance_prefix_width = s_instance_prefix.size();
    // rfind from position 0 matches at the start only: "instance:u1" enables block u1 and tracks
    // no type, while "u1" is tracked as a type.
    if (flow_name.rfind(s_instance_prefix, 0) == 0)
        m_enabled_blocks.insert(BSGI_ICD_BLOCK_INSTANCE(flow_name.substr(s_instance_prefix_width)));
    else
        add_flow(flow_name, m_force_bits ? k_flow_type_bits : k_flow_type_bcm);
}

void BSGI_FLOW_TRACKER_IMPL::add_flow(const std::string &block_type, const std::string &flow_type)
{
    // A repeat is reported, not overwritten: emplace leaves an existing entry alone.
    if (m_flows.count(block_type) != 0)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__,
                                        "Flow %s is already being tracked. Cannot add it again.", block_type.c_str());
    m_flows.emplace(block_type, flow_type);
}

void BSGI_FLOW_TRACKER_IMPL::add_all_default_flows()
{
    // Read at each call (the settings do not change while a tool runs), so
    // that one process can try several values.
    const std::string skip_prefixes = cfg_get_value("bsgi_skip_bcm_with_prefix");
    std::set<std::string> block_types;
    BSGI_DBCM_PROXY::get_instance().get_block_types(block_types);
    const std::vector<std::string> prefixes = split_prefixes(skip_prefixes);
    for (const std::string &type : block_types)
    {
        if (!is_block_type_supported(type))
            continue;
        // An empty prefix list leaves this false. A type tracked beforehand would reach the
        // duplicate report in add_flow.
        bool skipped = false;
        for (const std::string &prefix : prefixes)
            skipped = skipped || type.rfind(prefix, 0) == 0;
        if (!skipped)
            add_flow(type);
    }
}

std::unique_ptr<std::set<std::string>> BSGI_FLOW_TRACKER_IMPL::get_all_flows() const
{
    auto flows = std::make_unique<std::set<std::string>>();
    for (const auto &entry : m_flows)
        flows->insert(entry.first);
    return flows;
}

std::string BSGI_FLOW_TRACKER_IMPL::get_flow_type(std::string block_type) const
{
    const auto it = m_flows.find(block_type);
    if (it != m_flows.end())
        return it->second;
    return m_force_bits ? k_flow_type_bits : k_flow_type_bcm;
}

bool BSGI_FLOW_TRACKER_IMPL::is_block_type_supported(const std::string &block_type) const
{
    for (const char *unsupported : k_unsupported_block_types)
        if (block_type == unsupported)
            return false;
    return m_soc_sdm_enabled || block_type != k_soc_sdm;
}

bool BSGI_FLOW_TRACKER_IMPL::is_block_uid_in_flow_list(const BSGI_ICD_BLOCK_INSTANCE &block) const
{
    if (m_enabled_blocks.count(block) != 0)
        return true;
    return get_all_flows()->count(block.get_block_type()) != 0;
}

void BSGI_FLOW_TRACKER_IMPL::reset()
{
    m_force_bits = false;
    m_flows.clear();
    m_enabled_blocks.clear();
}
