// Until the facade keeps a revision section, no facade has a chip entry.
#include "kcu_utility_sys.h"

CDB_CHIP_DB_ENTRY *kcu_get_chip_entry(CMP_FACADE *)
{
    return nullptr;
}
