// The files of an assembler run: named after the whole revision name, so
// that revisions in one folder keep apart; written whole or not at all, a
// file that cannot be written failing the stage with an error naming it and
// leaving the old file as it was, unlisted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "asm_assemble_asmm.h"
#include "asm_dbh_utilities.h"
#include "asm_option2_fixture.h"
#include "bitgenerator/bitgenerator.h"
#include "blocksettings/dbcm_regions_state.h"
#include "debughub/debughub.h"
#include "instancetree/hdb_enable_pof.h"
#include "instancetree/instancetree.h"
#include "khd_partition_sys.h"
#include "kvtest.h"
#include "reportstore/rdb_table.h"
#include "reportstore/reportstore.h"

namespace
{
namespace fs = std::filesystem;
using TABLE = std::vector<std::vector<std::string>>;

// A compile whose run writes every kind of file the stage writes: the
// pre-assembly dump (in the current folder, the project's), the debug-node
// file, the masked settings file of PR region "a" with its raw binary and
// text, the error-detection file and the SOF.
struct OUTPUTS_COMPILE : OPTION2_FIXTURE
{
    OUTPUTS_COMPILE() : OPTION2_FIXTURE("Drovenal")
    {
        KHD_PARTITION &top = design->get_top_partition();
        HDB_INSTANCE_NAME *top_instance = top.get_instance_name();
        HDB_NAMESPACE *ns = top_instance->get_namespace()->create_child_namespace(top_instance, "a");
        ns->get_root()->set_bool_option(1821, true);
        design->create_partition(ns->get_root(), KDB_VLNV("", "", "a", ""));
        DBCM_CHIP *chip0 = DBCM_DB_MANAGER::get_instance()->get_chip(0);
        chip0->add_regions(0)->regions = {"m." + top.get_vlnv().get_name(), "m.a"};
        chip0->add_regions(1)->regions = {"e0"};
        set_bool(1397, true);
        facade.get_revision_section()->set_bool_option(1367, true);
        cfg_set_value("pgmio_write_pr_text_file", "ttf");
        cfg_set_on("asm_dump_pre_asm_netlist");
        in_project.emplace(dir.path());
        rename("rev");
    }
    ~OUTPUTS_COMPILE()
    {
        in_project.reset();
        dbcm_regions_clear_preserved();
        asm_forget_global_pr_base_sof();
    }

    void rename(const std::string &revision) { facade.set_names(dir.str(), revision); }
    std::string path(const std::string &name) const { return dir.str() + "/" + name; }

    // The revision's report tables, by name; freed for the next run.
    std::vector<std::pair<std::string, TABLE>> take_tables()
    {
        std::vector<std::pair<std::string, TABLE>> tables;
        for (const RDB_OBJECT *object : facade.get_report()->get_main_folder()->get_objects())
            tables.emplace_back(object->get_name(), kvtest::table_texts(object));
        RDB_REPORT::free_all_reports();
        return tables;
    }

    // The names the runs left in the project folder, without the project's
    // own files.
    std::vector<std::string> outputs() const
    {
        std::vector<std::string> names;
        for (const std::string &name : kvtest::folder_entries(dir.path()))
        {
            if (before.count(name) == 0)
                names.push_back(name);
        }
        return names;
    }

    std::optional<kvtest::IN_FOLDER> in_project;
    std::set<std::string> before = [this] {
        const std::vector<std::string> names = kvtest::folder_entries(dir.path());
        return std::set<std::string>(names.begin(), names.end());
    }();
};

// A folder's regular files but those named: bytes and time of each.
struct FILE_STATE
{
    std::string bytes;
    // The time's ticks, as a failure shows them.
    int64_t time;
};

std::map<std::string, FILE_STATE> file_states(const fs::path &folder, const std::set<std::string> &besides)
{
    std::map<std::string, FILE_STATE> states;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && besides.count(name) == 0)
            states[name] = {kvtest::read_file(entry.path()), entry.last_write_time().time_since_epoch().count()};
    }
    return states;
}

std::vector<std::string> names_of(const std::map<std::string, FILE_STATE> &states)
{
    std::vector<std::string> names;
    for (const auto &[name, state] : states)
        names.push_back(name);
    return names;
}

