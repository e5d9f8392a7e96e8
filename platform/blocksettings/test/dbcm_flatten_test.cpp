// Bit-vector attributes, instance paths, the chip's flattening and the
// flattener's flat intents over the configuration model.
#include <gtest/gtest.h>

#include "blocksettings/blocksettings.h"

namespace
{
KSYM bcm(const std::string &name) { return KSYM::use(KSYM::use_namespace(BCM_NAMESPACE::name), name); }

// Turns text with the highest bit first into a vector, so expected values read like binary
// numbers.
KTL_BOOL_VECTOR bits(const std::string &text)
{
    KTL_BOOL_VECTOR v(text.size());
    // The first character goes to the highest position: "1010" has size 4, so its characters land
    // on bits 3, 2, 1 and 0, and bits 3 and 1 are set.
    for (size_t i = 0; i < text.size(); ++i)
        v.assign_bit(text.size() - 1 - i, text[i] == '1');
    return v;
}

// Type "top_t" with attributes mode (symbol) and init (bit vector) and a
// child clk of type "clk_t" (attribute sel); "loop_t" holds itself.
std::shared_ptr<DBCM_CONFIG_MODEL> make_model()
{
    auto model = std::make_shared<DBCM_CONFIG_MODEL>();
    model->block_types.emplace_back("top_t");
    model->block_types.back().add_port(IHC_PORT_TYPE_INPUT, "d");
    // The two flags of an attribute tell a symbol (true, false) from a bit vector (false, true). A
    // child is given as its name and the name of its type, which is looked up among the intent
    // types.
    model->intent_types.push_back({"top_t",
                                   {{"mode", true, false, "MODE_DESC"}, {"init", false, true, "INIT_DESC"}},
                                   {{"clk", "clk_t"}}});
    model->intent_types.push_back({"clk_t", {{"sel", true, false, "SEL_DESC"}}, {}});
    // Following the child types blindly would never end here, so this type tests that the
    // expansion stops.
    model->intent_types.push_back({"loop_t", {{"a", true, false, ""}}, {{"inner", "loop_t"}}});
    model->instances.push_back({"top", "top_t", 1, 1, 0});
    model->instances.push_back({"loop", "loop_t", 2, 1, 0});
    return model;
}
} // namespace

// The model is applied straight to the chip's device, so nothing is registered for the part and
// nothing has to be removed afterwards.
TEST(DbcmFlatten, InstancesCarryTheirTypesIntentChildrenAndBitVectors)
{
    DBCM_CHIP chip(DEV_PART_DRV16F672C6);
    chip.get_device()->apply_config_model(make_model());
    DBCM_INSTANCE *top = chip.add_instance("top");
    // The intent is found through the type that the model gives the instance, and is named after
    // the type and not after the instance.
    EXPECT_EQ(top->get_intent()->get_name(), "top_t");
    ASSERT_EQ(top->get_intent()->get_attribute_table().size(), 2U);
    EXPECT_EQ(top->get_intent()->get_attribute_table()[1].descriptor, "INIT_DESC");
    ASSERT_NE(top->get_intent()->get_port_block(), nullptr);
    DBCM_INSTANCE *clk = top->get_child_instance(bcm("clk"));
    // No one added clk: it was created from the child list of top_t, with the intent of its own
    // type.
    ASSERT_NE(clk, nullptr);
    EXPECT_EQ(clk->get_intent()->get_name(), "clk_t");
    // The path joins the names from the top instance down with the given separator. A top instance
    // gives its bare name, without a leading separator.
    EXPECT_EQ(clk->get_path_str("__", false, false), "top__clk");
    EXPECT_EQ(top->get_path_str("__", false, false), "top");
    // A type holding itself is expanded once.
    const DBCM_INSTANCE *loop = chip.get_instance("loop");
    ASSERT_NE(loop->get_child_instance(bcm("inner")), nullptr);
    // inner exists, but its type already occurs above it, so it gets no children of its own.
    EXPECT_TRUE(loop->get_child_instance(bcm("inner"))->get_children().empty());

    top->set_attribute("mode", "fast");
    top->set_bitvec_attribute("init", bits("1010"));
    clk->set_attribute("sel", "clk_mux_a");
    // The custom query covers symbol attributes and the direct one bit vectors. For mode, which is
    // set as a symbol, only the custom query answers true.
    EXPECT_TRUE(top->custom_attr_exists_and_set(bcm("mode")));
    EXPECT_FALSE(top->direct_attr_exists_and_set(bcm("mode")));
    ASSERT_NE(top->get_bitvec(bcm("init")), nullptr);
    // Setting a symbol drops the bit vector and the other way round.
    top->set_attribute("init", "x");
    EXPECT_EQ(top->get_bitvec(bcm("init")), nullptr);
    top->set_bitvec_attribute("init", bits("1010"));
    EXPECT_TRUE(top->get_symbol(bcm("init")).is_null());

    // The flattened copy belongs to the caller. It gathers the values of top and of its children
    // in one object.
    std::unique_ptr<DBCM_FLATTENED_INSTANCE> flattened = chip.flatten(*top);
    EXPECT_EQ(flattened->get_intent()->get_name(), "top_t");
    EXPECT_EQ(flattened->get_bitvec(bcm("init")), bits("1010"));
    DBCM_ATTRIBUTE_VALUES values;
    flattened->get_attribute_values(values);
    // A child's attribute is listed under its path, so sel of clk becomes clk__sel. Bit vectors
    // are given as text with the highest bit first, in the same order as bits() takes them.
    EXPECT_EQ(values, (DBCM_ATTRIBUTE_VALUES{{"mode", "fast"}, {"init", "1010"}, {"clk__sel", "clk_mux_a"}}));
}

