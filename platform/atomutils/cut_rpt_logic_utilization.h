#pragma once
// The LGM figures of the logic utilization block of the fitter's resource
// usage summary, one integer per row. collect_counts (cut_rpt_logic_utilization.cpp)
// derives them from the ALE count and the whitespace tracker's statistics.
class CUT_RPT_ALE_COUNT;
struct CUT_ALE_UTILIZATION_STATISTICS;

class CUT_RPT_LOGIC_UTILIZATION
{
public:
    int final_lgms = 0;
    // LGMs that hold LUTs and registers, LUTs only: two parts each (LGMs
    // whose two halves are both used, and half-used LGMs).
    int lut_and_register_lgms_full = 0;
    int lut_and_register_lgms_half = 0;
    int lut_only_lgms_full = 0;
    int lut_only_lgms_half = 0;
    int register_only_lgms = 0;
    int memory_lgms = 0;
    int unavailable_lgms = 0;
    int unavailable_location_constrained_lgms = 0;
    int unavailable_lab_wide_signal_lgms = 0;
    int unavailable_lab_input_limit_lgms = 0;
    int recoverable_lgms = 0;
    int needed_lgms = 0;
    int unavailable_virtual_io_ales = 0;

    int get_unavailable_ales_virtual_ios() const { return unavailable_virtual_io_ales; }

    // Final LGMs are the LGMs of each kind (LUTs and registers, LUTs only,
    // registers only, memory); unavailable LGMs are those of each reason
    // plus one per two ALEs of virtual pins (rounded up); needed LGMs are
    // final + unavailable - recoverable.
    void collect_counts(const CUT_RPT_ALE_COUNT &count, const CUT_ALE_UTILIZATION_STATISTICS &stats);

    bool operator==(const CUT_RPT_LOGIC_UTILIZATION &) const = default;
};
