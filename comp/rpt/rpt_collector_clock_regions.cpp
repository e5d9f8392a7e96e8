// Clock regions of the current device and the clock networks an atom uses.
#include <vector>

#include "netlistcore/netlistcore_location.h"
#include "partloader/partloader.h"
#include "routinggraph/dygr_clock_region_rects.h"
#include "rpt_collector.h"
#include "rpt_common.h"

namespace
{
// The KIND values pick a list of clock regions, the ELEMENT values are looked up as device
// elements, and COORDINATE_FCLK_INDEX is passed where DYGR_COORDINATE_X or DYGR_COORDINATE_Y would
// otherwise go.
enum : int
{
    KIND_LCLK = 1,
    KIND_FCLK = 2,
    KIND_LCLK_ALTERNATE = 6,
    KIND_PCLK = 8,
    ELEMENT_CLOCK_LOCATION = 559,
    ELEMENT_FCLK_DRIVER = 338,
    COORDINATE_FCLK_INDEX = 1,
};

// A null at any step from device to die to place data gives null, so callers need to test just one
// pointer.
const DYGR_PLACE_INFO *place_info_of(const DEV_DEVICE *device)
{
    if (device == nullptr || device->get_die_info() == nullptr || device->get_die_info()->get_dygr_die_info() == nullptr)
        return nullptr;
    return device->get_die_info()->get_dygr_die_info()->get_place_info();
}

const DYGR_CLOCK_REGION_INFO *clock_regions_of(const DEV_DEVICE *device)
{
    const DYGR_PLACE_INFO *place = place_info_of(device);
    return place ? dygr_get_clock_region_info(place) : nullptr;
}

// For callers that cannot go on without region data; clock_regions_of is the variant that lets
// them handle its absence.
const DYGR_CLOCK_REGION_INFO &required_clock_regions(const DEV_DEVICE *device)
{
    const DYGR_CLOCK_REGION_INFO *ygr_clock_region_info = clock_regions_of(device);
    RPT_ASSERT(ygr_clock_region_info != NULL);
    return *ygr_clock_region_info;
}

// The atom's location as (x, y); false for an unplaced atom.
bool atom_point(const CDB_ATOM_NODE *atom, const DEV_DEVICE *device, int &x, int &y)
{
    const DYGR_PLACE_INFO *place = place_info_of(device);
    const int location = cdb_get_atom_location(atom);
    // Missing place data is treated like an unplaced atom. In both cases x and y keep the values
    // the caller gave them.
    if (place == nullptr || location < 0)
        return false;
    x = dygr_get_location_coordinate(place, location, DYGR_COORDINATE_X);
    y = dygr_get_location_coordinate(place, location, DYGR_COORDINATE_Y);
    return true;
}

// Index of the first rectangle containing the point, or -1.
int region_index(const std::vector<const DYGR_CLOCK_REGION *> &list, int x, int y)
{
    // Where rectangles overlap, the earlier one in the list wins. The result is a position in this
    // list, so it is meaningful only with the list it came from.
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i]->contains(x, y))
            return static_cast<int>(i);
    }
    return -1;
}

// Gives the number of distinct regions marked, however many fanouts marked each of them.
int count_bits(const std::vector<bool> &bits)
{
    int n = 0;
    for (bool b : bits)
        n += b ? 1 : 0;
    return n;
}
} // namespace

// Answers 0, not an assertion, when there is no device or no region data, so count_clock_usage can
// size its vectors from it directly.
int rpt_get_clock_region_count(int kind)
{
    const DYGR_CLOCK_REGION_INFO *info = clock_regions_of(DMGR_UTILITY::get_current_device());
    return info ? static_cast<int>(info->get_clock_region_list(kind).size()) : 0;
}

// Zero-based. A point outside every rectangle is reported as region 0, so the result can serve as
// an index whenever the list is not empty, but a miss cannot be told from a hit in region 0.
int rpt_get_fclk_region_at(int x, int y)
{
    const DYGR_CLOCK_REGION_INFO &info = required_clock_regions(DMGR_UTILITY::get_current_device());
    const int index = region_index(info.get_clock_region_list(KIND_FCLK), x, y);
    return index < 0 ? 0 : index;
}

int rpt_get_fclk_region_of_atom(const CDB_ATOM_NODE *atom)
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    // Called for its assertion alone: region data is required even when the atom turns out to be
    // unplaced and the function returns before rpt_get_fclk_region_at would check it.
    required_clock_regions(device);
    int x = 0, y = 0;
    if (!atom_point(atom, device, x, y))
        return 0;
    return rpt_get_fclk_region_at(x, y);
}

