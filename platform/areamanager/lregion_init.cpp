// The process manager's set-up for a loaded design and its tear-down.
#include "areamanager/areamanager.h"

namespace
{
// The defaults are what the getters report before initialize and again after destroy: not
// initialized, 0 columns, 0 rows.
struct SETUP
{
    bool initialized = false;
    int columns = 0;
    int rows = 0;
    HDB_NAMESPACE *name_space = nullptr;
    CDB_ATOM_NETLIST *netlist = nullptr;
};

// A local static is built on first use, so it is ready whenever the first caller arrives.
SETUP &setup()
{
    static SETUP s_setup;
    return s_setup;
}
} // namespace

namespace LREGION
{
void MANAGER::initialize(int columns, int rows, HDB_NAMESPACE *name_space, CDB_ATOM_NETLIST *netlist)
{
    get().reset();
    // Replaces the whole record, so nothing of an earlier set-up remains.
    setup() = SETUP{true, columns, rows, name_space, netlist};
}

void MANAGER::destroy()
{
    get().reset();
    setup() = SETUP{};
}

bool MANAGER::is_initialized()
{
    return setup().initialized;
}

int MANAGER::get_initialized_columns()
{
    return setup().columns;
}

int MANAGER::get_initialized_rows()
{
    return setup().rows;
}
} // namespace LREGION
