/*
 * Checks that a constraints store survives being saved as an archive file within a database state,
 * and how its model handler reports files it cannot read or write. The first test takes the whole
 * path: the service creates the model, a state saves it, and a second state loads it back. The
 * other two call the handler directly on a file in a temporary folder. Errors are read from the
 * recorded messages, so these are cleared before a step whose exact output is compared.
 */
#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "khd_constraints_model.h"
#include "instancetree/instancetree.h"
#include "khd_root_fixture.h"
#include "kvtest.h"

namespace fs = std::filesystem;

namespace
{
// Files of a folder by name.
std::vector<std::string> files_in(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is iterated in no fixed order; sorting lets the tests name files by index.
    std::sort(names.begin(), names.end());
    return names;
}

// Drops the stored sizes and checksums from a state's header, as a header of
// the earlier form has none, so that a damaged model file reaches its handler.
void drop_checksums(const fs::path &header)
{
    std::istringstream in(kvtest::read_file(header));
    std::string out;
    for (std::string line; std::getline(in, line);)
    {
        // Matches only at the start of the line, so other header lines are copied unchanged.
        if (line.rfind("model ", 0) == 0)
        {
            std::istringstream words(line);
            std::string word;
            // The stream already holds its own copy of the text, so the line can be emptied and
            // rebuilt from it.
            line.clear();
            // Keeps at most six words: "model a b c d e 120 ff" becomes "model a b c d e". A
            // shorter line keeps all its words.
            for (int i = 0; i < 6 && words >> word; ++i)
                line += (i == 0 ? "" : " ") + word;
        }
        out += line + "\n";
    }
    kvtest::write_file(header, out);
}

// Snapshot and iteration are fixed here, so that saving, loading and looking into the folder all
// use the same place.
KDB_PATH state_path(KDB_SERVICE &service)
{
    KDB_PATH path = service.get_path("top");
    path.set_snapshot("final");
    path.set_iteration("1");
    return path;
}
} // namespace

TEST(KhdConstraintsModel, SavedThroughTheRootsServiceAndLoadedBack)
{
    KHD_OPEN_PROJECT project;
    project.notify_open();
    KDB_SERVICE *service = KHD_ROOT::get().get_kdb_service();
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(service->model_type_has_registered_handler("constraints"));
    EXPECT_EQ(service->get_handler_dependencies("constraints"),
              std::vector<std::string>{HDB_MODEL::s_model_type_string});
    EXPECT_EQ(service->get_handler("constraints")->get_type_extension(), "cdb");

    const KDB_PATH path = state_path(*service);
    {
        KDB_BASIC_STATE state;
        std::unique_ptr<KDB_MODEL> made(service->create_model(path, "constraints"));
        auto *model = dynamic_cast<KHD_CONSTRAINTS_MODEL *>(made.get());
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->get_type(), "constraints");
        // A new model has no store. One must be set before saving, because the handler refuses to
        // write a model without it.
        EXPECT_EQ(model->get_db(), nullptr);
        auto *db = new CDB_CONSTRAINTS_DB();
        db->add_clock("sys", 10.0, "clk_in");
        db->add_clock("fast", 2.5);
        model->set_db(db);
        // The pointer gives the model up to the state here, so "model" and "db" are not used
        // through it again.
        state.put_model(made.release());
        ASSERT_TRUE(state.save(service, path)) << state.get_last_error().message();
    }
    // One archive file under the state's own name for it, nothing else.
    const std::vector<std::string> files = files_in(service->state_folder(path));
    // The archive and the header. In sorted order the archive comes first, which the uses of
    // files[0] below rely on.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files[0].ends_with(".constraints.cdb")) << files[0];
    EXPECT_EQ(files[1], "state.hdr");

    // A second state, filled after the saving one has gone out of scope, so what it holds was read
    // back from the folder.
    KDB_BASIC_STATE loaded;
    ASSERT_TRUE(loaded.load(service, path));
    auto *model = dynamic_cast<KHD_CONSTRAINTS_MODEL *>(loaded.get_model("constraints"));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->get_db(), nullptr);
    ASSERT_EQ(model->get_db()->get_clocks().size(), 2u);
    EXPECT_EQ(model->get_db()->find_clock("sys")->target, "clk_in");
    EXPECT_EQ(model->get_db()->find_clock("fast")->period_ns, 2.5);
    // Only the last extension is removed, so for an archive "x.constraints.cdb" the logged name
    // ends in "x.constraints".
    EXPECT_TRUE(kvtest::has_debug_line(
        "KHD", "KDB_PDB_MODEL_HANDLER: reading from " +
                   (fs::path(service->state_folder(path)) / files[0]).replace_extension().string()));

    // A damaged archive: the store gets nothing and the archive's error is posted.
    const fs::path archive = fs::path(service->state_folder(path)) / files[0];
    // A valid first line with nothing behind it, so reading fails at the first missing entry.
    kvtest::write_file(archive, "PDBSEG 1 cdb 1\n");
    drop_checksums(fs::path(service->state_folder(path)) / "state.hdr");
    msg_clear_recorded();
    // A single model is read by the state's path with the model's name added; the state's path
    // alone names no model.
    KDB_PATH model_path = path;
    model_path.set_model_name("constraints");
    std::error_code ec;
    EXPECT_EQ(service->read_model(model_path, &ec), nullptr);
    EXPECT_TRUE(ec);
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{"Error (24102): Archive file \"" + archive.string() +
                                                               "\" is corrupt: truncated"});
}