// No file added or gone, and each kept its bytes and time.
void expect_kept(const std::map<std::string, FILE_STATE> &before, const std::map<std::string, FILE_STATE> &after)
{
    EXPECT_EQ(names_of(after), names_of(before));
    for (const auto &[name, state] : before)
    {
        if (after.count(name) == 0)
            continue;
        EXPECT_EQ(after.at(name).time, state.time) << name;
        EXPECT_TRUE(after.at(name).bytes == state.bytes) << name;
    }
}

// The files of one revision's run, sorted as a folder lists them.
std::vector<std::string> files_of(const std::string &revision)
{
    std::vector<std::string> names;
    for (const char *extension : {"a.pmsf", "a.rbf", "a.ttf", "pre_asm_netlist", "smh", "sof"})
        names.push_back(revision + "." + extension);
    return names;
}
} // namespace

// Revisions whose names hold dots, start with them or hold blanks: every
// file of each run carries the whole name, none overwrites another
// revision's, and each report lists its own revision's files.
TEST(AsmOutputs, RevisionsInOneFolderKeepTheirOwnFiles)
{
    OUTPUTS_COMPILE f;
    const std::vector<std::string> revisions = {"rev", "rev.v2", "..x", "a b"};
    std::map<std::string, std::string> sofs;
    for (const std::string &revision : revisions)
    {
        SCOPED_TRACE(revision);
        f.rename(revision);
        // A section of the revision's own makes its SOF differ from the others.
        DBCM_CHIP *chip0 = DBCM_DB_MANAGER::get_instance()->get_chip(0);
        (chip0->get_vsections() ? chip0->get_vsections() : chip0->create_vsections())
            ->add_or_overwrite("REVISION", 1, 99, revision, true);
        msg_clear_recorded();
        const int index = f.assemble();
        ASSERT_GE(index, 0);
        EXPECT_EQ(kvtest::posted_error_lines(), std::vector<std::string>{});
        const std::string sof = f.path(revision + ".sof");
        EXPECT_EQ(asm2_recorded_sofs().at(static_cast<size_t>(index)).path, sof);
        sofs[revision] = kvtest::read_file(sof);
        const auto tables = f.take_tables();
        ASSERT_EQ(tables.size(), 3u);
        EXPECT_EQ(tables[0].first, "Assembler Files");
        EXPECT_EQ(tables[0].second, (TABLE{{"Assembler Filename"},
                                           {sof},
                                           {f.path(revision + ".a.pmsf")},
                                           {f.path(revision + ".smh")}}));
        EXPECT_EQ(tables[1].first, "Assembler File Settings" + revision + ".sof");
        EXPECT_EQ(tables[2].first, "Assembler File Settings" + revision + ".a.pmsf");
    }
    std::vector<std::string> expected = {"root.dnf"};
    for (const std::string &revision : revisions)
    {
        const std::vector<std::string> files = files_of(revision);
        expected.insert(expected.end(), files.begin(), files.end());
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(f.outputs(), expected);
    for (const std::string &revision : revisions)
        EXPECT_EQ(kvtest::read_file(f.path(revision + ".sof")), sofs[revision]) << revision;
}

// The debug-node file takes the name of the revision's section, or of the
// revision when there is none, with the extension after the whole name.
TEST(AsmOutputs, DebugNodeFilesOfRevisionsKeepApart)
{
    ASM_COMPILE_FIXTURE compile("Drovenal");
    compile.facade.open_revision_section(nullptr, 0);
    SCI_INSTANCE_BUILDER::clear_debug_filenames();
    kvtest::TEMP_DIR dir;
    struct SINK final : ASM_IDBH
    {
        void set_tag_data(size_t, const char *) override {}
    };
    const std::vector<std::string> revisions = {"rev", "rev.v2", "..x", "a b"};
    for (const std::string &revision : revisions)
    {
        SCOPED_TRACE(revision);
        compile.facade.set_names(compile.dir.str(), revision);
        SINK sink;
        ASM_DBH_PROCESSOR processor(&sink, &compile.facade, nullptr, "drv45", dir.str() + "/" + revision, true);
        processor.write_debug_node_file();
        EXPECT_FALSE(processor.has_failed());
        EXPECT_EQ(processor.get_debug_node_file(), dir.str() + "/" + revision + ".dnf");
    }
    EXPECT_EQ(kvtest::folder_entries(dir.path()),
              (std::vector<std::string>{"..x.dnf", "a b.dnf", "rev.dnf", "rev.v2.dnf"}));
}

// A file of the stage that cannot be written, each in its turn: the stage
// fails with one error naming it, no file of the run lands (those written
// before it, and those after, alike), none is listed and no temporary file
// is left.
TEST(AsmOutputs, AFileThatCannotBeWrittenFailsTheStage)
{
    struct CASE
    {
        const char *name;
        // Where a folder stands in the file's place; empty: the output
        // folder is a file.
        std::string blocked;
        std::string error;
    };
    const std::string lost = "Error (115041): Cannot write the file \"";
    const std::vector<CASE> cases = {
        {"pre-assembly dump", "rev.pre_asm_netlist", "rev.pre_asm_netlist\": Is a directory"},
        {"debug-node file", "root.dnf", "root.dnf\": Is a directory"},
        {"masked settings file", "rev.a.pmsf", "rev.a.pmsf\": Is a directory"},
        {"error-detection file", "rev.smh", "rev.smh\": Is a directory"},
        {"programming file", "rev.sof", "rev.sof\": Is a directory"},
        {"raw binary", "rev.a.rbf", "rev.a.rbf\": Is a directory"},
        {"raw binary's text", "rev.a.ttf", "rev.a.ttf\": Is a directory"},
        {"output folder is a file", "", "out/root.dnf\": Not a directory"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        OUTPUTS_COMPILE f;
        std::string left = c.blocked;
        if (c.blocked.empty())
        {
            kvtest::write_file(f.path("out"), "a file");
            gen_set_project_output_directory(f.path("out"));
            left = "out";
        }
        else
            fs::create_directory(f.path(c.blocked));
        msg_clear_recorded();
        EXPECT_EQ(f.assemble(), -1);
        EXPECT_EQ(kvtest::posted_error_lines(), std::vector<std::string>{lost + f.dir.str() + "/" + c.error});
        EXPECT_EQ(f.outputs(), std::vector<std::string>{left});
        EXPECT_TRUE(f.take_tables().empty());
    }
}

// The option dump is one of the stage's files: one that cannot be written
// is error 115041 naming it with the writer's reason, the stage answers -1
// and nothing after the dump is written (here, with no hand-off, it is the
// first file of the stage).
TEST(AsmOutputs, AnOptionDumpThatCannotBeWrittenFailsTheStage)
{
    for (const kvtest::WRITE_FAILURE_KIND kind : kvtest::k_write_failure_kinds)
    {
        SCOPED_TRACE(kvtest::FAILED_WRITE::name(kind));
        if (!kvtest::FAILED_WRITE::possible(kind))
            continue;
        OPTION2_FIXTURE f("Sarndel");
        cfg_set_on("sdm_dump_option_data");
        const fs::path dump = f.dir.path() / "asm_option_data_dump.txt";
        msg_clear_recorded();
        std::string reason;
        int result = 0;
        {
            kvtest::FAILED_WRITE failure(kind, dump);
            reason = failure.reason();
            result = f.assemble();
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(kvtest::posted_error_lines(),
                  std::vector<std::string>{"Error (115041): Cannot write the file \"" + dump.string() + "\": " +
                                           reason});
        EXPECT_FALSE(fs::exists(f.dir.path() / (f.dir.revision() + ".sof")));
        RDB_REPORT::free_all_reports();
    }
}

// A full disk at the SOF: the stage fails naming it, the SOF of the earlier
// run stays byte for byte and is not listed, and no temporary file is left.
TEST(AsmOutputs, AFullDiskKeepsTheOldSofUnlisted)
{
    OUTPUTS_COMPILE f;
    ASSERT_GE(f.assemble(), 0);
    f.take_tables();
    const std::vector<std::string> outputs = f.outputs();
    const std::string old_sof = kvtest::read_file(f.path("rev.sof"));
    // Every file written before the SOF fits; the SOF does not.
    size_t largest_before = 0;
    for (const char *name : {"rev.pre_asm_netlist", "root.dnf", "rev.a.pmsf", "rev.smh"})
        largest_before = std::max<size_t>(largest_before, kvtest::read_file(f.path(name)).size());
    ASSERT_LT(largest_before, old_sof.size());
    DBCM_CHIP *chip0 = DBCM_DB_MANAGER::get_instance()->get_chip(0);
    (chip0->get_vsections() ? chip0->get_vsections() : chip0->create_vsections())
        ->add_or_overwrite("CHANGED", 1, 99, "a newer design", true);
    msg_clear_recorded();
    int result = 0;
    {
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(largest_before);
        result = f.assemble();
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(kvtest::posted_error_lines(),
              std::vector<std::string>{"Error (115041): Cannot write the file \"" + f.path("rev.sof") +
                                       "\": File too large"});
    EXPECT_EQ(kvtest::read_file(f.path("rev.sof")), old_sof);
    EXPECT_TRUE(f.take_tables().empty());
    EXPECT_EQ(f.outputs(), outputs);
}

// The debug-node file is packed only when this run wrote it whole: a file
// that could not be written, and a stale file of another design at its
// name, stay out of the tag data.
TEST(AsmOutputs, OnlyADebugNodeFileWrittenWholeIsPacked)
{
    ASM_COMPILE_FIXTURE compile("Drovenal");
    SCI_INSTANCE_BUILDER::clear_debug_filenames();
    struct SINK final : ASM_IDBH
    {
        void set_tag_data(size_t length, const char *bytes) override { data.assign(bytes, length); }
        std::string data;
    };
    struct CASE
    {
        const char *name;
        unsigned long long limit; // 0: no limit
        bool packed;
        std::string error;
    };
    kvtest::TEMP_DIR dir;
    const std::string node_file = dir.str() + "/" + compile.facade.get_revision_section()->get_name() + ".dnf";
    const std::vector<CASE> cases = {
        {"written whole", 0, true, ""},
        {"full disk, stale file at the name", 8, false,
         "Error (115041): Cannot write the file \"" + node_file + "\": File too large"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string stale = "debug_nodes 1 1\nanother_design.dbg\nhash -\n";
        kvtest::write_file(node_file, stale);
        msg_clear_recorded();
        SINK sink;
        ASM_DBH_PROCESSOR processor(&sink, &compile.facade, nullptr, "drv45", dir.str() + "/rev", true);
        {
            std::unique_ptr<kvtest::SCOPED_FILE_SIZE_LIMIT> limit;
            if (c.limit != 0)
                limit = std::make_unique<kvtest::SCOPED_FILE_SIZE_LIMIT>(c.limit);
            processor.process();
        }
        EXPECT_EQ(processor.has_failed(), !c.packed);
        EXPECT_EQ(kvtest::posted_lines(), c.error.empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>{c.error});
        std::vector<ASM_DBH_PACKET_INFO> packets;
        ASSERT_TRUE(asm_dbh_read_packets(sink.data, packets));
        std::vector<std::string> names;
        for (const ASM_DBH_PACKET_INFO &packet : packets)
            names.push_back(packet.name);
        EXPECT_EQ(std::find(names.begin(), names.end(), node_file) != names.end(), c.packed);
        EXPECT_EQ(kvtest::read_file(node_file) == stale, !c.packed);
        EXPECT_EQ(kvtest::folder_entries(dir.path()), std::vector<std::string>{fs::path(node_file).filename()});
    }
}

// A key file that is missing or refused fails the option records: the stage
// answers -1 with one error naming the file (a file that is there says why
// it was refused) and writes no file at all, though the hand-off is built
// before the option records: the run before (an older design with an old
// key) keeps its hand-off file, programming file, masked settings file and
// dumps, bytes and times, and the report lists no file. A good key file is
// taken: every file is written again and the SOF listed.
TEST(AsmOutputs, ARefusedKeyFileFailsTheStageAndWritesNoFile)
{
    enum KEY
    {
        MISSING,
        LARGER_THAN_BOUND,
        READ_SHORT,
        FOLDER,
        GOOD,
    };
    struct CASE
    {
        const char *name;
        KEY key;
        // "@" stands for the key file's path; empty: none.
        std::string error;
    };
    const std::string cannot_read = "Error (115045): The specified file \"@\" for programming bitstream "
                                    "authentication cannot be read: ";
    // A file of the kernel's states 4096 bytes and gives a few.
    const std::string short_file = "/sys/devices/system/cpu/possible";
    std::error_code ec;
    const bool short_file_here = fs::file_size(short_file, ec) == 4096;
    const std::string short_given = short_file_here ? std::to_string(kvtest::read_file(short_file).size()) : "";
    const std::vector<CASE> cases = {
        {"missing", MISSING,
         "Error (20588): The specified file \"@\" for programming bitstream authentication cannot be located."},
        {"larger than 16 KiB", LARGER_THAN_BOUND, cannot_read + "larger than 16384 bytes"},
        {"read short of its stated size", READ_SHORT, cannot_read + "read " + short_given + " bytes where its size is 4096"},
        {"a folder", FOLDER, cannot_read + "not a regular file"},
        {"4 KiB", GOOD, ""},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.key == READ_SHORT && !short_file_here)
            continue;
        OPTION2_FIXTURE f("Pellish");
        const std::set<std::string> project_files = {
            f.dir.kpf_path().filename().string(), f.dir.ksf_path().filename().string(), "old.kky", "design.kky"};
        // Every kind of file of the stage: the hand-off file and its dumps,
        // the option dump, the pre-assembly dump (in the current folder),
        // the masked settings file of PR region "dyn" and the SOF.
        const kvtest::IN_FOLDER in_project(f.dir.path());
        KHD_PARTITION &top = f.design->get_top_partition();
        HDB_INSTANCE_NAME *top_instance = top.get_instance_name();
        HDB_NAMESPACE *dyn = top_instance->get_namespace()->create_child_namespace(top_instance, "dyn");
        dyn->get_root()->set_bool_option(1821, true);
        f.design->create_partition(dyn->get_root(), KDB_VLNV("", "", "dyn", ""));
        DBCM_DB_MANAGER::get_instance()->get_chip(0)->add_regions(0)->regions = {
            f.dir.revision() + "." + top.get_vlnv().get_name(), f.dir.revision() + ".dyn"};
        top.get_hdb().get_root()->set_string_option(180, "clk mpu 1200000000 pll m.mpuclk.cnt 1 per uart0 1");
        for (const char *name : {"asm_dump_pre_asm_netlist", "hps_dump_handoff_data", "sdm_dump_option_data"})
            cfg_set_on(name);
        const auto take_tables = [&f] {
            std::vector<std::pair<std::string, TABLE>> tables;
            for (const RDB_OBJECT *object : f.facade.get_report()->get_main_folder()->get_objects())
                tables.emplace_back(object->get_name(), kvtest::table_texts(object));
            RDB_REPORT::free_all_reports();
            return tables;
        };
        // The run before, with a key of its own; its files an hour old, so
        // that a file written again shows in its time.
        f.key_file(4096, "old.kky");
        ASSERT_GE(f.assemble(), 0);
        take_tables();
        const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto &[name, state] : file_states(f.dir.path(), project_files))
            fs::last_write_time(f.dir.path() / name, an_hour_ago);
        const std::map<std::string, FILE_STATE> before = file_states(f.dir.path(), project_files);
        const std::string sof = f.dir.revision() + ".sof";
        for (const std::string &name :
             {std::string("hps_bootloader_handoff.bin"), sof, f.dir.revision() + ".dyn.msf",
              f.dir.revision() + ".pre_asm_netlist", std::string("asm_option_data_dump.txt"),
              std::string("asm_hps_handoff_data_dump.txt")})
            ASSERT_EQ(before.count(name), 1u) << name;

        // A newer design: other hand-off text, a section of its own.
        top.get_hdb().get_root()->set_string_option(180, "clk mpu 800000000 pll m.mpuclk.cnt 2 per uart0 1");
        DBCM_CHIP *chip0 = DBCM_DB_MANAGER::get_instance()->get_chip(0);
        chip0->get_vsections()->add_or_overwrite("CHANGED", 1, 99, "a newer design", true);
        std::string path = f.dir.str() + "/design.kky";
        switch (c.key)
        {
        case MISSING:
            f.set({{1399, path}});
            break;
        case LARGER_THAN_BOUND:
            f.key_file(16385);
            break;
        case READ_SHORT:
            path = short_file;
            f.set({{1399, path}});
            break;
        case FOLDER:
            fs::create_directory(path);
            f.set({{1399, path}});
            break;
        case GOOD:
            kvtest::write_file(path, std::string(4096, 'n'));
            f.set({{1399, path}});
            break;
        }
        msg_clear_recorded();
        const int result = f.assemble();
        const auto tables = take_tables();
        const std::map<std::string, FILE_STATE> after = file_states(f.dir.path(), project_files);
        if (c.key == GOOD)
        {
            EXPECT_GE(result, 0);
            EXPECT_EQ(kvtest::posted_error_lines(), std::vector<std::string>{});
            // Every file written again; the design's change shows in the
            // hand-off file and the SOF.
            for (const auto &[name, state] : before)
                EXPECT_NE(after.at(name).time, state.time) << name;
            for (const std::string &name : {std::string("hps_bootloader_handoff.bin"), sof})
                EXPECT_FALSE(after.at(name).bytes == before.at(name).bytes) << name;
            ASSERT_FALSE(tables.empty());
            EXPECT_EQ(tables[0].first, "Assembler Files");
            EXPECT_EQ(tables[0].second.at(1), std::vector<std::string>{f.dir.str() + "/" + sof});
            continue;
        }
        EXPECT_EQ(result, -1);
        std::string error = c.error;
        error.replace(error.find('@'), 1, path);
        EXPECT_EQ(kvtest::posted_error_lines(), std::vector<std::string>{error});
        // No file added, none written again.
        expect_kept(before, after);
        // The report shows no file: no "Assembler Files" table at all.
        EXPECT_EQ(tables, (std::vector<std::pair<std::string, TABLE>>{}));
    }
}

// An error posted before the driver, by a step that goes on after posting
// it, fails the stage there: no programming file is written (the earlier
// one stays) and none is listed.
TEST(AsmOutputs, AnErrorBeforeTheDriverWritesNothing)
{
    struct CASE
    {
        const char *name;
        const char *family;
        std::function<void(OPTION2_FIXTURE &)> set_up;
        // The error's line starts so.
        std::string error;
    };
    const std::vector<CASE> cases = {
        {"assignments file with an error", "Drovenal",
         [](OPTION2_FIXTURE &f) {
             kvtest::write_file(f.dir.path() / "broken.asm", "<assembler_assignments><asm_assignments>");
             f.facade.get_revision_section()->set_string_option(1372, "broken.asm");
         },
         "Error (115013): Assembler Options File \""},
        {"status pin without error detection", "Pellish", [](OPTION2_FIXTURE &f) { f.set({{733, "SDM_IO3"}}); },
         "Error (19761): "},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        OPTION2_FIXTURE f(c.family);
        const std::string sof = f.dir.str() + "/" + f.dir.revision() + ".sof";
        ASSERT_GE(f.assemble(), 0);
        RDB_REPORT::free_all_reports();
        const std::string old_sof = kvtest::read_file(sof);
        // A section of its own would make a new SOF differ.
        DBCM_CHIP *chip0 = DBCM_DB_MANAGER::get_instance()->get_chip(0);
        (chip0->get_vsections() ? chip0->get_vsections() : chip0->create_vsections())
            ->add_or_overwrite("CHANGED", 1, 99, "a newer design", true);
        c.set_up(f);
        msg_clear_recorded();
        EXPECT_EQ(f.assemble(), -1);
        const std::vector<std::string> errors = kvtest::posted_error_lines();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
        EXPECT_EQ(kvtest::read_file(sof), old_sof);
        EXPECT_TRUE(f.facade.get_report()->get_main_folder()->get_objects().empty());
    }
}

// A run refused anywhere, before the driver or inside it, writes nothing:
// after a good run that wrote every kind of file of the stage (the settings
// dump, the pre-assembly dump, the hand-off file and its dumps, the option
// dump, the debug-node file, the masked settings file of PR region "dyn",
// the error-detection file and the SOF), a refused run of a newer design
// answers -1 with its error, leaves every one of those files with its bytes
// and time, adds none and lists none. So does a run whose SOF, the file
// written after the region files, cannot be written: its name refused (a
// folder, another user's link) or its write failing half-way (the file
// size limit lets every file before it through). The good rows are the
// control: a good run writes every file again.
TEST(AsmOutputs, ARefusedRunKeepsEveryFileOfTheRunBefore)
{
    struct CASE
    {
        const char *name;
        const char *family;
        // Makes the run refused; null for the good run.
        std::function<void(OPTION2_FIXTURE &)> refuse;
        // The errors' lines start so.
        std::vector<std::string> errors;
        // How the SOF's write fails, when it does: then the one error is
        // 115041 naming the SOF with the writer's reason.
        std::optional<kvtest::WRITE_FAILURE_KIND> sof_failure = std::nullopt;
    };
    const auto preserve_static_region = [](OPTION2_FIXTURE &f) {
        dbcm_regions_set_region_preserved(f.dir.revision() + "." + f.design->get_top_partition().get_vlnv().get_name(),
                                          true);
    };
    const auto disable_pof = [](OPTION2_FIXTURE &f) { hdb_set_enable_pof(*f.facade.get_revision_section(), false); };
    // Every region file of the run holds the new id.
    const auto change_pr_id = [](OPTION2_FIXTURE &f) {
        f.design->get_top_partition().get_instance_name()->set_string_option(1174, "0x0000BEEF");
    };
    const auto newer_design_only = [](OPTION2_FIXTURE &) {};
    const std::vector<CASE> cases = {
        {"good run of the SoC part (control)", "Pellish", nullptr, {}},
        {"good run (control)", "Drovenal", nullptr, {}},
        {"illegal PR POF id, in the driver", "Drovenal",
         [](OPTION2_FIXTURE &f) {
             f.design->get_top_partition().get_instance_name()->set_string_option(1174, "12345");
         },
         {"Error (20865): Illegal hexadecimal value \"12345\""}},
        {"PR base files missing, in the driver", "Drovenal", preserve_static_region,
         {"Error (18542): ", "Error (18543): "}},
        {"PR base files missing on the SoC part, in the driver", "Pellish", preserve_static_region,
         {"Error (18542): ", "Error (18543): "}},
        {"benchmark compile of the SoC part, in the driver", "Pellish", disable_pof, {"Error (115018): "}},
        {"refused key file of the SoC part, before the driver", "Pellish",
         [](OPTION2_FIXTURE &f) { f.set({{1399, f.dir.str() + "/missing.kky"}}); }, {"Error (20588): "}},
        {"changed PR programming-file id, a folder at the SOF", "Drovenal", change_pr_id, {},
         kvtest::WRITE_FAILURE_KIND::FOLDER},
        {"changed PR programming-file id, another user's link at the SOF", "Drovenal", change_pr_id, {},
         kvtest::WRITE_FAILURE_KIND::OTHERS_LINK},
        {"changed PR programming-file id, a full disk at the SOF", "Drovenal", change_pr_id, {},
         kvtest::WRITE_FAILURE_KIND::FULL_DISK},
        {"a folder at the SOF of the SoC part", "Pellish", newer_design_only, {}, kvtest::WRITE_FAILURE_KIND::FOLDER},
        {"a full disk at the SOF of the SoC part", "Pellish", newer_design_only, {},
         kvtest::WRITE_FAILURE_KIND::FULL_DISK},
    };
    std::vector<std::string> skipped;
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.sof_failure && !kvtest::FAILED_WRITE::possible(*c.sof_failure))
        {
            skipped.push_back(c.name);
            continue;
        }
        OPTION2_FIXTURE f(c.family);
        // The regions a row preserves are forgotten with the row.
        struct FORGET_PRESERVED
        {
            ~FORGET_PRESERVED() { dbcm_regions_clear_preserved(); }
        } forget_preserved;
        const bool soc = std::string(c.family) == "Pellish";
        const std::string revision = f.dir.revision();
        const std::set<std::string> project_files = {f.dir.kpf_path().filename().string(),
                                                     f.dir.ksf_path().filename().string(), "settings.asm"};
        const kvtest::IN_FOLDER in_project(f.dir.path());
        // An assignments file whose merged document is dumped.
        kvtest::write_file(f.dir.path() / "settings.asm",
                           "<assembler_assignments><asm_assignments/></assembler_assignments>");
        f.facade.get_revision_section()->set_string_option(1372, "settings.asm");
        KHD_PARTITION &top = f.design->get_top_partition();
        HDB_INSTANCE_NAME *top_instance = top.get_instance_name();
        HDB_NAMESPACE *dyn = top_instance->get_namespace()->create_child_namespace(top_instance, "dyn");
        dyn->get_root()->set_bool_option(1821, true);
        f.design->create_partition(dyn->get_root(), KDB_VLNV("", "", "dyn", ""));
        DBCM_CHIP *chip0 = DBCM_DB_MANAGER::get_instance()->get_chip(0);
        chip0->add_regions(0)->regions = {revision + "." + top.get_vlnv().get_name(), revision + ".dyn"};
        chip0->add_regions(1)->regions = {"e0"};
        top.get_hdb().get_root()->set_string_option(180, "clk mpu 1200000000 pll m.mpuclk.cnt 1 per uart0 1");
        for (const char *name : {"asm_dump_options", "asm_dump_pre_asm_netlist", "hps_dump_handoff_data",
                                 "sdm_dump_option_data"})
            cfg_set_on(name);
        std::vector<std::string> expected = {"settings_debug.xml", revision + ".pre_asm_netlist", "root.dnf",
                                             revision + ".dyn.msf", revision + ".smh", revision + ".sof"};
        if (soc)
        {
            for (const char *name : {"hps_bootloader_handoff.bin", "handoff_array.txt",
                                     "hps_handoff_array_formated.txt", "asm_hps_handoff_data_dump.txt",
                                     "asm_option_data_dump.txt"})
                expected.push_back(name);
        }
        std::sort(expected.begin(), expected.end());

        // The run before writes every file; an hour old, a file written
        // again shows in its time.
        ASSERT_GE(f.assemble(), 0);
        RDB_REPORT::free_all_reports();
        EXPECT_EQ(names_of(file_states(f.dir.path(), project_files)), expected);
        const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto &[name, state] : file_states(f.dir.path(), project_files))
            fs::last_write_time(f.dir.path() / name, an_hour_ago);

        // A newer design: other hand-off text, a section of its own.
        top.get_hdb().get_root()->set_string_option(180, "clk mpu 800000000 pll m.mpuclk.cnt 2 per uart0 1");
        (chip0->get_vsections() ? chip0->get_vsections() : chip0->create_vsections())
            ->add_or_overwrite("CHANGED", 1, 99, "a newer design", true);
        if (c.refuse)
            c.refuse(f);
        // The SOF's failure: a folder or another user's link in its place
        // (its target "<sof>.elsewhere" a file of theirs that must stay as
        // it is), or a file size limit that every file of the run before
        // keeps well under and the SOF of a newer design with a large
        // section passes.
        const fs::path sof = f.dir.path() / (revision + ".sof");
        std::optional<kvtest::FAILED_WRITE> failed;
        std::optional<kvtest::SCOPED_FILE_SIZE_LIMIT> limit;
        std::vector<std::string> errors = c.errors;
        if (c.sof_failure)
        {
            std::string reason = "File too large";
            if (*c.sof_failure == kvtest::WRITE_FAILURE_KIND::FULL_DISK)
            {
                size_t largest = 0;
                for (const auto &[name, state] : file_states(f.dir.path(), project_files))
                    largest = std::max(largest, state.bytes.size());
                const size_t section = size_t{256} << 10;
                ASSERT_LT(2 * largest + 4096, section);
                chip0->get_vsections()->add_or_overwrite("CHANGED", 1, 99, std::string(section, 'x'), true);
                limit.emplace(2 * largest + 4096);
            }
            else
            {
                fs::remove(sof);
                failed.emplace(*c.sof_failure, sof);
                reason = failed->reason();
            }
            errors = {"Error (115041): Cannot write the file \"" + sof.string() + "\": " + reason};
        }
        const std::map<std::string, FILE_STATE> before = file_states(f.dir.path(), project_files);
        const std::vector<std::string> entries_before = kvtest::folder_entries(f.dir.path());
        msg_clear_recorded();
        const int result = f.assemble();
        limit.reset();
        const std::map<std::string, FILE_STATE> after = file_states(f.dir.path(), project_files);
        const bool listed = !f.facade.get_report()->get_main_folder()->get_objects().empty();
        RDB_REPORT::free_all_reports();
        if (!c.refuse)
        {
            EXPECT_GE(result, 0);
            EXPECT_EQ(kvtest::posted_error_lines(), std::vector<std::string>{});
            EXPECT_EQ(names_of(after), expected);
            for (const auto &[name, state] : before)
                EXPECT_NE(after.at(name).time, state.time) << name;
            EXPECT_FALSE(after.at(revision + ".sof").bytes == before.at(revision + ".sof").bytes);
            EXPECT_TRUE(listed);
            continue;
        }
        EXPECT_EQ(result, -1);
        const std::vector<std::string> posted = kvtest::posted_error_lines();
        ASSERT_EQ(posted.size(), errors.size()) << ::testing::PrintToString(posted);
        for (size_t i = 0; i < posted.size(); ++i)
            EXPECT_EQ(posted[i].rfind(errors[i], 0), 0u) << posted[i];
        expect_kept(before, after);
        EXPECT_FALSE(listed);
        // No name added: no temporary file left.
        EXPECT_EQ(kvtest::folder_entries(f.dir.path()), entries_before);
    }
    if (!skipped.empty())
        GTEST_SKIP() << "rows that need root to make another user's link: " << ::testing::PrintToString(skipped);
}
