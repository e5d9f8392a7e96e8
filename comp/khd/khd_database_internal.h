#pragma once
// Library-internal hooks of the database facade's smaller services.
#include <functional>

#include "korvane_export.h"

namespace KHD_DATABASE_INTERNAL
{
// Forgets the per-process reading of "khd_src_db_model_error_to_warning", so
// that the next population reads it again (tests only).
KHD_API void reset_src_db_model_switch_for_testing();

// Points at which a run that writes blocks into the project database holds
// the database's write lock (modelstore/kdb_locks.h).
enum class WRITE_POINT
{
    IMPORT_COPIED,           // an import's copies of one block are in; its earlier iterations are not yet dropped
    IMPORT_REPLACING,        // every block of an import is copied in; its earlier states are still in place
    COMMIT_PARTITIONS_SAVED, // a commit saved its partitions; the flat block is still to be saved
};
// Test seam (khd_database_commit.cpp): runs the hook at each point; an empty
// function removes it. A test pauses a forked run there while another runs.
KHD_API void set_write_hook(std::function<void(WRITE_POINT)> hook);
void run_write_hook(WRITE_POINT point);
} // namespace KHD_DATABASE_INTERNAL
