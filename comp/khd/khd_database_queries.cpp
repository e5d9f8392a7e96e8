// The smaller members of the database facade: partition queries, completion
// marks, and the maintenance steps run around a stage (hard routing marks,
// name-space relinking, the stage setup script).
#include <memory>
#include <set>
#include <string>

#include <tcl.h>

#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_details_sys.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "pathkit/pathkit.h"
#include "routenets/routenets.h"
#include "scriptbind/scriptbind.h"

namespace
{
constexpr int KDB_FILE_PARTITION_OPTION = 1813; // KDB_FILE_PARTITION

KDB_BASIC_STATE &basic_state(const KHD_STATE &state)
{
    // The downcast is unchecked, so every state that reaches it must really hold a KDB_BASIC_STATE
    // and must not be null. The reference is mutable even though the KHD_STATE is const, which is
    // how the setters below can write through it.
    return static_cast<KDB_BASIC_STATE &>(*state.get_kdb_state());
}

const KDB_BASIC_STATE &basic_state(const KHD_PARTITION &partition)
{
    return basic_state(*partition.get_state(KHD_PARTITION::s_unspecified));
}

// A script name part may only name a file in the project folder itself.
bool is_plain_file_name_part(const std::string &text)
{
    // A single dot passes, so "top.v2" is accepted, while "a..b" is refused even though it holds
    // no separator. Empty text is refused too.
    return !text.empty() && text.find('/') == std::string::npos && text.find('\\') == std::string::npos &&
           text.find("..") == std::string::npos;
}
} // namespace

// Collects the CRF routing nodes of each partition whose routing is read-only into the flat chip
// database's set of hard nodes. Partitions with writable routing are left out.
void KHD_DATABASE_UTILS::mark_hard_routing_constraints()
{
    // Once per loaded design: an unload clears the mark.
    if (m_impl->m_hard_routing_marked)
        return;
    m_impl->m_hard_routing_marked = true;

    KHD_DESIGN &design = m_impl->m_khd_design;
    // Bound by reference, so the inserts below change the set that the accessor hands out, not a
    // local copy.
    std::set<int32_t> &hard =
        design.get_flat_state().get_chip_db()->get_crf_routing_constraint_nodes_explicitly_marked_as_hard();
    for (KHD_PARTITION &partition : design.get_top_partition().tree())
    {
        if (!partition.has_routing())
            continue;
        CDB_ROUTING_MODEL &routing = partition.get_routing();
        if (!routing.is_read_only())
            continue;
        khd_print_debug(MSG_D_LEVEL_2, "Marking routing %s as hard", partition.get_short_hpath().c_str());
        // Only the CRF network is walked. The target is a set, so a node that occurs in several
        // trees is stored once.
        for (const CDB_ROUTING_MODEL_NETWORK::TREE &tree : routing.get_network(CDB_RE_NETWORK_TYPE_CRF).get_trees())
            hard.insert(tree.begin(), tree.end());
    }
}

