/*
 * Implements a design partition as a tree node that owns a map of states, one per kind, and is
 * linked to parent, siblings and children by plain pointers. Lookups of models, visibility and the
 * hidden flag pass through get_state to find_state, which takes the kind asked for, else the
 * current one, else the lone DEFAULT state. load_state fills the DEFAULT state whatever the
 * current choice is. append_child and unlink_child keep the sibling list and the parent's two end
 * pointers in step. Destroying a node frees its states but not its children.
 */
#include "khd_partition.h"

#include <memory>
#include <utility>

#include "instancetree/instancetree.h"
#include "khd_msg.h"
#include "khd_state.h"
#include "kpr_assignments.h"

namespace
{
constexpr int OPT_PARTITION = 1810;
constexpr int OPT_ROOT_PARTITION_REUSE = 1822;
constexpr int OPT_HIDDEN_PARTITION = 1825;
constexpr int OPTION_PROCESSING_FLAGS = 4;
constexpr int PATH_COMPLETION_MODE = 5;

// The cast is not checked at run time, so the state must really hold a KDB_BASIC_STATE.
KDB_BASIC_STATE &basic_state_of(const KHD_STATE &state)
{
    return static_cast<KDB_BASIC_STATE &>(*state.get_kdb_state());
}
} // namespace

// ---- KHD_PARTITION: the bodies that belong to the interface

KHD_PARTITION::~KHD_PARTITION() = default;

KDB_MODEL *KHD_PARTITION::get_model(const std::string &name)
{
    return get_state(s_unspecified)->get_kdb_state()->get_model(name, false);
}

const KDB_MODEL *KHD_PARTITION::get_model(const std::string &name) const
{
    return get_state(s_unspecified)->get_kdb_state()->get_model(name, false);
}

std::vector<KDB_MODEL *> KHD_PARTITION::get_models() const
{
    return basic_state_of(*get_state(s_unspecified)).get_models();
}

// The design root of the name's namespace counts without any option. Another instance needs the
// partition option, and the option's assignment must also pass the origin test; an option from
// elsewhere does not make it a user partition.
bool KHD_PARTITION::is_user_partition(const HDB_INSTANCE_NAME *iname)
{
    MSG_ASSERT("KHD", iname != nullptr);
    const HDB_NAMESPACE *ns = iname->get_namespace();
    if (ns != nullptr && ns->get_design_root(false) == iname)
    {
        return true;
    }
    const HDB_OPTION *option = HDB_OPTION::get_option(iname, OPT_PARTITION, true, OPTION_PROCESSING_FLAGS);
    return option != nullptr && hdb_assignment_is_from_ksf_or_kip(option->get_assignment());
}

// The instance name must be set before this is asked, because is_user_partition asserts that it is
// not null.
bool KHD_PARTITION::is_user_visible() const
{
    return is_user_partition(get_instance_name()) && !basic_state_of(*get_state(s_unspecified)).get_internal() &&
           !is_hidden_partition();
}

// ---- KHD_PARTITION_IMPL

KHD_PARTITION_IMPL::KHD_PARTITION_IMPL(int id) : m_id(id)
{
    // Every partition starts with a DEFAULT state, and remove_state refuses to take it away, so
    // find_state can fall back on it.
    add_state(DEFAULT);
}

KHD_PARTITION_IMPL::KHD_PARTITION_IMPL(int id, HDB_INSTANCE_NAME *iname, const KDB_VLNV &vlnv)
    : KHD_PARTITION_IMPL(id)
{
    set_instance_name(iname);
    set_vlnv(vlnv);
}

KHD_PARTITION_IMPL::~KHD_PARTITION_IMPL()
{
    // The map holds plain pointers that the partition owns. Pointers handed out by get_state or
    // add_state end with it.
    for (auto &entry : m_states)
    {
        delete entry.second;
    }
}

HDB_INSTANCE_NAME *KHD_PARTITION_IMPL::get_instance_name()
{
    // as_const selects the const overload; without it this method would call itself without end.
    return const_cast<HDB_INSTANCE_NAME *>(std::as_const(*this).get_instance_name());
}

const HDB_INSTANCE_NAME *KHD_PARTITION_IMPL::get_instance_name() const
{
    return m_instance_name;
}

// A partition without a parent is "|" and needs no instance name, whereas one below it must have
// its name set first.
std::string KHD_PARTITION_IMPL::get_hpath() const
{
    if (m_parent == nullptr)
    {
        return "|";
    }
    MSG_ASSERT("KHD", m_instance_name != nullptr);
    return m_instance_name->get_short_hpath(HDB_HPATH_FORMAT_SHORT);
}

std::string KHD_PARTITION_IMPL::get_partition_name() const
{
    MSG_HACK_WARNING_ONCE("Replace all the get_vlnv().name with get_partition_name");
    return m_vlnv.get_name();
}

std::string KHD_PARTITION_IMPL::get_short_hpath() const
{
    return get_hpath();
}

const KDB_VLNV &KHD_PARTITION_IMPL::get_vlnv() const
{
    return m_vlnv;
}

