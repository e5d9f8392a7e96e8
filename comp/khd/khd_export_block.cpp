// Export of one named partition of a loaded design, with the partitions
// below it, as partition database files: the checks and clean-ups before it,
// the SDC files that travel with it, and the hand-over to the IP export.
#include <algorithm>
#include <deque>
#include <list>
#include <string>
#include <unordered_set>
#include <vector>

#include "flownames/flownames.h"
#include "instancetree/instancetree.h"
#include "khd_check_design_sys.h"
#include "khd_check_pr_rules_sys.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_export_import.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_sdc_dir_model_utils_sys.h"
#include "khd_state_sys.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "sourcemodels/sourcemodels.h"
#include "switchreader/switchreader.h"
#include "synthnetlist/synthnetlist.h"

namespace
{
// This option is read from the root name of the flat state's HDB. When it holds the value below,
// the two warnings about exporting the root partition are skipped.
constexpr int KHD_EXPORT_FLOW_VARIABLE = 178;
constexpr int KHD_EXPORT_FLOW_REUSE_VALUE = 5;
// The post-synthesis and post-fit export-partition assignments.
constexpr int KHD_EXPORT_POST_SYN_VARIABLE = 182;
constexpr int KHD_EXPORT_POST_FIT_VARIABLE = 183;
// Driving atoms of this type and of the next one are passed over when the partition's own global
// signals are collected.
constexpr int KHD_BLACKBOX_ATOM_TYPE = 2;
constexpr int KHD_BOUNDARY_PORT_ATOM_TYPE = 221;
// The SIN cache models a block export carries.
constexpr int KHD_SIN_MODEL_TRAIT = 2;

// The result of get_state is dereferenced without a test, so the partition must have an
// unspecified state. Every read or write of the SDC-preserved mark in this file goes through here.
KDB_BASIC_STATE &export_state(KHD_PARTITION &partition)
{
    return basic_state(*partition.get_state(KHD_PARTITION::s_unspecified));
}

// SDC files are compared by plain string equality, so both sides must pass through this function
// first; a relative and an absolute spelling of one file would otherwise count as two files.
std::string absolute_fullpath(const std::string &path)
{
    FIO_PATH p(path);
    p.become_absolute("");
    return p.fullpath();
}

// The post-synthesis and post-fit export assignments do not travel.
void remove_export_partition_assignments(KHD_PARTITION &partition)
{
    // The manager is only tested, not used. The test stands before the HDB check, so a missing
    // manager is reported even for a partition without an HDB.
    if (ACF_MANAGER::get_acf_manager() == nullptr)
        MSG_INTERNAL_ERROR::report("acf_mgr != 0", "KHD", __FILE__, __LINE__);
    if (!partition.has_hdb())
        return;
    HDB_NAMESPACE &name_space = partition.get_hdb();
    // The names are gathered before anything is removed, so no option is changed while the tree is
    // being walked. Without a root name the list stays empty and only the name space's own options
    // are cleared below.
    std::vector<HDB_INSTANCE_NAME *> names;
    if (name_space.get_root() != nullptr)
    {
        names.push_back(name_space.get_root());
        for (HDB_INSTANCE_NAME *name : name_space.get_root()->get_descendants())
            names.push_back(name);
    }
    for (HDB_INSTANCE_NAME *name : names)
    {
        // The loop body is empty on purpose: remove_option is repeated until it answers false, so
        // a variable assigned several times on one name is cleared completely.
        for (int variable : {KHD_EXPORT_POST_SYN_VARIABLE, KHD_EXPORT_POST_FIT_VARIABLE})
            while (name->remove_option(variable))
                ;
    }
    // The name space carries options of its own, apart from those on its names, so the same
    // removal is repeated on it.
    for (int variable : {KHD_EXPORT_POST_SYN_VARIABLE, KHD_EXPORT_POST_FIT_VARIABLE})
        while (name_space.remove_option(variable))
            ;
}

// The clean-up of the SDC-preserved marks and of the hide flag, however the
// export ends.
struct KHD_EXPORT_BLOCK_MARKS
{
    // Holds just the partitions whose mark this export switched on; one that was marked beforehand
    // is absent and so keeps its mark. The pointers are not owned, and the partitions must outlive
    // this object.
    std::vector<KHD_PARTITION *> marked;
    ~KHD_EXPORT_BLOCK_MARKS()
    {
        for (KHD_PARTITION *partition : marked)
            export_state(*partition).set_sdc_preserved(false);
        // The flag is static, so a value left over from this export would also act on whatever
        // reads it next.
        KHD_SDC_DATABASE_MODEL::s_hide_files_for_exporting = false;
    }
};
} // namespace

