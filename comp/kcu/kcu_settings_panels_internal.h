#pragma once
// The non-default settings' sort of names, open to the tests: the processor
// chooses how it packs the names' first bytes, and a test runs both ways.
#include <cstdint>
#include <string>
#include <vector>

#include "korvane_export.h"

// How the sort packs the bits in which the names' first eight bytes differ:
// by the PEXT instruction, or as the span from the lowest such bit to the
// highest.
enum class KCU_PREFIX_PACKING
{
    PEXT,
    SPAN
};

// Whether the reports' sort packs by PEXT on this processor (it has the
// instruction and runs it quickly); else by the span.
KCU_API bool kcu_non_default_sort_has_pext();
// The places of names in the order the non-default rows sort them:
// bytewise, equal names in their given order. PEXT only where
// kcu_non_default_sort_has_pext().
KCU_API std::vector<uint32_t> kcu_non_default_name_order(const std::vector<std::string> &names,
                                                         KCU_PREFIX_PACKING packing);
// The places of names given as parts, each in name order, in the order the
// non-default rows' pieces make them of their runs' parts: bytewise, equal
// names in the order of their parts; places count through the parts one
// after another.
KCU_API std::vector<uint32_t> kcu_non_default_parts_order(const std::vector<std::vector<std::string>> &parts);
