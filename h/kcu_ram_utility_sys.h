#pragma once
// Summaries of a synthesized design's memories and DSP blocks for the tools'
// reports: the logical-memory table (one row per logical RAM), the DSP-block
// summary, and the printable names of device elements.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "korvane_export.h"

class CDB_ATOM_NODE;
class CMP_FACADE;
class DEV_DEVICE;
class RDB_OBJECT;

// One logical RAM of the design; a new record has empty texts and zeros.
struct KCU_API KCU_LOGICAL_MEMORY_RECORD
{
    std::string name;
    std::string type;
    std::string mode;
    std::string mif;
    uint32_t port_a_width = 0;
    uint32_t port_a_depth = 0;
    uint32_t port_b_width = 0;
    uint32_t port_b_depth = 0;
    uint32_t size = 0;
};

// The records of one collection, by name in byte order; the map owns them.
using KCU_LOGICAL_MEMORY_MAP = std::map<std::string, std::unique_ptr<KCU_LOGICAL_MEMORY_RECORD>>;

// The table "<prefix> <memory table name>" (with ' for Partition "<name>"'
// when the partition is not empty): a header row, then one row per logical
// RAM of the facade's atom netlist in name order. The caller owns the table.
// The device (the current one) must be given.
KCU_API RDB_OBJECT *kcu_collect_logical_memories(CMP_FACADE *facade, DEV_DEVICE *device, const std::string &prefix,
                                                 const std::string &partition);
// The atom library's DSP-block summary, renamed for a partition when one is
// given; null when it builds none. The caller owns it.
KCU_API RDB_OBJECT *kcu_collect_dsp_block_summary(CMP_FACADE *facade, bool flag, const std::string &prefix,
                                                  const std::string &partition);
// The printable name of an element on the current device: its marketing
// name, else its name, else "<name not available>"; the element's symbol
// name when the device lacks it; empty without a current device.
KCU_API std::string kcu_get_marketing_name(int element);
// The element's symbol name; an element outside (0, generic) is an internal
// error.
KCU_API std::string kcu_get_element_symbol_name(int element);

// ---- the steps of the collection (for the tools' own tables and tests) ------
KCU_API void kcu_collect_logical_memories_of_atom(KCU_LOGICAL_MEMORY_MAP &records, const CDB_ATOM_NODE *atom,
                                                  int family);
KCU_API void kcu_add_logical_memory_record(KCU_LOGICAL_MEMORY_MAP &records, const std::string &name,
                                           const std::string &mif, const std::string &type, const std::string &mode,
                                           uint32_t port_a_depth, uint32_t port_a_width, uint32_t port_b_depth,
                                           uint32_t port_b_width, uint32_t size);
// Fills the port of an existing record whose numbers are both 0 (port B for
// kinds 42 and 3, port A for 41); false when the name has no record.
KCU_API bool kcu_update_logical_memory_ports(KCU_LOGICAL_MEMORY_MAP &records, const std::string &name, int port_kind,
                                             uint32_t depth, uint32_t width);
KCU_API std::vector<std::string> kcu_make_logical_memory_header(const DEV_DEVICE *device);
KCU_API std::vector<std::string> kcu_make_logical_memory_row(const KCU_LOGICAL_MEMORY_RECORD &record,
                                                             const DEV_DEVICE *device);
KCU_API std::string kcu_get_ram_block_type_name(const CDB_ATOM_NODE *atom);
KCU_API std::string kcu_get_ram_mode_name(const CDB_ATOM_NODE *atom);
KCU_API std::string kcu_get_lutram_mode_name(const CDB_ATOM_NODE *atom);
KCU_API std::string kcu_get_lutram_mif_name(const CDB_ATOM_NODE *atom);
KCU_API std::string kcu_int_to_string(uint32_t value);
