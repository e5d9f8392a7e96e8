// Clone partitions: a clone's placed atoms still sit in its master's region,
// because its database was taken over from the master. The walk finds master
// and clone by where the first placed atom lies, moves the clone's atoms into
// its own region (mirrored across the zipper column when the two regions lie
// on opposite sides of it) and records each partition's offset for the
// routing merge of the load.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "areamanager/areamanager.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_database_routing_sys.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "routinggraph/dygr_sub_locations.h"
#include "routinggraph/routinggraph.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
constexpr MSG_D_LEVEL s_level = static_cast<MSG_D_LEVEL>(2);
// Clock regions of this type cover the device's ordinary columns; the
// zipper is a column none of them covers.
constexpr int s_zipper_clock_region_type = 7;
// An atom of this element type may sit on a location of the next one.
constexpr int s_relaxed_atom_element = 644;
constexpr int s_relaxed_location_element = 645;

// The uncovered column farthest from both edges; the leftmost on a tie, -1
// when every column is covered.
int find_zipper_column(const DYGR_PLACE_INFO &place)
{
    const int columns = place.get_num_columns();
    std::vector<int> covered(std::max(columns, 0), 0);
    for (const DYGR_CLOCK_REGION *region :
         place.get_clock_region_info()->get_clock_region_list(s_zipper_clock_region_type))
    {
        for (int x = region->get_lower_left_corner().x; x <= region->get_upper_right_corner().x; ++x)
            if (x >= 0 && x < columns)
                covered[x] = 1;
    }
    int zipper = -1;
    int best = -1;
    for (int i = 0; i < columns; ++i)
    {
        if (covered[i] != 0)
            continue;
        const int distance = std::min(i, columns - i);
        if (distance > best)
        {
            best = distance;
            zipper = i;
        }
    }
    khd_print_debug(s_level, "Device Check: zipper found at x= %d", zipper);
    return zipper;
}

// A placed atom: a placement location (the stand-in's atoms carry no
// routing-element locations, so a negative index other than -1 has no
// position).
bool atom_position(const DYGR_PLACE_INFO &place, const CDB_ATOM_NODE &atom, int &x, int &y)
{
    const int location = atom.get_location_index();
    if (location < 0)
        return false;
    x = place.get_x(location);
    y = place.get_y(location);
    return x >= 0 || y >= 0;
}

// The location at (x, y) with the atom's sub-location that the atom may move
// to, or -1: its element type must match, and no other atom may hold it.
int matching_location(const DYGR_PLACE_INFO &place, int from, int x, int y, const std::set<int> &taken)
{
    const int location = dygr_find_location(place, x, y, dygr_get_sub_location(place, from));
    if (location == -1 || taken.count(location) != 0)
        return -1;
    const int element_type = place.get_element_type(from);
    const int type = place.get_element_type(location);
    return type == element_type || (element_type == s_relaxed_atom_element && type == s_relaxed_location_element)
               ? location
               : -1;
}

std::vector<CDB_ATOM_NODE *> partition_atoms(KHD_PARTITION &partition)
{
    KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
    if (state == nullptr || !state->has_netlist())
        return {};
    return state->get_netlist().nodes(CDB_TRAVERSE::FLATTEN);
}
} // namespace

