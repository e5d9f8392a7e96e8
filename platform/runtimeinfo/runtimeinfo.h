#pragma once
// Stand-in of the suite's run-time information library: string helpers,
// process and directory information, stopwatches, profiler bins, elapsed-time
// formatting and the suite's exception with its error categories.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class MSG_E;

// ---- string helpers ----------------------------------------------------
// Decimal text to int: leading blanks and sign accepted, reading stops at the
// first non-digit; 0 for a null or non-numeric text.
int gen_atoi(const char *text);
int gen_atoi(const std::string &text);
std::string gen_itoa(long long value);
// The value in that radix (2 to 36; lower-case letters above 9), with a
// leading "-" when negative. Any other radix gives the decimal text.
std::string gen_itoa(long long value, int radix);
int gen_strcmp(const char *a, const char *b);
// 0 when equal ignoring ASCII case; otherwise the sign of the first difference.
int gen_stricmp(const char *a, const char *b);
int gen_stricmp(const std::string &a, const std::string &b);
// Case-insensitive lexical compare (ASCII), as gen_stricmp.
int gen_ilexcmp(const char *a, const char *b);
// A key whose plain byte order (std::string's <) is gen_ilexcmp's order of
// the texts: a sort of many texts makes each key once and then compares
// bytes.
std::string gen_ilexcmp_key(const char *text);
bool gen_is_empty_string(const char *text);
// In place, ASCII letters only.
void gen_tolower(std::string &text);
void gen_toupper(std::string &text);
void gen_ascii_tolower(std::string &text);
// The text without leading and trailing blanks, tabs and line ends.
std::string gen_trim(const std::string &text);

// ---- time ---------------------------------------------------------------
// "HH:MM:SS", or "D:HH:MM:SS" from one day on; negative counts as 0.
std::string gen_format_elapsed_time(int64_t seconds);
int64_t gen_get_current_time_seconds();
// Local date and time as "Sun Jan  1 12:00:00 2023" (no line end).
std::string gen_get_current_date_and_time();

// Wall-clock and process CPU time since construction.
class GEN_PROCESS_STOPWATCH
{
public:
    explicit GEN_PROCESS_STOPWATCH(const char *name = "none");
    const std::string &get_name() const { return m_name; }
    void restart();
    // Milliseconds of CPU time of the whole process since construction.
    int64_t get_elapsed_cpu_time() const;
    // Whole seconds of wall-clock time since construction.
    int64_t get_elapsed_time() const;

private:
    std::string m_name;
    int64_t m_cpu_start_ms;
    int64_t m_wall_start_ms;
};

// ---- profiler bins -------------------------------------------------------
// A bin is keyed by module and name; it records how often it was opened and
// the wall time it was open. Opening an open bin again nests.
struct GEN_PROFILE_RECORD
{
    std::string module;
    std::string name;
    std::string group;
    int open_count = 0;
    double elapsed_seconds = 0.0;
    bool is_open = false;
};

class GEN_PROFILE_BINS
{
public:
    static void open_with_tag(const char *module, const char *name, int level, const char *group);
    // Closes the innermost open bin of that name; closing a bin that is not
    // open does nothing.
    static void close(const char *name);
    static void close(const std::string &name) { close(name.c_str()); }
};

// Scoped profile bin: open from construction to destruction.
class GEN_PROFILER
{
public:
    GEN_PROFILER(const char *module, const char *name, const char *group = nullptr);
    ~GEN_PROFILER();
    GEN_PROFILER(const GEN_PROFILER &) = delete;
    GEN_PROFILER &operator=(const GEN_PROFILER &) = delete;

private:
    std::string m_name;
};

// Every bin opened since the last clear, in order of first opening.
std::vector<GEN_PROFILE_RECORD> gen_profile_records();
void gen_profile_clear();

// ---- process and directories --------------------------------------------
extern const char *const GEN_DB_DIR_NAME;  // "db"
extern const char *const GEN_KDB_DIR_NAME; // "kdb"

// The running executable's full path; a path set for a test wins.
std::string gen_get_executable_fullpath();
void gen_set_executable_fullpath_for_test(const std::string &path);
void gen_clear_executable_fullpath_for_test();
// Whether the process runs as one of the suite's unit-test programs. Off in a
// fresh process; test programs switch it on.
bool gen_is_utst_mode();
void gen_set_utst_mode_for_test(bool on);
std::string gen_get_command_line();
std::string gen_get_host_name();
void gen_set_command_line(const std::string &command_line);

