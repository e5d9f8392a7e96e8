// Export of a whole design: every partition, the flat state and the
// revision's report models; and the partitions the export window offers.
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fieldstore/fieldstore.h"
#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_database_load_fixture.h"
#include "khd_design_sys.h"
#include "khd_export_import.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_sys.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "reportstore/reportstore.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"
#include "synthnetlist/synthnetlist.h"

namespace fs = std::filesystem;

namespace
{
// Exports whole loaded designs, through export_design and through the snapshot step alone, and
// checks which files are listed and in what order. Tests build a DESIGN_EXPORT, which loads three
// partitions, stores two reports in the design's store and provides out and written for the export
// call. The snapshot step lists the flat state and the reports; export_design puts the partitions
// before them. state_of gives access to the loaded state itself, so a test can read or set its
// marks or build on its path.
KDB_BASIC_STATE &state_of(KHD_STATE &state)
{
    return static_cast<KDB_BASIC_STATE &>(*state.get_kdb_state());
}

// A loaded stored design of three partitions whose revision has stored its
// flow report and the developer report (label 14).
struct DESIGN_EXPORT
{
    // The reports are made after the load because they are stored in the loaded design's store.
    // Messages are cleared last, so tests see only those of the export.
    explicit DESIGN_EXPORT(kvfixtures::STORED_DESIGN layout = three()) : f(layout)
    {
        EXPECT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED)) << testing::PrintToString(kvtest::posted_lines());
        for (int label : {1, 14})
        {
            RDB_REPORT::new_report("top", RDB_REPORT_TYPE{label, 0});
            EXPECT_TRUE(RDB_REPORT::store_report_model(f.kdb(), "top", RDB_REPORT_TYPE{label, 0}));
        }
        msg_clear_recorded();
        out = (dir.path() / "out").string();
    }
    // The reports are created through static calls and are not members, so they have to be freed
    // here; tests that build a fixture per case would otherwise meet the previous case's reports.
    ~DESIGN_EXPORT() { RDB_REPORT::free_all_reports(); }
    static kvfixtures::STORED_DESIGN three()
    {
        kvfixtures::STORED_DESIGN layout;
        // Counts the root as well: root_partition, part_1 and part_2.
        layout.partitions = 3;
        return layout;
    }
    std::vector<std::string> written_names() const
    {
        // Repeats are kept on purpose, because an export can list one file more than once.
        std::vector<std::string> names;
        for (const FIO_PATH &p : written)
            names.push_back(fs::relative(fs::path(p.fullpath()), out).generic_string());
        return names;
    }

    kvtest::TEMP_DIR dir;
    KHD_STORED_DESIGN_FIXTURE f;
    std::string out;
    std::list<FIO_PATH> written;
};
} // namespace

TEST(KhdExportDesign, SnapshotEntriesBySwitchAndVersionRule)
{
    struct CASE
    {
        bool developer_switch;
        bool version_compatible;
        std::vector<std::string> expected;
    };
    // Both reports lie in the same state, so with the developer report the path of top_reports
    // appears twice: once for the flow report and once for report_14.
    const std::vector<CASE> cases = {
        {false, false, {"user/top/top/1.0/final/1", "user/top/top_reports/1.0/none/1"}},
        // No IDB model in the flat state: only the developer report joins.
        {true, false,
         {"user/top/top/1.0/final/1", "user/top/top_reports/1.0/none/1", "user/top/top_reports/1.0/none/1"}},
        // A version-compatible export never carries the developer models.
        {true, true, {"user/top/top/1.0/final/1", "user/top/top_reports/1.0/none/1"}},
    };
    for (const CASE &c : cases)
    {
        DESIGN_EXPORT d;
        // Written in every case, also as "off", so that no case depends on the value left by the
        // one before.
        cfg_set_value(cfg_ini_var_name(CFG_INI_VAR_EXPORT_DEVELOPER_MODELS), c.developer_switch ? "on" : "off");
        // Calls the snapshot step directly, which is why no partition files are expected.
        EXPECT_TRUE(khd_export_design_snapshot(*d.f.design, d.out, c.version_compatible, d.written));
        EXPECT_EQ(d.written_names(), c.expected) << c.developer_switch << c.version_compatible;
        EXPECT_EQ(kvtest::has_debug_line("KHD", "... Also exporting report report (/user/top/top_reports/1.0/none/1/"
                                                "report_14)"),
                  c.developer_switch && !c.version_compatible);
    }
}

