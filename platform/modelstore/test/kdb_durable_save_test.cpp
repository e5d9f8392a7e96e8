/*
 * Saves a new state over an old one and checks what is on disk when the save is killed at each
 * step, when files are damaged, when the state is marked read-only and when temporary files are
 * left behind. Most checks go through a fresh service on the same folder, so they see the stored
 * files and not the memory of the service that wrote them. The kill test first counts the steps of
 * a complete save and then repeats the save once per step, each time on a new database.
 */
#include <algorithm>
#include <filesystem>
#include <chrono>
#include <map>
#include <optional>
#include <sstream>

#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/kdb_bytes_model.h"
#include "modelstore/kdb_read_only.h"
#include "modelstore/modelstore.h"

namespace fs = std::filesystem;

namespace
{
using BLOB_MODEL = KDB_BYTES_MODEL<"blob">;
class BLOB_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"blob">
{
};

using CONTENT = std::map<std::string, std::string>;

// Replaces whatever the state held: without the clear, model "c" of the old content would be saved
// along with the new.
void fill(KDB_BASIC_STATE &state, const CONTENT &content)
{
    state.clear();
    for (const auto &[name, bytes] : content)
    {
        auto *model = new BLOB_MODEL();
        model->set_bytes(bytes);
        state.put_model(model, name);
    }
}

// The stored content at the path as a fresh service of the folder reads it;
// nullopt when it does not load.
std::optional<CONTENT> stored(const fs::path &folder, const KDB_PATH &path, std::error_code *error = nullptr)
{
    // A new service has no earlier reads to answer from, and it needs the handler of its own for
    // the casts below to succeed.
    KDB_SERVICE service("check", folder.string(), false);
    service.register_model_handler(std::make_unique<BLOB_MODEL_HANDLER>());
    KDB_BASIC_STATE state;
    if (!state.load(&service, path))
    {
        if (error != nullptr)
            *error = state.get_last_error();
        return std::nullopt;
    }
    CONTENT out;
    for (const std::string &name : state.get_model_names())
    {
        auto *blob = kdb_model_cast_to<BLOB_MODEL>(state.get_model(name));
        // A model of another type is reported as text, so the comparison fails with a readable
        // value.
        out[name] = blob != nullptr ? blob->get_bytes() : "<not a blob>";
    }
    return out;
}

std::vector<std::string> files_in(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, and the callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

const CONTENT OLD_CONTENT = {{"a", "old a"}, {"b", "old b"}, {"c", "old c"}};
// Against the old content, "a" grows, "b" becomes empty, "c" disappears and "d" is new, so one
// save covers each kind of change. The number of models stays at three.
const CONTENT NEW_CONTENT = {{"a", "new a, longer than before"}, {"b", ""}, {"d", "new d"}};

// A database whose stored state holds the old content, while the state in memory already holds the
// new. One more save at the same path is therefore the step from old to new that the tests look
// at.
struct STORE
{
    STORE()
    {
        db.service().register_model_handler(std::make_unique<BLOB_MODEL_HANDLER>());
        path = db.block_path("blk", "final");
        fill(state, OLD_CONTENT);
        EXPECT_TRUE(state.save(&db.service(), path)) << state.get_last_error().message();
        fill(state, NEW_CONTENT);
    }
    kvfixtures::TEMP_PROJECT_DB db{"rev"};
    KDB_PATH path;
    // Declared after the database, so it is destroyed before it.
    KDB_BASIC_STATE state;
};
} // namespace

TEST(KdbDurableSave, AKillAtAnyStepLeavesTheOldOrTheNewStateWhole)
{
    int steps = 0;
    {
        STORE store;
        ASSERT_TRUE(store.state.save(&store.db.service(), store.path));
        // The count belongs to the save just done and has to be read before another save runs.
        steps = kdb_get_last_save_step_count();
        EXPECT_EQ(stored(store.db.db_folder(), store.path), NEW_CONTENT);
    }
    // Three models of three steps, the folder sync, four header steps and the
    // removal of the three old files.
    ASSERT_EQ(steps, 3 * 3 + 1 + 4 + 3);

    int old_seen = 0;
    int new_seen = 0;
    for (int k = 1; k <= steps; ++k)
    {
        SCOPED_TRACE("killed at step " + std::to_string(k));
        // Each round needs its own store, because the save at the end of a round leaves the new
        // content. The kill step is set only in the child process, so the parent's later save runs
        // through, while both processes work on the same folder.
        STORE store;
        // The child ends inside the save; a save that ran to its end would
        // exit with 1.
        EXPECT_EXIT(
            {
                kdb_set_save_kill_step(k);
                store.state.save(&store.db.service(), store.path);
                std::_Exit(1);
            },
            testing::ExitedWithCode(0), "");
        const std::optional<CONTENT> after = stored(store.db.db_folder(), store.path);
        ASSERT_TRUE(after.has_value());
        // A mixture, such as the new "a" beside the old "c", equals neither and fails.
        ASSERT_TRUE(*after == OLD_CONTENT || *after == NEW_CONTENT) << testing::PrintToString(*after);
        (*after == OLD_CONTENT ? old_seen : new_seen) += 1;

        // The next save clears what the killed one left.
        ASSERT_TRUE(store.state.save(&store.db.service(), store.path));
        EXPECT_EQ(stored(store.db.db_folder(), store.path), NEW_CONTENT);
        const std::vector<std::string> files = files_in(store.db.service().state_folder(store.path));
        // The header and three model files remain; a leftover temporary file or an old model file
        // would raise the count.
        EXPECT_EQ(files.size(), 4u) << testing::PrintToString(files);
    }
    // Up to the rename of the header the old state stands, from then the new.
    EXPECT_EQ(old_seen, 3 * 3 + 1 + 2 + 1);
    EXPECT_EQ(new_seen, steps - old_seen);
}

TEST(KdbDurableSave, AFlippedBitOrAWrongSizeFailsTheLoadAndChangesNothing)
{
    STORE store;
    const fs::path folder = store.db.service().state_folder(store.path);
    const fs::path header = folder / "state.hdr";
    const std::string good_header = kvtest::read_file(header);
    fs::path file_a;
    // The file name also holds parts the store chooses, so the file is found by the model name
    // between two dots.
    for (const std::string &name : files_in(folder))
        if (name.find(".a.") != std::string::npos)
            file_a = folder / name;
    ASSERT_FALSE(file_a.empty());
    const std::string good_a = kvtest::read_file(file_a);
    // The blanks on both sides make the match a whole field, so 21 is not found inside 210.
    const std::string recorded = " " + std::to_string(good_a.size()) + " ";
    ASSERT_NE(good_header.find(recorded), std::string::npos) << good_header;

    // The flipped bit leaves the size correct, so only the checksum can reveal it. The next two
    // change the length of the file, and the last two keep the file intact and spoil the size or
    // the checksum in the header.
    struct CASE
    {
        const char *what;
        std::string file;
        std::string header;
    } cases[] = {
        {"flipped bit", std::string(good_a).replace(good_a.size() - 1, 1, 1, char(good_a.back() ^ 0x01)), good_header},
        {"longer file", good_a + "x", good_header},
        {"shorter file", good_a.substr(0, good_a.size() - 1), good_header},
        {"wrong recorded size", good_a,
         std::string(good_header).replace(good_header.find(recorded), recorded.size(),
                                          " " + std::to_string(good_a.size() + 1) + " ")},
        {"checksum not a number", good_a,
         std::string(good_header).replace(good_header.find(recorded), recorded.size(), recorded + "x")},
    };
    for (const CASE &c : cases)
    {
        // Both files are written in every round, which also undoes the damage of the round before.
        kvtest::write_file(file_a, c.file);
        kvtest::write_file(header, c.header);
        KDB_BASIC_STATE target;
        // A model that is already in the state shows whether a failed load clears or replaces
        // anything.
        target.put_model(new BLOB_MODEL(), "kept");
        EXPECT_FALSE(target.load(&store.db.service(), store.path)) << c.what;
        EXPECT_EQ(target.get_last_error(), KDB_ERRC::CORRUPT) << c.what;
        EXPECT_EQ(target.get_last_error().category().name(), std::string("kdb")) << c.what;
        EXPECT_EQ(target.get_model_names(), std::vector<std::string>{"kept"}) << c.what;
        // Reading the one model directly must refuse the damage as well, not just loading the
        // state.
        EXPECT_EQ(store.db.service().read_model(KDB_PATH(store.path.to_string() + "/a")), nullptr) << c.what;
    }

    // A header of the earlier form, without sizes and checksums, still loads.
    kvtest::write_file(file_a, good_a);
    std::string plain;
    std::istringstream in(good_header);
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("model ", 0) == 0)
            line = line.substr(0, line.rfind(' ', line.rfind(' ') - 1));
        plain += line + "\n";
    }
    kvtest::write_file(header, plain);
    EXPECT_EQ(stored(store.db.db_folder(), store.path), OLD_CONTENT);
}

