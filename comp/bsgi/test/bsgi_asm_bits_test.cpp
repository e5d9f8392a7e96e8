// Assembler bits of block-configuration instances: segments and rows as
// text, undefined bits, conflicts, the device checks and a part switch.
#include <gtest/gtest.h>

#include "bitgenerator/bitgenerator_bits.h"
#include "bsgi_asm_bits_proxy.h"
#include "bsgi_test_device.h"
#include "kvdevice.h"
#include "partcatalog/partcatalog_sdm_traits.h"
#include "switchreader/switchreader.h"

using namespace bsgitest;

namespace
{
// "la_lab": kind 3 of segments 3, 4 and 0; kind 2 of two rows of 2 bits.
// mode=fast clears bit 0 and sets bits 1 and 2; mode=slow sets bit 3 (the
// first bit of segment 1); wide=on sets row 1's bit 1; clash=on clears bit 1.
ASMMDB_TYPE_MODEL lab_type()
{
    using kvfixtures::asm_rule;
    // Rule bits are numbered across the segments of a kind: with widths 3, 4 and 0, bits 0 to 2
    // belong to segment 0, bits 3 to 6 to segment 1, and segment 2 has none.
    ASMMDB_TYPE_MODEL type;
    type.name = "la_lab";
    type.fields = {kvfixtures::asm_segment_field(3, {3, 4, 0}), kvfixtures::asm_row_field(2, 2, 2)};
    type.rules = {asm_rule("mode", "fast", 3, 0, false), asm_rule("mode", "fast", 3, 1, true),
                  asm_rule("mode", "fast", 3, 2, true),  asm_rule("mode", "slow", 3, 3, true),
                  asm_rule("wide", "on", 2, 1, true, 1), asm_rule("clash", "on", 3, 1, false)};
    return type;
}

struct BITS_FIXTURE : SMALL_DEVICE_FIXTURE
{
    // The base fixture is built first, so the bit model is registered for the part before a test
    // body asks for the proxy.
    BITS_FIXTURE() { kvfixtures::set_asm_bit_model(k_part, {lab_type()}); }
    ~BITS_FIXTURE()
    {
        // Configuration values and trait changes outlive the fixture object, so they are cleared
        // here to keep one test from affecting the next.
        cfg_clear_all_values();
        dev_clear_trait_changes();
    }
    DBCM_INSTANCE &lab(const char *name = "lab_a")
    {
        return *BSGI_DBCM_PROXY::get_instance().m_dbcm_chip->add_instance(name);
    }
    ASMM_ATTRIBUTE_BITS *bits_of(const DBCM_INSTANCE &instance)
    {
        // The instance is flattened anew on each call, so attribute changes show up only after
        // another call. The flattened form ends at the return, while tests go on reading the bits.
        std::unique_ptr<DBCM_FLATTENED_INSTANCE> flattened =
            BSGI_DBCM_PROXY::get_instance().m_dbcm_chip->flatten(instance);
        return BSGI_ASM_BITS_PROXY::get_instance().get_instance_bits(instance, *flattened);
    }
};
} // namespace

TEST(BsgiAsmBits, SegmentsReadHighestBitFirstAndUndefinedBitsAsX)
{
    BITS_FIXTURE f;
    DBCM_INSTANCE &lab = f.lab();
    lab.set_attribute("mode", "fast");
    ASMM_ATTRIBUTE_BITS *abits = f.bits_of(lab);
    ASSERT_NE(abits, nullptr);
    BSGI_ASM_BITS_PROXY &proxy = BSGI_ASM_BITS_PROXY::get_instance();
    // mode=fast gives bits 0, 1 and 2 the values 0, 1 and 1, which read from the highest down as
    // 110. No rule touches bits 3 to 6, hence xxxx, and the segment of width 0 gives an empty
    // text.
    EXPECT_EQ(proxy.get_segment_bits(*abits, 3, 0), "110");
    EXPECT_EQ(proxy.get_segment_bits(*abits, 3, 1), "xxxx");
    EXPECT_EQ(proxy.get_segment_bits(*abits, 3, 2), "");
    EXPECT_EQ(proxy.get_bit_char(*abits->get_bits(2), 1, 1), "x");

    lab.set_attribute("mode", "slow");
    lab.set_attribute("wide", "on");
    abits = f.bits_of(lab);
    // Bit 3 is the lowest bit of segment 1, so it appears as the last character.
    EXPECT_EQ(proxy.get_segment_bits(*abits, 3, 1), "xxx1");
    EXPECT_EQ(proxy.get_bit_char(*abits->get_bits(2), 1, 1), "1");
    EXPECT_EQ(proxy.get_bit_char(*abits->get_bits(2), 0, 1), "x");

    MSG_INTERNAL_ERROR_TRAP trap;
    // Segments 0 to 2 exist, so 3 is the first index past the end; a negative index must fail the
    // same check.
    EXPECT_INTERNAL_ERROR(proxy.get_segment_bits(*abits, 3, 3), "segment < segment_widths.size()");
    EXPECT_INTERNAL_ERROR(proxy.get_segment_bits(*abits, 3, -1), "segment < segment_widths.size()");
}

