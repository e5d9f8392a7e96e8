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
    // Logic LUTs: LUTs and logic cells that are not LUTRAM, any size.
    int get_lut_count() const;
    // LUTs that only pass a signal on (CUT_LCELL_UTIL::atom_is_wire_lut).
    int get_wire_lut_count() const { return m_wire_luts; }
    // LAB registers the design has, and those the router duplicated (trait
    // "router_duplicated" "1"); together the LAB registers.
    int get_design_lab_ff_count() const { return m_lab_dffs - m_router_dffs; }
    int get_router_duplicated_lab_ff_count() const { return m_router_dffs; }
    // Whether virtual pins are left out of every report; off unless set.
    static bool should_virtual_ios_be_ignored_for_all_reporting();
    static void set_virtual_ios_ignored_for_all_reporting(bool on);

private:
    std::array<int, 9> m_luts{};
    std::array<int, 7> m_depths{};
    int m_lutram = 0;
    int m_lab_dffs = 0;
    int m_io_dffs = 0;
    int m_wire_luts = 0;
    int m_router_dffs = 0;
};

class CUT_RPT_ATOM_LOCATIONS;
class HDB_NAMESPACE;

// ALEs taken by the logic: a LUT of up to six inputs takes one, a wider one
// two, a LUTRAM cell one; each ALE holds two registers, registers beyond
// that take ALEs of their own (two each).
//
// With locations (the fitter's form), the logic atoms are counted LAB by
// LAB, a LAB being the atoms of one location key (cut_rpt_atom_locations.h).
// In a LAB with l LUT ALEs (one per LUT of up to six inputs, two for a
// wider one), r registers and m LUTRAM cells: the LAB is a memory LAB when
// m > 0 (its LUTRAM takes ceil(m / 2) memory LGMs), else a logic LAB when it
// holds anything. Its ALEs are max(l, ceil(r / 2)); the first min(r, ALEs)
// registers are primary (one per ALE), the rest secondary. ALEs pair into
// LGMs in order (ALE i holds a LUT when i < l and a register when i is below
// the primary count); an LGM is of LUTs and registers, LUTs only or
// registers only, full when both ALEs are used and half otherwise.
// Registers with the trait "power_bypass" "1" are bypass registers, those
// with "latch" "1" latches. This model has no power adjustment (0).
class CUT_RPT_ALE_COUNT
{
public:
    void update_ale_counts_from_placement(const CUT_RPT_ATOM_STATS &stats, int ales_per_lab);
    void update_ale_counts_from_placement(const CDB_ATOM_NETLIST &netlist, const CUT_RPT_ATOM_LOCATIONS &locations,
                                          DEV_FAMILY_ENUM base_family, const HDB_NAMESPACE *ns);
    int logic_labs = 0;
    int memory_labs = 0;
    int power_adjustment = 0;
    int primary_registers = 0;
    int secondary_registers = 0;
    int bypass_registers = 0;
    int latches = 0;
    int memory_lgms = 0;
    int lut_register_lgms_full = 0;
    int lut_register_lgms_half = 0;
    int lut_only_lgms_full = 0;
    int lut_only_lgms_half = 0;
    int register_only_lgms = 0;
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
    // The fitter's form: the LGMs by kind (from the ALE count), the LGMs
    // that are unavailable for each reason, the ALEs virtual pins take and
    // the LGMs a repacking could free (half-used LUT-only LGMs paired up,
    // none when clustering was difficult).
    int lut_register_lgms_full = 0;
    int lut_register_lgms_half = 0;
    int lut_only_lgms_full = 0;
    int lut_only_lgms_half = 0;
    int register_only_lgms = 0;
    int memory_lgms = 0;
    int unavailable_location_constrained_lgms = 0;
    int unavailable_lab_wide_signal_lgms = 0;
    int unavailable_lab_input_limit_lgms = 0;
    int virtual_io_ales = 0;
    int recoverable_lgms = 0;
};

class CUT_RPT_WHITESPACE
{
public:
    // Rounds the ALEs up to whole LABs when full_labs is set; the second
    // flag is the callers' form.
    void get_logic_utilization_stats(const CUT_RPT_ALE_COUNT &count, CUT_ALE_UTILIZATION_STATISTICS &stats,
                                     bool full_labs, bool flag) const;
    // The fitter's form: the LGM figures of the ALE count, the unavailable
    // LGMs set below, the ALEs of virtual pins (logic cells with atom bit 41)
    // and the recoverable LGMs. The last flag is the callers' form.
    void get_logic_utilization_stats(CUT_ALE_UTILIZATION_STATISTICS &stats, const CDB_ATOM_NETLIST &netlist,
                                     const CUT_RPT_ATOM_STATS &atom_stats, const CUT_RPT_ALE_COUNT &count,
                                     bool difficult_clustering, bool flag) const;
    // How hard the clusterer found the design (0 low, 1 medium, 2 high, 3
    // not known); what the clusterer last set, 0 at start.
    int get_clustering_difficulty_of_atoms(const CDB_ATOM_NETLIST &netlist) const;
    static void set_clustering_difficulty(int difficulty);
    // LGMs the placer could not use: location-constrained logic, LAB-wide
    // signals and LAB input limits; what the placer last set, 0 at start.
    static void set_unavailable_lgms(int location_constrained, int lab_wide_signals, int lab_input_limits);
    // Back to the start values.
    static void reset();
};

extern const CUT_RPT_WHITESPACE cut_rpt_whitespace_tracker;
