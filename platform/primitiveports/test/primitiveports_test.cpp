// Names of primitive cell types by family.
#include "kvtest.h"
#include "netlistcore/netlistcore.h"
#include "primitiveports/primitiveports.h"

TEST(Primitiveports, CellTypeNamesByFamily)
{
    const struct
    {
        int type;
        DEV_FAMILY_ENUM family;
        const char *name;
    } cases[] = {
        {CDB_ATOM_TYPE_LUT, DEV_FAMILY_DROVENAL, "drovenal_lut"},
        {CDB_ATOM_TYPE_IO_PAD, DEV_FAMILY_DROVENAL_E, "drovenal_e_io_pad"},
        {CDB_ATOM_TYPE_REGISTER, DEV_FAMILY_PELLISH, "pellish_register"},
        {77, DEV_FAMILY_SARNDEL, "sarndel_type_77"},
        {CDB_ATOM_TYPE_LUT, static_cast<DEV_FAMILY_ENUM>(999), "unknown_lut"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WYS_INFO::get_wysiwyg_string_name(c.type, c.family), c.name) << c.type;
}
