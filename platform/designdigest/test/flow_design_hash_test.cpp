/*
 * Compares the hashes of small sections: equal for equal content, different once the name or an
 * option's value differs.
 */
#include <gtest/gtest.h>

#include "designdigest/flow_design_hash.h"
#include <memory>

#include "instancetree/instancetree.h"

TEST(FlowDesignHash, FollowsTheSectionsSettings)
{
    EXPECT_EQ(flow_get_design_hash(nullptr), (std::pair<uint64_t, uint64_t>{0, 0}));
    const std::unique_ptr<HDB_NAMESPACE> a = HDB_NAMESPACE::create("rev", "rev");
    // A separate object with the same name, so equality must come from content and not identity.
    const std::unique_ptr<HDB_NAMESPACE> b = HDB_NAMESPACE::create("rev", "rev");
    const std::unique_ptr<HDB_NAMESPACE> other = HDB_NAMESPACE::create("other", "other");
    EXPECT_EQ(flow_get_design_hash(a.get()), flow_get_design_hash(b.get()));
    EXPECT_NE(flow_get_design_hash(a.get()), flow_get_design_hash(other.get()));
    const auto before = flow_get_design_hash(a.get());
    EXPECT_NE(before.first, before.second);
    a->set_string_option(1304, "on");
    EXPECT_NE(flow_get_design_hash(a.get()), before);
    b->set_string_option(1304, "off");
    // Both sections now hold option 1304, so only its value tells them apart.
    EXPECT_NE(flow_get_design_hash(a.get()), flow_get_design_hash(b.get()));
}
