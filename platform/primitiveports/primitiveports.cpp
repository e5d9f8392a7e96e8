/*
 * Builds lower-case primitive names and finds the port map for an atom type and physical
 * implementation. Maps registered at run time sit in a mutex-guarded store and are searched before
 * the built-in tables. The pointer and size getters both go through the same search, so they agree
 * as long as the store is not changed between the two calls.
 */
#include "primitiveports/primitiveports.h"

#include <cctype>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>

#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_io.h"
#include "partnames/partnames.h"

std::string WYS_INFO::get_wysiwyg_string_name(int wys_type, DEV_FAMILY_ENUM family)
{
    // A family the manager does not know gets the prefix "unknown" instead of being turned into
    // text.
    std::string family_name = DEV_FAMILY_MANAGER::get().get_info(family) != nullptr ? dstr_get_debug_string(family) : "unknown";
    std::string name = family_name + "_" + cdb_atom_type_debug_string(wys_type);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and plain char may be signed.
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// ---- port maps
namespace
{
// Built-in maps; the port types are those the netlist stand-in names for
// the same atom types (netlistcore_import.h).
const WYS_PORT_MAP_ENTRY k_wys_lut_map[] = {
    {0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, 0, 1}, {6, 0, 1}, {7, 0, 1},
    {8, 0, 1}, {9, 0, 1}, {0, 1, 1}, {1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1},
};
const WYS_PORT_MAP_ENTRY k_wys_register_map[] = {
    {0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, 0, 1}, {6, 0, 1}, {0, 1, 1},
};
const WYS_PORT_MAP_ENTRY k_wys_ibuf_map[] = {{10, 0, 1}, {114, 1, 1}};
const WYS_PORT_MAP_ENTRY k_wys_obuf_map[] = {{9, 0, 1}, {22, 0, 1}, {3, 1, 1}};

struct WYS_PORT_MAP_STORE
{
    std::mutex mutex;
    std::map<std::pair<int, int>, std::vector<WYS_PORT_MAP_ENTRY>> set;
};
WYS_PORT_MAP_STORE &wys_port_map_store()
{
    static WYS_PORT_MAP_STORE s_maps;
    return s_maps;
}

// Returns a pointer into the store or a built-in table, not a copy. The lock ends with the search,
// so a pointer to a registered map is good only until that map is replaced or cleared.
std::pair<const WYS_PORT_MAP_ENTRY *, int> wys_find_port_map(int wys_type, int phys_impl)
{
    WYS_PORT_MAP_STORE &maps = wys_port_map_store();
    {
        std::lock_guard<std::mutex> lock(maps.mutex);
        // A map for the exact implementation wins over one registered for any implementation.
        for (int impl : {phys_impl, WYS_PORT_MAPS::ANY_IMPLEMENTATION})
        {
            auto it = maps.set.find({wys_type, impl});
            // A registered map counts even when empty: registering no entries for the LUT type
            // gives null and 0, not the 15 built-in entries.
            if (it != maps.set.end())
                return {it->second.empty() ? nullptr : it->second.data(), static_cast<int>(it->second.size())};
        }
    }
    // The built-in tables depend on the atom type alone; the implementation is ignored here.
    switch (wys_type)
    {
    case CDB_ATOM_TYPE_LUT: return {k_wys_lut_map, static_cast<int>(std::size(k_wys_lut_map))};
    case CDB_ATOM_TYPE_REGISTER: return {k_wys_register_map, static_cast<int>(std::size(k_wys_register_map))};
    case CDB_ATOM_TYPE_IO_IBUF: return {k_wys_ibuf_map, static_cast<int>(std::size(k_wys_ibuf_map))};
    case CDB_ATOM_TYPE_IO_OBUF: return {k_wys_obuf_map, static_cast<int>(std::size(k_wys_obuf_map))};
    default: return {nullptr, 0};
    }
}
} // namespace

void WYS_PORT_MAPS::set_port_map(int wys_type, int phys_impl, std::vector<WYS_PORT_MAP_ENTRY> entries)
{
    WYS_PORT_MAP_STORE &maps = wys_port_map_store();
    std::lock_guard<std::mutex> lock(maps.mutex);
    // Registering the same type and implementation again replaces the whole map; entries are not
    // combined.
    maps.set[{wys_type, phys_impl}] = std::move(entries);
}

void WYS_PORT_MAPS::clear_port_maps()
{
    WYS_PORT_MAP_STORE &maps = wys_port_map_store();
    std::lock_guard<std::mutex> lock(maps.mutex);
    // With the store empty, lookups fall back to the built-in tables.
    maps.set.clear();
}

const WYS_PORT_MAP_ENTRY *WYS_INFO::get_port_map(int wys_type, int phys_impl)
{
    return wys_find_port_map(wys_type, phys_impl).first;
}

int WYS_INFO::get_port_map_size(int wys_type, int phys_impl) { return wys_find_port_map(wys_type, phys_impl).second; }
