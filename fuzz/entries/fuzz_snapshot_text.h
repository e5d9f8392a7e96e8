#pragma once
// Snapshot names and database path texts as the settings and command line
// give them: parsed, and what parses prints back to the same value.
#include "fuzz_support.h"
#include "khd_enum_sys.h"
#include "modelstore/modelstore.h"

inline int kvfuzz_snapshot_text(const uint8_t *data, size_t size)
{
    const std::string text = kvfuzz::bytes(data, size);
    if (!text.empty())
    {
        if (std::optional<KHD_SNAPSHOT> s = KHD_SNAPSHOT::parse_optional(text))
            FUZZ_CHECK(KHD_SNAPSHOT::parse_optional(s->to_string()) == s);
        bool ok = false;
        KHD_SNAPSHOT exact;
        exact.set_from_string(text, &ok);
        FUZZ_CHECK(!ok || exact.to_string() == text);
    }
    const KDB_PATH path(text);
    FUZZ_CHECK(KDB_PATH(path.to_string()) == path);
    return 0;
}
