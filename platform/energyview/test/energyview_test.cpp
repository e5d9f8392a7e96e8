#include <gtest/gtest.h>

#include <memory>

#include "lockkit/lockkit.h"
#include "reportstore/rdb_table.h"

namespace
{
// The report loads the panel library by bare name, takes its panel and
// unloads it at once: the panel must stay whole, readable and deletable
// after the library is gone.
TEST(EnergyView, PanelOutlivesTheLibrary)
{
    THR_DRL_HANDLE library = thr_drl_load("energyview");
    ASSERT_NE(library, nullptr) << thr_drl_get_error();
    using PANEL_FUNCTION = RDB_OBJECT *(*)();
    auto panel = reinterpret_cast<PANEL_FUNCTION>(thr_drl_find_function(library, "pan_drl_get_files_read_panel"));
    ASSERT_NE(panel, nullptr) << thr_drl_get_error();
    std::unique_ptr<RDB_OBJECT> object(panel());
    ASSERT_TRUE(thr_drl_unload(library));
    ASSERT_FALSE(thr_drl_is_loaded("energyview"));

    const auto *table = dynamic_cast<const RDB_TABLE_OBJECT *>(object.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_name(), "Simulation Files Read");
    ASSERT_EQ(table->get_number_of_rows(), 2);
    const char *const expected[2][2] = {{"File Name", "Read Status"}, {"power_input.vcd", "Read"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ((*table->get_row(r))[c]->get_string(), expected[r][c]) << r << ',' << c;
    object.reset();
}
} // namespace
