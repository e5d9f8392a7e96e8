/*
 * Tracks which project is open in the process, with at most one current at a time, and creates the
 * files a project needs on disk. A path is first resolved to a folder and a project name; the
 * names are checked, the settings manager opens the revision, and only then is the project object
 * published and announced. Closing runs the other way: listeners hear first, then the settings are
 * closed and the object is dropped. One mutex-guarded state block holds the current project, the
 * serial counter and the last error text, and failures leave their text there. Separately, a
 * one-line stamp per revision records which build wrote its databases, so that a later run can
 * tell when they came from another one.
 */
#include "workspacectl/workspacectl.h"

#include "runtimeinfo/runtimeinfo.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "eventhooks/eventhooks.h"
#include "eventqueue/eventqueue.h"
#include "lockkit/lockkit_ip.h"
#include "modelstore/kdb_locks.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"
#include "releaseinfo/releaseinfo.h"
#include "settingsbook/settingsbook.h"

namespace fs = std::filesystem;

namespace
{
// The state shared by all calls; everything but the mutex itself is read and written with the
// mutex held.
struct WORKSPACE
{
    // Also guards m_open of the project objects. It is not recursive, so code holding it must not
    // call set_last_error, get_current_project or is_open, which lock it themselves.
    std::mutex mutex;
    std::shared_ptr<PJC_PROJECT> current;
    // Raised by one at each successful open and not reset by close, so the first opening gets 1,
    // and reopening the same project gets a new number.
    uint64_t last_serial = 0;
    // Emptied when an open or create begins, so after a success it does not show an older failure.
    std::string last_error;
};

WORKSPACE &workspace()
{
    // Built on the first call, which C++ makes thread-safe, so use from another file's static
    // initialisation still finds it constructed.
    static WORKSPACE w;
    return w;
}

void set_last_error(const std::string &text)
{
    WORKSPACE &w = workspace();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.last_error = text;
}

// Fills the message template, keeps the resulting text as the last error, posts the message and
// hands the status back, so a caller can fail in one return statement. The text is stored before
// the post, so it can already be read when the message goes out.
PJC_ERROR_STATUS post_failure(PJC_ERROR_STATUS status, uint32_t id, const char *tmpl, const std::string &a,
                              const std::string &b = "", const std::string &c = "")
{
    MSG_E msg;
    msg.set_id(id);
    msg.fill_args(tmpl, a.c_str(), b.c_str(), c.c_str());
    set_last_error(msg.get_text());
    msg.post();
    return status;
}

// A relative path is taken from the folder the user entered, links and all
// (fio_logical_current_folder), so that the link rule sees the links the
// project is reached by.
std::string absolute_text(const fs::path &p)
{
    const std::string here = p.is_relative() ? fio_logical_current_folder() : std::string();
    std::error_code ec;
    // An empty here means that p is already absolute or that the current folder is not known;
    // fs::absolute covers both.
    std::string s = fio_simplified_path(here.empty() ? fs::absolute(p, ec) : fs::path(here) / p).string();
    // Drops a trailing slash so that "/work/" and "/work" give the same text, since open compares
    // folders as strings. The length test keeps the root "/" intact.
    if (s.size() > 1 && s.back() == '/')
    {
        s.pop_back();
    }
    return s;
}

// Where a project lives and what it is called. Nothing here has been checked for legality;
// check_names does that afterwards.
struct LOCATION
{
    std::string folder; // absolute
    // Carries no .kpf ending, and can be empty, for example when the path names the root folder
    // and no single project file is found there.
    std::string project;
};

// The folder and project name that a path names.
LOCATION resolve(const std::string &path)
{
    std::error_code ec;
    fs::path p(path);
    // The folder test comes first, so a folder whose own name ends in .kpf is still searched as a
    // folder.
    if (fs::is_directory(p, ec))
    {
        LOCATION loc{absolute_text(p), ""};
        std::vector<std::string> kpfs;
        for (const fs::directory_entry &e : fs::directory_iterator(p, ec))
        {
            if (e.path().extension() == ".kpf" && e.is_regular_file(ec))
            {
                kpfs.push_back(e.path().stem().string());
            }
        }
        // Exactly one project file decides the name. With none or several the folder's own name is
        // used: "/work/demo" holding a.kpf and b.kpf gives "demo", while holding only a.kpf gives
        // "a".
        loc.project = kpfs.size() == 1 ? kpfs.front() : fs::path(loc.folder).filename().string();
        return loc;
    }
    // Only a .kpf ending is removed, so "/work/top.kpf" and "/work/top" both give folder "/work"
    // and project "top", and "top.v1" keeps its dot.
    if (p.extension() == ".kpf")
    {
        p.replace_extension();
    }
    // A bare name such as "top" has no parent path, so the current folder stands in for it.
    fs::path parent = p.parent_path();
    return {absolute_text(parent.empty() ? fs::path(".") : parent), p.filename().string()};
}

// The first revision listed in the project file, or the project's name when the file lists none or
// cannot be read; a read failure is not reported from here.
std::string default_revision(const LOCATION &loc)
{
    std::vector<std::string> revisions =
        pjc_read_project_revisions((fs::path(loc.folder) / fio_revision_file_name(loc.project, "kpf")).string());
    return revisions.empty() ? loc.project : revisions.front();
}

PJC_ERROR_STATUS check_names(const std::string &project, const std::string &revision)
{
    for (const std::string *name : {&project, &revision})
    {
        std::string illegal;
        // For an empty name, "." or "..", the test stops before the character search, so the
        // message shows an empty character list. The two dot names hold no illegal character but
        // would name folders.
        if (name->empty() || *name == "." || *name == ".." || PJC_PROJECT::contains_illegal_characters(*name, &illegal))
        {
            return post_failure(PJC_ERROR_ILLEGAL_NAME, EPJC_ILLEGAL_NAME,
                                "Project or revision name \"%1!s!\" is illegal: it is empty or holds the "
                                "character(s) \"%2!s!\"./EPJC_ILLEGAL_NAME",
                                *name, illegal);
        }
    }
    return PJC_OK;
}

// Sends one event both ways: the plain notification carries just its name, the queued one also the
// project's serial. Call it without the workspace mutex, because a listener may ask for the
// current project, which locks it.
void announce(const char *ntf_name, const char *ntfq_name, uint64_t serial)
{
    ntf_notify(std::string(ntf_name));
    NTFQ_PROJECT_DATA data;
    data.project_serial = serial;
    ntfq_notify(std::string(ntfq_name), reinterpret_cast<uint64_t>(&data), false);
}
} // namespace

