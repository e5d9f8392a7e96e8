// Export of a partition and the partitions below it as partition database
// files: device and netlist refusals, internal marks, name obfuscation, the
// IP-XACT metadata, the state's models and the netlist-viewer files.
#include <filesystem>
#include <list>
#include <memory>
#include <string>

#include "cellmodels/cellmodels.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_database_model_utils_sys.h"
#include "khd_design_sys.h"
#include "khd_export_import.h"
#include "khd_export_import_internal.h"
#include "khd_metadata_writer_sys.h"
#include "khd_msg.h"
#include "khd_name_obfuscation_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "modelstore/kdb_container.h"
#include "modelstore/modelstore.h"
#include "partcatalog/partcatalog.h"
#include "partnames/partnames.h"
#include "pathkit/pathkit.h"
#include "switchreader/switchreader.h"
#include "synthnetlist/synthnetlist.h"

namespace fs = std::filesystem;

namespace
{
constexpr int KHD_TRAITS_MODEL_TRAIT = 1;

// The result of get_state is dereferenced unchecked, so the partition must have a state under
// s_unspecified. The reference is to the loaded state itself, so changes made through it stay
// until they are undone.
KDB_BASIC_STATE &current_state(KHD_PARTITION &partition)
{
    return basic_state(*partition.get_state(KHD_PARTITION::s_unspecified));
}

void clear_message_location(KHD_PARTITION &partition)
{
    if (HDB_INSTANCE_NAME *iname = partition.get_instance_name())
        iname->set_location_schema(nullptr);
}

// The name is worked out from the target path alone and says nothing about the file being there;
// callers list it only after export_models succeeded.
std::string exported_file(const std::string &export_dir, const KDB_PATH &target)
{
    return kdb_export_file_path(export_dir, target);
}

// Puts obfuscated names back however the partition's export ends: the
// archive keeps them, the loaded design does not.
struct KHD_OBFUSCATION_UNDO
{
    // Held by reference, so the partition must outlive this object.
    KHD_PARTITION &partition;
    KHD_OBFUSCATED_NAMES changes;
    bool active = false;
    ~KHD_OBFUSCATION_UNDO()
    {
        if (active)
            KHD_UTILS::put_back_obfuscated_names(partition, changes);
    }
};

// The export runs this again for each partition, so from the second one on the handler is normally
// found registered and is left alone. The name serves only the debug text.
template <typename HANDLER>
void register_reconstruct_handler(KDB_SERVICE &service, const char *type, const char *name)
{
    if (!service.model_type_has_registered_handler(type))
    {
        khd_print_debug(MSG_D_LEVEL_2, "Register %s.", name);
        service.register_model_handler(std::make_unique<HANDLER>());
    }
    else
        khd_print_debug(MSG_D_LEVEL_2, "The %s is already registered.", name);
}

// Adds the model to the scratch state and writes all it holds to the target.
bool export_scratch(KDB_SERVICE &service, KDB_BASIC_STATE &scratch, KDB_MODEL *model, const std::string &export_dir,
                    const KDB_PATH &target, std::list<FIO_PATH> &written_files)
{
    // The scratch state keeps the models of earlier calls, so the call that adds the names writes
    // them together with the netlist to the same target.
    scratch.put_model(model);
    const bool ok = scratch.export_models(&service, target, export_dir, false);
    if (ok)
        written_files.emplace_back(exported_file(export_dir, target));
    return ok;
}

// Reads one model by name, or gives null, which the caller takes as an error or as the end of a
// series. The path is taken by value, so the caller's copy keeps its empty model name and can be
// used for the next read.
KDB_MODEL *read_named_model(KDB_SERVICE &service, KDB_PATH path, const std::string &name)
{
    path.set_model_name(name);
    KDB_MODEL *model = service.read_model(path);
    if (model != nullptr)
    {
        KDB_PATH model_path = model->get_path();
        model_path.set_model_name(name);
        model->set_path(model_path);
    }
    return model;
}
} // namespace

