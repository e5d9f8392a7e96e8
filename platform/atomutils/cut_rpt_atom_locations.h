#pragma once
// Whether the block locations of the design's atoms were stored, by the
// clusterer or by the placer; the fitter's resource panels are rebuilt or
// refreshed by them.
class CUT_RPT_ATOM_LOCATIONS
{
public:
    static bool did_clustering_store_block_locations();
    static void set_clustering_stored_block_locations(bool on);
    static bool did_placer_store_block_locations();
    static void set_placer_stored_block_locations();
    // Forgets both marks (a new design).
    static void reset();
};