namespace
{
// The revisions that a project file's text lists, in order.
std::vector<std::string> revisions_of(const std::string &text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // Steps past the newline; after a last line without one, start ends up beyond the text and
        // the loop stops.
        start = end + 1;
        // Splits at the first '=', so a value may contain further ones. The line PROJECT_REVISION
        // = "top" yields top; lines without '=' or with another key are skipped.
        size_t eq = line.find('=');
        if (eq == std::string::npos || gen_trim(line.substr(0, eq)) != "PROJECT_REVISION")
        {
            continue;
        }
        std::string value = gen_trim(line.substr(eq + 1));
        // Removes one surrounding pair of quotes. The length test keeps a lone quote character
        // from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        {
            value = value.substr(1, value.size() - 2);
        }
        if (!value.empty())
        {
            out.push_back(value);
        }
    }
    return out;
}
} // namespace

// An empty result means either a failed read or a file that lists no revisions; pass error to tell
// them apart.
std::vector<std::string> pjc_read_project_revisions(const std::string &kpf_path, std::string *error)
{
    std::string text;
    if (!fio_read_input_file(kpf_path, PJC_PROJECT_FILE_MAX_BYTES, text, error))
        return {};
    return revisions_of(text);
}

PJC_PROJECT::PJC_PROJECT(std::string folder, std::string name, std::string revision, uint64_t serial)
    : m_folder(std::move(folder)), m_name(std::move(name)),
      m_revision(std::make_shared<PJC_REVISION>(std::move(revision))), m_serial(serial)
{
}

// Collects each illegal character once, in order of first appearance: "a:b*c:" gives ":*". An
// empty name counts as legal here, which is why check_names tests for it separately.
bool PJC_PROJECT::contains_illegal_characters(const std::string &name, std::string *illegal)
{
    std::string found;
    for (char c : name)
    {
        // The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 names, would
        // otherwise be negative and pass for control characters.
        bool bad = static_cast<unsigned char>(c) < 0x20 || c == 0x7f || std::string("\\/:*?\"<>|").find(c) != std::string::npos;
        if (bad && found.find(c) == std::string::npos)
        {
            found += c;
        }
    }
    if (illegal)
    {
        *illegal = found;
    }
    return !found.empty();
}

std::string PJC_PROJECT::get_last_error_text()
{
    WORKSPACE &w = workspace();
    std::lock_guard<std::mutex> lock(w.mutex);
    return w.last_error;
}

