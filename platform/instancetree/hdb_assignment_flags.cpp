// Assignment flags, enumerated option values and default assignments.
#include "instancetree/instancetree.h"
#include "settingsbook/settingsbook_values.h"

HDB_OPTION *HDB_OPTION_INTERFACE::find_single_option_for_update(int id, const std::string &name)
{
    auto it = m_options.find({id, name});
    return it == m_options.end() ? nullptr : it->second.get();
}

ACF_ENUM_VALUE_ENUM HDB_OPTION::get_enum_value() const
{
    return acf_variable_ui_string_to_enum(static_cast<ACF_VARIABLE_TYPE_ENUM>(m_id), get_string_value(), true);
}

bool hdb_enum_text_is_legal(int variable, const std::string &value)
{
    const auto type = static_cast<ACF_VARIABLE_TYPE_ENUM>(variable);
    const int value_type = acf_get_value_type(type);
    if (value_type != ACF_VALUE_TYPE_ENUM && value_type != ACF_VALUE_TYPE_EFFORT_ENUM)
        return true;
    return acf_variable_ui_string_to_enum(type, value, true) != ACF_ENUM_VALUE_INVALID;
}

bool hdb_set_default_assignment(HDB_NAMESPACE &ns, int variable, const std::string &value)
{
    int section_type = 0;
    if (!hdb_set_assignment(ns, variable, value, std::string(), &section_type))
        return false;
    ns.find_single_option_for_update(variable)->get_assignment().set_flag(HDB_ASSIGNMENT::FLAG_HOLDS_DEFAULT);
    HDB_SECTION *section = ns.find_section(section_type, "");
    section->find_single_option_for_update(variable)->get_assignment().set_flag(HDB_ASSIGNMENT::FLAG_HOLDS_DEFAULT);
    section->record_assignment(variable, value)->set_flag(HDB_ASSIGNMENT::FLAG_HOLDS_DEFAULT);
    return true;
}
