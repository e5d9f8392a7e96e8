#pragma once
// A step's journal of moved states: whatever the bytes, the reader answers
// without failing, a journal it takes holds only plain paths below the
// database folder, and its text reads back the same.
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "modelstore/kdb_state_moves.h"

// Relative, and no part of it leads up or stays where it is.
inline bool kvfuzz_is_plain_below(const std::string &path)
{
    const std::filesystem::path p(path);
    if (path.empty() || p.is_absolute())
        return false;
    for (const std::filesystem::path &part : p)
    {
        if (part == ".." || part == ".")
            return false;
    }
    return true;
}

inline int kvfuzz_state_moves_journal(const uint8_t *data, size_t size)
{
    KDB_MOVES_JOURNAL journal;
    if (!kdb_parse_state_moves_journal(kvfuzz::bytes(data, size), journal))
        return 0;
    for (const KDB_MOVES_JOURNAL::COPY &copy : journal.copies)
        FUZZ_CHECK(kvfuzz_is_plain_below(copy.folder) && (copy.made.empty() || kvfuzz_is_plain_below(copy.made)));
    for (const KDB_MOVES_JOURNAL::MOVE &move : journal.moves)
        FUZZ_CHECK(kvfuzz_is_plain_below(move.folder));
    KDB_MOVES_JOURNAL again;
    FUZZ_CHECK(kdb_parse_state_moves_journal(kdb_state_moves_journal_text(journal), again));
    FUZZ_CHECK(again == journal);
    return 0;
}
