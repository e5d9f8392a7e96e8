// The routing model harness's seeds and past findings, replayed through its entry.
#include "entries/fuzz_replay.h"
#include "entries/fuzz_routing_model.h"
#include "kvtest.h"

TEST(FuzzReplay, RoutingModel)
{
    EXPECT_GT(kvfuzz::replay("routing_model", kvfuzz_routing_model), 0u);
}
