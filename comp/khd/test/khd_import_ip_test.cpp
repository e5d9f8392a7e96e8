// Import of exported blocks from partition database files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "instancetree/instancetree.h"
#include "entries/fuzz_kdb_restore.h"
#include "entries/fuzz_replay.h"
#include "khd_concurrent_analysis.h"
#include "khd_database_internal.h"
#include "khd_database_load_fixture.h"
#include "khd_export_import.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/kdb_container.h"
#include "modelstore/kdb_listing.h"
#include "modelstore/kdb_locks.h"
#include "modelstore/kdb_read_only.h"
#include "modelstore/kdb_restore.h"
#include "modelstore/kdb_save_hooks.h"
#include "modelstore/kdb_work_folders.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "releaseinfo/releaseinfo.h"
#include "releaseinfo/releaseinfo_db.h"
#include "switchreader/switchreader.h"
#include "synthnetlist/synthnetlist.h"

namespace fs = std::filesystem;

namespace
{
// Imports small exported archives into a project database and checks what is stored, what is
// posted and what is left on disk. save_block and make_archive build a three-block archive from a
// source database, PROJECT or COMPILED_PROJECT supplies the target, and partition_value,
// snapshots_of and no_staging_left inspect the result after import_ip. Failures and kills are
// arranged through global save counters and write hooks. The save numbers used in the tests follow
// from the archive's shape, so a change to make_archive shifts them.
constexpr int PARTITION_VARIABLE = 1810;

// Runs in a folder of its own, where a staging folder an import left in the
// current folder would show.
struct IN_TEMP_FOLDER
{
    kvtest::TEMP_DIR dir;
    // Taken by a member initializer, so it holds the old folder before the constructor body enters
    // the new one.
    fs::path before = fs::current_path();
    IN_TEMP_FOLDER() { fs::current_path(dir.path()); }
    // The body runs before the members are destroyed, so the process has left the folder by the
    // time dir removes it.
    ~IN_TEMP_FOLDER() { fs::current_path(before); }
};

// The archive's source database and the project get the same three handlers, so models saved by
// one can be read by the other.
void register_handlers(KDB_SERVICE &service)
{
    service.register_model_handler(std::make_unique<HDB_MODEL_HANDLER>());
    service.register_model_handler(std::make_unique<CDB_SGATE_RECONSTRUCT_ENTRY_MODEL_HANDLER>());
    service.register_model_handler(std::make_unique<CDB_SGATE_RECONSTRUCT_HDB_INFO_MODEL_HANDLER>());
}

// A block's names: children by (instance, block name).
bool save_block(KDB_SERVICE &service, const KDB_PATH &block, const std::string &snapshot,
                const std::vector<std::pair<std::string, std::string>> &children, const std::string &marker = "")
{
    // The marker is added to the design root's name only; the block's path stays the same.
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("root", block.get(KDB_PATH::NAME) + marker);
    for (const auto &[instance, child] : children)
        ns->get_design_root()->create_child(instance)->set_string_option(PARTITION_VARIABLE, child,
                                                                        HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    KDB_BASIC_STATE state;
    state.put_model(new HDB_MODEL(std::move(ns)), "names");
    KDB_PATH path = block;
    path.set_snapshot(snapshot);
    // The next iteration is asked for after the snapshot is set, since iterations count within one
    // snapshot. The first save gives "final/1", and a later one for the same snapshot does not
    // overwrite it.
    path.set_iteration(service.get_next_iteration(path));
    return state.save(&service, path);
}

// Gives the path of a block inside an archive: "u_ram" becomes "/_null/_null/u_ram/1.0". Vendor
// and library stay "_null" until the import gives the block its place in the project.
KDB_PATH archive_block(const std::string &name)
{
    return KDB_PATH("/_null/_null/" + name + "/1.0");
}

// Every file of a database folder as the members of one archive.
void write_archive(const fs::path &folder, const std::string &file, std::vector<KDB_CONTAINER_MEMBER> extra = {})
{
    std::vector<KDB_CONTAINER_MEMBER> members;
    for (const auto &e : fs::recursive_directory_iterator(folder))
    {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The path relative to the database folder becomes the member name, so restoring the
        // archive rebuilds the same folder tree.
        members.push_back({fs::relative(e.path(), folder).generic_string(), data});
    }
    for (KDB_CONTAINER_MEMBER &m : extra)
        members.push_back(std::move(m));
    std::error_code ec;
    ASSERT_TRUE(kdb_write_container(file, members, ec)) << ec.message();
}

// An exported block "_kdb_root" with child "u_fifo" (instance "u_f") that
// holds "u_ram" (instance "u_r"), each at synthesized and final.
std::string make_archive(const fs::path &where, const std::string &file_name = "blk.kdb",
                         const std::string &child_block = "u_fifo")
{
    // The folder is named after the archive, such as "src_blk.kdb", so two archives made in one
    // place do not mix their states.
    const fs::path folder = where / ("src_" + file_name);
    KDB_SERVICE source("src", folder.string(), true);
    register_handlers(source);
    // Three blocks at two snapshots make six states. The tests that fail the nth save of an import
    // count on this.
    for (const char *snapshot : {"synthesized", "final"})
    {
        // child_block changes only the name the parent refers to; the child itself is still stored
        // as "u_fifo". A bad name such as "a/b" therefore reaches the import through the parent's
        // option and not through a folder name.
        EXPECT_TRUE(save_block(source, archive_block("_kdb_root"), snapshot, {{"u_f", child_block}}));
        EXPECT_TRUE(save_block(source, archive_block("u_fifo"), snapshot, {{"u_r", "u_ram"}}));
        EXPECT_TRUE(save_block(source, archive_block("u_ram"), snapshot, {}));
    }
    const std::string file = (where / file_name).string();
    write_archive(folder, file);
    return file;
}

// Gives the child block name that a stored parent records for an instance. Each way of not finding
// it has its own text, so a failed comparison shows how far the lookup came.
std::string partition_value(KDB_SERVICE &service, const KDB_PATH &state, const std::string &instance)
{
    KDB_PATH names = state;
    names.set_model_name("names");
    // The caller owns what read_model returns, hence the unique_ptr.
    std::unique_ptr<KDB_MODEL> model(service.read_model(names));
    // The cast gives null both for a model that was not read and for one of another type, so one
    // check covers both.
    auto *hdb = dynamic_cast<HDB_MODEL *>(model.get());
    if (hdb == nullptr)
        return "<no names>";
    const HDB_INSTANCE_NAME *iname = hdb->get_namespace()->get_design_root()->find_child(instance);
    if (iname == nullptr)
        return "<no instance>";
    const HDB_OPTION *option = iname->find_single_option(PARTITION_VARIABLE);
    return option != nullptr ? option->get_string_value() : "<no option>";
}

struct PROJECT
{
    // Declared before kdb, so the service is destroyed first and its database folder still exists
    // while it closes.
    IN_TEMP_FOLDER here;
    std::unique_ptr<KDB_SERVICE> kdb;
    PROJECT()
    {
        kdb = kdb_start_service("top", (here.dir.path() / "db").string(), true);
        // With this default library a bare block name resolves to /user/top/..., the same place
        // target_of spells out.
        kdb->set_default_library("top");
        register_handlers(*kdb);
        // Messages from starting the service are dropped, so a test compares only those of its
        // import.
        msg_clear_recorded();
    }
    // Gives entries such as "final/1", snapshot and iteration, in the order the database lists
    // them. An empty result means that no state of the block is stored.
    std::vector<std::string> snapshots_of(const std::string &block) const
    {
        std::vector<std::string> out;
        for (const KDB_PATH &p : kdb->list_states(kdb->get_path(block)))
            out.push_back(p.get_snapshot() + "/" + p.get_iteration());
        return out;
    }
    // No staging folder in the current folder or the database folder, and
    // no block parked below "_null".
    bool no_staging_left() const
    {
        for (const fs::path &folder : {fs::current_path(), fs::path(kdb->get_folder())})
            for (const auto &e : fs::directory_iterator(folder))
                if (e.path().filename().string().rfind(".tmp.", 0) == 0)
                    return false;
        const fs::path parked = fs::path(kdb->get_folder()) / "_null";
        // The parking folder itself may stay after an import; only something inside it counts as
        // left over.
        return !fs::exists(parked) || fs::is_empty(parked);
    }
};

std::string target_of(const std::string &block)
{
    return "/user/top/" + block + "/1.0";
}

std::string line(MSG_POST_TYPE type, uint32_t id, const std::string &text)
{
    return msg_format_line(type, id, text);
}
} // namespace

// Checks the names given to imported child blocks. A name is the root block's name, an underscore
// and eight hex digits, and the full instance path goes only into the digits: "core_u_fifo_u_ram"
// becomes "core_819d471d". Names therefore do not grow with the depth of the tree.
TEST(KhdImportNames, UniqueChildBlockNames)
{
    // Builds the list of names already used by the running import, with one entry.
    auto at = [](const std::string &name) { return std::list<KDB_PATH>{KDB_PATH("/_null/top/" + name + "/1.0")}; };
    struct CASE
    {
        std::string block_path;
        std::string block;
        std::list<KDB_PATH> taken;
        std::string expected;
        std::string debug;
    };
    const std::vector<CASE> cases = {
        {"core", "u_fifo", {}, "core_47d3ee0a",
         "uniquify_imported_block_name renamed u_fifo with full path core_u_fifo to core_47d3ee0a (1 attempts)"},
        {"core_u_fifo", "u_ram", {}, "core_819d471d",
         "uniquify_imported_block_name renamed u_ram with full path core_u_fifo_u_ram to core_819d471d (1 attempts)"},
        // The second candidate continues the first's computation.
        {"core", "u_fifo", at("core_47d3ee0a"), "core_85e8df95",
         "uniquify_imported_block_name renamed u_fifo with full path core_u_fifo to core_85e8df95 (2 attempts)"},
        // Names outside the running import do not count.
        {"core", "u_fifo", at("core_85e8df95"), "core_47d3ee0a",
         "uniquify_imported_block_name renamed u_fifo with full path core_u_fifo to core_47d3ee0a (1 attempts)"},
    };
    for (const CASE &c : cases)
    {
        msg_clear_recorded();
        // The same inputs have to give the same name each time, since a repeated import must find
        // the child blocks of the earlier one under their old names.
        EXPECT_EQ(uniquify_imported_block_name("core", c.block_path, c.block, c.taken), c.expected) << c.block_path;
        EXPECT_TRUE(kvtest::has_debug_line("KHD", c.debug)) << c.debug;
    }
    // An empty root name or block name is a caller's mistake and stops with an internal error
    // instead of giving a name made from nothing.
    EXPECT_INTERNAL_ERROR(uniquify_imported_block_name("", "core", "u_fifo", {}), "!root_imported_block_name.empty()");
    EXPECT_INTERNAL_ERROR(uniquify_imported_block_name("core", "core", "", {}), "!block_name.empty()");
    // A root name that is no partition name makes no valid child name.
    EXPECT_INTERNAL_ERROR(uniquify_imported_block_name("9core", "core", "u_fifo", {}),
                          "KHD_DATABASE_UTILS::valid_partition_name(unique_block_name)");
}

TEST(KhdImportNames, VersionRule)
{
    const int current = ver_get_current_version_index_number();
    const std::string old_text = "20.1.0";
    struct CASE
    {
        std::string version;
        int index;
        bool ok;
        std::vector<uint32_t> posted;
    };
    // At the current index only the exact version text passes. Indexes 100, 200 and 300 below it
    // pass with an older text, while 400 below and 10 above are refused, each with its own
    // message. An empty text and an index of -1 are refused without any message.
    const std::vector<CASE> cases = {
        {old_text, current, false, {}},
        {old_text, current - 100, true, {}},
        {old_text, current - 200, true, {}},
        {old_text, current - 300, true, {}},
        {old_text, current - 400, false, {18641}},
        {old_text, current + 10, false, {18642}},
        {"", current, false, {}},
        {old_text, -1, false, {}},
        {ver_get_full_version(false), current, true, {}},
    };
    for (const CASE &c : cases)
    {
        msg_clear_recorded();
        EXPECT_EQ(is_version_index_compatible(c.version, c.index), c.ok) << c.version << " " << c.index;
        std::vector<uint32_t> ids;
        for (const MSG_RECORD &r : msg_recorded())
            ids.push_back(r.id);
        EXPECT_EQ(ids, c.posted) << c.version << " " << c.index;
    }
    // The switch takes every state, the notice once.
    cfg_set_value("khd_force_bak_import", "on");
    msg_clear_recorded();
    EXPECT_TRUE(is_version_index_compatible("", -1));
    EXPECT_TRUE(is_version_index_compatible(old_text, current - 400));
    // The messages were cleared before the two forced calls, so a count of one shows that the
    // second call did not repeat the notice.
    EXPECT_EQ(msg_recorded().size(), 1u);
    // The switch is turned off again so that it does not change the version check for tests that
    // run later in the same process.
    cfg_set_value("khd_force_bak_import", "off");
}

TEST(KhdImportIp, ChildBlocksGetUniqueNamesAndTheParentIsRewritten)
{
    PROJECT project;
    const std::string archive = make_archive(project.here.dir.path());
    std::list<KDB_PATH> imported;
    ASSERT_TRUE(KHD_EXPORT_IMPORT::import_ip(project.kdb.get(), archive, target_of("core"), imported, false, false))
        << testing::PrintToString(kvtest::posted_lines());
    std::vector<std::string> names;
    for (const KDB_PATH &p : imported)
        names.push_back(p.get(KDB_PATH::NAME) + "@" + p.get_snapshot());
    // The parent comes first, then the child, then the grandchild. Only the final snapshot of each
    // block is reported here, although synthesized is copied as well.
    EXPECT_EQ(names, (std::vector<std::string>{"core@final", "core_47d3ee0a@final", "core_819d471d@final"}));
    KDB_PATH core = project.kdb->complete_path(project.kdb->get_path("core"), 3);
    // The snapshot is chosen between the two complete_path calls, so that the second one completes
    // the path for final.
    core.set_snapshot("final");
    // The parent's option said "u_fifo" in the archive. It has to carry the new name, or the
    // parent would refer to a block that is not in the project.
    EXPECT_EQ(partition_value(*project.kdb, project.kdb->complete_path(core, 5), "u_f"), "core_47d3ee0a");
    // A copy of the parent's path with only the name changed keeps the library, version and
    // snapshot.
    KDB_PATH fifo = core;
    fifo.set(KDB_PATH::NAME, "core_47d3ee0a");
    EXPECT_EQ(partition_value(*project.kdb, project.kdb->complete_path(fifo, 5), "u_r"), "core_819d471d");
    // The grandchild has both snapshots, which the list of imported paths alone does not show.
    EXPECT_EQ(project.snapshots_of("core_819d471d"), (std::vector<std::string>{"final/1", "synthesized/1"}));
    EXPECT_TRUE(project.no_staging_left());
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{});
}

