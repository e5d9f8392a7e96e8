#pragma once
// Stand-in of the assembler's architecture-group library: the block types of
// the assembler database with their names, and the per-die assembler data
// (ASMDB_DIE): the block-information map with each block type's version and
// block name, and the die's RBA and BVP version strings. The dies' data come
// from a small table per base family (bitgroups.cpp); every die also holds a
// few architecture groups from a table (ASMDB_TABLE_ARCH_GROUP) whose
// operations produce the bits of their elements, and a register table
// (ASMDB_DIRT).
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "partcatalog/db_bit_setting.h"
#include "partcatalog/partcatalog.h"

// Block types of the architecture groups. 0 is no block type; the database
// reads 1 as no block type too.
enum ASMDB_ARCH_GROUP_BLOCK_TYPE : int
{
    ASMDB_ARCH_GROUP_BLOCK_TYPE_INVALID = -1,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_NONE = 0,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_ANY = 1,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_LAB = 2,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_RLAB = 3,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_IOPLL = 4,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_XCVR = 5,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_IO = 6,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_CLOCK = 7,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_ESRAM = 8,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_SDM = 9,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_COUNT = 10,
};

// The lower-case name of a block type ("lab"); "" for a value outside the
// list. The reverse: ASMDB_ARCH_GROUP_BLOCK_TYPE_INVALID for an unknown name.
const char *asmdb_block_type_name(ASMDB_ARCH_GROUP_BLOCK_TYPE type);
ASMDB_ARCH_GROUP_BLOCK_TYPE asmdb_block_type_by_name(const std::string &name);
// The assembler settings' name of the lookup: the text as given (blanks
// count), letter case counts.
inline ASMDB_ARCH_GROUP_BLOCK_TYPE asmdb_get_asmdb_arch_group_block_type_by_string(const std::string &name)
{
    return asmdb_block_type_by_name(name);
}
inline bool asmdb_exists_asmdb_arch_group_block_type_by_string(const std::string &name)
{
    return asmdb_block_type_by_name(name) != ASMDB_ARCH_GROUP_BLOCK_TYPE_INVALID;
}
// "BLOCK_NO_TYPE", "BLOCK_LAB"...; "" outside the list.
const char *asmdb_get_debug_string(ASMDB_ARCH_GROUP_BLOCK_TYPE type);

// Kinds of architecture groups (what the bits of a group select).
enum ASMDB_ARCH_GROUP_TYPE : int
{
    ASMDB_ARCH_GROUP_TYPE_INVALID = -1,
    ASMDB_ARCH_GROUP_TYPE_MUX = 0,
    ASMDB_ARCH_GROUP_TYPE_LUT_MASK = 1,
    ASMDB_ARCH_GROUP_TYPE_RAM_CONFIG = 2,
    ASMDB_ARCH_GROUP_TYPE_PLL_COUNTER = 3,
    ASMDB_ARCH_GROUP_TYPE_IO_STANDARD = 4,
    ASMDB_ARCH_GROUP_TYPE_CLOCK_SELECT = 5,
    ASMDB_ARCH_GROUP_TYPE_DELAY_CHAIN = 6,
    ASMDB_ARCH_GROUP_TYPE_COUNT = 7,
};

// Names as the assignments file writes them ("mux", "clock_select"),
// letter case counting; debug strings "ARCH_MUX", "ARCH_CLOCK_SELECT".
bool asmdb_exists_asmdb_arch_group_type_by_string(const std::string &name);
ASMDB_ARCH_GROUP_TYPE asmdb_get_asmdb_arch_group_type_by_string(const std::string &name);
const char *asmdb_get_debug_string(ASMDB_ARCH_GROUP_TYPE type);

// The settings a group operation produces, in the order produced.
class ASMDB_SETTING_STREAMS
{
public:
    std::vector<DB_BIT_SETTING> &get_bit_settings() { return m_settings; }
    const std::vector<DB_BIT_SETTING> &get_bit_settings() const { return m_settings; }
    void add(int32_t address, uint8_t value) { m_settings.push_back(DB_BIT_SETTING{address, value}); }

private:
    std::vector<DB_BIT_SETTING> m_settings;
};

// One architecture group of a die: a type, an index among the groups of its
// type, a block type, and elements whose configuration bits the operations
// produce. The operations append to the stream and never clear it.
class ASMDB_ARCH_GROUP_BASE
{
public:
    ASMDB_ARCH_GROUP_BASE(ASMDB_ARCH_GROUP_TYPE type, int32_t index, ASMDB_ARCH_GROUP_BLOCK_TYPE block_type)
        : m_type(type), m_index(index), m_block_type(block_type)
    {
    }
    virtual ~ASMDB_ARCH_GROUP_BASE() = default;

    ASMDB_ARCH_GROUP_TYPE get_type() const { return m_type; }
    int32_t get_index() const { return m_index; }
    ASMDB_ARCH_GROUP_BLOCK_TYPE get_block_type() const { return m_block_type; }

