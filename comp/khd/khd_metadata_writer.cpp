// The metadata writer: staging folders, the tool-metadata documents, the
// project information and the metadata model.
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>

#include "khd_metadata_writer_internal.h"
#include "khd_metadata_writer_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_sdc_dir_model_utils_sys.h"
#include "khd_state_sys.h"
#include "instancetree/instancetree.h"
#include "modelstore/kdb_directory_model.h"
#include "modelstore/kdb_ip_xact.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "partnames/partnames.h"
#include "pathkit/pathkit.h"
#include "releaseinfo/releaseinfo.h"
#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_values.h"

namespace
{
namespace fs = std::filesystem;

constexpr int VARIABLE_REVISION_TYPE = 178;
// Inclusive bound: family 71 still gets its user string, 72 the default name.
constexpr int LAST_USER_FAMILY = 71;

// Empties a staging sub-folder: whatever is there (a link too) goes, then the
// folder is made with its parents.
bool recreate_folder(const FIO_PATH &folder)
{
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // present and is removed. With nothing there, the removal is skipped and the folder is simply
    // created.
    if (fs::exists(fs::symlink_status(folder.std_path(), ec)) && !FIO_FILE_SYSTEM::remove_recursively(folder))
    {
        khd_print_debug(MSG_D_LEVEL_2, "Failed to delete existing export subdirectory at \"%s\".",
                        folder.fullpath().c_str());
        return false;
    }
    if (!FIO_FILE_SYSTEM::create(folder))
    {
        khd_print_debug(MSG_D_LEVEL_2, "Failed to create export subdirectory at \"%s\".", folder.fullpath().c_str());
        return false;
    }
    return true;
}

// One step's result posted: a failed step always, a successful one when it
// met problems.
bool finish_step(MSG_POST &post, bool ok)
{
    // Posting does not alter the result: a step that succeeded with one sub-message is posted and
    // still returns true.
    if (!ok || post.get_num_submsg() > 0)
        post.post();
    return ok;
}

// Folders do not count, because export_metadata creates its two staging folders even when nothing
// is written into them. Links do not count either, since symlink_status reports them as links and
// not as regular files.
bool holds_a_file(const FIO_PATH &root)
{
    std::error_code ec;
    for (const FIO_PATH &entry : FIO_RECURSIVE_DIRECTORY_ITERATOR(root))
    {
        if (fs::is_regular_file(fs::symlink_status(entry.std_path(), ec)))
            return true;
    }
    return false;
}
} // namespace

std::string khd_metadata_family_text(DEV_FAMILY_ENUM family)
{
    const int value = static_cast<int>(family);
    // The range is tested before the lookup, so dstr_get_user_string is asked only for values from
    // 1 to 71.
    return value >= 1 && value <= LAST_USER_FAMILY ? dstr_get_user_string(family)
                                                   : std::string(KHD_METADATA_STATE::DEFAULT_FAMILY_NAME);
}

std::string khd_metadata_device_text(DEV_PART_ENUM part)
{
    return part > DEV_PART_INVALID && part < DEV_PART_GENERIC ? dstr_get_user_string(part)
                                                              : std::string(KHD_METADATA_STATE::DEFAULT_DEVICE_NAME);
}

KHD_METADATA_WRITER::KHD_METADATA_WRITER() = default;
KHD_METADATA_WRITER::~KHD_METADATA_WRITER() = default;