TEST(KhdImportIp, KeepFlagAndSnapshotsTheArchiveLacks)
{
    for (bool keep : {false, true})
    {
        PROJECT project;
        const std::string archive = make_archive(project.here.dir.path());
        // An earlier import left a "placed" snapshot the archive lacks.
        ASSERT_TRUE(save_block(*project.kdb, project.kdb->complete_path(project.kdb->get_path("core"), 3), "placed",
                               {}));
        std::list<KDB_PATH> imported;
        ASSERT_TRUE(KHD_EXPORT_IMPORT::import_ip(project.kdb.get(), archive, target_of("core"), imported, keep, false));
        // With the keep flag the "placed" snapshot survives beside the imported ones. Without it
        // the block ends up with exactly the archive's snapshots, since "placed" belongs to the
        // earlier content.
        EXPECT_EQ(project.snapshots_of("core"),
                  keep ? (std::vector<std::string>{"final/1", "placed/1", "synthesized/1"})
                       : (std::vector<std::string>{"final/1", "synthesized/1"}))
            << keep;
    }
}

TEST(KhdImportIp, AFailedCopyLeavesTheEarlierImportLoadable)
{
    PROJECT project;
    const std::string archive = make_archive(project.here.dir.path());
    std::list<KDB_PATH> imported;
    ASSERT_TRUE(KHD_EXPORT_IMPORT::import_ip(project.kdb.get(), archive, target_of("core"), imported, false, false));
    // The grandchild is the block whose copy will fail halfway, so its states are noted after the
    // first, complete import.
    const std::vector<std::string> before = project.snapshots_of("core_819d471d");
    // The grandchild's second copy fails (a full disk): saves 1-4 copy the
    // parent and the child, 5 the grandchild's first snapshot.
    kdb_fail_state_save(6);
    imported.clear();
    EXPECT_FALSE(KHD_EXPORT_IMPORT::import_ip(project.kdb.get(), archive, target_of("core"), imported, false, false));
    // Zero turns the failure off again, so the checks below and later tests are not affected by
    // the counter.
    kdb_fail_state_save(0);
    // The first snapshot of the second import had already been copied when the save failed. An
    // unchanged list shows that this copy was taken back as well.
    EXPECT_EQ(project.snapshots_of("core_819d471d"), before);
    KDB_PATH ram = project.kdb->complete_path(project.kdb->get_path("core_819d471d"), 3);
    ram.set_snapshot("final");
    KDB_BASIC_STATE state;
    // The list shows only that the state's folder is there; loading it shows that its content can
    // still be read.
    EXPECT_TRUE(state.load(project.kdb.get(), project.kdb->complete_path(ram, 5)));
    EXPECT_TRUE(project.no_staging_left());
}

