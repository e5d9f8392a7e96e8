// Region assignment texts as bounding boxes.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <vector>

#include "areamanager/lregion_util.h"

namespace
{
bool is_blank(char c)
{
    // The cast matters because std::isspace is undefined for a negative char other than EOF.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The integers of one group, blank-separated; false on anything else.
bool read_integers(const std::string &group, std::vector<int> &values)
{
    size_t i = 0;
    while (i < group.size())
    {
        if (is_blank(group[i]))
        {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < group.size() && !is_blank(group[end]))
            ++end;
        int value = 0;
        const char *first = group.data() + i;
        const char *last = group.data() + end;
        const auto [ptr, ec] = std::from_chars(first, last, value);
        // The pointer test rejects a token with trailing characters, such as "12x"; the error code
        // rejects non-numbers and values too large for int.
        if (ec != std::errc() || ptr != last)
            return false;
        values.push_back(value);
        i = end;
    }
    return true;
}
} // namespace

namespace LREGION::UTIL
{
bool get_bboxes(const std::string &region_text, std::vector<KTL::BBOX> &boxes)
{
    // Boxes are collected in a separate vector, so a bad later group leaves the caller's list
    // empty instead of half filled.
    boxes.clear();
    std::vector<KTL::BBOX> result;
    size_t start = 0;
    // The last group ends at size(), which puts start at size() + 1 and stops the loop. Empty text
    // makes one pass over a blank group and succeeds without boxes.
    while (start <= region_text.size())
    {
        size_t end = region_text.find(';', start);
        if (end == std::string::npos)
            end = region_text.size();
        std::vector<int> v;
        if (!read_integers(region_text.substr(start, end - start), v))
            return false;
        // "10 8 2 3" becomes the box with corners (2, 3) and (10, 8).
        if (v.size() == 4)
            result.emplace_back(std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                                std::max(v[1], v[3]));
        else if (!v.empty())
            return false;
        start = end + 1;
    }
    boxes = std::move(result);
    return true;
}
} // namespace LREGION::UTIL
