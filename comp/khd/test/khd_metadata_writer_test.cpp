// The metadata writer: staging folders, the project-information and
// resource-utilization documents (each checked against the IP-XACT schema),
// the user's files and the metadata model.
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "instancetree/instancetree.h"
#include "khd_metadata_writer_internal.h"
#include "khd_metadata_writer_sys.h"
#include "khd_root_sys.h"
#include "khd_settings_design_fixture.h"
#include "kvtest.h"
#include "modelstore/kdb_directory_model.h"
#include "modelstore/kdb_ip_xact.h"
#include "partnames/partnames.h"
#include "reportstore/reportstore.h"
#include "sourcemodels/sourcemodels.h"

namespace
{
namespace fs = std::filesystem;
using LINES = std::vector<std::string>;
using PARAMETERS = std::vector<std::pair<std::string, std::string>>;
using STATE = KHD_METADATA_STATE;

// Number of the parent warning; the warnings that give the cause hang below it as sub-messages.
constexpr uint32_t W_EXPORT_FAILURE = 19897;

// Posted messages with their sub-messages indented.
LINES posted()
{
    // Holds only what was recorded since the last msg_clear_recorded(), which META_DESIGN::run
    // calls just before the export.
    LINES out;
    for (const MSG_RECORD &r : msg_recorded())
    {
        out.push_back(msg_format_line(r.type, r.id, r.text));
        for (const MSG_RECORD &s : r.subs)
            out.push_back("    " + msg_format_line(s.type, s.id, s.text));
    }
    return out;
}

// The kind is "Korvane" for the tool's own documents and "User" for the files the user lists.
std::string failure(const std::string &kind)
{
    return warning_line(W_EXPORT_FAILURE, "At least one specified " + kind +
                                              " Metadata file was not exported to the generated Partition "
                                              "Database File (.kdb).");
}
// The four blanks must match the indent that posted() puts before a sub-message, or no expected
// list would compare equal.
std::string sub(uint32_t id, const std::string &text) { return "    " + warning_line(id, text); }

// Makes the project folder the working directory, so that relative names such as "user.cfg" and
// "a.txt" resolve there. The working directory belongs to the whole process, so the old one is
// saved before the switch and put back at the end of the scope.
struct IN_FOLDER
{
    explicit IN_FOLDER(const fs::path &folder) : old(fs::current_path()) { fs::current_path(folder); }
    ~IN_FOLDER() { fs::current_path(old); }
    fs::path old;
};

// A design of the project "top" with the partition "blk" at top|u (entity
// "blk_entity") unless told to have none, both states at a snapshot.
struct META_DESIGN : KHD_SETTINGS_DESIGN
{
    // The PARTITION assignment has to be in the list before the base class is built from it, hence
    // the call of with() in the initializer. The folder member comes after the base, when
    // project.dir already exists.
    explicit META_DESIGN(std::vector<kvtest::KSF_ASSIGNMENT> assignments = {}, bool with_blk = true)
        : KHD_SETTINGS_DESIGN(with_blk ? with(assignments, {"PARTITION", "blk", "top|u"}) : assignments),
          folder(project.dir.path())
    {
        discover();
        service = KHD_ROOT::get().get_kdb_service();
        // Each partition's state holds names and constraint files of its own.
        for (KHD_PARTITION &p : design->get_partitions())
        {
            KDB_STATE &state = *p.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state();
            state.put_model(new HDB_MODEL(HDB_NAMESPACE::create(p.get_vlnv().name, "")));
            state.put_model(new KHD_SDC_DATABASE_MODEL());
        }
        if (with_blk)
        {
            // Gives the instance top|u its entity, which the project information reports as
            // "Entity" for a partition export.
            HDB_INSTANCE_NAME *u = blk().get_instance_name();
            u->set_source_component(flat().create_component("blk_entity"));
        }
        // The default snapshot; a test that needs another one calls at() again, which replaces the
        // whole path.
        at("final");
    }
    // Reports are held statically and not by the design. Without this, a table made in one test or
    // case would still be found by the next, and the "routed" case, which expects no statistics,
    // depends on there being none.
    ~META_DESIGN() { RDB_REPORT::free_all_reports(); }
    // Static because it runs before the base class is constructed. It works on its own copy of the
    // list, so the caller's list stays as it was.
    static std::vector<kvtest::KSF_ASSIGNMENT> with(std::vector<kvtest::KSF_ASSIGNMENT> list,
                                                    kvtest::KSF_ASSIGNMENT one)
    {
        list.push_back(std::move(one));
        return list;
    }
    KHD_PARTITION &top() { return design->get_top_partition(); }
    KHD_PARTITION &blk() { return *design->get_partition("top|u"); }
    // Every partition's state path at the snapshot.
    void at(const std::string &snapshot)
    {
        // Sets the path on every partition, not only the one exported, with the iteration fixed at
        // 1 so that the snapshot is the one part that tests vary.
        for (KHD_PARTITION &p : design->get_partitions())
        {
            KDB_PATH path(service->get_vlnv(p.get_vlnv().get_name()));
            path.set_snapshot(snapshot);
            path.set_iteration("1");
            p.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->set_path(path);
        }
    }
    // Worked out from the state's present path on each call, so ask for it after at() and do not
    // keep the result across a change of snapshot.
    fs::path root(KHD_PARTITION &p) const
    {
        return fs::path(service->state_folder(p.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->get_path())) /
               ".temp/metadata";
    }
    // Each call uses a new writer, so options and the user file do not carry over from one run to
    // the next, while the design, its states and the staging folders do.
    bool run(KHD_PARTITION &p, std::vector<STATE::KORVANE_METADATA> options, STATE::EXPORT_FLOW flow,
             bool include_sdc = false, const std::string &user_file = std::string())
    {
        KHD_METADATA_WRITER writer;
        for (STATE::KORVANE_METADATA o : options)
            writer.get_state().add_korvane_metadata_option(o);
        // An empty name leaves the user path unset, which differs from naming a configuration file
        // that is itself empty.
        if (!user_file.empty())
            writer.get_state().set_user_metadata_path(FIO_PATH(user_file));
        // Cleared last, so that posted() shows the messages of the export and none from the setup.
        msg_clear_recorded();
        return writer.export_metadata(*service, p, flow, true, false, include_sdc);
    }
    // The document's parameters, after checking it against the schema.
    PARAMETERS document(KHD_PARTITION &p, const std::string &name)
    {
        const std::string path = (root(p) / "_korvane" / (name + ".xml")).string();
        PARAMETERS out;
        // A document that fails the schema yields an empty list, the same as a valid one without
        // parameters; the two are told apart by the failure reported here, not by the result.
        if (!kvtest::expect_valid_ipxact(path))
            return out;
        KDB_IP_XACT_DESCRIPTION d;
        EXPECT_TRUE(kdb_read_ip_xact(path, d));
        // Each document must carry the identity of the partition it was written for.
        EXPECT_EQ(d.vlnv, service->get_vlnv(p.get_vlnv().get_name()));
        // Kept as a vector of pairs, so comparisons cover the order and any repeated name as well
        // as the values.
        out.assign(d.parameters.begin(), d.parameters.end());
        return out;
    }
    // Static because it fills the report of "top" and not a design object. The table lasts until a
    // META_DESIGN is destroyed, so call it while the design that reads it is alive. Rows may
    // differ in length, which the tests use for missing and surplus cells.
    static RDB_TABLE_OBJECT *table(const std::string &folder, const std::string &sub, const std::string &name,
                                   const std::vector<std::vector<std::string>> &rows)
    {
        RDB_FOLDER_OBJECT *main = RDB_REPORT::get_report("top", RDB_REPORT_TYPE{1, 0})->get_main_folder();
        RDB_FOLDER_OBJECT *f = rdb_get_folder_by_name(rdb_get_folder_by_name(main, folder, true), sub, true);
        RDB_TABLE_OBJECT *t = rdb_create_table(name);
        for (const auto &row : rows)
            t->add_row(rdb_create_row(row));
        EXPECT_TRUE(f->add_object_to_list(t));
        return t;
    }

