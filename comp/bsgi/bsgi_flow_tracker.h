#pragma once
// The record of which device blocks the import handles and how: tracked
// block types with their flow type ("bcm" or "bits"), single blocks enabled
// by uid ("instance:<uid>"), and the import's routing mode.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "bsgi_dygr_proxy.h"
#include "korvane_export.h"

class BSGI_API BSGI_FLOW_TRACKER
{
public:
    // The one tracker of the process, built on first use.
    static BSGI_FLOW_TRACKER &get_instance();

    virtual void add_flow(const std::string &flow_name) = 0;
    // Every block type of the configured device, but the unsupported ones
    // and those starting with a prefix of bsgi_skip_bcm_with_prefix.
    virtual void add_all_default_flows() = 0;
    virtual std::unique_ptr<std::set<std::string>> get_all_flows() const = 0;
    virtual std::string get_flow_type(std::string block_type) const = 0;
    virtual void force_all_flows_to_bits() = 0;
    virtual bool is_block_type_supported(const std::string &block_type) const = 0;
    virtual bool is_block_uid_in_flow_list(const BSGI_ICD_BLOCK_INSTANCE &block) const = 0;
    virtual bool is_routing_mode() const = 0;
    virtual void set_routing_mode() = 0;
    virtual const std::set<BSGI_ICD_BLOCK_INSTANCE> &get_enabled_block_set() const = 0;
    // Clears force bits, the flows and the enabled blocks; routing mode and
    // the SoC SDM block stay as they are.
    virtual void reset() = 0;
    virtual void enable_soc_sdm() = 0;

protected:
    BSGI_FLOW_TRACKER() = default;
    virtual ~BSGI_FLOW_TRACKER();
};

class BSGI_API BSGI_FLOW_TRACKER_IMPL final : public BSGI_FLOW_TRACKER
{
public:
    BSGI_FLOW_TRACKER_IMPL() = default;
    ~BSGI_FLOW_TRACKER_IMPL() override;

    void add_flow(const std::string &flow_name) override;
    void add_all_default_flows() override;
    std::unique_ptr<std::set<std::string>> get_all_flows() const override;
    std::string get_flow_type(std::string block_type) const override;
    void force_all_flows_to_bits() override { m_force_bits = true; }
    bool is_block_type_supported(const std::string &block_type) const override;
    bool is_block_uid_in_flow_list(const BSGI_ICD_BLOCK_INSTANCE &block) const override;
    bool is_routing_mode() const override { return m_routing_mode; }
    void set_routing_mode() override { m_routing_mode = true; }
    const std::set<BSGI_ICD_BLOCK_INSTANCE> &get_enabled_block_set() const override { return m_enabled_blocks; }
    void reset() override;
    void enable_soc_sdm() override { m_soc_sdm_enabled = true; }

private:
    void add_flow(const std::string &block_type, const std::string &flow_type);

    std::map<std::string, std::string> m_flows;
    bool m_force_bits = false;
    std::set<BSGI_ICD_BLOCK_INSTANCE> m_enabled_blocks;
    bool m_routing_mode = false;
    bool m_soc_sdm_enabled = false;
};
