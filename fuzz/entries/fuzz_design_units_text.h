#pragma once
// Texts of the design-units view: any bytes as a design unit's name and
// library. The view's value always serializes, keeps UTF-8 text as it is and
// replaces only what is not UTF-8. The same bytes as a revision name: the
// characters message 20002 names are whole ones, never a cut sequence.
#include <nlohmann/json.hpp>

#include <string>

#include "fuzz_support.h"
#include "instancetree/instancetree.h"
#include "kcu_design_units_sys.h"
#include "kcu_utility_internal.h"
#include "modelstore/modelstore.h"

inline int kvfuzz_design_units_text(const uint8_t *data, size_t size)
{
    const std::string text = kvfuzz::bytes(data, size);
    const std::string safe = kcu_json_safe_text(text);
    FUZZ_CHECK(kcu_json_safe_text(safe) == safe);
    bool valid = true;
    try
    {
        (void)nlohmann::json(text).dump();
    }
    catch (const nlohmann::json::exception &)
    {
        valid = false;
    }
    FUZZ_CHECK(!valid || safe == text);

    const std::string illegal_bytes = kdb_illegal_name_characters(text);
    const std::string illegal = kcu_illegal_characters_text(text, illegal_bytes);
    FUZZ_CHECK(kcu_json_safe_text(illegal) == illegal);
    FUZZ_CHECK(illegal.empty() == illegal_bytes.empty());

    auto section = HDB_NAMESPACE::create("top", "top");
    section->create_design_unit(text, static_cast<int>(size % 9), text);
    const nlohmann::json units = kcu_collect_design_units(section.get());
    FUZZ_CHECK(units.size() == 1 && units[0]["entity"].get<std::string>() == safe);
    (void)units.dump();
    return 0;
}
