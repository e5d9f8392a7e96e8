/*
 * Builds a device from a part number and answers questions about its die. DEV_DEVICE::create
 * rejects unusable parts before the constructor looks up the device and family, makes the die and
 * fills in the catalogue's pads and pins. Loading die data here only sets a flag per kind;
 * get_user_location_string depends on those flags, while the gid lookups read the graph without
 * them. Assembler data is separate and is created by its own load call.
 */
#include "partcatalog/dev_device.h"

#include "bitgroups/bitgroups.h"

#include <algorithm>

namespace
{
// Every device of the catalogue has the same small grid; tests that need a
// particular floorplan build their own device graph.
constexpr int s_grid_columns = 16;
constexpr int s_grid_rows = 12;
} // namespace

DEV_BASIC_INFO::DEV_BASIC_INFO(DEV_PART_ENUM part)
    : m_part(part), m_device(DEV_PART_MANAGER::get().get_base_device_of(part)),
      m_family(DEV_PART_MANAGER::get().get_family_of(part))
{
}

bool DEV_DIE_INFO::known(DEV_DIE_INFO_TYPE_ENUM type)
{
    // Guards the flag arrays against a caller's type. s_kinds is 5, so 0 and 1 pass too although
    // the enum does not name them.
    return type >= 0 && type < s_kinds;
}

bool DEV_DIE_INFO::load_data(DEV_DIE_INFO_TYPE_ENUM type)
{
    // A failed load leaves the loaded flag alone: data loaded earlier still counts as loaded.
    if (!known(type) || m_fail[type])
        return false;
    m_loaded[type] = true;
    return true;
}

void DEV_DIE_INFO::unload_data(DEV_DIE_INFO_TYPE_ENUM type)
{
    if (known(type))
        m_loaded[type] = false;
}

bool DEV_DIE_INFO::is_data_loaded(DEV_DIE_INFO_TYPE_ENUM type) const { return known(type) && m_loaded[type]; }

void DEV_DIE_INFO::set_load_failure(DEV_DIE_INFO_TYPE_ENUM type, bool fail)
{
    if (known(type))
        m_fail[type] = fail;
}

namespace
{
std::string element_kind_text(int element)
{
    switch (element)
    {
    case DEV_ELEMENT_LE: return "LE";
    case DEV_ELEMENT_LAB: return "LAB";
    case DEV_ELEMENT_IO: return "IO";
    case DEV_ELEMENT_RAM_BLOCK: return "RAM";
    case DEV_ELEMENT_DSP: return "DSP";
    // Other kinds show their number, so DEV_ELEMENT_LAB_LINE gives "E279".
    default: return "E" + std::to_string(element);
    }
}

std::string block_text(const DYGR_PLACE_BLOCK &block)
{
    return element_kind_text(block.get_element_enum()) + "_X" + std::to_string(block.get_x()) + "_Y" +
           std::to_string(block.get_y()) + "_N" + std::to_string(block.get_z());
}
} // namespace

std::string DEV_DIE_INFO::get_gid_name(uint32_t gid) const
{
    // Place blocks are tried first, so a gid that is both a block and a route element gets the
    // block's text.
    if (const DYGR_PLACE_BLOCK *block = m_dygr.get_place_info()->get_place_block(gid))
        return block_text(*block);
    if (m_dygr.get_route_info()->get_route_element(gid) != nullptr)
        return m_dygr.get_route_info()->get_name(gid);
    return std::string();
}

int DEV_DIE_INFO::get_gid_element(uint32_t gid) const
{
    // Only route elements are searched; a gid known just as a place block gives
    // DEV_ELEMENT_INVALID.
    const DYGR_ROUTE_ELEMENT *e = m_dygr.get_route_info()->get_route_element(gid);
    return e != nullptr ? e->get_element_enum() : DEV_ELEMENT_INVALID;
}

