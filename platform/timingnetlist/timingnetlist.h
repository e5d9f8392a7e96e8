#pragma once
// Stand-in of the suite's timing netlist: the process's one manager keeps the
// timing netlist of the current design in memory and one stored file per
// snapshot, "tdb/<snapshot>.tdb" in the project's "db" folder.
#include <string>
#include <vector>

class TDB_MANAGER
{
public:
    static TDB_MANAGER *get();

    // The manager serves the partitioned design database from now on.
    void enable_khd() { m_khd = true; }
    bool is_khd_enabled() const { return m_khd; }

    // The folder of the stored netlists ("<project folder>/db/tdb").
    static std::string get_folder();
    // Builds the in-memory netlist and stores it for the snapshot (a plain
    // snapshot name, the extension appended to the whole name; false
    // otherwise or when the write fails, an old file then staying as it was).
    bool save_tdb_netlist(const std::string &snapshot);
    // The snapshots whose netlist is stored, sorted.
    std::vector<std::string> get_stored_snapshots() const;
    bool has_netlist_in_memory() const { return m_in_memory; }

    // Removes every stored netlist.
    void delete_tdb_netlist_from_disk();
    void delete_tdb_netlist_in_memory() { m_in_memory = false; }
    // How many times the stored netlists were deleted (tests).
    int get_disk_delete_count() const { return m_disk_deletes; }
    void reset();

private:
    TDB_MANAGER() = default;
    bool m_khd = false;
    bool m_in_memory = false;
    int m_disk_deletes = 0;
};