void KHD_PARTITION_IMPL::set_vlnv(const KDB_VLNV &vlnv)
{
    m_vlnv = vlnv;
}

KHD_STATE *KHD_PARTITION_IMPL::add_state(STATE_ENUM state_type)
{
    // The unique_ptr owns the state until the map holds it, so an exception during the insertion
    // does not leak it. Each kind may be added only once.
    auto state = std::make_unique<KHD_NATIVE_STATE>();
    const auto result = m_states.emplace(state_type, state.get());
    MSG_ASSERT("KHD", result.second);
    return state.release();
}

// The kind is not checked against the map here. Choosing one that has no state shows up as an
// assertion at the next lookup that relies on the current choice; an empty value clears the
// choice.
void KHD_PARTITION_IMPL::set_current_state(STATE_OPT state_type)
{
    m_current_state = state_type;
}

KHD_PARTITION::STATE_OPT KHD_PARTITION_IMPL::get_current_state() const
{
    return m_current_state;
}

// Answers whether a state of that kind existed. Pointers to the removed state are invalid
// afterwards.
bool KHD_PARTITION_IMPL::remove_state(STATE_ENUM state_type)
{
    MSG_ASSERT("KHD", state_type != DEFAULT);
    // A current choice of that value is dropped whether or not a state was there.
    if (m_current_state == state_type)
    {
        // A choice left on a removed kind would make the next lookup without a kind fail its
        // assertion.
        m_current_state.reset();
    }
    const auto it = m_states.find(state_type);
    if (it == m_states.end())
    {
        return false;
    }
    // The partition owns its states: a removed state goes with its entry.
    delete it->second;
    m_states.erase(it);
    return true;
}

// Builds a path from the partition's VLNV and the snapshot name, has the service complete it and
// loads it into the DEFAULT state. A failure is told by the result and two debug lines; no user
// message is posted here.
bool KHD_PARTITION_IMPL::load_state(const std::string &ss_name, KDB_SERVICE *kdb_service, bool *out)
{
    MSG_ASSERT("KHD", !ss_name.empty());
    MSG_ASSERT("KHD", kdb_service);
    KDB_PATH path(m_vlnv);
    path.set_snapshot(ss_name);
    path = kdb_service->complete_path(path, PATH_COMPLETION_MODE);

    KDB_BASIC_STATE &kdb_state = basic_state_of(*get_state(DEFAULT));
    if (kdb_state.load(kdb_service, path, true, out))
    {
        // After a successful load the state's own path must name the snapshot that was asked for.
        MSG_ASSERT("KHD", ss_name == kdb_state.get_path().get_snapshot());
        return true;
    }
    khd_print_debug(MSG_D_LEVEL_2, "*** KHD_PARTITION_IMPL::load_state - load failure.");
    khd_print_debug(MSG_D_LEVEL_2, "*** VLNSVI was %s", path.to_string().c_str());
    return false;
}

bool KHD_PARTITION_IMPL::has_state(STATE_ENUM state_type) const
{
    return m_states.count(state_type) != 0;
}

size_t KHD_PARTITION_IMPL::get_state_count() const
{
    return m_states.size();
}

// With DEFAULT and one more state present, no current choice and no kind given, the lookup is
// ambiguous and asserts. Naming a kind or calling set_current_state settles it.
const KHD_STATE *KHD_PARTITION_IMPL::find_state(STATE_OPT state_type) const
{
    STATE_ENUM chosen = DEFAULT;
    if (state_type.has_value())
    {
        chosen = *state_type;
    }
    else if (m_current_state.has_value())
    {
        chosen = *m_current_state;
    }
    else
    {
        MSG_ASSERT("KHD", m_states.size() == 1U);
    }
    const auto it = m_states.find(chosen);
    // A missing state is an error of the caller and not a null result; has_state can be asked
    // beforehand.
    MSG_ASSERT("KHD", it != m_states.end());
    return it->second;
}

KHD_STATE *KHD_PARTITION_IMPL::get_state(STATE_OPT state_type)
{
    return const_cast<KHD_STATE *>(find_state(state_type));
}

const KHD_STATE *KHD_PARTITION_IMPL::get_state(STATE_OPT state_type) const
{
    return find_state(state_type);
}

int KHD_PARTITION_IMPL::get_id() const
{
    return m_id;
}

KHD_PARTITION *KHD_PARTITION_IMPL::get_parent()
{
    return m_parent;
}

const KHD_PARTITION *KHD_PARTITION_IMPL::get_parent() const
{
    return m_parent;
}

KHD_PARTITION *KHD_PARTITION_IMPL::get_next_sibling()
{
    return m_next_sibling;
}

const KHD_PARTITION *KHD_PARTITION_IMPL::get_next_sibling() const
{
    return m_next_sibling;
}

KHD_PARTITION *KHD_PARTITION_IMPL::get_prev_sibling()
{
    return m_prev_sibling;
}

const KHD_PARTITION *KHD_PARTITION_IMPL::get_prev_sibling() const
{
    return m_prev_sibling;
}

KHD_PARTITION *KHD_PARTITION_IMPL::get_first_child()
{
    return m_first_child;
}