// The mark must hold for every way to change the state: a save, a single model written or deleted,
// and the state deleted by itself or with its snapshot.
TEST(KdbDurableSave, AReadOnlyStateRefusesEveryChange)
{
    STORE store;
    KDB_SERVICE &svc = store.db.service();
    const fs::path folder = svc.state_folder(store.path);
    ASSERT_TRUE(kdb_set_read_only(svc, store.path, true));
    EXPECT_TRUE(svc.is_state_read_only(store.path));
    // Names and header are recorded after the mark is set, so the later comparison does not depend
    // on where the mark is kept.
    const std::vector<std::string> files = files_in(folder);
    const std::string header = kvtest::read_file(folder / "state.hdr");

    EXPECT_FALSE(store.state.save(&svc, store.path));
    EXPECT_EQ(store.state.get_last_error(), KDB_ERRC::READ_ONLY);
    BLOB_MODEL extra;
    extra.set_bytes("extra");
    std::error_code ec;
    EXPECT_FALSE(svc.write_model(extra, KDB_PATH(store.path.to_string() + "/a"), &ec));
    EXPECT_EQ(ec, KDB_ERRC::READ_ONLY);
    EXPECT_FALSE(svc.delete_model(KDB_PATH(store.path.to_string() + "/b")));
    EXPECT_FALSE(svc.delete_state(store.path));
    KDB_PATH whole_snapshot = store.path;
    // An empty iteration stands for the whole snapshot. Deleting it would take the marked
    // iteration along, so it is refused too.
    whole_snapshot.set_iteration("");
    EXPECT_FALSE(svc.delete_state(whole_snapshot));

    EXPECT_EQ(files_in(folder), files);
    EXPECT_EQ(kvtest::read_file(folder / "state.hdr"), header);
    EXPECT_EQ(stored(store.db.db_folder(), store.path), OLD_CONTENT);
    // Another iteration of the snapshot is not marked.
    KDB_PATH next = store.path;
    // The refused save left the state in memory usable, and it can go to iteration 2 at once.
    next.set_iteration("2");
    EXPECT_TRUE(store.state.save(&svc, next));

    // Withdrawn, the state takes changes again.
    ASSERT_TRUE(kdb_set_read_only(svc, store.path, false));
    EXPECT_TRUE(store.state.save(&svc, store.path));
    EXPECT_EQ(stored(store.db.db_folder(), store.path), NEW_CONTENT);
    EXPECT_TRUE(svc.delete_state(whole_snapshot));
}

