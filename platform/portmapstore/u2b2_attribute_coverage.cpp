/*
 * Counts how many attributes of each requested block type have a value, and reports the counts in
 * a separate step. work() fills the check's own results and appends a run to a process-wide list;
 * post() marks that run as posted and turns the results into messages. Each work() call replaces
 * the earlier results but adds another run, so post() speaks for the latest call.
 */
#include "portmapstore/u2b2_attribute_coverage.h"

#include "blocksettings/blocksettings.h"
#include "noticeboard/noticeboard.h"

namespace
{
std::vector<U2B2_COVERAGE_RUN> &runs()
{
    static std::vector<U2B2_COVERAGE_RUN> s_runs;
    return s_runs;
}
} // namespace

void U2B2_ATTRIBUTE_COVERAGE_CHECK_OP::work(const std::vector<KSYM_SCOPED_SYMBOL<BCM_NAMESPACE>> *blocks)
{
    U2B2_COVERAGE_RUN run{m_chip, {}, false};
    m_coverage.clear();
    if (blocks != nullptr)
    {
        for (const KSYM_SCOPED_SYMBOL<BCM_NAMESPACE> &symbol : *blocks)
        {
            // The name is recorded before the chip is looked at, so a run without a chip still
            // shows what was asked.
            run.blocks.push_back(symbol.cname());
            if (m_chip == nullptr)
                continue;
            COVERAGE coverage{symbol.cname()};
            if (const DBCM_BLOCK_INFO *block = m_chip->get_device()->find_block(coverage.block))
            {
                coverage.on_device = true;
                coverage.attributes = static_cast<int>(block->attributes.size());
                // An attribute counts as configured when its value is not empty: with three
                // attributes and one empty value the result is 2 of 3.
                for (const auto &attribute : block->attributes)
                    coverage.configured += attribute.second.empty() ? 0 : 1;
            }
            m_coverage.push_back(std::move(coverage));
        }
    }
    // The index is taken before the append, so it names the new element. It stays usable when the
    // vector grows and moves its elements, which a pointer would not.
    m_run = runs().size();
    runs().push_back(std::move(run));
}

void U2B2_ATTRIBUTE_COVERAGE_CHECK_OP::post() const
{
    // Without an earlier work() the index is the largest size_t, so this test fails and nothing is
    // marked.
    if (m_run < runs().size())
        runs()[m_run].posted = true;
    for (const COVERAGE &coverage : m_coverage)
    {
        if (coverage.on_device)
            msg_post_new(new MSG_I(), U2B2_MSG_ATTRIBUTE_COVERAGE,
                         "Attribute coverage of block type %1!s!: %2!d! of %3!d! attributes "
                         "configured/IU2B2_ATTRIBUTE_COVERAGE",
                         coverage.block.c_str(), coverage.configured, coverage.attributes);
        else
            msg_post_new(new MSG_W(), U2B2_MSG_COVERAGE_BLOCK_NOT_ON_DEVICE,
                         "Attribute coverage: block type %1!s! is not on the device/WU2B2_COVERAGE_BLOCK_NOT_ON_DEVICE",
                         coverage.block.c_str());
    }
}

const std::vector<U2B2_COVERAGE_RUN> &u2b2_recorded_coverage_runs()
{
    return runs();
}

void u2b2_clear_recorded_coverage_runs()
{
    runs().clear();
}
