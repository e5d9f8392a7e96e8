#pragma once
// Stand-in of the executable frame: the inter-process modes in which the
// suite's graphical front end reads a tool's standard output, and the name of
// the progress bar the tool reports to.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

bool kexe_is_ipc_mode();
bool kexe_is_ipc_json_mode();
// Tests (and the frame's option handlers) choose the modes; both off at start.
void kexe_set_ipc_mode(bool on);
void kexe_set_ipc_json_mode(bool on);

// The current progress bar's name; empty at start.
void kexe_set_ipc_progress_bar_name(const std::string &name);
std::string kexe_ipc_progress_bar_name();

// ---------------------------------------------------------------- the frame
// One command-line option of a tool: a row of an option table. A row whose
// fields are all zero ends a table.
struct KEXE_OPTION_DEFINITION
{
    int short_name;            // option letter; 0 when none
    const char *long_name;     // written after "--"; null when none
    const char *text2;
    const char *text3;
    const char *argument_text; // placeholder shown for the value; null when none
    // 0 and 1: no value; 3: an optional value, only as "--name=value";
    // 4: a value, as "--name=value", "--name value", "-cvalue" or "-c value".
    int argument_kind;
    int flag;                  // 1: an advanced option, listed apart by --help
    bool (*handler)(const void *context, const char *value);
    const char *id;            // key of the option's text in its help file
    const char *help_file;     // file name in the help folder
    const void *extra1;
    const void *extra2;
    const void *extra3;
};

// The executable frame of every tool: owns the driver that parses the
// command line with the tool's option tables and calls the tool's
// operations in the order of a run.
class KEXE_FRAMEWORK
{
public:
    KEXE_FRAMEWORK() = default;
    KEXE_FRAMEWORK(const KEXE_FRAMEWORK &) = delete;
    KEXE_FRAMEWORK &operator=(const KEXE_FRAMEWORK &) = delete;
    virtual ~KEXE_FRAMEWORK();

    virtual const char *get_exe_name() const = 0;
    virtual const char *get_app_name() const = 0;
    virtual const char *get_dbg_name() const = 0;
    // Null-terminated usage lines shown after the program name.
    virtual const char *const *get_usages() const = 0;
    virtual bool allows_tcl() const = 0;
    // The positional argument; false refuses it.
    virtual bool process_file_argument(const char *argument) = 0;
    // After the command line: a last check of what it gave.
    virtual bool check_arguments() = 0;
    virtual bool is_tcl_mode() const = 0;
    virtual void set_tcl_mode(bool on) = 0;
    virtual bool create_facade() = 0;
    // Opens the project's revision and applies its settings.
    virtual bool open_project() = 0;
    virtual bool initialize_tellwell() = 0;
    // The tool's work, its reports and the close of its project.
    virtual bool execute() = 0;
    virtual bool write_reports() = 0;
    virtual bool close_project() = 0;
    virtual void cleanup_tellwell() = 0;
    virtual bool release_databases() = 0;
    // Whether the tool offers parallel compilation (set by the tool).
    virtual bool parallel_publicly_supported() const { return m_parallel_supported; }
    virtual bool parallel_begin() = 0;
    virtual void parallel_end() = 0;
    virtual bool is_grunt_mode() const = 0;
    virtual void set_grunt_mode(bool on) = 0;
    virtual const char *get_short_app_name() const = 0;
    // Runs a Tcl option of the command line (-t or --tcl_eval) in place of
    // the tool's own steps; the process exit code follows the answer. By
    // default kexe_run_tcl_option on this frame.
    virtual bool run_tcl_option(const char *option, std::list<std::string> *arguments, bool flag);

    // The tables the tool offers, in the order --help lists them. The
    // tables must outlive the frame.
    void add_option_table(const KEXE_OPTION_DEFINITION *table);
    // Runs the tool on the command line; answers the process exit code
    // (0 success, 1 refused command line or a failed step).
    int run(int argc, const char *const *argv);
    // Parses only (no run); false when the command line is refused. Writes
    // the reason to standard error. Tests drive the handlers through it.
    bool parse_command_line(int argc, const char *const *argv);
    // The --help text of the tables.
    std::string help_text() const;
    bool help_requested() const { return m_help; }
    // The Tcl option the command line gave ("t" or "tcl_eval"; empty for
    // none) and the words after it.
    const std::string &tcl_option() const { return m_tcl_option; }
    const std::list<std::string> &tcl_arguments() const { return m_tcl_arguments; }

protected:
    void set_parallel_publicly_supported(bool on) { m_parallel_supported = on; }

private:
    const KEXE_OPTION_DEFINITION *find_long(const std::string &name) const;
    const KEXE_OPTION_DEFINITION *find_short(int letter) const;
    bool call_handler(const KEXE_OPTION_DEFINITION &row, const char *value, const std::string &shown);
    bool m_parallel_supported = false;
    bool m_help = false;
    std::vector<const KEXE_OPTION_DEFINITION *> m_tables;
    std::vector<std::string> m_positional;
    std::string m_tcl_option;
    std::list<std::string> m_tcl_arguments;
};

// The folder the help files are read from: $KORVANE_HELP_DIR when set, else
// "help" in the library folder.
std::string kexe_help_folder();
// The largest help file read.
constexpr uint64_t KEXE_HELP_FILE_MAX_BYTES = uint64_t(4) << 20;
// The text of one option id in a help file; empty when the file or the id is
// missing. A help file holds "ID: text" lines; "ID:" alone on a line starts a
// text of several lines that runs until the next id line. A help file that is
// not a regular file or is larger than KEXE_HELP_FILE_MAX_BYTES gives no text
// and a debug line on channel "KEXE" naming it.
std::string kexe_read_help_text(const std::string &help_file, const std::string &id);

// Developer INI variables given on the command line ("--ini name=value"),
// kept by the driver and applied to the switch reader on request.
void kexe_add_ini_var(const std::string &name, const std::string &value);
void kexe_clear_ini_vars();
void kexe_apply_ini_vars();

// ---------------------------------------------------------------- Tcl options
// The command line of the running tool as its driver received it (the words
// joined by blanks); null before a driver ran. Tests set it (null clears).
const char *kexe_get_command_line();
void kexe_set_command_line(const char *command_line);

// What a Tcl option asks for: a script file to run ("t": "-t <file>
// [arguments]"), or words to evaluate as one script ("tcl_eval").
enum KEXE_SCRIPT_TYPE : int
{
    KEXE_SCRIPT_TYPE_NONE = 0,
    KEXE_SCRIPT_TYPE_FILE = 1,
    KEXE_SCRIPT_TYPE_EVAL = 2,
};
KEXE_SCRIPT_TYPE kexe_get_script_type(const char *option);

// Runs the Tcl option in the binding layer's interpreter (one is created,
// with the platform package and the library folder on auto_path, when none
// exists, and deleted again afterwards). A script file sees its arguments in
// argv, argc and argv0; evaluated words are joined by blanks, and with flag
// the result is written to standard output. A Tcl error is written to
// standard error as "Error: <text>" and answers false, as does an option of
// no known type or a missing script file name. The frame is the tool's.
bool kexe_run_tcl_option(KEXE_FRAMEWORK *frame, const char *option, std::list<std::string> *arguments, bool flag);
