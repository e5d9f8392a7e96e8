/*
 * Checks a process-wide store that maps a string key to the list of values set for it. The tests
 * write through the KHD_CLI interface and read through KHD_CLI_IMPL, two views of one object. That
 * object outlives a test, so the fixture clears it before and after each test body.
 */
#include <gtest/gtest.h>

#include "khd_cli.h"

namespace
{
using VALUES = std::vector<std::string>;

class KhdCliTest : public ::testing::Test
{
protected:
    void SetUp() override { KHD_CLI_IMPL::instance().clear(); }
    void TearDown() override { KHD_CLI_IMPL::instance().clear(); }
};
} // namespace

TEST_F(KhdCliTest, KeepsEachKeysValuesInArrivalOrder)
{
    KHD_CLI &cli = KHD_CLI::get();
    // Were these two objects, the reads below would look at a store the writes never reached.
    EXPECT_EQ(&cli, static_cast<KHD_CLI *>(&KHD_CLI_IMPL::instance()));
    cli.set("preserve", "c@final");
    cli.set("kdb_path", "/tmp/db");
    cli.set("preserve", "a");
    cli.set("family", "F1");
    cli.set("preserve", "b@synthesized");
    cli.set("preserve", "a");
    cli.set("", "");

    const KHD_CLI_IMPL &impl = KHD_CLI_IMPL::instance();
    // The repeated "a" stays: four calls for this key give four values, whatever other keys are
    // set in between.
    EXPECT_EQ(impl.get_values("preserve"), (VALUES{"c@final", "a", "b@synthesized", "a"}));
    EXPECT_EQ(impl.get_values("kdb_path"), (VALUES{"/tmp/db"}));
    // An empty key holding one empty value is a real entry, unlike a key never set, which answers
    // an empty list.
    EXPECT_EQ(impl.get_values(""), (VALUES{""}));
    EXPECT_EQ(impl.get_values("never_set"), VALUES{});
    // Reading leaves the store unchanged.
    EXPECT_EQ(impl.get_values("preserve").size(), 4u);
}

TEST_F(KhdCliTest, KeysAreCaseSensitive)
{
    KHD_CLI::get().set("family", "F1");
    KHD_CLI::get().set("Family", "F2");
    EXPECT_EQ(KHD_CLI_IMPL::instance().get_values("family"), (VALUES{"F1"}));
    EXPECT_EQ(KHD_CLI_IMPL::instance().get_values("Family"), (VALUES{"F2"}));
    EXPECT_EQ(KHD_CLI_IMPL::instance().get_values("FAMILY"), VALUES{});
}

TEST_F(KhdCliTest, ClearEmptiesEveryKeyUntilSetAgain)
{
    KHD_CLI::get().set("preserve", "a");
    KHD_CLI::get().set("kdb_path", "p");
    KHD_CLI_IMPL::instance().clear();
    EXPECT_EQ(KHD_CLI_IMPL::instance().get_values("preserve"), VALUES{});
    EXPECT_EQ(KHD_CLI_IMPL::instance().get_values("kdb_path"), VALUES{});
    KHD_CLI::get().set("preserve", "b");
    EXPECT_EQ(KHD_CLI_IMPL::instance().get_values("preserve"), (VALUES{"b"}));
}
