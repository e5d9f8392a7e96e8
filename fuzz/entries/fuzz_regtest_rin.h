#pragma once
// "assignments.rin", the regression dump's list of variables: any bytes are
// read without a crash, and a file that parses gives only known variables.
#include <sstream>

#include "fuzz_support.h"
#include "khd_regtest_sys.h"

inline int kvfuzz_regtest_rin(const uint8_t *data, size_t size)
{
    std::istringstream in(kvfuzz::bytes(data, size));
    KHD_REGTEST_LISTS lists;
    if (khd_regtest_parse_assignments_rin(in, "assignments.rin", lists))
    {
        for (const auto &g : lists.global)
            FUZZ_CHECK(g.first != 0 && g.second != ACF_VARIABLE_TYPE_INVALID);
        for (ACF_VARIABLE_TYPE_ENUM v : lists.instance)
            FUZZ_CHECK(v != ACF_VARIABLE_TYPE_INVALID && lists.is_listed(v));
    }
    return 0;
}
