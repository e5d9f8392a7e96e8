#pragma once
// The option records of partial-reconfiguration regions: per region its
// security settings and the list of PR programming-file ids (index and value
// bytes) that the device checks bitstreams against. The top record is stored
// as the "PR_OPTIONS" section (number 11) of block-configuration chip 0.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "korvane_export.h"

namespace PB
{
class OPTIONS;
class OPTIONS_DEVICE;
} // namespace PB

class DBCM_CHIP;
class HDB_NAMESPACE;
class KHD_PARTITION;

class ASM_API ASM_OPTION2_PR
{
public:
    // Reads the flags and the PR programming-file ids of the current design's
    // reconfigurable partitions.
    ASM_OPTION2_PR();

    // Stores the top partition's record as "PR_OPTIONS"; false when the ids
    // are required and cannot be collected. text (when given) gets the
    // record's ids as text.
    bool store_pr_options(DBCM_CHIP &chip, std::string *text = nullptr);
    // The serialised record of a reconfigurable partition or the top; empty
    // when its ids are required and cannot be collected.
    std::string serialize_partition_options(const KHD_PARTITION &partition, std::string *text = nullptr);
    // Copies the key file into the device entry's design_kky. The option
    // builder has taken the file in this run already: one that cannot be
    // taken now is an internal error naming it.
    void read_key_file_status(const std::string &path, PB::OPTIONS_DEVICE &device);

    // Bitstream verification of the PR regions (setting 1182).
    bool get_pr_security() const { return m_pr_security; }

    using PR_POF_ID = std::pair<unsigned long, std::string>;
    const std::unordered_map<std::string, PR_POF_ID> &get_pr_pof_ids() const { return m_pr_pof_ids; }

private:
    void load_pr_pof_ids();
    bool fill_partition_options(PB::OPTIONS &record, const KHD_PARTITION &partition);
    bool add_pr_pof_ids(PB::OPTIONS &record, const KHD_PARTITION &partition);
    bool collect_child_pr_pof_ids(const KHD_PARTITION &partition, std::vector<PR_POF_ID> &ids) const;
    static void add_multi_authority_feature(PB::OPTIONS &record);
    static std::string pr_pof_id_text(const PB::OPTIONS &record);

    bool m_pr_security = false;
    bool m_enable_pr_pof_id = true;
    std::unordered_map<std::string, PR_POF_ID> m_pr_pof_ids;
    bool m_has_key_file = false;
    bool m_pr_encryption = false;
    bool m_multi_authority = false;
};

// Every byte as two upper-case hexadecimal digits ("0AFF").
ASM_API std::string asm_hex_upper(const std::string &bytes);
// "0x", the index as eight lower-case hexadecimal digits, ":", the value's
// bytes as asm_hex_upper writes them.
ASM_API std::string asm_format_pr_pof_id(unsigned long index, const std::string &value);
// The name space of a partition that its PR ids are read from: the one its
// instance roots in the design's tree, else that of its current state.
const HDB_NAMESPACE &asm_pr_name_space(const KHD_PARTITION &partition);
