/*
 * Checks what the report module has registered or fixed by the time the tests run: its memory
 * pool, the type of one message, the symbol namespaces for property tables and the value of a
 * switch. No test triggers that setup; they read its results. The switch and message tests change
 * process-wide state and put it back at their end.
 */
#include "kvtest.h"
#include "interner/interner.h"
#include "poolalloc/poolalloc.h"
#include "reportstore/rdb_table.h"
#include "rpt_msg.h"
#include "rpt_startup_sys.h"
#include "switchreader/switchreader.h"

TEST(RptStartup, LoadRegistersPoolMessageAndPropertySymbols)
{
    EXPECT_TRUE(mem_is_pool_registered("RPT"));
    EXPECT_EQ(msg_registered_post_type(21635), MSG_POST_TYPE_WARNING);

    ASSERT_TRUE(KSYM::has_namespace("Properties"));
    const KSYM properties = KSYM::use_namespace("Properties");
    const struct
    {
        const char *table;
        std::vector<const char *> columns;
    } cases[] = {
        {"lvds_rx_fvid_factor", {"property", "vid"}},
        {"adc_pin_coupling_factor", {"current_strength", "io_std_internal_name", "property", "termination"}},
        {"lvds_tx_tj_nor", {"iobank", "property"}},
    };
    for (const auto &c : cases)
    {
        // Each table name must exist twice: as a symbol in Properties and as a namespace holding
        // its columns.
        EXPECT_FALSE(KSYM::find(properties, c.table).is_null()) << c.table;
        ASSERT_TRUE(KSYM::has_namespace(c.table)) << c.table;
        for (const char *column : c.columns)
            EXPECT_FALSE(KSYM::find(KSYM::use_namespace(c.table), column).is_null()) << c.table << "." << column;
    }

    EXPECT_EQ(rpt_lutram_name_text(), RDB_RAM_LUTRAM_NAME);
    EXPECT_EQ(rpt_unassigned_text(), RDB_UNASSIGNED);
    EXPECT_TRUE(rpt_io_standard_row_vec().empty());
    EXPECT_TRUE(rpt_iognd_row_vec().empty());
    EXPECT_TRUE(rpt_iovcc_row_vec().empty());
    EXPECT_TRUE(rpt_memory_name_map().empty());
}

TEST(RptStartup, PinTableSwitchKeepsItsValueFromLoad)
{
    const bool at_load = rpt_pin_table_display_debug_location();
    EXPECT_FALSE(at_load);
    // Setting the switch now changes what cfg_is_on reports, but the accessor must go on returning
    // the value it had at load.
    cfg_set_value("pin_table_display_debug_location", "on");
    EXPECT_TRUE(cfg_is_on("pin_table_display_debug_location"));
    EXPECT_EQ(rpt_pin_table_display_debug_location(), at_load);
    cfg_clear_value("pin_table_display_debug_location");
}

TEST(RptStartup, SeuWarningTextOrNullWhenSuppressed)
{
    msg_clear_recorded();
    MSG_W *warning = rpt_make_seu_not_available_warning();
    EXPECT_FALSE(warning->is_null());
    EXPECT_EQ(warning->get_id(), 21635u);
    EXPECT_EQ(warning->get_severity_level(), 1);
    EXPECT_TRUE(warning->post());
    delete warning;
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{"Warning (21635): The SEU FIT report was not generated because it is not "
                                       "currently available for this device."});

    msg_clear_recorded();
    MSG_INDEX::get_default_index()->set_suppressed(21635, true);
    // Suppression gives an object that is null in state, not a null pointer, so post() can still
    // be called and returns false, and the caller deletes it either way.
    warning = rpt_make_seu_not_available_warning();
    EXPECT_TRUE(warning->is_null());
    EXPECT_FALSE(warning->post());
    delete warning;
    // The default index is shared, so the suppression is lifted for the tests that follow.
    MSG_INDEX::get_default_index()->set_suppressed(21635, false);
    EXPECT_TRUE(kvtest::posted_lines().empty());
}
