#pragma once
// Read-only marks of stored states: once a snapshot is complete the
// graphical front end may analyse it, and its models must not change until
// the mark is withdrawn. The mark is a file "read_only.mark" in the state's
// folder, so every process that opens the database sees it.
#include "modelstore/modelstore.h"

// The mark's file name in a state's folder.
extern const char KDB_READ_ONLY_MARK_FILE[];

// Marks (or unmarks) the models stored under the path, completed with mode
// 5. False when the path does not name a stored state.
bool kdb_set_read_only(KDB_SERVICE &service, const KDB_PATH &path, bool read_only);
bool kdb_is_read_only(const KDB_SERVICE &service, const KDB_PATH &path);
