#include "ioloading/ioloading.h"

#include <atomic>

namespace
{
std::atomic<bool> &advanced_io_analysis()
{
    static std::atomic<bool> on{false};
    return on;
}
} // namespace

bool SIN_VALUE_UTILS::is_advanced_io_analysis_enabled(int, int, int, int) { return advanced_io_analysis().load(); }

void SIN_VALUE_UTILS::set_advanced_io_analysis_enabled(bool on) { advanced_io_analysis().store(on); }
