// Revision information of the partial-reconfiguration regions: the region
// records the engine writes PR files from, and the lookups of the base
// revision's files in the project's settings.
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "asm_assemble_asmm.h"
#include "asm_dbh_utilities.h"
#include "asm_msg.h"
#include "asm_option2.h"
#include "asm_option2_pr.h"
#include "asm_util.h"
#include "blocksettings/blocksettings.h"
#include "blocksettings/dbcm_regions_state.h"
#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "kpr_msg.h"
#include "kpr_utils.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
// Collects what the engine needs to write the files of a set of regions, then has it write them.
// collect_region_set fills one record per region with partition data, skip flags and base files
// and picks the output name; write_region_set later passes that set to the engine and posts its
// file errors. Records share the region number as index: 0 is the top partition, and loops over
// the other regions start at 1. The lookups match a region's block name against "block=text"
// values in the settings. One global base SOF is cached between calls, under a mutex.
constexpr const char *k_rev_module = "ASM";
// Settings ids.
constexpr int k_base_sof = 1394;
constexpr int k_base_msf = 1395;
constexpr int k_skip_base_check = 1396;
constexpr int k_pmsf_extension = 1397;
constexpr int k_generate_output = 1398;
constexpr int k_pr_pof_id = 1174;
constexpr int k_hierarchical_pr = 603;

// Being noreturn, this relies on the report not coming back to it.
[[noreturn]] void rev_internal_error(const char *expression, int line)
{
    MSG_INTERNAL_ERROR::report(expression, k_rev_module, __FILE__, line);
}

KHD_DESIGN &rev_design() { return KHD_ROOT::get().get_design(std::string()); }

const HDB_NAMESPACE &rev_flat() { return rev_design().get_flat_state().get_hdb(); }

// Callers use the returned reference without any test of their own, so an unknown block has to be
// reported here.
KHD_PARTITION &partition_of_block(const std::string &block)
{
    KHD_PARTITION *partition = rev_design().find_partition_by_block_name(block);
    if (partition == nullptr)
        MSG_INTERNAL_ERROR::report_varg(k_rev_module, __FILE__, __LINE__,
                                        "Couldn't find partition with block name \"%s\".", block.c_str());
    return *partition;
}

// The block and the text after its "=" of a list value; false for a value
// without "=" (skipped, with a debug line).
bool split_list_value(int id, const std::string &value, std::string &block, std::string &text)
{
    // The first "=" splits, so "u1=dir/a=b.msf" gives block "u1" and text "dir/a=b.msf". Blanks
    // are kept, so a block has to match its key exactly.
    const size_t equal = value.find('=');
    if (equal == std::string::npos)
    {
        asm_debug_print(2, "Skipping value \"%s\" of setting %d: it has no \"=\"", value.c_str(), id);
        return false;
    }
    block = value.substr(0, equal);
    text = value.substr(equal + 1);
    return true;
}

// The text of the first value of a list whose block is the key.
bool find_in_list(int id, const std::string &key, std::string &found)
{
    // With duplicates the earliest value wins. An entry such as "u1=" counts as found with an
    // empty text, and found is left untouched when nothing matches.
    for (const std::string &value : asm_flat_list_values(id))
    {
        std::string block;
        std::string text;
        if (split_list_value(id, value, block, text) && block == key)
        {
            found = text;
            return true;
        }
    }
    return false;
}

// The global base SOF, read once per run.
struct GLOBAL_BASE_SOF
{
    std::mutex mutex;
    // Kept apart from path, so that a lookup that found no assignment is remembered too.
    bool read = false;
    std::string path;
};

GLOBAL_BASE_SOF &global_base_sof()
{
    static GLOBAL_BASE_SOF s_global;
    return s_global;
}

// Callers pass kind 1 for settings they read as a bool and 2 for those they read as a string, and
// take null as "not assigned".
const HDB_OPTION *flat_option(int id, int kind)
{
    return hdb_derived_option(rev_flat(), id, kind);
}

// A record of one region, filled by the DBH processor.
class MY_REVISION final : public ASM_IDBH_DEBUG
{
public:
    explicit MY_REVISION(ASM_REGION_REVISION &record) : m_record(record) {}
    // Assigning by length keeps zero bytes inside the tag data, which a plain C string copy would
    // cut off.
    void set_tag_data(size_t length, const char *bytes) override { m_record.tag_data.assign(bytes, length); }

private:
    // Held by reference: the record must stay in place for as long as this object is in use.
    ASM_REGION_REVISION &m_record;
};
} // namespace