// One-based, unlike the FCLK and PCLK lookups: 0 means unplaced or outside every region. A hit on
// the third rectangle has index 2 and gives 3; a miss has index -1 and gives 0.
int rpt_get_lclk_region_of_atom(const CDB_ATOM_NODE *atom, const DEV_DEVICE *device)
{
    const DYGR_CLOCK_REGION_INFO &info = required_clock_regions(device);
    std::vector<const DYGR_CLOCK_REGION *> list = info.get_clock_region_list(KIND_LCLK);
    // count_clock_usage falls back to the same alternate list when it sizes its LCLK flags. The
    // two choices must stay in step, or a region number could exceed the number of flags.
    if (list.empty())
        list = info.get_clock_region_list(KIND_LCLK_ALTERNATE);
    int x = 0, y = 0;
    if (!atom_point(atom, device, x, y))
        return 0;
    return region_index(list, x, y) + 1;
}

// Zero-based like the FCLK lookup, with both an unplaced atom and a miss reported as region 0.
int rpt_get_pclk_region_of_atom(const CDB_ATOM_NODE *atom, const DEV_DEVICE *device)
{
    const DYGR_CLOCK_REGION_INFO &info = required_clock_regions(device);
    int x = 0, y = 0;
    if (!atom_point(atom, device, x, y))
        return 0;
    const int index = region_index(info.get_clock_region_list(KIND_PCLK), x, y);
    return index < 0 ? 0 : index;
}

// Counts the placed-data locations whose group equals the kind. Without loaded place data it falls
// back to the number of available elements, so the element argument matters only then and the kind
// only otherwise.
int rpt_count_clock_locations(int kind, DEV_ELEMENT_ENUM element)
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr || device->get_die_info() == nullptr ||
        !device->get_die_info()->is_data_loaded(DEV_DIE_INFO_TYPE_PLACE))
        return CUT_RPT_UTILITY::get_dev_elements_available(element);
    if (device->get_basic_info()->get_element_by_enum(ELEMENT_CLOCK_LOCATION) == nullptr)
        return 0;
    const DYGR_PLACE_INFO *place = place_info_of(device);
    int count = 0;
    for (int location : place->get_locations_of_type(ELEMENT_CLOCK_LOCATION))
    {
        // The test for -1 comes first so that such an entry is never passed to the group lookup.
        if (location != -1 && dygr_get_location_group(place, location, 1) == kind)
            ++count;
    }
    return count;
}

// Finds the highest FCLK index among the driver locations of each region and adds up those indexes
// plus one. Two regions whose highest indexes are 7 and 3 give 8 + 4 = 12.
int rpt_get_fclk_capacity()
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    // Needs the route data as well as the place data; if either is not loaded, the plain count of
    // available driver elements is returned.
    if (device == nullptr || device->get_die_info() == nullptr ||
        !device->get_die_info()->is_data_loaded(DEV_DIE_INFO_TYPE_PLACE) ||
        !device->get_die_info()->is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE))
        return CUT_RPT_UTILITY::get_dev_elements_available(static_cast<DEV_ELEMENT_ENUM>(ELEMENT_FCLK_DRIVER));
    if (device->get_basic_info()->get_element_by_enum(ELEMENT_FCLK_DRIVER) == nullptr)
        return 0;
    const DYGR_CLOCK_REGION_INFO &info = required_clock_regions(device);
    const DYGR_PLACE_INFO *place = place_info_of(device);
    std::vector<int> largest(info.get_clock_region_list(KIND_FCLK).size(), 0);
    for (int location : place->get_locations_of_type(ELEMENT_FCLK_DRIVER))
    {
        const int region = rpt_get_fclk_region_at(dygr_get_location_coordinate(place, location, DYGR_COORDINATE_X),
                                                  dygr_get_location_coordinate(place, location, DYGR_COORDINATE_Y));
        // With an empty region list the lookup still answers 0, and this test keeps that from
        // indexing an empty vector.
        if (region < static_cast<int>(largest.size()))
        {
            const int value = dygr_get_location_coordinate(place, location, COORDINATE_FCLK_INDEX);
            if (value > largest[region])
                largest[region] = value;
        }
    }
    int capacity = 0;
    for (int value : largest)
        capacity += value + 1;
    return capacity;
}

