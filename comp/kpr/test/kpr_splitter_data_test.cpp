#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kpr_interface.h"
#include "kpr_mask_fixture.h"
#include "kvproject.h"
#include "kvtest.h"
#include "settingsbook/settingsbook.h"
#include "templatekit/templatekit.h"

namespace
{
using namespace kvfixtures;

// Two FXPI pairs whose firsts are owned by a and by a1; both seconds are
// fed by the one FXPI element f.
class KprSplitterData : public KprMaskData
{
protected:
    void SetUp() override
    {
        KprMaskData::SetUp();
        f = re(1929, 13, 1);
        const uint32_t p1 = re(275, 0, 0);
        const uint32_t s1 = re(500, 13, 0);
        const uint32_t p2 = re(275, 1, 1);
        const uint32_t s2 = re(500, 13, 2);
        add_path(*rt, {f, s1});
        add_path(*rt, {f, s2});
        rt->add_fxpi_pair(p1, s1);
        rt->add_fxpi_pair(p2, s2);
    }
    bool init(const std::vector<const CDB_RE_ROUTING *> &routings = {})
    {
        return pr.initialize_splitter_data(DEV_FAMILY_PELLISH, *device, LREGION::MANAGER::get(), routings);
    }
    // A routing that uses f between two elements, or starts at it.
    std::unique_ptr<CDB_RE_ROUTING> routing_through_f(bool pass_through)
    {
        auto r = std::make_unique<CDB_RE_ROUTING>();
        const int before = r->tree().add_root(static_cast<int>(re(500, 14, 0) | DYGR_NODE_ID_BIT));
        const int at_f = pass_through ? r->tree().add_child(before, static_cast<int>(f | DYGR_NODE_ID_BIT))
                                      : r->tree().add_root(static_cast<int>(f | DYGR_NODE_ID_BIT));
        r->tree().add_child(at_f, static_cast<int>(re(500, 14, 1) | DYGR_NODE_ID_BIT));
        return r;
    }
    uint32_t f = 0;
    KPR::INTERFACE pr;
};

TEST_F(KprSplitterData, AbsentUntilInitialisedAndOnlyForClockingFamilies)
{
    EXPECT_EQ(pr.get_splitter_data(), nullptr);
    EXPECT_TRUE(KPR::SPLITTER_DATA::required_for_family(DEV_FAMILY_SARNDEL));
    EXPECT_FALSE(KPR::SPLITTER_DATA::required_for_family(DEV_FAMILY_DROVENAL));
    EXPECT_INTERNAL_ERROR(
        pr.initialize_splitter_data(DEV_FAMILY_DROVENAL, *device, LREGION::MANAGER::get(), {}),
        "required_for_family(data.m_family)");
    EXPECT_EQ(pr.get_splitter_data(), nullptr);
}

TEST_F(KprSplitterData, NestedPairsWithAndWithoutEasedRestrictions)
{
    // With ease on, f takes the inner region and stays unshared: only a use
    // as a route end or a row clock upstream records it.
    const uint32_t rowclk = re(311, 13, 3);
    struct ROW
    {
        const char *what;
        bool ease;
        bool rowclk_upstream;
        bool used_as_end;
        const char *expected; // null: not recorded
    };
    const ROW rows[] = {
        {"ease off: outer region, shared", false, false, false, "a"},
        {"ease on: inner, not recorded", true, false, false, nullptr},
        {"ease on, used as a route end", true, false, true, "a1"},
        {"ease on, row clock owned by a above", true, true, false, "a"},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.what);
        cfg_set_value("kpr_ease_splitting_restrictions", row.ease ? "on" : "off");
        if (row.rowclk_upstream && rt->get_fanins(f).empty())
        {
            rt->add_edge(rowclk, f);
            rt->set_clock_region(rowclk, rt->add_clock_region(0, 3, 5, 3));
        }
        auto routing = routing_through_f(false);
        std::vector<const CDB_RE_ROUTING *> routings;
        if (row.used_as_end)
            routings.push_back(routing.get());
        msg_clear_recorded();
        init(routings);
        EXPECT_EQ(pr.get_splitter_data()->get_shared_fxpi_region(f), row.expected ? id(row.expected) : -1);
        ASSERT_FALSE(msg_recorded_debug().empty());
        EXPECT_EQ(msg_recorded_debug().back().text,
                  std::string("Found ") + (row.expected ? "1" : "0") + " shared fxpi clocks");
        EXPECT_FALSE(pr.get_splitter_data()->is_routed_through(f));
    }
    // The same region again from a third pair changes nothing.
    const uint32_t p3 = re(275, 2, 2);
    const uint32_t s3 = re(500, 13, 5);
    add_path(*rt, {f, s3});
    rt->add_fxpi_pair(p3, s3);
    init();
    EXPECT_EQ(pr.get_splitter_data()->get_shared_fxpi_region(f | DYGR_NODE_ID_BIT), id("a"));
}

