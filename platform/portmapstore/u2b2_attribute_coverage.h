#pragma once
// Stand-in of the attribute-coverage check of the port-map library: over a
// block-configuration chip, how many configuration attributes of each named
// block type are configured. work() measures, post() reports: one info per
// block type the device has ("n of m attributes configured"), one warning per
// named type it lacks. Every run is recorded for tests.
#include <cstddef>
#include <string>
#include <vector>

#include "interner/interner.h"

class DBCM_CHIP;

enum : unsigned
{
    U2B2_MSG_ATTRIBUTE_COVERAGE = 14811,
    U2B2_MSG_COVERAGE_BLOCK_NOT_ON_DEVICE = 14812,
};

class U2B2_ATTRIBUTE_COVERAGE_CHECK_OP
{
public:
    explicit U2B2_ATTRIBUTE_COVERAGE_CHECK_OP(const DBCM_CHIP *chip) : m_chip(chip) {}

    // Measures the named block types, in list order; a null list or chip
    // measures nothing.
    void work(const std::vector<KSYM_SCOPED_SYMBOL<BCM_NAMESPACE>> *blocks);
    // Posts what work measured.
    void post() const;

    struct COVERAGE
    {
        std::string block;
        bool on_device = false;
        int configured = 0;
        int attributes = 0;
    };
    const std::vector<COVERAGE> &get_coverage() const { return m_coverage; }

private:
    const DBCM_CHIP *m_chip;
    std::vector<COVERAGE> m_coverage;
    // This check's entry in the recorded runs; past the end before work().
    size_t m_run = static_cast<size_t>(-1);
};

// ---- what the check was asked (tests) ---------------------------------------
struct U2B2_COVERAGE_RUN
{
    const DBCM_CHIP *chip;
    std::vector<std::string> blocks;
    bool posted;
};
const std::vector<U2B2_COVERAGE_RUN> &u2b2_recorded_coverage_runs();
void u2b2_clear_recorded_coverage_runs();
