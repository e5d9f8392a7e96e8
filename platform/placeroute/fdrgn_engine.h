#pragma once
// Stand-in of the fitter's stage driver: a small placer and router over the
// loaded atom netlist (the chip entry of the facade's revision section) and
// the device grid (the current device's placement locations, or a synthetic
// grid when the device lists none).
//
// Sites: on a device with place blocks, every LAB block is a core site and
// every placed pad a pin (named by the pad), an atom's location index being
// the gid of its block or pad; else every placement location of element LE
// is a core site and every one of element IO a package pin; without such locations the grid (the device's
// columns and rows, else the region manager's, else 8 by 8) makes its own,
// core sites at the inner positions and pins around the border. A site
// is named "X<x>_Y<y>" (core) or "PIN_<n>" (pin, from 1). Behind them come
// the clocking sites at the grid's corners: "PLL_1" and "PLL_2" for PLLs,
// "CLKCTRL_1" and "CLKCTRL_2" for clock delay controls, of the stand-in's
// own elements below. An atom's location index is its site's index in the
// driver's site list.
//
// User constraints: instance assignments of LOCATION whose target names an
// atom (its hierarchy path or a path ending in it) fix that atom to the named
// site; the atom's partition region (the region manager's region of the
// partition instance) limits where the placer may put its core atoms.
//
// Steps answer true on success; each can be made to fail for tests.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CMP_FACADE;
class DBCM_CHIP;
class HDB_NAMESPACE;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_CHIP_DB_ENTRY;

// Device elements of the clocking sites (the stand-in device's own numbers).
enum : int
{
    FDRGN_ELEMENT_PLL = 90001,
    FDRGN_ELEMENT_CLK_DELAY_CTRL = 90002,
};

// ---- run
// Binds the driver to the facade's chip entry and builds the sites; false
// without a chip entry or netlist. The design's partial-reconfiguration
// regions go to block-configuration chip 0 (fdrgn_record_pr_regions) when
// the process has one. A current device whose routing graph is
// empty gets one wire (route-element type 1) at every site's grid point; the
// router lays its paths on these wires and records them in the chip entry's
// routing.
bool fdrgn_initialize_fitter(CMP_FACADE *facade);
// Forgets the run (placements stay on the atoms).
void fdrgn_shutdown_fitter();
bool fdrgn_is_fitter_initialized();
// Reads the location assignments; with reset, placements made by the
// driver are dropped first. False for a location that names no site or a
// site taken by another constrained atom.
bool fdrgn_load_user_constraints(bool reset);

// ---- stages
bool fdrgn_process_design_without_device();
bool fdrgn_post_plan_ops(bool force_commit);
// Puts every unplaced core atom on a free core site of its partition's
// region, in netlist order, starting from a place chosen by the seed; a
// PLL or clock delay control goes to the first free site of its element.
bool fdrgn_place();
bool fdrgn_post_place_operation();
// Demand per region: the nets whose driver sits in the region.
bool fdrgn_global_route();
// A path for every net (driver to each load); fails on an unplaced end.
// The paths go into the chip entry's route-element networks: from the
// driver site's output port (when its block has one) over the wires of the
// path to the load site's input port; a direct FCD edge between the two
// ports is taken instead.
bool fdrgn_route();
bool fdrgn_retime();
bool fdrgn_fastforward();
// Every net is routed.
bool fdrgn_finalize();
// Recorded as "check_and_report", with " placement" when the placement is
// checked too.
bool fdrgn_check_and_report(bool ok, bool placement_check);
// Writes the driver's intermediate snapshot (kept by name; the empty name is
// the stage's own).
bool fdrgn_write_intermediate_snapshot(const char *name = nullptr);
bool fdrgn_write_out_tdb_netlist(bool incremental, bool force);
// One block-synthesis unit command: the text is kept as data, never run.
bool fdrgn_bsyn(const std::string &command);
// One pass of the post-route fix-up: reroutes; asks for a commit on the
// first pass and for no further pass.
bool fdrgn_bsyn_post_route_fixup_iter(bool first_pass, bool second_flag, bool &commit_now, bool &again);

// ---- partial reconfiguration
// The regions the assembler builds PR bitstreams for: "<revision>.<block>"
// of the top partition (block "root_partition", the static region) first,
// then of each reconfigurable partition (PARTITION names its block,
// PARTIAL_RECONFIGURATION_PARTITION is on) that has a Placebound place
// region, in the pre-order of the design's instances across name spaces.
// Empty when the design has no such partition.
std::vector<std::string> fdrgn_pr_region_names(const HDB_NAMESPACE &design, const std::string &revision);
// Stores those names as the chip's region set 0, replacing what it held;
// a design without PR regions leaves the chip alone. Answers whether it
// stored a set.
bool fdrgn_record_pr_regions(const HDB_NAMESPACE &design, const std::string &revision, DBCM_CHIP &chip);

// ---- what the driver did
void fdrgn_set_seed(unsigned seed);
// The site name of a location index; "" for none.
std::string fdrgn_location_name(int32_t location);
// Site name by atom hierarchy path, for every placed atom of the netlist.
std::map<std::string, std::string> fdrgn_atom_locations();
// Route length (grid steps) by net (the driver's hierarchy path and output
// terminal index "path:n"), for every routed net.
std::map<std::string, int> fdrgn_route_lengths();
// Nodes of the chip entry's BLC, CRF and FCD route-element networks after
// the last routing (each routed net's hops, by the graph of their edges).
std::vector<int> fdrgn_re_network_sizes();
// Nets per region id after global routing.
std::map<int, int> fdrgn_region_demand();
// Registers the last retime and fast-forward would move.
int fdrgn_retime_moves();
int fdrgn_fastforward_moves();
std::vector<std::string> fdrgn_bsyn_commands();
std::vector<std::string> fdrgn_intermediate_snapshots();
int fdrgn_tdb_netlist_writes();
// Names of the steps called, in order ("place", "route", ...).
std::vector<std::string> fdrgn_calls();
// Test hooks: the named step answers false (true restores it); the reset
// forgets failures, calls and results.
void fdrgn_set_step_failure(const std::string &step, bool fail);
void fdrgn_reset_for_test();
// Binds the driver to a netlist directly (tests without a facade).
bool fdrgn_initialize_with_netlist(CDB_ATOM_NETLIST *netlist, CDB_CHIP_DB_ENTRY *chip);
// The free pin sites (periphery planner) and placing on a site by name.
std::vector<int32_t> fdrgn_free_pin_sites();
int32_t fdrgn_find_site(const std::string &name);
bool fdrgn_is_pin_site(int32_t location);
CDB_ATOM_NETLIST *fdrgn_get_netlist();
// The atom's site fixed by a location assignment; -1 when none.
int32_t fdrgn_constrained_site(const CDB_ATOM_NODE *atom);
// Core atoms: every atom of the flattened netlist that is no pin, black box
// or boundary port. Pins: the I/O pad atoms.
bool fdrgn_is_core_atom(const CDB_ATOM_NODE *atom);