// True only when the device has both the post-map and the post-fit trait. Refusals here go to the
// debug output only; khd_export_ip_into posts the user's error, unless khd_force_bak_export lets
// the export go on.
bool device_supports_version_compatible_export(const KHD_DESIGN &design)
{
    const KHD_STATE &flat = design.get_flat_state();
    if (!flat.has_chip_db())
    {
        khd_print_debug(MSG_D_LEVEL_2, "No cdb_chip_db; can't locate device used");
        return false;
    }
    const DEV_PART_ENUM part = flat.get_chip_db()->get_part_enum();
    // Both bounds are exclusive: DEV_PART_INVALID and DEV_PART_GENERIC are themselves refused.
    if (!(part > DEV_PART_INVALID && part < DEV_PART_GENERIC))
    {
        khd_print_debug(MSG_D_LEVEL_2, "Invalid device part name");
        return false;
    }
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    // Both traits are read before the result is formed, so a device lacking both gets both debug
    // lines.
    const bool post_map = parts.test_device_trait_of(part, DEV_DEVICE_TRAIT_POST_MAP_BAK_EXPORT);
    const bool post_fit = parts.test_device_trait_of(part, DEV_DEVICE_TRAIT_POST_FIT_BAK_EXPORT);
    const std::string name = dstr_get_user_string(part);
    if (!post_map)
        khd_print_debug(MSG_D_LEVEL_2, "Device (%s) does not support exporting post-map version-compatible databases.",
                        name.c_str());
    if (!post_fit)
        khd_print_debug(MSG_D_LEVEL_2, "Device (%s) does not support exporting post-fit version-compatible databases.",
                        name.c_str());
    return post_map && post_fit;
}

// The root's base assignments keep their file dependencies; this store keeps
// none, so only the model's presence is checked.
void prune_root_base_assignments_dependents(KHD_PARTITION &root)
{
    const KDB_MODEL *model = current_state(root).get_model("base_assignments", false);
    if (kdb_model_cast_to<HDB_MODEL>(model) == nullptr)
        return;
    khd_print_debug(MSG_D_LEVEL_3, "Base assignments of %s keep no secure-tree dependents.",
                    root.get_hpath().c_str());
}

// The netlist-viewer models of the partition's "partitioned" snapshot,
// written under the VLNV next to the archive.
bool export_nlens_files(KDB_SERVICE &service, const std::string &export_dir, KHD_PARTITION &partition,
                        const KDB_VLNV &vlnv, std::list<FIO_PATH> &written_files)
{
    // Both handlers are registered before the first model is read further down.
    register_reconstruct_handler<CDB_SGATE_RECONSTRUCT_ENTRY_MODEL_HANDLER>(
        service, CDB_SGATE_RECONSTRUCT_ENTRY_KDB_MODEL::s_model_type_string,
        "CDB_SGATE_RECONSTRUCT_ENTRY_MODEL_HANDLER");
    register_reconstruct_handler<CDB_SGATE_RECONSTRUCT_HDB_INFO_MODEL_HANDLER>(
        service, CDB_SGATE_RECONSTRUCT_HDB_INFO_KDB_MODEL::s_model_type_string,
        "CDB_SGATE_RECONSTRUCT_HDB_INFO_MODEL_HANDLER");

    KDB_PATH source = current_state(partition).get_path();
    source.set_snapshot("partitioned");
    // The iteration is emptied and the model named only to ask for the latest iteration; the
    // number found is then filled in and the name cleared again, because read_named_model sets its
    // own.
    source.set_iteration("");
    source.set_model_name("nlens_netlist");
    const int iteration = service.get_latest_iteration(source);
    // No iteration means the partition has no viewer netlist, which is not a failure: there is
    // just nothing to write. Once an iteration was found, a netlist that cannot be read is a
    // failure.
    if (iteration < 0)
        return true;
    source.set_iteration(std::to_string(iteration));
    source.set_model_name("");
    KDB_BASIC_STATE scratch;
    KDB_PATH target(vlnv);
    target.set_snapshot("partitioned");
    // The exported copy is numbered 1 whatever iteration it was read from: a netlist of iteration
    // 3 is still written as iteration 1.
    target.set_iteration("1");

    KDB_MODEL *netlist = read_named_model(service, source, "nlens_netlist");
    if (netlist == nullptr)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Cannot export nlens_netlist.cdb file for partition %s.",
                        source.to_string().c_str());
        return false;
    }
    bool result = export_scratch(service, scratch, netlist, export_dir, target, written_files);
    if (!result)
        return false;
    // The names are looked up with an iteration of their own, as it may differ from the netlist's.
    // A latest iteration of 2 is read as 2; when none is found (a negative number), iteration 1 is
    // tried.
    KDB_PATH names_source = source;
    names_source.set_model_name("nlens_names");
    names_source.set_iteration("");
    const int names_iteration = service.get_latest_iteration(names_source);
    names_source.set_iteration(std::to_string(names_iteration < 0 ? 1 : names_iteration));
    names_source.set_model_name("");
    KDB_MODEL *names = read_named_model(service, names_source, "nlens_names");
    if (names == nullptr)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Cannot export nlens_names.hdb file for partition %s.",
                        names_source.to_string().c_str());
        return false;
    }
    result = export_scratch(service, scratch, names, export_dir, target, written_files);
    // Further models are numbered from 1: nlens_netlist1 with nlens_names1, then nlens_netlist2
    // and so on. The first missing netlist number ends the series without an error, so one after a
    // gap is not reached. Missing names for a number are passed over.
    for (int n = 1; result; ++n)
    {
        KDB_MODEL *more = read_named_model(service, source, "nlens_netlist" + std::to_string(n));
        if (more == nullptr)
            break;
        result = export_scratch(service, scratch, more, export_dir, target, written_files) && result;
        if (KDB_MODEL *more_names = read_named_model(service, source, "nlens_names" + std::to_string(n)))
            result = export_scratch(service, scratch, more_names, export_dir, target, written_files) && result;
    }
    return result;
}

