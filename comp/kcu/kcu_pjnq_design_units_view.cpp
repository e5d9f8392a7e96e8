// The design-units view of a revision's name space as JSON.
#include "kcu_design_units_sys.h"

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "kcu_msg.h"
#include "kcu_reporting_sys.h"
#include "kcu_utility_internal.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_sdc_dir_model_utils_sys.h"
#include "khd_state_sys.h"
#include "modelstore/modelstore.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
using kcu::MODULE;
const char *const DUMP_FILE = "entity_units.json";
// Source files of this type are partition database files.
constexpr int PARTITION_DATABASE_FILE_TYPE = 42;


// The partition whose database-file assignment names the file; none without
// a loaded design.
const KHD_PARTITION *owning_partition(const HDB_SOURCE_FILE &file)
{
    KHD_ROOT &root = KHD_ROOT::get();
    // Asked first, because the fetch below gives a reference and so cannot answer "none".
    if (!root.has_design(""))
        return nullptr;
    // The match goes by the unmodified filename, not by the full path that the view shows as
    // "filename".
    return root.get_design("").get_db_utils().get_partition_for_kdb_file(file.get_unmodified_filename());
}

bool is_internal(const KHD_PARTITION &partition)
{
    const KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
    // A missing state and a state of another kind both end as a null pointer here, so either
    // counts as not internal.
    const auto *kdb_state = dynamic_cast<const KDB_BASIC_STATE *>(state != nullptr ? state->get_kdb_state() : nullptr);
    return kdb_state != nullptr && kdb_state->get_internal();
}

nlohmann::json sdc_object(const KHD_PARTITION &partition, const std::string &path)
{
    nlohmann::json sdc = nlohmann::json::object();
    sdc["sdc_filename"] = kcu_json_safe_text(FIO_PATH(path).filename());
    // The key is left out when no content comes back, so a reader of the JSON must test for it.
    if (const std::optional<std::string> content = KHD_SDC_DIR_MODEL_UTILS::get_contents_of_sdc_file(partition, path))
        sdc["sdc_content"] = kcu_json_safe_text(*content);
    // Library and entity come as a pair: both keys are set or neither is.
    if (const auto binding = KHD_SDC_DIR_MODEL_UTILS::get_library_and_entity_from_sdc_entity_file(partition, path))
    {
        sdc["sdc_library"] = kcu_json_safe_text(binding->first);
        sdc["sdc_entity"] = kcu_json_safe_text(binding->second);
    }
    return sdc;
}

// Replaces the file whole (kcu_write_output_file): a file that cannot be
// written keeps its old content and the error names it.
void write_dump(const nlohmann::json &units)
{
    // An indent of -1 gives one compact line, and the replace handler substitutes invalid UTF-8
    // where the default handler would throw.
    const std::string text = units.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    kcu_write_output_file(DUMP_FILE, text);
}
} // namespace

// Copies well-formed UTF-8 unchanged and puts U+FFFD in place of each byte that starts no valid
// sequence, so that a strict JSON dump does not throw on the result. The three bytes 'a', 0xFF,
// 'b' become five: 'a', EF BF BD, 'b'.
std::string kcu_json_safe_text(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const size_t length = kcu_utf8_sequence_length(text, i);
        if (length == 0)
        {
            out += "\xEF\xBF\xBD";
            // A single byte is skipped, so a good sequence right after a bad byte is still found.
            ++i;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}

// Appends to the array and leaves what it already holds. A null partition adds nothing and is
// tested before the array, which must exist in the other cases.
void kcu_collect_partition_sdc_files(const KHD_PARTITION *partition, nlohmann::json *sdc_array)
{
    if (partition == nullptr)
        return;
    KCU_REQUIRE(sdc_array, "sdc_array");
    // Pre-order over the partition and its internal children; a child that
    // is not internal hides its sub-tree.
    std::vector<const KHD_PARTITION *> stack{partition};
    while (!stack.empty())
    {
        const KHD_PARTITION *current = stack.back();
        stack.pop_back();
        for (const std::string &path : KHD_SDC_DIR_MODEL_UTILS::get_list_of_sdc_files_from_partition(*current))
            sdc_array->push_back(sdc_object(*current, path));
        std::vector<const KHD_PARTITION *> children;
        for (const KHD_PARTITION *child = current->get_first_child(); child != nullptr;
             child = child->get_next_sibling())
        {
            if (is_internal(*child))
                children.push_back(child);
        }
        // The stack gives back its last element first, so the children go in reversed: A, B, C are
        // pushed as C, B, A, and A's whole sub-tree is listed before B.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

// The answer is an array in every case, empty for a null file or a file that no partition owns.
nlohmann::json kcu_collect_design_unit_sdc_files(const HDB_SOURCE_FILE *file)
{
    nlohmann::json sdc_array = nlohmann::json::array();
    if (file != nullptr)
        kcu_collect_partition_sdc_files(owning_partition(*file), &sdc_array);
    return sdc_array;
}

nlohmann::json kcu_collect_design_units(const HDB_NAMESPACE *cap_inst)
{
    KCU_REQUIRE(cap_inst != nullptr, "cap_inst != nullptr");
    nlohmann::json units = nlohmann::json::array();
    for (auto it = cap_inst->begin_entity(); it != cap_inst->end_entity(); ++it)
    {
        const HDB_DESIGN_UNIT *entity = it->get();
        KCU_REQUIRE(entity != nullptr, "entity != nullptr");
        nlohmann::json unit = nlohmann::json::object();
        unit["entity"] = kcu_json_safe_text(entity->get_name());
        unit["type"] = kcu_json_safe_text(entity->get_type_string());
        unit["type_enum"] = entity->get_type();
        unit["library"] = kcu_json_safe_text(entity->get_library());
        if (const HDB_SOURCE_FILE *file = entity->get_file())
        {
            unit["filename"] = kcu_json_safe_text(file->get_fullpath());
            unit["unmodified_filename"] = kcu_json_safe_text(file->get_unmodified_filename());
            unit["file_type"] = file->get_type();
            // Other file types get neither key. For this type "sdc" is set even when its array is
            // empty, while "partition" needs an owning partition.
            if (file->get_type() == PARTITION_DATABASE_FILE_TYPE)
            {
                if (const KHD_PARTITION *partition = owning_partition(*file))
                    unit["partition"] = kcu_json_safe_text(partition->get_vlnv().name);
                unit["sdc"] = kcu_collect_design_unit_sdc_files(file);
            }
        }
        units.push_back(std::move(unit));
    }
    // The dump is an extra, off by default; a failed write does not change the answer.
    if (cfg_is_on("kcu_pjnq_dump", false))
        write_dump(units);
    return units;
}

nlohmann::json kcu_pjnq_create_design_units(CMP_FACADE *facade)
{
    GEN_PROFILE_BINS::open_with_tag(MODULE, "kcu_pjnq_create_design_units", 2147483647, nullptr);
    // Stays JSON null without a facade or an action point, which a caller can tell from the empty
    // array of a revision that has no entities.
    nlohmann::json units;
    if (facade != nullptr && facade->get_action_pt_instance() != nullptr)
        units = kcu_collect_design_units(facade->get_action_pt_instance());
    GEN_PROFILE_BINS::close("kcu_pjnq_create_design_units");
    return units;
}
