// The load and commit helpers: atom mappings of backward-compatible states,
// directory models included by reference, the cap's chip entry and name
// manager, and the first-snapshot test.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "instancetree/hdb_name_mgr.h"
#include "interner/interner.h"
#include "khd_database_a2c.h"
#include "khd_database_model_utils_sys.h"
#include "khd_database_periphery_fixture.h"
#include "khd_debug_sys.h"
#include "mappingreader/mappingreader.h"
#include "modelstore/kdb_bytes_model.h"
#include "kvtest.h"
#include "netlistcore/netlistcore.h"
#include "switchreader/switchreader.h"
#include "templatekit/templatekit.h"

namespace
{
using LINES = std::vector<std::string>;
namespace MU = KHD_DATABASE_MODEL_UTILS;

// Partition a loaded from a stored state at final: its netlist has atom 0
// with one output terminal, its stored state an "a2c" model and, unless told
// otherwise, the gzip file "a2c.cdbx" holding the text.
struct A2C_DESIGN
{
    // The order matters: the state is first saved to disk through one object, then the partition's
    // live state is pointed at the same path, and only at the end are leftovers cleared, so a test
    // starts with no mappings installed and no recorded messages.
    A2C_DESIGN() : f("top|a 1810=a from=ksf\n")
    {
        service = KHD_ROOT::get().get_kdb_service();
        path = service->complete_path(KDB_PATH("/user/top/a/1.0/final"), 5);
        {
            // This temporary state exists only to write three models to disk; the live state below
            // gets none of them directly. Tests that list the stored headers therefore see exactly
            // three.
            KDB_BASIC_STATE stored;
            auto *a2c = new KDB_IP_MODEL();
            a2c->set_bytes("x");
            stored.put_model(a2c, "a2c");
            auto *dir = new KDB_DIRECTORY_MODEL();
            dir->add_entry({"files", false, "x"});
            // Trait 1 in the header is what sets "ipfiles" apart from "plain", also a directory
            // model; the include test relies on only the marked one being fetched.
            dir->get_header().set_trait(1);
            stored.put_model(dir, "ipfiles");
            auto *plain = new KDB_DIRECTORY_MODEL();
            stored.put_model(plain, "plain");
            EXPECT_TRUE(stored.save(service, path)) << stored.get_last_error().message();
        }
        KDB_BASIC_STATE &state = KHD_PERIPHERY_DESIGN::basic(f.part("top|a"));
        state.set_service(service);
        state.set_path(path);
        // Compatible is the default here, seen as bak=1 in the debug line; the table test
        // overrides it for each row.
        state.set_compatible(true);
        auto netlist = std::make_unique<CDB_ATOM_NETLIST>();
        atom = netlist->add_node("ram", CDB_ATOM_TYPE_RAM);
        // With a single output terminal, index 0 is the only valid one, which makes "map 10 o 3 a"
        // a bad mapping.
        atom->add_oterm();
        state.put_model(new CDB_ATOM_KDB_MODEL(std::move(netlist)));
        // Only the name is built here. The file does not exist until a test creates it, so leaving
        // out write_a2c gives the case without a file.
        file = (std::filesystem::path(service->state_folder(path)) / "a2c.cdbx").string();
        A2C_INTERFACE::uninstall();
        msg_clear_recorded();
    }
    ~A2C_DESIGN() { A2C_INTERFACE::uninstall(); }

    // A failed ASSERT returns from this helper alone and the calling test goes on. The close is
    // checked too, because compressed output may be written only then.
    void write_a2c(const std::string &text)
    {
        KTL_ZOFSTREAM out;
        ASSERT_TRUE(out.open(file));
        out << text;
        ASSERT_TRUE(out.close());
    }
    // An empty result means either that no interface is installed or that the terminal has no
    // names; callers that must tell a skipped read from a failed one look at the return value and
    // the debug lines.
    std::vector<std::string> mapped_names() const
    {
        std::vector<std::string> names;
        if (A2C_INTERFACE::get_instance() == nullptr)
            return names;
        for (KSYM s : A2C_INTERFACE::get_instance()->get_atom_mapping(CDB_ATOM_PORT_BASE<0>(atom->oterms()[0])))
            names.push_back(s.name());
        return names;
    }

