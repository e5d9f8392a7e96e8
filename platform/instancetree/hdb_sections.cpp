// Sections, chips, list options and section-aware assignments of the name space.
#include "instancetree/instancetree.h"

#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_values.h"

bool HDB_OPTION::value_is_ok(int id, const std::string &value)
{
    return acf_is_legal_value(static_cast<ACF_VARIABLE_TYPE_ENUM>(id), value);
}

// Values are appended in call order, duplicates included, and are kept apart from the single
// options that find_single_option reads.
void HDB_OPTION_INTERFACE::add_list_option(int id, const std::string &value)
{
    m_list_options[id].push_back(value);
}

std::vector<std::string> HDB_OPTION_INTERFACE::get_list_values(int id) const
{
    auto it = m_list_options.find(id);
    return it == m_list_options.end() ? std::vector<std::string>() : it->second;
}

// Both type and name have to match, so sections of one type can exist side by side under different
// names.
HDB_SECTION *HDB_NAMESPACE::find_section(int type, const std::string &name) const
{
    for (const auto &section : m_sections)
    {
        if (section->get_type() == type && section->get_name() == name)
            return section.get();
    }
    return nullptr;
}

// Going through find_section first keeps one section for each type and name pair. The new section
// gets this name space as its third argument, as the chips do with set_section_ring.
HDB_SECTION *HDB_NAMESPACE::get_or_create_section(int type, const std::string &name)
{
    if (HDB_SECTION *found = find_section(type, name))
        return found;
    m_sections.push_back(std::make_unique<HDB_SECTION>(type, name, this));
    return m_sections.back().get();
}

// The first chip in creation order, or null when there is none.
HDB_CHIP *HDB_NAMESPACE::begin_chip() const
{
    return m_chips.empty() ? nullptr : m_chips.front().get();
}

HDB_CHIP *HDB_NAMESPACE::create_chip(const std::string &device_name)
{
    auto chip = std::make_unique<HDB_CHIP>();
    auto device = std::make_unique<HDB_DEVICE>();
    device->set_name(device_name);
    chip->set_device(std::move(device));
    chip->set_section_ring(this);
    m_chips.push_back(std::move(chip));
    return m_chips.back().get();
}

HDB_CHIP *HDB_NAMESPACE::find_chip(const std::string &chip_name) const
{
    for (const std::unique_ptr<HDB_CHIP> &chip : m_chips)
    {
        if (chip->get_name() == chip_name)
            return chip.get();
    }
    return nullptr;
}

// The chip gets a device with an empty name, which differs from having no device: write_bytes
// stores the two cases differently.
HDB_CHIP *HDB_NAMESPACE::create_chip(const std::string &chip_name, int chip_type)
{
    HDB_CHIP *chip = create_chip(std::string());
    chip->set_name_and_type(chip_name, chip_type);
    return chip;
}


bool hdb_set_assignment(HDB_NAMESPACE &ns, int variable, const std::string &value, const std::string &name,
                        int *section_type)
{
    // Refused before anything is written, so a false result leaves the name space and its sections
    // as they were.
    if (variable < 1 || !hdb_enum_text_is_legal(variable, value))
        return false;
    const int type = acf_get_variable_section_type(static_cast<ACF_VARIABLE_TYPE_ENUM>(variable));
    // The value is stored twice, on the name space and on the unnamed section of the variable's
    // type, so that look-ups through either find it.
    ns.set_string_option(variable, value, HDB_ASSIGNMENT_ORIGIN::OTHER, name);
    HDB_SECTION *section = ns.get_or_create_section(type, "");
    section->set_string_option(variable, value, HDB_ASSIGNMENT_ORIGIN::OTHER, name);
    // The settings reports walk the records.
    if (name.empty())
        section->record_assignment(variable, value);
    // Filled in on success only; callers that do not need the type pass null.
    if (section_type != nullptr)
        *section_type = type;
    return true;
}

bool hdb_set_assignment_in_section(HDB_NAMESPACE &ns, int section_type, int variable, const std::string &value,
                                   const std::string &section_name, const std::string &name)
{
    if (variable < 1)
        return false;
    // The caller's section type is used here, whereas hdb_set_assignment takes it from the
    // variable.
    HDB_SECTION *section = ns.get_or_create_section(section_type, section_name);
    section->set_string_option(variable, value, HDB_ASSIGNMENT_ORIGIN::OTHER, name);
    // Named assignments live as options only and get no record for the reports.
    if (name.empty())
        section->record_assignment(variable, value);
    // A value for a named section stays local to it; one for the unnamed section also becomes the
    // name space's own option.
    if (section_name.empty())
        ns.set_string_option(variable, value, HDB_ASSIGNMENT_ORIGIN::OTHER, name);
    return true;
}