TEST(KhdImportIp, UntrustedArchiveContentIsRefused)
{
    const std::string not_found = "does not contain a valid block for import.";
    struct CASE
    {
        std::string label;
        std::string target;
        std::function<std::string(const fs::path &)> make;
        std::vector<std::string> posted;
    };
    auto restore_failed = [](const std::string &file) {
        return line(MSG_POST_TYPE_ERROR, 18634, "Failed to restore Partition Database File '" + file + "'.");
    };
    auto block_not_found = [](const std::string &file) {
        return line(MSG_POST_TYPE_ERROR, 18625, "The archive \"" + file + "\" does not contain a valid block for import.");
    };
    const std::vector<CASE> cases = {
        {"full design", "core",
         [](const fs::path &dir) {
             // The block is stored as /user/top/top, as in a whole project's database, and not
             // below /_null/_null, which is how the import tells a full design from an exported
             // block.
             KDB_SERVICE source("src", (dir / "full").string(), true);
             register_handlers(source);
             EXPECT_TRUE(save_block(source, KDB_PATH("/user/top/top/1.0"), "final", {}));
             write_archive(dir / "full", (dir / "full.kdb").string());
             return (dir / "full.kdb").string();
         },
         {line(MSG_POST_TYPE_ERROR, 18633,
               "The Korvane Database File \"full.kdb\" contains a full design and cannot be imported with the "
               "import_block command, or as a KDB File Partition assignment.")}},
        {"child name with a separator", "core",
         [](const fs::path &dir) { return make_archive(dir, "sep.kdb", "a/b"); },
         {line(MSG_POST_TYPE_ERROR, 18820, "Illegal partition name \"a/b\".")}},
        {"child name ..", "core", [](const fs::path &dir) { return make_archive(dir, "dots.kdb", ".."); },
         {line(MSG_POST_TYPE_ERROR, 18820, "Illegal partition name \"..\".")}},
        {"no block", "core",
         [](const fs::path &dir) {
             // The block's name is "other" where the import looks for "_kdb_root", so the archive
             // restores but holds nothing to import.
             KDB_SERVICE source("src", (dir / "none").string(), true);
             register_handlers(source);
             EXPECT_TRUE(save_block(source, KDB_PATH("/_null/_null/other/1.0"), "final", {}));
             write_archive(dir / "none", (dir / "none.kdb").string());
             return (dir / "none.kdb").string();
         },
         {}},
        {"unknown snapshot", "core",
         [](const fs::path &dir) {
             // Starts from an archive that imports and adds one state under the snapshot name
             // "bogus", so that name is the only reason for the refusal.
             const std::string file = make_archive(dir, "snap.kdb");
             std::vector<KDB_CONTAINER_MEMBER> members;
             std::error_code ec;
             EXPECT_TRUE(kdb_read_container(file, members, ec));
             members.push_back({"_null/_null/_kdb_root/1.0/bogus/1/state.hdr", "KDBSTATE 1\n"});
             EXPECT_TRUE(kdb_write_container(file, members, ec));
             return file;
         },
         {}},
        {"bad target", "a-b", [](const fs::path &dir) { return make_archive(dir, "t.kdb"); },
         {line(MSG_POST_TYPE_ERROR, 18820, "Illegal partition name \"a-b\".")}},
        {"not an archive", "core",
         [](const fs::path &dir) {
             // The stream is a temporary and closes at the end of this statement, so the text is
             // on disk before the path is returned.
             std::ofstream((dir / "junk.kdb").string()) << "junk";
             return (dir / "junk.kdb").string();
         },
         {}},
    };
    for (const CASE &c : cases)
    {
        PROJECT project;
        const std::string archive = c.make(project.here.dir.path());
        msg_clear_recorded();
        std::list<KDB_PATH> imported;
        EXPECT_FALSE(KHD_EXPORT_IMPORT::import_ip(project.kdb.get(), archive, target_of(c.target), imported, false, false))
            << c.label;
        std::vector<std::string> expected = c.posted;
        // The child name cases post two lines, the illegal name and then this one. The
        // expectations are chosen by label, so a renamed label also needs a change here.
        if (c.label == "no block" || c.label == "unknown snapshot" || c.label.rfind("child name", 0) == 0)
            expected.push_back(block_not_found(archive));
        // The path of the archive is known only once the project's temporary folder exists, so
        // this line cannot stand in the table.
        if (c.label == "not an archive")
            expected.push_back(restore_failed(archive));
        EXPECT_EQ(kvtest::posted_lines(), expected) << c.label;
        EXPECT_TRUE(project.no_staging_left()) << c.label;
        // Nothing of a refused archive reaches the project.
        if (c.label.rfind("child name", 0) != 0)
        {
            EXPECT_TRUE(project.kdb->list_states(KDB_PATH()).empty()) << c.label;
        }
        (void)not_found;
    }
}

