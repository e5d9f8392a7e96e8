// File types of design sources by extension, with their descriptions.
#include <cctype>

#include "pathkit/pathkit.h"

namespace
{
struct FILE_TYPE
{
    uint16_t type;
    const char *extension; // with the dot, lower case; null: none
    const char *description;
};

// One row per type; a type with two extensions has two rows, the first
// carrying its description.
const FILE_TYPE k_file_types[] = {
    {5, ".v", "Verilog HDL File"},
    {5, ".vlg", "Verilog HDL File"},
    {7, ".vhd", "VHDL File"},
    {7, ".vhdl", "VHDL File"},
    {8, ".sv", "SystemVerilog HDL File"},
    {9, ".ksch", "Schematic Design File"},
    {12, ".hex", "Hexadecimal Memory File"},
    {13, ".kmi", "Memory Initialization File"},
    {14, ".ktd", "Text Design File"},
    {15, ".kinc", "Include File"},
    {20, ".edf", "EDIF Netlist File"},
    {21, ".knl", "Netlist File"},
    {22, ".kip", "IP Variation File"},
    {23, ".ksys", "System Integration File"},
    {29, ".kbs", "Block Symbol File"},
    {31, ".kbw", "Block Wizard File"},
    {32, ".kcmp", "Component Declaration File"},
    {36, ".kdat", "Data File"},
    {39, ".kpl", "Pin List File"},
    {40, ".kprb", "Probe Settings File"},
    {FIO_FILE_TYPE_TCL, ".tcl", "Tcl Script File"},
    {FIO_FILE_TYPE_SDC, ".sdc", "Timing Constraints File"},
    {131, ".kpd", "Partition Design File"},
};

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char holding a non-ASCII byte can have.
std::string lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

// Looks up the text from the last dot on, lower-cased and compared whole: "top.old.V" gives ".v"
// and so type 5. A name that ends in its dot matches no row.
uint16_t fio_get_file_type(const std::string &filename)
{
    const size_t slash = filename.find_last_of("/\\");
    const size_t dot = filename.rfind('.');
    // A dot before the last separator belongs to a folder: in "rev.1/top" the dot is at 3 and the
    // slash at 5, so the file has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return FIO_FILE_TYPE_UNKNOWN;
    const std::string extension = lower(filename.substr(dot));
    for (const FILE_TYPE &t : k_file_types)
        if (extension == t.extension)
            return t.type;
    return FIO_FILE_TYPE_UNKNOWN;
}

std::string fio_get_file_description(uint16_t type)
{
    // The first row of a type wins, so the order of rows sharing a type matters; a type without a
    // row gives an empty text.
    for (const FILE_TYPE &t : k_file_types)
        if (t.type == type)
            return t.description;
    return std::string();
}
