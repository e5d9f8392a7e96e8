#pragma once
// Whole-state copies inside one project database.
#include <system_error>

#include "modelstore/modelstore.h"

// Copies the state stored at the source (completed with mode 5) to a new
// iteration of the destination's block and snapshot, beside the iterations
// stored there: every model (kept as stored bytes when its type has no
// handler) and the header flags. With mark_imported the copy is marked
// imported. Answers the written path; an empty path, with ec, when the source
// cannot be read or the copy cannot be saved (nothing stored changes then);
// *failure (when given) then names the file that failed and why.
KDB_PATH kdb_copy_state(KDB_SERVICE &service, const KDB_PATH &from, const KDB_PATH &to, bool mark_imported,
                        std::error_code &ec, KDB_WRITE_FAILURE *failure = nullptr);