TEST(KhdImportIp, TheRestoreWritesOnlyInsideItsStagingFolder)
{
    IN_TEMP_FOLDER here;
    const fs::path outside = here.dir.path() / "outside";
    // The links planted below point to this folder, so a write that followed one would show up in
    // it.
    fs::create_directories(outside);
    // A member through a link that a first member cannot make (the container
    // refuses such paths), so the link is planted in the staging folder.
    struct CASE
    {
        std::string label;
        std::vector<KDB_CONTAINER_MEMBER> members;
        bool link;
    };
    // The second case has the link as a folder on the member's path, the third as the member's own
    // name. Both have to be refused, since opening either one for writing would follow the link.
    const std::vector<CASE> cases = {
        {"plain", {{"_null/_null/_kdb_root/1.0/final/1/state.hdr", "x"}}, false},
        {"through a link", {{"lnk/state.hdr", "x"}}, true},
        {"onto a link", {{"lnk", "x"}}, true},
    };
    for (const CASE &c : cases)
    {
        const std::string file = (here.dir.path() / "a.kdb").string();
        std::error_code ec;
        ASSERT_TRUE(kdb_write_container(file, c.members, ec));
        // A new staging folder for each case, so a link from one case cannot affect the next.
        const std::optional<std::string> staging = create_import_staging_folder(here.dir.path().string());
        ASSERT_TRUE(staging);
        if (c.link)
            fs::create_directory_symlink(outside, fs::path(*staging) / "lnk");
        msg_clear_recorded();
        bool ok = false;
        {
            // The inner scope ends the service before its staging folder is removed below.
            std::unique_ptr<KDB_SERVICE> restored = KHD_EXPORT_IMPORT::restore_kdb_archive_to_temp(file, *staging, &ok);
            // A service comes back even when the restore failed, so the caller has to look at ok
            // and not at the pointer.
            EXPECT_NE(restored, nullptr);
        }
        EXPECT_EQ(ok, !c.link) << c.label;
        EXPECT_TRUE(fs::is_empty(outside)) << c.label;
        EXPECT_EQ(kvtest::posted_lines(),
                  c.link ? std::vector<std::string>{line(MSG_POST_TYPE_ERROR, 18634,
                                                         "Failed to restore Partition Database File '" + file + "'.")}
                         : std::vector<std::string>{})
            << c.label;
        // Removal has to delete the link itself and not what it points to. The check on the
        // outside folder two lines down covers that.
        KHD_EXPORT_IMPORT::remove_temp_folder(*staging);
        EXPECT_FALSE(fs::exists(*staging));
        EXPECT_TRUE(fs::exists(outside));
    }
    // The metadata model never comes back from an archive.
    const std::string file = (here.dir.path() / "m.kdb").string();
    std::error_code ec;
    ASSERT_TRUE(kdb_write_container(file,
                                    {{"_null/_null/_kdb_root/1.0/final/1/kept.model", "x"},
                                     {"_null/_null/_kdb_root/1.0/final/1/metadata.model", "x"}},
                                    ec));
    const std::optional<std::string> staging = create_import_staging_folder(here.dir.path().string());
    bool ok = false;
    (void)KHD_EXPORT_IMPORT::restore_kdb_archive_to_temp(file, *staging, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(fs::exists(fs::path(*staging) / "_null/_null/_kdb_root/1.0/final/1/kept.model"));
}

TEST(KhdImportIp, ALongMemberPathIsRefusedWithTheImportsError)
{
    const std::string state = "_null/_null/_kdb_root/1.0/final/1/";
    // The prefix is 34 characters long, and 60000 times "d/" adds 120000, so the path ends at
    // 120035 with the "f". No single folder name in it is long.
    std::string deep = state;
    for (int i = 0; i < 60000; ++i)
        deep += "d/";
    struct CASE
    {
        std::string label;
        std::vector<KDB_CONTAINER_MEMBER> extra;
        bool ok;
    };
    // The first two cases differ in shape: many short names, or one name that is too long by
    // itself. The third has a path just as long but still imports, because the restore skips such
    // a member before it makes any folder for it.
    const std::vector<CASE> cases = {
        {"120 KB of short folders", {{deep + "f", "x"}}, false},
        {"a 120 KB file name", {{state + std::string(122000, 'n'), "x"}}, false},
        {"a 120 KB path the filter refuses", {{state + ".temp/metadata/" + std::string(120000, 'u'), "x"}}, true},
        {"no long path", {}, true},
    };
    for (const CASE &c : cases)
    {
        PROJECT project;
        make_archive(project.here.dir.path(), "src.kdb");
        std::vector<KDB_CONTAINER_MEMBER> members;
        std::error_code ec;
        ASSERT_TRUE(kdb_read_container((project.here.dir.path() / "src.kdb").string(), members, ec));
        // The long member is added to an archive that otherwise imports, so it alone decides the
        // result, and the complete block before it must not be stored either.
        members.insert(members.end(), c.extra.begin(), c.extra.end());
        const std::string archive = (project.here.dir.path() / "long.kdb").string();
        ASSERT_TRUE(kdb_write_container(archive, members, ec)) << c.label;
        msg_clear_recorded();
        std::list<KDB_PATH> imported;
        EXPECT_EQ(KHD_EXPORT_IMPORT::import_ip(project.kdb.get(), archive, target_of("core"), imported, false, false),
                  c.ok)
            << c.label;
        EXPECT_EQ(kvtest::posted_lines(),
                  c.ok ? std::vector<std::string>{}
                       : std::vector<std::string>{line(MSG_POST_TYPE_ERROR, 18634,
                                                       "Failed to restore Partition Database File '" + archive + "'.")})
            << c.label;
        // Refusal applies to the whole archive: none of the members that could be restored becomes
        // a snapshot of the project.
        EXPECT_EQ(project.snapshots_of("core"),
                  c.ok ? (std::vector<std::string>{"final/1", "synthesized/1"}) : std::vector<std::string>{})
            << c.label;
        EXPECT_TRUE(project.no_staging_left()) << c.label;
    }
}

TEST(KhdImportIp, BlockTextsWithASeparatorAreRefused)
{
    struct CASE
    {
        std::string block;
        bool ok;
    };
    // The backslash is refused like the slash, although it is an ordinary file name character on
    // Linux. The empty text is refused too, and "core" shows that the same steps succeed with a
    // proper name.
    const std::vector<CASE> cases = {
        {"a/b/c", false}, {"a/b", false}, {"../x", false}, {"a\\b", false}, {"", false}, {"core", true},
    };
    for (const CASE &c : cases)
    {
        PROJECT project;
        const std::string archive = make_archive(project.here.dir.path());
        msg_clear_recorded();
        // The target as a tool makes it from the block text.
        const std::string target = KDB_PATH(project.kdb->get_vlnv(c.block)).to_string();
        std::list<KDB_PATH> imported;
        EXPECT_EQ(KHD_EXPORT_IMPORT::import_ip(project.kdb.get(), archive, target, imported, false, false), c.ok)
            << c.block;
        EXPECT_EQ(kvtest::posted_lines(),
                  c.ok ? std::vector<std::string>{}
                       : std::vector<std::string>{
                             line(MSG_POST_TYPE_ERROR, 18820, "Illegal partition name \"" + c.block + "\".")})
            << c.block;
        // Lists the whole database and not only the requested block, so a text such as "a/b/c"
        // that was split and stored under another library, name or version would show up.
        std::vector<std::string> blocks;
        for (const KDB_PATH &p : project.kdb->list_states(KDB_PATH()))
            blocks.push_back(p.get(KDB_PATH::NAME) + "/" + p.get(KDB_PATH::VERSION) + "/" + p.get_snapshot());
        EXPECT_EQ(blocks.empty(), !c.ok) << c.block;
        EXPECT_TRUE(project.no_staging_left()) << c.block;
    }
}

TEST(KhdImportIp, EachImportStagesInAFolderOfItsOwn)
{
    PROJECT project;
    const fs::path here = project.here.dir.path();
    const fs::path db = project.kdb->get_folder();
    // What an import before this change left in the current folder, and the
    // staging folder and the parked block of another import that runs now
    // (it holds the database's work lock).
    kvtest::write_file(here / ".tmp.default" / "keep", "old staging");
    kvtest::write_file(here / ".tmp.top", "a file of that name");
    // Held until the test ends. The import below still succeeds, so several runs can hold the work
    // lock at once, and while another run holds it the import must not clear away folders it did
    // not make.
    const KDB_WORK_LOCK other_import(db.string());
    ASSERT_TRUE(other_import.is_held());
    const std::optional<std::string> other = create_import_staging_folder(db.string());
    ASSERT_TRUE(other);
    kvtest::write_file(fs::path(*other) / "keep", "other import");
    kvtest::write_file(db / "_null" / "top" / "keep", "parked by another import");
    kvtest::write_file(db / "_null" / ".tmp.top.a1b2c3" / "keep", "parked by another import");

    const std::string archive = make_archive(here);
    std::list<KDB_PATH> imported;
    ASSERT_TRUE(KHD_EXPORT_IMPORT::import_ip(project.kdb.get(), archive, target_of("core"), imported, false, false))
        << testing::PrintToString(kvtest::posted_lines());
    // Staging belongs in the database folder, so entries in the current folder stay untouched even
    // where their names begin with ".tmp.".
    EXPECT_EQ(kvtest::read_file(here / ".tmp.default" / "keep"), "old staging");
    EXPECT_EQ(kvtest::read_file(here / ".tmp.top"), "a file of that name");
    EXPECT_EQ(kvtest::read_file(fs::path(*other) / "keep"), "other import");
    EXPECT_EQ(kvtest::read_file(db / "_null" / "top" / "keep"), "parked by another import");
    // The import has parked its own block here too and removed it again. Only the two entries
    // written above remain, with their names unchanged.
    EXPECT_EQ(kvtest::folder_entries(db / "_null"), (std::vector<std::string>{".tmp.top.a1b2c3", "top"}));
    std::vector<std::string> staging_folders;
    for (const std::string &name : kvtest::folder_entries(db))
        if (name.rfind(".tmp.", 0) == 0)
            staging_folders.push_back(name);
    // The import's own staging folder is gone and the other run's is left.
    EXPECT_EQ(staging_folders, std::vector<std::string>{fs::path(*other).filename().string()});

    // Staging folders are new each time, inside the database folder.
    const std::optional<std::string> first = create_import_staging_folder(db.string());
    const std::optional<std::string> second = create_import_staging_folder(db.string());
    ASSERT_TRUE(first && second);
    // Two calls in a row, with both folders still there, have to give different names; otherwise
    // two imports could restore into one folder.
    EXPECT_NE(*first, *second);
    for (const std::string &made : {*first, *second})
    {
        EXPECT_EQ(fs::path(made).parent_path(), db);
        // The common prefix ".tmp.import." is what lets a later run recognise a staging folder by
        // its name.
        EXPECT_EQ(fs::path(made).filename().string().rfind(".tmp.import.", 0), 0u) << made;
        EXPECT_TRUE(fs::is_directory(made) && fs::is_empty(made)) << made;
    }
}

// Without the work lock an import cannot tell its folders from a killed
// one's for others, and without the write lock it cannot keep another
// import of the block from dropping its copies: a link at either lock
// file's name refuses the import.
TEST(KhdImportIp, AnImportWithoutTheWorkLockOrTheWriteLockIsRefused)
{
    // Each lock file is tried in a project of its own, so each of the two locks is shown to refuse
    // the import by itself.
    for (const char *lock_file : {KDB_WORK_LOCK_FILE, KDB_WRITE_LOCK_FILE})
    {
        SCOPED_TRACE(lock_file);
        PROJECT project;
        const fs::path db = project.kdb->get_folder();
        const fs::path elsewhere = project.here.dir.path() / "elsewhere";
        // The link's target does not exist. Opening the lock file for creation through the link
        // would make it, and the last check of the loop would find it.
        fs::create_symlink(elsewhere, db / lock_file);
        const std::string archive = make_archive(project.here.dir.path());
        msg_clear_recorded();
        std::list<KDB_PATH> imported;
        EXPECT_FALSE(
            KHD_EXPORT_IMPORT::import_ip(project.kdb.get(), archive, target_of("core"), imported, false, false));
        EXPECT_EQ(kvtest::posted_lines(),
                  std::vector<std::string>{line(MSG_POST_TYPE_ERROR, 7974,
                                                "Cannot write to the project database in the folder \"" +
                                                    db.string() + "\": its lock file \"" +
                                                    (db / lock_file).string() +
                                                    "\" is a symbolic link, not a regular file, and is not "
                                                    "opened. Have it removed, then run this step again.")});
        EXPECT_TRUE(project.kdb->list_states(KDB_PATH()).empty());
        // The refusal leaves no work folder behind, whichever of the two locks could not be taken.
        EXPECT_TRUE(project.no_staging_left());
        EXPECT_FALSE(fs::exists(elsewhere));
    }
}

// Two imports of one block at once, the first paused just after it copied
// the top block: the second waits for the first to end, then replaces it
// whole. Both answer true, and every block of the tree keeps one complete
// snapshot of each kind, the second import's.
TEST(KhdImportIp, TwoImportsOfOneBlockAtOnceTakeTurns)
{
    PROJECT project;
    const std::string archive = make_archive(project.here.dir.path());
    // Runs the first import in a child that stops at the hook, so the second one meets it in the
    // middle of its work every time and not by chance of timing.
    kvtest::PAUSED_CHILD first([&](const std::function<void()> &pause) {
        // The copied point can be reached once for each block of the tree. The flag makes only the
        // first one pause, which is after the top block.
        bool once = true;
        KHD_DATABASE_INTERNAL::set_write_hook([&](KHD_DATABASE_INTERNAL::WRITE_POINT point) {
            if (point != KHD_DATABASE_INTERNAL::WRITE_POINT::IMPORT_COPIED || !once)
                return;
            once = false;
            pause();
        });
        std::list<KDB_PATH> imported;
        return KHD_EXPORT_IMPORT::import_ip(project.kdb.get(), archive, target_of("core"), imported, false, false);
    });
    // The second import may start only once the first stands at its pause; without this the
    // waiting message below would not be certain.
    ASSERT_TRUE(first.paused());
    msg_clear_recorded();
    std::list<KDB_PATH> imported;
    EXPECT_TRUE(KHD_EXPORT_IMPORT::import_ip(project.kdb.get(), archive, target_of("core"), imported, false, false))
        << testing::PrintToString(kvtest::posted_lines());
    EXPECT_TRUE(first.succeeded());
    // The second import said at once that it waits.
    const fs::path db = project.kdb->get_folder();
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{line(MSG_POST_TYPE_INFO, IKDB_WAITING_FOR_LOCK,
                                            "Another run is writing to the project database in the folder \"" +
                                                db.string() + "\": this run waits up to 600 seconds for its lock "
                                                "file \"" + (db / KDB_WRITE_LOCK_FILE).string() + "\".")});

    // The second import ran its copies after the first's: the next
    // iteration, the only one stored.
    ASSERT_EQ(imported.size(), 3u);
    for (const KDB_PATH &path : imported)
    {
        const std::string block = path.get(KDB_PATH::NAME);
        // The block has just one iteration of each snapshot. A "final/1" beside "final/2" would
        // mean that the first import's copies were not dropped.
        EXPECT_EQ(project.snapshots_of(block), (std::vector<std::string>{"final/2", "synthesized/2"})) << block;
        KDB_BASIC_STATE state;
        EXPECT_TRUE(state.load(project.kdb.get(), path)) << path;
    }
    KDB_PATH core = project.kdb->complete_path(project.kdb->get_path("core"), 3);
    core.set_snapshot("final");
    // Child names depend only on the names in the archive, so both imports arrive at the same
    // child block and the parent's reference stays right.
    EXPECT_EQ(partition_value(*project.kdb, project.kdb->complete_path(core, 5), "u_f"), "core_47d3ee0a");
    EXPECT_TRUE(project.no_staging_left());
}

