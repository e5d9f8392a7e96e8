// Single models added to an exported state's file, and exported files
// packed into one archive.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/kdb_bytes_model.h"
#include "modelstore/kdb_container.h"
#include "modelstore/kdb_restore.h"
#include "modelstore/modelstore.h"

namespace fs = std::filesystem;

namespace
{
using NOTE_MODEL = KDB_BYTES_MODEL<"note">;
class NOTE_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"note">
{
};

// Keeps the container's own order, so callers can check where a member sits as well as whether it
// exists. A failed read is recorded without stopping the test, and the caller then compares
// whatever was read.
std::vector<std::string> member_paths(const std::string &file)
{
    std::vector<KDB_CONTAINER_MEMBER> members;
    std::error_code ec;
    EXPECT_TRUE(kdb_read_container(file, members, ec)) << file;
    std::vector<std::string> paths;
    for (const KDB_CONTAINER_MEMBER &m : members)
        paths.push_back(m.path);
    return paths;
}
} // namespace

TEST(KdbExportModel, ModelsJoinTheStatesFileAndReadBack)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    KDB_SERVICE &service = db.service();
    service.register_model_handler(std::make_unique<NOTE_MODEL_HANDLER>());
    const std::string out = (db.project_folder() / "out").string();
    KDB_PATH path("/user/rev/rev_reports/1.0/none/1/first");
    NOTE_MODEL first;
    first.set_bytes("one");
    std::error_code ec;
    ASSERT_TRUE(kdb_export_model(service, first, path, out, ec)) << ec.message();
    NOTE_MODEL second;
    second.set_bytes("two");
    // Only the second model gets this flag, so the flags read back later tell the two headers
    // apart.
    second.get_header().set_bak(true);
    path.set_model_name("second");
    ASSERT_TRUE(kdb_export_model(service, second, path, out, ec));
    // The same name again replaces its member.
    first.set_bytes("one again");
    path.set_model_name("first");
    ASSERT_TRUE(kdb_export_model(service, first, path, out, ec));
    KDB_PATH state_path = path;
    // Without its model name the path stands for the whole state. The exports above differ only in
    // that name, so they all went into the one file this path leads to.
    state_path.set_model_name("");
    const std::string file = kdb_export_file_path(out, state_path);
    // The header stays in front. After two exports the models stood as first, second; exporting
    // first again drops its old member and adds the new one at the end, which gives second, first.
    EXPECT_EQ(member_paths(file), (std::vector<std::string>{"user/rev/rev_reports/1.0/none/1/state.hdr",
                                                            "user/rev/rev_reports/1.0/none/1/1.second.model",
                                                            "user/rev/rev_reports/1.0/none/1/1.first.model"}));

    // Restored, the state reads with both models and their flags.
    std::unique_ptr<KDB_SERVICE> restored =
        kdb_start_service("r", (db.project_folder() / "restored").string(), true);
    // This is a second service object, so the handler is registered on it too; the cast below
    // expects a NOTE_MODEL from its read_model.
    restored->register_model_handler(std::make_unique<NOTE_MODEL_HANDLER>());
    ASSERT_TRUE(kdb_restore_archive(*restored, file, {}, ec)) << ec.message();
    const std::vector<KDB_MODEL_HEADER> headers = restored->list_model_headers(state_path);
    ASSERT_EQ(headers.size(), 2u);
    // The headers come back in the file's order, so index 0 is second, the one with the flag, and
    // index 1 is first.
    EXPECT_TRUE(headers[0].get_bak());
    EXPECT_FALSE(headers[1].get_bak());
    std::unique_ptr<KDB_MODEL> back(restored->read_model(path));
    // This stops the test on a null or differently typed model, which the static_cast below
    // depends on.
    ASSERT_NE(dynamic_cast<NOTE_MODEL *>(back.get()), nullptr);
    EXPECT_EQ(static_cast<NOTE_MODEL *>(back.get())->get_bytes(), "one again");

    // A path that is not one state's is refused; nothing is written.
    KDB_PATH bad("/user/rev/../1.0/none/1/x");
    EXPECT_FALSE(kdb_export_model(service, first, bad, out, ec));
    EXPECT_EQ(ec, make_error_code(KDB_ERRC::INVALID_PATH));
}

TEST(KdbExportModel, ExportedFilesPackIntoOneArchive)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    const fs::path out = db.project_folder() / "out";
    std::vector<std::string> files;
    for (const char *block : {"a", "b"})
    {
        // The state holds no models, so each exported file carries just its header, and the block
        // name in the path keeps the two member paths distinct.
        KDB_BASIC_STATE state;
        KDB_PATH target(std::string("/_null/_null/") + block + "/1.0/final/1");
        ASSERT_TRUE(state.export_models(&db.service(), target, out.string(), false));
        files.push_back(kdb_export_file_path(out.string(), target));
    }
    // A file listed again counts once.
    files.push_back(files.front());
    const std::string archive = (out / "all.kdb").string();
    std::error_code ec;
    // The list is a, b, a: three names for two files, and the archive ends up with two members.
    ASSERT_TRUE(kdb_merge_containers(archive, files, ec)) << ec.message();
    EXPECT_EQ(member_paths(archive), (std::vector<std::string>{"_null/_null/a/1.0/final/1/state.hdr",
                                                               "_null/_null/b/1.0/final/1/state.hdr"}));
    // Two files holding one member cannot be packed; nothing is written.
    const std::string copy = (out / "copy").string();
    // The copy has another file name but the same member path inside. That is a clash, unlike the
    // repeated file name above, which is merely skipped.
    fs::copy_file(files.front(), copy);
    EXPECT_FALSE(kdb_merge_containers((out / "clash.kdb").string(), {files.front(), copy}, ec));
    EXPECT_FALSE(fs::exists(out / "clash.kdb"));
    // An input that does not exist fails the merge as a whole.
    EXPECT_FALSE(kdb_merge_containers((out / "none.kdb").string(), {(out / "missing").string()}, ec));
}
