/*
 * Checks that the model holds a description, writes it to bytes and reads it back, then replays
 * the fuzz entry point for the same format.
 */
#include <gtest/gtest.h>

#include "modelstore/kdb_ip_xact_model.h"

TEST(KdbIpXactModel, OwnsItsDescriptionAndKeepsItThroughTheStoredForm)
{
    KDB_IP_XACT_MODEL empty;
    EXPECT_EQ(empty.get_default_name(), "meta");
    EXPECT_TRUE(empty.get_description().parameters.empty());

    auto *description = new KDB_IP_XACT_DESCRIPTION;
    description->vlnv = KDB_VLNV("v", "lib", "blk", "26.1");
    description->parameters["clock"] = "4 ns\nfast";
    KDB_IP_XACT_MODEL model(description);
    // The same address shows that the model took the object over without copying it, so the test
    // never deletes it.
    EXPECT_EQ(&model.get_description(), description);
    std::string bytes;
    ASSERT_TRUE(model.write_bytes(bytes));
    KDB_IP_XACT_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    EXPECT_EQ(back.get_description().vlnv.name, "blk");
    EXPECT_EQ(back.get_description().parameters.at("clock"), "4 ns\nfast");
    // The input ends too early, and the refused read leaves the earlier description in place.
    EXPECT_FALSE(back.read_bytes("ipxact 1\n1\nv\n"));
    EXPECT_EQ(back.get_description().vlnv.version, "26.1");
}

#include "entries/fuzz_ip_xact_model.h"
#include "entries/fuzz_replay.h"

TEST(FuzzReplay, IpXactModel)
{
    // A replay that counts nothing fails too.
    EXPECT_GT(kvfuzz::replay("ip_xact_model", kvfuzz_ip_xact_model), 0u);
}
