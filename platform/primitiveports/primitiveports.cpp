#include "primitiveports/primitiveports.h"

#include <cctype>

#include "netlistcore/netlistcore.h"
#include "partnames/partnames.h"

std::string WYS_INFO::get_wysiwyg_string_name(int wys_type, DEV_FAMILY_ENUM family)
{
    std::string family_name = DEV_FAMILY_MANAGER::get().get_info(family) != nullptr ? dstr_get_debug_string(family) : "unknown";
    std::string name = family_name + "_" + cdb_atom_type_debug_string(wys_type);
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}
