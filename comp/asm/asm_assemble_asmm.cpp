#include "asm_assemble_asmm.h"

#include "asm_root.h"
#include "noticeboard/noticeboard.h"

int asm_bcm_device(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *, ASM_OPTION2 *, unsigned long, DEV_PART_MANAGER *)
{
    if (cmp == nullptr)
        MSG_INTERNAL_ERROR::report("cmp != NULL", "ASM", __FILE__, __LINE__);
    asm_memory_report("beginning asm_bcm_device");
    return -1;
}
