#pragma once
// Stand-in of the suite's workspace library: the current project, opened and
// closed as a whole. Opening opens the project's settings (settingsbook) and
// then announces the project: "PJC_NOTIFY_PROJECT_OPEN" through eventhooks and
// "NTFQ_MSG_NOTIFY_PROJECT_OPEN" through eventqueue (data: the address of an
// NTFQ_PROJECT_DATA with the project's serial). Closing announces
// "PJC_NOTIFY_PROJECT_CLOSE" and "NTFQ_MSG_POST_NOTIFY_PROJECT_CLOSE" the same
// way and then closes the settings.
//
// A project is a folder with the project file "<project>.kpf", whose lines
// PROJECT_REVISION = "<revision>" list the revisions (the first is the
// default), and one settings file "<revision>.ksf" per revision.
//
// Tcl: "::korvane::project_open <folder> ?-revision <name>?" (result: the
// active revision) and "::korvane::project_close", registered with the
// platform package.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct Tcl_Interp;

enum PJC_ERROR_STATUS : int
{
    PJC_OK = 0,
    PJC_ERROR_PROJECT_NOT_FOUND = 1,   // no such folder
    PJC_ERROR_SETTINGS_FILE = 2,       // the settings file is missing or malformed
    PJC_ERROR_ILLEGAL_NAME = 3,        // a project or revision name with illegal characters
    PJC_ERROR_ANOTHER_PROJECT_OPEN = 4,
    PJC_ERROR_CANNOT_CREATE = 5,
};

// Message ids that the workspace posts (the settings library posts its own).
enum : uint32_t
{
    EPJC_ILLEGAL_NAME = 7951,
    EPJC_ANOTHER_PROJECT_OPEN = 7952,
    EPJC_CANNOT_CREATE = 7953,
};

class PJC_REVISION
{
public:
    explicit PJC_REVISION(std::string name) : m_name(std::move(name)) {}
    const std::string &get_revision_name() const { return m_name; }

private:
    std::string m_name;
};

class PJC_PROJECT
{
public:
    // Opens a project and makes it current. path is the project folder (the
    // project is the folder's only "*.kpf", else it is named after the
    // folder) or "<folder>/<project>" with or without ".kpf". An empty
    // revision is the project file's first, else the project name. Opening
    // the project that is already current (same folder, name and revision)
    // answers PJC_OK and announces nothing. On failure the error is posted
    // and nothing changes. The two flags are the suite's open options (not
    // distinguished).
    static PJC_ERROR_STATUS open(const std::string &path, const std::string &revision = std::string(),
                                 bool flag1 = true, bool flag2 = true);
    // Makes the folder (when missing), adds the revision to the project file
    // and writes an empty settings file for it when it has none; does not
    // open. The project file is read and written back under an inter-process
    // lock ("<project file>.lock"), whose wait for another run is announced
    // and bounded (kdb_wait_for_lock); both files go through the replacing
    // writer. On failure (a lock another run holds past the bound, a project
    // file that cannot be read, a failed write) EPJC_CANNOT_CREATE names the
    // file and says why, and the files stay as they were.
    static PJC_ERROR_STATUS create(const std::string &path, const std::string &revision = std::string(),
                                   bool flag = true);
    // Opens the project, making it first (create) when the revision's
    // settings file is not there yet and no project is open: a project that
    // is still to be made posts no error of a failed open. Answers as open
    // does, or as create when that fails.
    static PJC_ERROR_STATUS open_or_create(const std::string &path, const std::string &revision = std::string());
    // Null while no project is open.
    static std::shared_ptr<PJC_PROJECT> get_current_project();
    // Whether the name holds characters a project or revision name may not
    // hold (\ / : * ? " < > | and control characters); those characters,
    // each once in order of appearance, go to illegal.
    static bool contains_illegal_characters(const std::string &name, std::string *illegal = nullptr);
    // The text of the last failure of open or create; empty after a success.
    static std::string get_last_error_text();

    const std::string &get_project_name() const { return m_name; }
    // The absolute project folder.
    const std::string &get_project_folder() const { return m_folder; }
    // Null once the project is closed.
    std::shared_ptr<PJC_REVISION> get_active_revision() const;
    bool is_open() const;
    // Non-zero, different for every open of the process.
    uint64_t get_serial() const { return m_serial; }
    // Closes the project when it is the current one; otherwise nothing.
    void close();
    // Whether closing the project in regression-test mode writes the
    // assignments back (on until set).
    void set_write_assignments_on_project_close_in_regtest_mode(bool on) { m_write_on_close_in_regtest = on; }
    bool get_write_assignments_on_project_close_in_regtest_mode() const { return m_write_on_close_in_regtest; }

    PJC_PROJECT(std::string folder, std::string name, std::string revision, uint64_t serial);

private:
    std::string m_folder;
    std::string m_name;
    std::shared_ptr<PJC_REVISION> m_revision;
    uint64_t m_serial;
    bool m_open = true;
    bool m_write_on_close_in_regtest = true;
};

// The largest project file read.
constexpr uint64_t PJC_PROJECT_FILE_MAX_BYTES = uint64_t(16) << 20;
// The longest line of a build stamp read, and the largest stamp (one line).
constexpr size_t PJC_BUILD_STAMP_MAX_LINE = 4096;
constexpr uint64_t PJC_BUILD_STAMP_MAX_BYTES = uint64_t(1) << 20;

// The revisions that a project file lists, in order; empty when it cannot be
// read (missing, not a regular file, larger than PJC_PROJECT_FILE_MAX_BYTES),
// *error (when given) then naming the file and saying why.
std::vector<std::string> pjc_read_project_revisions(const std::string &kpf_path, std::string *error = nullptr);

// The build of the software that wrote a revision's databases, kept as one
// line in "<project folder>/kdb/<revision>.version" (the extension appended
// to the whole revision name). project_path is the project file's path or
// "<folder>/<project>". The version text when the stamp names another build
// than ver_get_full_version(true); none when it names this build, when there
// is no stamp, or for a revision that is not one plain file name. A stamp
// that is there but cannot be read (not a regular file, a first line longer
// than PJC_BUILD_STAMP_MAX_LINE) answers none with *error (when given) naming
// it and saying why.
std::optional<std::string> pjc_has_databases_from_different_build(const std::string &project_path,
                                                                  const std::string &revision,
                                                                  std::string *error = nullptr);
// Writes the stamp of this build (version given: that text) through the
// replacing writer; false when the file cannot be written (an old stamp then
// stays as it was) or the revision is not one plain file name.
bool pjc_record_database_build(const std::string &project_path, const std::string &revision,
                               const std::string &version = std::string());

// Registers the Tcl command pair in the interpreter; 0 on success.
int workspacectl_tcl_setup(Tcl_Interp *interp);
