// Names of primitive cell types by family.
#include "kvtest.h"
#include "netlistcore/netlistcore.h"
#include "primitiveports/primitiveports.h"

#include <tuple>
#include <vector>

#include "netlistcore/netlistcore_io.h"

// The last two rows cover the fallbacks: type 77 has no debug name, so its number goes into the
// name, and 999 is no known family, so only the prefix becomes "unknown".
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
    // The type is streamed so that a failing row can be told from the others.
    for (const auto &c : cases)
        EXPECT_EQ(WYS_INFO::get_wysiwyg_string_name(c.type, c.family), c.name) << c.type;
}

TEST(Primitiveports, PortMapsByTypeAndImplementation)
{
    // Copies a map into tuples, which compare with ==. For an empty map the size is 0, so the null
    // pointer is not indexed.
    auto map_of = [](int type, int impl) {
        std::vector<std::tuple<int, int, int>> out;
        const WYS_PORT_MAP_ENTRY *map = WYS_INFO::get_port_map(type, impl);
        for (int i = 0; i < WYS_INFO::get_port_map_size(type, impl); ++i)
            out.emplace_back(map[i].port_type, map[i].kind, map[i].bit_count);
        return out;
    };
    using MAP = std::vector<std::tuple<int, int, int>>;
    EXPECT_EQ(map_of(CDB_ATOM_TYPE_IO_IBUF, 1), (MAP{{10, 0, 1}, {114, 1, 1}}));
    EXPECT_EQ(map_of(CDB_ATOM_TYPE_REGISTER, 1).size(), 8u);
    EXPECT_EQ(map_of(77, 1), MAP{});
    EXPECT_EQ(WYS_INFO::get_port_map(77, 1), nullptr);

    // The maps set here are static state that outlives the test, so clear_port_maps below must run
    // before the built-in maps can be checked again.
    WYS_PORT_MAPS::set_port_map(77, WYS_PORT_MAPS::ANY_IMPLEMENTATION, {{5, 0, 4}});
    WYS_PORT_MAPS::set_port_map(77, 2, {{6, 1, 2}});
    WYS_PORT_MAPS::set_port_map(CDB_ATOM_TYPE_IO_IBUF, 1, {});
    EXPECT_EQ(map_of(77, 1), (MAP{{5, 0, 4}})) << "the map for any implementation";
    EXPECT_EQ(map_of(77, 2), (MAP{{6, 1, 2}})) << "the implementation's own map wins";
    EXPECT_EQ(map_of(CDB_ATOM_TYPE_IO_IBUF, 1), MAP{}) << "a map set empty replaces the built-in one";
    WYS_PORT_MAPS::clear_port_maps();
    EXPECT_EQ(map_of(77, 2), MAP{});
    EXPECT_EQ(map_of(CDB_ATOM_TYPE_IO_IBUF, 1).size(), 2u);
}
