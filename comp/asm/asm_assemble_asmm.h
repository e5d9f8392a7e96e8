#pragma once
// The assembler's driver: decides whether a SOF is produced, runs the
// bitstream engine on the compile's project object and has the report tables
// built.
//
// Least form: the facade check and the opening memory report; no SOF is
// produced yet (-1). The support check, the project object, the engine run,
// the receipt line, the PR raw binaries and the report tables join here.
#include "korvane_export.h"

class ASM_OPTION2;
class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class DEV_PART_MANAGER;

// The engine's SOF index (0 or more) when the engine ran, -1 when no SOF is
// produced. The SDM option builder is null for families without one.
ASM_API int asm_bcm_device(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, ASM_OPTION2 *option2,
                           unsigned long support_mask, DEV_PART_MANAGER *part_manager);
