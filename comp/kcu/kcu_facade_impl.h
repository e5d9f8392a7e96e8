/*
 * Declares the object that a tool frame creates, owns and deletes through CMP_FACADE. Most plain
 * settings are answered inline from the fields at the end of the class; family, part, section,
 * stage, progress and report work is declared here for the implementation. Several getters are two
 * names for one field or call, so such a pair must keep giving the same answer. The usual order in
 * the callers is to construct, open the revision section, then take the device from a chip entry.
 * Sections, views and the flow-status database are held as raw pointers.
 */
#pragma once
// The tool facade: the one implementation of CMP_FACADE. It names the
// project, revision and database, holds the chosen part with its base,
// internal and external families, opens the revision's section, answers the
// per-family settings variables and carries compile stages, progress and the
// tool's reports. It publishes itself in KCU_FACADE_UTIL while it lives.
#include <memory>
#include <string>

#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "korvane_export.h"
#include "partcatalog/partcatalog.h"
#include "pathkit/pathkit.h"
#include "settingsbook/settingsbook.h"

// A forward declaration is enough because the class only holds and returns a pointer to this type;
// code that uses the pointer needs the full definition.
class FLOW_STATUS_DB;

class KCU_API KCU_FACADE_IMPL : public CMP_FACADE
{
public:
    KCU_FACADE_IMPL(const std::string &project, const std::string &db_dir, const std::string &revision,
                    const char *short_app_name);
    ~KCU_FACADE_IMPL() override;
    // Copying is off because two copies would share the raw section, view and flow-status
    // pointers, and only one facade at a time can be the published one.
    KCU_FACADE_IMPL(const KCU_FACADE_IMPL &) = delete;
    KCU_FACADE_IMPL &operator=(const KCU_FACADE_IMPL &) = delete;

    bool initialize(const std::string &context_tag, const std::string &project, const std::string &db_dir,
                    const std::string &revision, const std::string &version_tag, const std::string &sixth) override;
    // The getters that return a reference give access to the field itself, so the result is valid
    // only while the facade lives and changes when the field does. Copy it to keep it past
    // set_facade on the frame, which deletes the old facade.
    const std::string &get_context_tag() const override { return m_context_tag; }
    const std::string &get_revision_name() const override { return m_revision; }
    const std::string &get_version_tag() const override { return m_version_tag; }
    const std::string &get_database_file_path() const override { return m_db_file_path; }
    void set_tool_flags(uint64_t flags) override { m_tool_flags = flags; }
    std::string get_project_name() const override { return m_project_name; }
    FIO_PATH get_project_directory() const override { return m_project_dir; }

    bool set_first_device(CDB_CHIP_DB_ENTRY *entry, bool verbose, const char *test_key, bool *device_unrecognised,
                          bool *family_unrecognised, std::string *device_name, std::string *family_name) override;
    void set_family(DEV_FAMILY_ENUM family) override;
    // The fake fitter environments fill in the entry's user family, base family and part, and open
    // the revision section, before they call this.
    void set_device_from_chip_entry(const CDB_CHIP_DB_ENTRY *entry) override;
    DEV_FAMILY_ENUM get_base_family_enum() const override { return m_base_family_enum; }
    DEV_FAMILY_ENUM get_internal_family() const override;
    // Gives the part as a plain int, so a caller that needs a DEV_PART_ENUM has to cast it.
    // get_part returns the same field.
    int get_part_enum() const override { return m_part; }
    void set_part(int part) override;

    // The fake environments own the section they pass, directly or through the design, so its
    // lifetime is the caller's concern. When the section dies before the facade, pass nullptr here
    // to drop the pointer, as the design environment's tear-down does.
    void open_revision_section(HDB_NAMESPACE *section, int unused) override;
    HDB_NAMESPACE *get_revision_namespace() const override { return m_section; }
    HDB_NAMESPACE *get_revision_section() const override { return m_section; }
    bool close_name_manager() override;
    // KCU_FRAMEWORK::release_databases still asks for the revision name after this call, to free
    // the report filed under it, so m_revision must survive the release.
    bool release_databases() override;

    ACF_VARIABLE_TYPE_ENUM get_programming_mode_variable() const override;
    ACF_VARIABLE_TYPE_ENUM get_device_io_standard_variable() const override;
    ACF_VARIABLE_TYPE_ENUM get_user_jtag_code_variable() const override;
    ACF_VARIABLE_TYPE_ENUM get_eprom_jtag_code_variable() const override;
    ACF_VARIABLE_TYPE_ENUM get_tech_mapper_variable() const override;
    ACF_VARIABLE_TYPE_ENUM get_optimization_technique_variable() const override;
    uint16_t get_tech_mapper_value(const HDB_OPTION_INTERFACE *instance) const override;
    uint16_t get_optimization_technique_value(const HDB_OPTION_INTERFACE *instance) const override;
    ACF_VARIABLE_TYPE_ENUM get_jtag_bst_support_variable() const override;