    // Element group_index (every element for -1) set to value where arg
    // selects bits.
    virtual void set_element_value(int32_t group_index, uint32_t arg, int value,
                                   ASMDB_SETTING_STREAMS &stream) const = 0;
    // The bits of element group_index for arg.
    virtual void get_element_settings(int32_t group_index, uint32_t arg, ASMDB_SETTING_STREAMS &stream) const = 0;
    // The bits of every element for a named arg, or for arg.
    virtual void get_group_settings_by_name(const std::string &arg_string, ASMDB_SETTING_STREAMS &stream) const = 0;
    virtual void get_group_settings(uint32_t arg, ASMDB_SETTING_STREAMS &stream) const = 0;
    // Whether element group_index takes arg.
    virtual bool accepts(int32_t group_index, uint32_t arg, ASMDB_SETTING_STREAMS &stream) const = 0;
    virtual int32_t get_size() const = 0;
    virtual ASMDB_ARCH_GROUP_BLOCK_TYPE get_bcm_block_type() const = 0;

private:
    ASMDB_ARCH_GROUP_TYPE m_type;
    int32_t m_index;
    ASMDB_ARCH_GROUP_BLOCK_TYPE m_block_type;
};

// A group from a table: every element has its own CRAM bits; an arg names a
// pattern over them (bit k of the pattern for the element's k-th bit), the
// same for every element; names stand for args.
struct ASMDB_ARCH_GROUP_TABLE
{
    ASMDB_ARCH_GROUP_TYPE type = ASMDB_ARCH_GROUP_TYPE_MUX;
    int32_t index = 0;
    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = ASMDB_ARCH_GROUP_BLOCK_TYPE_NONE;
    ASMDB_ARCH_GROUP_BLOCK_TYPE bcm_block_type = ASMDB_ARCH_GROUP_BLOCK_TYPE_NONE;
    std::vector<std::vector<int32_t>> elements;
    std::map<uint32_t, uint32_t> patterns;
    std::map<std::string, uint32_t> arg_names;
};

class ASMDB_TABLE_ARCH_GROUP : public ASMDB_ARCH_GROUP_BASE
{
public:
    explicit ASMDB_TABLE_ARCH_GROUP(ASMDB_ARCH_GROUP_TABLE table);

    void set_element_value(int32_t group_index, uint32_t arg, int value, ASMDB_SETTING_STREAMS &stream) const override;
    void get_element_settings(int32_t group_index, uint32_t arg, ASMDB_SETTING_STREAMS &stream) const override;
    void get_group_settings_by_name(const std::string &arg_string, ASMDB_SETTING_STREAMS &stream) const override;
    void get_group_settings(uint32_t arg, ASMDB_SETTING_STREAMS &stream) const override;
    bool accepts(int32_t group_index, uint32_t arg, ASMDB_SETTING_STREAMS &stream) const override;
    int32_t get_size() const override { return static_cast<int32_t>(m_table.elements.size()); }
    ASMDB_ARCH_GROUP_BLOCK_TYPE get_bcm_block_type() const override { return m_table.bcm_block_type; }

private:
    ASMDB_ARCH_GROUP_TABLE m_table;
};

// One block type of a die: the version of its configuration data (may be
// empty) and its block name in the design tools (empty when the type has
// none on the die).
class ASMDB_BLOCK_INFO
{
public:
    ASMDB_BLOCK_INFO(std::string version, std::string icd_block_name)
        : m_version(std::move(version)), m_icd_block_name(std::move(icd_block_name))
    {
    }
    const std::string &get_version_string() const { return m_version; }
    const std::string &get_icd_block_name() const { return m_icd_block_name; }

private:
    std::string m_version;
    std::string m_icd_block_name;
};

// The register table of a die: named registers and their CRAM bits. The
// bit settings keep it beside the die.
class ASMDB_DIRT
{
public:
    void add_register(const std::string &name, std::vector<int32_t> bits) { m_registers[name] = std::move(bits); }
    // Null for an unknown name.
    const std::vector<int32_t> *find_register(const std::string &name) const
    {
        const auto it = m_registers.find(name);
        return it == m_registers.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, std::vector<int32_t>> m_registers;
};

class ASMDB_DIE
{
public:
    using BLOCK_INFO_MAP = std::map<ASMDB_ARCH_GROUP_BLOCK_TYPE, ASMDB_BLOCK_INFO>;

    // The assembler data of the part's die (its base family's table).
    explicit ASMDB_DIE(DEV_PART_ENUM part);

    // By ascending block type.
    const BLOCK_INFO_MAP &get_block_info_map() const { return m_blocks; }
    const std::string &get_rba_version_string() const { return m_rba_version; }
    const std::string &get_bvp_version_string() const { return m_bvp_version; }
    ASMDB_DIRT *get_dirt() { return &m_dirt; }

    // The architecture groups, in database order (the die's table, then
    // those added).
    int32_t get_num_groups() const { return static_cast<int32_t>(m_groups.size()); }
    const ASMDB_ARCH_GROUP_BASE *get_arch_group(int32_t i) const { return m_groups.at(static_cast<size_t>(i)).get(); }
    void add_arch_group(std::unique_ptr<ASMDB_ARCH_GROUP_BASE> group) { m_groups.push_back(std::move(group)); }
    // Drops every group (tests describe a die of their own).
    void clear_arch_groups() { m_groups.clear(); }

private:
    std::vector<std::unique_ptr<ASMDB_ARCH_GROUP_BASE>> m_groups;
    BLOCK_INFO_MAP m_blocks;
    std::string m_rba_version;
    std::string m_bvp_version;
    ASMDB_DIRT m_dirt;
};
