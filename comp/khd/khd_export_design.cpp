// Export of a whole design: the top partition as IP, then the flat state
// and the revision's report models; and which partitions the export window
// offers.
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_export_import.h"
#include "khd_export_import_internal.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_sys.h"
#include "fieldstore/fieldstore.h"
#include "modelstore/kdb_container.h"
#include "modelstore/modelstore.h"
#include "pathkit/pathkit.h"
#include "reportstore/reportstore.h"
#include "switchreader/switchreader.h"

namespace
{
// Each label is the first member of the RDB_REPORT_TYPE from which khd_export_report builds the
// report's path.
constexpr int KHD_COMPILATION_REPORT_LABEL = 1;
constexpr int KHD_DEVELOPER_REPORT_LABEL = 14;

// Exports one stored model into the folder (beside the models of its
// state's file there) and lists the file.
bool export_stored_model(KDB_SERVICE &service, const KDB_PATH &path, const std::string &folder,
                         bool version_compatible, std::list<FIO_PATH> &written_files, KDB_WRITE_FAILURE *failure)
{
    // The unique_ptr owns the model that was read and frees it on return, whether or not the
    // export worked. The stored model must exist and be readable, as the assertion demands.
    std::unique_ptr<KDB_MODEL> model(service.read_model(path));
    MSG_ASSERT("KHD", model != nullptr);
    // The header must be changed before the export call, since that is what writes this model out.
    model->get_header().set_bak(version_compatible);
    std::error_code ec;
    const bool ok = kdb_export_model(service, *model, path, folder, ec, failure);
    if (ok)
    {
        // The model name is cleared in a copy so that the entry names the state's file. The entry
        // is appended without looking for an earlier equal one, so callers must expect repeats in
        // the list.
        KDB_PATH listed = path;
        listed.set_model_name("");
        written_files.emplace_back(kdb_export_file_path(folder, listed));
    }
    else
        khd_print_debug(MSG_D_LEVEL_2, "Export of %s failed: %s", path.to_string().c_str(), ec.message().c_str());
    return ok;
}

// Shared by both report exports, which differ only in label and debug text. The line argument is
// used as a format string and must take exactly one string, the report's path.
bool khd_export_report(KHD_DESIGN &design, int label, const char *line, const std::string &folder,
                       bool version_compatible, std::list<FIO_PATH> &written_files, KDB_WRITE_FAILURE &failure)
{
    KDB_SERVICE &service = design.get_kdb_service();
    const KDB_PATH rdb_path = service.complete_path(
        RDB_REPORT::get_kdb_path(KHD_ROOT::get().get_revision_name(), RDB_REPORT_TYPE{label, 0}), 3);
    // The revision's report must already be stored; a missing one trips the assertion and is not
    // treated as an optional part.
    MSG_ASSERT("KHD", service.model_exists(rdb_path));
    khd_print_debug(MSG_D_LEVEL_2, line, rdb_path.to_string().c_str());
    return export_stored_model(service, rdb_path, folder, version_compatible, written_files, &failure);
}
} // namespace

bool khd_export_compilation_report(KHD_DESIGN &design, const std::string &folder, bool version_compatible,
                                   std::list<FIO_PATH> &written_files, KDB_WRITE_FAILURE &failure)
{
    return khd_export_report(design, KHD_COMPILATION_REPORT_LABEL, "... Also exporting cmp report (%s)", folder,
                             version_compatible, written_files, failure);
}

bool khd_export_label_14_report(KHD_DESIGN &design, const std::string &folder, bool version_compatible,
                                std::list<FIO_PATH> &written_files, KDB_WRITE_FAILURE &failure)
{
    return khd_export_report(design, KHD_DEVELOPER_REPORT_LABEL, "... Also exporting report report (%s)", folder,
                             version_compatible, written_files, failure);
}

bool khd_export_idb_model(KHD_DESIGN &design, const std::string &folder, bool version_compatible,
                          std::list<FIO_PATH> &written_files, KDB_WRITE_FAILURE &failure)
{
    KDB_BASIC_STATE &flat = basic_state(design.get_flat_state());
    const KDB_MODEL *model = flat.get_model(IDB_MODEL::s_model_type_string, false);
    // A flat state without this model counts as success and adds nothing to the list, unlike the
    // reports, whose absence is asserted against.
    if (model == nullptr)
        return true;
    KDB_SERVICE &service = design.get_kdb_service();
    KDB_PATH idb_path = flat.get_path();
    // The model lies under the flat state's own path, so adding its name to that path is enough to
    // address it.
    idb_path.set_model_name(IDB_MODEL::s_model_type_string);
    MSG_ASSERT("KHD", service.model_exists(idb_path));
    khd_print_debug(MSG_D_LEVEL_2, "... Also exporting report report (%s)", idb_path.to_string().c_str());
    return export_stored_model(service, idb_path, folder, version_compatible, written_files, &failure);
}

