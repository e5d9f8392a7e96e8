#pragma once
// Stand-in of the assembler's bit-field model library:
// - DB_BIT_SETTING and ASM_BITFIELD: the device's configuration bits of a
//   programming file (a PGMIO_BITFIELD of platform/imagewriter) addressed by
//   bit-setting address words;
// - ASMCC_NETLIST_FAQ: which netlist the bit computation reads and which
//   block types it processes;
// - ASM_MODEL: the registry through which the assembler hands one compile's
//   context to the bit-field model and the bitstream engine.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bitgroups/bitgroups.h"
#include "imagewriter/imagewriter.h"
#include "partcatalog/db_bit_setting.h"
#include "partcatalog/partcatalog.h"

// Address-word tags of the areas, for building words.
constexpr uint32_t ASM_ADDRESS_TAG_CFF = 0xA0000000u;
constexpr uint32_t ASM_ADDRESS_TAG_UNVM = 0x90000000u;
constexpr uint32_t ASM_ADDRESS_TAG_OPTION_BITS = 0x88000000u;

class ASM_BITFIELD
{
public:
    // Takes the bits (never null).
    explicit ASM_BITFIELD(std::unique_ptr<PGMIO_BITFIELD> bits);

    PGMIO_BITFIELD *get_pgmio_bitfield() const { return m_bits.get(); }

    // The first byte of each area; null when the family has no such bits.
    uint8_t *get_base_address() const { return base(PGMIO_BITFIELD::CRAM); }
    uint8_t *get_cff_base_address() const { return base(PGMIO_BITFIELD::CFF); }
    uint8_t *get_unvm_base_address() const { return base(PGMIO_BITFIELD::UNVM); }
    uint8_t *get_option_reg_base_address() const { return base(PGMIO_BITFIELD::OPTION_BITS); }
    // The size of an area in bytes; 0 when the family has no such bits.
    size_t get_area_bytes(PGMIO_BITFIELD::AREA area) const { return m_bits->area(area).size(); }

    uint32_t get_option_reg() const { return m_bits->get_option_reg(); }
    void set_option_reg(uint32_t value) { m_bits->set_option_reg(value); }
    uint32_t get_jtag_user_code() const { return m_bits->get_jtag_user_code(); }
    void set_jtag_user_code(uint32_t value) { m_bits->set_jtag_user_code(value); }

    // One bit by its address word; false (nothing changed) for a word that
    // names no bit or a bit outside its area.
    bool set_bit(int32_t address, bool value);
    bool get_bit(int32_t address, bool &value) const;
    // Sets every bit of the list without messages; answers how many were
    // refused (outside their areas).
    size_t silent_set_bits(const std::vector<DB_BIT_SETTING> &settings);

private:
    uint8_t *base(PGMIO_BITFIELD::AREA area) const;
    // The byte and the bit in it that a word names; null when none.
    uint8_t *locate(int32_t address, int &bit) const;

    std::unique_ptr<PGMIO_BITFIELD> m_bits;
};

enum ASMCC_SOURCE_NETLIST_TYPE : int
{
    ASMCC_SOURCE_NETLIST_POST_MAP = 0,
    ASMCC_SOURCE_NETLIST_EARLY_TIMING_ESTIMATE = 1,
    ASMCC_SOURCE_NETLIST_FULL_PLACE_AND_ROUTE = 2,
};

// The netlist description of a compile: the netlist the bits are computed
// from, whether the periphery comes prewired, and three lists of block types
// (block processing, block-configuration transform, parameters mapped to
// bits), each either exclusive (the listed types are left out) or inclusive
// (only the listed types take part).
class ASMCC_NETLIST_FAQ
{
public:
    ASMCC_NETLIST_FAQ(ASMCC_SOURCE_NETLIST_TYPE source, bool prewired_periphery, bool block_processing_exclusive,
                      bool bcm_transform_exclusive, bool parameters_mapped_to_bits_exclusive);

    void add_block_to_block_processing_set(ASMDB_ARCH_GROUP_BLOCK_TYPE type) { m_processing.types.insert(type); }
    void add_block_to_bcm_transform_set(ASMDB_ARCH_GROUP_BLOCK_TYPE type) { m_transform.types.insert(type); }
    void add_block_to_bcm_parameters_mapped_to_bits_set(ASMDB_ARCH_GROUP_BLOCK_TYPE type)
    {
        m_parameters.types.insert(type);
    }

    ASMCC_SOURCE_NETLIST_TYPE get_source_netlist() const { return m_source; }
    bool is_prewired_periphery() const { return m_prewired_periphery; }
    // Whether a block type takes part in each list's work.
    bool does_block_processing(ASMDB_ARCH_GROUP_BLOCK_TYPE type) const { return m_processing.takes(type); }
    bool does_bcm_transform(ASMDB_ARCH_GROUP_BLOCK_TYPE type) const { return m_transform.takes(type); }
    bool maps_parameters_to_bits(ASMDB_ARCH_GROUP_BLOCK_TYPE type) const { return m_parameters.takes(type); }
    // "source <n> prewired <0|1> processing <ex|in> [types] transform ...
    // parameters ...": the whole description in one line.
    std::string describe() const;

private:
    struct BLOCK_LIST
    {
        bool exclusive;
        std::set<ASMDB_ARCH_GROUP_BLOCK_TYPE> types;
        bool takes(ASMDB_ARCH_GROUP_BLOCK_TYPE type) const { return (types.count(type) != 0) != exclusive; }
    };
    ASMCC_SOURCE_NETLIST_TYPE m_source;
    bool m_prewired_periphery;
    BLOCK_LIST m_processing;
    BLOCK_LIST m_transform;
    BLOCK_LIST m_parameters;
};

class CMP_FACADE;
class FIO_PATH;
class HDB_NAMESPACE;
class CDB_CHIP_DB_ENTRY;
class ASM_OPTIONS;

// The registry of one compile's context. The assembler registers, the
// bit-field model and the bitstream engine read; nothing is owned. Each
// registration replaces the value before it and is logged, in order, as one
// line: the call's name, then for values that have a text form that text
// (the path, the family number, "null" for a null pointer).
class ASM_MODEL
{
public:
    static void register_cmp(CMP_FACADE *cmp);
    static void register_project_path(const FIO_PATH &path);
    static void register_cap(HDB_NAMESPACE *cap);
    static void register_chip(CDB_CHIP_DB_ENTRY *chip);
    static void register_base_family(DEV_FAMILY_ENUM family);
    static void register_user_family(DEV_FAMILY_ENUM family);
    static void register_dev_family_manager(DEV_FAMILY_MANAGER *manager);
    static void register_dev_part_manager(DEV_PART_MANAGER *manager);
    static void register_asm_options(ASM_OPTIONS *options);
    static void register_netlist_faq(ASMCC_NETLIST_FAQ *faq);
    static void unregister_netlist_faq();

    static CMP_FACADE *get_cmp();
    static std::string get_project_path();
    static HDB_NAMESPACE *get_cap();
    static CDB_CHIP_DB_ENTRY *get_chip();
    static DEV_FAMILY_ENUM get_base_family();
    static DEV_FAMILY_ENUM get_user_family();
    static DEV_FAMILY_MANAGER *get_dev_family_manager();
    static DEV_PART_MANAGER *get_dev_part_manager();
    static ASM_OPTIONS *get_asm_options();
    static ASMCC_NETLIST_FAQ *get_netlist_faq();

    static std::vector<std::string> get_registration_log();
    static void clear_registration_log();
};
