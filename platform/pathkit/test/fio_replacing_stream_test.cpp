#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kvtest.h"
#include "pathkit/fio_stream.h"
#include "pathkit/pathkit.h"

namespace fs = std::filesystem;

TEST(FioReplacingStream, CommitReplacesDiscardKeepsTheOldFile)
{
    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "out.txt").string();
    kvtest::write_file(path, "old\n");
    {
        FIO_REPLACING_OFSTREAM out;
        out.open_replacing(path);
        ASSERT_TRUE(out.good());
        out << "new\n";
        // Until the commit readers see the old file.
        EXPECT_EQ(kvtest::read_file(path), "old\n");
        EXPECT_TRUE(out.commit());
    }
    EXPECT_EQ(kvtest::read_file(path), "new\n");
    EXPECT_EQ(kvtest::folder_entries(dir.path()), std::vector<std::string>{"out.txt"});
    {
        FIO_REPLACING_OFSTREAM out;
        out.open_replacing(path);
        out << "dropped\n";
    }
    EXPECT_EQ(kvtest::read_file(path), "new\n");
    EXPECT_EQ(kvtest::folder_entries(dir.path()), std::vector<std::string>{"out.txt"});
}

TEST(FioReplacingStream, ALargeFileIsReplacedWholeAtTheCommit)
{
    // Pieces larger than the stream's buffer go straight to the file.
    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "large.txt").string();
    for (char fill : {'a', 'b', 'c'})
    {
        const std::string text(size_t{1} << 20, fill);
        FIO_REPLACING_OFSTREAM out;
        out.open_replacing(path);
        out << text;
        ASSERT_TRUE(out.commit());
        EXPECT_EQ(kvtest::read_file(path), text);
        EXPECT_EQ(kvtest::folder_entries(dir.path()), std::vector<std::string>{"large.txt"});
    }
}

TEST(FioReplacingStream, AFailedOpenCommitsNothing)
{
    kvtest::TEMP_DIR dir;
    kvtest::write_file(dir.path() / "plain", "x");
    FIO_REPLACING_OFSTREAM out;
    out.open_replacing((dir.path() / "plain" / "out.txt").string());
    EXPECT_TRUE(out.fail());
    out << "lost\n";
    EXPECT_FALSE(out.commit());
    FIO_REPLACING_OFSTREAM never_opened;
    EXPECT_FALSE(never_opened.commit());
}

TEST(FioReplacingFile, TemporaryNamesAreUniqueAndNoPlantedLinkIsFollowed)
{
    kvtest::TEMP_DIR dir;
    const fs::path target = dir.path() / "sample.sof";
    const fs::path victim = dir.path() / "victim.txt";
    kvtest::write_file(victim, "keep\n");
    // Links at the names a fixed-name writer would use.
    for (const char *planted : {"sample.sof.tmp", ".tmp.sample.sof", "sample.sof~"})
        fs::create_symlink(victim, dir.path() / planted);

    FIO_REPLACING_FILE first;
    FIO_REPLACING_FILE second;
    ASSERT_TRUE(first.open(target.string()));
    ASSERT_TRUE(second.open(target.string()));
    EXPECT_NE(first.temp_path(), second.temp_path());
    EXPECT_EQ(fs::path(first.temp_path()).parent_path(), dir.path());
    EXPECT_TRUE(first.write("one\n"));
    EXPECT_TRUE(second.write("two\n"));
    EXPECT_TRUE(first.commit());
    EXPECT_TRUE(second.commit());
    EXPECT_EQ(kvtest::read_file(target), "two\n");
    EXPECT_EQ(kvtest::read_file(victim), "keep\n");
    EXPECT_EQ(kvtest::folder_entries(dir.path()),
              (std::vector<std::string>{".tmp.sample.sof", "sample.sof", "sample.sof.tmp", "sample.sof~", "victim.txt"}));
}

