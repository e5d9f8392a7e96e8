/*
 * Exercises the path class, the file system operations and the free functions of pathkit on real
 * files in temporary folders, comparing results with what std::filesystem and the kvtest helpers
 * see. The first tests cover path text and basic operations; later ones pin down links, partial
 * writes, error numbers and "..". The current folder and the before-create hook outlive a single
 * call, so tests that change them put them back. Steps that need links owned by another user run
 * as root and are skipped otherwise.
 */
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kvtest.h"
#include "pathkit/fio_full_path.h"
#include "pathkit/fio_stream.h"
#include "pathkit/pathkit.h"

TEST(Pathkit, PathPartsAndSetters)
{
    // The name holds two dots, and the split is at the last one: base "rev.fit", extension "rpt"
    // without its dot. directory() keeps the trailing slash, so directory and file name can be
    // joined as plain text.
    FIO_PATH p("out/dir/rev.fit.rpt");
    EXPECT_EQ(p.filename(), "rev.fit.rpt");
    EXPECT_EQ(p.base(), "rev.fit");
    EXPECT_EQ(p.extension(), "rpt");
    EXPECT_EQ(p.directory(), "out/dir/");
    EXPECT_TRUE(p.has_directory());
    EXPECT_EQ(p.no_extension().fullpath(), "out/dir/rev.fit");

    // The setters change p itself and return it for chaining. base() replaces the whole of
    // "rev.fit", not just the part before the first dot.
    p.base("top").extension("bin");
    EXPECT_EQ(p.fullpath(), "out/dir/top.bin");
    // The second argument is appended as given, dot included, after the new extension. That makes
    // ".summary" the last extension, which is why clearing the extension next leaves "top.fit".
    p.extension("fit", ".summary");
    EXPECT_EQ(p.fullpath(), "out/dir/top.fit.summary");
    p.extension("");
    EXPECT_EQ(p.fullpath(), "out/dir/top.fit"); // only the last extension goes
    // Without a file name the path still ends in a slash. filename() is then empty, while tail()
    // steps back over the slash and gives the last folder.
    p.filename("");
    EXPECT_EQ(p.fullpath(), "out/dir/");
    EXPECT_EQ(p.tail(), "dir");
    EXPECT_EQ(p.filename(), "");

    FIO_PATH bare("settings.ksf");
    EXPECT_FALSE(bare.has_directory());
    EXPECT_EQ(bare.directory(), "");
    // The folder is given without a trailing slash and the setter supplies it; otherwise the
    // result would run together as "/projsettings.ksf".
    bare.directory("/proj");
    EXPECT_EQ(bare.fullpath(), "/proj/settings.ksf");
    // The "." is dropped and "b/.." cancels out, leaving "/a/c.txt". The next two checks show that
    // a base folder goes in front of a relative path and is ignored for an absolute one.
    EXPECT_EQ(FIO_PATH("/a/./b/../c.txt").become_simplified().fullpath(), "/a/c.txt");
    EXPECT_EQ(FIO_PATH("x/y.v").become_absolute("/base").fullpath(), "/base/x/y.v");
    EXPECT_EQ(FIO_PATH("/abs/y.v").become_absolute("/base").fullpath(), "/abs/y.v");
    EXPECT_EQ(FIO_PATH("/base/x/y.v").relative("/base"), "x/y.v");
    EXPECT_EQ(FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_EXTENSION_TYPE_REPORT), ".rpt");
    // A number that is no known extension type gives an empty string rather than an error, so
    // callers can append the result without a check.
    EXPECT_EQ(FIO_EXTENSION_TYPE_INFO::get_extension_string(9999), "");
}

