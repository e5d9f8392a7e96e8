// Option records of partial-reconfiguration regions.
#include "asm_option2_pr.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "asm_msg.h"
#include "asm_option2.h"
#include "asm_option2_internal.h"
#include "bitsettings/bitsettings.pb.h"
#include "blocksettings/blocksettings.h"
#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "kpr_utils.h"
#include "noticeboard/noticeboard.h"
#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_revision_files.h"

namespace
{
constexpr const char *k_module = "ASM";
constexpr const char *k_pr_section = "PR_OPTIONS";
constexpr int k_pr_section_number = 11;
// Settings ids.
constexpr int k_pr_security = 1182;
constexpr int k_enable_pr_pof_id = 1400;
constexpr int k_key_file = 1399;
constexpr int k_pr_encryption = 1435;
constexpr int k_multi_authority = 1438;
constexpr int k_key_select = 1405;
constexpr int k_update_ratio = 1406;
constexpr int k_cnoc_scrambling = 1407;

// Turns a broken internal assumption into an internal error. The caller passes its own __LINE__,
// because one taken inside this helper would name the helper instead of the failed check.
void require(bool condition, const char *expression, int line)
{
    if (!condition)
        MSG_INTERNAL_ERROR::report(expression, k_module, __FILE__, line);
}

// The flat state is looked up again at each call, so no reference to its name space is kept from
// one call to the next.
const HDB_NAMESPACE &flat()
{
    return KHD_ROOT::get().get_design(std::string()).get_flat_state().get_hdb();
}

// The design's own assignment, without the settings section behind it.
template <int KIND>
const HDB_OPTION *direct(int id)
{
    // KIND has to fit the getter used on the result: in this file 1 goes with get_bool_value, 2
    // and 4 with get_string_value, 6 with get_enum_value. Callers take null to mean that the
    // design has no such assignment.
    return HDB_DERIVED_OPTION<KIND, 0>::get_single_option(flat(), id, true);
}

bool direct_bool(int id, bool default_value)
{
    // The default stands in for an absent assignment, not for a false one. That is how
    // k_enable_pr_pof_id, whose default is true, can still be switched off by an explicit
    // assignment.
    const HDB_OPTION *option = direct<1>(id);
    return option != nullptr ? option->get_bool_value() : default_value;
}

// Orders ids by index, and by value bytes where indexes are equal: {2,"A"}, {1,"Z"}, {1,"B"}
// becomes {1,"B"}, {1,"Z"}, {2,"A"}.
bool by_index_then_bytes(const ASM_OPTION2_PR::PR_POF_ID &a, const ASM_OPTION2_PR::PR_POF_ID &b)
{
    if (a.first != b.first)
        return a.first < b.first;
    return a.second < b.second;
}
} // namespace

std::string asm_hex_upper(const std::string &bytes)
{
    static const char k_digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    // The loop variable must be unsigned: where char is signed, a byte such as 0xFF would be
    // negative and its shift would index before the start of the digit table.
    for (const unsigned char byte : bytes)
    {
        text += k_digits[byte >> 4];
        text += k_digits[byte & 0x0F];
    }
    return text;
}

std::string asm_format_pr_pof_id(unsigned long index, const std::string &value)
{
    // The width of 8 is a minimum, not a limit. A 64-bit index can take 16 digits, which with
    // "0x", the colon and the terminator makes 20 characters, still within the buffer. Index 26
    // gives "0x0000001a:".
    char head[32];
    std::snprintf(head, sizeof head, "0x%08lx:", index);
    return head + asm_hex_upper(value);
}

const HDB_NAMESPACE &asm_pr_name_space(const KHD_PARTITION &partition)
{
    const HDB_INSTANCE_NAME *instance = partition.get_instance_name();
    if (instance != nullptr && instance->is_namespace_root() && instance->get_namespace() != nullptr)
        return *instance->get_namespace();
    return partition.get_hdb();
}

ASM_OPTION2_PR::ASM_OPTION2_PR()
{
    m_pr_security = direct_bool(k_pr_security, false);
    m_enable_pr_pof_id = direct_bool(k_enable_pr_pof_id, true);
    load_pr_pof_ids();
    // Just the presence of the assignment is noted here. The path is resolved and the file read
    // later, in fill_partition_options, once for each region record.
    m_has_key_file = direct<2>(k_key_file) != nullptr;
    m_pr_encryption = direct_bool(k_pr_encryption, false);
    m_multi_authority = direct_bool(k_multi_authority, false);
    // Posting the error does not stop construction: both flags stay set and go into the records as
    // they are.
    if (m_pr_encryption && m_multi_authority)
        asm_post_message(asm_msg_EASM_ASM_E_INVALID_MULTI_AUTHORITY_PR_ENCRYPT(), false);
}

