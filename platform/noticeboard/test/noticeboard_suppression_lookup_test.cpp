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
    index->register_suppression_lookup(&odd);
    EXPECT_TRUE(index->is_suppressed(7));
    EXPECT_FALSE(index->is_suppressed(8));
    index->set_suppressed(8, true);
    EXPECT_TRUE(index->is_suppressed(8));
    index->unregister_suppression_lookup(&odd);
    EXPECT_FALSE(index->is_suppressed(7));
    index->clear();
}
} // namespace