// The first part judges names alone, the second runs the removal on real folders, where age, place
// and a header beside the file count as well.
TEST(KdbDurableSave, StaleTemporaryFilesAreOnlyTheStoresOwn)
{
    // A candidate is the header's name, or a number with at least two more dotted parts, followed
    // by ".kdbtmp" and digits to the end, in a folder named by a number. So
    // "3.r.v2.routing.kdbtmp9" counts, but "3.names.kdbtmp12" has one part too few, and "12x" is
    // not all digits.
    struct CASE
    {
        const char *file;
        const char *folder;
        bool candidate;
    } cases[] = {
        {"3.names.model.kdbtmp123", "1", true},
        {"state.hdr.kdbtmp9", "12", true},
        {"3.r.v2.routing.kdbtmp9", "1", true},
        {"3.names.model.kdbtmp", "1", false},
        {"3.names.model.kdbtmp12x", "1", false},
        {"names.model.kdbtmp12", "1", false},
        {"3.names.kdbtmp12", "1", false},
        {"notes.kdbtmp.txt", "1", false},
        {"backup.kdbtmp", "sub", false},
        {"3.names.model.kdbtmp12", "sub", false},
        {"state.hdr.kdbtmp12", "final", false},
        {"x.state.hdr.kdbtmp12", "1", false},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(kdb_is_stale_temp_candidate(c.file, c.folder), c.candidate) << c.folder << "/" << c.file;

    // Only old ones go, only in a state folder of the store's layout below
    // the folder, and only beside that state's header.
    kvtest::TEMP_DIR dir;
    const fs::path db = dir.path() / "db";
    const fs::path state = db / "user/rev/blk/1.0/final/1";
    // An hour lies past the limit of 300 passed below, while a file just written stays under it.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    auto old_file = [&](const fs::path &file) {
        kvtest::write_file(file, "x");
        // The time is set after the write, which would otherwise make the file new again.
        fs::last_write_time(file, old_time);
    };
    kvtest::write_file(state / "state.hdr", "h");
    old_file(state / "3.names.model.kdbtmp1");
    kvtest::write_file(state / "3.names.model.kdbtmp2", "x");
    // Right name, age and depth, but no header beside the file, so it must stay.
    const fs::path headerless = db / "user/rev/blk/1.0/final/2";
    old_file(headerless / "3.names.model.kdbtmp1");
    const std::vector<fs::path> kept = {
        db / "photos/2023/1.holiday.jpg.kdbtmp42",               // a user's folder, numbered by year
        db / "a/photos/2023/1.holiday.jpg.kdbtmp42",             // deeper, still not a state
        db / "user/rev/blk/1.0/final/1/7/1.x.model.kdbtmp3",      // below a state folder
        dir.path() / "photos/b/c/d/e/2023/1.holiday.jpg.kdbtmp42", // at the depth, outside the folder
    };
    for (const fs::path &f : kept)
        old_file(f);
    // With a header beside these two files, only their place in the tree can be what saves them.
    kvtest::write_file(db / "photos/2023/state.hdr", "h");
    kvtest::write_file(db / "user/rev/blk/1.0/final/1/7/state.hdr", "h");
    // Of all the old files only the one beside the header at "final/1" goes, and the result is the
    // number removed.
    EXPECT_EQ(kdb_remove_stale_temp_files(db.string(), 300), 1);
    EXPECT_EQ(files_in(state), (std::vector<std::string>{"3.names.model.kdbtmp2", "7", "state.hdr"}));
    EXPECT_TRUE(fs::exists(headerless / "3.names.model.kdbtmp1"));
    for (const fs::path &f : kept)
        EXPECT_TRUE(fs::exists(f)) << f;
    // A folder that does not exist counts as nothing to remove and raises no error.
    EXPECT_EQ(kdb_remove_stale_temp_files((dir.path() / "missing").string(), 300), 0);
}
