/*
 * Builds the notice by putting the caller's prefix before each fixed line and a line feed after
 * it, so an empty prefix yields the bare text.
 */
#include "runtimeinfo/runtimeinfo.h"

namespace
{
constexpr const char *s_legal_lines[] = {
    "Copyright (C) 2026  Tavrin Corporation. All rights reserved.",
    "Your use of Tavrin tools, their output files and any associated",
    "documentation is subject to the terms and conditions of the",
    "applicable license agreement.",
};
} // namespace

std::string gen_get_legal_text(const std::string &prefix)
{
    std::string text;
    for (const char *line : s_legal_lines)
        text += prefix + line + "\n";
    return text;
}
