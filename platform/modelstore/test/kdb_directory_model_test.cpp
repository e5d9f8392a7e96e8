// The directory model: a folder's files through the store and back out.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/kdb_directory_model.h"
#include "pathkit/pathkit.h"

namespace
{
namespace fs = std::filesystem;
using ENTRIES = std::vector<KDB_DIRECTORY_MODEL::ENTRY>;

// Takes a folder with nested files, an empty folder and a symbolic link through a save and a load,
// then writes it out again. The model is first set over a folder and later holds entries read from
// the store.
TEST(KdbDirectoryModel, AFoldersFilesThroughTheStoreAndBackOut)
{
    kvtest::TEMP_DIR tmp;
    const fs::path staging = tmp.path() / "staging";
    kvtest::write_file(staging / "_korvane/project_information.xml", "<xml/>");
    kvtest::write_file(staging / "_user/doc/read me.txt", "notes\n");
    fs::create_directories(staging / "_user/empty");
    kvtest::write_file(tmp.path() / "secret.txt", "secret");
    // The link points to a file that exists, so a reader that followed it would bring "secret"
    // into the entries.
    ASSERT_EQ(::symlink((tmp.path() / "secret.txt").c_str(), (staging / "_user/link").c_str()), 0);

    kvfixtures::TEMP_PROJECT_DB db("rev");
    db.service().register_model_handler(std::make_unique<KDB_DIRECTORY_MODEL_HANDLER>());
    const KDB_PATH path = db.block_path("blk", "final");
    {
        // The state and its model end with this block, before the staging folder is removed.
        KDB_BASIC_STATE state;
        auto *model = new KDB_DIRECTORY_MODEL();
        model->set_fio_path(FIO_PATH(staging));
        state.put_model(model, "metadata");
        ASSERT_TRUE(state.save(&db.service(), path)) << state.get_last_error().message();
    }
    // The staging folder may go: the store holds the files.
    fs::remove_all(staging);
    KDB_BASIC_STATE loaded;
    ASSERT_TRUE(loaded.load(&db.service(), path));
    auto *back = kdb_model_cast_to<KDB_DIRECTORY_MODEL>(loaded.get_model("metadata"));
    ASSERT_NE(back, nullptr);
    // Paths are relative to the folder and sorted, which puts each folder before what lies in it.
    // Folders are entries of their own with empty contents, or "_user/empty" would be lost.
    const ENTRIES expected{{"_korvane", true, ""},
                           {"_korvane/project_information.xml", false, "<xml/>"},
                           {"_user", true, ""},
                           {"_user/doc", true, ""},
                           {"_user/doc/read me.txt", false, "notes\n"},
                           {"_user/empty", true, ""}};
    EXPECT_EQ(back->get_entries(), expected) << "the link is not kept";

    const fs::path out = tmp.path() / "out";
    ASSERT_TRUE(back->write_to_folder(FIO_PATH(out)));
    EXPECT_EQ(kvtest::read_file(out / "_user/doc/read me.txt"), "notes\n");
    EXPECT_TRUE(fs::is_directory(out / "_user/empty"));

    // Nothing is written through a link on the way.
    fs::remove_all(out / "_user/doc");
    fs::create_directories(tmp.path() / "elsewhere");
    // A folder the model expects is now a link to another place. The write has to fail, and the
    // empty target shows that "read me.txt" did not slip through before the failure.
    fs::create_symlink(tmp.path() / "elsewhere", out / "_user/doc");
    EXPECT_FALSE(back->write_to_folder(FIO_PATH(out)));
    EXPECT_TRUE(fs::is_empty(tmp.path() / "elsewhere"));
}

// The folder's files are outside files: one beyond the bound fails the read
// at once, unread; FIFOs and devices are not part of the model.
TEST(KdbDirectoryModel, AFileBeyondTheBoundFailsTheFolderUnread)
{
    kvtest::TEMP_DIR tmp;
    kvtest::write_file(tmp.path() / "a.sdc", "kept");
    // Opening a FIFO that has no writer would normally block, so a reader that did not sort it out
    // by kind could hang here.
    ASSERT_EQ(::mkfifo((tmp.path() / "pipe").c_str(), 0600), 0);
    KDB_DIRECTORY_MODEL model;
    model.set_fio_path(FIO_PATH(tmp.path()));
    EXPECT_EQ(model.get_entries(), (ENTRIES{{"a.sdc", false, "kept"}}));
    kvtest::write_file(tmp.path() / "big.sdc", "");
    // Resizing gives the file a length of 1 GiB and one byte without writing that much data.
    fs::resize_file(tmp.path() / "big.sdc", (uintmax_t{1} << 30) + 1);
    // The counter starts after the files are made, so it covers the second listing only.
    const kvtest::PROCESS_READS reads;
    // The same model lists the folder anew on this call and so meets the big file. The small file
    // is dropped too: the result is empty, not partial.
    EXPECT_EQ(model.get_entries(), ENTRIES());
    // The big file was not read: a read of it would show a GiB.
    EXPECT_LT(reads.bytes(), 64u << 10);
}

TEST(KdbDirectoryModel, StoredFormRefusesPathsOutsideItsFolderAndKeepsOlderForms)
{
    KDB_DIRECTORY_MODEL model;
    ASSERT_TRUE(model.add_entry({"a", true, ""}));
    ASSERT_TRUE(model.add_entry({"a/b.txt", false, "x\ny"}));
    EXPECT_FALSE(model.add_entry({"a/b.txt", false, "again"}));
    std::string bytes;
    ASSERT_TRUE(model.write_bytes(bytes));
    // After the first line, which ends in the number of entries, each entry gives its kind, path
    // length and contents length. Path and contents then follow without a gap: 7 and 3 cut
    // "a/b.txtx\ny" into "a/b.txt" and "x\ny". Because lengths decide, a newline in the contents
    // needs no escape.
    EXPECT_EQ(bytes, "directory 1 2\nd 1 0\na\nf 7 3\na/b.txtx\ny\n");
    KDB_DIRECTORY_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    EXPECT_TRUE(kdb_directory_models_equal(model, back));

    for (const std::string path : {"../x", "/abs", "a/./b", "a//b", "", "a/.."})
    {
        EXPECT_FALSE(model.add_entry({path, false, "x"})) << path;
        // The text is built by hand because the model would not accept the entry. For "../x" it
        // holds "f 4 1" and then "../xx", correct in all its lengths, so only the path can be the
        // reason for the refusal.
        const std::string stored = "directory 1 1\nf " + std::to_string(path.size()) + " 1\n" + path + "x\n";
        EXPECT_FALSE(back.read_bytes(stored)) << path;
    }
    EXPECT_FALSE(back.read_bytes("directory 1 1\nd 1 1\nax\n")) << "a folder has no contents";
    EXPECT_FALSE(back.read_bytes(bytes + "more")) << "nothing after the last entry";
    EXPECT_TRUE(kdb_directory_models_equal(model, back)) << "a refused text changes nothing";

    // Bytes of an older form are kept and written back as they were.
    ASSERT_TRUE(back.read_bytes("files"));
    // Such bytes give no entries, so a caller cannot tell them from an empty folder by the entries
    // alone.
    EXPECT_TRUE(back.get_entries().empty());
    ASSERT_TRUE(back.write_bytes(bytes));
    EXPECT_EQ(bytes, "files");

    // Over a folder that is not there, the model cannot be written.
    KDB_DIRECTORY_MODEL over;
    over.set_fio_path(FIO_PATH("/no/such/folder"));
    // The failure keeps a missing folder from being stored as an empty one.
    EXPECT_FALSE(over.write_bytes(bytes));
}
} // namespace

// A model set over a folder answers with that folder. A model that only holds entries writes them
// to a folder it owns, and that folder lives as long as the model.
TEST(KdbDirectoryModel, GivesItsFolderOrOneOfItsOwnThatGoesWithIt)
{
    kvtest::TEMP_DIR tmp;
    KDB_DIRECTORY_MODEL over;
    over.set_fio_path(FIO_PATH(tmp.path()));
    EXPECT_EQ(over.get_fio_path().fullpath(), tmp.str());

    // The path is kept outside the block so that it can be checked after the model is gone.
    fs::path own;
    {
        KDB_DIRECTORY_MODEL held;
        ASSERT_TRUE(held.add_entry({"a.txt", false, "one"}));
        ASSERT_TRUE(held.add_entry({"sub", true, ""}));
        own = held.get_fio_path().std_path();
        ASSERT_FALSE(own.empty());
        // A second call must give the same folder, since callers may still be using the first
        // answer.
        EXPECT_EQ(held.get_fio_path().std_path(), own) << "written once";
        EXPECT_EQ(kvtest::read_file(own / "a.txt"), "one");
        EXPECT_TRUE(fs::is_directory(own / "sub"));
    }
    EXPECT_FALSE(fs::exists(own));
}
