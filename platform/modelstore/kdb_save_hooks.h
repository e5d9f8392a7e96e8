#pragma once
// Test hooks that end the process in the middle of a run of saves, as a kill
// would, to show what a later run finds on disk; and a seam that stops a
// save half-way while another run works beside it.
#include <functional>

class KDB_PATH;

// The file-system steps of every save from now on (those that
// kdb_set_save_kill_step counts within one save), counted across all the
// states and models written; the process ends at once, without unwinding,
// as it reaches the nth (0: none).
void kdb_set_save_kill_after_steps(long n);
// A file a restore writes (kdb_restore_archive), counted as one step among
// the saves' steps above: a kill in the middle of a restore.
void kdb_count_restore_step();
// A step of a step that moves stored states aside (kdb_state_moves.h: a
// journal write, a move aside or back, a mark, a removal), counted the same
// way, just before it is made.
void kdb_count_move_step();
// The steps every save (and restore) of this process went through, all
// together.
long kdb_get_total_save_steps();

// Test seam: every save runs the hook with the state's path once its model
// files are in place and just before it renames the state's header over the
// old one (under the database's write lock); an empty function removes it.
// A test pauses a forked run there while another writes the same state.
void kdb_set_before_header_rename_hook(std::function<void(const KDB_PATH &)> hook);