const KHD_PARTITION *KHD_PARTITION_IMPL::get_first_child() const
{
    return m_first_child;
}

KHD_PARTITION *KHD_PARTITION_IMPL::get_last_child()
{
    return m_last_child;
}

const KHD_PARTITION *KHD_PARTITION_IMPL::get_last_child() const
{
    return m_last_child;
}

bool KHD_PARTITION_IMPL::is_root_recompilable_partition() const
{
    MSG_HACK_WARNING_ONCE("Properly disambiguate PR and COTS flows");
    MSG_ASSERT("KHD", m_instance_name != nullptr);
    return KPR::ASSIGNMENTS::is_root_recompilable_partition(*m_instance_name);
}

// The option is looked up on the root of the state's own database and not on the partition's
// instance name. Without a database, a root or the option, the partition counts as not hidden.
bool KHD_PARTITION_IMPL::is_hidden_partition() const
{
    const KHD_STATE &state = *get_state(s_unspecified);
    if (!state.has_hdb())
    {
        return false;
    }
    const HDB_INSTANCE_NAME *root = state.get_hdb().get_root();
    if (root == nullptr)
    {
        return false;
    }
    const HDB_OPTION *option = HDB_DERIVED_OPTION<>::get_single_option(root, OPT_HIDDEN_PARTITION, true);
    return option != nullptr && option->get_bool_value();
}

bool KHD_PARTITION_IMPL::is_root_partition_reuse() const
{
    MSG_ASSERT("KHD", m_instance_name != nullptr);
    const HDB_OPTION *option =
        HDB_OPTION::get_option(m_instance_name, OPT_ROOT_PARTITION_REUSE, true, OPTION_PROCESSING_FLAGS);
    return option != nullptr && option->get_bool_value();
}

// Searches depth first and stops at the first hit, without counting the partition itself. In a
// chain A, B, C where only C is recompilable, A and B answer true and C answers false.
bool KHD_PARTITION_IMPL::has_recompilable_descendant() const
{
    for (const KHD_PARTITION &child : children())
    {
        if (child.is_root_recompilable_partition() || child.has_recompilable_descendant())
        {
            return true;
        }
    }
    return false;
}

void KHD_PARTITION_IMPL::set_instance_name(HDB_INSTANCE_NAME *iname)
{
    m_instance_name = iname;
}

bool KHD_PARTITION_IMPL::is_special_partition() const
{
    return false;
}

// Puts the child at the end of the parent's list, taking it out of its old list first. With
// children A and B, appending C links B and C both ways and makes C the last child.
void KHD_PARTITION_IMPL::append_child(KHD_PARTITION_IMPL *parent, KHD_PARTITION_IMPL *child)
{
    MSG_ASSERT("KHD", parent != nullptr && child != nullptr);
    MSG_ASSERT("KHD", parent != child);
    // This has to come before m_last_child is read: when the child is already this parent's last
    // one, it would otherwise be linked to itself.
    if (child->m_parent != nullptr)
    {
        unlink_child(child->m_parent, child);
    }
    child->m_parent = parent;
    child->m_prev_sibling = parent->m_last_child;
    child->m_next_sibling = nullptr;
    if (parent->m_last_child != nullptr)
    {
        parent->m_last_child->m_next_sibling = child;
    }
    else
    {
        parent->m_first_child = child;
    }
    parent->m_last_child = child;
}

// Joins the neighbours to each other and clears the child's own links; the child is not deleted.
// Taking B out of A, B, C leaves A and C linked. Taking out an only child sets both of the
// parent's end pointers to null.
void KHD_PARTITION_IMPL::unlink_child(KHD_PARTITION_IMPL *parent, KHD_PARTITION_IMPL *child)
{
    MSG_ASSERT("KHD", parent != nullptr && child != nullptr);
    MSG_ASSERT("KHD", child->get_parent() == parent);
    if (child->m_prev_sibling != nullptr)
    {
        child->m_prev_sibling->m_next_sibling = child->m_next_sibling;
    }
    else
    {
        parent->m_first_child = child->m_next_sibling;
    }
    if (child->m_next_sibling != nullptr)
    {
        child->m_next_sibling->m_prev_sibling = child->m_prev_sibling;
    }
    else
    {
        parent->m_last_child = child->m_prev_sibling;
    }
    child->m_parent = nullptr;
    child->m_prev_sibling = nullptr;
    child->m_next_sibling = nullptr;
}

void KHD_PARTITION_IMPL::move_all_children(KHD_PARTITION_IMPL *from, KHD_PARTITION_IMPL *to)
{
    MSG_ASSERT("KHD", from != nullptr && to != nullptr);
    // With the same partition on both sides the loop below would move children to the end of the
    // same list and never finish.
    MSG_ASSERT("KHD", from != to);
    // append_child unlinks the child from its old parent, so the first child is a new one each
    // round until none is left. Children keep their order and follow those the new parent already
    // has.
    while (KHD_PARTITION_IMPL *child = from->m_first_child)
    {
        append_child(to, child);
    }
}
