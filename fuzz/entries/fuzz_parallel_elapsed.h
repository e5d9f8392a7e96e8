#pragma once
// The parallel elapsed-time file of tools running side by side: the bytes as
// the file's text, merged for a tool of either a listed or an unlisted name.
#include "fuzz_support.h"
#include "kcu_reporting_sys.h"

inline int kvfuzz_parallel_elapsed(const uint8_t *data, size_t size)
{
    const std::string text = kvfuzz::bytes(data, size);
    const std::vector<std::string> own{"Fitter", "00:00:07", "12 MB"};
    for (const char *app : {"Fitter", "Timing Analyzer"})
    {
        const KCU_PARALLEL_MERGE merge = kcu_merge_parallel_elapsed_text(text, app, 7, own);
        // Rewritten files never carry empty lines, and the longest time is
        // never below the tool's own.
        for (const std::string &line : merge.output_lines)
            FUZZ_CHECK(!line.empty());
        FUZZ_CHECK(merge.max_elapsed >= 7);
        // The merge of its own output is stable.
        std::string again;
        for (const std::string &line : merge.output_lines)
            again += line + "\n";
        const KCU_PARALLEL_MERGE second = kcu_merge_parallel_elapsed_text(again, app, 7, own);
        FUZZ_CHECK(second.last == merge.last);
    }
    (void)kcu_parse_elapsed_time(text);
    return 0;
}
