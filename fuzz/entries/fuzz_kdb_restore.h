#pragma once
// Partition database files restored as an import restores them: the bytes
// are the archive, restored into a staging folder with the import's member
// filter. Whatever they hold (member paths of any length too), nothing is
// written outside the folder, no member the filter refuses is restored, and
// a restored database lists and loads without harm.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "khd_export_import.h"
#include "modelstore/kdb_container.h"
#include "modelstore/kdb_restore.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"

inline int kvfuzz_kdb_restore(const uint8_t *data, size_t size)
{
    namespace fs = std::filesystem;
    kvfuzz::TEMP_DIR dir;
    const std::string bytes = kvfuzz::bytes(data, size);
    const fs::path archive = dir.path() / "in.kdb";
    kvfuzz::write_file(archive, bytes);
    const fs::path db = dir.path() / "db";
    fs::create_directories(db);
    // A link planted in the staging folder, as a hostile earlier content
    // could have left: a restore never writes through it.
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, db / "lnk");
    {
        bool ok = false;
        std::unique_ptr<KDB_SERVICE> service = KHD_EXPORT_IMPORT::restore_kdb_archive_to_temp(archive.string(), db.string(), &ok);
        FUZZ_CHECK(service != nullptr);
        if (ok)
        {
            std::error_code ec;
            for (fs::recursive_directory_iterator it(db, ec), end; !ec && it != end; it.increment(ec))
            {
                if (it->is_regular_file(ec) && !it->is_symlink(ec))
                    FUZZ_CHECK(khd_restoration_member_accepted(fs::relative(it->path(), db).generic_string()));
            }
            // An archive's blocks lie below "_null", which a listing shows only
            // when named.
            for (const KDB_PATH &below : {KDB_PATH(), KDB_PATH("/_null")})
            {
                for (const KDB_PATH &state_path : service->list_states(below))
                {
                    KDB_BASIC_STATE state;
                    (void)state.load(service.get(), state_path);
                }
            }
        }
    }
    // The filter answers every member of a readable archive in one pass,
    // however long its path.
    std::vector<KDB_CONTAINER_MEMBER> members;
    std::error_code ec;
    if (kdb_decode_container(bytes, members, ec))
    {
        for (const KDB_CONTAINER_MEMBER &m : members)
            (void)khd_restoration_member_accepted(m.path);
    }
    FUZZ_CHECK(fs::is_empty(outside));
    FUZZ_CHECK(dir.untouched_outside());
    // The restore's refusals are posted; none is kept from run to run.
    msg_clear_recorded();
    return 0;
}
