#pragma once
// Stand-in of the primitive port descriptions: the names of the primitive
// (WYSIWYG) cell types per family. A cell type is an atom type number.
#include <string>
#include <vector>

#include "partcatalog/partcatalog.h"

// One row of a primitive's port map: a port type, its kind (0 input, 1
// output; other values are kept as given) and its bit count.
struct WYS_PORT_MAP_ENTRY
{
    int port_type = 0;
    int kind = 0;
    int bit_count = 1;
};

class WYS_INFO
{
public:
    // "<family>_<cell type>" in lower case: the family's debug string and
    // the atom type's debug name ("drovenal_lut", "drovenal_type_77");
    // "unknown_..." for a family the catalogue lacks.
    static std::string get_wysiwyg_string_name(int wys_type, DEV_FAMILY_ENUM family);
    // The port map of a type and physical implementation (see
    // WYS_PORT_MAPS below): its entries, null when empty.
    static const WYS_PORT_MAP_ENTRY *get_port_map(int wys_type, int phys_impl);
    static int get_port_map_size(int wys_type, int phys_impl);
};

// Port maps of primitive types by physical implementation. A map set for
// the (type, implementation) pair wins, then one set for the type under any
// implementation (-1), then the built-in map of the type: look-up tables
// (202), registers (31), I/O input and output buffers (702, 703). Other
// types have an empty map.
class WYS_PORT_MAPS
{
public:
    static constexpr int ANY_IMPLEMENTATION = -1;
    static void set_port_map(int wys_type, int phys_impl, std::vector<WYS_PORT_MAP_ENTRY> entries);
    // Forgets the maps set (the built-in ones stay).
    static void clear_port_maps();
};

