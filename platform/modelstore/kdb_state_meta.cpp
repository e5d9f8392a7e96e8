// The release record of a stored state.
#include "modelstore/kdb_state_meta.h"

#include "releaseinfo/releaseinfo.h"
#include "releaseinfo/releaseinfo_db.h"

// Fills meta only after the state's header has been read, so on false the caller's meta keeps
// whatever it held before, with no field half updated.
bool kdb_load_state_meta(const KDB_SERVICE &service, const KDB_PATH &path, KDB_STATE_META &meta)
{
    KDB_BASIC_STATE state;
    if (!service.read_state_header(state, path))
        return false;
    meta.version = ver_get_full_version(false);
    meta.version_index = ver_get_current_version_index_number();
    meta.compatible = state.get_compatible();
    return true;
}
