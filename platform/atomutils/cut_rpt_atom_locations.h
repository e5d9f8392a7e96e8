#pragma once
// Whether the block locations of the design's atoms were stored, by the
// clusterer or by the placer; the fitter's resource panels are rebuilt or
// refreshed by them.
//
// An object over a netlist gives each logic atom a location key (the LAB it
// is taken to be in; -1 for none) from one of three sources:
// - the placed netlist: the grid position of the atom's location on the
//   current device (x times the grid's rows plus y), else the location
//   index itself; unplaced atoms have none;
// - the clustered netlist: the atom's trait "cluster" (a LAB number);
// - an estimate: the logic atoms in netlist order, twice the device's LGMs
//   per LAB (basic-information integer 24, 10 without a device) per LAB.
#include <unordered_map>

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;

class CUT_RPT_ATOM_LOCATIONS
{
public:
    CUT_RPT_ATOM_LOCATIONS() = default;
    explicit CUT_RPT_ATOM_LOCATIONS(const CDB_ATOM_NETLIST &netlist) : m_netlist(&netlist) {}
    void get_locations_from_placed_netlist();
    void get_locations_from_clustered_netlist();
    // The flag is the callers' form.
    void generate_fake_locations_for_estimation(bool flag);
    // -1 for an atom without a location key.
    int get_location_key(const CDB_ATOM_NODE *atom) const;
    // Whether the clustering locations came from the pre-checker (set by it).
    static bool did_clustering_store_block_locations_come_from_pre_checker();
    static void set_clustering_locations_from_pre_checker(bool on);

    static bool did_clustering_store_block_locations();
    static void set_clustering_stored_block_locations(bool on);
    static bool did_placer_store_block_locations();
    static void set_placer_stored_block_locations();
    // Forgets the marks (a new design).
    static void reset();

private:
    const CDB_ATOM_NETLIST *m_netlist = nullptr;
    std::unordered_map<const CDB_ATOM_NODE *, int> m_keys;
};