// Adds to the caller's counters without resetting them, so they must be initialised beforehand and
// can gather totals over several atoms. Each output terminal is handled alone: its global fanouts
// set notes and region flags, which are then turned into counts.
void RPT_COLLECTOR::count_clock_usage(const DEV_DEVICE *device, const CDB_ATOM_NODE *atom, int &global, int &regional,
                                      int &fast, int &kind8, int &periphery, bool without_locations) const
{
    const DEV_FAMILY_ENUM family = device ? device->get_basic_info()->get_family_enum() : DEV_FAMILY_INVALID;
    // For these two families regional and periphery use is not split by region: a terminal adds at
    // most 1 to each. Fast clocks are still counted by region.
    const bool region_counting = family != 15 && family != 50;
    int number_of_lclk_regions = rpt_get_clock_region_count(KIND_LCLK);
    if (number_of_lclk_regions == 0)
        number_of_lclk_regions = rpt_get_clock_region_count(KIND_LCLK_ALTERNATE);
    const int number_of_fclk_regions = rpt_get_clock_region_count(KIND_FCLK);
    const int number_of_pclk_regions = rpt_get_clock_region_count(KIND_PCLK);
    // One flag for each region, so several fanouts in the same region count once.
    std::vector<bool> lclk(number_of_lclk_regions), fclk(number_of_fclk_regions), pclk(number_of_pclk_regions);

    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        if (!oterm->has_fanout(CDB_TRAVERSE::FLATTEN))
            continue;
        bool note_global = false, note_regional = false, note_fast = false, note_kind8 = false, note_periphery = false;
        for (const CDB_ATOM_ITERM *iterm : oterm->fanout(CDB_TRAVERSE::FLATTEN))
        {
            if (!iterm->is_global())
                continue;
            const CDB_ATOM_NODE *iterm_atom = iterm->get_atom();
            RPT_ASSERT(atom != 0 && iterm_atom != 0);
            switch (cdb_get_iterm_global_type(iterm))
            {
            case 5:
                note_global = true;
                break;
            case 7:
            case 9:
                // On a device without FCLK regions these fanouts add nothing to the fast count.
                if (number_of_fclk_regions >= 1)
                {
                    // Without locations every fanout is put in region 0, so the terminal counts as
                    // using one region.
                    const int octant = without_locations ? 0 : rpt_get_fclk_region_of_atom(iterm_atom);
                    RPT_ASSERT(octant >= 0 && octant < number_of_fclk_regions);
                    fclk[octant] = true;
                    note_fast = true;
                }
                break;
            case 8:
                note_kind8 = true;
                break;
            case 11:
            case 12:
                // Leaves the switch only; the note stays unset and the loop goes on with the next
                // fanout.
                if (region_counting && number_of_pclk_regions == 0)
                    break;
                if (region_counting)
                {
                    const int octant = without_locations ? 0 : rpt_get_pclk_region_of_atom(iterm_atom, device);
                    RPT_ASSERT(octant >= 0 && octant < number_of_pclk_regions);
                    pclk[octant] = true;
                }
                note_periphery = true;
                break;
            case 6:
            case 10:
                if (region_counting && number_of_lclk_regions == 0)
                    break;
                if (region_counting)
                {
                    // LCLK numbers start at 1, so the value used without locations is 1, not 0,
                    // and the upper bound in the assertion is inclusive. Number 3 sets lclk[2];
                    // number 0 means no region and sets no flag.
                    const int quad = without_locations ? 1 : rpt_get_lclk_region_of_atom(iterm_atom, device);
                    RPT_ASSERT(quad >= 0 && quad <= number_of_lclk_regions);
                    if (quad > 0)
                        lclk[quad - 1] = true;
                }
                note_regional = true;
                break;
            default:
                break;
            }
        }
        if (note_global)
            global += 1;
        // Fanouts in LCLK regions 1, 1 and 4 leave two flags set and add 2. When regions are not
        // counted, the terminal adds 1 however far it spreads.
        if (note_regional)
            regional += region_counting ? count_bits(lclk) : 1;
        if (note_fast)
            fast += count_bits(fclk);
        if (note_periphery)
            periphery += region_counting ? count_bits(pclk) : 1;
        if (note_kind8)
            kind8 += 1;
        // The flags are shared by all the terminals of the atom; left set, the regions of one
        // would be counted again for the next.
        std::fill(lclk.begin(), lclk.end(), false);
        std::fill(fclk.begin(), fclk.end(), false);
        std::fill(pclk.begin(), pclk.end(), false);
    }
}
