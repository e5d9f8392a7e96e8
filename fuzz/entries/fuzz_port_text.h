#pragma once
// Port texts as the block import reads them from files: the checked form
// answers every text, refusing exactly those that the reporting form reports
// (with one of its two expressions), and both forms agree on what they read.
#include <string>
#include <vector>

#include "bsgi_dygr_proxy.h"
#include "fuzz_support.h"
#include "noticeboard/noticeboard.h"

inline int kvfuzz_port_text(const uint8_t *data, size_t size)
{
    const std::string text = kvfuzz::bytes(data, size);
    std::string name;
    std::vector<int> indices;
    std::string why;
    const bool read = bsgi_try_parse_port_name(text, name, indices, &why);
    if (read)
        FUZZ_CHECK(indices.size() == 1 || indices.size() == 2);
    else
        FUZZ_CHECK(!why.empty());

    std::string reported_name;
    std::vector<int> reported_indices;
    std::string expression;
    {
        MSG_INTERNAL_ERROR_TRAP trap;
        try
        {
            bsgi_parse_port_name(text, reported_name, reported_indices);
        }
        catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
        {
            expression = e.expression;
        }
    }
    if (read)
    {
        FUZZ_CHECK(expression.empty());
        FUZZ_CHECK(reported_name == name && reported_indices == indices);
    }
    else
    {
        FUZZ_CHECK(expression == "negative_pin_start == tmp.size() - 3" || expression == "no_of_closing_brackets <= 2");
    }
    msg_clear_recorded();
    return 0;
}