TEST(Pathkit, FileSystemOperations)
{
    kvtest::TEMP_DIR tmp;
    FIO_PATH root(tmp.path());
    FIO_PATH src = root / "src";
    // Neither "src" nor "src/sub" is there yet, so create has to make the parent as well.
    ASSERT_TRUE(FIO_FILE_SYSTEM::create(src / "sub"));
    EXPECT_TRUE(FIO_FILE_SYSTEM::is_directory(src / "sub"));
    EXPECT_EQ(FIO_FILE_SYSTEM::status(src / "sub"), FIO_FILE_STATUS_DIRECTORY);
    EXPECT_EQ(FIO_FILE_SYSTEM::status(src / "none"), FIO_FILE_STATUS_NOT_FOUND);

    kvtest::write_file(tmp.path() / "src/a.txt", "alpha");
    kvtest::write_file(tmp.path() / "src/sub/b.txt", "beta");
    EXPECT_TRUE(FIO_FILE_SYSTEM::touch(src / "empty.tmp"));
    EXPECT_TRUE(FIO_FILE_SYSTEM::is_regular_file(src / "empty.tmp"));
    EXPECT_EQ(kvtest::read_file(tmp.path() / "src/empty.tmp"), "");
    EXPECT_TRUE(FIO_FILE_SYSTEM::touch(src / "a.txt"));
    EXPECT_EQ(kvtest::read_file(tmp.path() / "src/a.txt"), "alpha"); // touch keeps contents

    // A copy that may not overwrite keeps the target.
    kvtest::write_file(tmp.path() / "keep.txt", "old");
    // Keeping the target counts as success: the answer is true although nothing was copied. A
    // caller that needs to know whether the contents moved must compare them, as the next line
    // does.
    EXPECT_TRUE(FIO_FILE_SYSTEM::copy(src / "a.txt", root / "keep.txt", false, false));
    EXPECT_EQ(kvtest::read_file(tmp.path() / "keep.txt"), "old");
    EXPECT_TRUE(FIO_FILE_SYSTEM::copy(src / "a.txt", root / "keep.txt", true, true));
    EXPECT_EQ(kvtest::read_file(tmp.path() / "keep.txt"), "alpha");
    EXPECT_FALSE(FIO_FILE_SYSTEM::copy(src / "missing.txt", root / "x.txt", true, false));

    ASSERT_TRUE(FIO_FILE_SYSTEM::copy_dir(src, root / "dst", true, false));
    EXPECT_EQ(kvtest::read_file(tmp.path() / "dst/sub/b.txt"), "beta");

    std::vector<std::string> names;
    // The walk is expected in sorted order with a folder ahead of its contents, "sub" before
    // "sub/b.txt". The comparison below is order-sensitive, so a walk in raw directory order could
    // fail it.
    for (const FIO_PATH &p : FIO_RECURSIVE_DIRECTORY_ITERATOR(root / "dst"))
    {
        names.push_back(p.relative(tmp.str() + "/dst"));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "empty.tmp", "sub", "sub/b.txt"}));

    // The last two flags are "include folders" and "go into subfolders". With true, false the
    // result is a.txt, empty.tmp and sub, but not sub/b.txt; with false, true the "*.txt" search
    // below finds a.txt and sub/b.txt.
    auto found = FIO_FIND::find_all(src, "*", {""}, true, false);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[2].tail(), "sub");
    EXPECT_EQ(FIO_FIND::find_all(src, "*.txt", {""}, false, true).size(), 2u);

    FIO_FIND_RECORD rec;
    // findfirst already fills rec with the first match, so that entry is stored before the loop.
    // findnext answers 0 while it has another match, and the handle has to go to findclose at the
    // end. Bit 0x10 of attrib marks a folder, shown here as a trailing slash; "." and ".." are not
    // listed.
    intptr_t h = FIO_FILE_SYSTEM::findfirst((src / "*").fullpath(), rec);
    ASSERT_NE(h, -1);
    std::vector<std::string> listed{rec.name + (rec.attrib & 0x10 ? "/" : "")};
    while (FIO_FILE_SYSTEM::findnext(h, rec) == 0)
    {
        listed.push_back(rec.name + (rec.attrib & 0x10 ? "/" : ""));
    }
    FIO_FILE_SYSTEM::findclose(h);
    EXPECT_EQ(listed, (std::vector<std::string>{"a.txt", "empty.tmp", "sub/"}));
    // No match gives -1 in place of a handle, so there is nothing to close.
    EXPECT_EQ(FIO_FILE_SYSTEM::findfirst((src / "*.none").fullpath(), rec), -1);

    EXPECT_TRUE(FIO_FILE_SYSTEM::remove(src / "empty.tmp"));
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(src / "empty.tmp"));
    // The file is already gone at this point: remove_if_exists treats that as done and answers
    // true, while plain remove answers false.
    EXPECT_TRUE(FIO_FILE_SYSTEM::remove_if_exists(src / "empty.tmp"));
    EXPECT_FALSE(FIO_FILE_SYSTEM::remove(src / "empty.tmp"));
    EXPECT_TRUE(FIO_FILE_SYSTEM::remove_recursively(root / "dst"));
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(root / "dst"));
    // An empty path names nothing; it is not taken as the current folder.
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(FIO_PATH("")));

    // The current folder belongs to the whole process, so it is saved here and restored at the
    // end; later tests would otherwise start inside a temporary folder. become_absolute() without
    // an argument and full_directory() both build on it.
    FIO_PATH before = FIO_FILE_SYSTEM::get_current_directory();
    ASSERT_TRUE(FIO_FILE_SYSTEM::change_current_directory(src));
    EXPECT_EQ(FIO_PATH("a.txt").become_absolute().fullpath(), (src / "a.txt").fullpath());
    EXPECT_EQ(FIO_PATH("sub/b.txt").full_directory(), (src / "sub").fullpath() + "/");
    FIO_FILE_SYSTEM::change_current_directory(before);
}