void gen_set_project_dir_path(const std::string &path);
std::string gen_get_project_dir_path();
void gen_set_project_output_directory(const std::string &path);
// The project output directory; the project directory when none was set.
std::string gen_get_project_output_directory();
// The project output directory made ready for writing: made with its parents
// when it is not there yet (a setting may name a folder no run has made).
// Every writer of an output takes its folder, or its file's path, here
// before it writes. The folder's path is walked as the replacing writer
// walks it (fio_make_folder): nothing is made through a link that the rule
// of fio_link_may_be_followed refuses. A folder that cannot be made, or a
// refused link on its path, is answered all the same, so that the write
// into it fails and its error names the file and the link.
std::string gen_make_project_output_directory();
// The path of the output file name in that folder, the folder made first.
std::string gen_make_project_output_path(const std::string &name);
// The running module's file (the executable unless a test names another).
std::string gen_get_module_filename();
void gen_set_module_filename_for_test(const std::string &path);
// Library search paths of the project and of the user (";"-separated).
void gen_set_project_library_paths(const std::string &paths);
std::string gen_get_project_library_paths();
void gen_set_user_library_paths(const std::string &paths);
std::string gen_get_user_library_paths();
void gen_set_db_dir_path(const std::string &path);
std::string gen_get_db_dir_path();
void gen_set_db_dir_full_name(const std::string &path);
std::string gen_get_db_dir_full_name();
// A project-relative form of path when it lies in the project directory.
std::string gen_get_relative_path_if_starts_with_project_dir(const std::string &path);

// Process kind: the graphical front end, a customer build, a Tcl load in
// progress (true on the thread running Tcl's wrapped `load`, or everywhere
// once set). The others are false unless a test sets them.
bool gen_get_is_qt();
bool gen_debug_is_customer_build();
bool gen_is_stcl_load();
void gen_set_is_qt(bool on);
void gen_set_customer_build(bool on);
void gen_set_stcl_load(bool on);

class GEN_MACHINE_INFO
{
public:
    // Each fills the count and answers whether it could be found: hardware
    // threads are the processors of the process's affinity mask, cores the
    // distinct physical cores among them (the kernel's CPU topology).
    static bool get_logical_cpu_count(int &count);
    static bool get_core_cpu_count(int &count);
    static std::string get_os_name();
    static std::string get_os_version();
    static std::string get_hw_name();
    // Tests may pin the counts: a count above 0 is answered as found,
    // CPU_COUNT_NOT_FOUND (or below) makes the query fail, 0 unpins.
    static constexpr int CPU_COUNT_NOT_FOUND = -1;
    static void set_cpu_counts_for_test(int logical, int cores);
};

// ---- errors ----------------------------------------------------------------
// An error category of an outside service; categories form a tree so that a
// specific one (a missing file) belongs to a general one (an archive error).
class GEN_ERROR_CATEGORY
{
public:
    explicit GEN_ERROR_CATEGORY(const char *name, const GEN_ERROR_CATEGORY *parent = nullptr)
        : m_name(name), m_parent(parent)
    {
    }
    const char *name() const { return m_name; }
    const GEN_ERROR_CATEGORY *parent() const { return m_parent; }
    bool belongs_to(const GEN_ERROR_CATEGORY &other) const;

private:
    const char *m_name;
    const GEN_ERROR_CATEGORY *m_parent;
};

// One error: its category, the message id and text that it posts.
class GEN_ERROR
{
public:
    GEN_ERROR(const GEN_ERROR_CATEGORY &category, uint32_t msg_id, std::string text)
        : m_category(&category), m_msg_id(msg_id), m_text(std::move(text))
    {
    }
    const GEN_ERROR_CATEGORY &category() const { return *m_category; }
    uint32_t msg_id() const { return m_msg_id; }
    const std::string &text() const { return m_text; }
    // A new error message of this error; the caller posts and deletes it.
    MSG_E *make_msg() const;

private:
    const GEN_ERROR_CATEGORY *m_category;
    uint32_t m_msg_id;
    std::string m_text;
};

// The suite's exception for an unexpected error of an outside service.
class KORVANE_EXCEPTION : public std::runtime_error
{
public:
    explicit KORVANE_EXCEPTION(std::shared_ptr<const GEN_ERROR> error);
    explicit KORVANE_EXCEPTION(const std::string &what);
    // Null for an exception that carries only a text.
    const GEN_ERROR *get_error() const { return m_error.get(); }
    bool is_category(const GEN_ERROR_CATEGORY &category) const
    {
        return m_error && m_error->category().belongs_to(category);
    }

private:
    std::shared_ptr<const GEN_ERROR> m_error;
};

// ---- test pins ---------------------------------------------------------------
// Reports carry the date, the host and the machine; tests pin them so that
// written reports compare byte for byte. A pinned value (empty too) is
// answered instead of the machine's until unpinned with nullopt.
enum GEN_PIN_KIND : int
{
    GEN_PIN_DATE_AND_TIME,
    GEN_PIN_HOST_NAME,
    GEN_PIN_OS_NAME,
    GEN_PIN_OS_VERSION,
    GEN_PIN_HW_NAME,
    GEN_PIN_PEAK_VIRTUAL_MEMORY, // decimal bytes
    GEN_PIN_CURRENT_TIME_SECONDS, // decimal seconds
    GEN_PIN_COUNT
};
void gen_pin_for_test(GEN_PIN_KIND kind, std::optional<std::string> value);
void gen_unpin_all_for_test();
std::optional<std::string> gen_detail_pin(GEN_PIN_KIND kind);

// The process's peak virtual memory in bytes (0 when it cannot be read).
int64_t mem_info_get_process_peak_virtual_used();

// The suite's legal notice, every line opening with the prefix (the report
// files' notice is the same text without one).
std::string gen_get_legal_text(const std::string &prefix);