// An import killed at any step of its restore or its copies leaves its
// staging folder and, once it has parked the archive's block, that block.
// Neither is ever listed as a block; the next open of the database, or the
// next import, removes both.
TEST(KhdImportIp, WhatAKilledImportLeftIsNeverListedAndGoesNext)
{
    long restore_steps = 0;
    long steps = 0;
    {
        // One undisturbed import counts the steps, so the kill points below follow from the
        // archive and need no fixed numbers.
        PROJECT project;
        const std::string archive = make_archive(project.here.dir.path());
        std::vector<KDB_CONTAINER_MEMBER> members;
        std::error_code ec;
        ASSERT_TRUE(kdb_read_container(archive, members, ec));
        // One step for each file the restore writes, then the copies' steps.
        restore_steps = static_cast<long>(members.size());
        std::list<KDB_PATH> imported;
        // The counter is a running total for the process. It is read after make_archive, whose own
        // saves would otherwise be counted too.
        const long before = kdb_get_total_save_steps();
        ASSERT_TRUE(KHD_EXPORT_IMPORT::import_ip(project.kdb.get(), archive, target_of("core"), imported, false, false));
        steps = kdb_get_total_save_steps() - before;
    }
    // Leaves at least two steps after the restore, so the first copy and the last step are
    // different kill points.
    ASSERT_GT(steps, restore_steps + 1);
    struct CASE
    {
        std::string label;
        long kill_step;
        bool parked;
        bool next_is_import;
    };
    // Nothing is parked while the restore still writes files, so the first two cases expect an
    // empty parking folder. With 12 restore steps of 40 in all, the kills would fall at steps 1,
    // 12, 13, 26 and 40. The last column alternates between the two ways of cleaning up.
    const std::vector<CASE> cases = {
        {"the restore's first file", 1, false, false},
        {"the restore's last file", restore_steps, false, true},
        {"the first copy", restore_steps + 1, true, false},
        {"the copies' middle", (restore_steps + steps) / 2, true, true},
        {"the last step", steps, true, false},
    };

    // The style is a global gtest flag, so the old value is kept and put back after the loop.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The fast style forks and runs the statement directly, so the child works on the project made
    // in this loop. The threadsafe style would run the test again from its start in a new process,
    // with another temporary folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const CASE &c : cases)
    {
        SCOPED_TRACE("killed at " + c.label);
        PROJECT project;
        const std::string archive = make_archive(project.here.dir.path());
        // An import that ran to its end would exit with 1.
        EXPECT_EXIT(
            {
                ::alarm(120);
                kdb_set_save_kill_after_steps(c.kill_step);
                std::list<KDB_PATH> imported;
                KHD_EXPORT_IMPORT::import_ip(project.kdb.get(), archive, target_of("core"), imported, false, false);
                std::_Exit(1);
            },
            testing::ExitedWithCode(0), "");
        // Makes sure that the kill did leave something behind; without it the check at the end of
        // the loop would prove nothing.
        EXPECT_FALSE(project.no_staging_left());
        EXPECT_EQ(!kvtest::folder_entries(fs::path(project.kdb->get_folder()) / "_null").empty(), c.parked);
        // What is left lies below "_null", so any listed block with another vendor or library than
        // user/top would be a left-over shown as a block.
        for (const KDB_PATH &block : kdb_list_paths(*project.kdb, KDB_PATH(), 2))
            EXPECT_EQ(block.get_vlnv().get_vendor() + "/" + block.get_vlnv().get_library(), "user/top") << block;

        std::list<KDB_PATH> imported;
        if (c.next_is_import)
            EXPECT_TRUE(
                KHD_EXPORT_IMPORT::import_ip(project.kdb.get(), archive, target_of("core"), imported, false, false));
        else
            EXPECT_NE(kdb_start_service("top", project.kdb->get_folder(), true), nullptr);
        EXPECT_TRUE(project.no_staging_left());
    }
    GTEST_FLAG_SET(death_test_style, style);
}

