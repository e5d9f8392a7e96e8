/*
 * Divides the message recorder into stage reports without copying messages at the split. A split
 * stores only the stage name and the recorder's size at that moment, and a query turns that offset
 * and the next split's into a range.
 */
#include "stagereports/stagereports_split.h"

#include <mutex>

#include "noticeboard/noticeboard.h"

namespace
{
struct SPLIT
{
    std::string stage;
    size_t first; // index in the recorder
};

struct SPLITS
{
    std::mutex mutex;
    std::vector<SPLIT> splits;
};

SPLITS &splits()
{
    static SPLITS s;
    return s;
}
} // namespace

bool frpt_create_split_fit_message_report(const std::string &stage)
{
    SPLITS &s = splits();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.splits.push_back({stage, msg_recorded().size()});
    return true;
}

std::vector<std::string> frpt_split_stages()
{
    SPLITS &s = splits();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<std::string> out;
    for (const SPLIT &split : s.splits)
        out.push_back(split.stage);
    return out;
}

std::vector<MSG_RECORD> frpt_stage_messages(const std::string &stage)
{
    SPLITS &s = splits();
    std::lock_guard<std::mutex> lock(s.mutex);
    const std::vector<MSG_RECORD> &all = msg_recorded();
    // Searches from the newest split, so a stage split twice answers with its latest report.
    for (size_t i = s.splits.size(); i-- > 0;)
    {
        if (s.splits[i].stage != stage)
            continue;
        // Offsets go stale when the recorder is cleared, so both are capped at its size. With four
        // messages and splits at 1 and 2, the first stage gets message index 1 and the second gets
        // 2 and 3.
        const size_t first = std::min(s.splits[i].first, all.size());
        const size_t end = i + 1 < s.splits.size() ? std::min(s.splits[i + 1].first, all.size()) : all.size();
        // The next split's offset can be the smaller one if the recorder was cleared between them;
        // max then gives an empty range instead of a reversed one.
        return std::vector<MSG_RECORD>(all.begin() + first, all.begin() + std::max(first, end));
    }
    return {};
}

void frpt_clear_splits()
{
    SPLITS &s = splits();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.splits.clear();
}
