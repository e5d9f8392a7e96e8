// Address words over the bit field's areas, the netlist description and
// the model registry's log.
#include <gtest/gtest.h>

#include "bitfieldmodel/bitfieldmodel.h"
#include "pathkit/pathkit.h"

TEST(AsmBitfield, AddressWordsNameBitsInsideTheirAreas)
{
    // Areas of 2, 1, 1 and 0 bytes: the family has no option-register bits.
    ASM_BITFIELD bits(std::make_unique<PGMIO_BITFIELD>(2, 1, 1, 0));
    // The CRAM area holds two bytes, so it has a first byte to point at; the option area holds
    // none and its base must come back null.
    EXPECT_NE(bits.get_base_address(), nullptr);
    EXPECT_EQ(bits.get_option_reg_base_address(), nullptr);
    struct ROW
    {
        // The word is kept unsigned because the area tags set the top bit; it is cast to int32_t
        // only at the calls.
        uint32_t word;
        bool accepted;
        PGMIO_BITFIELD::AREA area;
        // Where an accepted bit must land. For word 13 that is byte 13 / 8 = 1 and bit 13 % 8 = 5,
        // so the mask is 0x20. Refused rows don't use these two fields.
        size_t byte;
        uint8_t mask;
    };
    // The rows sit on the edges of the areas: two CRAM bytes end at bit 15, so 16 is refused, and
    // one CFF byte accepts bit 7 but not 8. The last three words carry none of the three area
    // tags.
    const ROW rows[] = {
        {0, true, PGMIO_BITFIELD::CRAM, 0, 0x01},
        {13, true, PGMIO_BITFIELD::CRAM, 1, 0x20},
        {16, false, PGMIO_BITFIELD::CRAM, 0, 0},
        {ASM_ADDRESS_TAG_CFF | 7, true, PGMIO_BITFIELD::CFF, 0, 0x80},
        {ASM_ADDRESS_TAG_CFF | 8, false, PGMIO_BITFIELD::CFF, 0, 0},
        {ASM_ADDRESS_TAG_UNVM | 2, true, PGMIO_BITFIELD::UNVM, 0, 0x04},
        {ASM_ADDRESS_TAG_OPTION_BITS | 0, false, PGMIO_BITFIELD::OPTION_BITS, 0, 0},
        {0xC0000000u, false, PGMIO_BITFIELD::CRAM, 0, 0},
        {0xE0000001u, false, PGMIO_BITFIELD::CRAM, 0, 0},
        {0x80000001u, false, PGMIO_BITFIELD::CRAM, 0, 0},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.word);
        // Taken afresh for each row, since bits set by earlier rows stay set. Comparing the whole
        // bit field afterwards also catches a write that strays into another area.
        PGMIO_BITFIELD before = *bits.get_pgmio_bitfield();
        EXPECT_EQ(bits.set_bit(static_cast<int32_t>(row.word), true), row.accepted);
        bool value = false;
        EXPECT_EQ(bits.get_bit(static_cast<int32_t>(row.word), value), row.accepted);
        // An accepted row reads back the true just written; a refused one must leave the false
        // from the initialisation alone.
        EXPECT_EQ(value, row.accepted);
        if (row.accepted)
            before.area(row.area)[row.byte] |= row.mask;
        EXPECT_EQ(*bits.get_pgmio_bitfield(), before);
    }
    // Bits 0 and 13 were set by the table above and are cleared here, which brings CRAM back to
    // two zero bytes. The other two words are refused, which makes the count 2.
    const std::vector<DB_BIT_SETTING> settings = {{0, 0}, {13, 0}, {16, 1}, {static_cast<int32_t>(0xC0000000u), 1}};
    EXPECT_EQ(bits.silent_set_bits(settings), 2u);
    EXPECT_EQ(bits.get_pgmio_bitfield()->area(PGMIO_BITFIELD::CRAM), (std::vector<uint8_t>{0, 0}));
    bits.set_jtag_user_code(0xABCD);
    EXPECT_EQ(bits.get_pgmio_bitfield()->get_jtag_user_code(), 0xABCDu);
}

TEST(AsmccNetlistFaq, ListsAreExclusiveOrInclusive)
{
    ASMCC_NETLIST_FAQ faq(ASMCC_SOURCE_NETLIST_POST_MAP, false, true, false, false);
    faq.add_block_to_block_processing_set(ASMDB_ARCH_GROUP_BLOCK_TYPE_LAB);
    faq.add_block_to_bcm_transform_set(ASMDB_ARCH_GROUP_BLOCK_TYPE_IOPLL);
    EXPECT_FALSE(faq.does_block_processing(ASMDB_ARCH_GROUP_BLOCK_TYPE_LAB));
    EXPECT_TRUE(faq.does_block_processing(ASMDB_ARCH_GROUP_BLOCK_TYPE_IO));
    EXPECT_TRUE(faq.does_bcm_transform(ASMDB_ARCH_GROUP_BLOCK_TYPE_IOPLL));
    EXPECT_FALSE(faq.does_bcm_transform(ASMDB_ARCH_GROUP_BLOCK_TYPE_LAB));
    // Nothing was added to this inclusive list, so it takes no block type at all; an empty
    // exclusive list would take every type.
    EXPECT_FALSE(faq.maps_parameters_to_bits(ASMDB_ARCH_GROUP_BLOCK_TYPE_LAB));
    EXPECT_EQ(faq.describe(), "source 0 prewired 0 processing ex [lab] transform in [iopll] parameters in []");
}

TEST(AsmModel, KeepsWhatIsRegisteredAndLogsEachCallInOrder)
{
    // The registry is static and shared by the whole process, so lines logged earlier would break
    // the exact comparison below.
    ASM_MODEL::clear_registration_log();
    ASM_MODEL::register_project_path(FIO_PATH("/p/q"));
    ASM_MODEL::register_base_family(DEV_FAMILY_PELLISH);
    ASM_MODEL::register_cmp(nullptr);
    ASMCC_NETLIST_FAQ faq(ASMCC_SOURCE_NETLIST_FULL_PLACE_AND_ROUTE, true, true, true, false);
    ASM_MODEL::register_netlist_faq(&faq);
    EXPECT_EQ(ASM_MODEL::get_netlist_faq(), &faq);
    // The registry holds only a pointer to this local object, so it must be dropped before the
    // test returns.
    ASM_MODEL::unregister_netlist_faq();
    EXPECT_EQ(ASM_MODEL::get_netlist_faq(), nullptr);
    EXPECT_EQ(ASM_MODEL::get_project_path(), "/p/q");
    EXPECT_EQ(ASM_MODEL::get_base_family(), DEV_FAMILY_PELLISH);
    EXPECT_EQ(ASM_MODEL::get_registration_log(),
              (std::vector<std::string>{"register_project_path /p/q", "register_base_family 48", "register_cmp null",
                                        "register_netlist_faq source 2 prewired 1 processing ex [] transform ex [] "
                                        "parameters in []",
                                        "unregister_netlist_faq"}));
    ASM_MODEL::clear_registration_log();
}