namespace
{
// A names handler whose read fails with an exception, as a store that runs
// out of memory would.
class THROWING_NAMES_HANDLER : public HDB_MODEL_HANDLER
{
public:
    // Both ways of reading are overridden, so the import meets the exception whether the store
    // hands over bytes or a file.
    KDB_MODEL *read_model_from_bytes(const KDB_PATH &, const KDB_FILE &, std::string_view, KDB_READ_CONTEXT *) override
    {
        throw std::runtime_error("names cannot be read");
    }
    KDB_MODEL *read_model_from_file(const KDB_PATH &, const KDB_FILE &) override
    {
        throw std::runtime_error("names cannot be read");
    }
};
} // namespace

TEST(KhdImportIp, AnExceptionEndsTheImportWithItsErrorAndNoStaging)
{
    // PROJECT is not used here, because its constructor registers the ordinary names handler. The
    // set-up is repeated with the throwing one in its place.
    IN_TEMP_FOLDER here;
    std::unique_ptr<KDB_SERVICE> kdb = kdb_start_service("top", (here.dir.path() / "db").string(), true);
    kdb->set_default_library("top");
    kdb->register_model_handler(std::make_unique<THROWING_NAMES_HANDLER>());
    kdb->register_model_handler(std::make_unique<CDB_SGATE_RECONSTRUCT_ENTRY_MODEL_HANDLER>());
    kdb->register_model_handler(std::make_unique<CDB_SGATE_RECONSTRUCT_HDB_INFO_MODEL_HANDLER>());
    // The archive is written by a source database with the ordinary handlers, so the exception can
    // come only from the project's reading of the names.
    const std::string archive = make_archive(here.dir.path());
    msg_clear_recorded();
    std::list<KDB_PATH> imported;
    // Starts as true, so the false expected below can come only from the import's answer.
    bool ok = true;
    EXPECT_NO_THROW(ok = KHD_EXPORT_IMPORT::import_ip(kdb.get(), archive, target_of("core"), imported, false, false));
    EXPECT_FALSE(ok);
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{
                  line(MSG_POST_TYPE_ERROR, 18634, "Failed to restore Partition Database File '" + archive + "'.")});
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "Import of " + archive + " failed: names cannot be read"));
    for (const fs::path &folder : {here.dir.path(), fs::path(kdb->get_folder())})
        for (const std::string &name : kvtest::folder_entries(folder))
            EXPECT_NE(name.rfind(".tmp.", 0), 0u) << name;
    // is_empty throws for a folder that does not exist, so this also needs the import to have come
    // as far as making the parking folder.
    EXPECT_TRUE(fs::is_empty(fs::path(kdb->get_folder()) / "_null"));
}

