// The fuzzing harnesses' seeds and past findings, replayed through their entries.
#include "entries/fuzz_archive_segment.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, ArchiveSegment)
{
    EXPECT_GT(kvfuzz::replay("archive_segment", kvfuzz_archive_segment), 0u);
}
