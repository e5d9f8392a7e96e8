#pragma once
// Stand-in of the assembler's architecture-group library: the block types of
// the assembler database with their names, and the per-die assembler data
// (ASMDB_DIE): the block-information map with each block type's version and
// block name, and the die's RBA and BVP version strings. The dies' data come
// from a small table per base family (bitgroups.cpp). Architecture groups and
// the die's register table (ASMDB_DIRT) are kept least here, for the bit
// settings to grow.
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "partcatalog/partcatalog.h"

// Block types of the architecture groups; the values are the database's.
enum ASMDB_ARCH_GROUP_BLOCK_TYPE : int
{
    ASMDB_ARCH_GROUP_BLOCK_TYPE_INVALID = -1,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_LAB = 0,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_RLAB = 1,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_IOPLL = 2,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_XCVR = 3,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_IO = 4,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_CLOCK = 5,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_ESRAM = 6,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_SDM = 7,
    ASMDB_ARCH_GROUP_BLOCK_TYPE_COUNT = 8,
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

// The register table of a die; the bit settings read it.
class ASMDB_DIRT
{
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

private:
    BLOCK_INFO_MAP m_blocks;
    std::string m_rba_version;
    std::string m_bvp_version;
    ASMDB_DIRT m_dirt;
};
