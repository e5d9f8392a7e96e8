// The bits side of the bitstream engine: registering a device's types,
// converting attribute values with conflicts, segment and row fields.
#include <gtest/gtest.h>

#include "bitgenerator/bitgenerator_bits.h"
#include "blocksettings/blocksettings.h"
#include "kvdevice.h"

namespace
{
// Follows attribute values from a registered type model to converted bits, over one small type
// with a segment field and a row field. The device models and the factory registry are shared by
// the whole process, so a test sets its models first, then lets make_instance register the device
// and look up its factory, and MODEL_SCOPE empties both at the end.
KSYM bcm(const std::string &name) { return KSYM::use(KSYM::use_namespace(BCM_NAMESPACE::name), name); }

// Declare it first in a test: it is then destroyed last, after the instance that still points at a
// factory of the registry.
struct MODEL_SCOPE
{
    ~MODEL_SCOPE()
    {
        asmmdb_clear_device_bit_models();
        asmmdb_get_type_factory_registry()->clear();
    }
};

// "cell": kind 3 of segments 3 and 2, kind 2 of 2 rows of 4 bits; "plain"
// has no bits.
ASMMDB_TYPE_MODEL cell_type()
{
    ASMMDB_TYPE_MODEL type;
    type.name = "cell";
    type.fields = {kvfixtures::asm_segment_field(3, {3, 2}), kvfixtures::asm_row_field(2, 2, 4)};
    // The numbers are kind and bit, then the wanted value and, for rows, the sub-index: init=01
    // sets bit 3 of row 1. The clk__sel rule opposes mode=fast on bit 1 and stands last, so
    // mode=fast wins when both match.
    type.rules = {kvfixtures::asm_rule("mode", "fast", 3, 0, false), kvfixtures::asm_rule("mode", "fast", 3, 1, true),
                  kvfixtures::asm_rule("mode", "fast", 3, 2, true), kvfixtures::asm_rule("init", "01", 2, 3, true, 1),
                  kvfixtures::asm_rule("clk__sel", "a", 3, 1, false)};
    return type;
}

// The converter goes out through the parameter because the instance only borrows it; the caller
// must keep it longer than the instance.
ASM2_IINSTANCE *make_instance(std::unique_ptr<ASMM_IEXTERNALS::IATTRIBUTES_TO_BITS> &converter)
{
    ASMM_IREGISTER *reg = bitgenerator_create_iregister(asmmdb_get_type_factory_registry());
    reg->register_device(DEV_DEVICE_DRV16, DEV_PART_DRV16F672C6);
    // Releasing the registrar does not touch the factory, which the registry owns and the lookup
    // below finds.
    reg->release();
    converter.reset(bitgenerator_create_bcm2bits("drovenal", "drv16"));
    return bitgenerator_create_iinstance_deprecated(asmmdb_get_type_factory_registry()->lookup("drv16"),
                                                    converter.get());
}
} // namespace