TEST(KhdConstraintsModel, CorruptOrMissingArchiveAnswersNullWithThePostedError)
{
    kvtest::TEMP_DIR dir;
    std::unique_ptr<KDB_MODEL_HANDLER> handler = khd_new_constraints_model_handler();
    const KDB_PATH path("/user/top/top/1.0/final/1/constraints");
    const fs::path file = dir.path() / "1.constraints.cdb";

    // A missing file and a damaged one both answer null; only the damaged one posts an error.
    msg_clear_recorded();
    EXPECT_EQ(handler->read_model_from_file(path, KDB_FILE(file.string())), nullptr);
    EXPECT_TRUE(kvtest::posted_lines().empty()); // no file: nothing to read

    // The entry announces 40 bytes but just the 9 of "clocks 1" and its newline follow, so the
    // file counts as truncated.
    kvtest::write_file(file, "PDBSEG 1 cdb 1\nptr CDB_CONSTRAINTS_DB 40\nclocks 1\n");
    EXPECT_EQ(handler->read_model_from_file(path, KDB_FILE(file.string())), nullptr);
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{"Error (24102): Archive file \"" + file.string() + "\" is corrupt: truncated"});

    msg_clear_recorded();
    // Here the length is right, 9 bytes for the first line and 2 for "x" with its newline, which
    // makes 11. The reader therefore gets as far as the contents, and fails on a clock line it
    // cannot parse.
    kvtest::write_file(file, "PDBSEG 1 cdb 1\nptr CDB_CONSTRAINTS_DB 11\nclocks 1\nx\n\n");
    EXPECT_EQ(handler->read_model_from_file(path, KDB_FILE(file.string())), nullptr);
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{"Error (24102): Archive file \"" + file.string() +
                                                               "\" is corrupt: bad contents of ptr"});
}

TEST(KhdConstraintsModel, WritingNeedsADatabaseAndAUsableFolder)
{
    kvtest::TEMP_DIR dir;
    std::unique_ptr<KDB_MODEL_HANDLER> handler = khd_new_constraints_model_handler();
    const KDB_PATH path("/user/top/top/1.0/final/1/constraints");
    std::unique_ptr<KDB_MODEL> model(handler->create_new_model(path));
    const fs::path file = dir.path() / "c.cdb";

    // A null model and a model without a store are both refused before the file is opened, so no
    // empty file is left behind.
    EXPECT_FALSE(handler->write_model_to_file(nullptr, KDB_FILE(file.string()), false));
    EXPECT_FALSE(handler->write_model_to_file(model.get(), KDB_FILE(file.string()), false));
    EXPECT_FALSE(fs::exists(file));

    static_cast<KHD_CONSTRAINTS_MODEL *>(model.get())->set_db(new CDB_CONSTRAINTS_DB());
    ASSERT_TRUE(handler->write_model_to_file(model.get(), KDB_FILE(file.string()), false));
    // An empty store is still a valid archive: "clocks 0" with its newline is the 9 bytes
    // announced, and one more newline closes the entry.
    EXPECT_EQ(kvtest::read_file(file), "PDBSEG 1 cdb 1\nptr CDB_CONSTRAINTS_DB 9\nclocks 0\n\n");

    msg_clear_recorded();
    // The parent folder does not exist and the writer does not create it. The posted error names
    // the archive without its extension.
    const fs::path nowhere = dir.path() / "missing" / "c.cdb";
    EXPECT_FALSE(handler->write_model_to_file(model.get(), KDB_FILE(nowhere.string()), false));
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{"Error (24101): Cannot open archive file \"" +
                                       (dir.path() / "missing" / "c").string() + "\""});
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "An error occurred while writing the database."));
}