// Every global signal the partition drives that is used only inside it or
// the partitions below it, by the short path of the driving terminal.
std::vector<std::string> get_partition_owned_global_signals(KHD_PARTITION &partition)
{
    std::vector<std::string> signals;
    // Without a netlist there are no drivers to look at, and the empty answer means that the
    // caller posts no warning.
    if (!partition.has_netlist())
        return signals;
    // Whether a load lies inside is decided by its atom's parent netlist. Collecting the netlists
    // of the whole tree first turns that into one set lookup per load.
    std::unordered_set<const CDB_ATOM_NETLIST *> netlists;
    for (KHD_PARTITION &below : partition.tree())
    {
        if (below.has_netlist())
            netlists.insert(&below.get_netlist());
    }
    for (CDB_ATOM_NODE *node : partition.get_netlist().raw_nodes())
    {
        if (node->get_atom_type() == KHD_BLACKBOX_ATOM_TYPE || node->get_atom_type() == KHD_BOUNDARY_PORT_ATOM_TYPE)
            continue;
        for (CDB_ATOM_OTERM *oterm : node->oterms())
        {
            // Only the first load is asked whether it is global, and that answer stands for the
            // whole signal. An output without loads is skipped, which also keeps the all_of below
            // from accepting an empty fanout.
            const CDB_ATOM_ITERM *first = oterm->get_first_fanout(CDB_TRAVERSE::FLATTEN);
            if (first == nullptr || !first->is_global())
                continue;
            const std::vector<CDB_ATOM_ITERM *> fanout = oterm->fanout(CDB_TRAVERSE::FLATTEN);
            // One load elsewhere is enough to drop the signal: with two loads in the partition and
            // a third in its parent's netlist, inside is false and nothing is listed.
            const bool inside = std::all_of(fanout.begin(), fanout.end(), [&](const CDB_ATOM_ITERM *iterm) {
                return netlists.count(iterm->get_atom()->get_parent_netlist()) != 0;
            });
            if (!inside)
                continue;
            // An output without an instance name is still reported, by its string path instead of
            // the short one.
            signals.push_back(oterm->get_instance_name() != nullptr ? oterm->get_instance_name()->get_short_hpath()
                                                                    : oterm->get_string_hpath());
        }
    }
    return signals;
}

// Marks the partition and every partition below it (breadth first) as
// SDC-preserved; answers those it marked, not those already marked.
std::vector<KHD_PARTITION *> mark_sub_tree_sdc_preserved(KHD_PARTITION &partition)
{
    std::vector<KHD_PARTITION *> marked;
    std::deque<KHD_PARTITION *> queue{&partition};
    while (!queue.empty())
    {
        KHD_PARTITION *current = queue.front();
        queue.pop_front();
        KDB_BASIC_STATE &state = export_state(*current);
        // The test keeps marks that were already there out of the answer. If A is marked
        // beforehand and its child B is not, the answer holds only B, and the clean-up later
        // leaves A marked.
        if (!state.get_sdc_preserved())
        {
            state.set_sdc_preserved(true);
            marked.push_back(current);
        }
        // Children are queued even when the current partition was already marked, because a mark
        // on a parent says nothing about the partitions below it.
        for (KHD_PARTITION &child : current->children())
            queue.push_back(&child);
    }
    return marked;
}

