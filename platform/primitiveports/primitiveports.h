#pragma once
// Stand-in of the primitive port descriptions: the names of the primitive
// (WYSIWYG) cell types per family. A cell type is an atom type number.
#include <string>

#include "partcatalog/partcatalog.h"

class WYS_INFO
{
public:
    // "<family>_<cell type>" in lower case: the family's debug string and
    // the atom type's debug name ("drovenal_lut", "drovenal_type_77");
    // "unknown_..." for a family the catalogue lacks.
    static std::string get_wysiwyg_string_name(int wys_type, DEV_FAMILY_ENUM family);
};