// Copies never write through a link: links inside a copied folder come
// along as links (a link to an ancestor would otherwise copy without end),
// and a link at a target is refused.
TEST(Pathkit, CopiesKeepLinksAsLinksAndNeverWriteThroughThem)
{
    namespace fs = std::filesystem;
    kvtest::TEMP_DIR tmp;
    const fs::path t = tmp.path();
    fs::create_directories(t / "src/sub");
    fs::create_directories(t / "outside");
    kvtest::write_file(t / "src/a.txt", "alpha");
    // "up" leads from src/sub back to src, so a copy that followed it would enter src/sub again
    // and again. The second link is absolute and leaves the tree, which shows whether the copy
    // reaches outside it.
    ASSERT_EQ(::symlink("..", (t / "src/sub/up").c_str()), 0);
    ASSERT_EQ(::symlink((t / "outside").c_str(), (t / "src/out").c_str()), 0);

    ASSERT_TRUE(FIO_FILE_SYSTEM::copy_dir(FIO_PATH(t / "src"), FIO_PATH(t / "dst"), true, false));
    EXPECT_TRUE(fs::is_symlink(t / "dst/sub/up"));
    // The link text is copied unchanged, so the relative link in the copy leads to dst, not back
    // to src.
    EXPECT_EQ(fs::read_symlink(t / "dst/sub/up"), "..");
    EXPECT_TRUE(fs::is_symlink(t / "dst/out"));
    EXPECT_EQ(kvtest::read_file(t / "dst/a.txt"), "alpha");

    // Through the copied link into the outside folder: refused, nothing written.
    EXPECT_FALSE(FIO_FILE_SYSTEM::copy(FIO_PATH(t / "src/a.txt"), FIO_PATH(t / "dst/out"), true, false));
    EXPECT_FALSE(FIO_FILE_SYSTEM::copy_dir(FIO_PATH(t / "src/sub"), FIO_PATH(t / "dst/out"), true, false));
    // This link dangles: outside/f.txt does not exist, and an ordinary open for writing would
    // create it there. The empty "outside" folder checked below covers this case and the two
    // refusals above together.
    ASSERT_EQ(::symlink((t / "outside/f.txt").c_str(), (t / "dst/f.txt").c_str()), 0);
    EXPECT_FALSE(FIO_FILE_SYSTEM::copy(FIO_PATH(t / "src/a.txt"), FIO_PATH(t / "dst/f.txt"), true, false));
    EXPECT_TRUE(fs::is_empty(t / "outside"));

    // Copying again over the copy replaces the links, and without overwrite keeps them.
    EXPECT_TRUE(FIO_FILE_SYSTEM::copy_dir(FIO_PATH(t / "src"), FIO_PATH(t / "dst"), true, false));
    EXPECT_TRUE(FIO_FILE_SYSTEM::copy_dir(FIO_PATH(t / "src"), FIO_PATH(t / "dst"), false, false));
    EXPECT_EQ(fs::read_symlink(t / "dst/sub/up"), "..");
}