namespace
{
// A project compiled through final: the stored design at synthesized, then
// the design commit at final announced valid, which marks every block's
// final snapshot read-only. Part_1 then holds synthesized/1 (unmarked) and
// final/1 (marked), as a compile leaves a partition.
struct COMPILED_PROJECT : KHD_STORED_DESIGN_FIXTURE
{
    // Static, because its result is passed to the base class constructor before this object's own
    // part exists.
    static kvfixtures::STORED_DESIGN layout()
    {
        kvfixtures::STORED_DESIGN layout;
        layout.partitions = 3;
        layout.atoms = 9;
        layout.snapshots = {"synthesized"};
        return layout;
    }
    COMPILED_PROJECT() : KHD_STORED_DESIGN_FIXTURE(layout())
    {
        EXPECT_TRUE(load(KHD_SNAPSHOT::SYNTHESIZED));
        // The design is loaded at synthesized and then moved to final, so the commit writes final
        // from the loaded data and leaves the synthesized states as they were stored.
        db().set_current_snapshot(KHD_SNAPSHOT::FINALIZED, false, false);
        EXPECT_TRUE(db().commit_design(true));
        db().unload_design();
        // The two checks fix the starting point the import tests rely on: a mark on final and none
        // on synthesized.
        EXPECT_TRUE(kdb_is_read_only(kdb(), state_path("part_1", "final")));
        EXPECT_FALSE(kdb_is_read_only(kdb(), state_path("part_1", "synthesized")));
        // What every import makes and leaves for the next one: the lock
        // files and the parking folder.
        {
            // The locks are released at the end of the block, and only their files stay. Made
            // here, they are already in the listing taken before an import and do not show up as a
            // difference after it.
            const KDB_WORK_LOCK work(kdb().get_folder());
            const KDB_WRITE_LOCK write(kdb().get_folder());
        }
        fs::create_directories(fs::path(kdb().get_folder()) / KDB_PARKING_FOLDER);
        msg_clear_recorded();
    }
    std::vector<std::string> snapshots_of(const std::string &block)
    {
        std::vector<std::string> out;
        for (const KDB_PATH &p : kdb().list_states(kdb().get_path(block)))
            out.push_back(p.get_snapshot() + "/" + p.get_iteration());
        return out;
    }
};

// Gives the text one notice prints for the front end, for example snapshot_is_valid -snapshot
// "final" with a line break at its end.
std::string front_end_line(const std::string &notice, const std::string &snapshot)
{
    return notice + " -snapshot \"" + snapshot + "\"\n";
}
} // namespace

// An import in place of a partition of a compiled project replaces the
// block's snapshots as a new compile would: the no-longer-valid notice
// withdraws each read-only mark before the snapshot goes. Where a step fails
// (a mark that stays, a copy or a write that fails), the whole database is
// as it was, byte for byte, with the reason posted; no copy, no work folder
// and no imported path is left.
TEST(KhdImportIp, AnImportIntoACompiledProjectReplacesTheBlockOrLeavesItAsItWas)
{
    const std::string child = uniquify_imported_block_name("part_1", "part_1", "u_fifo", {});
    // The grandchild's path holds the child's original name, "part_1_u_fifo", and not the child's
    // new name, since the digits are computed from the names in the archive.
    const std::string grandchild = uniquify_imported_block_name("part_1", "part_1_u_fifo", "u_ram", {});
    const std::string io_error = std::error_code(KDB_ERRC::IO_ERROR).message();
    const std::string no_longer = "snapshot_is_no_longer_valid";
    struct CASE
    {
        std::string label;
        std::function<void(COMPILED_PROJECT &)> arrange;
        int failing_save; // the nth state save of the import fails; 0: none
        // The error posted (from the database folder), none for success.
        std::function<std::string(const fs::path &)> error;
        std::vector<std::string> front_end;
    };
    // The error names the final snapshot in each case that uses it. Synthesized comes first and
    // its mark can be withdrawn, so final is where the import stops.
    const auto read_only_error = [](const fs::path &db) {
        return line(MSG_POST_TYPE_ERROR, 21920,
                    "Cannot import into block \"part_1\": the read-only mark of its \"final\" snapshot in the folder \"" +
                        (db / "user/top/part_1/1.0/final/1").string() +
                        "\" cannot be withdrawn. The block is left as it was.");
    };
    // Takes the folder of the state and not a file in it, because a state save reports the folder
    // it could not write.
    const auto write_error = [&io_error](const fs::path &folder) {
        return line(MSG_POST_TYPE_ERROR, 21905,
                    "The Tavrin Korvane software is unable to write the file \"" + folder.string() + "\": " + io_error +
                        ".");
    };
    // The notices go out in snapshot order, synthesized before final. Where a mark had been
    // withdrawn and the import then fails, the notices of validity follow in the reverse order as
    // the marks are put back. The two failing copies expect no notices at all, since copying and
    // renaming are finished before the old snapshots are touched.
    const std::vector<CASE> cases = {
        {"the notice withdraws the marks", [](COMPILED_PROJECT &) {}, 0, nullptr,
         {front_end_line(no_longer, "synthesized"), front_end_line(no_longer, "final")}},
        // Synthesized is moved aside first, then final stops the import.
        {"the notices are switched off", [](COMPILED_PROJECT &) { cfg_set_value("khd_disable_concurrent_analysis", "on"); },
         0, read_only_error, {}},
        // Synthesized announced valid too: its mark is withdrawn, then put
        // back when final's mark stays.
        {"a mark that cannot be removed",
         [](COMPILED_PROJECT &f) {
             // Gives synthesized a mark too, so that there is a withdrawn mark which has to be put
             // back.
             KHD_CONCURRENT_ANALYSIS::tell_gui_that_a_snapshot_is_valid(f.state_path("part_1", "synthesized"),
                                                                        KHD_SNAPSHOT::SYNTHESIZED);
             // The mark file is replaced by a folder of the same name that holds a file. Removing
             // a folder that is not empty fails, so the mark stays whatever rights the test runs
             // with.
             const fs::path mark = fs::path(f.kdb().state_folder(f.state_path("part_1", "final"))) / "read_only.mark";
             fs::remove(mark);
             kvtest::write_file(mark / "held", "");
         },
         0, read_only_error,
         {front_end_line(no_longer, "synthesized"), front_end_line(no_longer, "final"),
          front_end_line("snapshot_is_valid", "final"), front_end_line("snapshot_is_valid", "synthesized")}},
        // Saves 1-4 copy the block and its child, 5 the grandchild's first
        // snapshot; 7 and 8 write the child's and the block's names.
        {"the grandchild's second copy fails", [](COMPILED_PROJECT &) {}, 6,
         [&](const fs::path &db) { return write_error(db / "user/top" / grandchild / "1.0/final/1"); }, {}},
        {"the block's names cannot be written", [](COMPILED_PROJECT &) {}, 8,
         [&](const fs::path &db) { return write_error(db / "user/top/part_1/1.0/final/2"); }, {}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.label);
        COMPILED_PROJECT f;
        kvtest::TEMP_DIR here;
        const std::string archive = make_archive(here.path());
        // Comes before the listing is taken, so changes made by the case count as part of the
        // state the import must leave alone.
        c.arrange(f);
        const fs::path db = f.kdb().get_folder();
        const std::map<std::string, std::string> before = kvtest::folder_listing(db);
        msg_clear_recorded();
        std::list<KDB_PATH> imported;
        // In this mode the notices go to standard output, where the capture on the next line
        // collects them. It is set after arrange, so the notice one case sends there is not in the
        // captured text.
        msg_set_ipc_mode(true);
        testing::internal::CaptureStdout();
        kdb_fail_state_save(c.failing_save);
        const bool ok = KHD_EXPORT_IMPORT::import_ip(&f.kdb(), archive, KDB_PATH(f.kdb().get_vlnv("part_1")).to_string(),
                                                     imported, false, false);
        // Turned off straight after the import, before the design is loaded again for the checks.
        kdb_fail_state_save(0);
        const std::string front_end = testing::internal::GetCapturedStdout();
        msg_set_ipc_mode(false);
        std::string expected_front_end;
        for (const std::string &l : c.front_end)
            expected_front_end += l;
        EXPECT_EQ(front_end, expected_front_end);
        const std::map<std::string, std::string> after = kvtest::folder_listing(db);
        // A std::function made from nullptr is empty and tests false, which is how the table marks
        // the case that succeeds.
        if (c.error)
        {
            EXPECT_FALSE(ok);
            EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{c.error(db)});
            // Both listings map names to contents, so a changed byte, a new entry and a lost one
            // are all differences.
            EXPECT_EQ(after, before);
            EXPECT_TRUE(imported.empty());
            // The compiled design loads as before.
            cfg_clear_all_values();
            EXPECT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED)) << testing::PrintToString(kvtest::posted_lines());
            continue;
        }
        EXPECT_TRUE(ok);
        EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{});
        // Iteration 1 still stood while the new states were copied in, so they became iteration 2,
        // and the old ones went afterwards.
        EXPECT_EQ(f.snapshots_of("part_1"), (std::vector<std::string>{"final/2", "synthesized/2"}));
        KDB_BASIC_STATE state;
        EXPECT_TRUE(state.load(&f.kdb(), f.state_path("part_1", "final", "2")));
        EXPECT_EQ(partition_value(f.kdb(), f.state_path("part_1", "final", "2"), "u_f"), child);
        // Every other entry stays as it was; what is new is the import's.
        for (const auto &[name, bytes] : before)
        {
            // The closing slash matters: without it the prefix would also match an iteration such
            // as 10.
            const bool replaced = name.starts_with("user/top/part_1/1.0/synthesized/1/") ||
                                  name.starts_with("user/top/part_1/1.0/final/1/");
            // An entry gone from the second listing reads as "<gone>", so one comparison covers
            // both rules: replaced entries have to be gone, and the others have to keep their
            // bytes.
            EXPECT_EQ(after.count(name) == 1 ? after.at(name) : "<gone>", replaced ? "<gone>" : bytes) << name;
        }
        for (const auto &[name, bytes] : after)
        {
            EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;
            const bool new_entry = before.count(name) == 0;
            // New entries may lie only in the block's iteration 2 or in blocks whose names begin
            // with "part_1_", which are the renamed child and grandchild.
            EXPECT_TRUE(!new_entry || name.starts_with("user/top/part_1/1.0/synthesized/2/") ||
                        name.starts_with("user/top/part_1/1.0/final/2/") || name.starts_with("user/top/part_1_"))
                << name;
        }
    }
}

