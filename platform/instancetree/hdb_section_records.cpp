// Assignment records of sections, child sections, chip sections and the
// walks the settings reports take over them.
#include "instancetree/instancetree.h"

#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_values.h"

namespace
{
constexpr int CHIP_SECTION_TYPE = 6;

// Gives bare pointers in the order of the owning vector. The owners keep the objects, so a pointer
// is good only until its element is erased.
template <typename T>
std::vector<T *> pointers(const std::vector<std::unique_ptr<T>> &owned)
{
    std::vector<T *> out;
    out.reserve(owned.size());
    for (const auto &p : owned)
        out.push_back(p.get());
    return out;
}
} // namespace

std::vector<HDB_ASSIGNMENT *> HDB_SECTION::get_assignments() const
{
    return pointers(m_assignments);
}

// A child section is identified by type and name together; asking again for the same pair returns
// the existing child.
HDB_SECTION *HDB_SECTION::create_section(int type, const std::string &name)
{
    for (const auto &child : m_child_sections)
    {
        if (child->get_type() == type && child->get_name() == name)
            return child.get();
    }
    m_child_sections.push_back(std::make_unique<HDB_SECTION>(type, name, this));
    return m_child_sections.back().get();
}

std::vector<HDB_SECTION *> HDB_SECTION::get_sections() const
{
    return pointers(m_child_sections);
}

HDB_ASSIGNMENT *HDB_SECTION::first_untargeted(int variable)
{
    // The index is rebuilt on the first look-up after it was marked stale, so that a run of key
    // changes costs one pass over the records.
    if (!m_untargeted_known)
    {
        m_untargeted.clear();
        for (size_t i = 0; i < m_assignments.size(); ++i)
        {
            const HDB_ASSIGNMENT *a = m_assignments[i].get();
            // Refreshed along with the index, since a record's variable may have changed after it
            // was entered.
            m_variables[i] = a->get_variable();
            // emplace leaves an existing entry alone, so the earliest untargeted record of a
            // variable wins.
            if (a->get_target().empty())
                m_untargeted.emplace(a->get_variable(), m_assignments[i].get());
        }
        m_untargeted_known = true;
        m_variables_known = true;
    }
    auto it = m_untargeted.find(variable);
    return it == m_untargeted.end() ? nullptr : it->second;
}

// A changed variable or target can alter which record comes first for a variable, so the holding
// section has to drop its index. A record outside a section has nothing to tell.
void HDB_ASSIGNMENT::key_changed()
{
    if (m_holder.section != nullptr)
        m_holder.section->forget_untargeted();
}

// Ignores its operand: copying another record over this one must not move it to the other's
// section.
HDB_ASSIGNMENT::HOLDER &HDB_ASSIGNMENT::HOLDER::operator=(const HOLDER &)
{
    // The record keeps its place; its variable and target are overwritten.
    if (section != nullptr)
        section->forget_untargeted();
    return *this;
}

HDB_ASSIGNMENT *HDB_SECTION::record_assignment(int variable, const std::string &value)
{
    // A list variable gets a further record on each call, while a single-valued one reuses its
    // first untargeted record if there is one.
    if (!acf_is_list_variable(static_cast<ACF_VARIABLE_TYPE_ENUM>(variable)))
    {
        if (HDB_ASSIGNMENT *a = first_untargeted(variable))
        {
            // A new value is a new assignment: earlier flags go.
            a->m_value = value;
            a->m_flags = 0;
            return a;
        }
    }
    HDB_CREATE_ASGN_INFO info;
    info.section_type = m_type;
    info.variable = variable;
    info.value = value;
    HDB_ASSIGNMENT *made = create_assignment(info);
    // create_assignment marks records as coming from a settings file, which is not so here.
    made->m_origin = HDB_ASSIGNMENT_ORIGIN::OTHER;
    return made;
}

std::vector<HDB_SECTION *> HDB_SOURCE_COMPONENT::get_sections() const
{
    return pointers(m_sections);
}

HDB_SECTION *HDB_CHIP::get_or_create_section()
{
    // Made on first request and kept. The section takes the device name of that moment; a chip
    // without a device gives an empty name.
    if (!m_section)
        m_section = std::make_unique<HDB_SECTION>(CHIP_SECTION_TYPE, m_device ? m_device->get_name() : std::string(), m_ring);
    return m_section.get();
}

std::vector<HDB_CHIP *> HDB_NAMESPACE::get_chips() const
{
    return pointers(m_chips);
}

std::vector<HDB_SECTION *> HDB_NAMESPACE::get_sections() const
{
    return pointers(m_sections);
}

namespace
{
constexpr int SYNTHESIS_SECTION_TYPE = 12;

// The synthesis variables' defaults, as options of one carrier.
const HDB_OPTION_INTERFACE &synthesis_defaults()
{
    static const HDB_OPTION_INTERFACE *const s_defaults = [] {
        // Static, so the pointer handed out stays good for the rest of the process; the table is
        // filled once, on first use.
        static HDB_OPTION_INTERFACE carrier;
        for (int variable : {340, 412, 433, 569})
        {
            const auto type = static_cast<ACF_VARIABLE_TYPE_ENUM>(variable);
            // An id joins the carrier only if the settings book places it in this section type and
            // has a default for it.
            if (acf_get_variable_section_type(type) == SYNTHESIS_SECTION_TYPE && acf_variable_has_default_value(type))
                carrier.set_string_option(variable, acf_get_variable_default_value(type));
        }
        return &carrier;
    }();
    return *s_defaults;
}
} // namespace

// hdb_derived_option asks this carrier when the section lacks the option itself. Other section
// types have no such fallback.
const HDB_OPTION_INTERFACE *HDB_SECTION::derived_fallback() const
{
    return m_type == SYNTHESIS_SECTION_TYPE ? &synthesis_defaults() : nullptr;
}
