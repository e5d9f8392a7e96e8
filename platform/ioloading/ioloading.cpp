/*
 * Answers two I/O timing questions: a process-wide switch, held in one atomic and the same for all
 * four context arguments, and a pin's output load read through the cell access interface.
 */
#include "ioloading/ioloading.h"

#include <atomic>
#include <cstdint>

#include "cellaccess/cellaccess.h"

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

int SIN_VALUE_UTILS::get_io_output_load(const CDB_ATOM_NODE *pin)
{
    const uint32_t load = cga_current_interface()->get_uint_data(pin, CGA_UINT_DATA_OUTPUT_LOAD);
    // The result is an int, so a datum above INT32_MAX is answered as -1 too: 0x80000000 gives -1,
    // 0 stays 0.
    return load == CGA_UINT_NONE || load > static_cast<uint32_t>(INT32_MAX) ? -1 : static_cast<int>(load);
}