// Null when no project is open. The returned pointer shares ownership, so the object outlives a
// close for as long as the caller keeps it, though is_open then gives false.
std::shared_ptr<PJC_PROJECT> PJC_PROJECT::get_current_project()
{
    WORKSPACE &w = workspace();
    std::lock_guard<std::mutex> lock(w.mutex);
    return w.current;
}

std::shared_ptr<PJC_REVISION> PJC_PROJECT::get_active_revision() const
{
    return is_open() ? m_revision : nullptr;
}

bool PJC_PROJECT::is_open() const
{
    WORKSPACE &w = workspace();
    std::lock_guard<std::mutex> lock(w.mutex);
    return m_open;
}

// Safe to repeat: asking for the project and revision already open succeeds without a new serial
// or announcement. Any other request is refused until close has been called.
PJC_ERROR_STATUS PJC_PROJECT::open(const std::string &path, const std::string &revision_arg, bool, bool)
{
    set_last_error("");
    if (path.empty())
    {
        return post_failure(PJC_ERROR_ILLEGAL_NAME, EPJC_ILLEGAL_NAME,
                            "Project or revision name \"%1!s!\" is illegal: it is empty or holds the "
                            "character(s) \"%2!s!\"./EPJC_ILLEGAL_NAME",
                            path);
    }
    LOCATION loc = resolve(path);
    // An omitted revision means the default one, not the one now open. With "a" and "b" listed and
    // "b" open, a call without a revision asks for "a" and is refused.
    std::string revision = revision_arg.empty() ? default_revision(loc) : revision_arg;
    if (PJC_ERROR_STATUS s = check_names(loc.project, revision); s != PJC_OK)
    {
        return s;
    }
    if (std::shared_ptr<PJC_PROJECT> cur = get_current_project())
    {
        if (cur->m_folder == loc.folder && cur->m_name == loc.project && cur->m_revision->get_revision_name() == revision)
        {
            return PJC_OK;
        }
        return post_failure(PJC_ERROR_ANOTHER_PROJECT_OPEN, EPJC_ANOTHER_PROJECT_OPEN,
                            "Project \"%1!s!\" is open. Close it before opening another project./EPJC_ANOTHER_PROJECT_OPEN",
                            cur->m_name);
    }
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    // The manager's own error text is kept as the last error, and its result is mapped to a
    // project status; results without a case of their own count as a settings file error. No
    // project has been published yet, so a failure leaves none current.
    switch (acf->open_project(loc.folder, loc.project, revision))
    {
    case ACF_MANAGER::LEGAL:
        break;
    case ACF_MANAGER::PROJECT_FOLDER_NOT_FOUND:
        set_last_error(acf->get_last_error_text());
        return PJC_ERROR_PROJECT_NOT_FOUND;
    case ACF_MANAGER::ILLEGAL_NAME:
        set_last_error(acf->get_last_error_text());
        return PJC_ERROR_ILLEGAL_NAME;
    case ACF_MANAGER::PROJECT_ALREADY_OPEN:
        set_last_error(acf->get_last_error_text());
        return PJC_ERROR_ANOTHER_PROJECT_OPEN;
    default:
        set_last_error(acf->get_last_error_text());
        return PJC_ERROR_SETTINGS_FILE;
    }
    // Serial and project are set under one lock, which is released before the announcement so that
    // listeners can query the project.
    uint64_t serial;
    {
        WORKSPACE &w = workspace();
        std::lock_guard<std::mutex> lock(w.mutex);
        serial = ++w.last_serial;
        w.current = std::make_shared<PJC_PROJECT>(loc.folder, loc.project, revision, serial);
    }
    announce("PJC_NOTIFY_PROJECT_OPEN", "NTFQ_MSG_NOTIFY_PROJECT_OPEN", serial);
    return PJC_OK;
}

void PJC_PROJECT::close()
{
    {
        WORKSPACE &w = workspace();
        std::lock_guard<std::mutex> lock(w.mutex);
        // Closing a project that is not open or not current does nothing. The lock ends with this
        // block because listeners may take it during the announcement.
        if (!m_open || w.current.get() != this)
        {
            return;
        }
    }
    // Listeners still see the project and its settings while they hear of the close.
    announce("PJC_NOTIFY_PROJECT_CLOSE", "NTFQ_MSG_POST_NOTIFY_PROJECT_CLOSE", m_serial);
    ACF_MANAGER::get_acf_manager()->close_project();
    // The lock is on the static workspace, not on a member, so releasing it is still valid after
    // the reset below has destroyed this object.
    WORKSPACE &w = workspace();
    std::lock_guard<std::mutex> lock(w.mutex);
    m_open = false;
    if (w.current.get() == this)
    {
        w.current.reset(); // may destroy this object: nothing follows
    }
}

