#pragma once
// The compiler facade that every tool hands to the libraries of the suite:
// project, revision and database names, the chosen device and its families,
// the revision's section of the name database, per-family settings variables,
// compile stages, progress and the tool's reports. The tool framework's
// KCU_FACADE_IMPL is its one implementation; the slots keep this order.
#include <cstdint>
#include <string>

class CDB_CHIP_DB_ENTRY;
class CDB_CHIP_DB_ENTRY_INTERNAL_FAMILY_VIEW;
class CDB_CHIP_DB_ENTRY_EXTERNAL_FAMILY_VIEW;
class FIO_PATH;
class HDB_NAMESPACE;
class HDB_OPTION_INTERFACE;
class HDB_INSTANCE_NAME;
class RDB_REPORT;
enum DEV_FAMILY_ENUM : int;
enum ACF_VARIABLE_TYPE_ENUM : int;

class CMP_FACADE
{
public:
    virtual ~CMP_FACADE() = default;

    // Names.
    virtual bool initialize(const std::string &context_tag, const std::string &project, const std::string &db_dir,
                            const std::string &revision, const std::string &version_tag,
                            const std::string &sixth) = 0;
    virtual const std::string &get_context_tag() const = 0;
    virtual const std::string &get_revision_name() const = 0;
    virtual const std::string &get_version_tag() const = 0;
    virtual const std::string &get_database_file_path() const = 0;
    virtual void set_tool_flags(uint64_t flags) = 0;
    virtual std::string get_project_name() const = 0;
    virtual FIO_PATH get_project_directory() const = 0;

    // Device and family. set_first_device chooses the chip's device from the
    // revision's family assignment and the chip's device name; the outputs
    // (each may be null) tell whether the device or the family was not
    // recognised and name them. The test key, when given, names the
    // regression value that records the part's limits.
    virtual bool set_first_device(CDB_CHIP_DB_ENTRY *entry, bool verbose, const char *test_key,
                                  bool *device_unrecognised, bool *family_unrecognised, std::string *device_name,
                                  std::string *family_name) = 0;
    virtual void set_family(DEV_FAMILY_ENUM family) = 0;
    virtual void set_device_from_chip_entry(const CDB_CHIP_DB_ENTRY *entry) = 0;
    virtual DEV_FAMILY_ENUM get_base_family_enum() const = 0;
    virtual DEV_FAMILY_ENUM get_internal_family() const = 0;
    virtual int get_part_enum() const = 0;
    virtual void set_part(int part) = 0;

    // Revision section (borrowed, never owned).
    virtual void open_revision_section(HDB_NAMESPACE *section, int unused) = 0;
    virtual HDB_NAMESPACE *get_revision_namespace() const = 0;
    virtual HDB_NAMESPACE *get_revision_section() const = 0;
    virtual bool close_name_manager() = 0;
    virtual bool release_databases() = 0;

    // Settings variables of the internal family; 0 when the family has none.
    virtual ACF_VARIABLE_TYPE_ENUM get_programming_mode_variable() const = 0;
    virtual ACF_VARIABLE_TYPE_ENUM get_device_io_standard_variable() const = 0;
    virtual ACF_VARIABLE_TYPE_ENUM get_user_jtag_code_variable() const = 0;
    virtual ACF_VARIABLE_TYPE_ENUM get_eprom_jtag_code_variable() const = 0;
    virtual ACF_VARIABLE_TYPE_ENUM get_tech_mapper_variable() const = 0;
    virtual ACF_VARIABLE_TYPE_ENUM get_optimization_technique_variable() const = 0;
    virtual uint16_t get_tech_mapper_value(const HDB_OPTION_INTERFACE *instance) const = 0;
    virtual uint16_t get_optimization_technique_value(const HDB_OPTION_INTERFACE *instance) const = 0;
    virtual ACF_VARIABLE_TYPE_ENUM get_jtag_bst_support_variable() const = 0;

    // Compile stages, progress and reports.
    virtual void start_stage(const std::string &stage) = 0;
    virtual void end_stage(const std::string &stage, bool success) = 0;
    virtual RDB_REPORT *get_current_rdb_report() = 0;
    virtual RDB_REPORT *get_current_rdb_flow_report() = 0;
    virtual bool write_all_reports(const std::string &name, bool free_afterwards) = 0;
    virtual void reserved_hook() = 0;
    virtual void set_progress(int percent) = 0;
    virtual void set_aux_flag(bool on) = 0;
    virtual bool get_aux_flag() const = 0;
    virtual void set_prefit_flow(bool on) = 0;
    virtual bool is_prefit_flow() const = 0;
    virtual void set_progress_range(int low, int high) = 0;
    virtual void set_kis_current_partition(const std::string &partition) = 0;
    virtual std::string get_kis_current_partition() const = 0;
    virtual void set_action_pt_instance(HDB_NAMESPACE *section) = 0;
    virtual HDB_NAMESPACE *get_action_pt_instance() const = 0;
    virtual uint64_t get_tool_flags() const = 0;
    virtual bool get_extra_flag() const = 0;
    virtual void set_extra_flag(bool on) = 0;
    virtual std::string get_current_stage() const = 0;
    virtual CDB_CHIP_DB_ENTRY_INTERNAL_FAMILY_VIEW *get_internal_family_view() const = 0;
    virtual CDB_CHIP_DB_ENTRY_EXTERNAL_FAMILY_VIEW *get_external_family_view() const = 0;

    // What the fitter, the assembler and the reports add.
    virtual int get_part() const = 0;
    // The revision section as an option carrier.
    virtual HDB_OPTION_INTERFACE *get_revision_option_interface() const = 0;
    // The tool's report.
    virtual RDB_REPORT *get_report() = 0;
    // Non-zero when the tool asked that no pin-out file be written.
    virtual int get_suppress_pin_file() const = 0;
    virtual void set_suppress_pin_file(int suppress) = 0;
};