// ----------------------------------------------------------- revision info

ASM2_PROJECT_REVISION_INFO::ASM2_PROJECT_REVISION_INFO(std::string directory, std::string file_name,
                                                       std::vector<ASM_REGION_REVISION> regions,
                                                       std::vector<std::string> *receipt_lines)
    : m_directory(std::move(directory)), m_file_name(std::move(file_name)), m_regions(std::move(regions)),
      m_receipt_lines(receipt_lines != nullptr ? receipt_lines : new std::vector<std::string>())
{
}

// The list is owned here whether the constructor made it or was given it, so a caller that passes
// one must not delete it.
ASM2_PROJECT_REVISION_INFO::~ASM2_PROJECT_REVISION_INFO() { delete m_receipt_lines; }

const ASM_REGION_REVISION &ASM2_PROJECT_REVISION_INFO::get_region_revision(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_regions.size())
        throw std::out_of_range("invalid vector<T> subscript");
    return m_regions[static_cast<size_t>(index)];
}

// ----------------------------------------------------------------- lookups

std::vector<std::string> asm_flat_list_values(int id)
{
    // Walks all options instead of asking for one derived option, because an id may be assigned
    // several times. The order of the result decides which duplicate find_in_list returns.
    std::vector<std::string> values;
    for (const HDB_OPTION *option : rev_flat().get_all_options())
    {
        if (option->get_id() != id)
            continue;
        // One assignment may carry several values, ";" between them.
        const std::string text = option->get_string_value();
        size_t start = 0;
        while (start <= text.size())
        {
            // The min turns "no further separator" into the end of the text. "a=1;;b=2" gives
            // "a=1" (0 to 3), skips the empty piece at 4, gives "b=2" (5 to 8), and start 9 then
            // ends the loop.
            const size_t end = std::min(text.find(';', start), text.size());
            if (end > start)
                values.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    return values;
}

std::string asm_block_name_of_mask(const std::string &mask)
{
    // The block is what follows the last dot: "rev.a.b" gives "b".
    const size_t dot = mask.rfind('.');
    if (dot == std::string::npos)
        MSG_INTERNAL_ERROR::report_varg(k_rev_module, __FILE__, __LINE__,
                                        "Invalid partial reconfiguration mask name %s", mask.c_str());
    return mask.substr(dot + 1);
}

std::string asm_find_pr_base_msf(const std::string &key, bool required)
{
    std::string found;
    if (find_in_list(k_base_msf, key, found))
        return found;
    // A missing entry returns an empty string either way; required just decides whether the user
    // gets a message about it.
    if (required)
        asm_post_message(asm_msg_EASM_ASM_PR_MISSING_BASE_MSF_ASSIGNMENT(key), true);
    return std::string();
}

std::string asm_find_pr_base_sof(const std::string &key)
{
    // With this switch on, key is ignored and every region gets the same path.
    if (cfg_is_on("asm_use_global_pr_base_sof", false))
    {
        GLOBAL_BASE_SOF &global = global_base_sof();
        // Held through the lookup, so threads arriving together cause one read, and the returned
        // copy is made before the lock is released.
        std::lock_guard<std::mutex> lock(global.mutex);
        if (!global.read)
        {
            // Set before the lookup, so a missing assignment is also remembered: its message is
            // posted on the first call, and later calls return the empty path.
            global.read = true;
            if (const HDB_OPTION *option = flat_option(k_base_sof, 2))
                global.path = option->get_string_value();
            else
                asm_post_message(asm_msg_EASM_ASM_PR_MISSING_BASE_SOF_ASSIGNMENT(std::string()), true);
        }
        return global.path;
    }
    std::string found;
    if (find_in_list(k_base_sof, key, found))
        return found;
    asm_post_message(asm_msg_EASM_ASM_PR_MISSING_BASE_SOF_ASSIGNMENT(key), true);
    return std::string();
}

// Makes the next asm_find_pr_base_sof read the setting again. The path must be cleared along with
// the flag, since a read that finds no assignment leaves path as it was.
void asm_forget_global_pr_base_sof()
{
    GLOBAL_BASE_SOF &global = global_base_sof();
    std::lock_guard<std::mutex> lock(global.mutex);
    global.read = false;
    global.path.clear();
}

std::string asm_find_parent_pr_base_msf(const std::string &block)
{
    KHD_PARTITION *p = partition_of_block(block).get_parent();
    // Climbs to the nearest ancestor that is a root recompilable partition, or else stops at the
    // top, which has no parent. p is null afterwards only if the block's own partition had no
    // parent.
    while (p != nullptr && !p->is_root_recompilable_partition() && p->get_parent() != nullptr)
        p = p->get_parent();
    if (p == nullptr)
        return std::string();
    const KHD_STATE *state = p->get_state(KHD_PARTITION::s_unspecified);
    // An ancestor whose netlist can still be modified gives no base file, so the caller derives
    // nothing from it.
    if (state != nullptr && state->has_netlist() && state->get_netlist().is_modifiable())
        return std::string();
    return asm_find_pr_base_msf(p->get_vlnv().get_name(), false);
}

bool asm_is_output_suppressed(const std::string &block)
{
    KHD_PARTITION &partition = partition_of_block(block);
    // Output is generated unless a setting says otherwise. The instance's own assignment beats the
    // global one: global off with instance on returns false, that is, not suppressed.
    bool value = true;
    const char *where = nullptr;
    if (const HDB_OPTION *own = hdb_derived_option(*partition.get_instance_name(), k_generate_output, 1))
    {
        value = own->get_bool_value();
        where = "instance";
    }
    else if (const HDB_OPTION *global = flat_option(k_generate_output, 1))
    {
        value = global->get_bool_value();
        where = "global";
    }
    // value can be false only after one of the branches above ran, so where is set by the time it
    // is printed.
    if (!value)
    {
        const std::string name = partition.get_partition_name();
        const std::string path = partition.get_instance_name()->get_hierarchy_path();
        asm_debug_print(2,
                        "Due to SUPR ACF %s assignment, no output files will be generated for Partition=%s with "
                        "instance_name=%s",
                        where, name.c_str(), path.c_str());
    }
    return !value;
}

bool asm_is_root_partition_reuse(const std::string &block)
{
    return partition_of_block(block).is_root_partition_reuse();
}

bool asm_is_region_check_skipped(const std::string &block)
{
    std::string found;
    // Having an entry for the block is what counts: the text after "=" is not looked at. The
    // warning is posted on each call that finds one.
    if (!find_in_list(k_skip_base_check, block, found))
        return false;
    asm_post_message(asm_msg_WASM_ASM_PR_SKIP_BASE_CHECK(block), true);
    return true;
}

std::string asm_pr_bitstream_extension()
{
    // Without the assignment the extension is "msf".
    const HDB_OPTION *option = flat_option(k_pmsf_extension, 1);
    return option != nullptr && option->get_bool_value() ? "pmsf" : "msf";
}

uint32_t asm_read_pr_pof_id()
{
    const HDB_OPTION *option =
        hdb_derived_option(*rev_design().get_top_partition().get_instance_name(), k_pr_pof_id, 2);
    // All ones stands for "no ID" and is returned for a missing and for a malformed setting alike.
    if (option == nullptr)
        return 0xFFFFFFFFu;
    const std::string text = option->get_string_value();
    std::string hex_string = text;
    if (hex_string.size() >= 2 && hex_string[0] == '0' && (hex_string[1] == 'x' || hex_string[1] == 'X'))
        hex_string.erase(0, 2);
    // isxdigit needs a non-negative argument, hence the unsigned char. all_of is true for an empty
    // text, which the length test below refuses.
    const bool hex = std::all_of(hex_string.begin(), hex_string.end(),
                                 [](unsigned char c) { return std::isxdigit(c) != 0; });
    // The text is the user's: a malformed one is their error, not ours.
    if (hex_string.size() != 8 || !hex)
    {
        kpr_post_and_delete(new_EKPR_ILLEGAL_HEX_OPTION_TEXT(text, "eight hexadecimal digits"));
        return 0xFFFFFFFFu;
    }
    // Eight hexadecimal digits fit in 32 bits, so the conversion cannot throw or lose bits:
    // "0x0000001F" gives 31, while "0x1F" was refused above for its length.
    return static_cast<uint32_t>(std::stoul(hex_string, nullptr, 16));
}

bool asm_is_hierarchical_pr()
{
    const KHD_STATE *state = rev_design().get_top_partition().get_state(KHD_PARTITION::s_unspecified);
    if (state == nullptr || !state->has_hdb())
        return false;
    // One generated option that is on is enough; a top partition without state or database counts
    // as not hierarchical.
    for (const HDB_OPTION *option : state->get_hdb().get_all_generated_options(k_hierarchical_pr))
    {
        if (option->get_bool_value())
            return true;
    }
    return false;
}

// records must hold an entry for each region, as at() throws otherwise.
void asm_collect_region_base_files(const DBCM_REGIONS &regions, std::vector<ASM_REGION_REVISION> &records)
{
    const int size = dbcm_regions_size(regions);
    // The skip flags come first because asm_find_region_base_files reads them, and they are wanted
    // even when the return below leaves the base files out.
    for (int i = 1; i < size; ++i)
    {
        const std::string block = asm_block_name_of_mask(dbcm_regions_get_mask_name(regions, i));
        ASM_REGION_REVISION &record = records.at(static_cast<size_t>(i));
        record.skip = asm_is_output_suppressed(block) || asm_is_root_partition_reuse(block);
    }
    if (size == 0 || dbcm_regions_is_region_recompiled(regions, 0))
        return;
    // The top partition is looked up by its VLNV name instead of a block name taken from a mask.
    const std::string key = rev_design().get_top_partition().get_vlnv().get_name();
    ASM_REGION_REVISION &top = records.at(0);
    top.base_msf = asm_find_pr_base_msf(key, true);
    top.base_sof = asm_find_pr_base_sof(key);
    top.skip = true;
    for (int i = 1; i < size; ++i)
        asm_find_region_base_files(dbcm_regions_get_mask_name(regions, i), records.at(static_cast<size_t>(i)),
                                   !dbcm_regions_is_region_recompiled(regions, i));
}

void asm_find_region_base_files(const std::string &mask, ASM_REGION_REVISION &record, bool preserved)
{
    const std::string block = asm_block_name_of_mask(mask);
    // The flag is tested first, so a region without output does not post the skipped-check
    // warning.
    if (record.skip || asm_is_region_check_skipped(block))
        return;
    // A preserved region must have a base MSF, so its absence is posted. For a recompiled one it
    // is optional, and the parent's may serve instead.
    record.base_msf = asm_find_pr_base_msf(block, preserved);
    if (!record.base_msf.empty() || preserved)
    {
        // A recompiled region with its own entry gets the MSF alone; the base SOF is looked up
        // just for preserved regions.
        if (preserved)
            record.base_sof = asm_find_pr_base_sof(block);
        return;
    }
    const std::string parent = asm_find_parent_pr_base_msf(block);
    if (parent.empty())
        return;
    const FIO_PATH parent_path(parent);
    const std::string parent_base = parent_path.base();
    if (parent_base.find('.') == std::string::npos)
        MSG_INTERNAL_ERROR::report_varg(k_rev_module, __FILE__, __LINE__,
                                        "Invalid partial reconfiguration base MSF name %s", parent_base.c_str());
    const size_t mask_dot = mask.find('.');
    if (mask_dot == std::string::npos)
        MSG_INTERNAL_ERROR::report_varg(k_rev_module, __FILE__, __LINE__,
                                        "Invalid partial reconfiguration mask name %s", mask.c_str());
    const std::string mask_head = mask.substr(0, mask_dot);
    std::string base = mask;
    // Swaps the part before the first dot and keeps the rest: mask "rev.a.b" with parent base
    // "old.a" gives "old.a.b". The head is a prefix of the mask, so find returns 0.
    base.replace(base.find(mask_head), mask_head.size(), parent_base.substr(0, parent_base.find('.')));
    FIO_PATH derived(parent_path);
    derived.base(base);
    record.base_msf = derived.fullpath();
}

// ------------------------------------------------------ project's records

std::optional<ASM_MY_PROJECT::REGION_SET> ASM_MY_PROJECT::collect_region_set(CMP_FACADE *cmp,
                                                                            const DBCM_REGIONS *regions, int type)
{
    // regions is kept in the set as a pointer, so it has to live until write_region_set has used
    // it.
    REGION_SET set;
    set.regions = regions;
    set.type = type;
    std::string extension;
    if (type == 1)
        extension = "smh";
    else
    {
        // One record per region, 0 included, so both collecting steps can index by region number.
        // Type 1 sets leave records empty.
        set.records.resize(static_cast<size_t>(dbcm_regions_size(*regions)));
        if (m_dbh_processor == nullptr)
            rev_internal_error("dbh_processor", __LINE__);
        collect_partitions_data(*regions, set.records, m_dbh_processor.get());
        asm_collect_region_base_files(*regions, set.records);
        extension = asm_pr_bitstream_extension();
    }
    set.file_name = asm_revision_file_name(cmp->get_revision_name(), extension);
    // Without a file name there is no set, and the write methods below treat a missing set as
    // success.
    if (set.file_name.empty())
        return std::nullopt;
    return set;
}

bool ASM_MY_PROJECT::write_region_set(const REGION_SET &set, ASM2_IPARTITIONS *&partitions)
{
    // The output folder is made here, before the engine writes into it.
    auto revision = std::make_unique<ASM2_PROJECT_REVISION_INFO>(gen_make_project_output_directory(), set.file_name,
                                                                 set.records, nullptr);
    // The engine is lent revision, which is destroyed on return, while partitions goes out to the
    // caller.
    partitions = bitgenerator_create_ipartitions(set.regions, set.type, revision.get());
    bool written = true;
    // Goes through the whole list, so each failed file gets its own message.
    for (const ASM2_FILE_ERROR &error : partitions->get_file_errors())
    {
        asm_post_write_error(error.path, error.failure.reason);
        written = false;
    }
    return written;
}

bool ASM_MY_PROJECT::write_pr_region_files()
{
    // No set means nothing to write and counts as success.
    return !m_pr_set || write_region_set(*m_pr_set, m_pr_partitions);
}

bool ASM_MY_PROJECT::write_error_detection_file()
{
    // Uses its own partitions member, so the result of the PR files is not overwritten.
    return !m_error_detection_set || write_region_set(*m_error_detection_set, m_error_detection_partitions);
}

void ASM_MY_PROJECT::collect_partitions_data(const DBCM_REGIONS &regions, std::vector<ASM_REGION_REVISION> &records,
                                             ASM_DBH_PROCESSOR *dbh_processor)
{
    ASM_OPTION2_PR *pr_options = m_option2 != nullptr ? m_option2->get_pr_options() : nullptr;
    const bool hierarchical = asm_is_hierarchical_pr();
    uint32_t value = 0xFFFFFFFFu;
    // With neither options nor hierarchy, one ID is read from the settings and shared by all
    // regions.
    if (pr_options == nullptr && !hierarchical)
    {
        value = asm_read_pr_pof_id();
        asm_debug_print(2, "Set PR POF ID to 0x%X", value);
        m_pr_pof_value = value;
    }
    const int size = dbcm_regions_size(regions);
    // Stays all ones unless the hierarchical branch below sets it for a region.
    uint32_t index = 0xFFFFFFFFu;
    for (int i = 1; i < size; ++i)
    {
        if (static_cast<size_t>(i) >= records.size())
            throw std::out_of_range("invalid vector<T> subscript");
        ASM_REGION_REVISION &record = records[static_cast<size_t>(i)];
        const std::string block = asm_block_name_of_mask(dbcm_regions_get_mask_name(regions, i));
        KHD_PARTITION &partition = partition_of_block(block);
        MY_REVISION revision(record);
        if (dbh_processor != nullptr)
            dbh_processor->process_revision(&revision);
        const HDB_NAMESPACE &ns = asm_pr_name_space(partition);
        if (pr_options != nullptr)
        {
            // With PR options the record carries serialized options, design hash and POF value,
            // and gets no entry in pof_ids.
            record.partition_options = pr_options->serialize_partition_options(partition, &record.partition_options_text);
            record.design_hash = KPR::UTILS::get_design_hash(ns);
            record.pof_value = KPR::UTILS::get_pr_pof_value_data(ns, true);
            continue;
        }
        if (hierarchical)
        {
            index = KPR::UTILS::get_pr_pof_index(ns);
            value = KPR::UTILS::get_pr_pof_value(ns);
            asm_debug_print(2, "Set HPR POF ID for region '%s' to 0x%X : 0x%X", block.c_str(), index, value);
        }
        // Index in the high half, value in the low: index 2 and value 0x1F give
        // 0x000000020000001F. The cast must come before the shift, as shifting a 32-bit value by
        // 32 is undefined.
        record.pof_ids.push_back((static_cast<uint64_t>(index) << 32) | value);
    }
}
