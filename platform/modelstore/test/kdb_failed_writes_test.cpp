// Every writer of the store writes a file whole or not at all: a write that
// fails (a full disk) answers false, the older file stays as it was and no
// temporary file is left; a link planted at a name a writer once used as its
// temporary name is never written through.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/kdb_bytes_model.h"
#include "modelstore/kdb_container.h"
#include "modelstore/kdb_directory_model.h"
#include "modelstore/kdb_read_only.h"
#include "modelstore/modelstore.h"
#include "pathkit/pathkit.h"

namespace fs = std::filesystem;

namespace
{
using BLOB_MODEL = KDB_BYTES_MODEL<"blob">;
class BLOB_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"blob">
{
};

// A stored state of one blob model, "a".
struct STORE
{
    explicit STORE(const std::string &bytes)
    {
        db.service().register_model_handler(std::make_unique<BLOB_MODEL_HANDLER>());
        path = db.block_path("blk", "final");
        put(bytes);
        EXPECT_TRUE(state.save(&db.service(), path));
    }
    void put(const std::string &bytes)
    {
        auto *model = new BLOB_MODEL();
        model->set_bytes(bytes);
        state.put_model(model, "a");
    }
    std::string stored_a()
    {
        KDB_BASIC_STATE back;
        if (!back.load(&db.service(), path))
            return "<no state>";
        auto *blob = kdb_model_cast_to<BLOB_MODEL>(back.get_model("a"));
        return blob != nullptr ? blob->get_bytes() : "<no model>";
    }
    fs::path folder() const { return db.service().state_folder(path); }
    kvfixtures::TEMP_PROJECT_DB db{"rev"};
    KDB_PATH path;
    KDB_BASIC_STATE state;
};

bool has_temporary_file(const fs::path &folder)
{
    for (const std::string &name : kvtest::folder_entries(folder))
        if (name.find("tmp") != std::string::npos)
            return true;
    return false;
}

const std::string k_big(64 * 1024, 'n');
} // namespace

// Each writer with a full disk: false, the older file as it was.
TEST(KdbFailedWrites, AFailedWriteLeavesTheOlderFile)
{
    struct CASE
    {
        const char *what;
        // Makes the older file and answers its path.
        std::function<fs::path(const fs::path &)> older;
        // Writes the new one.
        std::function<bool(const fs::path &)> write;
    };
    const CASE cases[] = {
        {"partition database file",
         [](const fs::path &dir) {
             const fs::path file = dir / "blk.kdbx";
             std::error_code ec;
             EXPECT_TRUE(kdb_write_container(file.string(), {{"a", "older"}}, ec));
             return file;
         },
         [](const fs::path &file) {
             std::error_code ec;
             return kdb_write_container(file.string(), {{"a", k_big}}, ec);
         }},
        {"directory model's file",
         [](const fs::path &dir) {
             kvtest::write_file(dir / "out" / "x.sdc", "older");
             return dir / "out" / "x.sdc";
         },
         [](const fs::path &file) {
             KDB_DIRECTORY_MODEL model;
             model.add_entry({"x.sdc", false, k_big});
             return model.write_to_folder(FIO_PATH(file.parent_path()));
         }},
        {"model file of a handler",
         [](const fs::path &dir) {
             kvtest::write_file(dir / "a.blob", "older");
             return dir / "a.blob";
         },
         [](const fs::path &file) {
             BLOB_MODEL model;
             model.set_bytes(k_big);
             return BLOB_MODEL_HANDLER().write_model_to_file(&model, KDB_FILE(file.string()), false);
         }},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        kvtest::TEMP_DIR dir;
        const fs::path file = c.older(dir.path());
        const std::string older = kvtest::read_file(file);
        const std::vector<std::string> before = kvtest::folder_entries(file.parent_path());
        {
            kvtest::SCOPED_FILE_SIZE_LIMIT limit(4096);
            EXPECT_FALSE(c.write(file));
        }
        EXPECT_EQ(kvtest::read_file(file), older);
        EXPECT_EQ(kvtest::folder_entries(file.parent_path()), before);
        EXPECT_TRUE(c.write(file));
        EXPECT_NE(kvtest::read_file(file), older);
    }
}

// The durable save with a full disk: false, the error names the model file
// it could not write, and the stored state is the one before.
TEST(KdbFailedWrites, AFailedSaveNamesItsFileAndKeepsTheStoredState)
{
    STORE store("older");
    const std::vector<std::string> before = kvtest::folder_entries(store.folder());
    store.put(k_big);
    {
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(4096);
        EXPECT_FALSE(store.state.save(&store.db.service(), store.path));
    }
    EXPECT_EQ(store.state.get_last_error(), KDB_ERRC::IO_ERROR);
    const fs::path failed = store.state.get_last_error_file();
    EXPECT_EQ(failed.parent_path(), store.folder());
    EXPECT_EQ(failed.filename().string().rfind("2.a.", 0), 0u) << failed << ": the next generation's file of a";
    EXPECT_EQ(kvtest::folder_entries(store.folder()), before);
    EXPECT_EQ(store.stored_a(), "older");
    EXPECT_TRUE(store.state.save(&store.db.service(), store.path));
    EXPECT_EQ(store.state.get_last_error_file(), "");
    EXPECT_EQ(store.stored_a(), k_big);
}

// Links planted at the names the save, the export, the partition database
// file and the read-only mark once wrote through (fixed names made from the
// process id): their targets are untouched.
TEST(KdbFailedWrites, ALinkAtAFormerTemporaryNameIsNeverWrittenThrough)
{
    STORE store("older");
    kvtest::TEMP_DIR outside;
    const fs::path target = outside.path() / "precious";
    kvtest::write_file(target, "precious");
    const std::string pid = std::to_string(::getpid());
    std::string model_file;
    for (const std::string &name : kvtest::folder_entries(store.folder()))
        if (name.rfind("1.a.", 0) == 0)
            model_file = name;
    ASSERT_FALSE(model_file.empty());
    const std::string next_model = "2" + model_file.substr(1);
    for (const std::string &name : {next_model + ".kdbtmp" + pid, std::string("state.hdr.kdbtmp") + pid})
        fs::create_symlink(target, store.folder() / name);
    store.put("newer");
    EXPECT_TRUE(store.state.save(&store.db.service(), store.path));
    EXPECT_EQ(store.stored_a(), "newer");

    const fs::path exported = outside.path() / "export";
    const fs::path export_file = kdb_export_file_path(exported.string(), store.path);
    fs::create_directories(fs::path(export_file).parent_path());
    // The export's scratch file, and the partition database file's own
    // temporary name.
    for (const std::string &suffix : {".kdbtmp" + pid + ".model", ".kdbtmp" + pid})
        fs::create_symlink(target, export_file.string() + suffix);
    EXPECT_TRUE(store.state.export_models(&store.db.service(), store.path, exported.string(), false));
    EXPECT_TRUE(fs::is_regular_file(export_file));

    // The read-only mark.
    const fs::path mark = store.folder() / KDB_READ_ONLY_MARK_FILE;
    fs::create_symlink(target, mark);
    EXPECT_TRUE(kdb_set_read_only(store.db.service(), store.path, true));
    EXPECT_FALSE(fs::is_symlink(mark)) << "the mark is a file of its own";

    EXPECT_EQ(kvtest::read_file(target), "precious");
    EXPECT_FALSE(has_temporary_file(store.folder()));
}
