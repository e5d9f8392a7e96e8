/*
 * Checks the text dumps of preserved slacks and of route-element networks against exact strings.
 * The slack dump goes through a file, and the test also makes it fail in several ways to see that
 * the folder is left as it was. The network dumps go to a string stream, where indentation shows
 * the depth of a node.
 */
#include <memory>
#include <sstream>

#include "kvtest.h"
#include "routenets/cdb_re_debug.h"

TEST(CdbRePresslackUtil, DebugDumpWritesSlacksInOrder)
{
    kvtest::TEMP_DIR dir;
    CDB_RE_PRESSLACK_CONTAINER slacks;
    slacks.add({7, -20});
    slacks.add({3, 1000});
    const std::string file = (dir.path() / "slacks.prs").string();
    ASSERT_TRUE(CDB_RE_PRESSLACK_UTIL::debug_dump(file, slacks));
    EXPECT_EQ(kvtest::read_file(file), "presslack 2\n7 -20\n3 1000\n");
    EXPECT_FALSE(CDB_RE_PRESSLACK_UTIL::debug_dump((dir.path() / "no" / "x.prs").string(), slacks));
    // A failed write keeps the old dump and leaves no temporary file.
    slacks.add({9, 5});
    {
        // The block ends the limit's lifetime here, so it covers this one dump.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(8);
        EXPECT_FALSE(CDB_RE_PRESSLACK_UTIL::debug_dump(file, slacks));
    }
    EXPECT_FALSE(CDB_RE_PRESSLACK_UTIL::debug_dump(file + "/x.prs", slacks)) << "a file where the folder should be";
    // The container holds three slacks by now, so finding two proves the old file survived.
    EXPECT_EQ(kvtest::read_file(file), "presslack 2\n7 -20\n3 1000\n");
    EXPECT_EQ(kvtest::folder_entries(dir.path()), std::vector<std::string>{"slacks.prs"});
}

TEST(CdbReNetworkDump, NetworksAndTheStitchedNetwork)
{
    CDB_RE_NETWORK crf, fcd;
    const int r = crf.add_root(10);
    crf.add_child(crf.add_child(r, 11), 12);
    crf.add_child(r, 13);
    fcd.add_root(30);
    std::ostringstream one;
    cdb_re_dump_network(crf, one);
    EXPECT_EQ(one.str(), "10\n  11\n    12\n  13\n");

    std::unique_ptr<CDB_RE_STITCHED_NETWORK> stitched(
        cdb_re_create_stitched_network(&crf, nullptr, &fcd, nullptr, nullptr));
    // roots()[1] is the root from fcd, since the roots of crf come first.
    const int port = stitched->add_child(stitched->roots()[1], CDB_RE_STITCHED_NETWORK_NODE{4, 2});
    (void)port;
    std::ostringstream all;
    cdb_re_dump_stitched_network(*stitched, all, nullptr);
    EXPECT_EQ(all.str(), "re 10\n  re 11\n    re 12\n  re 13\nre 30\n  port #4 2\n");
}
