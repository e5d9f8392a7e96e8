/*
 * Keeps a process-wide unload flag and a call counter, both atomic; the allowing call ignores its
 * arguments, and reset restores both.
 */
#include "delaymodels/delaymodels.h"

#include <atomic>

namespace
{
std::atomic<bool> s_allowed{false};
std::atomic<int> s_count{0};
} // namespace

void FDI_TIMING_MODEL::fdi_allow_timing_model_unload(int, int, int, bool, bool)
{
    s_allowed = true;
    ++s_count;
}

bool FDI_TIMING_MODEL::is_unload_allowed()
{
    return s_allowed;
}

int FDI_TIMING_MODEL::allow_unload_count()
{
    return s_count;
}

void FDI_TIMING_MODEL::reset()
{
    s_allowed = false;
    s_count = 0;
}
