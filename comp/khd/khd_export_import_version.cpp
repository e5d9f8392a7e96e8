// Whether an archive's states may be imported by the running release.
#include <mutex>
#include <string>
#include <vector>

#include "khd_export_import.h"
#include "khd_msg.h"
#include "modelstore/kdb_state_meta.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "releaseinfo/releaseinfo.h"
#include "releaseinfo/releaseinfo_db.h"
#include "switchreader/switchreader.h"

// Judges one state in a fixed order: the override setting, missing version data, the version text,
// then the distance between version offsets. The index decides only when the version text alone is
// not accepted. Some refusals post a message of their own here, and check_version_compatibility
// adds its general one to each refusal.
bool is_version_index_compatible(const std::string &version, int version_index)
{
    if (cfg_is_on("khd_force_bak_import", false))
    {
        static std::once_flag s_noticed;
        // Only the first forced check in the process posts the notice, with that state's version;
        // later ones pass silently.
        std::call_once(s_noticed,
                       [&] { khd_post_and_delete(new_WKHD_IMPORT_SKIP_DATABASE_VERSION_CHECK(version)); });
        return true;
    }
    if (version.empty() || version_index == -1)
        return false;
    const int current = ver_get_current_version_index_number();
    if (ver_is_db_compatible(version))
        return true;
    // With offsets 24 and 21 the difference is 3 and the state is accepted; with 24 and 20 it is
    // 4, which posts the error and refuses.
    if (version_index < current)
    {
        const int current_offset = ver_get_version_offset_from_version_index(current);
        const int state_offset = ver_get_version_offset_from_version_index(version_index);
        const int diff = current_offset - state_offset;
        khd_print_debug(MSG_D_LEVEL_2, "current major version: %d, db info major version: %d, diff: %d",
                        current_offset, state_offset, diff);
        if (diff <= 3)
            return true;
        khd_post_and_delete(new_EKHD_IMPORT_UNSUPPORTED_DB_VERSION());
        return false;
    }
    if (version_index > current)
        khd_post_and_delete(new_EKHD_CANNOT_IMPORT_LATER_DB_VERSION());
    return false;
}

// Stops at the first state refused. compatible is left holding the flag of the last state looked
// at, and is untouched when no state was found. An empty path list gives false with no message.
bool KHD_EXPORT_IMPORT::check_version_compatibility(const std::string &archive_name, KDB_SERVICE &service,
                                                    const std::vector<KDB_PATH> &paths, bool &compatible)
{
    bool result = false;
    for (const KDB_PATH &below : paths)
    {
        for (const KDB_PATH &state_path : service.list_states(below))
        {
            KDB_STATE_META meta;
            if (!kdb_load_state_meta(service, state_path, meta))
                MSG_INTERNAL_ERROR::report("Failed to load version compatibility meta", "KHD", __FILE__, __LINE__);
            khd_print_debug(MSG_D_LEVEL_2, "State(%s) with version \"%s\"", state_path.to_string().c_str(),
                            meta.version.c_str());
            compatible = meta.compatible;
            // A state not marked compatible is judged by its version text alone, so neither the
            // offset distance nor khd_force_bak_import can let it in.
            result = compatible ? is_version_index_compatible(meta.version, meta.version_index)
                                : ver_is_db_compatible(meta.version);
            if (!result)
            {
                khd_print_debug(MSG_D_LEVEL_2,
                                "State(%s) with version \"%s\" is not compatible with this version \"%s\". (From "
                                "archive %s)",
                                state_path.to_string().c_str(), meta.version.c_str(),
                                ver_get_full_version(true).c_str(), archive_name.c_str());
                khd_post_and_delete(new_EKHD_VERSION_INCOMPATIBLE_DATABASES(meta.version, archive_name));
                return false;
            }
        }
        if (!result)
            return false;
    }
    return result;
}
