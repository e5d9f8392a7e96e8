/*
 * Lets a test set up assignments, run the implied-settings code on a facade and read back the
 * outcome. A test usually places user or default-held values, calls the code with facade(), then
 * asks value() and implied(), which both look up the assignment through option(). Debug lines and
 * the release-branch flag are not held in the object, so the flag is put back to false at both
 * ends of its life.
 */
#pragma once
// A tool facade whose revision section has the synthesis sub-section (type
// 12) and whose base family is chosen, with helpers that assign, read back and
// collect what the implied settings posted and printed.
#include <string>
#include <vector>

#include "instancetree/instancetree.h"
#include "kcu_facade_fixture.h"
#include "kcu_implied_settings.h"
#include "kvtest.h"
#include "releaseinfo/releaseinfo_branch.h"
#include "settingsbook/settingsbook_values.h"

struct KCU_IMPLIED_FIXTURE
{
    explicit KCU_IMPLIED_FIXTURE(DEV_FAMILY_ENUM family = DEV_FAMILY_DROVENAL)
    {
        // Must exist before a setting of section type 12 is applied or read, since option() only
        // looks sub-sections up and does not create them.
        base.section->get_or_create_section(12, "");
        base.facade->set_family(family);
        ver_set_release_branch(false);
    }
    ~KCU_IMPLIED_FIXTURE() { ver_set_release_branch(false); }

    CMP_FACADE *facade() { return base.facade.get(); }
    HDB_NAMESPACE &section() { return *base.section; }

    // The user's own assignment.
    void user(int variable, const std::string &value)
    {
        int type = 0;
        // A failed ASSERT leaves only this helper, so the test itself runs on after the failure is
        // recorded.
        ASSERT_TRUE(hdb_set_assignment(section(), variable, value, "", &type)) << variable;
    }
    // An assignment that holds the variable's default.
    void held_default(int variable, const std::string &value)
    {
        ASSERT_TRUE(hdb_set_default_assignment(section(), variable, value)) << variable;
    }
    // Type 25 stands for the revision section itself; another type is looked up as an unnamed
    // sub-section of it.
    const HDB_OPTION *option(int variable, int section_type = 25) const
    {
        const HDB_OPTION_INTERFACE *target =
            section_type == 25 ? static_cast<const HDB_OPTION_INTERFACE *>(base.section.get())
                               : base.section->find_section(section_type, "");
        return HDB_OPTION::get_option(target, variable);
    }
    // The value, or "<none>" when unassigned.
    std::string value(int variable, int section_type = 25) const
    {
        const HDB_OPTION *o = option(variable, section_type);
        return o != nullptr ? o->get_string_value() : "<none>";
    }
    // False for an unassigned variable as well as for one assigned without the flag.
    bool implied(int variable, int section_type = 25) const
    {
        const HDB_OPTION *o = option(variable, section_type);
        return o != nullptr && o->get_assignment().test_flag(HDB_ASSIGNMENT::FLAG_IMPLIED);
    }

    static std::vector<std::string> debug_lines() { return kvtest::debug_lines("KCU"); }
    static int count_debug(const std::string &line)
    {
        int n = 0;
        for (const std::string &l : debug_lines())
            n += l == line ? 1 : 0;
        return n;
    }
    // Clears the recorded messages too, so check those first.
    static void clear_debug() { msg_clear_recorded(); }

    KCU_FACADE_FIXTURE base;
};

inline KCU_IMPLIED_SETTING kcu_setting(uint8_t section_type, int variable, const char *value,
                                       KCU_IMPLIED_SETTING_STATE status)
{
    return {section_type, static_cast<ACF_VARIABLE_TYPE_ENUM>(variable), value, status};
}

inline ACF_ENUM_VALUE_ENUM kcu_mode(int value)
{
    return static_cast<ACF_ENUM_VALUE_ENUM>(value);
}
