#include <cstdio>

#include <gtest/gtest.h>

#include "kvtest.h"
#include "noticeboard/noticeboard.h"

// Every test binary: posted messages are recorded, not echoed; the tests
// work in the binary's temporary folder, which goes at the end, and a test
// that left anything in it fails the run, naming it.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    msg_set_echo(false);
    // A death test's child runs in its parent's folder, which the parent
    // removes.
    if (!GTEST_FLAG_GET(internal_run_death_test).empty())
        return RUN_ALL_TESTS();
    kvtest::BINARY_TEMP_DIR temp;
    int result = RUN_ALL_TESTS();
    for (const std::string &name : temp.remove())
    {
        std::fprintf(stderr, "The tests left \"%s\" in their temporary folder.\n", name.c_str());
        result = 1;
    }
    return result;
}