TEST(FioReplacingFile, AFailedWriteKeepsTheOldFileAndLeavesNothing)
{
    // Each writer form, on a write the file system refuses (as a full disk
    // does): false, the errno kept, the old file as it was, no temporary.
    kvtest::TEMP_DIR dir;
    const fs::path target = dir.path() / "out.rpt";
    const std::string large(size_t{256} << 10, 'x');
    const std::vector<std::pair<const char *, std::function<bool(int &)>>> writers = {
        {"one call",
         [&](int &error) {
             FIO_WRITE_FAILURE failure;
             const bool ok = fio_write_file_replacing(FIO_PATH(target), large, &failure);
             error = failure.error;
             return ok;
         }},
        {"file",
         [&](int &error) {
             FIO_REPLACING_FILE file;
             const bool ok = file.open(target.string()) && file.write(large) && file.commit();
             error = file.error();
             if (!ok)
             {
                 EXPECT_NE(file.error_text().find(target.string()), std::string::npos);
             }
             return ok;
         }},
        {"stream",
         [&](int &error) {
             FIO_REPLACING_OFSTREAM out;
             out.open_replacing(target.string());
             out << large;
             const bool ok = out.commit();
             error = out.file().error();
             return ok;
         }},
    };
    for (const auto &[name, write] : writers)
    {
        SCOPED_TRACE(name);
        kvtest::write_file(target, "old\n");
        int error = 0;
        bool ok = true;
        {
            kvtest::SCOPED_FILE_SIZE_LIMIT limit(4096);
            ok = write(error);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, EFBIG);
        EXPECT_EQ(kvtest::read_file(target), "old\n");
        EXPECT_EQ(kvtest::folder_entries(dir.path()), std::vector<std::string>{"out.rpt"});
        // Without the limit the same write succeeds.
        EXPECT_TRUE(write(error));
        EXPECT_EQ(kvtest::read_file(target), large);
    }
}

namespace
{
unsigned mode_of(const fs::path &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

// Sets the umask while alive.
class SCOPED_UMASK
{
public:
    explicit SCOPED_UMASK(mode_t mask) : m_old(::umask(mask)) {}
    ~SCOPED_UMASK() { ::umask(m_old); }
    SCOPED_UMASK(const SCOPED_UMASK &) = delete;
    SCOPED_UMASK &operator=(const SCOPED_UMASK &) = delete;

private:
    mode_t m_old;
};

// Runs the seam hook while alive; records every point it sees.
class SCOPED_REPLACING_HOOK
{
public:
    SCOPED_REPLACING_HOOK()
    {
        fio_set_replacing_hook([this](FIO_REPLACING_POINT point, const std::string &path) {
            const char *name = point == FIO_REPLACING_POINT::FILE_SYNCED     ? "file synced "
                               : point == FIO_REPLACING_POINT::BEFORE_RENAME ? "before rename "
                                                                             : "folder synced ";
            seen.push_back(name + path);
        });
    }
    ~SCOPED_REPLACING_HOOK() { fio_set_replacing_hook(nullptr); }
    SCOPED_REPLACING_HOOK(const SCOPED_REPLACING_HOOK &) = delete;
    SCOPED_REPLACING_HOOK &operator=(const SCOPED_REPLACING_HOOK &) = delete;
    std::vector<std::string> seen;
};

void make_old(const fs::path &path)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() -
                                  std::chrono::seconds(FIO_REPLACING_LEFTOVER_AGE_SECONDS + 3600));
}

// Just written, whenever the test got here.
void make_young(const fs::path &path) { fs::last_write_time(path, fs::file_time_type::clock::now()); }

// The names in folder that a replacing write of target may use for its
// temporary file.
std::vector<std::string> temp_names(const fs::path &folder, const std::string &target)
{
    std::vector<std::string> names;
    for (const std::string &name : kvtest::folder_entries(folder))
        if (name.size() == target.size() + 23 && name.starts_with(target + ".korvane-write-"))
            names.push_back(name);
    return names;
}
} // namespace

