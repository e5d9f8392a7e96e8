#pragma once
// Partition database files: the member list that the file inventory reads
// from arbitrary bytes. An accepted file lists exactly what the container
// reader finds, and those members encode back to the very same bytes; a
// refused one lists nothing.
#include "fileinventory/fileinventory.h"
#include "fuzz_support.h"
#include "modelstore/kdb_container.h"

inline int kvfuzz_file_inventory(const uint8_t *data, size_t size)
{
    kvfuzz::TEMP_DIR dir;
    const std::string bytes = kvfuzz::bytes(data, size);
    const std::string file = (dir / "input.kdb").string();
    kvfuzz::write_file(file, bytes);

    AFM_FILE_INFO_LIST list;
    const bool listed = list.content(file);
    std::vector<KDB_CONTAINER_MEMBER> members;
    std::error_code ec;
    const bool decoded = kdb_decode_container(bytes, members, ec);
    FUZZ_CHECK(listed == decoded);
    if (!listed)
    {
        FUZZ_CHECK(list.empty());
        FUZZ_CHECK(list.get_last_error());
    }
    else
    {
        FUZZ_CHECK(list.size() == members.size());
        for (size_t i = 0; i < members.size(); ++i)
        {
            FUZZ_CHECK(list.get_items()[i].get_path() == members[i].path);
            FUZZ_CHECK(list.get_items()[i].get_size() == members[i].data.size());
            FUZZ_CHECK(kdb_is_container_member_path(members[i].path));
        }
        std::string again;
        FUZZ_CHECK(kdb_encode_container(members, again, ec));
        FUZZ_CHECK(again == bytes);
    }
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
