/*
 * Folds a section's name and then each of its options into two FNV-1a values, which start
 * differently and hash differently prefixed text. Each step continues from the last, so the order
 * of the options matters.
 */
#include "designdigest/flow_design_hash.h"

#include <string>

#include "instancetree/instancetree.h"

namespace
{
// FNV-1a over the text, continuing from h.
uint64_t flow_hash_add(uint64_t h, const std::string &text)
{
    for (const unsigned char c : text)
    {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    // A separator, so that ("ab", "c") and ("a", "bc") differ.
    h ^= 0xFFu;
    h *= 0x100000001b3ull;
    return h;
}
} // namespace

std::pair<uint64_t, uint64_t> flow_get_design_hash(const HDB_NAMESPACE *section)
{
    if (section == nullptr)
        return {0, 0};
    uint64_t first = 0xcbf29ce484222325ull;
    // The first start value with its 32-bit halves swapped.
    uint64_t second = 0x84222325cbf29ce4ull;
    first = flow_hash_add(first, section->get_name());
    second = flow_hash_add(second, "revision:" + section->get_name());
    for (const HDB_OPTION *option : section->get_all_options())
    {
        // The newlines keep id 1 with name "2x" apart from id 12 with name "x".
        const std::string text =
            std::to_string(option->get_id()) + "\n" + option->get_name() + "\n" + option->get_string_value();
        first = flow_hash_add(first, text);
        second = flow_hash_add(second, "setting:" + text);
    }
    return {first, second};
}
