// Assignment flags, enumerated option values and default assignments.
#include "instancetree/instancetree.h"
#include "settingsbook/settingsbook_values.h"

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>

// Looks up options by id and name, reads their text as enumerated or integer values, and records
// default assignments. A lookup answers null when no option has that exact pair. Reading an
// integer tries the variable's value type first, then the option's kind, and parses the text as a
// number only after both. A default goes through the ordinary assignment setter, and what that
// stored is then flagged.
HDB_OPTION *HDB_OPTION_INTERFACE::find_single_option_for_update(int id, const std::string &name)
{
    auto it = m_options.find({id, name});
    return it == m_options.end() ? nullptr : it->second.get();
}

ACF_ENUM_VALUE_ENUM HDB_OPTION::get_enum_value() const
{
    return acf_variable_ui_string_to_enum(static_cast<ACF_VARIABLE_TYPE_ENUM>(m_id), get_string_value(), true);
}

int HDB_OPTION::get_value() const
{
    const auto type = static_cast<ACF_VARIABLE_TYPE_ENUM>(m_id);
    const int value_type = acf_get_value_type(type);
    // The value type is tested before the option's kind, so the text of an enumerated variable is
    // translated and never reaches the number parser below.
    if (value_type == ACF_VALUE_TYPE_ENUM || value_type == ACF_VALUE_TYPE_EFFORT_ENUM)
        return get_enum_value();
    if (m_kind == BOOL_OPTION)
        return get_bool_value() ? 1 : 0;
    const std::string text = get_string_value();
    size_t used = 0;
    try
    {
        const long long value = std::stoll(text, &used);
        // The whole text must be a number that fits 32 bits: "12" gives 12, but "12ns" stops after
        // two characters and "3000000000" is too large, so both end at 0. Text that makes stoll
        // throw ends there too.
        if (used == text.size() && value >= INT32_MIN && value <= INT32_MAX)
            return static_cast<int>(value);
    }
    catch (const std::exception &)
    {
    }
    return 0;
}

const HDB_OPTION *HDB_LOCATION_OPTION::get_option(const HDB_OPTION_INTERFACE *target, bool derived)
{
    if (target == nullptr)
        return nullptr;
    return derived ? HDB_DERIVED_OPTION<>::get_single_option(*target, s_variable)
                   : HDB_OPTION::get_option(*target, s_variable);
}

bool hdb_enum_text_is_legal(int variable, const std::string &value)
{
    const auto type = static_cast<ACF_VARIABLE_TYPE_ENUM>(variable);
    const int value_type = acf_get_value_type(type);
    // Variables of other value types have no list of legal texts to check against here, so every
    // text passes.
    if (value_type != ACF_VALUE_TYPE_ENUM && value_type != ACF_VALUE_TYPE_EFFORT_ENUM)
        return true;
    return acf_variable_ui_string_to_enum(type, value, true) != ACF_ENUM_VALUE_INVALID;
}

bool hdb_set_default_assignment(HDB_NAMESPACE &ns, int variable, const std::string &value)
{
    int section_type = 0;
    // This call must come first: it receives the section type that the section lookup below needs,
    // and a failure leaves nothing to flag.
    if (!hdb_set_assignment(ns, variable, value, std::string(), &section_type))
        return false;
    ns.find_single_option_for_update(variable)->get_assignment().set_flag(HDB_ASSIGNMENT::FLAG_HOLDS_DEFAULT);
    HDB_SECTION *section = ns.find_section(section_type, "");
    section->find_single_option_for_update(variable)->get_assignment().set_flag(HDB_ASSIGNMENT::FLAG_HOLDS_DEFAULT);
    section->record_assignment(variable, value)->set_flag(HDB_ASSIGNMENT::FLAG_HOLDS_DEFAULT);
    return true;
}