bool KHD_DATABASE_UTILS::process_clone_partitions()
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::process_clone_partitions", "Databases");
    if (!initialize_lregion())
        return false;
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    DYGR_DIE_INFO *die = device != nullptr && device->get_die_info() != nullptr
                             ? device->get_die_info()->get_dygr_die_info()
                             : nullptr;
    const DYGR_PLACE_INFO *place = die != nullptr ? die->get_place_info() : nullptr;
    const DYGR_ROUTE_INFO *route = die != nullptr ? die->get_route_info() : nullptr;
    if (place == nullptr || route == nullptr)
    {
        MSG_INTERNAL_ERROR::report("place_info != 0 && route_info != 0", "KHD", __FILE__, __LINE__);
        return false;
    }
    KHD_DATABASE_MODEL_UTILS::clear_clone_relocations();
    const int zip = find_zipper_column(*place);

    // The clone processing works on this facade's own design.
    KHD_DESIGN &design = m_impl->m_khd_design;
    std::map<int, std::pair<KHD_PARTITION *, KTL::BBOX>> boxes_by_partition;
    std::vector<KTL::BBOX> boxes;
    for (const LREGION::REGION *region : LREGION::MANAGER::get().regions())
    {
        if (region->is_reserved() || region->get_members().empty())
            continue;
        const HDB_INSTANCE_NAME *member = region->get_members().front();
        if (!design.is_partition(member))
            continue;
        const std::vector<KTL::BBOX> &polygon = region->get_polygon(LREGION::POLYGON_TYPE_PLACE);
        if (polygon.empty())
            continue;
        KHD_PARTITION *partition = design.get_partition(member);
        const KTL::BBOX &box = polygon.front();
        khd_print_debug(s_level, "Partition Check: partition %s has region X%d Y%d X%d Y%d",
                        partition->get_hpath().c_str(), box.get_min_x(), box.get_min_y(), box.get_max_x(),
                        box.get_max_y());
        boxes_by_partition[partition->get_id()] = {partition, box};
        boxes.push_back(box);
    }

    int processed = 0;
    int incompatible = 0;
    int relocated_total = 0;
    bool no_master = false;
    for (auto &[id, entry] : boxes_by_partition)
    {
        KHD_PARTITION *partition = entry.first;
        const KTL::BBOX &rgnb = entry.second;
        const std::string name = partition->get_hpath();
        const std::vector<CDB_ATOM_NODE *> atoms = partition_atoms(*partition);
        int ax = 0;
        int ay = 0;
        bool found = false;
        for (const CDB_ATOM_NODE *atom : atoms)
            if (atom_position(*place, *atom, ax, ay))
            {
                found = true;
                break;
            }
        if (!found)
        {
            khd_print_debug(s_level, "Partition Check: partition %s has no placed atom", name.c_str());
            continue;
        }
        KTL::BBOX rgna = rgnb;
        if (rgnb.contains(ax, ay))
            khd_print_debug(s_level, "Partition Check: partition %s is master", name.c_str());
        else
        {
            const auto it = std::find_if(boxes.begin(), boxes.end(),
                                         [ax, ay](const KTL::BBOX &box) { return box.contains(ax, ay); });
            khd_print_debug(s_level, "Partition Check: partition %s is clone", name.c_str());
            if (it == boxes.end())
            {
                // Nothing to copy the placement from: the result is false and
                // the remaining partitions are left as they are.
                khd_print_debug(s_level, "Partition Check: Error: partition %s has no master", name.c_str());
                no_master = true;
                break;
            }
            rgna = *it;
        }
        if (rgnb.get_max_x() - rgnb.get_min_x() != rgna.get_max_x() - rgna.get_min_x() ||
            rgnb.get_max_y() - rgnb.get_min_y() != rgna.get_max_y() - rgna.get_min_y())
        {
            khd_print_debug(s_level, "Partition Check: Error: partition %s dimension does not match its master.",
                            name.c_str());
            ++processed;
            ++incompatible;
            continue;
        }
        const int dx = rgnb.get_min_x() - rgna.get_min_x();
        const int dy = rgnb.get_min_y() - rgna.get_min_y();
        khd_print_debug(s_level, "Partition Check: partition %s has direct offset %d %d", name.c_str(), dx, dy);
        if (dx == 0 && dy == 0)
        {
            KHD_DATABASE_MODEL_UTILS::set_clone_relocation(partition, 0, 0, false);
            continue;
        }
        bool flip = false;
        int x_offset = dx;
        if (zip != -1)
        {
            const bool inside_a = rgna.get_min_x() < zip && rgna.get_max_x() > zip;
            const bool inside_b = rgnb.get_min_x() < zip && rgnb.get_max_x() > zip;
            if (inside_a || inside_b)
            {
                // A region split by the zipper cannot be mirrored; the clone is
                // left in place and the result is false.
                khd_print_debug(s_level, "Partition Check: Error: zipper column %d lies inside the region of %s%s.",
                                zip, inside_a ? "the master of " : "", name.c_str());
                ++processed;
                ++incompatible;
                continue;
            }
            if ((rgnb.get_max_x() < zip && zip < rgna.get_min_x()) ||
                (rgna.get_max_x() < zip && zip < rgnb.get_min_x()))
            {
                flip = true;
                x_offset = rgnb.get_max_x() + rgna.get_min_x();
            }
        }
        KHD_DATABASE_MODEL_UTILS::set_clone_relocation(partition, x_offset, dy, flip);

        // Locations held by the atoms of the other partitions, and those this
        // relocation hands out: two atoms never share one.
        const std::set<const CDB_ATOM_NODE *> moving(atoms.begin(), atoms.end());
        std::set<int> taken;
        for (KHD_PARTITION &other : design.get_top_partition().tree())
        {
            const KHD_STATE *state = other.get_state(KHD_PARTITION::s_unspecified);
            if (state == nullptr || !state->has_netlist())
                continue;
            for (const CDB_ATOM_NODE *atom : state->get_netlist().nodes(CDB_TRAVERSE::LOCAL))
                if (atom->get_location_index() >= 0 && moving.count(atom) == 0)
                    taken.insert(atom->get_location_index());
        }
        int moved = 0;
        int illegal = 0;
        for (CDB_ATOM_NODE *atom : atoms)
        {
            if (atom->get_location_index() == -1)
                continue;
            int x = 0;
            int y = 0;
            int target = -1;
            if (atom_position(*place, *atom, x, y))
            {
                const int nx = flip ? x_offset - x : x_offset + x;
                target = matching_location(*place, atom->get_location_index(), nx, y + dy, taken);
            }
            if (target == -1)
            {
                ++illegal;
                continue;
            }
            taken.insert(target);
            atom->set_location_index(target);
            ++moved;
        }
        khd_print_debug(s_level, "Partition Check: relocated %d atoms in partition %s.", moved, name.c_str());
        if (illegal > 0)
        {
            khd_print_debug(s_level, "Partition Check: Error: %d atoms in partition %s have illegal placement.",
                            illegal, name.c_str());
            ++incompatible;
        }
        ++processed;
        relocated_total += moved;
    }
    khd_print_debug(s_level,
                    "Partition Check: Summary: %d atoms relocated in %d clone partitions (%d clones not compatible).",
                    relocated_total, processed, incompatible);
    return incompatible == 0 && !no_master;
}
