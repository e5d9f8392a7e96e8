/*
 * Stands in for the compiler facade without opening a database, device or report. Setters such as
 * set_tool_flags() drop their argument, so the matching getter keeps answering its constant. The
 * one thing a caller can change through this interface is the section pointer, which two setters
 * store and three getters read back. The names come from protected strings that a derived class
 * may change, and both part queries go through one virtual method.
 */
#pragma once
// A compiler facade for tests of libraries below the tool framework: every
// operation answers a neutral value; a test overrides what it needs.
#include <string>

#include "cmp_facade.h"
#include "pathkit/pathkit.h"
#include "partcatalog/partcatalog.h"
#include "settingsbook/settingsbook.h"

// The result of an operation is fixed, whatever its arguments: initialize() and
// write_all_reports() answer true so that a flow goes on, while set_first_device() answers false.
// Reports, family views and the revision's options are null, so a test whose code dereferences one
// has to override that getter.
class TEST_CMP_FACADE_BASE : public CMP_FACADE
{
public:
    bool initialize(const std::string &, const std::string &, const std::string &, const std::string &,
                    const std::string &, const std::string &) override
    {
        return true;
    }
    // The string getters that return a reference need a member behind them; a reference to a
    // temporary would dangle once the call returned.
    const std::string &get_context_tag() const override { return m_empty; }
    const std::string &get_revision_name() const override { return m_revision; }
    const std::string &get_version_tag() const override { return m_empty; }
    const std::string &get_database_file_path() const override { return m_empty; }
    void set_tool_flags(uint64_t) override {}
    std::string get_project_name() const override { return m_project; }
    // Built anew on each call. The default "." makes it relative, so it follows the working
    // directory of the test process.
    FIO_PATH get_project_directory() const override { return FIO_PATH(m_project_dir); }
    // Answers false without writing any of the output arguments, so a caller must initialize what
    // it reads afterwards.
    bool set_first_device(CDB_CHIP_DB_ENTRY *, bool, const char *, bool *, bool *, std::string *,
                          std::string *) override
    {
        return false;
    }
    void set_family(DEV_FAMILY_ENUM) override {}
    void set_device_from_chip_entry(const CDB_CHIP_DB_ENTRY *) override {}
    DEV_FAMILY_ENUM get_base_family_enum() const override { return DEV_FAMILY_GENERIC; }
    DEV_FAMILY_ENUM get_internal_family() const override { return DEV_FAMILY_GENERIC; }
    int get_part_enum() const override { return DEV_PART_GENERIC; }
    // The part is dropped: after set_part(5), get_part_enum() still answers DEV_PART_GENERIC.
    void set_part(int) override {}
    // Ignores the integer and replaces whatever section set_action_pt_instance() stored, as both
    // write the same pointer.
    void open_revision_section(HDB_NAMESPACE *section, int) override { m_section = section; }
    HDB_NAMESPACE *get_revision_namespace() const override { return m_section; }
    HDB_NAMESPACE *get_revision_section() const override { return m_section; }
    bool close_name_manager() override { return true; }
    bool release_databases() override { return true; }
    ACF_VARIABLE_TYPE_ENUM get_programming_mode_variable() const override { return ACF_VARIABLE_TYPE_INVALID; }
    ACF_VARIABLE_TYPE_ENUM get_device_io_standard_variable() const override { return ACF_VARIABLE_TYPE_INVALID; }
    ACF_VARIABLE_TYPE_ENUM get_user_jtag_code_variable() const override { return ACF_VARIABLE_TYPE_INVALID; }
    ACF_VARIABLE_TYPE_ENUM get_eprom_jtag_code_variable() const override { return ACF_VARIABLE_TYPE_INVALID; }
    ACF_VARIABLE_TYPE_ENUM get_tech_mapper_variable() const override { return ACF_VARIABLE_TYPE_INVALID; }
    ACF_VARIABLE_TYPE_ENUM get_optimization_technique_variable() const override
    {
        return ACF_VARIABLE_TYPE_INVALID;
    }
    uint16_t get_tech_mapper_value(const HDB_OPTION_INTERFACE *) const override { return 0; }
    uint16_t get_optimization_technique_value(const HDB_OPTION_INTERFACE *) const override { return 0; }
    ACF_VARIABLE_TYPE_ENUM get_jtag_bst_support_variable() const override { return ACF_VARIABLE_TYPE_INVALID; }
    void start_stage(const std::string &) override {}
    void end_stage(const std::string &, bool) override {}
    RDB_REPORT *get_current_rdb_report() override { return nullptr; }
    RDB_REPORT *get_current_rdb_flow_report() override { return nullptr; }
    bool write_all_reports(const std::string &, bool) override { return true; }
    void reserved_hook() override {}
    void set_progress(int) override {}
    void set_aux_flag(bool) override {}
    bool get_aux_flag() const override { return false; }
    void set_prefit_flow(bool) override {}
    bool is_prefit_flow() const override { return false; }
    void set_progress_range(int, int) override {}
    void set_kis_current_partition(const std::string &) override {}
    std::string get_kis_current_partition() const override { return std::string(); }
    void set_action_pt_instance(HDB_NAMESPACE *section) override { m_section = section; }
    HDB_NAMESPACE *get_action_pt_instance() const override { return m_section; }
    uint64_t get_tool_flags() const override { return 0; }
    bool get_extra_flag() const override { return false; }
    void set_extra_flag(bool) override {}
    std::string get_current_stage() const override { return std::string(); }
    CDB_CHIP_DB_ENTRY_INTERNAL_FAMILY_VIEW *get_internal_family_view() const override { return nullptr; }
    CDB_CHIP_DB_ENTRY_EXTERNAL_FAMILY_VIEW *get_external_family_view() const override { return nullptr; }
    // Goes through the virtual get_part_enum(), so a derived class that overrides only that method
    // changes both answers.
    int get_part() const override { return get_part_enum(); }
    HDB_OPTION_INTERFACE *get_revision_option_interface() const override { return nullptr; }
    RDB_REPORT *get_report() override { return nullptr; }
    int get_suppress_pin_file() const override { return 0; }
    void set_suppress_pin_file(int) override {}

protected:
    // Shared by the context tag, the version tag and the database path; a derived class that fills
    // it changes all three.
    std::string m_empty;
    std::string m_revision = "top";
    std::string m_project = "top";
    std::string m_project_dir = ".";
    // Borrowed: this class never deletes the section, so whoever sets it must keep it alive while
    // the facade is used. Null until one of the two setters is called.
    HDB_NAMESPACE *m_section = nullptr;
};