TEST_F(KprSplitterData, RowClockUpstreamPassesTheFamilysPassThroughElements)
{
    // f <- one element of the type <- row clock owned by a: the walk reaches
    // the row clock only through the pass-through types of the family.
    const struct
    {
        DEV_FAMILY_ENUM family;
        int type;
        const char *expected; // null: not recorded
    } rows[] = {
        {DEV_FAMILY_PELLISH, 310, "a"},   {DEV_FAMILY_SARNDEL, 310, "a"},
        {DEV_FAMILY_SARNDEL, 911, "a"},   {DEV_FAMILY_SARNDEL, 3246, "a"},
        {DEV_FAMILY_SARNDEL, 3287, "a"},  {DEV_FAMILY_PELLISH, 911, nullptr},
        {DEV_FAMILY_PELLISH, 3246, nullptr}, {DEV_FAMILY_PELLISH, 3287, nullptr},
        {DEV_FAMILY_SARNDEL, 500, nullptr},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(std::to_string(row.family) + " " + std::to_string(row.type));
        TearDown();
        part = row.family == DEV_FAMILY_SARNDEL ? DEV_PART_SRN110F1517C2 : DEV_PART_PLH040F1152C1;
        SetUp();
        cfg_set_value("kpr_ease_splitting_restrictions", "on");
        // Family 28's FXPI type is 266: the same two pairs fed by one of those.
        uint32_t fx = f;
        if (row.family == DEV_FAMILY_SARNDEL)
        {
            fx = re(266, 13, 6);
            const uint32_t s1 = re(500, 13, 7);
            const uint32_t s2 = re(500, 13, 8);
            add_path(*rt, {fx, s1});
            add_path(*rt, {fx, s2});
            rt->add_fxpi_pair(re(275, 0, 0), s1);
            rt->add_fxpi_pair(re(275, 1, 1), s2);
        }
        const uint32_t rowclk = re(311, 13, 3);
        add_path(*rt, {rowclk, re(row.type, 13, 4), fx});
        rt->set_clock_region(rowclk, rt->add_clock_region(0, 3, 5, 3));
        pr.initialize_splitter_data(row.family, *device, LREGION::MANAGER::get(), {});
        EXPECT_EQ(pr.get_splitter_data()->get_shared_fxpi_region(fx), row.expected ? id(row.expected) : -1);
    }
}

TEST_F(KprSplitterData, PassThroughAnswersAndASecondInitialisationReplacesTheFirst)
{
    auto through = routing_through_f(true);
    init({through.get()});
    const KPR::SPLITTER_DATA *first = pr.get_splitter_data();
    EXPECT_EQ(first->get_shared_fxpi_region(f), -1);
    EXPECT_TRUE(first->is_routed_through(f));
    EXPECT_FALSE(first->is_routed_through(f + 1));
    init();
    EXPECT_FALSE(pr.get_splitter_data()->is_routed_through(f));
    EXPECT_EQ(pr.get_splitter_data()->get_shared_fxpi_region(f), id("a"));
}

