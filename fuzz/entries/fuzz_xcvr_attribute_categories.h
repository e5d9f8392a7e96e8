#pragma once
// The transceiver panels' attribute-category lines: any bytes read, each
// entry made of whole fields of one line (no comma, no line feed in any part,
// a category field present), at most one entry per line.
#include <algorithm>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "rpt_xcvr_tables.h"

inline int kvfuzz_xcvr_attribute_categories(const uint8_t *data, size_t size)
{
    const std::string text = kvfuzz::bytes(data, size);
    std::istringstream in(text);
    RPT_XCVR_ATTRIBUTE_CATEGORIES categories;
    rpt_parse_attribute_categories(in, categories);
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    FUZZ_CHECK(categories.size() <= lines);
    for (const auto &[key, category] : categories)
    {
        for (const std::string *part : {&key.first, &key.second, &category})
            FUZZ_CHECK(part->find(',') == std::string::npos && part->find('\n') == std::string::npos);
        // Base-2 values turn into decimal or stay as read, whatever the text.
        const std::string shown = rpt_binary_text_to_decimal(category);
        FUZZ_CHECK(shown == category || (!category.empty() && category.size() <= 64));
    }
    return 0;
}
