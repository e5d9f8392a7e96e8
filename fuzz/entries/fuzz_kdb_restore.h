#pragma once
// Partition database files restored into a project database folder: the
// bytes are the archive; whatever they hold, nothing is written outside the
// folder, and a restored database lists and loads without harm.
#include <filesystem>

#include "fuzz_support.h"
#include "modelstore/kdb_restore.h"
#include "modelstore/modelstore.h"

inline int kvfuzz_kdb_restore(const uint8_t *data, size_t size)
{
    kvfuzz::TEMP_DIR dir;
    const std::filesystem::path archive = dir.path() / "in.kdb";
    kvfuzz::write_file(archive, kvfuzz::bytes(data, size));
    const std::filesystem::path db = dir.path() / "db";
    std::filesystem::create_directories(db);
    // A link planted in the database folder, as a hostile earlier content
    // could have left: a restore never writes through it.
    const std::filesystem::path outside = dir.path() / "outside";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directory_symlink(outside, db / "lnk");
    {
        KDB_SERVICE service("fuzz", db.string(), true);
        std::error_code ec;
        if (kdb_restore_archive(service, archive.string(), {}, ec))
        {
            for (const KDB_PATH &state_path : service.list_states(KDB_PATH()))
            {
                KDB_BASIC_STATE state;
                (void)state.load(&service, state_path);
            }
        }
        else
            FUZZ_CHECK(ec);
    }
    FUZZ_CHECK(std::filesystem::is_empty(outside));
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