TEST(FioReplacingFile, LinksStayModesAreKeptAndTheFolderIsSynced)
{
    // Each target is written once; the link (if any) stays, the file it
    // leads to gets the text and keeps its mode, the temporary file is the
    // owner's alone until the commit and lies beside the written file, and
    // the file and then that file's folder are synced.
    kvtest::TEMP_DIR dir;
    const fs::path shared = dir.path() / "shared";
    const fs::path project = dir.path() / "project";
    fs::create_directories(shared);
    fs::create_directories(project);
    struct CASE
    {
        const char *name;
        std::function<void()> make; // what is at the target before
        fs::path target;            // the name written
        fs::path written;           // the file that gets the text
        unsigned mode;              // the written file's mode afterwards
        mode_t umask = 022;
    };
    const CASE cases[] = {
        {"relative link to a shared file of mode 0640",
         [&] {
             kvtest::write_file(shared / "sample.kpf", "old\n");
             fs::permissions(shared / "sample.kpf", fs::perms(0640));
             fs::create_symlink("../shared/sample.kpf", project / "sample.kpf");
         },
         project / "sample.kpf", shared / "sample.kpf", 0640},
        {"chain of links, the last absolute",
         [&] {
             kvtest::write_file(shared / "out.pin", "old\n");
             fs::permissions(shared / "out.pin", fs::perms(0604));
             fs::create_symlink(shared / "out.pin", shared / "middle.pin");
             fs::create_symlink("../shared/middle.pin", project / "out.pin");
         },
         project / "out.pin", shared / "out.pin", 0604},
        {"programming file of mode 0600",
         [&] {
             kvtest::write_file(project / "key.sof", "old\n");
             fs::permissions(project / "key.sof", fs::perms(0600));
         },
         project / "key.sof", project / "key.sof", 0600},
        {"read-only report", [&] {
             kvtest::write_file(project / "fit.rpt", "old\n");
             fs::permissions(project / "fit.rpt", fs::perms(0444));
         },
         project / "fit.rpt", project / "fit.rpt", 0444},
        {"new output", [] {}, project / "new.rpt", project / "new.rpt", 0644},
        {"new output under umask 027", [] {}, project / "new.sof", project / "new.sof", 0640, 027},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        SCOPED_UMASK umask(c.umask);
        c.make();
        const bool linked = fs::is_symlink(c.target);
        const fs::path link_text = linked ? fs::read_symlink(c.target) : fs::path();
        SCOPED_REPLACING_HOOK hook;
        FIO_REPLACING_FILE file;
        ASSERT_TRUE(file.open(c.target.string()));
        EXPECT_EQ(file.path(), c.target.string());
        EXPECT_EQ(file.target_path(), c.written.string());
        const fs::path temp = file.temp_path();
        EXPECT_EQ(temp.parent_path(), c.written.parent_path());
        EXPECT_EQ(mode_of(temp), 0600u);
        ASSERT_TRUE(file.write("new\n"));
        ASSERT_TRUE(file.commit()) << file.error_text();
        EXPECT_EQ(kvtest::read_file(c.written), "new\n");
        EXPECT_EQ(mode_of(c.written), c.mode);
        EXPECT_EQ(fs::is_symlink(c.target), linked);
        if (linked)
        {
            EXPECT_EQ(fs::read_symlink(c.target), link_text);
        }
        EXPECT_FALSE(fs::exists(temp));
        EXPECT_EQ(hook.seen, (std::vector<std::string>{"file synced " + temp.string(), "before rename " + temp.string(),
                                                       "folder synced " + c.written.parent_path().string()}));
    }
    EXPECT_EQ(kvtest::folder_entries(shared), (std::vector<std::string>{"middle.pin", "out.pin", "sample.kpf"}));
    EXPECT_EQ(kvtest::folder_entries(project),
              (std::vector<std::string>{"fit.rpt", "key.sof", "new.rpt", "new.sof", "out.pin", "sample.kpf"}));
}

