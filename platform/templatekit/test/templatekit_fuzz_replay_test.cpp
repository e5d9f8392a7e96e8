// The fuzzing harnesses' seeds and past findings, replayed through their entries.
#include "entries/fuzz_gzip_stream.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, GzipStream)
{
    EXPECT_GT(kvfuzz::replay("gzip_stream", kvfuzz_gzip_stream), 0u);
}
