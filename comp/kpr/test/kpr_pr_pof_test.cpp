/*
 * Checks how a recompilable partition gets its packed position index, its option 1174 value and
 * its design hash, and how hexadecimal option text becomes bytes. Each test writes a small design
 * as text, one instance path with options per line, builds a tree from it and queries the tree by
 * path. Results are compared together with the posted messages, which collect in a process-wide
 * record, so a test clears that record just before the calls whose messages it inspects. Options
 * and switches steer both the values and the errors, and a switch set in a test is cleared again
 * there.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kpr_utils.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "switchreader/switchreader.h"

namespace
{
using namespace KPR::UTILS;
using kvfixtures::build_instance_tree;

// Builds one line per child, from p01 up to count. The zero padding matters because siblings are
// ordered by their bytes: without it p10 would sort before p2 and the expected positions would be
// wrong. The padding covers two digits, so the order holds up to 99 children.
std::string many(const std::string &parent, int count, const std::string &options = "1821")
{
    std::string text;
    for (int i = 1; i <= count; ++i)
    {
        text += parent + "|p" + (i < 10 ? "0" : "") + std::to_string(i) + " ns " + options + "\n";
    }
    return text;
}

// Keeps the KPR channel only, so debug text from other components cannot disturb the comparison.
// The level is put in front of the text, which lets one string check both.
std::vector<std::string> pof_debug_lines()
{
    std::vector<std::string> lines;
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
    {
        if (r.channel == "KPR")
        {
            lines.push_back(std::to_string(r.level) + " " + r.text);
        }
    }
    return lines;
}

TEST(KprPrPof, IndexPacksSiblingPositionsPerLevel)
{
    // The first level below a plain top fills the high byte and each deeper level takes the next
    // four bits down. For top|b|x|x3, b is second (0x02000000), x is first (0x00100000) and x3 is
    // third (0x00030000), giving 0x02130000. Plain instances use up no level: k below the plain q
    // counts as a child of y, hence 0x02210000.
    const auto tree = build_instance_tree(R"(
top|a ns 1821
top|b ns 1821
top|b|x ns 1821
top|b|x|x1 ns 1821
top|b|x|x2 ns 1822
top|b|x|x3 ns 1821
top|b|y ns 1821
top|b|y|q ns
top|b|y|q|k ns 1821
top|c ns 1821
top|n ns
top|n|m ns 1821
)");
    struct CASE
    {
        const char *path;
        uint32_t index;
    };
    const CASE cases[] = {
        {"|", 0},                     {"top|a", 0x01000000},        {"top|b", 0x02000000},
        {"top|b|x", 0x02100000},      {"top|b|x|x3", 0x02130000},   {"top|b|x|x2", 0x02120000},
        {"top|b|y", 0x02200000},      {"top|b|y|q|k", 0x02210000},  {"top|c", 0x03000000},
        {"top|n|m", 0x04000000}, // looked through the plain n, sorted as "top|n|m"
    };
    msg_clear_recorded();
    for (const CASE &c : cases)
    {
        EXPECT_EQ(get_pr_pof_index(tree.ns(c.path)), c.index) << c.path;
    }
    EXPECT_TRUE(kvtest::posted_lines().empty());
    // A plain instance has no index of its own, so asking for one is a programming error and not a
    // posted message.
    EXPECT_INTERNAL_ERROR(get_pr_pof_index(tree.ns("top|b|y|q")), "PR POF Indices are only valid for PR/COTS partitions.");
}

TEST(KprPrPof, RecompilableTopPutsItsChildrenAtLevelTwo)
{
    // The first line gives the top itself option 1821. The top then occupies level one with the
    // value 0, and its children move to the four bits below the high byte: top|b is 0x00200000
    // here, where a plain top would give 0x02000000.
    const auto tree = build_instance_tree("| 1821\ntop|a ns 1821\ntop|b ns 1821\n" + many("top|b", 2));
    EXPECT_EQ(get_pr_pof_index(tree.top_ns()), 0u);
    EXPECT_EQ(get_pr_pof_index(tree.ns("top|a")), 0x00100000u);
    EXPECT_EQ(get_pr_pof_index(tree.ns("top|b")), 0x00200000u);
    EXPECT_EQ(get_pr_pof_index(tree.ns("top|b|p02")), 0x00220000u);
}

TEST(KprPrPof, SiblingsCompareAsBytes)
{
    // The lines are deliberately out of order, so the result has to come from sorting. In bytes,
    // 'B' (0x42) precedes 'a' (0x61), and '_' (0x5F) precedes 'b' (0x62), which puts a_b before
    // ab. A comparison that ignores case or follows a locale would number them differently.
    const auto tree = build_instance_tree("top|ab ns 1821\ntop|a_b ns 1821\ntop|a ns 1821\ntop|B ns 1821\ntop|A ns 1821\n");
    const std::vector<std::string> order = {"top|A", "top|B", "top|a", "top|a_b", "top|ab"};
    for (size_t i = 0; i < order.size(); ++i)
    {
        EXPECT_EQ(get_pr_pof_index(tree.ns(order[i])), static_cast<uint32_t>(i + 1) << 24) << order[i];
    }
}

TEST(KprPrPof, LimitsPostOneErrorEachAndGiveZero)
{
    const std::string total = "Error (21857): There are \"33\" Partial Reconfiguration partitions in total. Bitstream "
                              "verification does not support more than \"32\" Partial Reconfiguration partitions in "
                              "a design.";
    struct CASE
    {
        const char *what;
        std::string design;
        const char *asked;
        uint32_t index;
        std::vector<std::string> lines;
    };
    // Every pass extends the same path and appends it, so the design is one chain of nested
    // partitions, l1 down to l8.
    std::string deep;
    std::string path = "top";
    for (int level = 1; level <= 8; ++level)
    {
        path += "|l" + std::to_string(level);
        deep += path + " ns 1821\n";
    }
    // Eleven groups of one parent and two children make 33 partitions, while no parent has more
    // than 11 children. Only the limit on the total can therefore be hit.
    std::string nested_33;
    for (int i = 1; i <= 11; ++i)
    {
        nested_33 += "top|g" + std::to_string(i) + " ns 1821\n" + many("top|g" + std::to_string(i), 2);
    }
    // The limits follow from the bit widths. Position 32 is 0x20 and fits the high byte, while a
    // lower level has four bits, so 15 (0xF) is its last position and the 16th is refused. Seven
    // levels use 8 + 6 * 4 = 32 bits, leaving none for an eighth. The two deep cases share one
    // design: the level of the partition asked for decides, not the depth of the tree.
    const CASE cases[] = {
        // 33 below a plain top: the total is reported, not the siblings.
        {"33 children", many("top", 33), "top|p01", 0, {total}},
        {"33 at two levels", nested_33, "top|g1|p01", 0, {total}},
        {"32 children", many("top", 32), "top|p32", 0x20000000, {}},
        {"16 under a partition", "top|p ns 1821\n" + many("top|p", 16), "top|p|p16", 0,
         {"Error (20863): There are \"16\" partial reconfiguration partitions under \"top|p\". Bitstream verification "
          "does not support more than \"15\" partial reconfiguration partitions."}},
        {"15 under a partition", "top|p ns 1821\n" + many("top|p", 15), "top|p|p15", 0x01F00000, {}},
        {"level 7", deep, "top|l1|l2|l3|l4|l5|l6|l7", 0x01111111, {}},
        {"level 8", deep, "top|l1|l2|l3|l4|l5|l6|l7|l8", 0,
         {"Error (20864): There are \"8\" levels of partial reconfiguration partitions. Bitstream verification does "
          "not support more than \"7\" levels."}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto tree = build_instance_tree(c.design);
        msg_clear_recorded();
        EXPECT_EQ(get_pr_pof_index(tree.ns(c.asked)), c.index);
        EXPECT_EQ(kvtest::posted_lines(), c.lines);
    }
}

TEST(KprPrPof, IndexErrorsSilencedByTheDesignOrTheSwitch)
{
    {
        // The option on the top removes the message but not the limit: with 33 partitions the
        // index is still 0.
        const auto tree = build_instance_tree("| 1400=0\n" + many("top", 33));
        msg_clear_recorded();
        EXPECT_EQ(get_pr_pof_index(tree.ns("top|p05")), 0u);
        EXPECT_TRUE(kvtest::posted_lines().empty());
    }
    {
        // Present and true keeps them; the switch silences them.
        const auto tree = build_instance_tree("| 1400=1\ntop|p ns 1821\n" + many("top|p", 16));
        msg_clear_recorded();
        EXPECT_EQ(get_pr_pof_index(tree.ns("top|p|p01")), 0u);
        EXPECT_EQ(kvtest::posted_lines().size(), 1u);
        cfg_set_value("kpr_pr_pof_index_error_to_warning", "on");
        msg_clear_recorded();
        EXPECT_EQ(get_pr_pof_index(tree.ns("top|p|p01")), 0u);
        EXPECT_TRUE(kvtest::posted_lines().empty());
        // The switch is process-wide, so leaving it on would silence the errors that other tests
        // expect.
        cfg_clear_value("kpr_pr_pof_index_error_to_warning");
    }
}

TEST(KprPrPof, ValueOfTheEnclosingRegion)
{
    // The value is read from the nearest region above the partition, not from the partition
    // itself. That is why top|a|b gives the 0xABCD set on top|a, while top|a gives the top's 0xFF
    // in spite of its own setting.
    auto tree = build_instance_tree(R"(
| 1174=0x000000FF
top|a ns 1821 1174=0X0000ABCD
top|a|b ns 1821
top|a|n ns
top|c ns 1821 1174=0000abcd
top|d ns 1821 1174=0x1234
top|d|e ns 1821
top|f ns 1821 1174=0x0000ABCG
top|f|g ns 1821
top|h ns 1821 1174=0x
top|h|i ns 1821
top|j ns 1821
top|j|k ns 1821
)");
    // A raw string literal does not process escapes, so this byte has to be set separately. The
    // text is eight characters long, so it passes a check of the length and can be refused only
    // for its last character.
    tree.instance("top|j").set_string_option(1174, "0000ABC\xE9");
    EXPECT_EQ(get_pr_pof_value(tree.ns("top|a|b")), 0xABCDu);
    EXPECT_EQ(get_pr_pof_value(tree.ns("top|a")), 0xFFu); // directly below the top: the top's option
    EXPECT_EQ(get_pr_pof_value(tree.ns("top|c")), 0xFFu);
    // Malformed settings text is the user's error: posted, and no value.
    const std::pair<const char *, const char *> malformed[] = {
        {"top|d|e", "0x1234"}, {"top|h|i", "0x"}, {"top|f|g", "0x0000ABCG"}, {"top|j|k", "0000ABC\xE9"}};
    for (const auto &[path, text] : malformed)
    {
        msg_clear_recorded();
        EXPECT_EQ(get_pr_pof_value(tree.ns(path)), 0xFFFFFFFFu) << path;
        EXPECT_EQ(kvtest::posted_lines(),
                  std::vector<std::string>{std::string("Error (20865): Illegal hexadecimal value \"") + text +
                                           "\" in the partition settings: expected eight hexadecimal digits."});
    }
    // n is plain, and both getters refuse it before any option is read.
    EXPECT_INTERNAL_ERROR(get_pr_pof_value(tree.ns("top|a|n")),
                          "KPR::ASSIGNMENTS::is_root_recompilable_partition(*ns.get_root())");
    EXPECT_INTERNAL_ERROR(get_pr_pof_value_data(tree.ns("top|a|n"), false),
                          "KPR::ASSIGNMENTS::is_root_recompilable_partition(*ns.get_root())");

    // With no option on the enclosing top, the result is the same all-ones value that malformed
    // text gives.
    const auto bare = build_instance_tree("top|a ns 1821\n");
    EXPECT_EQ(get_pr_pof_value(bare.ns("top|a")), 0xFFFFFFFFu);
}

TEST(KprPrPof, ValueDataAsTextOrBytes)
{
    // The digits mix lower and upper case on purpose: both must convert, and the text form must
    // come back with its case unchanged.
    const std::string hex64 = "000102030405060708090a0b0c0d0e0f101112131415161718191A1B1C1D1E1F";
    std::string bytes64;
    // Byte i has the value i, since the digit pairs count from 00 to 1F. The first byte is zero,
    // so the comparison needs std::string with its length and not a C string.
    for (int i = 0; i < 32; ++i)
    {
        bytes64.push_back(static_cast<char>(i));
    }
    const auto tree = build_instance_tree("top|a ns 1821 1174=" + hex64 + "\ntop|a|b ns 1821\ntop|c ns 1821\n" +
                                          "top|d ns 1821 1174=0x0000ABCD\ntop|d|e ns 1821\n");
    msg_clear_recorded();
    EXPECT_EQ(get_pr_pof_value_data(tree.ns("top|a|b"), false), hex64);
    EXPECT_EQ(get_pr_pof_value_data(tree.ns("top|a|b"), true), bytes64);
    EXPECT_EQ(get_pr_pof_value_data(tree.ns("top|c"), true), "");
    EXPECT_EQ(get_pr_pof_value_data(tree.ns("top|d|e"), false), "0x0000ABCD"); // no prefix removed
    EXPECT_EQ(pof_debug_lines(), (std::vector<std::string>{
                                     "2 Retrieving PR POF ID value '" + hex64 + "' from partition 'top|a'",
                                     "2 Retrieving PR POF ID value '" + hex64 + "' from partition 'top|a'",
                                     "2 Retrieving PR POF ID value '' from partition '|'",
                                     "2 Retrieving PR POF ID value '0x0000ABCD' from partition 'top|d'",
                                 }));
    // The same prefixed text that was returned unchanged as text is refused as bytes, because it
    // is not 64 digits.
    msg_clear_recorded();
    EXPECT_EQ(get_pr_pof_value_data(tree.ns("top|d|e"), true), "");
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{"Error (20865): Illegal hexadecimal value "
                                                               "\"0x0000ABCD\" in the partition settings: expected "
                                                               "64 hexadecimal digits."});
}

TEST(KprPrPof, DesignHashOfAPartitionOrItsRegion)
{
    const std::string hex64(64, 'f');
    // A partition answers with its own option 1175, and a plain instance with that of the region
    // around it. So top|a|n finds the hash on top|a, but the partition b below it gets nothing, as
    // it does not inherit.
    const auto tree = build_instance_tree("top|a ns 1821 1175=" + hex64 + "\ntop|a|n ns\ntop|a|n|b ns 1821\ntop|c ns\n");
    msg_clear_recorded();
    EXPECT_EQ(get_design_hash(tree.ns("top|a")), std::string(32, '\xff'));
    EXPECT_EQ(get_design_hash(tree.ns("top|a|n")), std::string(32, '\xff'));
    EXPECT_EQ(get_design_hash(tree.ns("top|a|n|b")), "");
    EXPECT_EQ(get_design_hash(tree.ns("top|c")), "");
    EXPECT_EQ(pof_debug_lines(),
              (std::vector<std::string>{
                  "2 A DESIGN_HASH of: " + hex64 + " was recovered from HDB at top|a",
                  "2 A DESIGN_HASH of: " + hex64 + " was recovered from HDB at top|a",
                  "2 No DESIGN_HASH could be recovered from the HDB for the partition top|a|n|b.",
                  "2 No DESIGN_HASH could be recovered from the HDB for the partition top|c.",
              }));
}

// The refused texts cover both kinds of fault. 62 and 66 digits make 31 and 33 bytes, while the
// "0x" text and the one ending in 0xC3 have 64 characters but contain one that is no digit. The
// accepted odd text has 63 digits: 31 pairs and the lone 1 make exactly 32 bytes.
TEST(KprPrPof, HexTextToBytes)
{
    EXPECT_EQ(convert_hex_string_to_byte_array(""), "");
    EXPECT_EQ(convert_hex_string_to_byte_array(std::string(64, 'A')), std::string(32, '\xaa'));
    // An odd last digit makes a byte by itself.
    EXPECT_EQ(convert_hex_string_to_byte_array(std::string(62, '0') + "1"), std::string(31, '\0') + "\x01");
    // Texts that do not make 32 bytes are refused with an error.
    for (const std::string &text : {std::string(62, '0'), std::string(66, '0'), "0x" + std::string(62, '0'),
                                    std::string(63, '0') + "\xC3"})
    {
        msg_clear_recorded();
        EXPECT_EQ(convert_hex_string_to_byte_array(text), "");
        EXPECT_EQ(kvtest::posted_lines(),
                  std::vector<std::string>{"Error (20865): Illegal hexadecimal value \"" + text +
                                           "\" in the partition settings: expected 64 hexadecimal digits."});
    }
}
} // namespace