TEST(FioReplacingFile, AStoresOwnFileReplacesALinkAtItsName)
{
    // Told so, the writer replaces the link itself, wherever it leads, and
    // writes nothing where it points.
    kvtest::TEMP_DIR dir;
    kvtest::write_file(dir.path() / "precious", "precious\n");
    fs::create_symlink(dir.path() / "precious", dir.path() / "to_file.mark");
    fs::create_symlink(dir.path() / "missing", dir.path() / "dangling.mark");
    for (const char *name : {"to_file.mark", "dangling.mark"})
    {
        SCOPED_TRACE(name);
        FIO_WRITE_FAILURE failure{-1, "unset"};
        EXPECT_TRUE(fio_write_file_replacing(FIO_PATH(dir.path() / name), "mark\n", &failure, FIO_LINK_AT_TARGET::REPLACE));
        EXPECT_EQ(failure.error, 0);
        EXPECT_EQ(failure.reason, "");
        EXPECT_FALSE(fs::is_symlink(dir.path() / name));
        EXPECT_EQ(kvtest::read_file(dir.path() / name), "mark\n");
    }
    EXPECT_EQ(kvtest::read_file(dir.path() / "precious"), "precious\n");
    EXPECT_EQ(kvtest::folder_entries(dir.path()), (std::vector<std::string>{"dangling.mark", "precious", "to_file.mark"}));
}

TEST(FioReplacingFile, LinksToNoRegularFileAreRefusedNamingTheFile)
{
    // Written through, such a link would write into something that is no
    // file of ours; replaced, the user's link would be lost. Each is left
    // as it was, and the error names the file.
    kvtest::TEMP_DIR dir;
    fs::create_directories(dir.path() / "folder");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    struct CASE
    {
        const char *name;
        std::function<void(const fs::path &)> make;
        int error;
        std::string reason; // after "<target>: "
    };
    const std::string folder = (dir.path() / "folder").string();
    const CASE cases[] = {
        {"dangling link", [&](const fs::path &p) { fs::create_symlink(dir.path() / "missing", p); }, ENOENT,
         "the link leads to \"" + (dir.path() / "missing").string() + "\", which does not exist"},
        {"link to a folder", [&](const fs::path &p) { fs::create_symlink("folder", p); }, EISDIR,
         "the link leads to \"" + (dir.path() / "folder").string() + "\", which is not a regular file"},
        {"link to a device", [](const fs::path &p) { fs::create_symlink("/dev/null", p); }, EINVAL,
         "the link leads to \"/dev/null\", which is not a regular file"},
        {"link to a FIFO", [&](const fs::path &p) { fs::create_symlink(dir.path() / "fifo", p); }, EINVAL,
         "the link leads to \"" + (dir.path() / "fifo").string() + "\", which is not a regular file"},
        {"FIFO at the name", [](const fs::path &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, EINVAL,
         "not a regular file"},
        {"link loop", [](const fs::path &p) { fs::create_symlink(p.filename(), p); }, ELOOP,
         "the links at \"" + (dir.path() / "out5.rpt").string() + "\" form a loop"},
    };
    int n = 0;
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path target = dir.path() / ("out" + std::to_string(n++) + ".rpt");
        c.make(target);
        const std::vector<std::string> before = kvtest::folder_entries(dir.path());
        FIO_WRITE_FAILURE failure;
        EXPECT_FALSE(fio_write_file_replacing(FIO_PATH(target), "new\n", &failure));
        EXPECT_EQ(failure.error, c.error);
        EXPECT_EQ(failure.reason, c.reason);
        FIO_REPLACING_FILE file;
        EXPECT_FALSE(file.open(target.string()));
        EXPECT_EQ(file.error_text(), target.string() + ": " + c.reason);
        EXPECT_EQ(kvtest::folder_entries(dir.path()), before);
        EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
    }
}

