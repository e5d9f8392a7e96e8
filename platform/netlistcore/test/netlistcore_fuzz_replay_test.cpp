// The fuzzing harness's seeds and past findings, replayed through its entry.
#include "entries/fuzz_atom_netlist.h"
#include "entries/fuzz_replay.h"
#include "entries/fuzz_text_netlist.h"
#include "kvtest.h"

TEST(FuzzReplay, AtomNetlist)
{
    EXPECT_GT(kvfuzz::replay("atom_netlist", kvfuzz_atom_netlist), 0u);
}

TEST(FuzzReplay, TextNetlist)
{
    EXPECT_GT(kvfuzz::replay("text_netlist", kvfuzz_text_netlist), 0u);
}