// Rebuilds the links between name spaces from nothing: a root partition is tied to the root of the
// flat name space, a child to its instance name inside the name space of the partition that owns
// it.
void KHD_DATABASE_UTILS::relink_names()
{
    HDB_MODEL_LINKER *linker = m_impl->m_model_linker;
    if (linker == nullptr)
        MSG_INTERNAL_ERROR::report("m_model_linker != nullptr", "KHD", __FILE__, __LINE__);
    linker->clear();

    KHD_DESIGN &design = m_impl->m_khd_design;
    for (KHD_PARTITION &partition : design.get_partitions())
    {
        // A partition's netlist inside a parent netlist makes it a child;
        // before synthesis, without a netlist, its place in the tree does.
        const bool child = partition.has_netlist() ? partition.get_netlist().get_parent_blackbox() != nullptr
                                                   : partition.has_parent();
        if (!child)
        {
            linker->link(design.get_flat_state().get_hdb().get_root(), partition.get_hdb().get_root());
            khd_print_debug(MSG_D_LEVEL_2, "Linked root partition's namespace to the flat block's namespace.");
            continue;
        }

        // The direct parent may have no name space of its own. The climb passes over such parents
        // until it meets one that has an HDB, is a user partition, or is the top. With top T (HDB)
        // > P (no HDB, not a user partition) > C, the owner of C is T.
        KHD_PARTITION *owner = partition.get_parent();
        while (owner->has_parent() && !owner->has_hdb() && !owner->is_user_partition())
            owner = owner->get_parent();
        HDB_INSTANCE_NAME *iname = partition.get_instance_name();
        // The instance name the partition carries is usable only if it lives in the owner's name
        // space; otherwise the name is looked up by hierarchical path from the top partition's
        // root.
        if (iname == nullptr || iname->get_namespace() != &owner->get_hdb())
        {
            iname = design.get_top_partition().get_hdb().get_root()->find_in_descendants(
                partition.get_short_hpath(), false, HDB_SCOPE_ALL);
        }
        if (iname == nullptr)
            MSG_INTERNAL_ERROR::report("partition_iname", "KHD", __FILE__, __LINE__);
        // The lookup starts at the top partition rather than at the owner, so its result has to be
        // tested against the owner's name space again before it is linked.
        if (iname->get_namespace() != &owner->get_hdb())
            MSG_INTERNAL_ERROR::report("partition_iname->get_namespace() == &parent_partition->get_hdb()", "KHD",
                                       __FILE__, __LINE__);
        linker->link(iname, partition.get_hdb().get_root());
        khd_print_debug(MSG_D_LEVEL_2, "Linked namespace for child partition '%s' to parent at '%s'.",
                        partition.get_short_hpath().c_str(), iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT).c_str());
    }
}

// Returns false when a name is refused or the script ends in a Tcl error. A stage without a script
// counts as success, so callers can run this for any stage.
bool KHD_DATABASE_UTILS::run_setup_script(CMP_FACADE *facade, const std::string &stage)
{
    MSG_ASSERT("KHD", facade != nullptr);
    const std::string revision = KHD_ROOT::get().get_revision_name();
    // Only "<revision>.<stage>" in the project folder is ever evaluated: a
    // stage or revision text that would lead elsewhere is refused.
    if (!is_plain_file_name_part(stage) || !is_plain_file_name_part(revision))
    {
        khd_print_debug(MSG_D_LEVEL_2, "KHD refusing stage specific script for stage \"%s\" of revision \"%s\"",
                        stage.c_str(), revision.c_str());
        return false;
    }
    // A revision name with a dot of its own keeps it.
    const FIO_PATH script = facade->get_project_directory() / fio_revision_file_name(revision, stage);
    if (!FIO_FILE_SYSTEM::is_regular_file(script))
        return true;

    const std::string full_path = script.fullpath();
    khd_print_debug(MSG_D_LEVEL_2, "KHD running stage specific script: %s", full_path.c_str());
    // An interpreter that already exists is reused, so global variables and procedures that one
    // script defines stay visible to later scripts in it.
    Tcl_Interp *interp = stcl_get_interpreter();
    if (interp == nullptr)
        interp = stcl_create_interpreter();
    if (Tcl_EvalFile(interp, full_path.c_str()) == TCL_ERROR)
    {
        // The result string belongs to the interpreter and holds the error text only until the
        // next evaluation, so it is printed before anything else runs.
        khd_print_debug(MSG_D_LEVEL_2, "Result: %s", Tcl_GetStringResult(interp));
        return false;
    }
    return true;
}

