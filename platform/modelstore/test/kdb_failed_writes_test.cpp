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

// The failed save keeps the system's reason with the file that failed, so
// that its message says why (not only that the store could not write): the
// tests' failed-write set-up at a new state's model file (a full disk) and
// at its header's name (a folder there, which the header's rename cannot
// replace).
TEST(KdbFailedWrites, AFailedSaveKeepsTheSystemsReason)
{
    struct CASE
    {
        kvtest::WRITE_FAILURE_KIND kind;
        const char *file; // the file the save fails at, in the state's folder
    };
    const CASE cases[] = {
        {kvtest::WRITE_FAILURE_KIND::FULL_DISK, "1.a.model"},
        {kvtest::WRITE_FAILURE_KIND::FOLDER, "state.hdr"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(kvtest::FAILED_WRITE::name(c.kind));
        STORE store("older");
        store.path = store.db.block_path("fresh", "final");
        store.put(k_big);
        const fs::path file = store.folder() / c.file;
        std::string reason;
        {
            kvtest::FAILED_WRITE failure(c.kind, file);
            reason = failure.reason();
            EXPECT_FALSE(store.state.save(&store.db.service(), store.path));
        }
        const KDB_WRITE_FAILURE failed = store.state.get_write_failure();
        EXPECT_EQ(failed.error, KDB_ERRC::IO_ERROR);
        EXPECT_EQ(failed.file, file.string());
        EXPECT_EQ(failed.reason, reason);
        EXPECT_EQ(store.state.get_last_error_text(), reason);
        EXPECT_EQ(failed.to_string("unused"), file.string() + ": " + reason);
    }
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

namespace
{
// Every file and folder below a folder, relative to it, sorted; a link is
// listed, never entered.
std::vector<std::string> tree_of(const fs::path &folder)
{
    std::vector<std::string> out;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
        out.push_back(fs::relative(it->path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

// A shared project folder (mode 1777) in which another user planted a link
// on the way to the store: as the database folder before the start, inside
// the store at a save or at a removal, or as an export's folder. The store
// walks each as an output's folder is walked: another user's link is refused
// by name and nothing is written, made or removed where it leads; the user's
// own link is written through.
TEST(KdbFailedWrites, TheStoreFollowsOnlyLinksTheUserOrRootMade)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of other users need root to make them";
    constexpr unsigned OTHER = 4242;
    enum class STEP
    {
        START,   // project/kdb -> elsewhere, before the service starts
        SWAPPED, // the same, put in the database folder's place after it started
        SAVE,    // project/kdb/user -> elsewhere, after it started
        DELETE, // the same, holding the state that a removal would take
        EXPORT, // project/export -> elsewhere
    };
    struct ROW
    {
        const char *name;
        STEP step;
        unsigned link_owner;
    };
    const ROW rows[] = {
        {"another user's link as the database folder", STEP::START, OTHER},
        {"the user's own link as the database folder", STEP::START, 0},
        {"another user's link put in the database folder's place at a save", STEP::SWAPPED, OTHER},
        {"the user's own link put in the database folder's place at a save", STEP::SWAPPED, 0},
        {"another user's link inside the store at a save", STEP::SAVE, OTHER},
        {"the user's own link inside the store at a save", STEP::SAVE, 0},
        {"another user's link inside the store at a removal", STEP::DELETE, OTHER},
        {"another user's link as an export's folder", STEP::EXPORT, OTHER},
        {"the user's own link as an export's folder", STEP::EXPORT, 0},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.name);
        const kvtest::SHARED_PROJECT shared;
        const fs::path &project = shared.project;
        const fs::path &elsewhere = shared.elsewhere;
        const fs::path kdb = project / "kdb";
        kvtest::write_file(elsewhere / "released.sof", "released");
        const auto plant = [&](const fs::path &link) {
            fs::create_symlink(elsewhere, link);
            ASSERT_EQ(::lchown(link.c_str(), r.link_owner, r.link_owner), 0);
        };
        if (r.step == STEP::START)
            plant(kdb);
        std::error_code ec;
        std::string refused;
        std::unique_ptr<KDB_SERVICE> service = kdb_start_service("default", kdb.string(), true, &ec, &refused);
        fs::path link = kdb;
        KDB_BASIC_STATE state;
        auto *model = new KDB_OPAQUE_MODEL("blob");
        model->set_bytes("new");
        state.put_model(model, "a");
        KDB_PATH path;
        if (service)
        {
            service->set_default_library("rev");
            path = service->complete_path(service->get_path("blk"), 3);
            path.set_snapshot("final");
            path.set_iteration("1");
        }
        if (r.step == STEP::DELETE)
        {
            ASSERT_TRUE(state.save(service.get(), path));
            fs::remove(elsewhere / "released.sof");
            fs::rename(kdb / "user", elsewhere);
        }
        if (r.step == STEP::SWAPPED)
        {
            fs::remove_all(kdb);
            plant(kdb);
        }
        if (r.step == STEP::SAVE || r.step == STEP::DELETE)
            plant(link = kdb / "user");
        if (r.step == STEP::EXPORT)
            plant(link = project / "export");
        const std::vector<std::string> before = tree_of(elsewhere);

        bool done = false;
        std::string why;
        switch (r.step)
        {
        case STEP::START:
            why = refused;
            done = service && state.save(service.get(), path);
            break;
        case STEP::SWAPPED:
        case STEP::SAVE:
            done = state.save(service.get(), path);
            why = state.get_last_error_text();
            EXPECT_EQ(state.get_last_error_file(),
                      done ? "" : r.step == STEP::SAVE ? service->state_folder(path) : kdb.string());
            break;
        case STEP::DELETE:
            done = service->delete_state(path);
            break;
        case STEP::EXPORT:
            done = state.export_models(service.get(), path, (project / "export" / "out").string(), false);
            why = state.get_last_error_text();
            break;
        }
        const std::string refusal = "the link \"" + link.string() + "\" belongs to another user (uid 4242)";
        if (r.link_owner == 0)
        {
            EXPECT_TRUE(done);
            EXPECT_NE(tree_of(elsewhere), before) << "written through the user's own link";
        }
        else
        {
            EXPECT_FALSE(done);
            EXPECT_EQ(tree_of(elsewhere), before);
            if (r.step != STEP::DELETE)
            {
                EXPECT_EQ(why, refusal);
            }
        }
        EXPECT_EQ(service == nullptr, r.step == STEP::START && r.link_owner != 0);
    }
}