// The dumps in a folder whose names start with the prefix, in the order they
// were made (their counter's order).
std::vector<std::filesystem::path> dumps_in(const std::filesystem::path &folder, const std::string &prefix)
{
    std::vector<std::filesystem::path> found;
    for (const std::string &name : kvtest::folder_entries(folder))
    {
        if (name.rfind(prefix, 0) == 0)
            found.push_back(folder / name);
    }
    std::sort(found.begin(), found.end(), [](const std::filesystem::path &a, const std::filesystem::path &b) {
        const std::string x = a.filename().string();
        const std::string y = b.filename().string();
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    return found;
}

// A project open on the revision, in whose folder the test runs.
class OPEN_REVISION
{
public:
    OPEN_REVISION(const kvtest::PROJECT_DIR &project, const std::string &revision)
    {
        EXPECT_EQ(ACF_MANAGER::get_acf_manager()->open_project(project.str(), project.project(), revision),
                  ACF_MANAGER::LEGAL);
        m_in.emplace(project.path());
    }
    ~OPEN_REVISION()
    {
        m_in.reset();
        ACF_MANAGER::get_acf_manager()->close_project();
    }

private:
    std::optional<kvtest::IN_FOLDER> m_in;
};

TEST_F(KprSplitterData, DumpsEachInitialisationAsGzipLines)
{
    kvtest::PROJECT_DIR project("top");
    cfg_set_value("kpr_dump_splitting_gids", "on");
    {
        OPEN_REVISION open(project, "top");
        auto through = routing_through_f(true);
        init();
        init({through.get()});
    }
    const std::string expected[] = {std::to_string(f) + " " + std::to_string(id("a")) + "\n",
                                    std::to_string(f) + " -2\n"};
    const std::vector<std::filesystem::path> files = dumps_in(project.path(), "kpr_debug.top.splitter.");
    ASSERT_EQ(files.size(), 2u);
    for (int n = 0; n < 2; ++n)
    {
        const std::filesystem::path &file = files[static_cast<size_t>(n)];
        EXPECT_EQ(file.extension(), ".gz");
        std::ifstream raw(file, std::ios::binary);
        EXPECT_EQ(raw.get(), 0x1f);
        EXPECT_EQ(raw.get(), 0x8b);
        KTL_ZIFSTREAM in(file.string());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, expected[n]);
    }
    cfg_clear_value("kpr_dump_splitting_gids");
}

// Each revision's dumps keep the whole revision name: revisions in one
// folder keep separate files. A revision that names no file (none open)
// writes none; a dump that cannot be written is named in an error, fails
// the step and leaves nothing behind.
TEST_F(KprSplitterData, DumpsOfRevisionsStayApartAndFailuresAreNamed)
{
    kvtest::PROJECT_DIR project("top");
    const std::vector<std::string> revisions = {"rev", "rev.v2", "..x", "a b"};
    for (const std::string &revision : revisions)
        project.add_revision(revision);
    cfg_set_value("kpr_dump_splitting_gids", "on");
    for (const std::string &revision : revisions)
    {
        SCOPED_TRACE(revision);
        OPEN_REVISION open(project, revision);
        msg_clear_recorded();
        EXPECT_TRUE(init());
        EXPECT_TRUE(kvtest::posted_lines().empty());
    }
    for (const std::string &revision : revisions)
        EXPECT_EQ(dumps_in(project.path(), "kpr_debug." + revision + ".splitter.").size(), 1u) << revision;
    EXPECT_EQ(dumps_in(project.path(), "kpr_debug.").size(), revisions.size());

    // No revision open: nothing to name the dump after.
    {
        kvtest::TEMP_DIR dir;
        {
            const kvtest::IN_FOLDER in_dir(dir.path());
            EXPECT_TRUE(init());
        }
        EXPECT_TRUE(kvtest::folder_entries(dir.path()).empty());
    }

    // A full disk: the error names the dump and the step fails, with the
    // data built all the same; no file, no temporary file.
    const std::vector<std::string> before = kvtest::folder_entries(project.path());
    {
        OPEN_REVISION open(project, "rev");
        msg_clear_recorded();
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(8);
        EXPECT_FALSE(init());
        EXPECT_NE(pr.get_splitter_data(), nullptr);
    }
    const std::vector<std::string> posted = kvtest::posted_lines();
    ASSERT_EQ(posted.size(), 1u);
    const std::string head = "Error (20866): Can't write file \"" + (project.path() / "kpr_debug.rev.splitter.").string();
    EXPECT_EQ(posted[0].rfind(head, 0), 0u) << posted[0];
    EXPECT_NE(posted[0].find(".txt.gz\" -- File too large"), std::string::npos) << posted[0];
    EXPECT_EQ(kvtest::folder_entries(project.path()), before);
    cfg_clear_value("kpr_dump_splitting_gids");
}
} // namespace
