/*
 * Checks the digest of a known text, then that a pipe, a folder, a device and a missing path give
 * an empty one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "designdigest/designdigest.h"
#include "kvtest.h"

TEST(Designdigest, DigestOfRegularFilesOnly)
{
    kvtest::TEMP_DIR tmp;
    kvtest::write_file(tmp.path() / "a.sdc", "create_clock -period 10 clk\n");
    const FLOW_FILE_UTIL *util = FLOW_FILE_UTIL::get_instance();
    ASSERT_EQ(util, FLOW_FILE_UTIL::get_instance());
    EXPECT_EQ(util->get_md5_digest_on_disk((tmp.path() / "a.sdc").string(), true),
              "e14b50766ba58d6143574bfe5654e899");
    const std::string fifo = (tmp.path() / "p.sdc").string();
    // Nothing writes to this FIFO, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &path : {fifo, tmp.str(), std::string("/dev/null"), tmp.str() + "/missing.sdc"})
        EXPECT_EQ(util->get_md5_digest_on_disk(path, true), "") << path;
}