// Follows the predecessor chain from the partition's current state and returns true at the first
// imported state. The chain ends with false at an empty predecessor or at a header that cannot be
// read.
bool KHD_DATABASE_UTILS::partition_was_imported(const KHD_PARTITION &partition)
{
    KDB_SERVICE *kdb = KHD_ROOT::get().get_kdb_service();
    if (kdb == nullptr)
        MSG_INTERNAL_ERROR::report("kdb_service", "KHD", __FILE__, __LINE__);

    const KDB_BASIC_STATE *state = &basic_state(partition);
    std::unique_ptr<KDB_BASIC_STATE> scratch;
    std::set<std::string> visited;
    while (true)
    {
        if (state->get_imported())
            return true;
        // Every predecessor path is recorded before it is read. If A names B and B names A, a
        // start at A records B, then A, then meets B again and stops there.
        const KDB_PATH predecessor = state->get_predecessor();
        // A damaged database may chain back on itself: counted as imported,
        // the answer that keeps the preserved contents.
        if (!visited.insert(predecessor.to_string()).second)
        {
            khd_print_debug(MSG_D_LEVEL_2, "Loop detected in predecessor list!");
            return true;
        }
        if (predecessor.empty())
            return false;
        auto next = std::make_unique<KDB_BASIC_STATE>();
        if (!kdb->read_state_header(*next, predecessor))
            return false;
        // The move frees the header that state pointed to on later rounds, so state must be set
        // again at once. The predecessor path is a separate local value and the new header is
        // already read by then.
        scratch = std::move(next);
        state = scratch.get();
    }
}

bool KHD_DATABASE_UTILS::partition_has_any_empty_descendant(KHD_PARTITION *partition)
{
    MSG_ASSERT("KHD", partition != nullptr);
    // Pre-order over the sub-tree answers as the recursive child-first test.
    for (const KHD_PARTITION &descendant : partition->sub_tree())
    {
        // One emptied state settles the answer, so the walk stops there. Each partition visited
        // must have a state, because the helper dereferences it.
        if (basic_state(descendant).get_emptied())
            return true;
    }
    return false;
}

KHD_PARTITION *KHD_DATABASE_UTILS::get_partition_for_kdb_file(const std::string &file)
{
    for (KHD_PARTITION &partition : m_impl->m_khd_design.get_partitions())
    {
        const HDB_OPTION *option = HDB_OPTION::get_option(partition.get_instance_name(), KDB_FILE_PARTITION_OPTION);
        // The kind is tested before the string value is read. The file text must match exactly,
        // and the first partition that matches wins.
        if (option != nullptr && option->get_kind() == HDB_OPTION::STRING_OPTION && option->get_string_value() == file)
            return &partition;
    }
    return nullptr;
}

std::string KHD_DATABASE_UTILS::get_partition_preservation_level(const KHD_PARTITION &partition) const
{
    // An empty result means either that no level was set for this name or that an empty one was
    // stored; callers cannot tell the two apart.
    const auto it = m_impl->m_preservation_by_partition.find(partition.get_partition_name());
    return it == m_impl->m_preservation_by_partition.end() ? std::string() : it->second;
}

void KHD_DATABASE_UTILS::set_partition_preservation_level(const std::string &partition_name, const std::string &level)
{
    // Levels are keyed by name, so one can be set without a partition object at hand. A second
    // call for the same name replaces the first.
    m_impl->m_preservation_by_partition[partition_name] = level;
}

// Keeps two records in step: the completion mark in the HDB and the validity in the database
// state, where success is stored as 0 and failure as 1.
void KHD_DATABASE_UTILS::set_flat_successfully_compiled(KHD_STATE &state, bool value)
{
    state.get_hdb().set_completion(value);
    basic_state(state).set_validity(value ? 0 : 1);
}

void KHD_DATABASE_UTILS::set_partition_successfully_compiled(KHD_PARTITION &partition, bool value)
{
    KHD_STATE &state = *partition.get_state(KHD_PARTITION::s_unspecified);
    khd_print_debug(MSG_D_LEVEL_2, "set_partition_successfully_compiled: %s = %d",
                    basic_state(state).get_path().to_string().c_str(), value ? 1 : 0);
    // Despite its name, the callee works on whatever state it is given, so a partition's state
    // gets the same pair of marks as the flat one.
    set_flat_successfully_compiled(state, value);
}