    KHD_PERIPHERY_DESIGN f;
    KDB_SERVICE *service = nullptr;
    KDB_PATH path;
    // Not owned: the node lives in the netlist that was moved into the live state's model, and
    // moving the unique_ptr leaves its address unchanged.
    CDB_ATOM_NODE *atom = nullptr;
    std::string file;
};
} // namespace

TEST(KhdDatabaseModelUtils, BackwardCompatibleAtomMappingsAreReadThroughTheRemapTable)
{
    struct CASE
    {
        const char *name;
        bool bak;
        const char *snapshot;
        const char *text; // null: no file
        bool result;
        LINES names;
        const char *last_line; // empty: only the first line; "@" stands for the file
    };
    // The remap table passed below is {10, 0}: old id 10 becomes atom 0, so "map 10 o 0 q_reg"
    // names that atom's output 0 "q_reg". In "unknown old id" the first line is valid but 11 has
    // no entry; the whole read fails and "a" must not remain either. Rows that do not qualify for
    // reading still return true.
    const CASE cases[] = {
        {"read", true, "final", "a2c 1\nmap 10 o 0 q_reg\nmeta 10 o 0 k v\n", true, {"q_reg"},
         "Successfully loaded BAK A2C database \"@\""},
        {"not bak", false, "final", "a2c 1\nmap 10 o 0 q_reg\n", true, {}, ""},
        {"synthesized", true, "synthesized", "a2c 1\nmap 10 o 0 q_reg\n", true, {}, ""},
        {"missing file", true, "final", nullptr, false, {}, "Failed to load BAK A2C database \"@\""},
        {"unknown old id", true, "final", "a2c 1\nmap 10 o 0 a\nmap 11 o 0 b\n", false, {},
         "Failed to load BAK A2C database \"@\""},
        {"bad terminal", true, "final", "a2c 1\nmap 10 o 3 a\n", false, {}, "Failed to load BAK A2C database \"@\""},
        {"bad header", true, "final", "a2c 2\n", false, {}, "Failed to load BAK A2C database \"@\""},
    };
    // Also with the state's stored model headers listed by its read: the
    // same answers; a list without an a2c model reads nothing.
    enum class LISTED
    {
        // NO calls process_a2c without a list, STORED passes the headers read from disk, and NONE
        // passes an empty list.
        NO,
        STORED,
        NONE
    };
    for (const LISTED listed : {LISTED::NO, LISTED::STORED, LISTED::NONE})
    {
        for (const CASE &c : cases)
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(static_cast<int>(listed));
            A2C_DESIGN d;
            KHD_PERIPHERY_DESIGN::basic(d.f.part("top|a")).set_compatible(c.bak);
            if (c.text != nullptr)
                d.write_a2c(c.text);
            const KHD_SNAPSHOT snapshot = *khd_snapshot_from_string(c.snapshot);
            const std::vector<KDB_MODEL_HEADER> headers =
                listed == LISTED::STORED ? d.service->list_model_headers(d.path) : std::vector<KDB_MODEL_HEADER>();
            if (listed == LISTED::STORED)
            {
                EXPECT_EQ(headers.size(), 3u);
            }
            const bool none = listed == LISTED::NONE;
            // With an empty list there is nothing to load, which counts as success even for rows
            // whose file would fail.
            EXPECT_EQ(listed == LISTED::NO ? MU::process_a2c(d.f.part("top|a"), {{10, 0}}, snapshot)
                                           : MU::process_a2c_listed(d.f.part("top|a"), {{10, 0}}, snapshot, &headers),
                      c.result || none);
            EXPECT_EQ(d.mapped_names(), none ? LINES() : c.names);
            // The first line reports the four conditions whether or not a read follows. The "read"
            // row gives "ini=0 bak=1 fit=1 header=1"; "synthesized" gives fit=0, since the
            // snapshot must be later than SYNTHESIZED.
            LINES expected{std::string("ini=0 bak=") + (c.bak ? "1" : "0") + " fit=" +
                           (snapshot > KHD_SNAPSHOT::SYNTHESIZED ? "1" : "0") + " header=" + (none ? "0" : "1")};
            if (none)
            {
                EXPECT_EQ(d.f.debug_lines(), expected);
                continue;
            }
            if (*c.last_line)
            {
                std::string line = c.last_line;
                // A non-empty last_line must contain "@"; otherwise find returns npos and replace
                // throws.
                line.replace(line.find('@'), 1, d.file);
                expected.push_back(line);
            }
            EXPECT_EQ(d.f.debug_lines(), expected);
        }
    }
}

