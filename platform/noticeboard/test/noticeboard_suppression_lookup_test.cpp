/*
 * Checks that the default message index combines its own suppressed ids with registered lookup
 * objects, and that a posted message's record keeps its location. The tests share the index and
 * the recorded list, so each clears what it uses first and last.
 */
#include <gtest/gtest.h>

#include "noticeboard/noticeboard.h"

namespace
{
class ODD_IDS : public MSG_SUPPRESSION_LOOKUP
{
public:
    bool lookup(uint32_t id) const override { return id % 2 == 1; }
};

TEST(NoticeboardSuppressionLookup, RegisteredLookupsJoinTheIndexUntilUnregistered)
{
    MSG_INDEX *index = MSG_INDEX::get_default_index();
    index->clear();
    ODD_IDS odd;
    index->register_suppression_lookup(&odd);
    // Registering the same object twice must count once: the single unregister below has to be
    // enough to free id 7.
    index->register_suppression_lookup(&odd);
    EXPECT_TRUE(index->is_suppressed(7));
    EXPECT_FALSE(index->is_suppressed(8));
    // 8 is even, so only the index's own entry can suppress it.
    index->set_suppressed(8, true);
    EXPECT_TRUE(index->is_suppressed(8));
    index->unregister_suppression_lookup(&odd);
    EXPECT_FALSE(index->is_suppressed(7));
    index->clear();
}
} // namespace

namespace
{
TEST(NoticeboardLocations, PostedMessagesKeepTheirLocations)
{
    msg_clear_recorded();
    const MSG_LOCATION_SCHEMA schema("top.v", 3, "u1 x();");
    auto *msg = new MSG_E;
    msg->fill_args("text/NAME");
    msg->add_location(schema.get_unmodified_source().get_string(), schema, "u1", "");
    msg->post();
    delete msg;
    // The message is already deleted here, so the record must hold its own copies.
    ASSERT_EQ(msg_recorded().size(), 1u);
    ASSERT_EQ(msg_recorded()[0].locations.size(), 1u);
    EXPECT_EQ(msg_recorded()[0].locations[0].file, "top.v");
    EXPECT_EQ(msg_recorded()[0].locations[0].line, 3);
    EXPECT_EQ(msg_recorded()[0].locations[0].source, "u1 x();");
    EXPECT_EQ(msg_recorded()[0].locations[0].unit, "u1");
    msg_clear_recorded();
}
} // namespace