TEST(BitgeneratorBits, RegisteredTypesConvertAttributeValuesIntoFields)
{
    MODEL_SCOPE scope;
    ASMMDB_TYPE_MODEL plain;
    plain.name = "plain";
    plain.has_bits = false;
    // Has to come before make_instance, which registers the device from the models set here.
    kvfixtures::set_asm_bit_model(DEV_PART_DRV16F672C6, {cell_type(), plain});
    std::unique_ptr<ASMM_IEXTERNALS::IATTRIBUTES_TO_BITS> converter;
    std::unique_ptr<ASM2_IINSTANCE> instance(make_instance(converter));
    EXPECT_EQ(instance->get_converter()->get_family(), "drovenal");
    ASMM_IINSTANCE_MODEL *model = instance->get_instance_model();
    const int cell = model->get_type_lookup()->lookup("cell");
    EXPECT_EQ(cell, 0);
    EXPECT_EQ(model->get_type_lookup()->lookup("nothing"), -1);
    // A type can be found by name and still have no bits.
    EXPECT_FALSE(model->get_bit_model()->type_has_bits(model->get_type_lookup()->lookup("plain")));
    EXPECT_EQ(model->get_bit_model()->create_bits(-1), nullptr);

    DBCM_INSTANCE source(bcm("c0"));
    source.set_attribute("mode", "fast");
    KTL_BOOL_VECTOR init(2);
    // Bit 0 of two is the last character of the text, so the value is "01" and matches the init
    // rule.
    init.set_bit(0);
    source.set_bitvec_attribute("init", init);
    const DBCM_FLATTENED_INSTANCE flattened(source);
    ASM2_IINSTANCE_CREATOR *creator = instance->get_instance_creator();
    ASM2_INSTANCE_HANDLE *handle = creator->create_handle(bcm("cell"), flattened);
    EXPECT_EQ(creator->get_open_handles(), 1);
    std::unique_ptr<ASMM_BITS> bits(model->get_bit_model()->create_bits(cell));
    ASMM_BIT_CONFLICT_LIST conflicts;
    model->get_bit_converter()->convert(*handle, *bits, conflicts);
    // The bits are read only after the handle is gone, so they cannot depend on it.
    creator->release_handle(handle);
    EXPECT_EQ(creator->get_open_handles(), 0);
    // This instance has no clk__sel, so the opposing rule does not apply.
    EXPECT_TRUE(conflicts.empty());

    ASMM_ATTRIBUTE_BITS *abits = model->get_bit_model()->create_attribute_bits(cell);
    ASSERT_NE(abits, nullptr);
    model->get_bit_converter()->copy(*bits, *abits);
    EXPECT_EQ(abits->get_segment_widths(3), (std::vector<int>{3, 2}));
    EXPECT_TRUE(abits->get_segment_widths(2).empty());
    EXPECT_EQ(abits->get_num_rows(2), 2);
    EXPECT_EQ(abits->get_row_width(2), 4);
    const ASMM_BIT_VECTOR *seg = abits->get_bits(3);
    ASSERT_NE(seg, nullptr);
    // Segments of 3 and 2 bits make 5; bit 3, the first of the second segment, has no rule and
    // stays undefined.
    EXPECT_EQ(seg->get_num_bits(), 5);
    EXPECT_EQ(seg->get_bit(0, 0), ASMM_BIT_0);
    EXPECT_EQ(seg->get_bit(1, 0), ASMM_BIT_1);
    EXPECT_EQ(seg->get_bit(2, 0), ASMM_BIT_1);
    EXPECT_EQ(seg->get_bit(3, 0), ASMM_BIT_UNDEFINED);
    EXPECT_EQ(abits->get_bits(2)->get_bit(3, 1), ASMM_BIT_1);
    // The same bit index in the other row must stay untouched.
    EXPECT_EQ(abits->get_bits(2)->get_bit(3, 0), ASMM_BIT_UNDEFINED);
    EXPECT_FALSE(abits->has_kind(6));
    // The model keeps one object a type: asking again gives a fresh one with
    // every bit undefined.
    ASMM_ATTRIBUTE_BITS *again = model->get_bit_model()->create_attribute_bits(cell);
    // The second call destroyed the object behind abits and seg, so only the new pointer may be
    // used from here.
    EXPECT_EQ(again->get_bits(3)->get_bit(1, 0), ASMM_BIT_UNDEFINED);
}

TEST(BitgeneratorBits, ValuesDrivingABitApartAreConflicts)
{
    MODEL_SCOPE scope;
    kvfixtures::set_asm_bit_model(DEV_PART_DRV16F672C6, {cell_type()});
    std::unique_ptr<ASMM_IEXTERNALS::IATTRIBUTES_TO_BITS> converter;
    std::unique_ptr<ASM2_IINSTANCE> instance(make_instance(converter));
    ASMM_IINSTANCE_MODEL *model = instance->get_instance_model();

    DBCM_INSTANCE source(bcm("c1"));
    source.set_attribute("mode", "fast");
    // An attribute of a child is flattened to the child's name, two underscores and its own name:
    // clk__sel.
    source.add_child_instance("clk")->set_attribute("sel", "a");
    const DBCM_FLATTENED_INSTANCE flattened(source);
    ASM2_INSTANCE_HANDLE *handle = instance->get_instance_creator()->create_handle(bcm("cell"), flattened);
    std::unique_ptr<ASMM_BITS> bits(model->get_bit_model()->create_bits(0));
    ASMM_BIT_CONFLICT_LIST conflicts;
    model->get_bit_converter()->convert(*handle, *bits, conflicts);
    instance->get_instance_creator()->release_handle(handle);
    // Only bit 1 is driven both ways; bits 0 and 2 have a single rule each.
    ASSERT_EQ(conflicts.size(), 1U);
    EXPECT_EQ(model->get_bit_converter()->describe_conflicts(conflicts),
              "Bit conflict in cell: kind 3 bit 1[0]: mode=fast and clk__sel=a\n");
    // The first value stays.
    EXPECT_EQ(bits->get_bits(3)->get_bit(1, 0), ASMM_BIT_1);
}

TEST(BitgeneratorBits, ADeviceWithoutTypesRegistersAnEmptyFactory)
{
    MODEL_SCOPE scope;
    std::unique_ptr<ASMM_IEXTERNALS::IATTRIBUTES_TO_BITS> converter;
    std::unique_ptr<ASM2_IINSTANCE> instance(make_instance(converter));
    // No models were set, yet registering still adds a factory, one in which no name is found.
    ASSERT_NE(asmmdb_get_type_factory_registry()->lookup("drv16"), nullptr);
    EXPECT_EQ(instance->get_instance_model()->get_type_lookup()->lookup("cell"), -1);
    // Without a factory nothing has bits.
    std::unique_ptr<ASM2_IINSTANCE> bare(bitgenerator_create_iinstance_deprecated(nullptr, converter.get()));
    EXPECT_FALSE(bare->get_instance_model()->get_bit_model()->type_has_bits(0));
}