// A flat intent lists the attributes of a type and its children under running indexes. A flat
// instance then uses the same indexes to read the values of one instance on a chip. Here mode is
// left unset on purpose.
TEST(DbcmFlatten, FlatIntentListsPathsAndTheFlatInstanceReadsThem)
{
    DBCM_CHIP chip(DEV_PART_DRV16F672C6);
    chip.get_device()->apply_config_model(make_model());
    DBCM_INSTANCE *top = chip.add_instance("top");
    top->set_bitvec_attribute("init", bits("01"));
    top->get_child_instance(bcm("clk"))->set_attribute("sel", "a");

    DBCM_FLATTENER flattener(DBCM_FLATTENER::MODE_ATTRIBUTES);
    // The flat intent is made from types alone; the model is passed in so that the child type
    // clk_t can be resolved. No values of top enter it, which is why the same flat intent can
    // serve another instance name below.
    const DBCM_FLAT_INTENT flat = flattener.flatten(*top->get_intent(), chip.get_device()->get_config_model());
    EXPECT_EQ(flat.get_type(), "top_t");
    // Two attributes of top_t and one of clk_t. The assertion stops the test on a wrong count, so
    // the loop below does not ask for an index out of range.
    ASSERT_EQ(flat.get_nattributes(), 3);
    struct ROW
    {
        std::string path;
        std::string name;
        int type;
    };
    // An empty path stands for the top instance itself. Type 0 is a symbol attribute and type 1 a
    // bit vector.
    const ROW expected[] = {{"", "mode", 0}, {"", "init", 1}, {"clk", "sel", 0}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(flat.get_path_name(flat.get_path_index_for_attribute(i)), expected[i].path);
        EXPECT_EQ(flat.get_attribute_name(i), expected[i].name);
        EXPECT_EQ(flat.get_attribute_type(i), expected[i].type);
    }

    const DBCM_FLAT_INSTANCE instance(flat, &chip, bcm("top"));
    // mode is listed in the flat intent but has no value on the chip: being listed and being
    // defined are different things.
    EXPECT_FALSE(instance.is_attribute_defined(0));
    EXPECT_TRUE(instance.is_attribute_defined(1));
    // The getter has to suit the attribute type: direct for bit vectors such as index 1, custom
    // for symbols such as index 2.
    EXPECT_EQ(instance.get_direct_attribute_value(1), bits("01"));
    EXPECT_TRUE(instance.is_attribute_defined(2));
    EXPECT_EQ(instance.get_custom_attribute_value(2), bcm("a"));
    DBCM_ATTRIBUTE_VALUES values;
    instance.get_attribute_values(values);
    // The unset mode is left out altogether and not listed with an empty text.
    EXPECT_EQ(values, (DBCM_ATTRIBUTE_VALUES{{"init", "01"}, {"clk__sel", "a"}}));

    // An instance the chip lacks defines nothing.
    const DBCM_FLAT_INSTANCE none(flat, &chip, bcm("nowhere"));
    // Attribute 1 is set on "top", so false here shows that values are looked up by instance name
    // on the chip and not kept in the flat intent.
    EXPECT_FALSE(none.is_attribute_defined(1));
}

