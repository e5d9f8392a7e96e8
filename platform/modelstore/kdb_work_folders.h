#pragma once
// The folders an import works in inside a project database folder.
//
// An import restores its archive into a staging folder ".tmp.import.<unique>"
// of the database folder, then parks the archive's block in a folder
// ".tmp.<name>.<unique>" of the database's "_null" folder while it copies the
// block in, and moves the states it replaces into a folder
// ".tmp.replaced.<unique>" there, beside that folder's journal
// (kdb_state_moves.h). All go when the import returns; a kill leaves them.
// They are never the database's content: listings leave out the database's
// own folders (kdb_is_own_folder). The database's work lock (kdb_locks.h)
// tells a running import's folders from those a killed one left.
#include <string>

// The names of an import's staging folder and of the folder its parked block
// is in begin with this.
constexpr const char *KDB_WORK_FOLDER_PREFIX = ".tmp.";
// The stem of an import's staging folder (".tmp.import.<unique>").
constexpr const char *KDB_IMPORT_STAGING_STEM = "import";
// The folder of the database folder that imports park blocks in.
constexpr const char *KDB_PARKING_FOLDER = "_null";

// Removes the work folders that imports which ended without removing them
// left in the database folder: the staging folders in it and the ".tmp.*"
// folders in its "_null" folder. Only real folders go (a link at such a
// name stays, and nothing is followed through one), and only while the work
// lock can be taken exclusively at once. A work folder with the journal of a
// step that moved stored states aside (kdb_state_moves.h) is first put back
// or completed under the write lock, and goes only once that is done; one
// whose journal cannot be read stays with all in it. Answers the number
// removed.
int kdb_remove_dead_work_folders(const std::string &database_folder);

// Whether a folder of that name at that level of the store's layout (0 for
// the vendor folders below the database folder, up to 5 for iterations) is
// one of the database's own rather than part of a block's path: a ".tmp.*"
// name at any level, "_null" and "_kdb*" at the vendor level.
bool kdb_is_own_folder(int level, const std::string &name);