// The project's SDC files that stay behind: global ones and those of IP.
void report_ignored_sdc_files(KHD_PARTITION &partition, bool exclude_pr)
{
    // The same selection that the export uses, with the same exclude_pr, is taken here as absolute
    // paths, so the loop below can tell which project files travel.
    std::unordered_set<std::string> exported;
    for (const auto &[file, entity] : KHD_SDC_DIR_MODEL_UTILS::get_list_of_sdc_files_to_export(partition, exclude_pr))
        exported.insert(absolute_fullpath(file));
    KHD_DESIGN &design = KHD_ROOT::get().get_design("");
    const std::optional<std::vector<KHD_SDC_FILE_INTERFACE>> files =
        KHD_SDC_DIR_MODEL_UTILS::get_sdc_files_in_design(&design.get_flat_state().get_hdb(), false, false);
    // A missing list is an internal error, unlike an empty one, which passes through the loop and
    // ends in the quiet return below.
    if (!files)
        MSG_INTERNAL_ERROR::report("Failed to retrieve the list of SDC files in the design.", "KHD", __FILE__,
                                   __LINE__);
    std::vector<const HDB_SOURCE_FILE *> global_files;
    std::vector<const HDB_SOURCE_FILE *> ip_files;
    for (const KHD_SDC_FILE_INTERFACE &file : *files)
    {
        const HDB_SOURCE_FILE *source_file = file.src_file;
        if (source_file == nullptr)
            MSG_INTERNAL_ERROR::report("source_file", "KHD", __FILE__, __LINE__);
        const std::string full = absolute_fullpath(source_file->get_fullpath());
        if (exported.count(full) != 0)
        {
            khd_print_debug(MSG_D_LEVEL_2, "Skipping addition of SDC file \"%s\" to the list of ignored SDC files.",
                            full.c_str());
            continue;
        }
        khd_print_debug(MSG_D_LEVEL_2, "Adding SDC file \"%s\" to the list of ignored SDC files.", full.c_str());
        // The library name is tested before the entity, so a file that has both counts as an IP
        // file. A file with an entity but no library falls in neither group and appears only in
        // the debug output.
        if (!source_file->get_library_name().empty())
        {
            khd_print_debug(MSG_D_LEVEL_2, "Adding SDC file \"%s\" to the list of ignored IP SDC files.",
                            full.c_str());
            ip_files.push_back(source_file);
        }
        else if (source_file->has_entity())
            khd_print_debug(MSG_D_LEVEL_2, "SDC file \"%s\" is not an IP SDC file or a global SDC file.",
                            full.c_str());
        else
        {
            khd_print_debug(MSG_D_LEVEL_2, "Adding SDC file \"%s\" to the list of ignored global SDC files.",
                            full.c_str());
            global_files.push_back(source_file);
        }
    }
    // Leaving before the head message is made avoids posting a heading with nothing under it.
    if (global_files.empty() && ip_files.empty())
        return;
    MSG_I *head = new_IKHD_EXPORT_PARTITION_IGNORED_SDC();
    for (const HDB_SOURCE_FILE *file : global_files)
        head->add_msg(new_IKHD_EXPORT_PARTITION_IGNORED_GLOBAL_SDC(absolute_fullpath(file->get_fullpath())));
    // IP files are shown by file name and library name, whereas the global files above are shown
    // by their absolute path.
    for (const HDB_SOURCE_FILE *file : ip_files)
        head->add_msg(
            new_IKHD_EXPORT_PARTITION_IGNORED_IP_SDC(FIO_PATH(file->get_fullpath()).filename(), file->get_library_name()));
    khd_post_and_delete(head);
}

// Fetches the partition's SIN cache models into its state so that they are
// exported with it. False without an "hsd" handler (nothing posted), or when
// one of them cannot be read.
bool include_sin_models_in_state(KDB_SERVICE &service, KDB_BASIC_STATE &state)
{
    // The answer false makes export_block give up, so a missing handler stops the export and does
    // not merely leave the models out.
    if (!service.model_type_has_registered_handler(CDB_SIN_CACHE_KDB_MODEL::s_model_type_string))
        return false;
    for (const KDB_MODEL_HEADER &header : service.list_model_headers(state.get_path()))
    {
        // Both the type and the trait must match. A state with no such header runs through the
        // loop and answers true, since having nothing to include is no failure.
        if (header.get_type() != CDB_SIN_CACHE_KDB_MODEL::s_model_type_string || header.get_trait() != KHD_SIN_MODEL_TRAIT)
            continue;
        khd_print_debug(MSG_D_LEVEL_2, "Include SIN model in KDB_STATE: %s", header.get_path().to_string().c_str());
        // The call is made for its effect, which is to bring the model into the state; the
        // returned pointer serves only to verify that the right type arrived.
        const KDB_MODEL *model = state.get_model(header.get_path().get_model_name(), false);
        if (model == nullptr || model->get_type() != CDB_SIN_CACHE_KDB_MODEL::s_model_type_string)
        {
            khd_print_debug(MSG_D_LEVEL_2, "SIN model not loaded?");
            return false;
        }
    }
    return true;
}