TEST(DbcmFlatten, StandardSettingsIgnoreLetterCase)
{
    EXPECT_TRUE(DBCM::is_standard_setting(bcm("NONE")));
    EXPECT_TRUE(DBCM::is_standard_setting(bcm("off")));
    EXPECT_FALSE(DBCM::is_standard_setting(bcm("clk_mux_a")));
    // A null symbol is accepted as an argument and does not count as a standard setting.
    EXPECT_FALSE(DBCM::is_standard_setting(KSYM()));
}

// No configuration model is used here, so the attributes exist only because they are set by name.
TEST(DbcmFlatten, StoredFormKeepsBitVectorsPortInversionsAndFirmwareBits)
{
    auto manager = std::make_shared<DBCM_DB_MANAGER>("lib");
    DBCM_CHIP *chip = manager->create_chip(DEV_PART_DRV16F672C6);
    ASSERT_NE(chip, nullptr);
    DBCM_INSTANCE *top = chip->add_instance("top one");
    top->set_bitvec_attribute("init", bits("1010"));
    // A single zero bit is a value: it must not be stored as if the attribute were unset.
    top->add_child_instance("sub")->set_bitvec_attribute("mask", bits("0"));
    chip->add_rpi(bcm("top one")).set_rpi_bit(1003, true);
    // The bit is explicitly false, so that turning it to true further down is a change the
    // comparison has to see.
    chip->add_rpi(bcm("top one")).set_rpi_bit(1004, false);
    chip->add_firmware_bits()->records.push_back({{{"a/b", "top one"}}, "3f"});

    std::string bytes;
    ASSERT_TRUE(DBCM_MODEL(manager).write_bytes(bytes));
    DBCM_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes)) << bytes;
    EXPECT_TRUE(dbcm_managers_equal(*back.get_manager(), *manager));
    const DBCM_CHIP *read = back.get_manager()->get_chip(0);
    EXPECT_TRUE(read->get_rpi(bcm("top one")).get_rpi_bit(1003));
    ASSERT_NE(read->get_firmware_bits(), nullptr);
    EXPECT_EQ(read->get_firmware_bits()->records.at(0).hex_value, "3f");

    // The comparison sees each of them.
    back.get_manager()->get_chip(0)->add_instance("top one")->get_child_instance(bcm("sub"))->set_bitvec_attribute(
        "mask", bits("1"));
    EXPECT_FALSE(dbcm_managers_equal(*back.get_manager(), *manager));
    // Each fresh read undoes the previous change, so every inequality below has one cause.
    ASSERT_TRUE(back.read_bytes(bytes));
    back.get_manager()->get_chip(0)->add_rpi(bcm("top one")).set_rpi_bit(1004, true);
    EXPECT_FALSE(dbcm_managers_equal(*back.get_manager(), *manager));
    ASSERT_TRUE(back.read_bytes(bytes));
    back.get_manager()->get_chip(0)->add_firmware_bits()->records.clear();
    EXPECT_FALSE(dbcm_managers_equal(*back.get_manager(), *manager));

    // Broken extras are refused.
    const std::string cut = bytes.substr(0, bytes.find("extras")) + "extras 1 0 0\nbitvec 1 3:top 4:init 2:x1\n";
    EXPECT_FALSE(back.read_bytes(cut));
}