namespace
{
// Lists the revision in the project file and writes its settings file when
// it has none. The project file is read and written back whole under an
// inter-process lock, so that tools adding revisions at once lose none; both
// files go through the replacing writer (a project file that links to a
// shared one is written where it points, the link and the mode kept). False
// with why on failure; the files are then as they were.
bool add_revision_files(const fs::path &kpf, const fs::path &ksf, const std::string &revision, std::string &why)
{
    std::error_code ec;
    if (!fs::is_directory(kpf.parent_path(), ec))
    {
        why = "\"" + kpf.parent_path().string() + "\" is not a folder";
        return false;
    }
    // The lock is the written file's, as the writer finds it: projects that
    // link to one shared project file take one lock. Where the writer would
    // refuse the name, the write below says why.
    const std::string written = fio_replacing_target(kpf.string());
    THR_IP_MUTEX mutex((written.empty() ? kpf.string() : written) + ".lock");
    // A wait for another run is announced and bounded.
    const KDB_LOCK_TRY taken = kdb_wait_for_lock(mutex, false, KDB_LOCKED_PROJECT_FILE);
    if (taken != KDB_LOCK_TRY::TAKEN)
    {
        if (taken == KDB_LOCK_TRY::BUSY)
            why = "another run holds \"" + mutex.get_path() + "\"";
        else if (taken == KDB_LOCK_TRY::REFUSED)
            why = "\"" + mutex.get_path() + "\" is " + mutex.refused_kind() + ", not a regular file";
        else
            why = "cannot lock \"" + mutex.get_path() + "\"";
        return false;
    }
    // A link that leads nowhere holds no revisions; the write says why it
    // cannot be written through.
    std::string text;
    if (fs::exists(kpf, ec) && !fio_read_input_file(kpf.string(), PJC_PROJECT_FILE_MAX_BYTES, text, &why))
    {
        thr_ip_mutex_unlock(&mutex);
        return false;
    }
    bool ok = true;
    FIO_WRITE_FAILURE failure;
    std::string failed = ksf.string();
    // Looks at the name itself without following a link, so even a link that leads nowhere counts
    // as an existing settings file and is not replaced.
    const bool new_settings = !fs::exists(fs::symlink_status(ksf, ec));
    if (new_settings)
        ok = fio_write_file_replacing(FIO_PATH(ksf), "# Settings of revision " + revision + "\n", &failure);
    const std::vector<std::string> revisions = revisions_of(text);
    // A revision already listed leaves the project file untouched, so repeating a create changes
    // nothing and succeeds.
    if (ok && std::find(revisions.begin(), revisions.end(), revision) == revisions.end())
    {
        // Without this, a last line lacking its newline would merge with the added entry. A
        // missing project file arrives here as empty text and gets the entry as its first line.
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        text += "PROJECT_REVISION = \"" + revision + "\"\n";
        ok = fio_write_file_replacing(FIO_PATH(kpf), text, &failure);
        failed = kpf.string();
        // A revision the project file does not list keeps no settings file.
        if (!ok && new_settings)
            fs::remove(ksf, ec);
    }
    thr_ip_mutex_unlock(&mutex);
    if (!ok)
        why = "cannot write \"" + failed + "\": " + failure.reason;
    return ok;
}
} // namespace

