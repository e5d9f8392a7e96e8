/*
 * Checks that an instance name's flags combine into one word that can be set, tested and cleared
 * by mask, and that a synthesized name remembers the instance it came from.
 */
#include <gtest/gtest.h>

#include "instancetree/instancetree.h"

namespace
{
TEST(InstanceNameFlags, FlagWordAndSynthesizedOrigin)
{
    auto top = HDB_NAMESPACE::create("root", "top");
    HDB_INSTANCE_NAME *port = top->get_design_root()->create_child("port");
    HDB_INSTANCE_NAME *wirelut = top->get_design_root()->create_child("port~wirelut");
    EXPECT_EQ(wirelut->get_flag().get_word(), 0u);
    EXPECT_FALSE(wirelut->test_flag(HDB_INSTANCE_NAME_FLAG::SYNTHESIZED));
    wirelut->set_flag(HDB_INSTANCE_NAME_FLAG::SYNTHESIZED | HDB_INSTANCE_NAME_FLAG::POST_FITTING);
    wirelut->set_synthesized_from_iname(port);
    // Two flags were set in one call. Clearing POST_FITTING below leaves 0x40000, so that flag is
    // the 0x2000 bit.
    EXPECT_EQ(wirelut->get_flag().get_word(), 0x42000u);
    EXPECT_TRUE(wirelut->get_flag().test_flag(0x40000));
    EXPECT_FALSE(wirelut->get_flag().test_flag(0x40001)); // every bit must be set
    // An empty mask answers false, although no bit of it is missing.
    EXPECT_FALSE(wirelut->get_flag().test_flag(0));
    wirelut->clear_flag(HDB_INSTANCE_NAME_FLAG::POST_FITTING);
    EXPECT_EQ(wirelut->get_flag().get_word(), 0x40000u);
    EXPECT_EQ(wirelut->get_synthesized_from_iname(), port);
    // The link goes one way: the original does not learn of the name made from it.
    EXPECT_EQ(port->get_synthesized_from_iname(), nullptr);
}
} // namespace
