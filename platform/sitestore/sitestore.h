#pragma once
// Stand-in of the suite's placement-site store: the sites that placement has
// taken in the current run, by atom id. reset forgets them all.
#include <cstddef>
#include <cstdint>
#include <map>

class PLACE_DB
{
public:
    static void set_site(int32_t atom_id, int32_t site);
    // -1 when the atom has no site.
    static int32_t get_site(int32_t atom_id);
    static size_t size();
    static void reset();
    static int get_reset_count();
};
