#pragma once
// A journal's bytes as its entries: every line is an entry, a field beyond
// an entry's fields reads as empty, and the entries written out as lines read
// back the same.
#include <string>

#include "fuzz_support.h"
#include "journalstore/journalstore.h"

inline int kvfuzz_journal_entries(const uint8_t *data, size_t size)
{
    const std::vector<LOGDB_DATABASE_ENTRY> entries = LOGDB_DATABASE::parse_entries(kvfuzz::bytes(data, size));
    std::string lines;
    for (const LOGDB_DATABASE_ENTRY &entry : entries)
    {
        FUZZ_CHECK(entry.get_field(entry.get_number_of_fields()).empty());
        lines += entry.to_line() + "\n";
    }
    FUZZ_CHECK(LOGDB_DATABASE::parse_entries(lines) == entries);
    return 0;
}