void ASM_OPTION2_PR::load_pr_pof_ids()
{
    // A warning is posted for an explicit "off", not for a missing assignment. The ids are loaded
    // in either case, so a record can carry them even when they are not required.
    const HDB_OPTION *enable = direct<1>(k_enable_pr_pof_id);
    if (enable != nullptr && !enable->get_bool_value())
        asm_post_message(asm_msg_WASM_ASM_PR_POF_ID_DISABLED(), false);
    for (const KHD_PARTITION *partition : KHD_DESIGN_UTILS::get_pr_partitions(KHD_ROOT::get().get_design(std::string())))
    {
        const HDB_NAMESPACE &ns = asm_pr_name_space(*partition);
        const unsigned long index = KPR::UTILS::get_pr_pof_index(ns);
        const std::string value = KPR::UTILS::get_pr_pof_value_data(ns, true);
        // A partition without a value gets a warning and no map entry. The later lookups by
        // partition name treat that gap as an id that could not be collected.
        if (value.empty())
            asm_post_message(asm_msg_WASM_ASM_MISSING_PRPOF_ID(partition->get_partition_name()), false);
        else
            m_pr_pof_ids[partition->get_partition_name()] = {index, value};
    }
}

bool ASM_OPTION2_PR::store_pr_options(DBCM_CHIP &chip, std::string *text)
{
    const std::string bytes =
        serialize_partition_options(KHD_ROOT::get().get_design(std::string()).get_top_partition(), text);
    // Empty bytes are how serialize_partition_options reports failure. No section is stored then,
    // and the result is false just when the ids are required.
    if (bytes.empty())
    {
        asm_debug_print(2, "Missing PR options data");
        return !m_enable_pr_pof_id;
    }
    DBCM_VSECTIONS *store = chip.get_vsections();
    require(store != nullptr, "vsections", __LINE__);
    store->add_or_overwrite(k_pr_section, 1, k_pr_section_number, bytes, true);
    return true;
}

std::string ASM_OPTION2_PR::serialize_partition_options(const KHD_PARTITION &partition, std::string *text)
{
    PB::OPTIONS record;
    const bool ok = fill_partition_options(record, partition);
    // The text is made before ok is looked at, so the caller gets the ids collected so far even
    // when the returned bytes are empty.
    if (text != nullptr)
        *text = pr_pof_id_text(record);
    add_multi_authority_feature(record);
    std::string bytes;
    if (ok)
        record.SerializeToString(&bytes);
    return bytes;
}

bool ASM_OPTION2_PR::fill_partition_options(PB::OPTIONS &record, const KHD_PARTITION &partition)
{
    PB::OPTIONS_DEVICE *device = record.mutable_device();
    // The security, key and encryption settings belong to regions. The top record goes without
    // them and carries the two enable flags and the ids.
    if (!partition.is_top())
    {
        device->set_pr_security(m_pr_security);
        if (m_has_key_file)
        {
            // The assignment is fetched again and used without a null test, so it must still be in
            // the design as it was when the constructor set m_has_key_file.
            const HDB_OPTION *key_file = direct<2>(k_key_file);
            read_key_file_status(
                asm_key_file_path(key_file->get_string_value(), acf_get_project_full_path(*ACF_MANAGER::get_acf_manager())),
                *device);
        }
        PB::OPTIONS_SDM *sdm = device->mutable_sdm();
        sdm->set_encryption(m_pr_encryption);
        const HDB_OPTION *key_select = direct<6>(k_key_select);
        const int select = key_select != nullptr ? key_select->get_enum_value() : 0;
        // Enum value 476 is stored as 1 and 477 as 2; anything else, including a missing
        // assignment, is stored as 0.
        sdm->set_encryption_key_select(select == 476 ? 1 : select == 477 ? 2 : 0);
        const HDB_OPTION *ratio = direct<4>(k_update_ratio);
        sdm->set_encryption_update_ratio(
            static_cast<uint32_t>(ratio != nullptr ? ASM_OPTION2::to_int(ratio->get_string_value()) : 0));
        sdm->set_cnoc_scrambling(direct_bool(k_cnoc_scrambling, false));
    }
    device->set_enable_multi_authority(m_multi_authority);
    device->set_enable_pr_pof_id(m_enable_pr_pof_id);
    const bool collected = add_pr_pof_ids(record, partition);
    // Collection runs even when ids are optional, because it also fills the record. An incomplete
    // list fails the record only when m_enable_pr_pof_id is set.
    return m_enable_pr_pof_id ? collected : true;
}