// Runs two independent steps, tool metadata and then user metadata. A failure of the first does
// not stop the second, and the result is true only if both succeed. The model's insertion depends
// on whether a file exists, not on that result, so one failed step can still leave a model in the
// state.
bool KHD_METADATA_WRITER::export_metadata(KDB_SERVICE &service, const KHD_PARTITION &partition,
                                          KHD_METADATA_STATE::EXPORT_FLOW flow, bool version_compatible,
                                          bool exclude_pr_subblocks, bool include_entity_sdc)
{
    KDB_STATE *kdb_state = partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state();
    MSG_ASSERT("KHD", kdb_state != nullptr);
    const KDB_PATH &state_path = kdb_state->get_path();

    // The model sits in the state's folder under the model name.
    KDB_PATH model_path = state_path;
    // Only the copy is renamed; state_path must keep naming the state, as the folder below is
    // derived from it.
    model_path.set_model_name(KHD_METADATA_STATE::MODEL_NAME);
    // Files are staged under ".temp/" and the model name inside the state's folder, with one
    // sub-folder for each step.
    const FIO_PATH root =
        FIO_PATH(service.state_folder(state_path)) / (std::string(".temp/") + KHD_METADATA_STATE::MODEL_NAME);
    const FIO_PATH tool_folder = root / "_korvane";
    const FIO_PATH user_folder = root / "_user";

    // The writer owns the model until it is handed to the state; on any earlier exit, or if no
    // file is written, the unique_ptr destroys it.
    std::unique_ptr<KDB_MODEL> model(service.create_model(model_path, KDB_DIRECTORY_MODEL::s_model_type_string));
    if (model == nullptr)
        MSG_INTERNAL_ERROR::report("model", "KHD", __FILE__, __LINE__);
    auto *dir_model = kdb_model_cast_to<KDB_DIRECTORY_MODEL>(model.get());
    if (dir_model == nullptr)
        MSG_INTERNAL_ERROR::report("dir_model", "KHD", __FILE__, __LINE__);
    // The model is pointed at the staging root, the same folder both steps fill and holds_a_file
    // searches.
    dir_model->set_fio_path(root);

    std::unique_ptr<MSG_POST> tool_post(new_WKHD_METADATA_EXPORT_FAILURE("Korvane"));
    // The && keeps the order: the folder is emptied first, and if that fails nothing is exported
    // into it. The export steps add their problems to the post, so it has to exist before they run
    // and is posted, if at all, after them.
    const bool tool_ok = finish_step(
        *tool_post, recreate_folder(tool_folder) &&
                        export_korvane_metadata(*tool_post, tool_folder, partition, flow, version_compatible,
                                                exclude_pr_subblocks, include_entity_sdc));

    std::unique_ptr<MSG_POST> user_post(new_WKHD_METADATA_EXPORT_FAILURE("User"));
    const bool user_ok =
        finish_step(*user_post, recreate_folder(user_folder) && export_user_metadata(*user_post, user_folder));

    if (holds_a_file(root))
    {
        khd_print_debug(MSG_D_LEVEL_2,
                        "Inserting KDB metadata model into KDB state: one or more metadata files were generated.");
        // release gives up ownership in the same call; with get the unique_ptr would still delete
        // the model at the end of this function.
        kdb_state->put_model(model.release());
    }
    else
    {
        khd_print_debug(MSG_D_LEVEL_2,
                        "Skipping insertion of KDB metadata model into KDB state: no metadata files were generated.");
    }
    return tool_ok && user_ok;
}

