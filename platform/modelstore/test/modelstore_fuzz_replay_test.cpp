// The fuzzing harnesses' seeds and past findings, replayed through their entries.
#include "entries/fuzz_model_state.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, ModelState)
{
    EXPECT_GT(kvfuzz::replay("model_state", kvfuzz_model_state), 0u);
}

#include "entries/fuzz_directory_model.h"
#include "entries/fuzz_ip_xact_document.h"

TEST(FuzzReplay, DirectoryModel)
{
    EXPECT_GT(kvfuzz::replay("directory_model", kvfuzz_directory_model), 0u);
}

TEST(FuzzReplay, IpXactDocument)
{
    EXPECT_GT(kvfuzz::replay("ip_xact_document", kvfuzz_ip_xact_document), 0u);
}

// kdb_restore runs the import's member filter: its replay is in the design
// exchange's tests (comp/khd/test/khd_import_archive_test.cpp).
