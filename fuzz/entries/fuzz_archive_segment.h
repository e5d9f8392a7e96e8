#pragma once
// Serialised archives: the bytes as the constraint-database segment of an
// archive, read through the constraint database's thunk.
#include "fuzz_support.h"
#include "nodeclocks/nodeclocks.h"
#include "serialarchive/serialarchive.h"

inline int kvfuzz_archive_segment(const uint8_t *data, size_t size)
{
    kvfuzz::TEMP_DIR dir;
    PDB_ARCHIVE archive((dir / "db").string());
    kvfuzz::write_file(archive.segment_filename(PDB_CDB_SEG_BASE::extension(), "").fullpath(),
                       kvfuzz::bytes(data, size));
    CDB_CONSTRAINTS_DB *db = nullptr;
    try
    {
        archive.open(PDB_ARCHIVE::READ);
        pdb_read_ptr(archive, PDB_CDB_SEG_BASE::extension(), "",
                     [&](PDB_BASE_SEGMENT &segment) { segment.ptr("ptr", db, CDB_CONSTRAINTS_DB::s_thunk); });
        // What was read writes back and reads again to the same database.
        FUZZ_CHECK(db != nullptr);
        CDB_CONSTRAINTS_DB *again = CDB_CONSTRAINTS_DB::from_text(db->to_text());
        FUZZ_CHECK(again != nullptr && *again == *db);
        delete again;
    }
    catch (const KORVANE_EXCEPTION &e)
    {
        FUZZ_CHECK(e.is_category(PDB_ERRC));
        FUZZ_CHECK(db == nullptr);
    }
    delete db;
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