TEST(FioReplacingFile, ALinkIsFollowedOnlyWhenTheUserOrRootMadeIt)
{
    // (link owner, owner and mode of the link's folder, user running the
    // step, where on the output's path the link lies): a link is followed
    // when the user made it, or root made it in root's or the user's folder
    // where no one else can replace it (no group or other write bit, or the
    // sticky bit); wherever it lies, the rule is the same.
    enum class AT
    {
        NAME,   // the output's own name:   links/sample.pin -> real/sample.pin
        FOLDER, // the output's folder:     links/output_files -> ../real
        ABOVE,  // a folder above that:     links/project -> <temp>, the output in project/real
        HOP,    // a hop of the user's own chain: mine/sample.pin -> ../links/hop.pin -> real/sample.pin
    };
    constexpr unsigned USER = 4242, OTHER = 4343;
    const std::string other_users = "belongs to another user (uid 4343)";
    const std::string writable = "was made by root (uid 0) in a folder others may write to";
    struct ROW
    {
        const char *name;
        unsigned link, folder, mode, user;
        AT at;
        std::string refused; // why, after the link's name; empty when followed
    };
    const ROW rows[] = {
        {"another user's output folder holding that user's link", OTHER, OTHER, 0755, USER, AT::NAME, other_users},
        {"the same in a root-only folder, run by root", OTHER, OTHER, 0700, 0, AT::NAME, other_users},
        {"another user's link as the output folder of a shared project", OTHER, 0, 01777, USER, AT::FOLDER,
         other_users},
        {"the user's own link as the output folder of a shared project", USER, 0, 01777, USER, AT::FOLDER, ""},
        {"the user's own linked output folder", USER, USER, 0755, USER, AT::FOLDER, ""},
        {"another user's link above the output folder in a team folder", OTHER, OTHER, 02775, USER, AT::ABOVE,
         other_users},
        {"the user's own link above the output folder", USER, USER, 0700, USER, AT::ABOVE, ""},
        {"another user's link at a hop of the user's chain", OTHER, 0, 01777, USER, AT::HOP, other_users},
        {"root's link in the user's folder", 0, USER, 0755, USER, AT::NAME, ""},
        {"root's link in a system folder", 0, 0, 0755, USER, AT::ABOVE, ""},
        {"root's link in a root folder everyone may write to", 0, 0, 0777, USER, AT::NAME, writable},
        {"root's link in a sticky root folder everyone may write to", 0, 0, 01777, USER, AT::NAME, ""},
        {"another user's link in that sticky root folder", OTHER, 0, 01777, USER, AT::NAME, other_users},
        {"root's link in the user's sticky group-writable folder", 0, USER, 01775, USER, AT::FOLDER, ""},
        {"root's link in another user's sticky folder", 0, OTHER, 01777, USER, AT::NAME,
         "was made by root (uid 0) in a folder of another user (uid 4343)"},
        {"root's link in the user's group-writable folder", 0, USER, 0775, USER, AT::FOLDER, writable},
        {"root's link in another user's folder", 0, OTHER, 0755, USER, AT::HOP,
         "was made by root (uid 0) in a folder of another user (uid 4343)"},
        {"root's link in a shared folder, run by root", 0, 0, 01777, 0, AT::FOLDER, ""},
    };
    for (const ROW &r : rows)
        EXPECT_EQ(fio_link_may_be_followed(r.link, r.folder, r.mode, r.user), r.refused.empty()) << r.name;

    if (::geteuid() != 0)
        GTEST_SKIP() << "links and folders of other users need root to make them";
    // End to end: each row's link is planted and the output written as the
    // row's user. A refused link names itself, and nothing is written
    // anywhere; a followed one is written through, the links and the
    // file's mode kept.
    const auto own = [](const fs::path &at, unsigned owner, unsigned mode) {
        ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0) << at;
        if (mode != 0)
        {
            ASSERT_EQ(::chmod(at.c_str(), mode), 0) << at;
        }
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.name);
        kvtest::TEMP_DIR dir;
        own(dir.path(), 0, 0755);
        const fs::path real = dir.path() / "real";
        const fs::path links = dir.path() / "links";
        const fs::path mine = dir.path() / "mine";
        fs::create_directories(real);
        fs::create_directories(links);
        fs::create_directories(mine);
        kvtest::write_file(real / "sample.pin", "precious\n");
        own(real / "sample.pin", r.user, 0640);
        own(real, r.user, 0700);
        own(mine, r.user, 0755);
        fs::path output;
        fs::path link;
        switch (r.at)
        {
        case AT::NAME:
            output = link = links / "sample.pin";
            fs::create_symlink(real / "sample.pin", link);
            break;
        case AT::FOLDER:
            link = links / "output_files";
            fs::create_symlink("../real", link);
            output = link / "sample.pin";
            break;
        case AT::ABOVE:
            link = links / "project";
            fs::create_symlink(dir.path(), link);
            output = link / "real" / "sample.pin";
            break;
        case AT::HOP:
            link = links / "hop.pin";
            fs::create_symlink(real / "sample.pin", link);
            output = mine / "sample.pin";
            fs::create_symlink("../links/hop.pin", output);
            own(output, r.user, 0);
            break;
        }
        own(link, r.link, 0);
        own(links, r.folder, r.mode);
        const std::vector<std::vector<std::string>> before = {
            kvtest::folder_entries(real), kvtest::folder_entries(links), kvtest::folder_entries(mine)};

        std::string answer;
        ASSERT_TRUE(kvtest::run_as_user(r.user, [&] {
            FIO_WRITE_FAILURE failure;
            if (fio_write_file_replacing(FIO_PATH(output), "new\n", &failure))
                return std::string("written");
            return std::to_string(failure.error) + " " + failure.reason + "\n" + fio_replacing_target(output.string());
        }, answer));
        if (r.refused.empty())
        {
            EXPECT_EQ(answer, "written");
            EXPECT_EQ(kvtest::read_file(real / "sample.pin"), "new\n");
            EXPECT_EQ(mode_of(real / "sample.pin"), 0640u);
        }
        else
        {
            EXPECT_EQ(answer, std::to_string(EPERM) + " the link \"" + link.string() + "\" " + r.refused + "\n");
            EXPECT_EQ(kvtest::read_file(real / "sample.pin"), "precious\n");
        }
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(r.at != AT::HOP || fs::is_symlink(output));
        EXPECT_EQ(before, (std::vector<std::vector<std::string>>{kvtest::folder_entries(real),
                                                                 kvtest::folder_entries(links),
                                                                 kvtest::folder_entries(mine)}));
    }
}

