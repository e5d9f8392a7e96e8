// Corrections of an imported partition after it is loaded: the project's
// entity-rebinding and partition assignments applied to its stored names and
// to its netlist-viewer names; and the facade's import entry.
#include <algorithm>
#include <cctype>
#include <list>
#include <memory>
#include <string>

#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_export_import.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_utils_sys.h"
#include "modelstore/modelstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"
#include "synthnetlist/synthnetlist.h"

namespace
{
// Applies the project's entity-rebinding and partition assignments to a partition that is already
// in the database. The entry point turns the partition's instance into a path prefix, and the
// recursive worker loads the block's stored names, edits them, writes them back if they changed
// and then descends into the child blocks with a longer prefix. Assignment targets are full
// instance paths, so at each level they are cut down to the part below the prefix before the
// lookup. The netlist-viewer names are a separate stored copy, edited and saved on their own.
constexpr int KHD_ECO_PARTITION_VARIABLE = 1810;
constexpr int KHD_ECO_ENTITY_REBINDING_VARIABLE = 1814;
constexpr int KHD_ECO_PR_PARTITION_VARIABLE = 1821;
constexpr int KHD_ECO_ROOT_REUSE_VARIABLE = 1822;

// The target below the root path, or none when it lies outside it.
std::optional<std::string> relative_target(const std::string &target, const std::string &root_hpath)
{
    // With no root, the target is taken as relative already. The archive import relies on this
    // when it rebinds a block's own names with an empty root.
    if (root_hpath.empty())
        return target;
    // A plain text prefix test, so a root must end in "|" to stop at a whole instance name. With
    // root "top|u1|", target "top|u1|c" gives "c", while "top|u2|c" and "top|u1" give none.
    if (target.compare(0, root_hpath.size(), root_hpath) != 0)
        return std::nullopt;
    return target.substr(root_hpath.size());
}

// A stored value usable as a block name (the partition-name pattern),
// checked without posting.
bool is_block_name(const std::string &name)
{
    // The cast matters: isalpha and isalnum are undefined for negative values, which a plain char
    // can hold for non-ASCII bytes. "core_1" passes; "1core", "a/b" and an empty name do not.
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Returns a copy, so a name read before a rebind still holds the old entity afterwards. An
// instance without a source component gives an empty string.
std::string entity_of(const HDB_INSTANCE_NAME &instance)
{
    const HDB_SOURCE_COMPONENT *component = instance.get_source_component();
    return component != nullptr ? component->get_name() : std::string();
}
} // namespace

void dump_hdb_entity_names(const HDB_NAMESPACE &name_space, const std::string &label)
{
    if (!cfg_is_on("new_entity_rebind_hdb_dump", false) || name_space.get_root() == nullptr)
        return;
    khd_print_debug(MSG_D_LEVEL_2, "HDB names (%s)", label.c_str());
    for (const HDB_INSTANCE_NAME *name : name_space.get_root()->get_descendants())
        khd_print_debug(MSG_D_LEVEL_2, "- %s \t Entity = %s", name->get_short_hpath().c_str(),
                        entity_of(*name).c_str());
}

// Rebinds every instance that an assignment names within this block and tells whether there was
// one. Targets outside the root or absent from the names are passed over without a message, since
// the same project-wide list is tried on each block. The caller writes the names back; nothing is
// saved here.
bool perform_entity_rebinding_eco_on_hdb(HDB_NAMESPACE &name_space, const std::string &root_hpath,
                                         const ACF_ASSIGNMENT_COLL &rebinds, bool report)
{
    bool result = false;
    for (const ACF_ASSIGNMENT *assignment : rebinds)
    {
        const std::optional<std::string> relative = relative_target(assignment->get_target(), root_hpath);
        if (!relative)
            continue;
        khd_print_debug(MSG_D_LEVEL_2, "... perform_entity_rebinding_eco_on_hdb looking for relative name %s root_hpath(%s)",
                        relative->c_str(), root_hpath.c_str());
        HDB_INSTANCE_NAME *instance =
            name_space.get_root() != nullptr ? name_space.get_root()->find_in_descendants(*relative) : nullptr;
        if (instance == nullptr)
            continue;
        khd_print_debug(MSG_D_LEVEL_2, "... Found name to ENTITY_REBIND\n");
        const std::string old_entity = entity_of(*instance);
        const std::string &new_entity = assignment->get_value();
        // The switch picks between a call that is given the instance and one that is given only
        // its component. The second changes the component itself, hence the const_cast on the
        // pointer that the instance hands out as const.
        if (cfg_is_on("new_entity_rebind_uniquify", true))
            name_space.uniquify_source_component(instance, new_entity);
        else
            name_space.rename_source_component(const_cast<HDB_SOURCE_COMPONENT *>(instance->get_source_component()),
                                               new_entity);
        // The netlist-viewer pass sends false here, so a rebind already reported for the block's
        // own names is not posted twice.
        if (report)
            khd_post_and_delete(
                new_IKHD_REBINDING_ENTITY_IN_PARTITION(assignment->get_target(), old_entity, new_entity));
        // Set for every instance found, even when the new entity equals the old one, so such a
        // match also makes the caller write.
        result = true;
    }
    return result;
}

// Gives a partition inside this block the name that the project assigns to it. It works on the
// same prefix-relative lookup as the rebinding, but only counts a value that really differs as a
// change.
bool perform_partition_rename_eco_on_hdb(const std::string &root_hpath, HDB_NAMESPACE &name_space,
                                         const ACF_ASSIGNMENT_COLL &renames)
{
    bool result = false;
    for (const ACF_ASSIGNMENT *assignment : renames)
    {
        const std::optional<std::string> relative = relative_target(assignment->get_target(), root_hpath);
        if (!relative)
            continue;
        khd_print_debug(MSG_D_LEVEL_2, "Before... perform rename on looking for relative name:(%s) root_hpath:(%s)\n",
                        relative->c_str(), root_hpath.c_str());
        HDB_INSTANCE_NAME *instance =
            name_space.get_root() != nullptr ? name_space.get_root()->find_in_descendants(*relative) : nullptr;
        if (instance == nullptr)
            continue;
        const HDB_OPTION *option = instance->find_single_option(KHD_ECO_PARTITION_VARIABLE);
        // The instance must already be a partition in the stored names, and must also carry at
        // least one of the other two options. An assignment alone never turns a plain instance
        // into a partition here.
        if (option == nullptr || (instance->find_single_option(KHD_ECO_PR_PARTITION_VARIABLE) == nullptr &&
                                  instance->find_single_option(KHD_ECO_ROOT_REUSE_VARIABLE) == nullptr))
            continue;
        // Copied before the option is removed, because the message below still needs the old name.
        const std::string old_value = option->get_string_value();
        const std::string &new_value = assignment->get_value();
        if (old_value == new_value)
            continue;
        // Removing and setting again, rather than changing the value in place, also records the
        // settings file as the origin of the new option.
        instance->remove_option(KHD_ECO_PARTITION_VARIABLE);
        instance->set_string_option(KHD_ECO_PARTITION_VARIABLE, new_value, HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
        khd_post_and_delete(new_IKHD_RENAME_IMPORTED_PARTITION(old_value, new_value));
        result = true;
    }
    return result;
}

// Runs the rebinding on the viewer's copy of the names, which belongs to the "partitioned"
// snapshot whatever snapshot the caller works on. A block without that data returns false, which
// is no error. The copy is saved here, and only if an instance was rebound.
bool perform_entity_rebind_eco_on_nlens_things(KDB_SERVICE &service, const KDB_PATH &partition_path,
                                               const std::string &short_hpath, const ACF_ASSIGNMENT_COLL &rebinds)
{
    khd_print_debug(MSG_D_LEVEL_2, "perform_entity_rebind_eco_on_nlens_things() on partition (VLNV=%s) hpath=%s",
                    partition_path.to_string().c_str(), short_hpath.c_str());
    KDB_PATH path = partition_path;
    path.set_snapshot("partitioned");
    path.set_iteration("");
    path.set_model_name("");
    CDB_SGATE_RECONSTRUCT::DB db = CDB_SGATE_RECONSTRUCT::load_elab_db(service, path);
    if (db.entry == nullptr)
        return false;
    MSG_ASSERT("KHD", db.hdb_info != nullptr);
    std::unique_ptr<HDB_MODEL_LINKER> linker(hdb_create_model_linker());
    HDB_MODEL *names = CDB_SGATE_RECONSTRUCT::link_elab_dbs(linker.get(), db);
    if (names == nullptr || names->get_namespace() == nullptr)
    {
        // Stored content that does not read is the database's fault.
        khd_print_debug(MSG_D_LEVEL_2, "The netlist-viewer names of %s cannot be read.",
                        partition_path.to_string().c_str());
        return false;
    }
    HDB_NAMESPACE &name_space = *names->get_namespace();
    dump_hdb_entity_names(name_space, "BEFORE Entity_rebind NLENS");
    const bool changed = perform_entity_rebinding_eco_on_hdb(name_space, short_hpath, rebinds, false);
    dump_hdb_entity_names(name_space, "AFTER Entity_rebind NLENS");
    if (changed)
        CDB_SGATE_RECONSTRUCT::save_elab_hdb(service, db);
    return changed;
}

// The caller owns the returned model and must delete it; the worker below holds it in a
// unique_ptr.
HDB_MODEL *KHD_DATABASE_UTILS::get_hdb_model_from_kdb(const KDB_SERVICE &service, const KDB_PATH &path)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::get_hdb_model_from_kdb", "Databases");
    KDB_PATH names_path = service.complete_path(path, 5);
    names_path.set_model_name("names");
    KDB_MODEL *model = service.read_model(names_path);
    HDB_MODEL *hdb_model = kdb_model_cast_to<HDB_MODEL>(model);
    if (hdb_model == nullptr)
    {
        // Freed before the assertion, so that a model of the wrong type is not leaked when the
        // assertion fails. Deleting null, when nothing was read, does nothing.
        delete model;
        MSG_ASSERT("KHD", hdb_model);
    }
    return hdb_model;
}

// Handles one block and then its children, and returns true if this block or one below it changed.
// The prefix must be empty or end in "|". A block with no imported snapshot is left alone and its
// children are not visited.
bool KHD_DATABASE_UTILS::IMPL::perform_eco_on_imported_partition(const KDB_PATH &partition_path,
                                                                 const std::string &short_hpath)
{
    GEN_PROFILER profile("KHD", "perform_eco_on_imported_partition", "Databases");
    if (!cfg_is_on("new_entity_rebind", true))
        return false;
    const ACF_ASSIGNMENT_COLL rebinds =
        KHD_UTILS::get_acf_instance_assignments(static_cast<ACF_VARIABLE_TYPE_ENUM>(KHD_ECO_ENTITY_REBINDING_VARIABLE));
    const ACF_ASSIGNMENT_COLL renames =
        KHD_UTILS::get_acf_instance_assignments(static_cast<ACF_VARIABLE_TYPE_ENUM>(KHD_ECO_PARTITION_VARIABLE));
    // Without either kind of assignment there is nothing to apply at any level, so the names are
    // not even loaded.
    if (rebinds.empty() && renames.empty())
        return false;
    bool changed = false;
    const std::optional<KHD_SNAPSHOT> snapshot =
        get_imported_snapshot(partition_path, KHD_SNAPSHOT(KHD_SNAPSHOT::SOURCE), true);
    khd_print_debug(MSG_D_LEVEL_2, "perform_eco_on_imported_partition on vlnv:%s hpath:%s",
                    partition_path.to_string().c_str(), short_hpath.c_str());
    if (snapshot)
    {
        KDB_PATH path = partition_path;
        path.set_snapshot(snapshot->c_str());
        path.set_iteration("");
        std::unique_ptr<HDB_MODEL> model(get_hdb_model_from_kdb(*m_kdb_service, path));
        HDB_NAMESPACE &name_space = *model->get_namespace();
        if (!rebinds.empty())
        {
            changed = perform_entity_rebinding_eco_on_hdb(name_space, short_hpath, rebinds, true);
            // The result of this pass is dropped on purpose: the viewer's names are saved inside
            // it, and a change there gives no reason to rewrite the block's own names.
            if (cfg_is_on("new_entity_rebind_for_nlens", true))
            {
                khd_print_debug(MSG_D_LEVEL_2,
                                "KHD_UTIL::perform_entity_rebind_eco() checking if ENTITY_REBIND needs to be performed "
                                "on this partition (%s)...",
                                short_hpath.c_str());
                (void)perform_entity_rebind_eco_on_nlens_things(*m_kdb_service, partition_path, short_hpath, rebinds);
            }
        }
        if (!renames.empty() && perform_partition_rename_eco_on_hdb(short_hpath, name_space, renames))
            changed = true;
        // Written before the children are visited, so the flag still speaks for this block alone.
        // A change in a child sets it later, for the return value, without rewriting the parent.
        if (changed)
        {
            khd_print_debug(MSG_D_LEVEL_2, "... Writing out modified HDB for partition %s VLNV %s",
                            short_hpath.c_str(), partition_path.to_string().c_str());
            // Built by the same steps as in get_hdb_model_from_kdb, so the names go back to where
            // they were read.
            KDB_PATH names_path = m_kdb_service->complete_path(path, 5);
            names_path.set_model_name("names");
            if (!m_kdb_service->write_model(*model, names_path))
                khd_print_debug(MSG_D_LEVEL_2, "... Writing out modified HDB for partition %s failed",
                                short_hpath.c_str());
        }
        for (const HDB_ASSIGNMENT *assignment : KHD_UTILS::get_partition_option_assignments(*model))
        {
            // The option holds the child's block name; the assignment names
            // the child's instance.
            const HDB_INSTANCE_NAME *child = name_space.find_instance(assignment->get_target());
            // The option is looked at first because the import stores the child's new unique name
            // there; the assignment's own value serves only when the instance or its option is
            // absent.
            const HDB_OPTION *option =
                child != nullptr ? child->find_single_option(KHD_ECO_PARTITION_VARIABLE) : nullptr;
            const std::string value = option != nullptr ? option->get_string_value() : assignment->get_value_str();
            // A block that names itself as its child would otherwise be entered again with the
            // same path.
            if (value == partition_path.get(KDB_PATH::NAME))
                continue;
            // A stored block name becomes a path component: a name that is no
            // partition name is not followed.
            if (!is_block_name(value))
                continue;
            // The child shares the parent's path except for the name. Its prefix grows by its
            // instance: "top|" with target "u1" becomes "top|u1|", so an assignment to
            // "top|u1|leaf" is looked up as "leaf" in the child.
            KDB_PATH child_path = partition_path;
            child_path.set(KDB_PATH::NAME, value);
            if (perform_eco_on_imported_partition(child_path, short_hpath + assignment->get_target() + "|"))
                changed = true;
        }
    }
    khd_print_debug(MSG_D_LEVEL_2, "IMPORT_IP: perform_eco_on_imported_partition did something to %s? %d",
                    partition_path.to_string().c_str(), changed ? 1 : 0);
    return changed;
}

// Supplies the closing "|" that the prefix test depends on. With "top|u1" as the root, the target
// "top|u10|x" would wrongly match and leave "0|x"; with "top|u1|" it is rejected. An empty path
// stays empty, so targets are then used whole.
bool KHD_DATABASE_UTILS::perform_eco_on_imported_partition(const KHD_PARTITION &partition)
{
    const KDB_PATH path(partition.get_vlnv());
    const HDB_INSTANCE_NAME *instance = partition.get_instance_name();
    std::string short_hpath = instance != nullptr ? instance->get_short_hpath() : std::string();
    // Paths below it are matched relative to it, as the children's are.
    if (!short_hpath.empty() && short_hpath.back() != '|')
        short_hpath += '|';
    return m_impl->perform_eco_on_imported_partition(path, short_hpath);
}

// Hands the facade's own database service to the import. Imported blocks are appended to the
// caller's list; if the import returns false, the list is cut back to its earlier length.
bool KHD_DATABASE_UTILS::import_ip(const std::string &archive_file, const std::string &target_path,
                                   std::list<KDB_PATH> &imported_paths, bool keep, bool from_assignment)
{
    MSG_ASSERT("KHD", m_impl->m_kdb_service != nullptr);
    return KHD_EXPORT_IMPORT::import_ip(m_impl->m_kdb_service, archive_file, target_path, imported_paths, keep,
                                        from_assignment);
}
