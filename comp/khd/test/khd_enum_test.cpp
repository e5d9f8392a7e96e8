/*
 * Pins down the snapshot enum: its names, their numeric order, and the two ways of parsing a name.
 * set_from_string wants the exact spelling and reports failure through a flag or an internal
 * error, while parse_optional ignores case and returns an empty optional. The order is tested as
 * well because the comparison operators, and containers sorted by them, follow the numeric values.
 */
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "khd_enum_sys.h"
#include "kvtest.h"

TEST(KhdSnapshot, NamesInOrderAndRoundTrip)
{
    // The position in this array is the enum value, so "final" at index 12 must match FINALIZED.
    // Adding a snapshot in the middle shifts every later value and needs the same change here.
    const char *names[] = {"none",   "source",  "elaborated",  "partitioned", "wysiwyg", "synthesized",
                           "planned", "early_placed", "placed", "routed", "retimed", "fastforward",
                           "final",  "_all",    "legacy",      "live",        "invalid"};
    ASSERT_EQ(KHD_SNAPSHOT::size(), 17);
    for (int i = 0; i < 17; ++i)
    {
        SCOPED_TRACE(names[i]);
        const KHD_SNAPSHOT value(static_cast<KHD_SNAPSHOT::ENUM>(i));
        EXPECT_STREQ(value.c_str(), names[i]);
        KHD_SNAPSHOT parsed;
        parsed.set_from_string(names[i]);
        EXPECT_EQ(parsed, value);
        EXPECT_EQ(KHD_SNAPSHOT::parse_optional(names[i]), value);
    }
    EXPECT_EQ(KHD_SNAPSHOT().value(), KHD_SNAPSHOT::NONE);
    EXPECT_EQ(KHD_SNAPSHOT(KHD_SNAPSHOT::FINALIZED).to_int(), 12);
    EXPECT_EQ(KHD_SNAPSHOT(KHD_SNAPSHOT::ALL).to_string(), "_all");
    std::ostringstream os;
    os << KHD_SNAPSHOT(KHD_SNAPSHOT::EARLY_PLACED);
    EXPECT_EQ(os.str(), "early_placed");
}

TEST(KhdSnapshot, SetFromStringIsExactAndCaseSensitive)
{
    KHD_SNAPSHOT s(KHD_SNAPSHOT::PLACED);
    bool ok = false;
    s.set_from_string("final", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s, KHD_SNAPSHOT::FINALIZED);

    // Not names: another case, a missing underscore, a prefix. With the flag:
    // false and the value kept.
    for (const char *bad : {"Final", "all", "place", "early placed", "final "})
    {
        SCOPED_TRACE(bad);
        // Both are reset to values the call could not leave by accident: ok must turn false, and s
        // must still be ROUTED afterwards.
        ok = true;
        s = KHD_SNAPSHOT::ROUTED;
        s.set_from_string(bad, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(s, KHD_SNAPSHOT::ROUTED);
    }

    s.set_from_string("_all");
    EXPECT_EQ(s, KHD_SNAPSHOT::ALL);

    // Without a flag to report through, a bad name raises an internal error, and s keeps the value
    // it had.
    const MSG_INTERNAL_ERROR_EXCEPTION e = kvtest::internal_error_of([&] { s.set_from_string("Final"); });
    EXPECT_EQ(e.expression, "Parse error: invalid enum string 'Final'.");
    EXPECT_EQ(e.module, "KHD");
    EXPECT_EQ(s, KHD_SNAPSHOT::ALL);
    // An empty string breaks a precondition and is not treated as a bad name, so it raises an
    // error even when a flag is passed.
    EXPECT_INTERNAL_ERROR(s.set_from_string(""), "!str.empty()");
    EXPECT_INTERNAL_ERROR(s.set_from_string("", &ok), "!str.empty()");
}

TEST(KhdSnapshot, ParseOptionalIgnoresCase)
{
    EXPECT_EQ(KHD_SNAPSHOT::parse_optional("FastForward"), KHD_SNAPSHOT::FASTFORWARD);
    EXPECT_EQ(KHD_SNAPSHOT::parse_optional("FINAL"), KHD_SNAPSHOT::FINALIZED);
    EXPECT_EQ(KHD_SNAPSHOT::parse_optional("_ALL"), KHD_SNAPSHOT::ALL);
    // Only case is ignored: an extra underscore or a mere prefix still gives no value.
    EXPECT_EQ(KHD_SNAPSHOT::parse_optional("fast_forward"), std::nullopt);
    EXPECT_EQ(KHD_SNAPSHOT::parse_optional("place"), std::nullopt);
    EXPECT_INTERNAL_ERROR(KHD_SNAPSHOT::parse_optional(""), "!str.empty()");
}

TEST(KhdSnapshot, OrderFollowsTheList)
{
    const KHD_SNAPSHOT routed = KHD_SNAPSHOT::ROUTED;
    EXPECT_GT(routed, KHD_SNAPSHOT::PLACED);
    EXPECT_LT(routed, KHD_SNAPSHOT::FINALIZED);
    EXPECT_TRUE(KHD_SNAPSHOT::SYNTHESIZED < routed);
    // The values listed after "final" compare as later than FASTFORWARD too, so a test such as
    // "later than routed" is also true for ALL, LEGACY, LIVE and INVALID.
    for (auto later : {KHD_SNAPSHOT::FINALIZED, KHD_SNAPSHOT::ALL, KHD_SNAPSHOT::LEGACY, KHD_SNAPSHOT::LIVE,
                       KHD_SNAPSHOT::INVALID})
    {
        EXPECT_GT(KHD_SNAPSHOT(later), KHD_SNAPSHOT::FASTFORWARD);
    }
    // The set sorts by the snapshot's own ordering, so values inserted as 12, 0, 8 come out as 0,
    // 8, 12.
    const std::set<KHD_SNAPSHOT> ordered = {KHD_SNAPSHOT::FINALIZED, KHD_SNAPSHOT::NONE, KHD_SNAPSHOT::PLACED};
    std::string seen;
    for (KHD_SNAPSHOT s : ordered)
    {
        seen += s.to_string() + " ";
    }
    EXPECT_EQ(seen, "none placed final ");
}
