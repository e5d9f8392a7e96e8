#pragma once
// Fixture builders shared by the libraries' tests: an instance tree with
// partition name spaces and options, and a temporary project database.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "instancetree/instancetree.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"

namespace kvfixtures
{
// An instance tree built from a compact description, one line per instance:
//
//   <hpath> [ns] [<option> ...] [from=ksf|from=kip]
//
// - <hpath> is the short path ("top|a|b"); "|" is the tree top. Missing
//   levels above are made as plain instances.
// - "ns" makes the instance the root of a new child name space (a partition)
//   under the name space of its parent instance.
// - An option is "<id>" (bool true), "<id>=0|1|true|false" (bool) or
//   "<id>=<text>" / "<id>=\"<text>\"" (string). Prefixing "ns:" puts it on
//   the instance's name space instead of the instance.
// - "from=ksf" / "from=kip" marks the line's options as made in the settings
//   file / an IP file (origin of their assignment); otherwise "other".
// - Blank lines and text after "#" are ignored.
//
// The tree top is named "root"; the design root is design_name (no design
// root when empty). A malformed line fails the running test.
struct INSTANCE_TREE
{
    std::unique_ptr<HDB_NAMESPACE> top;

    HDB_NAMESPACE &top_ns() const { return *top; }
    // The instance of the path ("|" for the tree top); fails the test when absent.
    HDB_INSTANCE_NAME &instance(const std::string &hpath) const;
    // The name space whose root is the instance of the path ("|" for the top).
    HDB_NAMESPACE &ns(const std::string &hpath) const;
    // Hands the tree to a names model (the tree is empty afterwards).
    std::unique_ptr<HDB_MODEL> release_as_model();
};
INSTANCE_TREE build_instance_tree(const std::string &description, const std::string &design_name = "top");

// A started database service on a fresh temporary folder. The revision name
// is the service's default library. When installed as the process's default
// service the fixture uninstalls it at scope end (if it still is the default).
class TEMP_PROJECT_DB
{
public:
    explicit TEMP_PROJECT_DB(const std::string &revision = "top", bool install_as_default = false);
    ~TEMP_PROJECT_DB();
    TEMP_PROJECT_DB(const TEMP_PROJECT_DB &) = delete;
    TEMP_PROJECT_DB &operator=(const TEMP_PROJECT_DB &) = delete;

    KDB_SERVICE &service() const { return *m_service_ptr; }
    // The project folder and the database folder "<project>/kdb" in it.
    const std::filesystem::path &project_folder() const { return m_dir.path(); }
    std::filesystem::path db_folder() const { return m_dir.path() / "kdb"; }
    // The completed path of a block name at a snapshot (latest iteration).
    KDB_PATH block_path(const std::string &block, const std::string &snapshot) const;

private:
    kvtest::TEMP_DIR m_dir;
    std::unique_ptr<KDB_SERVICE> m_owned;
    KDB_SERVICE *m_service_ptr = nullptr;
    bool m_installed = false;
};

// The one model of a state that save_blob_state stores: of type "blob".
struct BLOB_STATE
{
    std::string bytes = "x";
    std::string model_name = "blob";
    bool compatible = false;
};
// Saves at the path a state holding that one model; answers whether it was
// saved, failing the test (naming the path) when not.
bool save_blob_state(KDB_SERVICE &service, const KDB_PATH &path, const BLOB_STATE &blob = {});

// Runs run in a forked child that ends at once, as a kill would, just before
// the nth file-system step of its saves, restores and moves of stored states
// (kdb_set_save_kill_after_steps). True when it ended there; false when run
// came to its end first, or the child failed otherwise. Fork only with no
// worker threads running.
bool run_killed_at_step(long n, const std::function<void()> &run);
} // namespace kvfixtures
