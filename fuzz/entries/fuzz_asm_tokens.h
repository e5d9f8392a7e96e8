#pragma once
// Assembler tokens files: the bytes as one file read into empty tables. What
// is read keeps the table's promises (rows and columns ascending and not
// negative, 1-d tokens without columns, arrays of single addresses of one
// dimension, one name space); an internal error caught under the trap is the
// clear-error path of a file the reader refuses.
#include <string>

#include "asm_options.h"
#include "fuzz_support.h"
#include "noticeboard/noticeboard.h"

inline int kvfuzz_asm_tokens(const uint8_t *data, size_t size)
{
    kvfuzz::TEMP_DIR dir;
    const std::string file = (dir.path() / "t.tok").string();
    kvfuzz::write_file(file, kvfuzz::bytes(data, size));
    ASM_TOKEN_MAP tokens;
    ASM_TOKEN_ARRAY_MAP arrays;
    {
        MSG_INTERNAL_ERROR_TRAP trap;
        try
        {
            ASM_OPTIONS::read_token_file(file, tokens, arrays);
        }
        catch (const MSG_INTERNAL_ERROR_EXCEPTION &)
        {
            msg_clear_recorded();
            return 0;
        }
    }
    for (const auto &[name, t] : tokens)
    {
        FUZZ_CHECK(arrays.count(name) == 0);
        FUZZ_CHECK(t->row_begin >= 0 && t->row_begin <= t->row_end);
        FUZZ_CHECK((t->column_begin == -1 && t->column_end == -1) ||
                   (t->column_begin >= 0 && t->column_begin <= t->column_end));
    }
    for (const auto &[name, members] : arrays)
    {
        for (const auto &member : members)
        {
            FUZZ_CHECK(member->is_single_address());
            FUZZ_CHECK(member->is_2d() == members.front()->is_2d());
        }
    }
    msg_clear_recorded();
    return 0;
}