    // As a member of the derived class it is destroyed before the base, so the process leaves the
    // project folder before the project goes away.
    IN_FOLDER folder;
    KDB_SERVICE *service = nullptr;
};

const auto PROJECT_INFORMATION = STATE::KORVANE_METADATA_BASE::PROJECT_INFORMATION;
const auto RESOURCE_UTILIZATION = STATE::KORVANE_METADATA_BASE::RESOURCE_UTILIZATION;

// The date as asctime writes it, without its line end.
void expect_date(PARAMETERS &rows)
{
    // Guards the access to rows[1] and the erase below. The assertion ends only this helper, so
    // the caller carries on with the date still in its list.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[1].first, "Date");
    // asctime pads a one-digit day with a blank, so day 4 is written " 4"; this is why the first
    // place of the day accepts a blank.
    EXPECT_TRUE(std::regex_match(rows[1].second,
                                 std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}")))
        << "[" << rows[1].second << "]";
    // The date differs from run to run. With it removed, the caller can compare the remaining rows
    // as a whole.
    rows.erase(rows.begin() + 1);
}

TEST(KhdMetadataWriter, ProjectInformationByFlowAndSdcFlag)
{
    // The flow is a plain number so that a value other than design (0) and partition (1) can be
    // tried as well.
    struct CASE
    {
        const char *what;
        int flow;
        bool include_sdc;
        PARAMETERS rows; // without "Date"
    };
    const std::string version = "26.1.0 Build 100 Korvane Edition";
    const PARAMETERS head{{"Version", version}, {"Revision Name", "top"}, {"Revision Type", "PR_SYNTHESIS"},
                          {"Version-Compatible", "Yes"}, {"Snapshot", "final"}};
    // Builds the list in document order: head, contents, family and device, then the SDC entry.
    // The partition case thus reads Version to Snapshot, Contents, Partition Name, Entity, Family,
    // Device.
    auto rows = [&](PARAMETERS middle, PARAMETERS tail = {}) {
        PARAMETERS out = head;
        out.insert(out.end(), middle.begin(), middle.end());
        out.insert(out.end(), {{"Family", "Drovenal"}, {"Device", "DRV16F672C6"}});
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    // A flow that is neither design nor partition still says "Partition" but gives no name or
    // entity. With the SDC flag the entry is present even when there are no files, with an empty
    // value; without the flag it is left out.
    const CASE cases[] = {
        {"partition", 1, false,
         rows({{"Contents", "Partition"}, {"Partition Name", "blk"}, {"Entity", "blk_entity"}})},
        {"design", 0, false, rows({{"Contents", "Design"}})},
        {"another flow", 2, false, rows({{"Contents", "Partition"}})},
        {"SDC flag without files", 0, true, rows({{"Contents", "Design"}}, {{"SDC Entity Files", ""}})},
    };
    // One design serves all the cases, so each pass also shows that the document of the pass
    // before is replaced.
    META_DESIGN d({{"178", "5"}, {"DEVICE", "DRV16F672C6"}});
    for (const CASE &c : cases)
    {
        EXPECT_TRUE(d.run(d.blk(), {PROJECT_INFORMATION}, static_cast<STATE::EXPORT_FLOW>(c.flow), c.include_sdc))
            << c.what;
        PARAMETERS got = d.document(d.blk(), "project_information");
        expect_date(got);
        EXPECT_EQ(got, c.rows) << c.what;
        EXPECT_EQ(posted(), LINES{}) << c.what;
    }
}

TEST(KhdMetadataWriter, RevisionTypeFamilyAndDeviceFallBackToTheirDefaults)
{
    struct CASE
    {
        std::vector<kvtest::KSF_ASSIGNMENT> ksf;
        std::string revision_type, debug_line;
    };
    // A missing and an unreadable revision type both end as "Standard" and differ only in the
    // debug line. A valid one appears in its fixed spelling: "PR Base" becomes "PR_BASE".
    const CASE cases[] = {
        {{}, "Standard", "Failed to source the REVISION_TYPE assignment: ACF returned an empty revision type."},
        {{{"178", "bogus"}}, "Standard", "Failed to source the REVISION_TYPE assignment: ACF error 6."},
        {{{"178", "PR Base"}}, "PR_BASE", ""},
    };
    for (const CASE &c : cases)
    {
        META_DESIGN d(c.ksf);
        d.run(d.blk(), {PROJECT_INFORMATION}, STATE::DESIGN);
        PARAMETERS got = d.document(d.blk(), "project_information");
        ASSERT_GE(got.size(), 4u);
        // The date is still in the list here: Version is at 0, Date at 1, Revision Name at 2 and
        // Revision Type at 3.
        EXPECT_EQ(got[3], PARAMETERS::value_type("Revision Type", c.revision_type));
        // None of these cases assigns a DEVICE, so the last entry shows the default.
        EXPECT_EQ(got.back(), PARAMETERS::value_type("Device", "Unknown"));
        // An empty debug_line means that nothing is checked, not that the line must be absent.
        if (!c.debug_line.empty())
        {
            EXPECT_TRUE(kvtest::has_debug_line("KHD", c.debug_line)) << c.debug_line;
        }
    }
    // Families from 1 to 71 are named by their user string, others by the default.
    const std::pair<int, std::string> families[] = {
        {0, "Unknown"},
        {1, dstr_get_user_string(static_cast<DEV_FAMILY_ENUM>(1))},
        {50, "Drovenal"},
        {71, dstr_get_user_string(static_cast<DEV_FAMILY_ENUM>(71))},
        {72, "Unknown"},
    };
    // The values lie on both sides of each bound: 0 and 72 fall outside and get the default, 1 and
    // 71 are the outermost families with a name.
    for (const auto &[family, text] : families)
        EXPECT_EQ(khd_metadata_family_text(static_cast<DEV_FAMILY_ENUM>(family)), text) << family;
    // The rows for 1 and 71 take their expected text from the same lookup as the code, so this
    // makes sure that the text for 1 is not just the default.
    EXPECT_NE(khd_metadata_family_text(static_cast<DEV_FAMILY_ENUM>(1)), "Unknown");
    // The generic part counts as no device, though it is a value of the enum.
    EXPECT_EQ(khd_metadata_device_text(DEV_PART_GENERIC), "Unknown");
    EXPECT_EQ(khd_metadata_device_text(DEV_PART_MRW7F256C6), "MRW7F256C6");
}

TEST(KhdMetadataWriter, SdcEntityFilesSortedOnceEach)
{
    META_DESIGN d;
    kvtest::write_file(d.project.dir.path() / "b.sdc", "create_clock\n");
    kvtest::write_file(d.project.dir.path() / "a.sdc", "create_clock\n");
    // The model was put into the state by the META_DESIGN constructor, so the files are added to
    // the one the writer will read.
    auto *model = kdb_model_cast_to<KHD_SDC_DATABASE_MODEL>(
        d.blk().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->get_model("sdc_database"));
    ASSERT_NE(model, nullptr);
    // Added out of order and with "b.sdc" twice. The model accepts the repeat, so the single
    // mention in the document shows that duplicates are dropped on the way there.
    for (const char *f : {"b.sdc", "a.sdc", "b.sdc"})
        ASSERT_TRUE(model->add_file((d.project.dir.path() / f).string()));
    d.run(d.blk(), {PROJECT_INFORMATION}, STATE::PARTITION, true);
    const PARAMETERS got = d.document(d.blk(), "project_information");
    const std::string dir = d.project.dir.str() + "/";
    // Each path is followed by "!", the last one too, and the entry comes after the device at the
    // end of the document.
    EXPECT_EQ(got.back(), PARAMETERS::value_type("SDC Entity Files", dir + "a.sdc!" + dir + "b.sdc!"));
}

// The report table and column each snapshot and partition reads.
TEST(KhdMetadataWriter, ResourceUtilizationTableAndColumn)
{
    struct CASE
    {
        const char *what;
        bool blk;
        const char *snapshot;
        PARAMETERS rows;
    };
    // "synthesized" reads the partition's own synthesis table. "placed" and "final" read the
    // fitter table, where the column is chosen by the instance path in the header: "top|u" gives
    // ALMs 7 for blk, "|" gives 30 for the top.
    const CASE cases[] = {
        {"synthesized: the synthesis summary", true, "synthesized", {{"ALMs", "12"}, {"Registers", ""}}},
        {"placed, not the top: its fitter column", true, "placed", {{"ALMs", "7"}, {"Pins", ""}}},
        {"the top with children: the column |", false, "final", {{"ALMs", "30"}, {"Pins", "4"}}},
    };
    META_DESIGN d;
    // Covers uneven rows: the surplus cell "extra" is ignored, "Registers" without a usage cell
    // gets an empty value, and rows whose name is empty or holds a line break are left out.
    META_DESIGN::table("Synthesis", "Partition \"blk\"", "Synthesis Resource Usage Summary for Partition \"blk\"",
                       {{"Resource", "Usage"}, {"ALMs", "12", "extra"}, {"Registers"}, {"", "skipped"},
                        {"two\nlines", "skipped"}});
    // The Pins row stops before the third column, so blk gets Pins with an empty value while the
    // top gets 4.
    META_DESIGN::table("Fitter", "Place Stage", "Fitter Partition Statistics",
                       {{"", "|", "top|u"}, {"ALMs", "30", "7"}, {"Pins", "4"}});
    for (const CASE &c : cases)
    {
        // Must come before the run, as the snapshot in the state's path decides which table is
        // read.
        d.at(c.snapshot);
        KHD_PARTITION &p = c.blk ? d.blk() : d.top();
        EXPECT_TRUE(d.run(p, {RESOURCE_UTILIZATION}, STATE::PARTITION)) << c.what;
        EXPECT_EQ(d.document(p, "resource_utilization"), c.rows) << c.what;
        EXPECT_EQ(posted(), LINES{}) << c.what;
    }
}

TEST(KhdMetadataWriter, ResourceUtilizationOfADesignOfOnePartitionAndOfAHeaderOnlyTable)
{
    {
        // With no child partition the synthesis summary is read even at "placed", a snapshot at
        // which blk in the test above took its fitter column. No fitter table is made here, so a
        // wrong choice would find nothing.
        META_DESIGN one({}, false);
        one.at("placed");
        const std::string name = one.top().get_vlnv().get_name();
        META_DESIGN::table("Synthesis", "Partition \"" + name + "\"",
                           "Synthesis Resource Usage Summary for Partition \"" + name + "\"",
                           {{"Resource", "Usage"}, {"ALMs", "3"}});
        EXPECT_TRUE(one.run(one.top(), {RESOURCE_UTILIZATION}, STATE::DESIGN));
        EXPECT_EQ(one.document(one.top(), "resource_utilization"), (PARAMETERS{{"ALMs", "3"}}));
    }
    // The design above is gone by now and has freed its reports, so the header-only table is the
    // only one present.
    META_DESIGN d;
    d.at("synthesized");
    META_DESIGN::table("Synthesis", "Partition \"blk\"", "Synthesis Resource Usage Summary for Partition \"blk\"",
                       {{"Resource", "Usage"}});
    // A table without data rows still counts as found: the step succeeds and writes the document.
    EXPECT_TRUE(d.run(d.blk(), {RESOURCE_UTILIZATION}, STATE::PARTITION));
    EXPECT_EQ(d.document(d.blk(), "resource_utilization"), PARAMETERS{}) << "written, without parameters";
}

// Too early a snapshot, or no table: a warning under the step's message, no
// document; the project information is still written and the step succeeds.
TEST(KhdMetadataWriter, ResourceUtilizationWarningsLeaveTheOtherDocument)
{
    struct CASE
    {
        const char *snapshot;
        std::string warning;
    };
    // The first snapshot is refused for itself, whatever tables exist. The second is late enough,
    // but this test makes no table, so the lookup fails.
    const CASE cases[] = {
        {"wysiwyg", sub(19938, "The \"wysiwyg\" snapshot is too early in the compilation flow to derive meaningful "
                               "resource utilization statistics.")},
        {"routed", sub(19939, "Could not find any resource utilization statistics for the \"blk\" partition during "
                              "the \"routed\" snapshot.")},
    };
    for (const CASE &c : cases)
    {
        // A new design for each case, so that the project information found below cannot be left
        // over from the case before.
        META_DESIGN d;
        d.at(c.snapshot);
        EXPECT_TRUE(d.run(d.blk(), {PROJECT_INFORMATION, RESOURCE_UTILIZATION}, STATE::PARTITION)) << c.snapshot;
        // Both options are requested but only one fails, so one parent warning with one cause is
        // expected.
        EXPECT_EQ(posted(), (LINES{failure("Korvane"), c.warning})) << c.snapshot;
        EXPECT_TRUE(fs::exists(d.root(d.blk()) / "_korvane/project_information.xml"));
        EXPECT_FALSE(fs::exists(d.root(d.blk()) / "_korvane/resource_utilization.xml"));
    }
}

// The model goes into the state only when some file was made; the
// sub-folders are emptied each time and stay.
TEST(KhdMetadataWriter, MetadataModelOnlyWithFiles)
{
    META_DESIGN d;
    KDB_STATE &state = *d.blk().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state();
    // Planted before the first run, so that the empty "_user" below proves that old content is
    // removed.
    kvtest::write_file(d.root(d.blk()) / "_user/stale.txt", "old");
    // With neither options nor a user file the step succeeds, although it makes nothing.
    EXPECT_TRUE(d.run(d.blk(), {}, STATE::PARTITION));
    EXPECT_TRUE(fs::is_empty(d.root(d.blk()) / "_korvane"));
    EXPECT_TRUE(fs::is_empty(d.root(d.blk()) / "_user"));
    EXPECT_FALSE(state.has_model("metadata"));
    EXPECT_TRUE(kvtest::has_debug_line(
        "KHD", "Skipping insertion of KDB metadata model into KDB state: no metadata files were generated."));

    // The same design again, now with one document, so the model seen below can only come from
    // this run.
    EXPECT_TRUE(d.run(d.blk(), {PROJECT_INFORMATION}, STATE::PARTITION));
    auto *model = kdb_model_cast_to<KDB_DIRECTORY_MODEL>(state.get_model("metadata"));
    ASSERT_NE(model, nullptr);
    // The model covers the whole staging folder and not just the sub-folder that received a file.
    EXPECT_EQ(model->get_folder(), d.root(d.blk()).string());
    EXPECT_EQ(model->get_path().get_model_name(), "metadata");
    EXPECT_EQ(model->get_entries().size(), 3u) << "_korvane, its document, _user";
    EXPECT_TRUE(kvtest::has_debug_line(
        "KHD", "Inserting KDB metadata model into KDB state: one or more metadata files were generated."));
}

// User metadata configuration lines: the step's result, its warnings and the
// files copied into "_user".
TEST(KhdMetadataWriter, UserMetadataLines)
{
    // The result and the warnings are separate expectations: a step can warn and still succeed, as
    // in "three tokens".
    struct CASE
    {
        const char *what;
        std::string config;
        bool ok;
        LINES warnings;
        std::vector<std::string> copied; // below "_user"
    };
    // The configuration's first line is good, so the message has to count lines from 1 and quote
    // the third path of the second line.
    const std::string too_many =
        "Unexpected path \"c.txt\" found on line 2 of the User Metadata configuration file.  No more than two paths "
        "are allowed to appear on each line of a User Metadata configuration file.";
    const std::string unknown = "The path \"x/\" does not represent a file or a directory.  Change the suffix of the "
                                "specified path such that it represents either a file (i.e., no trailing \"/\" or "
                                "\"...\") or a directory (i.e., a trailing \"...\").";
    const std::string absolute = "The destination path \"/abs...\" is not a relative path.  All destination paths "
                                 "in the User Metadata configuration file must be relative directory paths.";
    const std::string illegal =
        "The path \"../d...\" is illegal.  The use of \".\" or \"..\" directories in a source or destination path is "
        "prohibited.  Sources can be specified as absolute paths to include files outside of the current directory "
        "hierarchy.  Destinations require the extraction directory to be in the current hierarchy.";
    const std::string not_folder = "The destination path \"b.txt\" does not represent a directory.  All destination "
                                   "paths in the User Metadata configuration file must be relative directory paths.";
    // The line in question names no destination; the message shows "...", the top of "_user",
    // which is what such a line gets.
    const std::string not_copied =
        "Failed to copy one or more User Metadata files from the source path \"missing.txt\" to the destination path "
        "\"...\".  Verify that the source path exists and the correct permissions are set on the source path before "
        "including this line in a User Metadata configuration file.";
    const std::string not_copied_lib =
        "Failed to copy one or more User Metadata files from the source path \"lib\" to the destination path "
        "\"sub/...\".  Verify that the source path exists and the correct permissions are set on the source path "
        "before including this line in a User Metadata configuration file.";
    // In these rows the step fails only when a line was refused and nothing at all was copied.
    // "missing.txt" followed by "a.txt" warns but succeeds, while "x/" alone fails. A file that
    // asks for nothing, such as "''" or an empty one, succeeds without a warning. "lib..." keeps
    // the folder's own name below the destination, giving "sub/lib/x.txt".
    const CASE cases[] = {
        {"a quoted path with a blank", "\"docs/read me.txt\" doc...\n", true, {}, {"doc/read me.txt"}},
        {"comments and blank lines", "# all\n\n  a.txt   # kept\n", true, {}, {"a.txt"}},
        {"a folder named as a file", "lib sub/...\n", false, {sub(19951, not_copied_lib)}, {}},
        {"a folder token", "lib... sub/...\n", true, {}, {"sub/lib/x.txt"}},
        {"three tokens", "a.txt\na.txt b.txt c.txt\n", true, {sub(19948, too_many)}, {"a.txt"}},
        {"two quotes alone", "''\n", true, {}, {}},
        {"no suffix", "x/\n", false, {sub(19952, unknown)}, {}},
        {"absolute destination", "a.txt /abs...\n", false, {sub(19950, absolute)}, {}},
        {"destination above", "a.txt ../d...\n", false, {sub(19953, illegal)}, {}},
        {"destination a file", "a.txt b.txt\n", false, {sub(19949, not_folder)}, {}},
        {"one of two copied", "missing.txt\na.txt\n", true, {sub(19951, not_copied)}, {"a.txt"}},
        {"an empty file", "", true, {}, {}},
    };
    for (const CASE &c : cases)
    {
        // A new design and project folder per case, so neither copied files nor a metadata model
        // can carry over.
        META_DESIGN d;
        const fs::path dir = d.project.dir.path();
        kvtest::write_file(dir / "a.txt", "a");
        kvtest::write_file(dir / "docs/read me.txt", "notes");
        kvtest::write_file(dir / "lib/x.txt", "x");
        kvtest::write_file(dir / "user.cfg", c.config);
        EXPECT_EQ(d.run(d.blk(), {}, STATE::PARTITION, false, "user.cfg"), c.ok) << c.what;
        LINES expected;
        // The parent warning is expected once, however many causes follow it, and not at all for a
        // clean run.
        if (!c.ok || !c.warnings.empty())
        {
            expected.push_back(failure("User"));
            expected.insert(expected.end(), c.warnings.begin(), c.warnings.end());
        }
        EXPECT_EQ(posted(), expected) << c.what;
        std::vector<std::string> copied;
        // The iterator throws if the folder is missing, so this also relies on the writer leaving
        // "_user" in place when nothing was copied. Folders are passed over; only files are
        // compared.
        for (const auto &e : fs::recursive_directory_iterator(d.root(d.blk()) / "_user"))
            if (e.is_regular_file())
                copied.push_back(e.path().lexically_relative(d.root(d.blk()) / "_user").string());
        // Directory iteration has no fixed order, so the list is sorted before it is compared.
        std::sort(copied.begin(), copied.end());
        EXPECT_EQ(copied, c.copied) << c.what;
        const KDB_STATE &state = *d.blk().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state();
        // No tool document is requested here, so the model's presence depends on the user's files
        // alone.
        EXPECT_EQ(state.has_model("metadata"), !c.copied.empty()) << c.what;
    }
}

TEST(KhdMetadataWriter, UserMetadataFileMissingAFolderAFifoOrTooLarge)
{
    // The file is given by its bare name, but the message must show the full path.
    auto not_found = [](const std::string &full) {
        return sub(19947, "File not found: Verify that a User Metadata configuration file exists at \"" + full + "\".");
    };
    // found is true when the file exists but is refused for its size: then the parent warning
    // stands alone, without the "File not found" cause.
    struct CASE
    {
        const char *name;
        bool found;
    };
    // A file over the bound (its lines comments only) is not read at all.
    const CASE cases[] = {{"missing.cfg", false}, {"folder", false}, {"fifo.cfg", false}, {"big.cfg", true}};
    for (const CASE &c : cases)
    {
        META_DESIGN d;
        const fs::path dir = d.project.dir.path();
        fs::create_directories(dir / "folder");
        // Opening a FIFO for reading normally blocks until someone opens it for writing, so a
        // writer that simply opened the path would hang here.
        ASSERT_EQ(::mkfifo((dir / "fifo.cfg").c_str(), 0600), 0);
        // The bound in "#" characters plus the line end makes the file one byte too long. If it
        // were read, it would be a single comment and the step would succeed, so the expected
        // failure shows that the size decides.
        kvtest::write_file(dir / "big.cfg", std::string(KHD_USER_METADATA_MAX_BYTES, '#') + "\n");
        // The user step's failure becomes the overall result, yet it must not keep the requested
        // document from being written.
        EXPECT_FALSE(d.run(d.blk(), {PROJECT_INFORMATION}, STATE::PARTITION, false, c.name)) << c.name;
        const std::string full = (dir / c.name).string();
        EXPECT_EQ(posted(), c.found ? LINES{failure("User")} : (LINES{failure("User"), not_found(full)})) << c.name;
        EXPECT_TRUE(fs::exists(d.root(d.blk()) / "_korvane/project_information.xml")) << "the tool step still ran";
    }
}

// No copy lands outside "_user": a destination through a link that an
// earlier pair brought in is refused, and nothing is written through it.
TEST(KhdMetadataWriter, UserMetadataNeverWritesThroughALinkItCopiedIn)
{
    META_DESIGN d;
    const fs::path dir = d.project.dir.path();
    fs::create_directories(dir / "outside");
    fs::create_directories(dir / "lnkdir");
    // The link sits inside a folder that will be copied and points to a folder outside "_user".
    fs::create_symlink(dir / "outside", dir / "lnkdir/out");
    kvtest::write_file(dir / "a.txt", "a");
    // The first line brings the link in as "_user/lnkdir/out". The second aims at the link itself,
    // the third at a folder below it, which would be created in "outside" if the link were
    // followed.
    kvtest::write_file(dir / "user.cfg", "lnkdir...\na.txt lnkdir/out/...\na.txt lnkdir/out/deeper/...\n");
    // Two of the three lines are refused, but the first one copied something, so the step still
    // succeeds.
    EXPECT_TRUE(d.run(d.blk(), {}, STATE::PARTITION, false, "user.cfg"));
    auto refused = [](const std::string &dest) {
        return sub(19951, "Failed to copy one or more User Metadata files from the source path \"a.txt\" to the "
                          "destination path \"" + dest + "\".  Verify that the source path exists and the correct "
                          "permissions are set on the source path before including this line in a User Metadata "
                          "configuration file.");
    };
    EXPECT_EQ(posted(), (LINES{failure("User"), refused("lnkdir/out/..."), refused("lnkdir/out/deeper/...")}));
    // The link is copied as a link, not as the folder it points to; otherwise the two refusals
    // above would not test anything.
    EXPECT_TRUE(fs::is_symlink(d.root(d.blk()) / "_user/lnkdir/out"));
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
}
} // namespace

namespace
{
// The configuration reader takes any bytes: a NUL inside a token, a line of
// a megabyte, an unclosed quote that runs to the line's end, either quote
// closing the other, an empty token between two separators.
TEST(KhdMetadataWriter, ConfigurationReaderTakesAnyBytes)
{
    const std::string long_token(1 << 20, 'a');
    // The length 9 is passed because a string built from the literal alone would end at the NUL.
    // It counts the eight characters of the name, NUL included, and the line end.
    std::istringstream in(std::string("n\0ul.txt\n", 9) + long_token + ".txt d...\n" +
                          "\"open quote b\n'mixed quote\" \t\f\v\r d...\n");
    MSG_W post;
    KHD_METADATA_WRITER::USER_METADATA_PAIRS pairs = khd_read_user_metadata_configuration(in, post);
    ASSERT_EQ(pairs.size(), 4u);
    // Compared inside EXPECT_TRUE and then erased, so that a failure does not print a megabyte of
    // text; the short pairs can then use EXPECT_EQ, which shows both sides.
    EXPECT_TRUE(pairs[1] == std::make_pair(long_token + ".txt", std::string("d..."))) << "the megabyte line";
    pairs.erase(pairs.begin() + 1);
    // A line without a destination is paired with "...". The run of tab, form feed, vertical tab
    // and carriage return in the last line separates two tokens and adds no empty ones.
    const KHD_METADATA_WRITER::USER_METADATA_PAIRS expected{
        {std::string("n\0ul.txt", 8), "..."}, {"open quote b", "..."}, {"mixed quote", "d..."}};
    EXPECT_EQ(pairs, expected);
    // Odd bytes and unclosed quotes are accepted silently, with no warning left for the caller.
    EXPECT_EQ(post.get_num_submsg(), 0u);
}
} // namespace
