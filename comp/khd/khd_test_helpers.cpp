// The design fixtures of test programs: project files, projects, device
// families of the build and stream comparison.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <iterator>

#include "khd_root_sys.h"
#include "khd_test_sys.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/pathkit.h"
#include "releaseinfo/releaseinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace
{
// Set while a project that open_project_and_revision opened or found is open.
std::atomic<bool> s_project_open{false};

bool remove_if_present(const std::string &path)
{
    FIO_PATH p(path);
    return !FIO_FILE_SYSTEM::exists(p) || FIO_FILE_SYSTEM::remove(p);
}

ACF_MANAGER &acf_mgr()
{
    ACF_MANAGER *acf_mgr = ACF_MANAGER::get_acf_manager();
    MSG_ASSERT("KHD", acf_mgr);
    return *acf_mgr;
}

bool is_blank(char c) { return c == ' ' || (c >= 9 && c <= 13); }
} // namespace

bool KHD_TEST::create_file(const std::string &path, const std::string &text)
{
    // Exclusive creation: an existing file, folder or link (dangling ones
    // too) is never written through.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size())
    {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

std::string KHD_TEST::read_file(const std::string &path)
{
    std::ifstream in(path);
    std::string out;
    std::string line;
    while (std::getline(in, line))
        out += line + "\n";
    return out;
}

bool KHD_TEST::create_kpf(const std::string &project, const std::vector<REVISION_INFO> &revisions)
{
    const std::string file = project + ".kpf";
    if (!remove_if_present(file))
        return false;
    std::string text = "KHD_MODE = \"on\"\n\n";
    for (const REVISION_INFO &r : revisions)
        text += "PROJECT_REVISION = \"" + r.revision + "\"\n";
    return create_file(file, text);
}

bool KHD_TEST::create_ksf(const std::string &revision, const std::string &text)
{
    const std::string file = revision + ".ksf";
    return remove_if_present(file) && create_file(file, text);
}

bool KHD_TEST::create_project_and_revision_files(const std::string &project,
                                                 const std::vector<REVISION_INFO> &revisions)
{
    if (!create_kpf(project, revisions) || revisions.empty())
        return false;
    for (const REVISION_INFO &r : revisions)
    {
        if (!create_ksf(r.revision, r.ksf_text))
            return false;
    }
    return true;
}

bool KHD_TEST::remove_project_and_revision_files(const std::string &project,
                                                 const std::vector<REVISION_INFO> &revisions)
{
    bool ok = true;
    for (const REVISION_INFO &r : revisions)
        ok = FIO_FILE_SYSTEM::remove(FIO_PATH(r.revision + ".ksf")) && ok;
    return FIO_FILE_SYSTEM::remove(FIO_PATH(project + ".kpf")) && ok;
}

void KHD_TEST::delete_directory(const std::string &path)
{
    MSG_ASSERT("KHD", path.find_first_of("/\\*?") == std::string::npos);
    MSG_ASSERT("KHD", path.find("..") == std::string::npos);
    // Neither the current folder nor nothing at all.
    MSG_ASSERT("KHD", !path.empty() && path != ".");
    FIO_FILE_SYSTEM::remove_recursively(FIO_PATH(path));
}

std::string KHD_TEST::get_full_project_path(const std::string &path)
{
    FIO_PATH p(path);
    p.become_absolute(std::string());
    return p.fullpath();
}

void KHD_TEST::open_project(const std::string &name)
{
    const ACF_MANAGER::STATUS status = acf_mgr().open_project(".", FIO_PATH(name).base(), name, false, true, true,
                                                              false, false, false);
    MSG_ASSERT("KHD", status == ACF_MANAGER::LEGAL);
}

bool KHD_TEST::open_project_and_revision(const std::string &project, const std::string &revision)
{
    const std::string full = get_full_project_path(project);
    ACF_MANAGER &acf = acf_mgr();
    bool ok = acf.is_project_open();
    if (!ok)
    {
        // The project folder is the current folder; the project name is
        // the argument's last component.
        const FIO_PATH p(full);
        ok = acf.open_project(p.full_directory(), p.base(), revision, false, true, false, false, false, false) ==
             ACF_MANAGER::LEGAL;
    }
    if (ok)
    {
        s_project_open = true;
        KHD_ROOT::get().debug_initialize(revision, full);
    }
    return ok;
}

void KHD_TEST::close_project() { acf_mgr().close_project(false); }

bool KHD_TEST::close_project_and_revision()
{
    KHD_ROOT::get().reset();
    if (s_project_open.exchange(false))
        acf_mgr().close_project(false);
    cfg_set_off("khd_mode");
    return true;
}

bool KHD_TEST::verify_stream(std::istream &in, std::string expected)
{
    expected.erase(std::remove_if(expected.begin(), expected.end(), is_blank), expected.end());
    std::string read;
    char c;
    while (in >> c)
        read += c;
    in.clear();
    in.seekg(0);
    return read == expected;
}

bool KHD_TEST::verify_streambuf(std::istream &in, const std::string &expected)
{
    const std::string read((std::istreambuf_iterator<char>(in.rdbuf())), std::istreambuf_iterator<char>());
    in.clear();
    in.seekg(0);
    return read == expected;
}

bool KHD_TEST::build_includes_family(DEV_FAMILY_ENUM family)
{
    for (const FAMILY_INFO &row : get_families())
    {
        if (row.family != family)
            continue;
        // An unset variable counts as included.
        const char *value = std::getenv(("BUILD_INCLUDES_" + row.family_word).c_str());
        return value == nullptr || !(value[0] == '0' && value[1] == '\0');
    }
    MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Family \"%d\" is not a recognized device family.",
                                    static_cast<int>(family));
}

DEV_FAMILY_ENUM KHD_TEST::find_included_family()
{
    for (const FAMILY_INFO &row : get_families())
    {
        if (build_includes_family(row.family))
            return row.family;
    }
    MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "%s",
                                    "There are no recognized device families in the current build.");
}

int KHD_TEST::find_included_device()
{
    for (const FAMILY_INFO &row : get_families())
    {
        if (build_includes_family(row.family))
            return row.part;
    }
    MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "%s",
                                    "There are no recognized device parts in the current build.");
}

KDB_PATH KHD_TEST::create_path(const std::string &library, const std::string &name)
{
    KDB_PATH path(KDB_VLNV("_compiler", library, name, ver_get_version_with_minor()));
    path.set_snapshot("synthesized");
    path.set_iteration("1");
    return path;
}
