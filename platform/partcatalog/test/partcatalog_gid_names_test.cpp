// What a die tells of a route element's gid (element, coordinates, IC names,
// the IC-name data kind) and an accessor without bit data.
#include <memory>

#include <gtest/gtest.h>

#include "partcatalog/dev_device.h"

namespace
{
// Overrides device selection alone, so the bit queries at the end of the test get the base class's
// answers.
class PLAIN_ACCESSOR final : public KASM_ACCESSOR_PROXY
{
public:
    void select_device(DEV_DEVICE_ENUM, DEV_PART_ENUM) override {}
};
} // namespace

TEST(PartcatalogGidNames, ElementLocationAndIcNamesOfAGid)
{
    std::unique_ptr<DEV_DEVICE> device = DEV_DEVICE::create(DEV_PART_DRV45F1152I5);
    ASSERT_NE(device, nullptr);
    DEV_DIE_INFO *die = device->get_die_info();
    DYGR_ROUTE_INFO *route = die->get_dygr_die_info()->get_route_info();
    // The element gets its global id in two steps: add_element returns the graph's own id, and
    // get_global_id turns that into the gid the die is asked about. The arguments 3, 4 and the
    // final 2 come back below as X, Y and Z.
    const uint32_t wire = route->get_global_id(route->add_element(279, 3, 4, 1, 1, DEV_DIRECTION_INVALID, 2));
    EXPECT_EQ(die->get_gid_element(wire), 279);
    EXPECT_EQ(die->get_gid_location(wire).get(DEV_LOCATION_X), 3);
    EXPECT_EQ(die->get_gid_location(wire).get(DEV_LOCATION_Y), 4);
    EXPECT_EQ(die->get_gid_location(wire).get(DEV_LOCATION_Z), 2);
    EXPECT_FALSE(die->get_gid_location(wire).has(15));
    // The next gid has no element, so the die answers with the invalid element and an empty
    // location.
    EXPECT_EQ(die->get_gid_element(wire + 1), DEV_ELEMENT_INVALID);
    EXPECT_TRUE(die->get_gid_location(wire + 1).empty());
    // A location recorded for the gid adds its coordinate 15; its other
    // coordinates stay the routing graph's.
    die->set_location(static_cast<int32_t>(wire), "W", DEV_ELEMENT_LAB_LINE,
                      DEV_LOCATION({{DEV_LOCATION_X, 9}, {15, 0}}));
    EXPECT_TRUE(die->get_gid_location(wire).has(15));
    EXPECT_EQ(die->get_gid_location(wire).get(15), 0);
    // X stays 3 from the graph although the recorded location says 9.
    EXPECT_EQ(die->get_gid_location(wire).get(DEV_LOCATION_X), 3);
    std::string name;
    die->get_element_name(wire, name);
    EXPECT_EQ(name, route->get_name(wire));
    // IC names are kept per gid and kind number. An unset one reads as empty, and kinds 1 and 2 do
    // not overwrite each other.
    EXPECT_EQ(die->get_gid_ic_name(wire, 1), "");
    die->set_gid_ic_name(wire, 1, "ic_w");
    die->set_gid_ic_name(wire, 2, "sch_w");
    EXPECT_EQ(die->get_gid_ic_name(wire, 1), "ic_w");
    EXPECT_EQ(die->get_gid_ic_name(wire, 2), "sch_w");

    // Loading marks the kind as loaded until it is unloaded. Once a failure is set for the kind,
    // the same call returns false.
    EXPECT_TRUE(die->load_data(DEV_DIE_INFO_TYPE_ICNAME, std::string()));
    EXPECT_TRUE(die->is_data_loaded(DEV_DIE_INFO_TYPE_ICNAME));
    die->unload_data(DEV_DIE_INFO_TYPE_ICNAME);
    EXPECT_FALSE(die->is_data_loaded(DEV_DIE_INFO_TYPE_ICNAME));
    die->set_load_failure(DEV_DIE_INFO_TYPE_ICNAME, true);
    EXPECT_FALSE(die->load_data(DEV_DIE_INFO_TYPE_ICNAME, std::string()));

    PLAIN_ACCESSOR accessor;
    // Without bit data a bit reads as false and a row has width 0.
    EXPECT_FALSE(accessor.get_bit_value(5, 0));
    EXPECT_EQ(accessor.get_row_width(0, 2, 1), 0u);
}
