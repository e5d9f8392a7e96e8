// Files that land together: a set of replacing writes renamed into place
// only once every one is written.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kvtest.h"
#include "pathkit/fio_input.h"
#include "pathkit/fio_stream.h"
#include "pathkit/pathkit.h"

namespace fs = std::filesystem;

namespace
{
// Three files of one set, each written by another form of the writer.
const std::vector<std::string> k_names = {"rev.dyn.msf", "rev.sof", "rev.rbf"};

bool write_one(const fs::path &path, const std::string &bytes)
{
    if (path.filename() == "rev.dyn.msf")
        return fio_write_file_replacing(FIO_PATH(path), bytes);
    if (path.filename() == "rev.sof")
    {
        FIO_REPLACING_FILE file;
        return file.open(path.string()) && file.write(bytes) && file.commit();
    }
    FIO_REPLACING_OFSTREAM out;
    out.open_replacing(path.string());
    out << bytes;
    return out.commit();
}

struct FILE_STATE
{
    std::string bytes;
    int64_t time;
    unsigned mode;
    bool operator==(const FILE_STATE &) const = default;
};

// Every entry of the folder: a regular file's bytes, time and mode; a
// folder as its name alone.
std::map<std::string, FILE_STATE> states(const fs::path &folder)
{
    std::map<std::string, FILE_STATE> out;
    for (const std::string &name : kvtest::folder_entries(folder))
    {
        const fs::path path = folder / name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        {
            out[name] = {"(not a file)", 0, 0};
            continue;
        }
        out[name] = {kvtest::read_file(path), fs::last_write_time(path).time_since_epoch().count(),
                     static_cast<unsigned>(st.st_mode & 0777)};
    }
    return out;
}

// The old files, an hour old, one of them with a mode of the user's own.
void write_old_files(const fs::path &folder)
{
    for (const std::string &name : k_names)
    {
        kvtest::write_file(folder / name, "old " + name + "\n");
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    fs::permissions(folder / "rev.sof", fs::perms(0640));
}
} // namespace

// The set's files land together: after the last write, or not at all. A
// row breaks the set where it says; the control writes all.
TEST(FioReplacingSet, FilesLandTogetherOrNotAtAll)
{
    struct CASE
    {
        const char *name;
        // Set up before the writes, given the folder.
        std::function<void(const fs::path &)> before;
        // Whether the last file's write succeeds.
        bool last_written;
        // Set up between the writes and the commit.
        std::function<void(const fs::path &)> before_commit;
        // The commit's failure: the file's name and the reason; empty when
        // the set lands.
        std::string failed;
        std::string reason;
    };
    const auto folder_at_last = [](const fs::path &dir) {
        fs::remove(dir / "rev.rbf");
        kvtest::write_file(dir / "rev.rbf" / "inside", "");
    };
    const std::vector<CASE> cases = {
        {"every file written (control)", nullptr, true, nullptr, "", ""},
        {"a folder at the last file's name", folder_at_last, false, nullptr, "", ""},
        {"a write that fails half-way", nullptr, false, nullptr, "", ""},
        {"a folder put at a name after its write", nullptr, true,
         [](const fs::path &dir) {
             fs::remove(dir / "rev.sof");
             fs::create_directory(dir / "rev.sof");
         },
         "rev.sof", "Is a directory"},
        {"a FIFO put at a name after its write", nullptr, true,
         [](const fs::path &dir) {
             fs::remove(dir / "rev.rbf");
             ASSERT_EQ(::mkfifo((dir / "rev.rbf").c_str(), 0644), 0);
         },
         "rev.rbf", "not a regular file"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        kvtest::TEMP_DIR dir;
        write_old_files(dir.path());
        if (c.before)
            c.before(dir.path());
        const bool half_way = std::string(c.name) == "a write that fails half-way";
        std::map<std::string, FILE_STATE> before = states(dir.path());
        FIO_REPLACING_SET set;
        for (const std::string &name : k_names)
        {
            const bool last = name == k_names.back();
            // The first files fit; the last one does not.
            std::unique_ptr<kvtest::SCOPED_FILE_SIZE_LIMIT> limit;
            if (half_way && last)
                limit = std::make_unique<kvtest::SCOPED_FILE_SIZE_LIMIT>(64);
            const std::string bytes = last ? std::string(4096, 'n') : "new " + name + "\n";
            EXPECT_EQ(write_one(dir.path() / name, bytes), !last || c.last_written) << name;
        }
        // Nothing in place yet; a reader of this thread reads what will
        // land, one of another thread what is there.
        for (const std::string &name : k_names)
        {
            const fs::path path = dir.path() / name;
            if (before.at(name).bytes == "(not a file)")
                continue;
            EXPECT_EQ(kvtest::read_file(path), before.at(name).bytes) << name;
            // Read through the one opener, as a step reads a file back.
            std::string read;
            std::string error;
            const bool held = name != k_names.back() || c.last_written;
            EXPECT_TRUE(fio_read_input_file(path.string(), 1 << 20, read, &error)) << error;
            EXPECT_EQ(read, held ? (name == k_names.back() ? std::string(4096, 'n') : "new " + name + "\n")
                                 : before.at(name).bytes)
                << name;
            std::thread([&] {
                std::string elsewhere;
                EXPECT_TRUE(fio_read_input_file(path.string(), 1 << 20, elsewhere));
                EXPECT_EQ(elsewhere, before.at(name).bytes);
            }).join();
        }
        if (c.before_commit)
        {
            // What the commit must leave: the names as they are now, without
            // the set's temporary files.
            c.before_commit(dir.path());
            before = states(dir.path());
            std::erase_if(before, [](const auto &entry) {
                return entry.first.find(".korvane-write-") != std::string::npos;
            });
        }
        if (!c.last_written)
        {
            // The caller drops a set whose write failed.
            set.discard();
            EXPECT_EQ(states(dir.path()), before);
            continue;
        }
        EXPECT_EQ(set.paths().size(), k_names.size());
        if (!c.failed.empty())
        {
            EXPECT_FALSE(set.commit());
            EXPECT_EQ(set.failed_path(), (dir.path() / c.failed).string());
            EXPECT_EQ(set.reason(), c.reason);
            EXPECT_EQ(states(dir.path()), before);
            continue;
        }
        ASSERT_TRUE(set.commit()) << set.failed_path() << ": " << set.reason();
        const std::map<std::string, FILE_STATE> after = states(dir.path());
        ASSERT_EQ(after.size(), k_names.size());
        EXPECT_EQ(after.at("rev.dyn.msf").bytes, "new rev.dyn.msf\n");
        EXPECT_EQ(after.at("rev.sof").bytes, "new rev.sof\n");
        EXPECT_EQ(after.at("rev.rbf").bytes, std::string(4096, 'n'));
        EXPECT_EQ(after.at("rev.sof").mode, 0640u);
        for (const std::string &name : k_names)
            EXPECT_NE(after.at(name).time, before.at(name).time) << name;
    }
}

// Only the outputs of the thread that made the set wait for it: a store's
// own file (links replaced) and another thread's write land at once, and a
// write after the commit lands at once too. A set made inside another hands
// its files to the outer one.
TEST(FioReplacingSet, OnlyThisThreadsOutputsWaitForTheSet)
{
    kvtest::TEMP_DIR dir;
    write_old_files(dir.path());
    const fs::path store = dir.path() / "store.bin";
    const fs::path other = dir.path() / "other.txt";
    {
        FIO_REPLACING_SET outer;
        ASSERT_TRUE(fio_write_file_replacing(FIO_PATH(store), "stored\n", nullptr, FIO_LINK_AT_TARGET::REPLACE));
        std::thread([&] { EXPECT_TRUE(fio_write_file_replacing(FIO_PATH(other), "other\n")); }).join();
        EXPECT_EQ(kvtest::read_file(store), "stored\n");
        EXPECT_EQ(kvtest::read_file(other), "other\n");
        ASSERT_TRUE(write_one(dir.path() / "rev.sof", "outer\n"));
        {
            FIO_REPLACING_SET inner;
            ASSERT_TRUE(write_one(dir.path() / "rev.dyn.msf", "inner\n"));
            ASSERT_TRUE(inner.commit());
        }
        EXPECT_EQ(kvtest::read_file(dir.path() / "rev.dyn.msf"), "old rev.dyn.msf\n");
        // A second write of a file the set holds replaces the first.
        ASSERT_TRUE(write_one(dir.path() / "rev.sof", "outer again\n"));
        EXPECT_EQ(outer.paths(), (std::vector<std::string>{(dir.path() / "rev.sof").string(),
                                                           (dir.path() / "rev.dyn.msf").string()}));
        ASSERT_TRUE(outer.commit());
        EXPECT_EQ(kvtest::read_file(dir.path() / "rev.sof"), "outer again\n");
        EXPECT_EQ(kvtest::read_file(dir.path() / "rev.dyn.msf"), "inner\n");
        ASSERT_TRUE(write_one(dir.path() / "rev.rbf", "after\n"));
        EXPECT_EQ(kvtest::read_file(dir.path() / "rev.rbf"), "after\n");
    }
    EXPECT_EQ(kvtest::folder_entries(dir.path()),
              (std::vector<std::string>{"other.txt", "rev.dyn.msf", "rev.rbf", "rev.sof", "store.bin"}));
}

// What a crash between the renames leaves: the files renamed before it
// hold the new bytes, the others the old; their complete temporary files
// stay under the writer's mark until the next write of each target takes
// them for a killed write's leftovers.
TEST(FioReplacingSet, ACrashBetweenTheRenamesLeavesTheRestForTheNextWrite)
{
    kvtest::TEMP_DIR dir;
    write_old_files(dir.path());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        int renames = 0;
        fio_set_replacing_hook([&renames](FIO_REPLACING_POINT point, const std::string &) {
            if (point == FIO_REPLACING_POINT::BEFORE_RENAME && ++renames == 2)
                ::_exit(0);
        });
        FIO_REPLACING_SET set;
        for (const std::string &name : k_names)
            write_one(dir.path() / name, "new " + name + "\n");
        set.commit();
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not stop at the second rename";
    EXPECT_EQ(kvtest::read_file(dir.path() / "rev.dyn.msf"), "new rev.dyn.msf\n");
    std::vector<std::string> leftovers;
    for (const std::string &name : kvtest::folder_entries(dir.path()))
    {
        if (name.find(".korvane-write-") == std::string::npos)
            continue;
        leftovers.push_back(name);
        EXPECT_EQ(kvtest::read_file(dir.path() / name), "new " + name.substr(0, name.find(".korvane-write-")) + "\n");
        fs::last_write_time(dir.path() / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    ASSERT_EQ(leftovers.size(), 2u);
    EXPECT_TRUE(leftovers[0].starts_with("rev.rbf.") && leftovers[1].starts_with("rev.sof."));
    for (const std::string &name : {"rev.sof", "rev.rbf"})
        EXPECT_EQ(kvtest::read_file(dir.path() / name), "old " + std::string(name) + "\n");

    // The next run's set takes the leftovers away and lands whole.
    FIO_REPLACING_SET set;
    for (const std::string &name : k_names)
        ASSERT_TRUE(write_one(dir.path() / name, "next " + name + "\n"));
    ASSERT_TRUE(set.commit());
    EXPECT_EQ(kvtest::folder_entries(dir.path()), (std::vector<std::string>{"rev.dyn.msf", "rev.rbf", "rev.sof"}));
    for (const std::string &name : k_names)
        EXPECT_EQ(kvtest::read_file(dir.path() / name), "next " + name + "\n");
}
