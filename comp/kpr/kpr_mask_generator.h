#pragma once
// The route-mask generators: GENERATOR for the families with splitter data
// (28, 48) and GENERATOR_DVL for families 15 and 50.
#include "kpr_interface.h"
#include "kpr_mask.h"

namespace KPR::MASK
{
class KPR_API GENERATOR : public GENERATOR_INTERFACE
{
public:
    GENERATOR(DATA_TEMPLATE *data, const SPLITTER_DATA *splitter_data) : m_data(data), m_splitter_data(splitter_data) {}
    void assign_device_clocks() override;
    void run_pass(int pass) override;
    void add_gid_to_region(uint32_t gid, int region, const ADD_POLICY &policy) override;
    void attribute_routing_gids() override;

private:
    void assign_rowclk(uint32_t rowclk);
    int get_single_pr(uint32_t gid) const;
    int routing_region(int node, std::set<int> &sinks, int mode);

    DATA_TEMPLATE *m_data;
    const SPLITTER_DATA *m_splitter_data;
};

class KPR_API GENERATOR_DVL : public GENERATOR_INTERFACE
{
public:
    explicit GENERATOR_DVL(DATA_TEMPLATE *data) : m_data(data) {}
    void assign_device_clocks() override;
    void run_pass(int pass) override;
    void add_gid_to_region(uint32_t gid, int region, const ADD_POLICY &policy) override;
    void attribute_routing_gids() override;

private:
    void create_signal_rowclk_usages_from_global_routing();
    int get_single_pr(uint32_t gid) const;
    bool should_process_atom(const CDB_ATOM_NODE *atom, int pass, int &region) const;
    int bottom_up(int crf_node);

    DATA_TEMPLATE *m_data;
};

namespace GENERATOR_COMMON
{
// Attributes every inter-block, non-global routing element to the region at
// its driver location (routing map when inter-block, placement map otherwise).
KPR_API void attribute_routing_gids_for_all_regions_common(GENERATOR_INTERFACE &generator, DATA_TEMPLATE &data,
                                                           const ADD_POLICY &policy);
}
} // namespace KPR::MASK
