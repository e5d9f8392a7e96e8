/*
 * Finds a value's text by linear scan; the first entry of a value listed twice wins.
 */
#include "templatekit/ktl_translator.h"

const std::string &KTL_TRANSLATOR::get_string(int value) const
{
    static const std::string s_none;
    for (const auto &[v, text] : m_texts)
    {
        if (v == value)
            return text;
    }
    return s_none;
}
