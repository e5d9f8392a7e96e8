#pragma once
// Logic statistics of a netlist for devices whose logic is counted in LGMs
// (two ALEs each): LUTs by size, LUTRAM cells by depth, registers in LABs
// and in the periphery, and the whitespace analyser that turns the ALE
// counts into the ALEs a design needs.
#include <array>

#include "netlistcore/netlistcore.h"
#include "partcatalog/partcatalog.h"

class CUT_RPT_ATOM_STATS
{
public:
    // Walks the netlist (black boxes looked through).
    CUT_RPT_ATOM_STATS(const CDB_ATOM_NETLIST &netlist, DEV_FAMILY_ENUM base_family);
    // Logic cells whose LUT uses size data inputs (0 to 8; 0 outside).
    int get_nlut_count(int size) const;
    int get_lutram_count() const { return m_lutram; }
    // LUTRAM cells of that address width (1 to 6; 0 outside).
    int get_lutram_depth_count(int address_width) const;
    int get_lab_dff_count() const { return m_lab_dffs; }
    int get_io_dff_count() const { return m_io_dffs; }

private:
    std::array<int, 9> m_luts{};
    std::array<int, 7> m_depths{};
    int m_lutram = 0;
    int m_lab_dffs = 0;
    int m_io_dffs = 0;
};

// ALEs taken by the logic: a LUT of up to six inputs takes one, a wider one
// two, a LUTRAM cell one; each ALE holds two registers, registers beyond
// that take ALEs of their own (two each).
class CUT_RPT_ALE_COUNT
{
public:
    void update_ale_counts_from_placement(const CUT_RPT_ATOM_STATS &stats, int ales_per_lab);
    int get_logic_module_count() const { return m_logic_modules; }
    int get_ale_count() const { return m_ales; }
    int get_ales_per_lab() const { return m_ales_per_lab; }

private:
    int m_logic_modules = 0;
    int m_ales = 0;
    int m_ales_per_lab = 0;
};

struct CUT_ALE_UTILIZATION_STATISTICS
{
    // The ALEs the design needs, with the LABs' unusable whitespace.
    int ales_needed = 0;
    int labs_needed = 0;
};

class CUT_RPT_WHITESPACE
{
public:
    // Rounds the ALEs up to whole LABs when full_labs is set; the second
    // flag is the callers' form.
    void get_logic_utilization_stats(const CUT_RPT_ALE_COUNT &count, CUT_ALE_UTILIZATION_STATISTICS &stats,
                                     bool full_labs, bool flag) const;
};

extern const CUT_RPT_WHITESPACE cut_rpt_whitespace_tracker;
