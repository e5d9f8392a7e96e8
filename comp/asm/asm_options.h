#pragma once
// The assembler's settings object for one run: the assignments file of the
// project with its includes, merged for the run's selectors.
//
// Least form: the object is made, registered and asked as a compile does, but
// no assignments file is read yet: load_from_project finds none and every
// answer is the default one (an uninitialised object). The file reader, the
// bit settings and their engine join here.
#include "korvane_export.h"

class ASMCC_NETLIST_FAQ;
class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class HDB_OPTION_INTERFACE;

class ASM_API ASM_OPTIONS
{
public:
    ASM_OPTIONS() = default;
    ~ASM_OPTIONS() = default;
    ASM_OPTIONS(const ASM_OPTIONS &) = delete;
    ASM_OPTIONS &operator=(const ASM_OPTIONS &) = delete;

    // True when the project's assignments file was found and loaded (the
    // load's outcome shows in is_initialized).
    bool load_from_project(CMP_FACADE *cmp, HDB_OPTION_INTERFACE *options, CDB_CHIP_DB_ENTRY *chip);
    bool is_initialized() const { return m_initialized; }
    // A new netlist specification that the caller owns; never null. An
    // uninitialised object answers the default one: the full place-and-route
    // netlist, prewired periphery, block-processing and transform lists
    // exclusive and empty, parameters-mapped-to-bits list inclusive and empty.
    ASMCC_NETLIST_FAQ *get_netlist_faq() const;

private:
    bool m_initialized = false;
};
