#pragma once
// The routing-element network dump: a developer entry that writes, for each
// output terminal of the compiled design, the routing trees that carry its
// signal hop by hop down to the input terminals that receive it, into
// "<chip>.asmre" (software coordinates), "<chip>.mcfd.asmre" or
// "<chip>.sch.asmre" (IC design coordinates) in the project output folder.
#include <list>

#include "korvane_export.h"

class CDB_ATOM_NETLIST;
class CDB_CHIP_DB_ENTRY;
class FIO_PATH;

// The dumper's interface; get_dumper_instance gives the process's one.
class ASM_IASMRE_DUMPER
{
public:
    virtual ~ASM_IASMRE_DUMPER() = default;
    // The design path (named after the chip) and the output folder: the
    // file goes into the folder, or beside the design path when it is "".
    virtual void set_paths(const FIO_PATH &design_path, const FIO_PATH &output_directory) = 0;
    // Bits mode 0 none, 1 flat addresses, 2 two-dimensional addresses;
    // coordinate mode 0 software, 1 IC design, 2 schematic (1 and 2 only on
    // a device that maps software to IC design coordinates).
    virtual void set_mode(int bits_mode, int coordinate_mode) = 0;
    // Writes the file for the netlist, whole, replacing an earlier one;
    // false when it could not be written (an error names it and the earlier
    // file stays).
    virtual bool dump(CDB_ATOM_NETLIST *netlist) = 0;
    // The value of a configuration bit through the registered accessor.
    virtual bool get_bit_value(unsigned flat_address, int &device_handle) = 0;
};

// The words, in order: "pre_asm" | "pre_asm_with_bits" | "pre_asm_with_2d_bits",
// "mcfs" | "mcfd" | "sch", and optionally the device handle in decimal.
// Dumps the current compile's routing; false when the file could not be
// written (the error names it). Fewer than two words, or no current compile,
// is an internal error.
ASM_API bool asm_dump_re_network(std::list<const char *> *str_list);

// The process's dumper, created by the first call; every call binds it to
// the given chip entry and device handle (the compile being dumped).
ASM_API ASM_IASMRE_DUMPER &get_dumper_instance(CDB_CHIP_DB_ENTRY *chip, int &device_handle);

// The device-handle word as a decimal number: optional blanks and sign,
// then digits up to the first other character; 0 without digits; clamped to
// the int range.
ASM_API int asm_parse_device_handle(const char *text);
