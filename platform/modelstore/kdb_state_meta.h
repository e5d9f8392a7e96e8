#pragma once
// The release record of a stored state: the version that wrote it, that
// version's index and whether it was written in the version-compatible form.
#include <string>

#include "modelstore/modelstore.h"

struct KDB_STATE_META
{
    std::string version;
    int version_index = -1;
    bool compatible = false;
};

// Reads the meta of the state stored at the path (complete). This store
// writes states of the running release only, so the version is the running
// release's; the compatible flag is the stored header's. False when no
// readable state is stored there.
bool kdb_load_state_meta(const KDB_SERVICE &service, const KDB_PATH &path, KDB_STATE_META &meta);