// Makes the files but neither opens nor announces the project. An existing project is accepted and
// gains the revision if it lacks it. An omitted revision takes the project's name here, whereas
// open takes the first one listed.
PJC_ERROR_STATUS PJC_PROJECT::create(const std::string &path, const std::string &revision_arg, bool)
{
    set_last_error("");
    if (path.empty())
    {
        // Empty names always fail the check, so this posts the same illegal-name message as open
        // does for an empty path.
        return check_names("", "");
    }
    LOCATION loc = resolve(path);
    std::string revision = revision_arg.empty() ? loc.project : revision_arg;
    if (PJC_ERROR_STATUS s = check_names(loc.project, revision); s != PJC_OK)
    {
        return s;
    }
    // Made as an output's folder is: never through another user's link.
    std::string refused;
    if (!fio_make_folder(FIO_PATH(loc.folder), nullptr, &refused))
    {
        return post_failure(PJC_ERROR_CANNOT_CREATE, EPJC_CANNOT_CREATE,
                            "Can't create project \"%1!s!\" in folder \"%2!s!\": %3!s!./EPJC_CANNOT_CREATE",
                            loc.project, loc.folder, refused);
    }
    const fs::path kpf = fs::path(loc.folder) / fio_revision_file_name(loc.project, "kpf");
    const fs::path ksf = fs::path(loc.folder) / fio_revision_file_name(revision, "ksf");
    std::string why;
    if (!add_revision_files(kpf, ksf, revision, why))
    {
        return post_failure(PJC_ERROR_CANNOT_CREATE, EPJC_CANNOT_CREATE,
                            "Can't create project \"%1!s!\" in folder \"%2!s!\": %3!s!./EPJC_CANNOT_CREATE",
                            loc.project, loc.folder, why);
    }
    return PJC_OK;
}

PJC_ERROR_STATUS PJC_PROJECT::open_or_create(const std::string &path, const std::string &revision_arg)
{
    // With a project already open nothing is created; open then decides whether the request
    // matches it or is refused.
    if (!path.empty() && get_current_project() == nullptr)
    {
        const LOCATION loc = resolve(path);
        const std::string revision = revision_arg.empty() ? default_revision(loc) : revision_arg;
        const std::string ksf = fio_revision_file_name(revision, "ksf");
        std::error_code ec;
        // A name that makes no file name is open's to refuse.
        if (!ksf.empty() && !fs::exists(fs::symlink_status(fs::path(loc.folder) / ksf, ec)))
        {
            // The resolved revision is passed on because create's own default differs: if project
            // "p" lists "r" first and r has no settings file, r must be the one created, not p.
            // The open below resolves again and still finds r, since new revisions are appended
            // after the listed ones.
            if (PJC_ERROR_STATUS s = create(path, revision); s != PJC_OK)
            {
                return s;
            }
        }
    }
    return open(path, revision_arg);
}

// ---------------------------------------------------------------- database build stamp
namespace
{
// The project path must name the project within its folder, as only its parent is used:
// "/work/top" leads to "/work". No path results when the revision makes no file name or holds a
// NUL, at which system calls would cut the path short.
std::optional<std::filesystem::path> build_stamp_path(const std::string &project_path, const std::string &revision)
{
    const std::string name = fio_revision_file_name(revision, "version");
    if (name.empty() || revision.find('\0') != std::string::npos)
        return std::nullopt;
    const std::filesystem::path folder = std::filesystem::path(project_path).parent_path();
    return folder / GEN_KDB_DIR_NAME / name;
}
} // namespace

// Gives the recorded build only when it differs from the running one. No stamp, an empty one, a
// matching one and an unreadable one all give nothing; only the unreadable one sets error, which
// is otherwise left as it was.
std::optional<std::string> pjc_has_databases_from_different_build(const std::string &project_path,
                                                                  const std::string &revision, std::string *error)
{
    const std::optional<std::filesystem::path> stamp = build_stamp_path(project_path, revision);
    if (!stamp)
        return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(*stamp, ec)))
        return std::nullopt;
    // The stamp is one line: the first one is the build.
    FIO_INPUT_FILE in;
    std::string version;
    // A read_line that gives no line while the status is still OK is not an error; the version
    // then counts as empty below.
    const bool readable = in.open(stamp->string(), PJC_BUILD_STAMP_MAX_BYTES) &&
                          (in.read_line(version, PJC_BUILD_STAMP_MAX_LINE) || in.status() == FIO_INPUT_FILE::OK);
    if (!readable)
    {
        if (error)
            *error = in.error_text();
        return std::nullopt;
    }
    if (version.empty() || version == ver_get_full_version(true))
        return std::nullopt;
    return version;
}

// Replaces the stamp with a single line, making its folder first if needed. An empty version
// records the running build, obtained by the same call the check compares with, so that build
// later sees its own stamp as matching.
bool pjc_record_database_build(const std::string &project_path, const std::string &revision,
                               const std::string &version)
{
    const std::optional<std::filesystem::path> stamp = build_stamp_path(project_path, revision);
    if (!stamp)
        return false;
    if (!fio_make_folder(FIO_PATH(stamp->parent_path())))
        return false;
    return fio_write_file_replacing(FIO_PATH(*stamp), (version.empty() ? ver_get_full_version(true) : version) + "\n");
}
