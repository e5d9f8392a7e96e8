#pragma once
// Stand-in of the flow-status library: whether a stored snapshot may be read
// while a compile writes it. A writer marks the block path of the snapshot it
// is writing; readers ask before they list or load it.
#include <string>

#include "modelstore/modelstore.h"

namespace FSTATUS
{
enum DB_READ_STATE : int
{
    READS_ALLOWED = 0,
    WRITE_IN_PROGRESS = 1,
};

// The read state of a path: WRITE_IN_PROGRESS when its block and snapshot
// are marked, whatever its iteration and model.
DB_READ_STATE are_reads_allowed(const KDB_PATH &path);
// Marks (or unmarks) the block and snapshot of the path as being written.
void set_write_in_progress(const KDB_PATH &path, bool writing);
void clear_write_marks();
} // namespace FSTATUS