// Writes the flat state's models first, then the compilation report, then the developer models.
// The first failure ends the chain and files already written stay in the folder, so callers pass a
// staging folder.
bool khd_export_design_snapshot_into(KHD_DESIGN &design, const std::string &folder, bool version_compatible,
                                     std::list<FIO_PATH> &written_files, KDB_WRITE_FAILURE &write_failure)
{
    KDB_BASIC_STATE &flat = basic_state(design.get_flat_state());
    const KDB_PATH state_path = flat.get_path();
    // Each step below fails only when its file cannot be written.
    if (!flat.export_models(&design.get_kdb_service(), state_path, folder, version_compatible))
    {
        // export_models answers only true or false; the reason is kept in the state and has to be
        // copied out for the caller.
        write_failure = flat.get_write_failure();
        return false;
    }
    written_files.emplace_back(kdb_export_file_path(folder, state_path));
    bool result = khd_export_compilation_report(design, folder, version_compatible, written_files, write_failure);
    // Developer models need the switch on and an export that is not version-compatible. With the
    // switch on and version_compatible true, only the flat state and the compilation report are
    // written; this is why both calls below can pass false.
    const bool developer_models = cfg_is_on(CFG_INI_VAR_EXPORT_DEVELOPER_MODELS, false) && !version_compatible;
    if (result && developer_models)
        result = khd_export_label_14_report(design, folder, false, written_files, write_failure);
    if (result && developer_models)
        result = khd_export_idb_model(design, folder, false, written_files, write_failure);
    // A step can fail without recording a reason. A general I/O error is then filled in, so a
    // false answer always comes with a failure set.
    if (!result && !write_failure)
        write_failure.error = KDB_ERRC::IO_ERROR;
    return result;
}

// The snapshot alone is written through a staging folder. export_design does not call this
// function but the _into form, because it already works inside a staging folder shared with the
// IP.
bool khd_export_design_snapshot(KHD_DESIGN &design, const std::string &folder, bool version_compatible,
                                std::list<FIO_PATH> &written_files)
{
    return khd_export_through_staging(
        folder, written_files,
        [&](const std::string &staging, std::list<FIO_PATH> &written, KDB_WRITE_FAILURE &write_failure) {
            return khd_export_design_snapshot_into(design, staging, version_compatible, written, write_failure);
        });
}

bool KHD_DATABASE_UTILS::export_design(const std::string &file, bool version_compatible,
                                       std::list<FIO_PATH> &written_files, bool metadata,
                                       const std::vector<std::string> &extra, const std::string &text)
{
    // Tested before the settings are built or a staging folder is asked for, so a refusal here
    // writes nothing.
    if (!m_impl->check_not_timing_analysis_import())
        return false;
    // Fields not assigned below keep the defaults of the setting type.
    KHD_EXPORT_BLOCK_SETTING setting;
    setting.version_compatible = version_compatible;
    setting.include_entity_sdc = metadata;
    setting.skip_nlens_files = true;
    setting.metadata_options = extra;
    setting.user_metadata_path = text;
    KHD_PARTITION &top = m_impl->m_khd_design.get_top_partition();
    // The IP and the snapshot go into place together, or neither does.
    return khd_export_through_staging(
        file, written_files,
        [&](const std::string &folder, std::list<FIO_PATH> &written, KDB_WRITE_FAILURE &write_failure) {
            // The order matters: && starts the snapshot only after the IP of the top partition was
            // written. Both steps share one failure record and one list, so the staging call gets
            // a single result for the pair.
            return khd_export_ip_into(*m_impl, folder, top, top.get_vlnv(), written, setting, true, write_failure) &&
                   khd_export_design_snapshot_into(m_impl->m_khd_design, folder, version_compatible, written,
                                                   write_failure);
        });
}

namespace KHD_UTILS
{
bool partition_is_exportable(KHD_DESIGN &design, const KHD_PARTITION &partition)
{
    // The switch is read once, at the first call, and kept for the life of the process; a later
    // change has no effect. When on, it also lets through partitions that are not user visible.
    static const bool s_show_all = cfg_is_on("export_window_show_all_sub_partitions", false);
    if (s_show_all)
        return true;
    // In a design without PR or COTS partitions the root is not offered, but its visible children
    // are. One PR or COTS partition anywhere in the design makes a visible root exportable too.
    return partition.is_user_visible() && (KHD_DESIGN_UTILS::has_pr_partition(design) ||
                                           KHD_DESIGN_UTILS::has_cots_partition(design) || partition.has_parent());
}
} // namespace KHD_UTILS
