// The entity utilization panel: the report utility's table of the revision's
// netlist under the fitter's name, none in a rapid recompile or without a
// revision section.
#include "recompilestate/recompilestate.h"
#include "reportstore/rdb_table.h"
#include "rpt_pin_fixture.h"

namespace
{
// Resets the process-wide state on entry and on leaving the scope, so a flag switched on by a test
// can't reach the next one, even when an ASSERT returns early.
struct RAPID_RECOMPILE_RESET
{
    RAPID_RECOMPILE_RESET() { KTK_RR_STATE_MANAGER::reset(); }
    ~RAPID_RECOMPILE_RESET() { KTK_RR_STATE_MANAGER::reset(); }
};
} // namespace

TEST(RptEntityUtilization, TheRevisionsNetlistUnderTheFittersName)
{
    RAPID_RECOMPILE_RESET reset;
    PIN_TABLE_FIXTURE f;
    f.atom("lut_a", CDB_ATOM_TYPE_LUT);
    f.atom("lut_b", CDB_ATOM_TYPE_LUT);
    f.atom("reg_a", CDB_ATOM_TYPE_REGISTER);

    std::unique_ptr<RDB_OBJECT> table(f.collector()->collect_entity_utilization(true));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_name(), "Fitter Resource Utilization by Entity");
    const TABLE_TEXTS rows = kvtest::table_texts(table.get());
    ASSERT_EQ(rows.size(), 2u);
    // Two LUT atoms and one register atom give the 2 and the 1.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"|", "2", "1", "0"}));

    // Set after the first collection, since from here on the panel answers null.
    KTK_RR_STATE_MANAGER::set_rapid_recompile_enabled(true);
    EXPECT_EQ(f.collector()->collect_entity_utilization(true), nullptr) << "a rapid recompile keeps the old table";
}

TEST(RptEntityUtilization, NoSectionNoTableAndASectionWithoutChipIsAnInternalError)
{
    RAPID_RECOMPILE_RESET reset;
    PIN_TABLE_FIXTURE f;
    f.atom("lut_a", CDB_ATOM_TYPE_LUT);
    std::unique_ptr<RPT_COLLECTOR> collector = f.collector();

    // The collector already exists here, so the section must be looked up at collection time and
    // not when the collector is made.
    f.facade.set_action_pt_instance(nullptr);
    EXPECT_EQ(collector->collect_entity_utilization(true), nullptr);

    // A fresh name space has no chip entry, which trips the assertion below.
    std::unique_ptr<HDB_NAMESPACE> bare = HDB_NAMESPACE::create("bare", "");
    f.facade.set_action_pt_instance(bare.get());
    EXPECT_INTERNAL_ERROR(collector->collect_entity_utilization(true),
                          "db_entries != NULL && db_entries->get_chip_db_entry() != NULL");
    // `bare` is destroyed before the fixture, so the facade must stop pointing at it first.
    f.facade.set_action_pt_instance(f.section.get());
}
