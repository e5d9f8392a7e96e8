#include <gtest/gtest.h>

#include <memory>

#include "bitmodelreg/bitmodelreg.h"

namespace
{
ASMMDB_TYPE_MODEL type_named(const std::string &name, std::vector<ASMMDB_BIT_FIELD> fields = {})
{
    ASMMDB_TYPE_MODEL type;
    type.name = name;
    type.fields = std::move(fields);
    return type;
}

// The bit generator looks a block's type up by name, then its fields by
// kind: a name or index the factory lacks, and a kind the type lacks, answer
// "none" rather than another type's or field's model.
TEST(BitModelReg, TypesByNameAndIndexFieldsByKind)
{
    const ASMMDB_BIT_FIELD segments{3, {2, 4}};
    const ASMMDB_BIT_FIELD rows{5, {}, true, 8, 16};
    const ASMMDB_ITYPE_FACTORY factory("dre25", {type_named("LAB", {segments, rows}), type_named("IO"),
                                                 type_named("")});
    EXPECT_EQ(factory.get_name(), "dre25");
    ASSERT_EQ(factory.get_num_types(), 3);
    const struct
    {
        const char *name;
        int index;
    } cases[] = {{"LAB", 0}, {"IO", 1}, {"", 2}, {"lab", -1}, {"LAB ", -1}, {"DSP", -1}};
    for (const auto &c : cases)
    {
        EXPECT_EQ(factory.find_type(c.name), c.index) << c.name;
        if (c.index >= 0)
            EXPECT_EQ(factory.get_type(c.index)->name, c.name);
    }
    for (int index : {-1, 3, 1 << 30})
        EXPECT_EQ(factory.get_type(index), nullptr) << index;

    const ASMMDB_TYPE_MODEL &lab = *factory.get_type(0);
    ASSERT_NE(lab.find_field(3), nullptr);
    EXPECT_EQ(*lab.find_field(3), segments);
    ASSERT_NE(lab.find_field(5), nullptr);
    EXPECT_EQ(*lab.find_field(5), rows);
    EXPECT_EQ(lab.find_field(4), nullptr);
    EXPECT_EQ(factory.get_type(1)->find_field(3), nullptr);
}

// Registering a device again (a new device file) replaces its factory; other
// devices' factories stay.
TEST(BitModelReg, RegistryReplacesAFactoryOfTheSameName)
{
    ASMMDB_TYPE_FACTORY_REGISTRY registry;
    EXPECT_EQ(registry.lookup("dre25"), nullptr);
    registry.add_factory(std::make_unique<ASMMDB_ITYPE_FACTORY>("dre25", std::vector{type_named("LAB")}));
    registry.add_factory(std::make_unique<ASMMDB_ITYPE_FACTORY>("srn110", std::vector{type_named("IO")}));
    registry.add_factory(std::make_unique<ASMMDB_ITYPE_FACTORY>("dre25", std::vector{type_named("DSP")}));
    ASSERT_NE(registry.lookup("dre25"), nullptr);
    EXPECT_EQ(registry.lookup("dre25")->find_type("LAB"), -1);
    EXPECT_EQ(registry.lookup("dre25")->find_type("DSP"), 0);
    ASSERT_NE(registry.lookup("srn110"), nullptr);
    EXPECT_EQ(registry.lookup("srn110")->find_type("IO"), 0);
    EXPECT_EQ(registry.lookup("DRE25"), nullptr);
    registry.clear();
    EXPECT_EQ(registry.lookup("srn110"), nullptr);
    EXPECT_EQ(asmmdb_get_type_factory_registry(), asmmdb_get_type_factory_registry());
}

// The device data's types are kept per base device, whole; an empty list
// removes a device's types.
TEST(BitModelReg, DeviceBitModelsAreKeptPerDevice)
{
    ASMMDB_TYPE_MODEL lab = type_named("LAB", {{3, {2, 4}}});
    lab.rules.push_back({"mode", "on", 3, 1, 0, true});
    lab.rules.push_back({"mode", "off", 3, 1, 0, false});
    ASMMDB_TYPE_MODEL io = type_named("IO");
    io.has_bits = false;
    const std::vector<ASMMDB_TYPE_MODEL> types{lab, io};

    asmmdb_set_device_bit_model(DEV_DEVICE_DRE25, types);
    asmmdb_set_device_bit_model(DEV_DEVICE_SRN110, {io});
    EXPECT_EQ(asmmdb_get_device_bit_model(DEV_DEVICE_DRE25), types);
    EXPECT_EQ(asmmdb_get_device_bit_model(DEV_DEVICE_SRN110), std::vector<ASMMDB_TYPE_MODEL>{io});
    EXPECT_TRUE(asmmdb_get_device_bit_model(DEV_DEVICE_INVALID).empty());

    asmmdb_set_device_bit_model(DEV_DEVICE_DRE25, {});
    EXPECT_TRUE(asmmdb_get_device_bit_model(DEV_DEVICE_DRE25).empty());
    EXPECT_EQ(asmmdb_get_device_bit_model(DEV_DEVICE_SRN110).size(), 1u);
    asmmdb_clear_device_bit_models();
    EXPECT_TRUE(asmmdb_get_device_bit_model(DEV_DEVICE_SRN110).empty());
}
} // namespace