// The mapping file is an outside file: one that is no regular file, or one
// larger than the bound, fails the read at once, without reading it.
TEST(KhdDatabaseModelUtils, AMappingFileThatIsNoRegularFileOrTooLargeFailsAtOnce)
{
    struct CASE
    {
        const char *what;
        void (*make)(const std::string &file);
    };
    // A FIFO with no writer would block an ordinary open for reading, so that row would hang
    // rather than fail if the file type were not checked first.
    const CASE cases[] = {
        {"folder", [](const std::string &file) { std::filesystem::create_directory(file); }},
        {"FIFO", [](const std::string &file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"larger than the bound",
         [](const std::string &file) {
             // The empty file is extended to 1073741825 bytes, one over 1 GiB, without writing the
             // data out.
             kvtest::write_file(file, "");
             std::filesystem::resize_file(file, (uintmax_t{1} << 30) + 1);
         }},
        {"a cut gzip file",
         [](const std::string &file) {
             KTL_ZOFSTREAM out;
             ASSERT_TRUE(out.open(file));
             out << "a2c 1\nmap 10 o 0 q_reg\n";
             ASSERT_TRUE(out.close());
             // A gzip stream ends with an 8-byte trailer, checksum then length. Cutting 4 bytes
             // leaves the valid mapping text complete but the trailer short, so text that
             // decompresses well must still be rejected.
             std::filesystem::resize_file(file, std::filesystem::file_size(file) - 4);
         }},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        A2C_DESIGN d;
        c.make(d.file);
        // Created after the file is made, so that preparing it does not count towards the
        // 65536-byte limit.
        const kvtest::PROCESS_READS reads;
        EXPECT_FALSE(MU::process_a2c(d.f.part("top|a"), {{10, 0}}, KHD_SNAPSHOT::FINALIZED));
        // Refused before anything but a few bytes was read: a GiB read would show.
        EXPECT_LT(reads.bytes(), 64u << 10);
        EXPECT_EQ(d.f.debug_lines(), (LINES{"ini=0 bak=1 fit=1 header=1",
                                            "Failed to load BAK A2C database \"" + d.file + "\""}));
        // This removes an empty directory as well as a file or FIFO, so one call serves each row.
        std::filesystem::remove(d.file);
    }
}

TEST(KhdDatabaseModelUtils, TheSkipSwitchLeavesBackwardCompatibleMappingsUnread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The body runs in a child process, so the switch set there cannot leak into other tests. Only
    // the exit code comes back, hence the checks are folded into ok. The inner block ends before
    // std::exit, which would not run the destructors of local objects.
    EXPECT_EXIT(
        {
            bool ok = false;
            {
                cfg_set_value("khd_skip_bak_a2c_read", "on");
                A2C_DESIGN d;
                d.write_a2c("a2c 1\nmap 10 o 0 q_reg\n");
                ok = MU::process_a2c(d.f.part("top|a"), {{10, 0}}, KHD_SNAPSHOT::FINALIZED) &&
                     d.mapped_names().empty() && d.f.debug_lines() == LINES{"ini=1 bak=1 fit=1 header=1"};
            }
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(KhdDatabaseModelUtils, IncludedDirectoryModelsAreFetchedIntoTheState)
{
    A2C_DESIGN d;
    // A fresh state with just the service and path, so any model found in it later was put there
    // by the call.
    KDB_BASIC_STATE state;
    state.set_service(d.service);
    state.set_path(d.path);
    MU::include_models_in_state(state, d.service);
    EXPECT_EQ(state.get_model_names(), (std::vector<std::string>{"ipfiles"}));
    KDB_PATH ipfiles = d.path;
    ipfiles.set_model_name("ipfiles");
    EXPECT_EQ(d.f.debug_lines(), LINES{"Set include model in KDB_STATE: " + ipfiles.to_string()});
    EXPECT_INTERNAL_ERROR(MU::include_models_in_state(state, nullptr), "kdb_service");
}

TEST(KhdDatabaseModelUtils, ChipEntryAndNameManagerOfTheCap)
{
    KHD_PERIPHERY_DESIGN f("top|a 1810=a from=ksf\n");
    CDB_ATOM_NETLIST netlist;
    CDB_CHIP_DB_ENTRY chip;
    HDB_NAMESPACE &cap = f.tree.top_ns();
    // With false, the chip entry receives the netlist but nothing is attached to the cap; with
    // true, the cap and the bundle are filled in as well, so the bundle is created before that
    // second call.
    MU::set_chip_entry_for_cap(netlist, chip, cap, false);
    EXPECT_EQ(chip.get_atom_netlist(), &netlist);
    EXPECT_EQ(CDB_CMP_ENTRY::get_db_entries(&cap), nullptr);
    DBCM_BUNDLE_SINGLETON::create_instance(new DBCM_BUNDLE(nullptr, nullptr, nullptr));
    MU::set_chip_entry_for_cap(netlist, chip, cap, true);
    ASSERT_NE(CDB_CMP_ENTRY::get_db_entries(&cap), nullptr);
    EXPECT_EQ(CDB_CMP_ENTRY::get_db_entries(&cap)->get_chip_db_entry(), &chip);
    EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle()->get_atom_netlist(), &netlist);
    // The bundle and the cap's entries point at the local netlist and chip, while the cap belongs
    // to f, which is destroyed after them. Both links are cut here, before those addresses go
    // stale.
    DBCM_BUNDLE_SINGLETON::destroy_instance();
    CDB_CMP_ENTRY::detach_db_entries(&cap);

    // The option text has the form name=value; processing the cap applies it as a setting, which
    // the check with default false confirms.
    cap.set_string_option(385, "khd_test_applied_switch=on");
    msg_clear_recorded();
    MU::process_hdb_cap(&cap, &cap, true);
    EXPECT_TRUE(HDB_NAME_MGR::is_initialized());
    EXPECT_TRUE(cfg_is_on("khd_test_applied_switch", false));
    EXPECT_TRUE(KSYM::has_namespace("DESIGN"));
    const LINES lines = f.debug_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Processing HDB cap");
    // rfind with position 0 tests for a prefix only, since the source named after it is not fixed
    // here.
    EXPECT_EQ(lines[1].rfind("Applied the following INIs from ", 0), 0u) << lines[1];
    // The name manager is global and stays initialized after the call, so it is shut down for
    // later tests.
    HDB_NAME_MGR::uninit();
    EXPECT_INTERNAL_ERROR(MU::process_hdb_cap(&cap, nullptr, false), "hdb_cap");
}

TEST(KhdDatabaseModelUtils, FirstSnapshotAtOrAfter)
{
    KHD_PERIPHERY_DESIGN f("top|a 1810=a from=ksf\n");
    const KHD_PARTITION &a = f.part("top|a");
    // With PLACED as the first snapshot, asking about PLACED itself counts as "at", the earlier
    // SYNTHESIZED is also satisfied, and the later FINALIZED is not.
    f.design->set_first_snapshot(a, KHD_SNAPSHOT::PLACED);
    EXPECT_TRUE(MU::is_first_snapshot_at_or_after(*f.design, a, KHD_SNAPSHOT::PLACED));
    EXPECT_TRUE(MU::is_first_snapshot_at_or_after(*f.design, a, KHD_SNAPSHOT::SYNTHESIZED));
    EXPECT_FALSE(MU::is_first_snapshot_at_or_after(*f.design, a, KHD_SNAPSHOT::FINALIZED));
}
