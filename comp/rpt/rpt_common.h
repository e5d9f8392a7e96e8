#pragma once
// Internal errors of the report library: the failed expression's text, the
// module "RPT", the source file and line.
#include <initializer_list>
#include <string>

#include "noticeboard/noticeboard.h"
#include "noticeboard/noticeboard_nonfatal.h"

#define RPT_ASSERT(expr) ((expr) ? (void)0 : MSG_INTERNAL_ERROR::report(#expr, "RPT", __FILE__, __LINE__))
#define RPT_INTERNAL_ERROR(text) MSG_INTERNAL_ERROR::report(text, "RPT", __FILE__, __LINE__)
// A read that must succeed: its failure is the internal error of the call's
// text.
#define RPT_REQUIRE(call) ((call) ? (void)0 : MSG_INTERNAL_ERROR::report(#call, "RPT", __FILE__, __LINE__))
// A broken precondition reported with its own text.
#define RPT_CHECK(expr, text) ((expr) ? (void)0 : MSG_INTERNAL_ERROR::report(text, "RPT", __FILE__, __LINE__))
// A failed check after which the run goes on (the caller decides how).
#define RPT_NONFATAL(text) MSG_INTERNAL_ERROR_NONFATAL::report(text, "RPT", __FILE__, __LINE__)

// A setting's "On"/"Off" text.
// Whether value is one of the listed ones.
inline bool rpt_is_one_of(int value, std::initializer_list<int> set)
{
    for (int v : set)
    {
        if (v == value)
            return true;
    }
    return false;
}

// Adds a row a builder made; a builder with nothing to show hands back null.
template <typename TABLE, typename ROW>
inline void rpt_add_row_if(TABLE *table, ROW *row)
{
    if (row != nullptr)
        table->add_row(row);
}

inline const char *rpt_on_off(bool on)
{
    return on ? "On" : "Off";
}

inline bool rpt_contains(const std::string &text, const char *part)
{
    return text.find(part) != std::string::npos;
}
