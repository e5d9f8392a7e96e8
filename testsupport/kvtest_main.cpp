#include <gtest/gtest.h>

#include "noticeboard/noticeboard.h"

// Every test binary: posted messages are recorded, not echoed.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    msg_set_echo(false);
    return RUN_ALL_TESTS();
}