DEV_LOCATION DEV_DIE_INFO::get_gid_location(uint32_t gid) const
{
    const DYGR_ROUTE_ELEMENT *e = m_dygr.get_route_info()->get_route_element(gid);
    if (e == nullptr)
        return DEV_LOCATION();
    std::map<int, int> coordinates{
        {DEV_LOCATION_X, e->get_x()}, {DEV_LOCATION_Y, e->get_y()}, {DEV_LOCATION_Z, e->get_z()}};
    // Coordinate 15 is not the routing graph's: a location recorded for the
    // gid (set_location) may carry it.
    constexpr int k_recorded_coordinate = 15;
    const auto named = m_named.find(static_cast<int32_t>(gid));
    // Only coordinate 15 is taken from the recorded location; x, y and z stay the graph's even if
    // the record differs.
    if (named != m_named.end() && named->second.location.has(k_recorded_coordinate))
        coordinates[k_recorded_coordinate] = named->second.location.get(k_recorded_coordinate);
    return DEV_LOCATION(std::move(coordinates));
}

std::string DEV_DIE_INFO::get_gid_ic_name(uint32_t gid, int kind) const
{
    auto it = m_ic_names.find({gid, kind});
    return it == m_ic_names.end() ? std::string() : it->second;
}

std::string DEV_DIE_INFO::get_user_location_string(int32_t location) const
{
    if (!m_loaded[DEV_DIE_INFO_TYPE_PLACE] || !m_loaded[DEV_DIE_INFO_TYPE_ROUTE])
        return std::string();
    const DYGR_PLACE_INFO *place = m_dygr.get_place_info();
    // A single place block on the die switches the meaning of location from a list index to a gid.
    if (place->get_num_place_blocks() > 0)
    {
        // The sign is tested before the cast, since -1 would otherwise become gid 4294967295.
        const DYGR_PLACE_BLOCK *block = location >= 0 ? place->get_place_block(static_cast<uint32_t>(location)) : nullptr;
        return block != nullptr ? block_text(*block) : "LOCATION_" + std::to_string(location);
    }
    const int element = place->get_element_type(location);
    if (element < 0)
        return "LOCATION_" + std::to_string(location);
    const std::string kind = element_kind_text(element);
    const int x = place->get_x(location);
    const int y = place->get_y(location);
    // N is the location's rank among those sharing its x and y: if the list is 40, 41, 57,
    // location 57 gets N2. One missing from the list gets N0.
    const std::vector<int> here = place->get_locations_at(x, y);
    const auto at = std::find(here.begin(), here.end(), location);
    return kind + "_X" + std::to_string(x) + "_Y" + std::to_string(y) + "_N" +
           std::to_string(at == here.end() ? 0 : at - here.begin());
}

DEV_ASM_INFO::DEV_ASM_INFO(DEV_PART_ENUM part) : m_part(part) {}

// Defined here because the header only forward-declares ASMDB_DIE, and unique_ptr needs the
// complete type to delete it.
DEV_ASM_INFO::~DEV_ASM_INFO() = default;

bool DEV_ASM_INFO::load_data_from_pdb()
{
    // Tested before the die, so a forced failure returns false even when a die is already loaded.
    if (m_fail)
        return false;
    // A repeated load keeps the existing die, so pointers from get_asmdb_die stay valid.
    if (!m_die)
        m_die = std::make_unique<ASMDB_DIE>(m_part);
    return true;
}

// The catalogue's pads and package pins of the device (dev_elements.cpp).
void dev_fill_catalogue_pads(DEV_DEVICE_ENUM device, DEV_PAD_INFO &pads, DEV_PKG_INFO &pins);

// m_pads receives the address of m_die, so m_die must stay declared before it in the class:
// members are built in declaration order.
DEV_DEVICE::DEV_DEVICE(DEV_PART_ENUM part)
    : m_basic(part), m_die(s_grid_columns, s_grid_rows), m_pads(&m_die), m_asm(std::make_unique<DEV_ASM_INFO>(part))
{
    dev_fill_catalogue_pads(m_basic.get_device_enum(), m_pads, m_pkg);
}

std::unique_ptr<DEV_DEVICE> DEV_DEVICE::create(DEV_PART_ENUM part)
{
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    // The known-part test comes first, so the base device is looked up only for a part the manager
    // knows.
    if (!parts.is_known_part(part) || !parts.device_is_installed(parts.get_base_device_of(part)))
        return nullptr;
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<DEV_DEVICE>(new DEV_DEVICE(part));
}
