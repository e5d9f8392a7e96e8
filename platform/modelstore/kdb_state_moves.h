#pragma once
// Steps that replace stored states of a database (an import into a compiled
// project): they copy the new states in beside the old ones, then move the
// old ones aside into a work folder of their own, and remove those once the
// step stands. A kill must never leave a block half replaced, nor lose a
// state that was moved aside, so the work folder holds a journal that says,
// before each change is made, what the step is about to do:
//
//   - each copy: the state's folder it saves, and the first folder its save
//     makes (the folders above the state that were not there before);
//   - each state to move aside: where it came from, and whether it was
//     marked read-only before the step touched it (its mark is withdrawn
//     before it moves); it goes to "<work folder>/<n>", n counting the moves
//     from 1;
//   - last, once every copy is in and every move is made: that the step
//     stands.
//
// The next run that meets the work folder (kdb_remove_dead_work_folders, at
// an open or an import, under the work lock and the write lock) finishes
// the step from its journal: a step that stands is completed (what was
// moved aside goes, with the snapshot folders it left empty); any other is
// put back: every moved state returns where it came from, marked read-only
// again where it was, then the copies and the folders their saves made go.
// Only then does the work folder go; while anything is left to put back it
// stays, with what was moved aside in it. Each pass does only what is still
// to do, so a kill while putting back or completing is finished by the run
// after it. Paths in the journal are relative to the database folder.
#include <string>
#include <vector>

// The journal's name in a step's work folder.
constexpr const char *KDB_STATE_MOVES_JOURNAL = "moves.journal";

// What a journal holds, paths relative to the database folder.
struct KDB_MOVES_JOURNAL
{
    struct COPY
    {
        std::string folder; // the copy's state folder
        std::string made;   // the first folder its save made; empty: none
        bool operator==(const COPY &) const = default;
    };
    struct MOVE
    {
        std::string folder; // the state's folder; it goes to "<work>/<n>"
        bool marked = false;
        bool operator==(const MOVE &) const = default;
    };
    std::vector<COPY> copies;
    std::vector<MOVE> moves;
    bool stands = false;
    bool operator==(const KDB_MOVES_JOURNAL &) const = default;
};

// The journal's text, and the journal read back from it: false for anything
// but a whole journal of this form whose paths are plain names below the
// database folder (journal is then left empty or partly filled).
std::string kdb_state_moves_journal_text(const KDB_MOVES_JOURNAL &journal);
bool kdb_parse_state_moves_journal(const std::string &text, KDB_MOVES_JOURNAL &journal);

// The journal of one step, kept by the step while it runs. Used under the
// database's work lock and write lock.
class KDB_STATE_MOVES
{
public:
    // The step works in work_folder, a new empty folder in the database's
    // parking folder (a work folder, kdb_work_folders.h). Nothing is written
    // until the first note.
    KDB_STATE_MOVES(const std::string &database_folder, const std::string &work_folder);
    // Puts back what is still out unless the step stood or was put back.
    ~KDB_STATE_MOVES();
    KDB_STATE_MOVES(const KDB_STATE_MOVES &) = delete;
    KDB_STATE_MOVES &operator=(const KDB_STATE_MOVES &) = delete;

    // Records a copy about to be saved in state_folder; made is the first
    // folder its save makes, empty when all exist. False when the journal
    // cannot be written (failed_path() and reason() say why): the copy must
    // not start then.
    bool note_copy(const std::string &state_folder, const std::string &made);
    // Records that the state in state_folder is about to move aside, and
    // whether it is marked read-only now, before anything withdraws its
    // mark. False as note_copy: the state must not be touched then.
    bool note_move(const std::string &state_folder, bool marked);
    // Moves the state last noted aside; false (failed_path(), failed_to()
    // and reason() name the rename) when it cannot be moved.
    bool move_noted();
    // Records that the step stands, then removes what was moved aside, the
    // snapshot folders it left empty and the work folder. False when the
    // journal cannot be written: the step is to be put back then.
    bool commit();
    // Puts every moved state back (with its mark), removes the copies and
    // the folders their saves made, then the work folder. False when
    // something could not be put back: the work folder stays, with what was
    // moved aside, for the next run to finish.
    bool roll_back();

    const std::string &work_folder() const { return m_work; }
    // What the last false answer was about: which kind of step, the file or
    // folder (and where it was to go, for a move), and the system's reason.
    enum class STEP
    {
        WRITE,  // the journal or a read-only mark
        MOVE,   // a state moved aside or back
        REMOVE, // a copy
    };
    STEP failed_step() const { return m_failed_step; }
    const std::string &failed_path() const { return m_failed_path; }
    const std::string &failed_to() const { return m_failed_to; }
    const std::string &reason() const { return m_reason; }

private:
    bool write_journal();
    bool refuse(STEP step, const std::string &path, const std::string &to, const std::string &reason);
    // A path the journal cannot hold: not a plain path below the database
    // folder.
    bool refuse_path(const std::string &path);

    std::string m_root;
    std::string m_work;
    KDB_MOVES_JOURNAL m_journal;
    bool m_done = false;
    STEP m_failed_step = STEP::WRITE;
    std::string m_failed_path;
    std::string m_failed_to;
    std::string m_reason;
};

// Whether the folder holds a step's journal (a regular file, not a link).
bool kdb_has_state_moves_journal(const std::string &work_folder);
// Finishes the step whose journal is in the work folder, as the next run
// does: completes it when it stood, else puts it back; then removes the
// work folder. False when the journal cannot be read or something cannot be
// put back: the folder and everything in it stay. The caller holds the
// database's work lock exclusively and its write lock.
bool kdb_finish_state_moves(const std::string &database_folder, const std::string &work_folder);
