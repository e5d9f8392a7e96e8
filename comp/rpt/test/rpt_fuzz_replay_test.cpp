// The fuzzing harnesses' seeds and past findings, replayed through their entries.
#include "entries/fuzz_replay.h"
#include "entries/fuzz_xcvr_attribute_categories.h"
#include "kvtest.h"

TEST(FuzzReplay, XcvrAttributeCategories)
{
    EXPECT_GT(kvfuzz::replay("xcvr_attribute_categories", kvfuzz_xcvr_attribute_categories), 0u);
}