TEST(KhdExportDesign, AnIdbModelOfTheFlatStateJoinsTheDeveloperModels)
{
    DESIGN_EXPORT d;
    KDB_BASIC_STATE &flat = state_of(d.f.design->get_flat_state());
    // A copy of the flat state's path with only the model name changed, so the model is stored
    // beside the state's other models.
    KDB_PATH idb_path = flat.get_path();
    idb_path.set_model_name(IDB_MODEL::s_model_type_string);
    IDB_MODEL idb;
    idb.set_bytes("fields");
    ASSERT_TRUE(d.f.kdb().write_model(idb, idb_path));
    cfg_set_value(cfg_ini_var_name(CFG_INI_VAR_EXPORT_DEVELOPER_MODELS), "on");
    EXPECT_TRUE(khd_export_design_snapshot(*d.f.design, d.out, false, d.written));
    // Two entries of a plain snapshot, one for the developer report and one for the IDB model. The
    // last names the flat state's file again, since the model belongs to that state.
    EXPECT_EQ(d.written.size(), 4u);
    EXPECT_EQ(d.written_names().back(), "user/top/top/1.0/final/1");
}

TEST(KhdExportDesign, ThePartitionsChildrenFirstThenTheSnapshot)
{
    DESIGN_EXPORT d;
    ASSERT_TRUE(d.f.design->get_db_utils().export_design(d.out, false, d.written, false, {"project_information"}, ""))
        << testing::PrintToString(kvtest::posted_lines());
    // Unlike in a block export, the root keeps its own block name here, next to its children under
    // user/top. The flat state and the reports follow once the partitions are listed.
    EXPECT_EQ(d.written_names(), (std::vector<std::string>{"user/top/part_1/1.0/final/1", "user/top/part_2/1.0/final/1",
                                                           "user/top/root_partition/1.0/final/1",
                                                           "user/top/top/1.0/final/1",
                                                           "user/top/top_reports/1.0/none/1"}));
    // The walk of a design export marks no state internal.
    for (KHD_PARTITION &partition : d.f.design->get_partitions())
        EXPECT_FALSE(state_of(*partition.get_state(KHD_PARTITION::s_unspecified)).get_internal());
}

TEST(KhdExportDesign, ATimingAnalysisNetlistIsRefused)
{
    DESIGN_EXPORT d;
    // The status is set on the names of the flat state, in memory only, after a normal load.
    d.f.design->get_flat_state().get_hdb().set_compile_status(HDB_NAMESPACE::CMP_STATUS_TIMING_ANALYSIS_IMPORT);
    EXPECT_FALSE(d.f.design->get_db_utils().export_design(d.out, false, d.written, false, {}, ""));
    std::vector<uint32_t> ids;
    for (const MSG_RECORD &r : msg_recorded())
        ids.push_back(r.id);
    // Exactly one message, and the checks below show that the refusal comes before the export
    // folder is made.
    EXPECT_EQ(ids, std::vector<uint32_t>{18629});
    EXPECT_TRUE(d.written.empty());
    EXPECT_FALSE(fs::exists(d.out));
}

TEST(KhdExportDesign, ExportablePartitions)
{
    struct CASE
    {
        std::string label;
        std::string block;
        bool internal;
        bool exportable;
    };
    // The two children differ only in the internal mark, so the last two cases show that the mark
    // alone decides between them.
    const std::vector<CASE> cases = {
        {"root of a plain design", "root_partition", false, false},
        {"child", "part_1", false, true},
        {"child marked internal", "part_2", true, false},
    };
    for (const CASE &c : cases)
    {
        // A fresh design per case, so a mark set for one case cannot reach the next.
        DESIGN_EXPORT d;
        KHD_PARTITION &partition = *d.f.design->find_partition_by_block_name(c.block);
        state_of(*partition.get_state(KHD_PARTITION::s_unspecified)).set_internal(c.internal);
        EXPECT_EQ(KHD_UTILS::partition_is_exportable(*d.f.design, partition), c.exportable) << c.label;
    }
}