TEST(FioReplacingFile, TheFileLandsInTheFolderTheWalkChecked)
{
    // The output folder is swapped for a link after the walk checked it:
    // the write stays in the folder it checked, and where the link leads
    // is not touched.
    kvtest::TEMP_DIR dir;
    const fs::path out = dir.path() / "output_files";
    const fs::path elsewhere = dir.path() / "released";
    fs::create_directories(out);
    kvtest::write_file(elsewhere / "sample.sof", "released\n");
    FIO_REPLACING_FILE file;
    ASSERT_TRUE(file.open((out / "sample.sof").string()));
    fs::rename(out, dir.path() / "moved");
    fs::create_symlink(elsewhere, out);
    ASSERT_TRUE(file.write("new\n"));
    EXPECT_TRUE(file.commit()) << file.error_text();
    EXPECT_EQ(kvtest::read_file(dir.path() / "moved" / "sample.sof"), "new\n");
    EXPECT_EQ(kvtest::read_file(elsewhere / "sample.sof"), "released\n");
    EXPECT_EQ(kvtest::folder_entries(elsewhere), std::vector<std::string>{"sample.sof"});
}

TEST(FioReplacingFile, TheNextWriteRemovesWhatAKilledWriteLeft)
{
    kvtest::TEMP_DIR dir;
    const fs::path target = dir.path() / "out.sof";
    kvtest::write_file(target, "old\n");
    fs::permissions(target, fs::perms(0600));
    // A process killed between its write and its rename, as the seam
    // stops it: its complete temporary file stays, with the final mode.
    const auto killed_write = [&] {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            fio_set_replacing_hook([](FIO_REPLACING_POINT point, const std::string &) {
                if (point == FIO_REPLACING_POINT::BEFORE_RENAME)
                    ::_exit(0);
            });
            fio_write_file_replacing(FIO_PATH(target), "killed\n");
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not stop at the seam";
    };
    killed_write();
    const std::vector<std::string> leftovers = temp_names(dir.path(), "out.sof");
    ASSERT_EQ(leftovers.size(), 1u);
    const fs::path leftover = dir.path() / leftovers[0];
    EXPECT_EQ(kvtest::read_file(leftover), "killed\n");
    EXPECT_EQ(mode_of(leftover), 0600u);
    EXPECT_EQ(kvtest::read_file(target), "old\n");

    // Files that are not a killed write's leftover of this target, or not
    // yet surely one: all stay. The user's own dated or lettered copies
    // lack the writer's mark, however old they are.
    const std::vector<std::string> kept = {
        "out.sof.20250115.tmp",
        "out.sof.beforeo2.tmp",
        "out.sof.korvane-write-abcdefgh.keep",
        "out.sof.korvane-write-abcdefg",
        "out.sof.korvane-write-ABCDEFGH",
        "out.sof.korvane-write-abcd_fgh",
        "other.sof.korvane-write-abcdefgh",
        "out.sofkorvane-write-abcdefgh",
        "out.sof.korvane-write-link0000",
    };
    kvtest::write_file(dir.path() / "victim", "victim\n");
    for (const std::string &name : kept)
    {
        if (name == "out.sof.korvane-write-link0000")
            fs::create_symlink(dir.path() / "victim", dir.path() / name);
        else
        {
            kvtest::write_file(dir.path() / name, "user\n");
            make_old(dir.path() / name);
        }
    }
    // Another writer's temporary file: one still young and unlocked (just
    // made), one locked by a write that has gone on for long.
    kvtest::write_file(dir.path() / "out.sof.korvane-write-young000", "young\n");
    FIO_REPLACING_FILE live;
    ASSERT_TRUE(live.open(target.string()));
    ASSERT_TRUE(live.write("live\n"));
    make_old(live.temp_path());

    // The killed write's file is young yet: a live write's moment before
    // its lock is not told from a leftover by the lock alone.
    make_young(leftover);
    ASSERT_TRUE(fio_write_file_replacing(FIO_PATH(target), "first\n"));
    EXPECT_TRUE(fs::exists(leftover));
    make_old(leftover);
    make_young(dir.path() / "out.sof.korvane-write-young000");
    ASSERT_TRUE(fio_write_file_replacing(FIO_PATH(target), "second\n"));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(kvtest::read_file(target), "second\n");
    EXPECT_TRUE(fs::exists(live.temp_path()));
    for (const std::string &name : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir.path() / name))) << name;
    EXPECT_EQ(kvtest::read_file(dir.path() / "victim"), "victim\n");
    EXPECT_EQ(kvtest::read_file(dir.path() / "out.sof.korvane-write-young000"), "young\n");
    EXPECT_TRUE(live.commit());
    EXPECT_EQ(kvtest::read_file(target), "live\n");
    EXPECT_EQ(mode_of(target), 0600u);

    // One more kill per run piles up nothing once the next write comes.
    for (int kill = 0; kill < 3; ++kill)
        killed_write();
    for (const std::string &name : temp_names(dir.path(), "out.sof"))
        make_old(dir.path() / name);
    make_young(dir.path() / "out.sof.korvane-write-young000");
    ASSERT_TRUE(fio_write_file_replacing(FIO_PATH(target), "third\n"));
    std::vector<std::string> left = kept;
    left.insert(left.end(), {"out.sof", "out.sof.korvane-write-young000", "victim"});
    std::sort(left.begin(), left.end());
    EXPECT_EQ(kvtest::folder_entries(dir.path()), left);
}

TEST(FioMakeFolder, MakesEveryMissingLevelOrNamesWhatStoodInTheWay)
{
    // Each level made is synced into its parent, as a renamed file is.
    kvtest::TEMP_DIR dir;
    kvtest::write_file(dir.path() / "file", "x");
    struct CASE
    {
        fs::path folder;
        int error;
        std::vector<fs::path> synced;
    };
    const CASE cases[] = {
        {dir.path() / "one", 0, {dir.path()}},
        {dir.path() / "two" / "levels", 0, {dir.path(), dir.path() / "two"}},
        {dir.path() / "two" / "levels", 0, {}}, // already there
        {dir.path() / "file", ENOTDIR, {}},
        {dir.path() / "file" / "below", ENOTDIR, {}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.folder.string());
        SCOPED_REPLACING_HOOK hook;
        int error = -1;
        EXPECT_EQ(fio_make_folder(FIO_PATH(c.folder), &error), c.error == 0);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(fs::is_directory(c.folder), c.error == 0);
        std::vector<std::string> synced;
        for (const fs::path &folder : c.synced)
            synced.push_back("folder synced " + folder.string());
        EXPECT_EQ(hook.seen, synced);
    }
}