// Refuses the export when the flat names carry the timing analysis import status; a names model
// without a namespace passes. The flat state must hold a "names" model. The check looks at the
// whole design but runs for each partition, children first. After a refusal the parents skip it,
// so the error is posted once.
bool KHD_DATABASE_UTILS::IMPL::check_not_timing_analysis_import()
{
    const KDB_MODEL *model = m_khd_design.get_flat_state().get_kdb_state()->get_model("names", false);
    const HDB_MODEL *flat_names = kdb_model_cast_to<HDB_MODEL>(model);
    MSG_ASSERT("KHD", flat_names != nullptr);
    const HDB_NAMESPACE *name_space = flat_names->get_namespace();
    if (name_space != nullptr && name_space->has_compile_status(HDB_NAMESPACE::CMP_STATUS_TIMING_ANALYSIS_IMPORT))
    {
        khd_post_and_delete(new_EKHD_BAK_NOT_ALLOWED_BAK_TIMING_ANALYSIS_MODE());
        return false;
    }
    return true;
}

// Fills a writer with the metadata options and the user's metadata path, either of which may be
// missing, and lets it export for the partition. When neither is given it returns true before the
// database service is needed.
bool KHD_EXPORT_IMPORT::export_metadata(KHD_PARTITION &partition, KHD_METADATA_STATE::EXPORT_FLOW flow,
                                        const KHD_EXPORT_BLOCK_SETTING &setting)
{
    khd_print_debug(MSG_D_LEVEL_2, "Exporting KDB metadata alongside partition \"%s\".",
                    partition.get_vlnv().get_name().c_str());
    KHD_METADATA_WRITER writer;
    if (!setting.metadata_options.empty())
    {
        for (KHD_METADATA_STATE::KORVANE_METADATA option :
             KHD_METADATA_EXPERT::parse_korvane_metadata_options(setting.metadata_options))
            writer.get_state().add_korvane_metadata_option(option);
    }
    if (!setting.user_metadata_path.empty())
        writer.get_state().set_user_metadata_path(FIO_PATH(setting.user_metadata_path));
    if (setting.metadata_options.empty() && setting.user_metadata_path.empty())
        return true;
    KDB_SERVICE *service = KHD_ROOT::get().get_kdb_service();
    MSG_ASSERT("KHD", service != nullptr);
    return writer.export_metadata(*service, partition, flow, setting.version_compatible, setting.exclude_pr_subblocks,
                                  setting.include_entity_sdc);
}

// Runs khd_export_ip_into through khd_export_through_staging. The lambda may capture by reference
// because the writer is called before that function returns. It gets the staging folder rather
// than export_dir, and written_files grows only once the files were moved into place.
bool KHD_DATABASE_UTILS::export_ip(const std::string &export_dir, KHD_PARTITION &partition, const KDB_VLNV &vlnv,
                                   std::list<FIO_PATH> &written_files, const KHD_EXPORT_BLOCK_SETTING &setting,
                                   bool design_export)
{
    return khd_export_through_staging(
        export_dir, written_files,
        [&](const std::string &folder, std::list<FIO_PATH> &written, KDB_WRITE_FAILURE &write_failure) {
            return khd_export_ip_into(*m_impl, folder, partition, vlnv, written, setting, design_export,
                                      write_failure);
        });
}