TEST(BsgiAsmBits, UndefinedBitsReadAsZeroWhenTheSwitchIsOnAtConstruction)
{
    BITS_FIXTURE f;
    // Must be set before the first call that creates the proxy, since the switch is read at
    // construction.
    cfg_set_on("bsgi_set_undefined_bit_to_0");
    DBCM_INSTANCE &lab = f.lab();
    lab.set_attribute("mode", "fast");
    ASMM_ATTRIBUTE_BITS *abits = f.bits_of(lab);
    ASSERT_NE(abits, nullptr);
    EXPECT_EQ(BSGI_ASM_BITS_PROXY::get_instance().get_segment_bits(*abits, 3, 0), "110");
    // Only undefined bits change: segment 0 keeps its 110, while the four untouched bits of
    // segment 1 now read as 0.
    EXPECT_EQ(BSGI_ASM_BITS_PROXY::get_instance().get_segment_bits(*abits, 3, 1), "0000");
    // Read once: the proxy keeps what it read.
    cfg_set_off("bsgi_set_undefined_bit_to_0");
    EXPECT_EQ(BSGI_ASM_BITS_PROXY::get_instance().get_segment_bits(*abits, 3, 1), "0000");
}

TEST(BsgiAsmBits, TypesWithoutBitsGiveNullAndTheFlatFormReadsTheSameBits)
{
    BITS_FIXTURE f;
    ASMMDB_TYPE_MODEL none = lab_type();
    // The rules stay in place, so the null result comes from has_bits alone.
    none.has_bits = false;
    kvfixtures::set_asm_bit_model(k_part, {none});
    EXPECT_EQ(f.bits_of(f.lab()), nullptr);

    // The proxy was created with the bitless model, so it is dropped before the full model is set.
    BSGI_ASM_BITS_PROXY::reset_instance();
    kvfixtures::set_asm_bit_model(k_part, {lab_type()});
    DBCM_INSTANCE &lab = f.lab();
    lab.set_attribute("mode", "fast");
    DBCM_INTENT_TYPE intent{"la_lab", {{"mode", true, false, "MODE"}}, {}};
    auto model = std::make_shared<DBCM_CONFIG_MODEL>();
    model->intent_types.push_back(intent);
    // The flattener reads the types' intents from the model it is given.
    DBCM_INSTANCE_INTENT bound;
    // The intent is bound by address inside the vector, so the model must not gain further intents
    // after this point.
    bound.bind(&model->intent_types[0], nullptr);
    const DBCM_FLAT_INTENT flat = DBCM_FLATTENER(DBCM_FLATTENER::MODE_ATTRIBUTES).flatten(bound, model.get());
    const DBCM_FLAT_INSTANCE instance(flat, BSGI_DBCM_PROXY::get_instance().m_dbcm_chip, lab.get_name());
    ASMM_ATTRIBUTE_BITS *abits = BSGI_ASM_BITS_PROXY::get_instance().get_instance_bits(lab, instance);
    ASSERT_NE(abits, nullptr);
    EXPECT_EQ(BSGI_ASM_BITS_PROXY::get_instance().get_segment_bits(*abits, 3, 0), "110");
}

TEST(BsgiAsmBits, AConflictIsPrintedAndEndsTheImport)
{
    BITS_FIXTURE f;
    DBCM_INSTANCE &lab = f.lab();
    // mode=fast sets bit 1 of kind 3 and clash=on clears it, which makes the conflict.
    lab.set_attribute("mode", "fast");
    lab.set_attribute("clash", "on");
    MSG_INTERNAL_ERROR_TRAP trap;
    testing::internal::CaptureStdout();
    EXPECT_INTERNAL_ERROR(f.bits_of(lab), "Assembler bit conflict (see above for details)");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Bit conflict in la_lab: kind 3 bit 1[0]: mode=fast and clash=on\n");
}

TEST(BsgiAsmBits, PartTraitsDecideWhetherTheDeviceHasAssemblerBits)
{
    // Only trait 4 without trait 5 is refused; trait 5 makes up for it, and a part with neither is
    // accepted.
    const struct
    {
        bool trait4;
        bool trait5;
        bool accepted;
    } cases[] = {{true, false, false}, {true, true, true}, {false, false, true}};
    for (const auto &c : cases)
    {
        // One fixture per case, so its destructor clears the traits before the next case sets its
        // own.
        BITS_FIXTURE f;
        dev_set_part_trait(k_part, 4, c.trait4);
        dev_set_part_trait(k_part, 5, c.trait5);
        MSG_INTERNAL_ERROR_TRAP trap;
        if (c.accepted)
            EXPECT_NO_THROW(BSGI_ASM_BITS_PROXY::get_instance()) << c.trait4 << c.trait5;
        else
            EXPECT_INTERNAL_ERROR(BSGI_ASM_BITS_PROXY::get_instance(), "Unsupported device for assembler.");
    }
}

TEST(BsgiAsmBits, MissingAssemblerDataEndsConstruction)
{
    BITS_FIXTURE f;
    // The failure is set before the first get_instance, because the data is loaded during
    // construction.
    DMGR_UTILITY::get_current_device()->get_asm_info()->set_load_failure(true);
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(BSGI_ASM_BITS_PROXY::get_instance(), "Missing Assembler data");
}

TEST(BsgiAsmBits, APartSwitchDropsTheBitsOfThePreviousDevice)
{
    BITS_FIXTURE f;
    f.scope.install(kvfixtures::make_grid_device(3, 3, false), k_other_part);
    DBCM_INSTANCE &lab = f.lab();
    lab.set_attribute("mode", "fast");
    // Bits must have been read once for the first part, so that there is something to drop at the
    // switch.
    ASSERT_NE(f.bits_of(lab), nullptr);
    // The other part's device knows no "la_lab" bits.
    bsgi_load_device(k_other_part_name);
    EXPECT_EQ(BSGI_ASM_BITS_PROXY::get_instance().get_instance_bits(lab, *DBCM_CHIP(k_part).flatten(lab)), nullptr);
}
