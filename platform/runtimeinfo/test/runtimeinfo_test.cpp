/*
 * Exercises the runtime helpers: time and number formatting, text comparison, profiling bins,
 * categorised exceptions, project folders, machine queries and the module path. Several of these
 * keep process-wide state, so the tests clear it before they start or put it back at the end, and
 * a new test that sets such state must do likewise. The output folder test needs root, because it
 * builds files of two other users and then writes as one of them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <sched.h>
#include <unistd.h>

#include "kvtest.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/gen_module_path.h"
#include "runtimeinfo/runtimeinfo.h"

TEST(Runtimeinfo, ElapsedTimeFormatting)
{
    // The day field appears only from 86400 seconds on and is not padded, while a negative time is
    // shown as zero. For the sixth case, 3723 is 3600 + 2 * 60 + 3, which after two days gives
    // 2:01:02:03.
    const std::pair<int64_t, const char *> cases[] = {
        {0, "00:00:00"},      {1, "00:00:01"},          {3661, "01:01:01"},          {86399, "23:59:59"},
        {86400, "1:00:00:00"}, {2 * 86400 + 3723, "2:01:02:03"}, {-5, "00:00:00"},
    };
    for (const auto &[seconds, text] : cases)
    {
        EXPECT_EQ(gen_format_elapsed_time(seconds), text) << seconds;
    }
}

TEST(Runtimeinfo, StringHelpers)
{
    EXPECT_EQ(gen_stricmp("Final", "fINAL"), 0);
    EXPECT_LT(gen_stricmp("abc", "ABD"), 0);
    EXPECT_GT(gen_stricmp("abcd", "ABC"), 0);
    // A null text compares equal to an empty one.
    EXPECT_EQ(gen_stricmp(nullptr, ""), 0);
    // Keys order texts as gen_ilexcmp does, bytes above 127 included.
    const char *texts[] = {"AB12", "ab12", "Ab2", "a_b", "A[", "a", "", "Z9", "\xc3\xa9", "b", nullptr};
    // The 11 texts are compared in both directions and with themselves, 121 pairs in all. '[' and
    // '_' lie between the upper-case and lower-case letters in ASCII, so a key that folded case in
    // the other direction than the comparison would order them differently and fail here.
    for (const char *a : texts)
    {
        for (const char *b : texts)
        {
            const int order = gen_ilexcmp(a, b);
            const std::string ka = gen_ilexcmp_key(a);
            const std::string kb = gen_ilexcmp_key(b);
            EXPECT_EQ(order < 0, ka < kb) << (a ? a : "(null)") << " " << (b ? b : "(null)");
            EXPECT_EQ(order == 0, ka == kb) << (a ? a : "(null)") << " " << (b ? b : "(null)");
        }
    }
    // Parsing skips leading blanks and stops at the first character that is no digit; a value too
    // large for 32 bits is clamped instead of wrapping.
    EXPECT_EQ(gen_atoi(" -42x"), -42);
    EXPECT_EQ(gen_atoi("x"), 0);
    EXPECT_EQ(gen_atoi(nullptr), 0);
    EXPECT_EQ(gen_atoi("99999999999"), INT32_MAX);
    EXPECT_EQ(gen_itoa(-7), "-7");
    std::string s = "Mixed_Case-9";
    gen_ascii_tolower(s);
    EXPECT_EQ(s, "mixed_case-9");
    gen_toupper(s);
    EXPECT_EQ(s, "MIXED_CASE-9");
    EXPECT_TRUE(gen_is_empty_string(nullptr));
}

TEST(Runtimeinfo, ProfileBinsRecordNameModuleGroupAndTime)
{
    // The bins are shared by the whole process, so records left by earlier tests would shift the
    // indexes used below.
    gen_profile_clear();
    {
        // Opened before "collect", this bin takes index 0. It stays open until the block ends,
        // which is why its time also covers the sleep inside.
        GEN_PROFILER outer("KHD", "KHD_DATABASE_UTILS::load_design", "Databases");
        GEN_PROFILE_BINS::open_with_tag("RPT", "collect", 2147483647, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        GEN_PROFILE_BINS::close("collect");
        GEN_PROFILE_BINS::close("never opened"); // ignored
        EXPECT_TRUE(gen_profile_records()[0].is_open);
    }
    // Opening the same bin again adds to its record instead of making another: there are still two
    // records, and this one has an open count of 2.
    GEN_PROFILE_BINS::open_with_tag("RPT", "collect", 2147483647, nullptr);
    GEN_PROFILE_BINS::close("collect");

    auto records = gen_profile_records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].module, "KHD");
    EXPECT_EQ(records[0].name, "KHD_DATABASE_UTILS::load_design");
    EXPECT_EQ(records[0].group, "Databases");
    EXPECT_FALSE(records[0].is_open);
    EXPECT_GE(records[0].elapsed_seconds, 0.02);
    EXPECT_EQ(records[1].module, "RPT");
    EXPECT_EQ(records[1].open_count, 2);
    // The null group given on opening is recorded as an empty text.
    EXPECT_EQ(records[1].group, "");
    EXPECT_GE(records[1].elapsed_seconds, 0.02);
}

TEST(Runtimeinfo, ExceptionCarriesCategorisedError)
{
    static const GEN_ERROR_CATEGORY archive("PDB_ERRC");
    // The archive category is the parent of this one, so an error of this category also matches
    // archive below, but not the unrelated report category.
    static const GEN_ERROR_CATEGORY missing("PDB_INVALID_PATH_ERRC", &archive);
    static const GEN_ERROR_CATEGORY report("RDB_ERRC");
    // Messages recorded earlier would otherwise appear in posted_lines and break the exact
    // comparison below.
    msg_clear_recorded();
    try
    {
        throw KORVANE_EXCEPTION(std::make_shared<GEN_ERROR>(missing, 12345, "Cannot open \"a.kdb\""));
    }
    catch (const KORVANE_EXCEPTION &e)
    {
        ASSERT_NE(e.get_error(), nullptr);
        EXPECT_TRUE(e.is_category(missing));
        EXPECT_TRUE(e.is_category(archive));
        EXPECT_FALSE(e.is_category(report));
        EXPECT_STREQ(e.what(), "Cannot open \"a.kdb\"");
        // The caller owns the message that make_msg returns, hence the delete after posting.
        MSG_E *msg = e.get_error()->make_msg();
        msg->post();
        delete msg;
    }
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{"Error (12345): Cannot open \"a.kdb\""});
    // An exception made from a plain text carries no error object, so handlers must check
    // get_error for null.
    EXPECT_EQ(KORVANE_EXCEPTION("plain").get_error(), nullptr);
}

TEST(Runtimeinfo, DirectoriesAndStopwatch)
{
    gen_set_project_dir_path("/p/proj");
    // With no output directory set, the project directory is the answer.
    gen_set_project_output_directory("");
    EXPECT_EQ(gen_get_project_output_directory(), "/p/proj");
    gen_set_project_output_directory("/p/proj/output_files");
    EXPECT_EQ(gen_get_project_output_directory(), "/p/proj/output_files");
    EXPECT_EQ(gen_get_relative_path_if_starts_with_project_dir("/p/proj/a/b.v"), "a/b.v");
    // A path outside the project comes back unchanged.
    EXPECT_EQ(gen_get_relative_path_if_starts_with_project_dir("/q/b.v"), "/q/b.v");
    // Both directories are process-wide, so they are cleared for the tests that follow.
    gen_set_project_dir_path("");
    gen_set_project_output_directory("");

    EXPECT_NE(gen_get_executable_fullpath().find("platform_tests"), std::string::npos);
    EXPECT_NE(gen_get_command_line().find("platform_tests"), std::string::npos);
    // The first argument pins the logical count and the second the core count.
    GEN_MACHINE_INFO::set_cpu_counts_for_test(8, 4);
    int logical = 0, cores = 0;
    EXPECT_TRUE(GEN_MACHINE_INFO::get_logical_cpu_count(logical));
    EXPECT_TRUE(GEN_MACHINE_INFO::get_core_cpu_count(cores));
    EXPECT_EQ(logical, 8);
    EXPECT_EQ(cores, 4);
    // A pinned "not found" fails the query and leaves the count alone.
    GEN_MACHINE_INFO::set_cpu_counts_for_test(GEN_MACHINE_INFO::CPU_COUNT_NOT_FOUND, 2);
    logical = 0;
    EXPECT_FALSE(GEN_MACHINE_INFO::get_logical_cpu_count(logical));
    EXPECT_EQ(logical, 0);
    EXPECT_TRUE(GEN_MACHINE_INFO::get_core_cpu_count(cores));
    EXPECT_EQ(cores, 2);
    // Unpinned, the machine answers: threads from the affinity mask, never
    // fewer than the cores among them.
    GEN_MACHINE_INFO::set_cpu_counts_for_test(0, 0);
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    ASSERT_TRUE(GEN_MACHINE_INFO::get_logical_cpu_count(logical));
    EXPECT_EQ(logical, CPU_COUNT(&set));
    // The core count may be unavailable on the machine, so its range is checked only when the
    // query succeeds.
    if (GEN_MACHINE_INFO::get_core_cpu_count(cores))
    {
        EXPECT_GE(cores, 1);
        EXPECT_LE(cores, logical);
    }

    GEN_PROCESS_STOPWATCH watch;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(watch.get_name(), "none");
    // The volatile variable keeps the compiler from removing the loop, which must use up
    // measurable CPU time.
    volatile double x = 0;
    for (int i = 0; i < 20000000; ++i)
    {
        x = x + i * 0.5;
    }
    EXPECT_GE(watch.get_elapsed_cpu_time(), 1);
    // Whole seconds, never more than the wall clock saw (a loaded machine
    // may take more than a second for the loop).
    const int64_t elapsed = watch.get_elapsed_time();
    const auto seen = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    // The stopwatch and the steady clock start and stop at slightly different moments and both
    // drop fractions, so the two counts of seconds may differ by one either way.
    EXPECT_GE(elapsed, 0);
    EXPECT_LE(elapsed, seen.count() + 1);
    EXPECT_GE(elapsed + 1, seen.count());
}

TEST(Runtimeinfo, TheOutputFolderIsMadeAndWrittenOnlyThroughLinksTheUserOrRootMade)
{
    // A shared project folder (mode 1777) where another user came first:
    // the output folder is made, and the output written, only through links
    // the user running the step made. The user's other project, where a
    // link of the other user would lead, keeps its listing and its bytes.
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users need root to make them";
    namespace fs = std::filesystem;
    constexpr unsigned USER = 4242, OTHER = 4343;
    struct ROW
    {
        const char *name;
        unsigned owner;          // of the link at the output folder's name
        bool folder;             // a real folder of that owner there instead, holding its link to the output
        std::string refused;     // the refused link, in the project; empty when written
    };
    const ROW rows[] = {
        {"another user's link at the output folder", OTHER, false, "output_files"},
        {"another user's output folder holding that user's link", OTHER, true, "output_files/rev/sample.sof"},
        {"the user's own link at the output folder", USER, false, ""},
    };
    // Each row gets a new shared project, so links and files of one case can't affect the next.
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.name);
        const kvtest::SHARED_PROJECT shared;
        const fs::path &project = shared.project;
        const fs::path &released = shared.elsewhere;
        kvtest::write_file(released / "sample.sof", "released\n");
        // The other project belongs wholly to USER, so file permissions alone would not stop a
        // write that went through the link. Only the check of the link's owner can refuse it.
        for (const fs::path &p : {released, released / "sample.sof"})
            ASSERT_EQ(::chown(p.c_str(), USER, USER), 0);
        const fs::path output_files = project / "output_files";
        if (r.folder)
        {
            fs::create_directories(output_files / "rev");
            fs::create_symlink(released / "sample.sof", output_files / "rev" / "sample.sof");
            // lchown changes the owner of the link itself; chown would follow it and give away the
            // released file instead.
            for (const fs::path &p : {output_files, output_files / "rev", output_files / "rev" / "sample.sof"})
                ASSERT_EQ(::lchown(p.c_str(), r.owner, r.owner), 0);
        }
        else
        {
            fs::create_symlink(released, output_files);
            ASSERT_EQ(::lchown(output_files.c_str(), r.owner, r.owner), 0);
        }
        gen_set_project_dir_path(project.string());
        // In the two rows with a link at output_files, "rev" does not exist yet and has to be made
        // on the far side of that link.
        gen_set_project_output_directory((output_files / "rev").string());
        std::string answer;
        // The step runs as USER, and what the lambda returns, either "written" or the reason of
        // the failure, arrives in answer.
        ASSERT_TRUE(kvtest::run_as_user(USER, [] {
            FIO_WRITE_FAILURE failure;
            const std::string path = gen_make_project_output_path("sample.sof");
            return fio_write_file_replacing(FIO_PATH(path), "new\n", &failure) ? "written" : failure.reason;
        }, answer));
        if (r.refused.empty())
        {
            EXPECT_EQ(answer, "written");
            // The user's own link is followed, so the new file lands in a new "rev" folder beneath
            // released, beside the old sample.sof and not over it.
            EXPECT_EQ(kvtest::read_file(released / "rev" / "sample.sof"), "new\n");
            EXPECT_EQ(kvtest::folder_entries(released), (std::vector<std::string>{"rev", "sample.sof"}));
        }
        else
        {
            EXPECT_EQ(answer, "the link \"" + (project / r.refused).string() + "\" belongs to another user (uid 4343)");
            // The refusal comes before anything is made: not even an empty "rev" folder is left
            // behind the link.
            EXPECT_EQ(kvtest::folder_entries(released), std::vector<std::string>{"sample.sof"});
        }
        EXPECT_EQ(kvtest::read_file(released / "sample.sof"), "released\n");
    }
    gen_set_project_dir_path("");
    gen_set_project_output_directory("");
}

TEST(Runtimeinfo, ItoaWithRadix)
{
    // A radix outside 2 to 36, such as 1 or 37, falls back to decimal. INT64_MIN is included
    // because its magnitude does not fit in a signed 64-bit value, so simply negating it would
    // overflow.
    const struct
    {
        long long value;
        int radix;
        const char *text;
    } cases[] = {
        {0, 10, "0"},          {-1234567, 10, "-1234567"}, {255, 16, "ff"},
        {-255, 16, "-ff"},     {5, 2, "101"},              {35, 36, "z"},
        {42, 1, "42"},         {42, 37, "42"},
        {INT64_MIN, 16, "-8000000000000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gen_itoa(c.value, c.radix), c.text) << c.value << " radix " << c.radix;
}

TEST(Runtimeinfo, ModulePathIsTheLibraryFolderUnlessPinned)
{
    // The real folder is kept so that the last check can prove that clearing the pin brings it
    // back.
    const std::string path = gen_get_module_path();
    ASSERT_FALSE(path.empty());
    // Callers append file names directly, as the next check does, so the trailing slash is part of
    // the contract.
    EXPECT_EQ(path.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(path + "libkvplatform.so")) << path;
    gen_set_module_path_for_test("/elsewhere/");
    EXPECT_EQ(gen_get_module_path(), "/elsewhere/");
    gen_set_module_path_for_test("");
    EXPECT_EQ(gen_get_module_path(), path);
}
