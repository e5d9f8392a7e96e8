// The metadata state's option names.
#include "sourcemodels/khd_metadata_state.h"

#include <iterator>

#include "runtimeinfo/runtimeinfo.h"

namespace
{
bool ends_with(const std::string &text, const std::string &end)
{
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
} // namespace

bool KHD_METADATA_STATE::matches_user_metadata_file(const std::string &token)
{
    return !token.empty() && !ends_with(token, "/") && !ends_with(token, "...");
}

bool KHD_METADATA_STATE::matches_user_metadata_directory(const std::string &token)
{
    return ends_with(token, "...");
}

bool KHD_METADATA_STATE::matches_user_metadata_path_illegal(const std::string &token)
{
    // A name "." or ".." between separators (or the token's ends).
    size_t start = 0;
    // Each turn takes one name between separators: "a/../b" gives "a", then "..", which ends the
    // search with true.
    while (true)
    {
        const size_t bar = token.find('/', start);
        const size_t size = (bar == std::string::npos ? token.size() : bar) - start;
        // The name is compared with as many dots as it has characters, so "..." and ".hidden" pass
        // as ordinary names. An empty name, as in "a//b", has size 0 and passes too.
        if ((size == 1 || size == 2) && token.compare(start, size, std::string(size, '.')) == 0)
            return true;
        if (bar == std::string::npos)
            return false;
        start = bar + 1;
    }
}

std::vector<KHD_METADATA_STATE::KORVANE_METADATA>
KHD_METADATA_EXPERT::parse_korvane_metadata_options(const std::vector<std::string> &names)
{
    using BASE = KHD_METADATA_STATE::KORVANE_METADATA_BASE;
    std::vector<KHD_METADATA_STATE::KORVANE_METADATA> out;
    for (const std::string &name : names)
    {
        // The index of a name becomes the enum value, so s_names must stay in the order of ENUM. A
        // name given twice is put out twice.
        for (size_t i = 0; i < std::size(BASE::s_names); ++i)
        {
            if (gen_stricmp(name, BASE::s_names[i]) == 0)
            {
                out.push_back(static_cast<KHD_METADATA_STATE::KORVANE_METADATA>(i));
                break;
            }
        }
    }
    return out;
}