// True when no option is set or when at least one document was written. With two options of which
// one cannot be sourced, the result is still true, and the problem added to post makes finish_step
// post it.
bool KHD_METADATA_WRITER::export_korvane_metadata(MSG_POST &post, const FIO_PATH &folder,
                                                  const KHD_PARTITION &partition,
                                                  KHD_METADATA_STATE::EXPORT_FLOW flow, bool version_compatible,
                                                  bool exclude_pr_subblocks, bool include_entity_sdc)
{
    const auto &options = m_state.get_korvane_metadata_options();
    // Nothing asked for is a success; falling through to the end would return false and post a
    // failure.
    if (options.empty())
        return true;
    const KDB_PATH &path = partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->get_path();
    KHD_SNAPSHOT snapshot;
    // The snapshot is taken from the state's path, so every document of this export describes the
    // same one.
    snapshot.set_from_string(path.get_snapshot());
    const KDB_VLNV vlnv = path.get_vlnv();

    bool written = false;
    for (KHD_METADATA_STATE::KORVANE_METADATA value : options)
    {
        const KHD_KORVANE_METADATA option(value);
        // Each option gets a fresh component, so the parameters of one document do not leak into
        // the next.
        auto component = std::make_unique<KDB_IP_XACT_COMPONENT>(vlnv);
        bool sourced = false;
        switch (option.value())
        {
        case KHD_METADATA_STATE::KORVANE_METADATA_BASE::PROJECT_INFORMATION:
            sourced = source_project_information(*component, std::chrono::system_clock::now(), snapshot, partition,
                                                 flow, version_compatible, exclude_pr_subblocks, include_entity_sdc);
            break;
        case KHD_METADATA_STATE::KORVANE_METADATA_BASE::RESOURCE_UTILIZATION:
            sourced = source_resource_utilization(post, *component, snapshot, partition);
            break;
        default:
            // A value outside the name table: its number stands for its name.
            MSG_INTERNAL_ERROR::report_varg(
                "KHD", __FILE__, __LINE__,
                "Korvane Metadata option \"%s\" does not have an IP-XACT component implementation.",
                std::to_string(option.to_int()).c_str());
        }
        // A component that was not sourced leaves no file. The flag is only ever raised, so a
        // later failure does not undo an earlier success.
        if (sourced && write_korvane_metadata(folder, option, *component))
            written = true;
    }
    return written;
}

bool KHD_METADATA_WRITER::write_korvane_metadata(const FIO_PATH &folder, KHD_KORVANE_METADATA option,
                                                 KDB_IP_XACT_COMPONENT &component)
{
    // The file is named after the option, so every option must have a distinct text or one
    // document would replace another.
    const FIO_PATH file = folder / (option.to_string() + ".xml");
    return kdb_write_ip_xact(component, file.fullpath());
}