// A copy goes whole or not at all: one that fails part way (a full disk)
// leaves the target as it was and no temporary file; only a regular file is
// copied, and a touch never goes through a link.
TEST(Pathkit, CopiesAreWholeOrNothing)
{
    namespace fs = std::filesystem;
    kvtest::TEMP_DIR tmp;
    const fs::path t = tmp.path();
    kvtest::write_file(t / "src/a.txt", "a text longer than the limit");
    kvtest::write_file(t / "dst/a.txt", "old");
    {
        // The source has 28 bytes and the limit is 8, so the write breaks off in the middle as on
        // a full disk. The block ends the limit before the same copy is tried again and has to
        // succeed.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(8);
        EXPECT_FALSE(FIO_FILE_SYSTEM::copy(FIO_PATH(t / "src/a.txt"), FIO_PATH(t / "dst/a.txt"), true, false));
    }
    EXPECT_EQ(kvtest::read_file(t / "dst/a.txt"), "old");
    // Listing the folder catches a temporary file left by the failed copy, which reading a.txt
    // alone would not show.
    EXPECT_EQ(kvtest::folder_entries(t / "dst"), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(FIO_FILE_SYSTEM::copy(FIO_PATH(t / "src/a.txt"), FIO_PATH(t / "dst/a.txt"), true, false));
    EXPECT_EQ(kvtest::read_file(t / "dst/a.txt"), "a text longer than the limit");
    // The source's mode comes along.
    fs::permissions(t / "src/a.txt", fs::perms::owner_all);
    EXPECT_TRUE(FIO_FILE_SYSTEM::copy(FIO_PATH(t / "src/a.txt"), FIO_PATH(t / "dst/b.txt"), true, false));
    EXPECT_EQ(fs::status(t / "dst/b.txt").permissions(), fs::perms::owner_all);

    // Opening a FIFO for reading normally waits for a writer, and here there is none. The copy has
    // to refuse it by type instead of hanging.
    ASSERT_EQ(::mkfifo((t / "src/fifo").c_str(), 0600), 0);
    EXPECT_FALSE(FIO_FILE_SYSTEM::copy(FIO_PATH(t / "src/fifo"), FIO_PATH(t / "dst/fifo"), true, false));
    EXPECT_FALSE(fs::exists(t / "dst/fifo"));

    // The link's target does not exist, so a touch that followed the link would create
    // outside.txt.
    ASSERT_EQ(::symlink((t / "outside.txt").c_str(), (t / "dst/link.txt").c_str()), 0);
    EXPECT_FALSE(FIO_FILE_SYSTEM::touch(FIO_PATH(t / "dst/link.txt")));
    EXPECT_FALSE(fs::exists(t / "outside.txt"));
}

TEST(Pathkit, SplitMakeAndWildcards)
{
    // drive starts as "x" to prove that splitpath overwrites it with an empty string when the path
    // has no drive. Outputs passed as null are skipped. The returned extension keeps its dot,
    // ".gz", unlike FIO_PATH::extension().
    std::string drive = "x", dir, name, ext;
    FIO_FILE_SYSTEM::splitpath("/p/q/file.tar.gz", &drive, &dir, &name, nullptr);
    EXPECT_EQ(drive, "");
    EXPECT_EQ(dir, "/p/q/");
    EXPECT_EQ(name, "file.tar");
    FIO_FILE_SYSTEM::splitpath("file.tar.gz", nullptr, nullptr, nullptr, &ext);
    EXPECT_EQ(ext, ".gz");
    std::string out;
    // makepath adds the slash after the folder and the dot before the extension when they are
    // missing. Null and empty parts add nothing, not even a separator, so the second call gives
    // just "file".
    FIO_FILE_SYSTEM::makepath(out, nullptr, "/p/q", "file", "txt");
    EXPECT_EQ(out, "/p/q/file.txt");
    FIO_FILE_SYSTEM::makepath(out, "", "", "file", nullptr);
    EXPECT_EQ(out, "file");

    EXPECT_TRUE(fio_wildcard_match("*", ""));
    // "*" takes "xx" and "?" takes "c". In "axxbd" the "?" would have to use up the "d", leaving
    // nothing for the final "d". The pattern must cover the whole text, so "*.txt" does not match
    // "a.txt.bak".
    EXPECT_TRUE(fio_wildcard_match("a*b?d", "axxbcd"));
    EXPECT_FALSE(fio_wildcard_match("a*b?d", "axxbd"));
    EXPECT_TRUE(fio_wildcard_match(".tmp.*", ".tmp.x"));
    EXPECT_FALSE(fio_wildcard_match("*.txt", "a.txt.bak"));
}

TEST(Pathkit, NewFilesAreMadeOnlyWhereNothingIs)
{
    kvtest::TEMP_DIR tmp;
    FIO_PATH root(tmp.path());
    // Starting at -1 shows that success writes 0 and does not merely leave the variable alone.
    int error = -1;
    ASSERT_TRUE(FIO_FILE_SYSTEM::create_new_file(root / "probe", &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(FIO_FILE_SYSTEM::is_regular_file(root / "probe"));
    EXPECT_TRUE(FIO_FILE_SYSTEM::can_write(root / "probe"));
    // What exists already is left as it is.
    kvtest::write_file(tmp.path() / "kept", "data");
    EXPECT_FALSE(FIO_FILE_SYSTEM::create_new_file(root / "kept", &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(kvtest::read_file(tmp.path() / "kept"), "data");
    // Missing parent folders are not created on the way; the call fails with ENOENT.
    EXPECT_FALSE(FIO_FILE_SYSTEM::create_new_file(root / "no/such/folder/file", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(FIO_FILE_SYSTEM::can_write(root / "no/such/folder/file"));

    // The hook runs before the create: a file made there wins.
    std::vector<std::string> seen;
    // This plays another process that makes the file at the last moment. Creation must therefore
    // be a single exclusive step: checking first and then opening would overwrite "theirs". The
    // hook captures the local vector by reference and must not outlive this test.
    fio_set_before_create_hook([&](const FIO_PATH &p) {
        seen.push_back(p.filename());
        kvtest::write_file(p.std_path(), "theirs");
    });
    EXPECT_FALSE(FIO_FILE_SYSTEM::create_new_file(root / "raced", &error));
    // Clearing the hook before the last create keeps it from writing "after" first, which would
    // turn that success into EEXIST.
    fio_set_before_create_hook({});
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(seen, std::vector<std::string>{"raced"});
    EXPECT_EQ(kvtest::read_file(tmp.path() / "raced"), "theirs");
    EXPECT_TRUE(FIO_FILE_SYSTEM::create_new_file(root / "after"));
}

// touch and create_new_file walk the path as the replacing writer does: a
// link at a folder of the path is followed only when the user running the
// step made it (or root, where no one else could have). A shared project
// folder (mode 1777) holds "db -> <the user's other folder>".
TEST(Pathkit, TouchAndNewFilesFollowOnlyLinksTheUserOrRootMade)
{
    // Giving a link to another user takes root. It also means that uid 0 in the rows stands for
    // both the user running the step and root, so those two permitted owners are covered by the
    // same rows.
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of other users need root to make them";
    namespace fs = std::filesystem;
    // Touching an existing file is separate from making one, because its effect shows in the
    // modification time and not in the folder's entries.
    enum class MAKER
    {
        TOUCH_NEW,
        TOUCH_EXISTING,
        NEW_FILE,
    };
    struct ROW
    {
        const char *name;
        MAKER maker;
        // Used as both the user and the group id of the link itself.
        unsigned link_owner;
        bool followed;
    };
    const ROW rows[] = {
        {"a touch through another user's link", MAKER::TOUCH_NEW, 4242, false},
        {"a touch of a file through another user's link", MAKER::TOUCH_EXISTING, 4242, false},
        {"a new file through another user's link", MAKER::NEW_FILE, 4242, false},
        {"a touch through the user's own link", MAKER::TOUCH_NEW, 0, true},
        {"a touch of a file through the user's own link", MAKER::TOUCH_EXISTING, 0, true},
        {"a new file through the user's own link", MAKER::NEW_FILE, 0, true},
    };
    // A day in the past, so that a touch changes the time visibly however coarse the file system's
    // clock is.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.name);
        // Built anew for each row, so a file made by one row cannot make a later one pass or fail.
        const kvtest::SHARED_PROJECT shared;
        const fs::path &project = shared.project;
        const fs::path &elsewhere = shared.elsewhere;
        kvtest::write_file(elsewhere / "old.tmp", "kept");
        fs::last_write_time(elsewhere / "old.tmp", old_time);
        fs::create_symlink(elsewhere, project / "db");
        // lchown changes the link and not the folder it leads to; chown would follow it and leave
        // the link's owner as it was.
        ASSERT_EQ(::lchown((project / "db").c_str(), r.link_owner, r.link_owner), 0);
        const std::vector<std::string> before = kvtest::folder_entries(elsewhere);

        const std::string file = r.maker == MAKER::TOUCH_EXISTING ? "old.tmp" : "new.ldb";
        const FIO_PATH path(project / "db" / file);
        int error = -1;
        const bool made = r.maker == MAKER::NEW_FILE ? FIO_FILE_SYSTEM::create_new_file(path, &error)
                                                     : FIO_FILE_SYSTEM::touch(path);
        EXPECT_EQ(made, r.followed);
        // The old file's time may change in one case only: a followed touch of that very file. In
        // the other rows a changed time would mean the step reached the wrong file.
        EXPECT_EQ(fs::last_write_time(elsewhere / "old.tmp") != old_time,
                  r.followed && r.maker == MAKER::TOUCH_EXISTING);
        EXPECT_EQ(kvtest::read_file(elsewhere / "old.tmp"), "kept");
        if (r.followed && r.maker != MAKER::TOUCH_EXISTING)
            EXPECT_TRUE(fs::is_regular_file(elsewhere / file));
        else
            EXPECT_EQ(kvtest::folder_entries(elsewhere), before);
        if (r.maker == MAKER::NEW_FILE)
        {
            // A refused link is reported as EPERM, which tells it apart from a missing folder
            // (ENOENT) or a file already there (EEXIST).
            EXPECT_EQ(error, r.followed ? 0 : EPERM);
        }
    }
}

TEST(Pathkit, PlainFileNamesAndReplacingWrites)
{
    // Dots inside a name are harmless: "..x" and "x.." are ordinary names, and just "." and ".."
    // as a whole are special.
    for (const char *name : {"top", "a.b", "..x", "x.."})
        EXPECT_TRUE(fio_is_plain_file_name(name)) << name;
    // Both kinds of slash are refused, and so is a NUL byte, at which a system call would cut the
    // name to "a". The explicit length 3 keeps the bytes after the NUL in the string.
    for (const std::string &name : std::vector<std::string>{"", ".", "..", "a/b", "../a", "a\\b", std::string("a\0b", 3)})
        EXPECT_FALSE(fio_is_plain_file_name(name)) << name;

    kvtest::TEMP_DIR dir;
    const FIO_PATH file(dir.path() / "f.txt");
    ASSERT_TRUE(fio_write_file_replacing(file, "one"));
    // The second write replaces "one" entirely, and its contents go by length, so the NUL in the
    // middle does not end them.
    ASSERT_TRUE(fio_write_file_replacing(file, std::string("t\0o", 3)));
    EXPECT_EQ(kvtest::read_file(file.std_path()), std::string("t\0o", 3));
    EXPECT_FALSE(fio_write_file_replacing(FIO_PATH(dir.path() / "none" / "f.txt"), "x"));
    // A folder in the way: nothing written, no temporary left behind.
    std::filesystem::create_directories(dir.path() / "busy");
    EXPECT_FALSE(fio_write_file_replacing(FIO_PATH(dir.path() / "busy"), "x"));
    size_t entries = 0;
    // Counts whatever is neither of the two expected entries; a temporary file left by a failed
    // write makes the sum nonzero.
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        entries += entry.path().filename() == "f.txt" || entry.path().filename() == "busy" ? 0 : 1;
    EXPECT_EQ(entries, 0u);
}

// Where a whole UTF-8 character starts and how long it is; 0 where none
// does.
TEST(Pathkit, Utf8SequenceLengths)
{
    // The refused rows are not all broken in shape. C0 AF would decode to 2F, which fits in one
    // byte; ED A0 80 gives U+D800 and F4 90 80 80 gives U+110000, neither of which is a character.
    // Checking lead and continuation bytes alone would let these three pass.
    const std::pair<std::string, size_t> rows[] = {
        {"a", 1},
        {"\x7f", 1},
        {"\xc3\xa9", 2},
        {"\xe2\x82\xac", 3},
        {"\xf0\x9f\x98\x80", 4},
        {"\xa9", 0},             // a continuation byte starts nothing
        {"\xc3", 0},             // cut short
        {"\xc3\x41", 0},         // not continued
        {"\xc0\xaf", 0},         // overlong
        {"\xed\xa0\x80", 0},     // a surrogate
        {"\xf4\x90\x80\x80", 0}, // past U+10FFFF
        {"\xff", 0},
    };
    for (const auto &[text, length] : rows)
    {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(fio_utf8_sequence_length(text, 0), length);
        // The same sequence after another character.
        EXPECT_EQ(fio_utf8_sequence_length("x" + text, 1), length);
    }
}

TEST(Pathkit, AppendsGoOnlyIntoRegularFiles)
{
    kvtest::TEMP_DIR dir;
    const std::filesystem::path log = dir.path() / "run.log";
    // The first append creates the log, and the second adds to it without truncating.
    ASSERT_TRUE(fio_append_file(FIO_PATH(log), "one\n"));
    ASSERT_TRUE(fio_append_file(FIO_PATH(log), "two\n"));
    EXPECT_EQ(kvtest::read_file(log), "one\ntwo\n");

    const std::filesystem::path target = dir.path() / "target.txt";
    kvtest::write_file(target, "kept");
    std::filesystem::create_symlink(target, dir.path() / "link.log");
    std::filesystem::create_symlink(dir.path() / "nowhere.txt", dir.path() / "dangling.log");
    std::filesystem::create_directories(dir.path() / "folder.log");
    // Nobody reads this FIFO. A blocking open for writing would wait for a reader; ENXIO is what a
    // non-blocking one answers.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.log").c_str(), 0600), 0);
    struct CASE
    {
        const char *name;
        int error;
    };
    // A link as the last part gives ELOOP whether or not its target exists. The checks after the
    // loop confirm that neither target was written or created.
    for (const CASE &c : {CASE{"link.log", ELOOP}, CASE{"dangling.log", ELOOP}, CASE{"folder.log", EISDIR},
                          CASE{"fifo.log", ENXIO}, CASE{"none/run.log", ENOENT}})
    {
        SCOPED_TRACE(c.name);
        int error = 0;
        EXPECT_FALSE(fio_append_file(FIO_PATH(dir.path() / c.name), "x", &error));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(kvtest::read_file(target), "kept");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere.txt"));

    // A link at a folder of the path is followed as the replacing writer
    // follows it: the user's own is, another user's is not.
    std::filesystem::create_directories(dir.path() / "logs");
    std::filesystem::create_symlink("logs", dir.path() / "own");
    ASSERT_TRUE(fio_append_file(FIO_PATH(dir.path() / "own" / "run.log"), "own\n"));
    // Unlike the test that skips as a whole, this one leaves out just the part that needs root and
    // goes on with the rest.
    if (kvtest::can_make_other_users_files())
    {
        std::filesystem::create_symlink("logs", dir.path() / "planted");
        ASSERT_EQ(::lchown((dir.path() / "planted").c_str(), 4343, 4343), 0);
        int error = 0;
        EXPECT_FALSE(fio_append_file(FIO_PATH(dir.path() / "planted" / "run.log"), "planted\n", &error));
        EXPECT_EQ(error, EPERM);
    }
    else
    {
        kvtest::skip_part("an append through another user's link", "a link of another user needs root to make it");
    }
    // Holds on both branches: the refused append must have left no trace in the folder that both
    // links lead to.
    EXPECT_EQ(kvtest::read_file(dir.path() / "logs" / "run.log"), "own\n");

    // A write that does not go in whole answers false.
    {
        // The log already holds 8 bytes and the limit is 10, so at most 2 of the 15 new bytes fit
        // before the system answers EFBIG. What the log holds afterwards is not checked.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(10);
        int error = 0;
        EXPECT_FALSE(fio_append_file(FIO_PATH(log), "three and more\n", &error));
        EXPECT_EQ(error, EFBIG);
    }
}

TEST(Pathkit, FullPathsAreAbsoluteAndSimplified)
{
    kvtest::TEMP_DIR dir;
    const std::string root = dir.path().string();
    EXPECT_EQ(fio_get_unc_full_path(root + "/rules//a/../b.pb.txt"), root + "/rules/b.pb.txt");
    // An empty path stays empty instead of turning into the current folder.
    EXPECT_EQ(fio_get_unc_full_path(""), "");
    const FIO_PATH before = FIO_FILE_SYSTEM::get_current_directory();
    ASSERT_TRUE(FIO_FILE_SYSTEM::change_current_directory(FIO_PATH(root)));
    // The relative path is resolved against the folder current at the time of the call, so the
    // result is kept before switching back and compared afterwards.
    const std::string relative = fio_get_unc_full_path("./x/y.txt");
    ASSERT_TRUE(FIO_FILE_SYSTEM::change_current_directory(before));
    EXPECT_EQ(relative, (std::filesystem::path(root) / "x" / "y.txt").lexically_normal().string());
}

TEST(Pathkit, DotDotIsTakenAsTheSystemTakesIt)
{
    // "ol" is the user's own link to "real/sub": "ol/.." is "real", where
    // the system and every reader go, not the folder holding the link. The
    // writer, the folder maker, the streams and the simplified path all name
    // the file the system names; without a link ".." is dropped by name in
    // the text, and the writer, as the system, finds no folder "missing".
    kvtest::TEMP_DIR dir;
    const std::filesystem::path root = dir.path();
    std::filesystem::create_directories(root / "real" / "sub");
    std::filesystem::create_directories(root / "real" / "outs");
    std::filesystem::create_directories(root / "outs");
    std::filesystem::create_directories(root / "plain");
    std::filesystem::create_symlink(root / "real" / "sub", root / "ol");
    struct ROW
    {
        const char *given;      // below the temporary folder
        const char *simplified; // fio_simplified_path of it
        const char *lands;      // the file the system names; none: it fails
    };
    // In the fourth row "ol/.." is real, and real/sub is a true folder, so "sub/.." can be dropped
    // while "ol/.." has to stay. In the fifth, a second ".." climbs from real to the root, and the
    // file lands in the top "outs". The failing row must come first, since it expects outs/a.txt
    // to be absent and the last two rows create it.
    const ROW rows[] = {
        {"missing/../outs/a.txt", "outs/a.txt", nullptr},
        {"ol/../outs/a.txt", "ol/../outs/a.txt", "real/outs/a.txt"},
        {"ol/./../outs//a.txt", "ol/../outs/a.txt", "real/outs/a.txt"},
        {"ol/../sub/../outs/a.txt", "ol/../outs/a.txt", "real/outs/a.txt"},
        {"ol/../../outs/a.txt", "ol/../../outs/a.txt", "outs/a.txt"},
        {"plain/../outs/a.txt", "outs/a.txt", "outs/a.txt"},
    };
    int round = 0;
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.given);
        const std::string given = (root / r.given).string();
        // Three rows write the same real/outs/a.txt. A different text per round shows that this
        // round's write arrived, not an earlier one.
        const std::string text = "round " + std::to_string(++round) + "\n";
        EXPECT_EQ(fio_simplified_path(root / r.given), root / r.simplified);
        EXPECT_EQ(FIO_PATH(r.given).become_absolute(root.string()).fullpath(), (root / r.simplified).string());
        EXPECT_EQ(fio_get_unc_full_path(given), (root / r.simplified).string());
        if (r.lands == nullptr)
        {
            EXPECT_FALSE(std::ifstream(given).is_open());
            EXPECT_FALSE(fio_write_file_replacing(FIO_PATH(given), text));
            EXPECT_FALSE(std::filesystem::exists(root / "outs" / "a.txt"));
            continue;
        }
        ASSERT_TRUE(fio_write_file_replacing(FIO_PATH(given), text));
        EXPECT_EQ(kvtest::read_file(root / r.lands), text);
        // fio_replacing_target names the file the writer really replaces, with the link and the
        // ".." resolved, whereas the simplified path still holds "ol/..".
        EXPECT_EQ(fio_replacing_target(given), (root / r.lands).string());
        // The system's own reading of the given path, and ours.
        std::ifstream system(given);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(system), {}), text);
        FIO_IFSTREAM ours(given);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ours), {}), text);
    }
    // A folder made, and a file touched, where the system takes the path.
    ASSERT_TRUE(fio_make_folder(FIO_PATH(root / "ol" / ".." / "made")));
    EXPECT_TRUE(std::filesystem::is_directory(root / "real" / "made"));
    // Dropping "ol/.." by name would have made the folder here, beside the link.
    EXPECT_FALSE(std::filesystem::exists(root / "made"));
    ASSERT_TRUE(FIO_FILE_SYSTEM::touch(FIO_PATH(root / "ol" / ".." / "made" / "t")));
    EXPECT_TRUE(std::filesystem::is_regular_file(root / "real" / "made" / "t"));
}