// Works depth first: the refusals, then each child by recursion, then this partition, so a child's
// file is written before its parent's. Names, marks and models changed for the archive are put
// back in the loaded design afterwards. A refusal posts its error and leaves write_failure unset;
// a failed write fills it, and the parents pass it on unchanged.
bool khd_export_ip_into(KHD_DATABASE_UTILS::IMPL &impl, const std::string &export_dir, KHD_PARTITION &partition,
                        const KDB_VLNV &vlnv, std::list<FIO_PATH> &written_files,
                        const KHD_EXPORT_BLOCK_SETTING &setting, bool design_export,
                        KDB_WRITE_FAILURE &write_failure)
{
    KHD_DESIGN &design = impl.m_khd_design;
    KDB_SERVICE *service = impl.m_kdb_service;
    MSG_ASSERT("KHD", service != nullptr);
    clear_message_location(partition);
    if (setting.version_compatible)
    {
        if (!device_supports_version_compatible_export(design))
        {
            if (cfg_is_on("khd_force_bak_export", false))
                khd_print_debug(MSG_D_LEVEL_2,
                                "Device does not support exporting version-compatible databases - export forced by INI");
            else
            {
                const KHD_STATE &flat = design.get_flat_state();
                MSG_ASSERT("KHD", flat.has_chip_db());
                const DEV_PART_ENUM dev_part_enum = flat.get_chip_db()->get_part_enum();
                MSG_ASSERT("KHD", (dev_part_enum > DEV_PART_INVALID) && (dev_part_enum < DEV_PART_GENERIC));
                khd_post_and_delete(new_EKHD_BAK_EXPORT_UNSUPPORTED_BY_DEVICE(dstr_get_user_string(dev_part_enum)));
                khd_print_debug(MSG_D_LEVEL_2, "Use the INI khd_force_bak_export=on to override this error message");
                return false;
            }
        }
        // Only the partition without a parent, the root, goes through this step.
        if (!partition.has_parent())
            prune_root_base_assignments_dependents(partition);
    }

    bool ok = true;
    for (KHD_PARTITION &child : partition.children())
    {
        // One failed child stops its siblings too; this partition then returns false before its
        // own state is written.
        if (!ok)
            break;
        // An excluded child is skipped with everything below it, as the recursion never enters it.
        // Its message location is still cleared, which the recursion would otherwise have done.
        if (setting.exclude_pr_subblocks && child.is_root_recompilable_partition())
        {
            clear_message_location(child);
            continue;
        }
        // The child keeps its own name but takes vendor, library and version from the exported
        // block. Exporting acme/lib/top/1.0 with a child named fifo writes the child as
        // acme/lib/fifo/1.0, and the same holds further down.
        const KDB_VLNV child_vlnv(vlnv.get_vendor(), vlnv.get_library(), child.get_vlnv().get_name(),
                                  vlnv.get_version());
        KDB_BASIC_STATE &child_state = current_state(child);
        // The mark travels in the archive; the loaded state gets it back as
        // it was once the child is written.
        const bool mark = !child_state.get_internal() && !design_export;
        // Not set for a child that was internal already, so clearing the mark below cannot remove
        // one the design had itself. While it is set, the child's own call sees an internal state
        // and writes no metadata for it.
        if (mark)
            child_state.set_internal(true);
        ok = khd_export_ip_into(impl, export_dir, child, child_vlnv, written_files, setting, design_export,
                                write_failure);
        // Runs before the next turn of the loop tests ok, so the mark is cleared after a failed
        // child as well.
        if (mark)
            child_state.set_internal(false);
    }

    KHD_OBFUSCATION_UNDO obfuscation{partition, {}};
    if (setting.obfuscate_names && cfg_is_on("khd_enable_name_obfuscation", false))
    {
        khd_print_debug(MSG_D_LEVEL_2, "Name Obfuscation process partition: %s...", partition.get_hpath().c_str());
        obfuscation.changes = KHD_UTILS::uniquify_names_for_ip_export(partition);
        // Set only after the changes are stored, since the destructor uses them as soon as active
        // is true.
        obfuscation.active = true;
    }
    if (ok)
        ok = impl.check_not_timing_analysis_import();
    // Must come before the metadata and traits models are put into the state: those are taken out
    // by plain code further down, which this return would skip.
    if (!ok)
        return false;

    KDB_BASIC_STATE &state = current_state(partition);
    bool with_metadata = false;
    if (design_export)
    {
        if (setting.include_entity_sdc)
            state.set_sdc_preserved(true);
        // In a design export only the root carries metadata. In a block export it is the
        // partitions not marked internal, which leaves out the children marked in the loop above.
        with_metadata = !partition.has_parent();
    }
    else
        with_metadata = !state.get_internal();
    // The result is dropped on purpose by the cast: metadata that could not be made does not fail
    // the export.
    if (with_metadata)
        (void)KHD_EXPORT_IMPORT::export_metadata(
            partition, design_export ? KHD_METADATA_STATE::DESIGN : KHD_METADATA_STATE::PARTITION, setting);
    KHD_DATABASE_MODEL_UTILS::include_models_in_state(state, service);
    std::unique_ptr<KDB_MODEL> earlier_traits;
    if (setting.version_compatible)
    {
        // A version-compatible archive gets a newly created traits model in place of the state's
        // own.
        KDB_PATH traits_path = state.get_path();
        traits_path.set_model_name(ATMX_ATOM_TRAITS_MODEL_HANDLER::s_model_type_string);
        KDB_MODEL *traits_model =
            service->create_model(traits_path, ATMX_ATOM_TRAITS_MODEL_HANDLER::s_model_type_string);
        MSG_ASSERT("KHD", traits_model != nullptr);
        traits_model->get_header().set_trait(KHD_TRAITS_MODEL_TRAIT);
        // The state's own traits model is taken out before the new one goes in, as both have the
        // same name. It is held here, null if there was none, until the archive is written.
        earlier_traits = state.remove_model(traits_model->get_name());
        state.put_model(traits_model);
    }
    // Vendor, library, name and version come from the vlnv asked for, and the iteration becomes 1;
    // the rest, such as the snapshot, stays that of the loaded state. A state at iteration 4 is
    // thus written as iteration 1.
    KDB_PATH target = state.get_path();
    target.set_vlnv(vlnv);
    target.set_iteration("1");
    target.set_model_name("");
    std::error_code ec;
    const std::string folder = fio_simplified_path(fs::absolute(export_dir, ec)).string();
    ok = ok && state.export_models(service, target, folder, setting.version_compatible);
    // There is no return here on purpose: the generated metadata and traits models must still
    // leave the loaded state.
    if (!ok)
    {
        // Kept for the caller, which posts the error once the staging folder is dealt with;
        // nothing is posted here.
        write_failure = state.get_write_failure();
        khd_print_debug(MSG_D_LEVEL_2, "Export of %s failed: %s", target.to_string().c_str(),
                        write_failure.text().c_str());
    }
    // The metadata was generated for the archive only, so it is taken out whether or not the write
    // succeeded.
    if (with_metadata && !state.remove_model(KHD_METADATA_STATE::MODEL_NAME))
        khd_print_debug(MSG_D_LEVEL_2, "Failed to delete the generated KDB metadata model.");
    if (setting.version_compatible)
    {
        // The loaded state gets its own traits model (or none) back.
        state.remove_model(ATMX_ATOM_TRAITS_MODEL_HANDLER::s_model_type_string);
        // release hands the model over to the state, which holds it again from here on.
        if (earlier_traits)
            state.put_model(earlier_traits.release());
    }
    // Only a file that was written is listed.
    if (ok)
        written_files.emplace_back(exported_file(export_dir, target));
    // The viewer files are extras: they are left out of version-compatible exports, and a failure
    // to write them is only logged, so the partition still counts as exported.
    if (ok && !setting.skip_nlens_files && !setting.version_compatible && cfg_is_on("new_khd_netlist_for_nlens", true))
    {
        if (!export_nlens_files(*service, export_dir, partition, vlnv, written_files))
            khd_print_debug(MSG_D_LEVEL_2, "Failed to export files for Netlist Lens for %s.",
                            target.get(KDB_PATH::NAME).c_str());
    }
    // Posted by each level of the recursion for its own partition, so children are reported before
    // their parent.
    if (ok && setting.report_exported_partitions)
        khd_post_and_delete(new_IKHD_INCLUDED_PARTITION_IN_EXPORT_BLOCK(partition.get_vlnv().get_name()));
    return ok;
}