// Collects name and value rows first and turns them into parameters at the end, so the order of
// the rows is the order in the document. Some rows are conditional: the partition ones need the
// PARTITION flow, the SDC one include_entity_sdc. The time is a parameter, so the date row depends
// on the caller and not on a clock read here.
bool KHD_METADATA_WRITER::source_project_information(KDB_IP_XACT_COMPONENT &component,
                                                     std::chrono::system_clock::time_point time,
                                                     KHD_SNAPSHOT snapshot, const KHD_PARTITION &partition,
                                                     KHD_METADATA_STATE::EXPORT_FLOW flow, bool version_compatible,
                                                     bool exclude_pr_subblocks, bool include_entity_sdc)
{
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    if (acf == nullptr)
        MSG_INTERNAL_ERROR::report("acf", "KHD", __FILE__, __LINE__);

    std::vector<std::pair<std::string, std::string>> rows;
    rows.emplace_back("Version", ver_get_full_version_for_reports(true));
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    char text[64] = {};
    // The _r forms write into the caller's buffers instead of static ones shared between threads.
    // asctime_r needs at least 26 bytes, well within the 64 here, and the time is in the local
    // zone.
    if (localtime_r(&seconds, &local) == nullptr || asctime_r(&local, text) == nullptr)
        MSG_INTERNAL_ERROR::report("local", "KHD", __FILE__, __LINE__);
    std::string date = text;
    if (!date.empty())
        date.pop_back(); // its line end
    rows.emplace_back("Date", date);
    rows.emplace_back("Revision Name", acf->get_active_revision_name());
    // Both an ACF error and an unset value come back as nullopt and end up as the default type, so
    // the row is present either way.
    rows.emplace_back("Revision Type",
                      source_revision_type(acf).value_or(KHD_METADATA_STATE::DEFAULT_REVISION_TYPE));
    rows.emplace_back("Version-Compatible", version_compatible ? "Yes" : "No");
    rows.emplace_back("Snapshot", snapshot.to_string());
    // Any flow other than DESIGN reads "Partition" here, whereas the rows below are added for
    // PARTITION exactly.
    rows.emplace_back("Contents", flow == KHD_METADATA_STATE::DESIGN ? "Design" : "Partition");
    if (flow == KHD_METADATA_STATE::PARTITION)
    {
        rows.emplace_back("Partition Name", partition.get_vlnv().get_name());
        const HDB_INSTANCE_NAME *iname = partition.get_instance_name();
        if (iname == nullptr)
            MSG_INTERNAL_ERROR::report("Partition does not have an HDB instance name.", "KHD", __FILE__, __LINE__);
        // A stored design may link the entity from the root of the
        // partition's own names only; a partition without any entity has no
        // Entity row (stored content, not our own precondition).
        const HDB_SOURCE_COMPONENT *entity = iname->get_source_component();
        // has_hdb is asked before get_hdb, and the root is checked before it is used; keep this
        // order.
        if (entity == nullptr && partition.has_hdb() && partition.get_hdb().get_root() != nullptr)
            entity = partition.get_hdb().get_root()->get_source_component();
        if (entity != nullptr)
            rows.emplace_back("Entity", entity->get_component_name());
        else
            khd_print_debug(MSG_D_LEVEL_2, "Partition %s does not have an HDB source component.",
                            partition.get_vlnv().get_name().c_str());
    }
    rows.emplace_back("Family", khd_metadata_family_text(acf->get_project_family_enum()));
    rows.emplace_back("Device", khd_metadata_device_text(acf->get_project_part_enum()));
    if (include_entity_sdc)
    {
        // The set drops a file listed for several entities and sorts the names, so the text does
        // not depend on the order of the list.
        std::set<std::string> files;
        for (const auto &[file, entity] :
             KHD_SDC_DIR_MODEL_UTILS::get_list_of_sdc_files_to_export(partition, exclude_pr_subblocks))
            files.insert(file);
        // Each name is followed by "!", the last one too: a.sdc and b.sdc give "a.sdc!b.sdc!".
        // Without files the row is still added, with an empty value.
        std::string value;
        for (const std::string &file : files)
            value += file + "!";
        rows.emplace_back("SDC Entity Files", value);
    }
    for (auto &[name, value] : rows)
        component.add_parameter(new KDB_IP_XACT_PARAMETER(name, value));
    return true;
}

// Returns nullopt, with a debug line, when ACF reports an error or holds no value; choosing a
// default is left to the caller.
std::optional<std::string> KHD_METADATA_WRITER::source_revision_type(ACF_MANAGER *manager)
{
    if (manager == nullptr)
        MSG_INTERNAL_ERROR::report("acf", "KHD", __FILE__, __LINE__);
    ACF_MGR_INPUT_PARAMETERS params;
    params.set_variable_type(static_cast<ACF_VARIABLE_TYPE_ENUM>(VARIABLE_REVISION_TYPE));
    ACF_ENUM_VALUE_ENUM value = ACF_ENUM_VALUE_INVALID;
    int status = ACF_MANAGER::LEGAL;
    {
        // The status belongs to the manager's last call, so the lock covers both the read and the
        // status query; otherwise another thread's call could come between them. It is released
        // before any printing.
        ACF_SCOPED_READ_LOCK lock(manager);
        value = manager->get_global_assignment_enum_value(params);
        status = manager->get_last_error_status();
    }
    // Checked before the value, so that an ACF error is logged with its number and not mistaken
    // for an empty type.
    if (status != ACF_MANAGER::LEGAL)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Failed to source the REVISION_TYPE assignment: ACF error %d.", status);
        return std::nullopt;
    }
    if (value == ACF_ENUM_VALUE_INVALID)
    {
        khd_print_debug(MSG_D_LEVEL_2,
                        "Failed to source the REVISION_TYPE assignment: ACF returned an empty revision type.");
        return std::nullopt;
    }
    return acf_enum_type_to_string(value);
}
