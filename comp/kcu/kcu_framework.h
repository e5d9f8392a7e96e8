#pragma once
// The frame object of every command-line tool: the running executable's
// names, the project and revision, the pending --set assignments, the mode
// flags and the settings-file requests. It owns the tool facade, creates it,
// applies the pending assignments through it, starts the parallel section
// and releases the databases at the end. One frame exists per process.
#include <cstdint>
#include <list>
#include <optional>
#include <string>

#include "flownames/flownames.h"
#include "kcu_utility_sys.h"
#include "korvane_export.h"
#include "programshell/programshell.h"

class CMP_FACADE;
class HDB_SECTION;
struct KCU_FRAMEWORK_STATE;

class KCU_API KCU_FRAMEWORK : public KEXE_FRAMEWORK
{
public:
    ~KCU_FRAMEWORK() override;

    const char *get_exe_name() const override;
    const char *get_app_name() const override;
    const char *get_dbg_name() const override;
    const char *const *get_usages() const override;
    bool allows_tcl() const override { return true; }
    // The project becomes the argument; true only for the first one.
    bool process_file_argument(const char *argument) override;
    bool is_tcl_mode() const override;
    void set_tcl_mode(bool on) override;
    // Derived frames call this body from their own definition.
    bool create_facade() override = 0;
    bool initialize_tellwell() override;
    void cleanup_tellwell() override;
    // Derived frames call this body from their own definition.
    bool release_databases() override = 0;
    bool parallel_begin() override;
    void parallel_end() override;
    bool is_grunt_mode() const override;
    void set_grunt_mode(bool on) override;
    const char *get_short_app_name() const override;

    // Null when no frame exists.
    static KCU_FRAMEWORK *get_kcu_instance();
    // Makes this frame the one get_kcu_instance answers again (a frame made
    // after it and destroyed leaves none).
    void make_current();

    CMP_FACADE *get_facade() const;
    // Deletes the previous facade and publishes the new one (may be null).
    void set_facade(CMP_FACADE *facade);
    const std::string &get_project() const;
    void set_project(const char *project);
    const std::string &get_cap() const;
    void set_cap(const char *cap);

    bool add_assignment(ACF_VARIABLE_TYPE_ENUM variable, const char *value);
    // The first pending legal value of the variable.
    std::optional<std::string> get_assignment(ACF_VARIABLE_TYPE_ENUM variable) const;
    bool has_assignments() const;
    // Applies the pending assignments through the facade.
    bool set_assignments();
    bool write_assignments();
    bool write_ksf();

    void set_read_ksf(const char *file);
    bool is_read_ksf() const;
    const std::string &get_read_ksf() const;
    void set_write_ksf(const char *directory);
    bool is_write_ksf() const;
    const std::string &get_write_ksf() const;
    void set_smart_recompile_enabled(bool on);
    bool smart_recompile_is_enabled() const;
    void set_multithread_command_parameter(int value);

    void setup_exe_info(FSTR_EXECUTABLE_ENUM exe);
    void setup_exe_info(FSTR_FLOW_ENUM flow);
    int64_t get_elapsed_time() const;
    int64_t get_elapsed_cpu_time() const;
    bool check_if_customer_release() const;

protected:
    KCU_FRAMEWORK(FSTR_EXECUTABLE_ENUM exe, bool skip_preload);

private:
    void set_report_file(const std::string &db_dir);
    KCU_FRAMEWORK_STATE *m_state;
};

// The frame of the Tcl package's command: one per process, built on first
// use for the running module's executable.
class KCU_API KCU_TCL_FRAMEWORK final : public KCU_FRAMEWORK
{
public:
    static KCU_TCL_FRAMEWORK &get();

    bool check_arguments() override { return true; }
    bool create_facade() override;
    bool open_project() override { return true; }
    bool execute() override { return true; }
    bool write_reports() override { return true; }
    bool close_project() override { return true; }
    bool release_databases() override { return true; }

private:
    KCU_TCL_FRAMEWORK();
};

// Usage-data collectors of the compile-statistics service: no such service
// runs here, so they take their arguments and record nothing.
KCU_API void kcu_collect_settings_for_tw2(const CMP_FACADE *facade, const HDB_SECTION *section);
KCU_API void kcu_collect_source_file_info_for_tw2(const CMP_FACADE *facade);

// The shared option tables; each ends with an all-zero row.
KCU_API const KEXE_OPTION_DEFINITION *kcu_get_common_options();
KCU_API const KEXE_OPTION_DEFINITION *kcu_get_ksf_options();
KCU_API const KEXE_OPTION_DEFINITION *kcu_get_multithread_options();

// The option handlers; they act on the process's frame object.
KCU_API bool kcu_handle_revision_option(const void *context, const char *value);
KCU_API bool kcu_handle_preserve_option(const void *context, const char *value);
KCU_API bool kcu_handle_kdb_path_option(const void *context, const char *value);
KCU_API bool kcu_handle_set_option(const void *context, const char *value);
KCU_API bool kcu_handle_smart_option(const void *context, const char *value);
KCU_API bool kcu_handle_read_ksf_option(const void *context, const char *value);
KCU_API bool kcu_handle_write_ksf_option(const void *context, const char *value);
KCU_API bool kcu_handle_parallel_auto_option(const void *context, const char *value);
KCU_API bool kcu_handle_parallel_option(const void *context, const char *value);