    void start_stage(const std::string &stage) override;
    void end_stage(const std::string &stage, bool success) override;
    RDB_REPORT *get_current_rdb_report() override;
    RDB_REPORT *get_current_rdb_flow_report() override;
    bool write_all_reports(const std::string &name, bool free_afterwards) override;
    void reserved_hook() override {}
    void set_progress(int percent) override;
    void set_aux_flag(bool on) override { m_aux_flag = on; }
    bool get_aux_flag() const override { return m_aux_flag; }
    void set_prefit_flow(bool on) override { m_prefit_flow = on; }
    bool is_prefit_flow() const override { return m_prefit_flow; }
    void set_progress_range(int low, int high) override;
    void set_kis_current_partition(const std::string &partition) override { m_kis_partition = partition; }
    std::string get_kis_current_partition() const override { return m_kis_partition; }
    // Action point and revision section are one thing here: this setter replaces m_section, so
    // get_revision_namespace and get_revision_section change with it.
    void set_action_pt_instance(HDB_NAMESPACE *section) override { open_revision_section(section, 0); }
    HDB_NAMESPACE *get_action_pt_instance() const override { return get_revision_section(); }
    uint64_t get_tool_flags() const override { return m_tool_flags; }
    bool get_extra_flag() const override { return m_extra_flag; }
    void set_extra_flag(bool on) override { m_extra_flag = on; }
    std::string get_current_stage() const override { return m_current_stage; }
    CDB_CHIP_DB_ENTRY_INTERNAL_FAMILY_VIEW *get_internal_family_view() const override { return m_internal_view; }
    CDB_CHIP_DB_ENTRY_EXTERNAL_FAMILY_VIEW *get_external_family_view() const override { return m_external_view; }

    int get_part() const override { return m_part; }
    HDB_OPTION_INTERFACE *get_revision_option_interface() const override;
    RDB_REPORT *get_report() override { return get_current_rdb_report(); }
    int get_suppress_pin_file() const override { return m_suppress_pin_file; }
    void set_suppress_pin_file(int suppress) override { m_suppress_pin_file = suppress; }

    // The progress percent last reported (tests and the reports read it).
    int get_progress_percent() const { return m_progress_percent; }
    FLOW_STATUS_DB *get_flow_status_db() const { return m_flow_status_db; }
    const std::string &get_run_id() const { return m_run_id; }

private:
    void set_part_for_chip(DEV_PART_ENUM part, CDB_CHIP_DB_ENTRY *entry, const char *test_key);
    bool is_part_usable(DEV_PART_ENUM part) const;
    // The base family to f's base and all four views to f.
    void take_family(DEV_FAMILY_ENUM family, CDB_CHIP_DB_ENTRY *entry);
    std::string report_name() const;
    void write_progress_line(int percent, const std::string &bar_name) const;
    // Posts error 20036 naming the flow-status file when a write of it
    // failed, once for each run of failed writes (progress writes come
    // often: a full disk would repeat the error at every step); not when
    // its database folder is gone.
    void note_flow_status_write(bool written) const;

    std::string m_context_tag = "UNKNOWN";
    std::string m_revision;
    std::string m_version_tag = "V1";
    std::string m_db_file_path;
    std::string m_project_name;
    FIO_PATH m_project_dir;
    uint64_t m_tool_flags = 0;
    // Null until a section is opened, and again after open_revision_section(nullptr, 0); users of
    // the getters have to expect that.
    HDB_NAMESPACE *m_section = nullptr;
    // Family and part start as the generic values, so the getters have a defined answer before a
    // device is chosen.
    DEV_FAMILY_ENUM m_base_family_enum = DEV_FAMILY_GENERIC;
    int m_part = DEV_PART_GENERIC;
    // The window and the range are separate pairs that start out equal, at 5 to 100. Keep the low
    // value and its high value in step when changing either pair.
    int m_window_low = 5;
    int m_window_high = 100;
    int m_range_low = 5;
    int m_range_high = 100;
    int m_progress_percent = 0;
    std::string m_progress_bar_name;
    bool m_extra_flag = false;
    bool m_prefit_flow = false;
    bool m_aux_flag = false;
    // Holds the caller's pointer, not a copy of the text, so the characters must outlive the
    // facade.
    const char *m_short_app_name;
    CDB_CHIP_DB_ENTRY_INTERNAL_FAMILY_VIEW *m_internal_view = nullptr;
    CDB_CHIP_DB_ENTRY_EXTERNAL_FAMILY_VIEW *m_external_view = nullptr;
    FLOW_STATUS_DB *m_flow_status_db = nullptr;
    // Mutable because note_flow_status_write is const yet has to remember between calls that the
    // last write failed; without it, every failed progress write would post the error again.
    mutable bool m_flow_status_failing = false;
    std::string m_run_id = "run1";
    std::string m_kis_partition;
    std::string m_current_stage;
    int m_suppress_pin_file = 0;
};