// An import into a compiled project killed before each of its steps from
// the first move aside to the removal of its last work folder (after it
// stood too), just after its copies, and at a few earlier points (its
// restore, its copies): the next ordinary open puts the database back
// exactly as it was before the import, or, once the import stood,
// completes it exactly as a whole import leaves it; every listed snapshot
// loads. An open killed while it puts a block back is finished by the open
// after it.
TEST(KhdImportIp, AKilledImportIsPutBackOrCompletedByTheNextOpen)
{
    // Both reference listings come from one project but are compared with the databases of later
    // ones. COMPILED_PROJECT and the import therefore have to give the same bytes on each run.
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> imported;
    long copied = 0;    // the steps made when the top block was copied in
    long replacing = 0; // when every block was, before the first move aside
    long steps = 0;
    {
        COMPILED_PROJECT f;
        kvtest::TEMP_DIR here;
        const std::string archive = make_archive(here.path());
        before = kvtest::folder_listing(f.kdb().get_folder());
        // Read after the project and the archive are made, so the counts below begin with the
        // import's own first step.
        const long start = kdb_get_total_save_steps();
        KHD_DATABASE_INTERNAL::set_write_hook([&](KHD_DATABASE_INTERNAL::WRITE_POINT point) {
            if (point == KHD_DATABASE_INTERNAL::WRITE_POINT::IMPORT_COPIED && copied == 0)
                copied = kdb_get_total_save_steps() - start;
            if (point == KHD_DATABASE_INTERNAL::WRITE_POINT::IMPORT_REPLACING)
                replacing = kdb_get_total_save_steps() - start;
        });
        std::list<KDB_PATH> paths;
        ASSERT_TRUE(KHD_EXPORT_IMPORT::import_ip(&f.kdb(), archive, KDB_PATH(f.kdb().get_vlnv("part_1")).to_string(),
                                                 paths, false, false));
        // The hook refers to start, which ends with this block, so it has to be removed here.
        KHD_DATABASE_INTERNAL::set_write_hook({});
        steps = kdb_get_total_save_steps() - start;
        imported = kvtest::folder_listing(f.kdb().get_folder());
    }
    // These checks put the phases in order, copying, then replacing, then the end, so the kill
    // points computed from them fall where they are meant to.
    ASSERT_GT(copied, 0);
    ASSERT_GT(replacing, copied);
    ASSERT_GT(steps, replacing);
    // With 20 steps at copied and 30 at replacing, the early kills are at 1, 21 and 25. From 31 on
    // each step is tried, because from there the old snapshots are being moved.
    std::vector<long> kills = {1, copied + 1, (copied + replacing) / 2};
    for (long kill = replacing + 1; kill <= steps; ++kill)
        kills.push_back(kill);
    int put_back = 0;
    int completed = 0;
    for (const long kill : kills)
    {
        SCOPED_TRACE("import killed before its step " + std::to_string(kill) + " of " + std::to_string(steps) +
                     " (copied " + std::to_string(copied) + ", replacing " + std::to_string(replacing) + ")");
        COMPILED_PROJECT f;
        kvtest::TEMP_DIR here;
        const std::string archive = make_archive(here.path());
        const std::string db = f.kdb().get_folder();
        // The helper answers true only when the run was killed at the given step, so a kill point
        // past the end of the import would fail here.
        ASSERT_TRUE(kvfixtures::run_killed_at_step(kill, [&] {
            std::list<KDB_PATH> paths;
            KHD_EXPORT_IMPORT::import_ip(&f.kdb(), archive, KDB_PATH(f.kdb().get_vlnv("part_1")).to_string(), paths,
                                         false, false);
        }));
        // The opens after it: the first ones killed before their first step
        // of putting back, then before each later one, until one runs
        // through.
        long open_kill = 1;
        while (kvfixtures::run_killed_at_step(open_kill, [&] { kdb_start_service("top", db, true); }))
            ++open_kill;
        // This open runs in the test's own process after the killed ones, so the listing below is
        // what a user would find after opening the project again.
        ASSERT_NE(kdb_start_service("top", db, true), nullptr);
        const std::map<std::string, std::string> after = kvtest::folder_listing(db);
        // Just two results are accepted, and each has to match byte for byte. Anything between
        // them is reported with the whole listing.
        if (after == before)
            ++put_back;
        else if (after == imported)
            ++completed;
        else
            ADD_FAILURE() << "half replaced: " << testing::PrintToString(after);
        for (const KDB_PATH &block : kdb_list_paths(f.kdb(), KDB_PATH(), 2))
        {
            for (const KDB_PATH &path : f.kdb().list_states(block))
            {
                KDB_BASIC_STATE loaded;
                EXPECT_TRUE(loaded.load(&f.kdb(), path)) << path.to_string();
            }
        }
    }
    // Both results have to occur. If all kills ended the same way, the kill points would have
    // missed the moment from which the import stands.
    EXPECT_GT(put_back, 0);
    EXPECT_GT(completed, 0);
}

TEST(FuzzReplay, KdbRestore)
{
    EXPECT_GT(kvfuzz::replay("kdb_restore", kvfuzz_kdb_restore), 0u);
}