bool ASM_OPTION2_PR::add_pr_pof_ids(PB::OPTIONS &record, const KHD_PARTITION &partition)
{
    // When no id was loaded at all, the record counts as complete without any, and the partition
    // kind is not checked.
    if (m_pr_pof_ids.empty())
        return true;
    require(partition.is_root_recompilable_partition() || partition.is_top(),
            "partition.is_pr_partition() || partition.is_top()", __LINE__);
    std::vector<PR_POF_ID> ids;
    bool result = false;
    if (partition.is_top())
    {
        result = collect_child_pr_pof_ids(partition, ids);
    }
    else
    {
        // A region without an id of its own cannot be verified.
        auto it = m_pr_pof_ids.find(partition.get_partition_name());
        if (it != m_pr_pof_ids.end())
        {
            ids.push_back(it->second);
            // The region's own id goes in first. With index 0 it stays in the list, but the result
            // is false and the children are not visited.
            result = it->second.first != 0 && collect_child_pr_pof_ids(partition, ids);
        }
    }
    // Sorting makes the record's order depend on the ids and not on the shape of the partition
    // tree. Equal ids are all kept. The entries are written even when result is false, which lets
    // pr_pof_id_text show a partial list.
    std::stable_sort(ids.begin(), ids.end(), by_index_then_bytes);
    for (const PR_POF_ID &id : ids)
    {
        PB::OPTIONS_PRPOF_ID *entry = record.add_prpof_id();
        entry->set_rid(static_cast<uint32_t>(id.first));
        entry->set_hash(id.second);
    }
    return result;
}

bool ASM_OPTION2_PR::collect_child_pr_pof_ids(const KHD_PARTITION &partition, std::vector<PR_POF_ID> &ids) const
{
    // Depth-first, pre-order over chains of reconfigurable partitions; every
    // reconfigurable child must give its id.
    bool result = true;
    std::vector<const KHD_PARTITION *> stack;
    auto push_children = [&stack](const KHD_PARTITION &parent) {
        std::vector<const KHD_PARTITION *> children;
        for (const KHD_PARTITION *child = parent.get_first_child(); child != nullptr; child = child->get_next_sibling())
            children.push_back(child);
        // Children go on the stack in reverse so that the first one is popped first. For children
        // A, B, C the stack receives C, B, A; A is taken next, and its own children land above B.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    };
    push_children(partition);
    while (!stack.empty())
    {
        const KHD_PARTITION *child = stack.back();
        stack.pop_back();
        // A child that is not reconfigurable ends its branch without counting as a failure:
        // nothing below it is visited.
        if (!child->is_root_recompilable_partition())
            continue;
        auto it = m_pr_pof_ids.find(child->get_partition_name());
        // A missing id fails the result and skips what lies below that child, but the walk goes on
        // with the rest of the stack.
        if (it == m_pr_pof_ids.end())
        {
            result = false;
            continue;
        }
        ids.push_back(it->second);
        // Index 0 marks an id that is listed but not usable: the result turns false and the branch
        // ends here.
        if (it->second.first == 0)
        {
            result = false;
            continue;
        }
        push_children(*child);
    }
    return result;
}

void ASM_OPTION2_PR::add_multi_authority_feature(PB::OPTIONS &record)
{
    if (record.device().has_enable_multi_authority() && record.device().enable_multi_authority())
    {
        PB::OPTIONS_REQUIRED_FEATURE *feature = record.add_features();
        feature->set_id(9);
        feature->set_name("Enable Multi Authority");
    }
}

std::string ASM_OPTION2_PR::pr_pof_id_text(const PB::OPTIONS &record)
{
    std::string text;
    // Follows the record's order, which add_pr_pof_ids has sorted. Two ids give, for example,
    // "0x00000001:0AFF 0x00000002:10"; a record without ids gives an empty text.
    for (const PB::OPTIONS_PRPOF_ID &id : record.prpof_id())
    {
        if (!text.empty())
            text += ' ';
        text += asm_format_pr_pof_id(id.rid(), id.hash());
    }
    return text;
}

void ASM_OPTION2_PR::read_key_file_status(const std::string &path, PB::OPTIONS_DEVICE &device)
{
    // The option builder took this file earlier in the run: one that cannot
    // be taken now changed under us.
    std::string bytes;
    std::string reason;
    // MISSING is as much an internal error here as REFUSED. The path is added to the message
    // because reason leaves it out.
    if (asm_read_key_file(path, "OPTION_PR_KKY: read %s with bytesize : %d\n", bytes, reason) !=
        ASM_KEY_FILE_READ::READ)
        require(false, ("KKY file " + path + " is not good: " + reason).c_str(), __LINE__);
    device.set_design_kky(bytes);
}
