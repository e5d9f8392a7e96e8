// Architecture groups from a table: the settings each operation produces,
// the acceptance test and the size, and the names of the enumerations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitgroups/bitgroups.h"

namespace
{
// Three elements of two bits (100-101, 102-103, 104-105); arg 1 selects the
// first bit, arg 3 both; "both" names arg 3.
ASMDB_TABLE_ARCH_GROUP sample_group()
{
    ASMDB_ARCH_GROUP_TABLE table;
    table.type = ASMDB_ARCH_GROUP_TYPE_MUX;
    table.index = 2;
    table.block_type = ASMDB_ARCH_GROUP_BLOCK_TYPE_LAB;
    // Differs from block_type so that a getter returning the wrong one of the two fails the test.
    table.bcm_block_type = ASMDB_ARCH_GROUP_BLOCK_TYPE_RLAB;
    table.elements = {{100, 101}, {102, 103}, {104, 105}};
    // Arg 2 is left out on purpose of the lookup: it serves below as the unknown arg, though it
    // lies between two known ones.
    table.patterns = {{1, 1}, {3, 3}};
    table.arg_names = {{"both", 3}};
    return ASMDB_TABLE_ARCH_GROUP(table);
}

// Writes the settings as "address=value" joined by blanks in stream order, so comparing the text
// checks order and count as well as values. An empty stream gives empty text.
std::string text_of(const ASMDB_SETTING_STREAMS &stream)
{
    std::string out;
    for (const DB_BIT_SETTING &s : stream.get_bit_settings())
        out += (out.empty() ? "" : " ") + std::to_string(s.address) + "=" + std::to_string(s.value);
    return out;
}
} // namespace

TEST(AsmdbArchGroups, OperationsProduceTheTableBits)
{
    const ASMDB_TABLE_ARCH_GROUP group = sample_group();
    struct CASE
    {
        const char *label;
        // The lambdas capture nothing, so each converts to this plain function pointer, which also
        // fixes their auto parameter types.
        void (*run)(const ASMDB_TABLE_ARCH_GROUP &, ASMDB_SETTING_STREAMS &);
        const char *expected;
    };
    // The two kinds of operation differ in what they leave out: for arg 1, setting every element
    // lists only 100, 102 and 104, while the whole-group query also lists 101, 103 and 105 as
    // zeros.
    const CASE cases[] = {
        {"element 1, arg 1", [](const auto &g, auto &s) { g.get_element_settings(1, 1, s); }, "102=1 103=0"},
        {"element 3 does not exist", [](const auto &g, auto &s) { g.get_element_settings(3, 1, s); }, ""},
        {"unknown arg", [](const auto &g, auto &s) { g.get_element_settings(0, 2, s); }, ""},
        {"value 0 where arg 3 selects", [](const auto &g, auto &s) { g.set_element_value(2, 3, 0, s); },
         "104=0 105=0"},
        {"value on every element", [](const auto &g, auto &s) { g.set_element_value(-1, 1, 1, s); },
         "100=1 102=1 104=1"},
        {"whole group", [](const auto &g, auto &s) { g.get_group_settings(1, s); }, "100=1 101=0 102=1 103=0 104=1 105=0"},
        {"whole group by name", [](const auto &g, auto &s) { g.get_group_settings_by_name("both", s); },
         "100=1 101=1 102=1 103=1 104=1 105=1"},
        {"unknown name", [](const auto &g, auto &s) { g.get_group_settings_by_name("Both", s); }, ""},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each case needs its own stream, because the operations append and would otherwise carry
        // over earlier settings.
        ASMDB_SETTING_STREAMS stream;
        c.run(group, stream);
        EXPECT_EQ(text_of(stream), c.expected);
    }
    ASMDB_SETTING_STREAMS stream;
    // Elements run from 0 to 2, so 2 is the last index accepted and 3 the first refused.
    EXPECT_TRUE(group.accepts(2, 3, stream));
    EXPECT_FALSE(group.accepts(3, 3, stream));
    EXPECT_FALSE(group.accepts(0, 2, stream));
    EXPECT_FALSE(group.accepts(-1, 1, stream));
    EXPECT_EQ(group.get_size(), 3);
    EXPECT_EQ(group.get_bcm_block_type(), ASMDB_ARCH_GROUP_BLOCK_TYPE_RLAB);
    EXPECT_EQ(group.get_block_type(), ASMDB_ARCH_GROUP_BLOCK_TYPE_LAB);
}

TEST(AsmdbArchGroups, NamesAndDebugStrings)
{
    EXPECT_EQ(asmdb_get_asmdb_arch_group_block_type_by_string("none"), ASMDB_ARCH_GROUP_BLOCK_TYPE_NONE);
    EXPECT_EQ(asmdb_get_asmdb_arch_group_block_type_by_string("clock"), ASMDB_ARCH_GROUP_BLOCK_TYPE_CLOCK);
    EXPECT_FALSE(asmdb_exists_asmdb_arch_group_block_type_by_string("Clock"));
    EXPECT_FALSE(asmdb_exists_asmdb_arch_group_block_type_by_string(""));
    EXPECT_STREQ(asmdb_get_debug_string(ASMDB_ARCH_GROUP_BLOCK_TYPE_NONE), "BLOCK_NO_TYPE");
    EXPECT_STREQ(asmdb_get_debug_string(ASMDB_ARCH_GROUP_BLOCK_TYPE_IOPLL), "BLOCK_IOPLL");
    EXPECT_EQ(asmdb_get_asmdb_arch_group_type_by_string("clock_select"), ASMDB_ARCH_GROUP_TYPE_CLOCK_SELECT);
    // Pins the number itself, since the name arrays are indexed by it.
    EXPECT_EQ(static_cast<int>(ASMDB_ARCH_GROUP_TYPE_CLOCK_SELECT), 5);
    EXPECT_FALSE(asmdb_exists_asmdb_arch_group_type_by_string("MUX"));
    EXPECT_STREQ(asmdb_get_debug_string(ASMDB_ARCH_GROUP_TYPE_LUT_MASK), "ARCH_LUT_MASK");
}

TEST(AsmdbArchGroups, EveryDieHoldsTheTableGroupsAndTakesMore)
{
    ASMDB_DIE die(DEV_PART_SRN110F1517C2);
    // Stops the test on a wrong count, as get_arch_group uses a checked access that throws for a
    // missing position.
    ASSERT_EQ(die.get_num_groups(), 2);
    EXPECT_EQ(die.get_arch_group(0)->get_type(), ASMDB_ARCH_GROUP_TYPE_MUX);
    EXPECT_EQ(die.get_arch_group(1)->get_block_type(), ASMDB_ARCH_GROUP_BLOCK_TYPE_CLOCK);
    die.add_arch_group(std::make_unique<ASMDB_TABLE_ARCH_GROUP>(sample_group()));
    EXPECT_EQ(die.get_num_groups(), 3);
    // The index 2 comes from the sample table and only happens to equal the position; both default
    // groups carry index 0.
    EXPECT_EQ(die.get_arch_group(2)->get_index(), 2);
    // Clears the groups alone; the register table is a separate member and is used afterwards.
    die.clear_arch_groups();
    EXPECT_EQ(die.get_num_groups(), 0);
    die.get_dirt()->add_register("ctrl", {4, 5});
    // Must be an ASSERT, because the next check dereferences the pointer.
    ASSERT_NE(die.get_dirt()->find_register("ctrl"), nullptr);
    EXPECT_EQ(*die.get_dirt()->find_register("ctrl"), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(die.get_dirt()->find_register("Ctrl"), nullptr);
}
