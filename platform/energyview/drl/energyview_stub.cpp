// Stand-in of the power-analysis panel library, loaded at run time by bare
// name. Its panel is built only through the report store's own functions, so
// the object keeps no code of this library and outlives its unloading.
#include "reportstore/rdb_table.h"

extern "C" __attribute__((visibility("default"))) RDB_OBJECT *pan_drl_get_files_read_panel()
{
    RDB_TABLE_OBJECT *table = rdb_create_table("Simulation Files Read");
    table->add_row(rdb_create_row({"File Name", "Read Status"}));
    table->add_row(rdb_create_row({"power_input.vcd", "Read"}));
    return table;
}
