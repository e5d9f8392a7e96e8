#pragma once
// The assembler's exported entries: the compile entry with its per-family
// branch, the version-tag query, the accessor holder, the elaboration entry,
// the chip-named output path and the memory report.
#include <string>
#include <vector>

#include "korvane_export.h"

class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class FIO_PATH;
class KASM_ACCESSOR_PROXY;

// Runs the assembler stage of one compile for the facade's current revision:
// registers the compile with the assembler model registry, makes and loads
// the settings object, runs the base family's chip checks (and for the
// families with a secure device manager the hand-off and option records) and
// the driver. Answers the driver's result, or 0 when the stage is skipped,
// or -1 when the stage posted an error: the option records were not built, a
// file of the stage could not be written, the revision's name cannot name
// its files, or any other (the error says which). An error posted before
// the driver stops the stage there: no programming file is written or
// listed. The out flag is set to false; the path
// is not read. The settings object stays registered after the call; the
// library deletes it when the next compile registers its own, or at unload.
ASM_API int asm_assemble(CMP_FACADE *cmp, unsigned long support_mask, bool &out_flag, const FIO_PATH &path);

// Appends "<version> <block name>" for each block of the current device's
// assembler data that has a name, by ascending block type ("NONE" for an
// empty version), and gives the die's RBA and BVP version strings. The second
// argument is not used.
ASM_API void asm_retrieve_rba_tag_data(std::vector<std::string> &tags, std::string &unused, std::string &rba_version,
                                       std::string &bvp_version);

// With set true: deletes the stored proxy (unless it is the given one),
// stores the given one and answers it. With set false: answers the stored
// proxy (null until one was set). The library owns the stored proxy.
ASM_API KASM_ACCESSOR_PROXY *set_and_get_asm_kasm_accessor(KASM_ACCESSOR_PROXY *proxy, bool set);

// Applies the bit settings of an assignments file to the bits of a SOF and,
// with write set, writes the programming files again at the SOF's path. A
// SOF with a sensitivity map, a PR mask or a region mask is refused (internal
// error). A SOF that cannot be read (missing, not a regular file, beyond the
// writer's bound, truncated or damaged), or an assignments file that leaves
// the settings uninitialised, changes and writes nothing. The SOF's device
// stays the current device afterwards. False, with an error naming the file,
// when the SOF could not be read or written, or when the assignments file
// did not load; false whenever an error was posted on the way. No exception
// leaves it.
ASM_API bool asm_process_sof(const FIO_PATH &sof_path, const FIO_PATH &xml_path, bool write);

// Does nothing.
ASM_API void asm_elaborate(const FIO_PATH &first, const FIO_PATH &second);

// Sets path to the project directory (in_project_directory true) or the
// project output directory, with the chip's name as file name. A chip name
// that cannot name a file in that folder is an internal error.
ASM_API void asm_pof_output_path(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, FIO_PATH &path,
                                 bool in_project_directory);

// The memory-use debug line "[<label>] ASM memory system current <n>, system
// peak <n>" (bytes of the memory manager), written when the switch
// asm_report_memory, read once per process, is on.
ASM_API void asm_memory_report(const char *label);

// Whether a Drovenal compile of this process has printed its workaround
// banner (it is printed once per process).
ASM_API bool asm_drovenal_banner_printed();
