// A step that moves stored states aside, killed at any point: the next run
// puts the states back from its journal, or completes the step once it
// stood, and a kill while it does so is finished by the run after.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entries/fuzz_replay.h"
#include "entries/fuzz_state_moves_journal.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/kdb_read_only.h"
#include "modelstore/kdb_locks.h"
#include "modelstore/kdb_save_hooks.h"
#include "modelstore/kdb_state_moves.h"
#include "modelstore/kdb_work_folders.h"
#include "modelstore/modelstore.h"

namespace fs = std::filesystem;

namespace
{
const char *const k_block = "user/rev/top/1.0";

KDB_PATH state(const std::string &snapshot, const std::string &iteration)
{
    return KDB_PATH("/" + std::string(k_block) + "/" + snapshot + "/" + iteration);
}

// A block as a compile leaves it: "synthesized" and a read-only "final",
// with the lock files and the parking folder that every step leaves.
struct COMPILED_BLOCK
{
    COMPILED_BLOCK()
    {
        KDB_SERVICE &service = db.service();
        kvfixtures::save_blob_state(service, state("synthesized", "1"), {"synthesized"});
        kvfixtures::save_blob_state(service, state("final", "1"), {"final"});
        EXPECT_TRUE(kdb_set_read_only(service, state("final", "1"), true));
        const KDB_WORK_LOCK work(db.db_folder().string());
        fs::create_directories(db.db_folder() / KDB_PARKING_FOLDER);
    }
    std::string folder(const std::string &snapshot, const std::string &iteration) const
    {
        return (db.db_folder() / k_block / snapshot / iteration).string();
    }
    // As an import replaces the block: "final" copied in beside the stored
    // one and "placed" into a snapshot folder of its own, then the stored
    // states moved aside, the marked one after its mark is withdrawn.
    bool replace()
    {
        KDB_SERVICE &service = db.service();
        const fs::path work = db.db_folder() / KDB_PARKING_FOLDER / ".tmp.replaced.test";
        fs::create_directory(work);
        KDB_STATE_MOVES moves(db.db_folder().string(), work.string());
        return moves.note_copy(folder("final", "2"), "") &&
               kvfixtures::save_blob_state(service, state("final", "2"), {"new final"}) &&
               moves.note_copy(folder("placed", "1"), (db.db_folder() / k_block / "placed").string()) &&
               kvfixtures::save_blob_state(service, state("placed", "1"), {"new placed"}) &&
               moves.note_move(folder("synthesized", "1"), false) && moves.move_noted() &&
               moves.note_move(folder("final", "1"), true) &&
               kdb_set_read_only(service, state("final", "1"), false) && moves.move_noted() && moves.commit();
    }
    std::map<std::string, std::string> listing() const { return kvtest::folder_listing(db.db_folder()); }
    kvfixtures::TEMP_PROJECT_DB db{"rev"};
};
} // namespace

// Killed before each of its steps, from its first journal entry to the
// removal of its work folder, the step is found by the next clean-up, which
// is itself killed before each of its own steps in turn until one runs
// through: the database is then exactly as before the step or exactly as
// the step leaves it, and every state listed loads.
TEST(KdbStateMoves, AStepKilledAtAnyPointIsPutBackOrCompleted)
{
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> replaced;
    long steps = 0;
    {
        COMPILED_BLOCK block;
        before = block.listing();
        const long start = kdb_get_total_save_steps();
        ASSERT_TRUE(block.replace());
        steps = kdb_get_total_save_steps() - start;
        replaced = block.listing();
    }
    ASSERT_NE(before, replaced);
    EXPECT_EQ(replaced.count("user/rev/top/1.0/synthesized/"), 0u);
    EXPECT_EQ(replaced.count("user/rev/top/1.0/final/1/"), 0u);
    ASSERT_EQ(replaced.count("user/rev/top/1.0/placed/1/"), 1u);

    int put_back = 0;
    int completed = 0;
    for (long kill = 1; kill <= steps; ++kill)
    {
        SCOPED_TRACE("step killed before its step " + std::to_string(kill));
        COMPILED_BLOCK block;
        const std::string db = block.db.db_folder().string();
        ASSERT_TRUE(kvfixtures::run_killed_at_step(kill, [&] { block.replace(); }));
        long recovery_kill = 1;
        while (kvfixtures::run_killed_at_step(recovery_kill, [&] { kdb_remove_dead_work_folders(db); }))
            ++recovery_kill;
        kdb_remove_dead_work_folders(db);
        const std::map<std::string, std::string> after = block.listing();
        if (after == before)
            ++put_back;
        else if (after == replaced)
            ++completed;
        else
            ADD_FAILURE() << "half replaced: " << testing::PrintToString(after);
        for (const KDB_PATH &path : block.db.service().list_states(KDB_PATH()))
        {
            KDB_BASIC_STATE loaded;
            EXPECT_TRUE(loaded.load(&block.db.service(), path)) << path.to_string();
        }
    }
    // Put back up to the journal's last entry; completed from there on.
    EXPECT_GT(put_back, 0);
    EXPECT_GT(completed, 0);
}

// What the clean-up cannot follow it leaves whole: a journal it cannot
// read, a state whose place was taken since it moved, a journal naming a
// path outside the database. The work folder stays with the moved state in
// it, and nothing in the database or outside it changes.
TEST(KdbStateMoves, AJournalThatCannotBeFollowedKeepsEverything)
{
    const std::string header = "kdb state moves 1\n";
    struct CASE
    {
        std::string label;
        std::string journal;
    };
    const std::vector<CASE> cases = {
        {"not a journal", "moves\n"},
        {"a line it does not know", header + "move\t1\tuser/rev/top/1.0/synthesized/1\nundo everything\n"},
        {"the state's place is taken", header + "move\t0\tuser/rev/top/1.0/synthesized/1\n"},
        {"a path outside the database", header + "move\t0\t../outside/1\n"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.label);
        COMPILED_BLOCK block;
        const fs::path work = block.db.db_folder() / KDB_PARKING_FOLDER / ".tmp.replaced.test";
        kvtest::write_file(work / KDB_STATE_MOVES_JOURNAL, c.journal);
        kvtest::write_file(work / "1" / "state.hdr", "moved aside");
        // Where the path outside would lead.
        fs::create_directory(block.db.project_folder() / "outside");
        const std::map<std::string, std::string> before = block.listing();
        EXPECT_EQ(kdb_remove_dead_work_folders(block.db.db_folder().string()), 0);
        EXPECT_EQ(block.listing(), before);
        EXPECT_TRUE(fs::is_empty(block.db.project_folder() / "outside"));
    }
}

TEST(FuzzReplay, StateMovesJournal)
{
    EXPECT_GT(kvfuzz::replay("state_moves_journal", kvfuzz_state_moves_journal), 0u);
}
