/*
 * Replaces constant answers of the base facade with stored values, which the code under test reads
 * back through the CMP_FACADE interface. Until a test sets them, the getters answer the same
 * values as the base.
 */
#pragma once
// A compiler facade whose families, part, revision, compile section and
// pre-fit flag a test sets.
#include <string>

#include "kvfacade.h"

class TEST_CMP_FACADE_SETTABLE : public TEST_CMP_FACADE_BASE
{
public:
    DEV_FAMILY_ENUM get_base_family_enum() const override { return m_base_family; }
    DEV_FAMILY_ENUM get_internal_family() const override { return m_user_family; }
    int get_part_enum() const override { return m_part; }
    int get_part() const override { return m_part; }
    bool is_prefit_flow() const override { return m_prefit; }
    void set_prefit_flow(bool on) override { m_prefit = on; }

    // Takes the user family first, which get_internal_family() answers, then the base family. The
    // integers are cast unchecked, so pass values of DEV_FAMILY_ENUM.
    void set_families(int user, int base)
    {
        m_user_family = static_cast<DEV_FAMILY_ENUM>(user);
        m_base_family = static_cast<DEV_FAMILY_ENUM>(base);
    }
    void set_part(int part) override { m_part = part; }
    // Writes the base's string, so a reference obtained earlier from get_revision_name() shows the
    // new name too.
    void set_revision(const std::string &revision) { m_revision = revision; }
    int get_suppress_pin_file() const override { return m_suppress_pin_file; }
    void set_suppress_pin_file(int suppress) override { m_suppress_pin_file = suppress; }

private:
    DEV_FAMILY_ENUM m_base_family = DEV_FAMILY_GENERIC;
    DEV_FAMILY_ENUM m_user_family = DEV_FAMILY_GENERIC;
    int m_part = DEV_PART_GENERIC;
    bool m_prefit = false;
    int m_suppress_pin_file = 0;
};