// A failed check clears result but does not return, so one call can post several messages. Only a
// hidden partition or a missing snapshot makes the answer false; the other findings are posted and
// the export may go on.
bool prepare_partition_for_block_export(KHD_DESIGN &design, KHD_PARTITION &partition, const std::string &name,
                                        bool exclude_pr)
{
    bool result = true;
    if (partition.is_hidden_partition())
    {
        khd_post_and_delete(new_EKHD_DBH_PART_CANNOT_EXPORT(name));
        result = false;
    }
    KHD_STATE &flat = design.get_flat_state();
    // The value -1 remains when there is no HDB, root name or option. It differs from the reuse
    // value, so the root warnings then apply.
    int export_flow = -1;
    if (flat.has_hdb() && flat.get_hdb().get_root() != nullptr)
    {
        if (const HDB_OPTION *option =
                HDB_OPTION::get_option(flat.get_hdb().get_root(), KHD_EXPORT_FLOW_VARIABLE, true, 4))
            export_flow = static_cast<int>(option->get_enum_value());
    }
    // An emptied partition draws a warning but does not stop the export. Descendants are searched
    // only when the partition has a parent, so for the root only its own state counts.
    if (export_state(partition).get_emptied() ||
        (partition.has_parent() && KHD_DATABASE_UTILS::partition_has_any_empty_descendant(&partition)))
        khd_post_and_delete(new_WKHD_EXPORT_NOT_ALLOWED_EMPTY_MODE(name));

    const KHD_SNAPSHOT current = design.get_db_utils().get_current_snapshot();
    const KHD_SNAPSHOT recorded = design.get_first_snapshot(partition);
    // The design must have reached at least the first snapshot recorded for this partition; equal
    // snapshots pass.
    if (current < recorded)
    {
        MSG_E *msg = new_EKHD_EXPORT_MISSING_SNAPSHOT(recorded.to_string(), name, current.to_string());
        // The message stays an error only when the running program is the export executable.
        // Elsewhere it is lowered to a warning, yet result becomes false in both cases.
        if (FIO_PATH(gen_get_executable_fullpath()).base() != fstr_get_exe_name(FSTR_EXECUTABLE_EXPORT))
        {
            msg->set_type(MSG_POST_TYPE_WARNING);
            msg->set_severity_level(1);
        }
        khd_post_and_delete(msg);
        result = false;
    }

    // None of these root messages changes result. In a design with a PR or COTS partition, the
    // warning appears only when PR sub-blocks are not excluded; a design with neither gets the
    // other warning.
    if (!partition.has_parent() && export_flow != KHD_EXPORT_FLOW_REUSE_VALUE)
    {
        if (KHD_DESIGN_UTILS::has_pr_partition(design) || KHD_DESIGN_UTILS::has_cots_partition(design))
        {
            if (!exclude_pr)
                khd_post_and_delete(new_WKHD_EXPORT_ROOT_WITHOUT_EXCLUDE_SUBBLOCKS());
        }
        else
        {
            MSG_W *msg = new_WKHD_EXPORT_ROOT_WITH_NO_PR_BLOCK();
            // The level is changed only for a design past the synthesized snapshot; at or before
            // it the message keeps its default level.
            if (current > KHD_SNAPSHOT(KHD_SNAPSHOT::SYNTHESIZED))
                msg->set_severity_level(1);
            khd_post_and_delete(msg);
        }
    }

    (void)KHD_CHECK_DESIGN::check_assignment_legality(design, true);
    // This comes after the legality check, which therefore still finds the export assignments in
    // place.
    remove_export_partition_assignments(partition);

    if (partition.has_parent())
    {
        // A root-recompilable partition gets a warning in place of the boundary clock check. The
        // search for owned global signals follows for both kinds.
        if (!partition.is_root_recompilable_partition())
            KHD_CHECK_DESIGN::check_partition_boundary_clocks_constrained(partition);
        else
            khd_post_and_delete(new_WKHD_EXPORT_ROOT_IN_PR_AND_COTS_REUSE_FLOWS(name));
        const std::vector<std::string> signals = get_partition_owned_global_signals(partition);
        if (!signals.empty())
        {
            MSG_W *msg = new_WKHD_EXPORT_PARTITION_OWNS_GLOBAL_SIGNALS();
            for (const std::string &signal : signals)
                msg->add_msg(new_IKHD_EXPORT_PARTITION_OWNS_GLOBAL_SIGNALS_INAME_LIST(signal));
            khd_post_and_delete(msg);
        }
    }
    return result;
}

// The partition is found and checked, then marked for SDC, its SIN models are fetched, and
// export_ip writes the files. The marks and the hide flag must be set before that last call and
// stay set until it returns.
bool KHD_EXPORT_IMPORT::export_block(KHD_DESIGN &design, const std::string &export_dir,
                                     std::list<FIO_PATH> &written_files, const std::string &partition_name,
                                     const KDB_VLNV &vlnv, const KHD_EXPORT_BLOCK_SETTING &setting)
{
    KHD_PARTITION *partition = nullptr;
    for (KHD_PARTITION &candidate : design.get_partitions())
    {
        // The name must match exactly, and the first partition that matches is taken.
        if (candidate.get_vlnv().get_name() == partition_name)
        {
            partition = &candidate;
            break;
        }
    }
    if (partition == nullptr)
    {
        khd_post_and_delete(new_EKHD_DATABASES_MISSING_FROM_FILE_SYSTEM(partition_name));
        return false;
    }
    // The root partition cannot be exported in version-compatible form; this is refused before any
    // check or clean-up touches the design.
    if (!partition->has_parent() && setting.version_compatible)
    {
        khd_post_and_delete(new_EKHD_ROOT_BAK_EXPORT_DISABLED());
        return false;
    }
    // The setting is phrased negatively, so it is turned round once here:
    // disable_pr_subblock_exclusion set to true gives exclude_pr false.
    const bool exclude_pr = !setting.disable_pr_subblock_exclusion;
    if (!exclude_pr)
        khd_print_debug(MSG_D_LEVEL_2, "Excluding PR subblocks is disabled");

    // Declared before the first step that can fail, so its destructor runs on every return from
    // here on, including the one after export_ip.
    KHD_EXPORT_BLOCK_MARKS marks;
    bool ok = prepare_partition_for_block_export(design, *partition, partition_name, exclude_pr);
    bool include_sin = false;
    if (ok)
    {
        if (setting.include_entity_sdc)
        {
            std::vector<std::string> files;
            for (const auto &[file, entity] :
                 KHD_SDC_DIR_MODEL_UTILS::get_list_of_sdc_files_to_export(*partition, exclude_pr))
                files.push_back(file);
            if (!files.empty())
            {
                std::sort(files.begin(), files.end());
                // The source list pairs files with entities, so a path can occur more than once.
                // unique drops only neighbouring repeats, hence the sort: b, a, b becomes a, b, b
                // and then a, b.
                files.erase(std::unique(files.begin(), files.end()), files.end());
                MSG_I *msg = new_IKHD_EXPORTING_PARTITION_WITH_PRESERVED_ENTITY_SDC_INFO(partition_name);
                for (const std::string &file : files)
                    msg->add_msg(new_IKHD_EXPORTING_ENTITY_SDC_INFO(file));
                khd_post_and_delete(msg);
            }
            // The answer goes straight into the guard, which takes these marks off again when the
            // function returns.
            marks.marked = mark_sub_tree_sdc_preserved(*partition);
            report_ignored_sdc_files(*partition, exclude_pr);
        }
        include_sin = cfg_is_on("dsgn_export_include_sin_cache_models", true);
    }
    if (ok && include_sin)
        ok = include_sin_models_in_state(design.get_kdb_service(), export_state(*partition));
    // Without entity SDC the files are hidden from the export. The flag is set even when ok is
    // false, which does no lasting harm because marks clears it on return.
    KHD_SDC_DATABASE_MODEL::s_hide_files_for_exporting = !setting.include_entity_sdc;
    // The caller's setting is const, so the positive form of the PR choice is handed to export_ip
    // in a copy.
    KHD_EXPORT_BLOCK_SETTING copy = setting;
    copy.exclude_pr_subblocks = exclude_pr;
    if (!ok)
        return false;
    return design.get_db_utils().export_ip(export_dir, *partition, vlnv, written_files, copy, false);
}
