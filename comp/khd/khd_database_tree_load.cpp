// The partition tree load: for each partition, parent before child, the
// stored snapshot to read (the stage, a preservation directive, an imported
// snapshot or the parent's), then its state, its models and its children.
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "instancetree/instancetree.h"
#include "interner/interner.h"
#include "khd_check_design_sys.h"
#include "khd_cli.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_msg_collect.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_internal.h"
#include "khd_database_model_utils_sys.h"
#include "khd_database_routing_sys.h"
#include "khd_utils_sys.h"
#include "modelstore/kdb_state_parts.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_renumber.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"
#include "trialharness/trialharness.h"

namespace
{
constexpr int PRESERVE_VARIABLE = 1817;

bool stored(const KDB_SERVICE &kdb, KDB_PATH path, KHD_SNAPSHOT snapshot)
{
    path.set_snapshot(snapshot.c_str());
    return kdb.state_exists(kdb.complete_path(path, 5));
}

bool inherit_preservation()
{
    return cfg_is_on("khd_inherit_preservation", true);
}
} // namespace

// Read for a snapshot choice, by the path asked for (the block's path at the
// snapshot, before its completion).
struct KHD_DATABASE_UTILS::IMPL::KEPT_HEADER
{
    KDB_PATH asked;
    KDB_READ_STATE_HEADER read;
};

namespace
{
using KEPT_HEADER = KHD_DATABASE_UTILS::IMPL::KEPT_HEADER;

// The header kept for the partition's state at the chosen snapshot; empty
// when its choice did not read it.
KDB_READ_STATE_HEADER take_kept_header(std::vector<KEPT_HEADER> &kept, const KHD_PARTITION &partition,
                                       KHD_SNAPSHOT chosen)
{
    KDB_PATH asked(partition.get_vlnv());
    asked.set_snapshot(chosen.c_str());
    for (KEPT_HEADER &header : kept)
    {
        if (header.asked == asked)
            return std::move(header.read);
    }
    return {};
}

// The state's model headers as list_read_models lists them, from the header
// its read had.
void list_kept_models(const KDB_READ_STATE_HEADER &kept, KHD_DATABASE_UTILS::IMPL::READ_NETLIST &out)
{
    out.models_path = kept.path;
    out.models = kdb_list_model_headers(kept);
    out.models_listed = true;
}
} // namespace

// The partition's netlist model, left out of its state's read: read later
// beside its children's states (with the look at its atoms that a child's
// read task takes too), then put in its stored place in the state.
struct KHD_DATABASE_UTILS::IMPL::DEFERRED_NETLIST
{
    KDB_LEFT_OUT_MODEL stored;
    std::unique_ptr<KDB_MODEL> model;
    std::error_code error;
    READ_NETLIST netlist;
    // The state's header when the snapshot choice read it.
    KDB_READ_STATE_HEADER header;
};

namespace
{
// The partition's snapshot, chosen as choose_partition_snapshot chooses it,
// and the header of the chosen snapshot's state when the choice read it.
bool choose_keeping_header(KHD_DATABASE_UTILS::IMPL &impl, KHD_PARTITION &partition, KHD_SNAPSHOT stage,
                           KHD_SNAPSHOT &chosen, KDB_READ_STATE_HEADER &header)
{
    std::vector<KEPT_HEADER> kept;
    if (!impl.choose_partition_snapshot(partition, stage, chosen, &kept))
        return false;
    header = take_kept_header(kept, partition, chosen);
    return true;
}
} // namespace

bool KHD_DATABASE_UTILS::load_pre_compile_partition_in_syn(KHD_PARTITION &partition)
{
    return m_impl->load_partition_tree(partition, KHD_SNAPSHOT::NONE, LOAD_TYPE::LIGHT, true, true);
}

bool KHD_DATABASE_UTILS::get_snapshot_to_load(const KHD_PARTITION &partition, KHD_SNAPSHOT requested,
                                              KHD_SNAPSHOT &out) const
{
    return m_impl->get_snapshot_to_load(partition, requested, out);
}

bool KHD_DATABASE_UTILS::IMPL::load_partition_tree(KHD_PARTITION &partition, KHD_SNAPSHOT stage, LOAD_TYPE load_type,
                                                   bool light, bool skip_recompilable_children)
{
    GEN_PROFILER profile("KHD", "load_partition_tree", "Databases");
    m_read_netlist = nullptr;
    KHD_SNAPSHOT chosen;
    DEFERRED_NETLIST deferred;
    if (!choose_keeping_header(*this, partition, stage, chosen, deferred.header))
        return false;
    // Only an atom netlist's read waits: an older snapshot's netlist is
    // processed in its own way.
    const bool defer = !(chosen < KHD_SNAPSHOT(KHD_SNAPSHOT::SYNTHESIZED));
    if (!read_partition_state(partition, chosen, defer ? &deferred : nullptr))
        return false;
    return process_partition_tree(partition, chosen, stage, load_type, light, skip_recompilable_children,
                                  deferred.stored.left_out ? &deferred : nullptr);
}

bool KHD_DATABASE_UTILS::IMPL::choose_partition_snapshot(KHD_PARTITION &partition, KHD_SNAPSHOT stage,
                                                         KHD_SNAPSHOT &chosen, std::vector<KEPT_HEADER> *kept)
{
    if (partition.get_state(KHD_PARTITION::s_unspecified)->has_hdb())
        MSG_INTERNAL_ERROR::report("Load_partition_tree is called on a loaded partition", "KHD", __FILE__, __LINE__);
    if (!get_snapshot_to_load(partition, stage, chosen, kept))
        return false;
    const std::string name = partition.get_partition_name();
    khd_print_debug(MSG_D_LEVEL_2, "Loading partition %s (ss %s) with parent %s", name.c_str(), chosen.c_str(),
                    partition.has_parent() ? partition.get_parent()->get_partition_name().c_str() : "<none>");
    khd_post_and_delete(new_IKHD_LOADED_PARTITION_FROM_SNAPSHOT(chosen.to_string(), name));
    return true;
}

bool KHD_DATABASE_UTILS::IMPL::read_partition_state(KHD_PARTITION &partition, KHD_SNAPSHOT chosen,
                                                    DEFERRED_NETLIST *deferred)
{
    GEN_PROFILER profile("KHD", "read_partition_state", "Databases");
    bool incompatible = false;
    if (deferred == nullptr)
    {
        if (partition.load_state(chosen.c_str(), m_kdb_service, &incompatible))
            return true;
        post_state_read_failure(partition, chosen, incompatible, nullptr);
        return false;
    }
    // As KHD_PARTITION::load_state, the netlist left out; from the header
    // the snapshot choice read, when it did.
    const KDB_READ_STATE_HEADER *kept = deferred->header.header ? &deferred->header : nullptr;
    KDB_PATH path;
    if (kept != nullptr)
    {
        path = kept->path;
    }
    else
    {
        path = KDB_PATH(partition.get_vlnv());
        path.set_snapshot(chosen.c_str());
        path = m_kdb_service->complete_path(path, 5);
    }
    KDB_BASIC_STATE &kdb_state = basic_state(*partition.get_state(KHD_PARTITION::s_unspecified));
    if (!kdb_load_state_leaving_out(*m_kdb_service, kdb_state, path, KHD_STATE::default_model_name<CDB_ATOM_KDB_MODEL>(),
                                    CDB_ATOM_KDB_MODEL::s_model_type_string, deferred->stored, &incompatible, kept))
    {
        post_state_read_failure(partition, chosen, incompatible, &path);
        return false;
    }
    MSG_ASSERT("KHD", chosen.to_string() == kdb_state.get_path().get_snapshot());
    // A version-compatible state's processing makes the device the
    // children's reads may need: its netlist is read at once, as before.
    if (deferred->stored.left_out && kdb_state.get_compatible())
    {
        std::unique_ptr<KDB_MODEL> model = kdb_read_left_out_model(*m_kdb_service, deferred->stored, deferred->error);
        if (!model)
        {
            kdb_state.set_last_error(deferred->error, kdb_left_out_model_file(*m_kdb_service, deferred->stored));
            post_state_read_failure(partition, chosen, false, &path);
            return false;
        }
        kdb_put_left_out_model(kdb_state, deferred->stored, std::move(model));
        deferred->stored = KDB_LEFT_OUT_MODEL{};
    }
    return true;
}

void KHD_DATABASE_UTILS::IMPL::post_state_read_failure(const KHD_PARTITION &partition, KHD_SNAPSHOT chosen,
                                                       bool incompatible, const KDB_PATH *read_path)
{
    // The lines KHD_PARTITION::load_state prints when it fails, for a state
    // read here (at read_path).
    if (read_path != nullptr)
    {
        khd_print_debug(MSG_D_LEVEL_2, "*** KHD_PARTITION_IMPL::load_state - load failure.");
        khd_print_debug(MSG_D_LEVEL_2, "*** VLNSVI was %s", read_path->to_string().c_str());
    }
    const std::string name = partition.get_partition_name();
    if (incompatible)
    {
        khd_post_and_delete(new_EKHD_DATABASE_NOT_BAK(name, chosen.to_string()));
        return;
    }
    MSG_POST *error = partition.has_parent() ? new_EKHD_CANNOT_LOAD_PARTITION_STATE(name, chosen.to_string())
                                             : new_EKHD_CANNOT_LOAD_DESIGN_STATE(chosen.to_string());
    // A stored file that could not be read is named, with the partition and
    // the snapshot it belongs to.
    const KDB_BASIC_STATE &kdb_state =
        static_cast<const KDB_BASIC_STATE &>(*partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
    if (!kdb_state.get_last_error_file().empty())
        error->add_msg(
            new_EKHD_DAMAGED_PARTITION_MODEL_FILE(name, chosen.to_string(), kdb_state.get_last_error_file()));
    khd_post_and_delete(error);
}

namespace
{
// A child partition's share of the load before its models are processed:
// its snapshot, chosen in tree order, and its state, read beside its
// siblings'. Its messages wait in the collector until the child's turn.
struct CHILD_READ
{
    KHD_PARTITION *partition = nullptr;
    KHD_SNAPSHOT chosen;
    bool chosen_ok = false;
    // The chosen snapshot's header when the choice read it.
    KDB_READ_STATE_HEADER header;
    bool read_ok = false;
    // What its netlist's processing needs of the atoms as read.
    KHD_DATABASE_UTILS::IMPL::READ_NETLIST netlist;
    KHD_MESSAGE_COLLECTOR messages;
};

// The read netlists of a partition's items numbered where they were read,
// ahead of their turns. Item i's atoms take the ids after those of items 0
// to i - 1, as their turn (in tree order, on the calling thread) gives them
// unless a netlist between took ids too (a grandchild's: the turn then
// numbers them again). Those ids are known once the atom counts of every
// earlier item are: an item's read tells its count as soon as its netlist's
// read has it (counted), and its atoms are made numbered when the ids are
// known by then, as they mostly are. Else the read that ends a run of items
// whose counts are known numbers the run's netlists after their reads, not
// in the calling thread's turns; an item's turn (after its read has ended)
// finds it done.
class NUMBERING_AHEAD
{
public:
    using READ_NETLIST = KHD_DATABASE_UTILS::IMPL::READ_NETLIST;
    // first: the id the first item's turn starts at; on: whether the turns
    // number at all.
    NUMBERING_AHEAD(size_t count, int64_t first, bool on) : m_items(count), m_next(first), m_stopped(!on) {}
    // Item i's netlist read has its atom count: answers the id its atoms
    // start at when the ids before are known, else -1.
    int64_t counted(size_t i, size_t atoms)
    {
        std::vector<ITEM *> ready;
        int64_t first = -1;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            ITEM &item = m_items[i];
            item.counted = true;
            item.count = atoms;
            advance(ready);
            if (i < m_known)
            {
                item.numbered_in_read = true;
                first = item.first;
            }
        }
        number(ready);
        return first;
    }
    // Item i's read ended. netlist: its atom netlist to number at its turn,
    // summarized in read; null for an item that takes no ids at its turn
    // (none, or not an atom netlist). failed: the item ends the load, and
    // the items after it are left to their turns.
    void ended(size_t i, CDB_ATOM_NETLIST *netlist, READ_NETLIST *read, bool failed)
    {
        std::vector<ITEM *> ready;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            ITEM &item = m_items[i];
            item.netlist = netlist;
            item.read = read;
            item.state = failed ? STATE::FAILED : STATE::ENDED;
            if (i < m_known)
            {
                // Passed on its count: the items after took ids after it.
                if (!fits(item))
                    m_stopped = true;
                else if (item.netlist != nullptr && !item.numbered_in_read)
                    ready.push_back(&item);
            }
            advance(ready);
        }
        number(ready);
    }

private:
    enum class STATE : uint8_t
    {
        READING,
        ENDED,
        FAILED
    };
    struct ITEM
    {
        CDB_ATOM_NETLIST *netlist = nullptr;
        READ_NETLIST *read = nullptr;
        int64_t first = 0;
        STATE state = STATE::READING;
        // The atom count its netlist's read told, and whether the read
        // numbered the atoms (from first).
        bool counted = false;
        size_t count = 0;
        bool numbered_in_read = false;
    };
    // Whether an ended item takes the ids it was passed on: none when it has
    // no netlist, else its atoms (its count when it told one).
    static bool fits(const ITEM &item)
    {
        if (item.state == STATE::FAILED)
            return false;
        if (item.netlist == nullptr)
            return !item.counted;
        return item.read->sane && item.read->netlist == item.netlist &&
               (!item.counted || item.read->atoms == item.count) &&
               item.numbered_in_read == (item.read->numbered_from >= 0);
    }
    // Passes the items whose ids are now known, each ended one to number
    // after its read into ready; called under the lock.
    void advance(std::vector<ITEM *> &ready)
    {
        while (!m_stopped && m_known < m_items.size())
        {
            ITEM &next = m_items[m_known];
            if (next.state == STATE::READING && !next.counted)
                break;
            if (next.state != STATE::READING && !fits(next))
            {
                m_stopped = true;
                break;
            }
            const size_t count = next.state == STATE::READING || next.netlist != nullptr
                                     ? (next.counted ? next.count : next.read->atoms)
                                     : 0;
            const int64_t atoms = static_cast<int64_t>(count);
            if (m_next + atoms > std::numeric_limits<int32_t>::max())
            {
                m_stopped = true;
                break;
            }
            next.first = m_next;
            if (next.state == STATE::ENDED && next.netlist != nullptr)
                ready.push_back(&next);
            m_next += atoms;
            ++m_known;
        }
    }
    // Numbers the netlists of ended items after their reads, outside the lock
    // (each item is passed, and so handed out, once).
    static void number(const std::vector<ITEM *> &ready)
    {
        for (ITEM *item : ready)
        {
            cdb_atom_netlist_number_from(*item->netlist, static_cast<int32_t>(item->first));
            item->read->numbered_from = item->first;
        }
    }
    std::mutex m_mutex;
    std::vector<ITEM> m_items;
    // The items passed so far (a prefix), and the id after them.
    size_t m_known = 0;
    int64_t m_next = 0;
    bool m_stopped = false;
};
// A netlist numbered where it was read (its read summary's first id is then
// the numbered one): its stored first id and the id it was numbered from.
void numbered_in_read(const CDB_ATOM_READ_NUMBERING &in_read, KHD_DATABASE_UTILS::IMPL::READ_NETLIST &read)
{
    if (in_read.numbered() == nullptr || in_read.numbered() != read.netlist || !read.sane)
        return;
    read.numbered_from = read.first_id;
    read.first_id = in_read.stored_first();
}
} // namespace

bool KHD_DATABASE_UTILS::IMPL::process_partition_tree(KHD_PARTITION &partition, KHD_SNAPSHOT chosen,
                                                      KHD_SNAPSHOT stage, LOAD_TYPE load_type, bool light,
                                                      bool skip_recompilable_children, DEFERRED_NETLIST *deferred)
{
    KHD_STATE &state = *partition.get_state(KHD_PARTITION::s_unspecified);
    const std::string name = partition.get_partition_name();
    const auto collect_atom_targets = [&] {
        if (m_collect_atom_targets && state.has_netlist())
        {
            // Keyed by the stored ids: the model processing renumbers them
            // next (a netlist numbered where it was read is already).
            const READ_NETLIST *read = m_read_netlist;
            const int64_t shift = read != nullptr && read->netlist == &state.get_netlist() && read->numbered_from >= 0
                                      ? read->numbered_from - read->first_id
                                      : 0;
            const KSYM_SCOPED_SYMBOL<DESIGN_NS> symbol(name);
            for (CDB_ATOM_NODE *atom : state.get_netlist().nodes(CDB_TRAVERSE::LOCAL))
                m_atom_target_map.emplace(std::make_pair(symbol, static_cast<uint32_t>(atom->get_id() - shift)), atom);
        }
    };
    const auto check_blackboxes = [&] {
        if (m_khd_design.get_flat_state().has_chip_db() &&
            !KHD_UTILS::check_blackboxes_have_partitions(m_khd_design, partition))
            MSG_INTERNAL_ERROR::report("A CDB_ATOM_BLACKBOX does not have an associated partition", "KHD", __FILE__,
                                       __LINE__);
    };

    // A partition whose netlist is still unread processes its names and
    // finds its children first (only their files are needed for that): its
    // netlist is then read beside their states, and the rest of its models
    // processed once it is in. What the names' processing and the discovery
    // post waits until the netlist's read has succeeded, each part in its
    // place: a netlist that cannot be read fails the load with just the
    // messages of a state that could not be read.
    KHD_MESSAGE_COLLECTOR names_messages;
    KHD_MESSAGE_COLLECTOR discovery_messages;
    bool names_ok = true;
    bool discovered = true;
    if (deferred != nullptr)
    {
        {
            const KHD_MESSAGE_COLLECTOR::SCOPE scope(names_messages);
            basic_state(state).set_models_are_owned_by_snapshot(false);
            names_ok = process_hdb(partition, chosen, light);
        }
        if (names_ok)
        {
            const KHD_MESSAGE_COLLECTOR::SCOPE scope(discovery_messages);
            discovered = m_khd_design.discover_partitions(partition.get_hdb());
        }
    }
    else
    {
        collect_atom_targets();
        if (!process_models(partition, chosen, load_type, light))
            return false;
        if (!m_khd_design.discover_partitions(partition.get_hdb()))
            return false;
        check_blackboxes();
    }
    // The rest of a deferred partition's processing, once its netlist is in.
    const auto process_with_netlist = [&]() -> bool {
        names_messages.post_all();
        if (!names_ok)
            return false;
        m_read_netlist = deferred->netlist.netlist != nullptr ? &deferred->netlist : nullptr;
        collect_atom_targets();
        const bool processed = process_models(partition, chosen, load_type, light, true);
        m_read_netlist = nullptr;
        keep_listed_models(deferred->netlist);
        if (!processed)
            return false;
        discovery_messages.post_all();
        if (!discovered)
            return false;
        check_blackboxes();
        return true;
    };

    // The children's states are read (files, checks and decoding, the bulk
    // of a load) beside each other: each reads into its own state only. The
    // snapshot choice before and the processing after touch what the whole
    // design shares (ids numbered design-wide, the name links, the targets)
    // and stay in tree order on this thread; a child is processed as soon as
    // its state is read, while its later siblings' are still being read.
    // A deferred netlist is item 0, before the children.
    std::vector<CHILD_READ> children;
    for (KHD_PARTITION *child = partition.get_first_child(); names_ok && discovered && child != nullptr;
         child = child->get_next_sibling())
    {
        if (skip_recompilable_children && child->is_root_recompilable_partition())
            continue;
        children.emplace_back();
        children.back().partition = child;
    }
    // The children's snapshots are chosen in tree order on this thread,
    // while a helper already reads the deferred netlist, which needs none
    // of them; a child's read waits until all are chosen.
    std::atomic<bool> children_chosen{false};
    const auto choose_children = [this, &children, stage, &children_chosen] {
        // Also when a choice throws: a helper may be waiting.
        struct OPEN_AT_END
        {
            std::atomic<bool> &chosen;
            ~OPEN_AT_END()
            {
                chosen.store(true, std::memory_order_release);
                chosen.notify_all();
            }
        } open{children_chosen};
        for (CHILD_READ &read : children)
        {
            const KHD_MESSAGE_COLLECTOR::SCOPE scope(read.messages);
            read.chosen_ok = choose_keeping_header(*this, *read.partition, stage, read.chosen, read.header);
        }
    };
    const size_t first = deferred != nullptr ? 1 : 0;
    // Set when the deferred netlist could not be read: the children still
    // unread are then left alone, and none is processed.
    std::atomic<bool> abandoned{false};
    bool own_ok = true;
    bool result = true;
    // The first item's turn starts at the counter as it is now, or for the
    // tree's top netlist (deferred) at 0, where its processing sets it.
    NUMBERING_AHEAD numbering(first + children.size(),
                              deferred != nullptr && partition.is_top() ? 0 : CDB_ATOM_NODE::s_next_id.load(),
                              numbers_read_netlists());
    // Item i's netlist read, told its atom count, asks for the id its atoms
    // start at.
    const auto counted = [&numbering](size_t i) {
        return std::function<int64_t(size_t)>([&numbering, i](size_t atoms) { return numbering.counted(i, atoms); });
    };
    // A child's state, read as read_partition_state reads it, from the header
    // its choice read when it did; its netlist then numbered as in_read asks
    // (else after its read).
    const auto read_child_state = [this](CHILD_READ &read, CDB_ATOM_READ_NUMBERING &in_read) {
        if (!read.header.header)
            return read_partition_state(*read.partition, read.chosen);
        KDB_BASIC_STATE &kdb_state = basic_state(*read.partition->get_state(KHD_PARTITION::s_unspecified));
        if (!kdb_load_state_read(*m_kdb_service, kdb_state, read.header, &in_read))
        {
            post_state_read_failure(*read.partition, read.chosen, false, &read.header.path);
            return false;
        }
        MSG_ASSERT("KHD", read.chosen.to_string() == kdb_state.get_path().get_snapshot());
        return true;
    };
    run_ready_in_order(
        first + children.size(),
        [this, &children, deferred, first, &abandoned, &children_chosen, &numbering, &counted, &read_child_state,
         &own_state = state](size_t i) {
            if (i >= first)
                children_chosen.wait(false, std::memory_order_acquire);
            if (i < first)
            {
                CDB_ATOM_READ_NUMBERING in_read(counted(i));
                deferred->model = kdb_read_left_out_model(*m_kdb_service, deferred->stored, deferred->error, &in_read);
                auto *model = kdb_model_cast_to<CDB_ATOM_KDB_MODEL>(deferred->model.get());
                CDB_ATOM_NETLIST *netlist = model != nullptr ? model->get_netlist() : nullptr;
                if (netlist != nullptr)
                {
                    gather_read_netlist(*netlist, deferred->netlist);
                    numbered_in_read(in_read, deferred->netlist);
                    // The header the state's read left the netlist in.
                    list_kept_models(KDB_READ_STATE_HEADER{deferred->stored.state_path, deferred->stored.header},
                                     deferred->netlist);
                }
                if (!deferred->model)
                    abandoned.store(true);
                numbering.ended(i, netlist, &deferred->netlist, !deferred->model || netlist == nullptr);
                return;
            }
            CHILD_READ &read = children[i - first];
            if (!read.chosen_ok || abandoned.load())
            {
                numbering.ended(i, nullptr, nullptr, true);
                return;
            }
            const KHD_MESSAGE_COLLECTOR::SCOPE scope(read.messages);
            // Only an atom netlist's turn numbers it (an older snapshot's
            // netlist keeps its ids); a child without one fails its turn.
            const bool atom_level = !(read.chosen < KHD_SNAPSHOT(KHD_SNAPSHOT::SYNTHESIZED));
            CDB_ATOM_READ_NUMBERING in_read(atom_level ? counted(i) : std::function<int64_t(size_t)>());
            read.read_ok = read_child_state(read, in_read);
            // The netlist's check and the look at its atoms read only the
            // netlist: they run here, beside the other children's reads.
            KHD_STATE &state = *read.partition->get_state(KHD_PARTITION::s_unspecified);
            if (read.read_ok && state.has_netlist())
            {
                gather_read_netlist(state.get_netlist(), read.netlist);
                numbered_in_read(in_read, read.netlist);
                if (read.header.header)
                    list_kept_models(read.header, read.netlist);
                else
                    list_read_models(basic_state(state), read.netlist);
            }
            numbering.ended(i, atom_level && read.read_ok && state.has_netlist() ? &state.get_netlist() : nullptr,
                            &read.netlist,
                            !read.read_ok || (atom_level && !state.has_netlist()));
        },
        [&](size_t i) {
            if (i < first)
            {
                KDB_BASIC_STATE &kdb_state = basic_state(state);
                if (!deferred->model)
                {
                    kdb_state.set_last_error(deferred->error,
                                             kdb_left_out_model_file(*m_kdb_service, deferred->stored));
                    post_state_read_failure(partition, chosen, false, &deferred->stored.state_path);
                    own_ok = false;
                }
                else
                {
                    kdb_put_left_out_model(kdb_state, deferred->stored, std::move(deferred->model));
                    own_ok = process_with_netlist();
                }
                result = own_ok;
                return;
            }
            if (!own_ok)
                return;
            CHILD_READ &read = children[i - first];
            read.messages.post_all();
            m_read_netlist = read.netlist.netlist != nullptr ? &read.netlist : nullptr;
            const bool loaded = read.chosen_ok && read.read_ok &&
                                process_partition_tree(*read.partition, read.chosen, stage, load_type, light,
                                                       skip_recompilable_children);
            m_read_netlist = nullptr;
            keep_listed_models(read.netlist);
            result = loaded && result;
            if (result)
                KHD_UTILS::update_partition_vlnv_from_parent(chosen, stage, *read.partition);
        },
        choose_children);
    return result;
}

bool KHD_DATABASE_UTILS::IMPL::get_snapshot_to_load(const KHD_PARTITION &partition, KHD_SNAPSHOT stage,
                                                    KHD_SNAPSHOT &out, std::vector<KEPT_HEADER> *kept)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::IMPL::get_snapshot_to_load", "Databases");
    const std::string name = partition.get_partition_name();
    const KHD_SNAPSHOT cached = m_khd_design.get_first_snapshot(partition);
    if (cached != KHD_SNAPSHOT::NONE)
    {
        out = cached;
        khd_print_debug(MSG_D_LEVEL_2, " ... Loading partition %s @ %s", name.c_str(), out.c_str());
        return true;
    }
    if (partition.has_parent() && !KHD_PARTITION::is_user_partition(partition.get_instance_name()) &&
        !partition.is_hidden_partition())
    {
        out = KHD_SNAPSHOT::SOURCE;
        m_khd_design.set_first_snapshot(partition, out);
        return true;
    }
    khd_print_debug(MSG_D_LEVEL_2, "Figuring out what snapshot to load for partition %s (stage_snapshot=%s)",
                    name.c_str(), stage.c_str());

    KHD_SNAPSHOT parent_snapshot = KHD_SNAPSHOT::NONE;
    if (partition.has_parent())
    {
        parent_snapshot = m_khd_design.get_first_snapshot(*partition.get_parent());
        khd_print_debug(MSG_D_LEVEL_2, "Parent is %s, and parent's snapshot is %s",
                        partition.get_parent()->get_partition_name().c_str(), parent_snapshot.c_str());
        if (parent_snapshot == KHD_SNAPSHOT::NONE)
            MSG_INTERNAL_ERROR::report("get_snapshot_to_load(parent) must be called before get_snapshot_to_load(child)",
                                       "KHD", __FILE__, __LINE__);
    }

    KHD_SNAPSHOT result = stage;
    KHD_SNAPSHOT preserved;
    if (!get_preserve_option_on_partition(partition, preserved))
        return false;

    bool directive_used = false;
    if (preserved != KHD_SNAPSHOT::NONE)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Found preserved snapshot from %s", preserved.c_str());
        if (!stored(*m_kdb_service, KDB_PATH(partition.get_vlnv()), preserved))
        {
            const std::string from = stage == KHD_SNAPSHOT::SOURCE ? std::string("Not Set") : stage.to_string();
            khd_post_and_delete(new_WKHD_PARTITION_NOT_PRESERVED(name, preserved.to_string(), from));
        }
        else if (preserved < stage)
        {
            khd_print_debug(MSG_D_LEVEL_2,
                            "Partition preservation @ %s ignored because it's earlier than stage snapshot %s.",
                            preserved.c_str(), stage.c_str());
            khd_post_and_delete(new_IKHD_PRESERVE_SNAPSHOT_IGNORED(partition.get_hpath()));
            directive_used = true;
        }
        else
        {
            result = preserved;
            m_preservation_by_partition[name] = preserved.to_string();
            directive_used = true;
        }
    }

    if (!directive_used)
    {
        const ACF_ASSIGNMENT *kdb_file =
            KHD_UTILS::get_acf_instance_assignment(ACF_VARIABLE_TYPE_KDB_FILE_PARTITION, partition.get_hpath());
        const std::optional<KHD_SNAPSHOT> imported = find_imported_snapshot(partition, result, true, kept);
        if (imported && (stage != KHD_SNAPSHOT::SOURCE || kdb_file != nullptr))
        {
            result = *imported;
            m_preservation_by_partition[name] = imported->to_string();
            if (kdb_file != nullptr)
                m_kdb_file_by_partition[name] = kdb_file->get_value();
        }
        if (!partition.is_root_recompilable_partition() && partition.has_parent() && result < parent_snapshot &&
            inherit_preservation())
        {
            khd_print_debug(MSG_D_LEVEL_2, "... Partition %s inheriting preservation at snapshot %s from parent.",
                            name.c_str(), parent_snapshot.c_str());
            result = parent_snapshot;
            m_preservation_by_partition[name] = parent_snapshot.to_string();
        }
    }

    if (partition.has_parent() &&
        !KHD_UTILS::validate_preservation_inheritance(partition, result, parent_snapshot, stage))
        return false;

    out = result;
    m_khd_design.set_first_snapshot(partition, out);
    khd_print_debug(MSG_D_LEVEL_2, "get_snapshot_to_load return snapshot:%s for partition %s", out.c_str(),
                    name.c_str());
    return true;
}

bool KHD_DATABASE_UTILS::IMPL::get_preserve_option_on_partition(const KHD_PARTITION &partition,
                                                                KHD_SNAPSHOT &out) const
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::IMPL::get_preserve_option_on_partition", "Databases");
    if (!find_preserve_directive(partition, out))
        return false;
    if (out != KHD_SNAPSHOT::NONE)
        return true;
    return get_preserve_assignment_snapshot(partition.get_hpath(), out);
}

bool KHD_DATABASE_UTILS::IMPL::find_preserve_directive(const KHD_PARTITION &partition, KHD_SNAPSHOT &out) const
{
    out = KHD_SNAPSHOT::NONE;
    const std::string partition_name = partition.get_partition_name();
    for (const std::string &value : KHD_CLI_IMPL::instance().get_values("preserve"))
    {
        const std::vector<std::string> pieces = khd_split_at_signs(value);
        const std::string &name = pieces.front();
        const std::string snapshot_text = pieces.size() == 2 ? pieces[1] : std::string();
        bool matches = name == partition_name;
        if (!matches && !name.empty())
        {
            const HDB_INSTANCE_NAME *root = m_khd_design.get_flat_state().get_hdb().get_root();
            const HDB_INSTANCE_NAME *iname = root ? root->find_in_descendants(name) : nullptr;
            const HDB_INSTANCE_NAME *own = partition.get_instance_name();
            if (iname == nullptr || own == nullptr || iname->get_short_hpath() != own->get_short_hpath())
                continue;
            if (!tst_is_regtest_mode())
            {
                khd_post_and_delete(new_EKHD_INVALID_PARTITION_NAME_FOR_PRESERVE_OPTION(name));
                return false;
            }
            matches = true;
        }
        if (!matches)
            continue;
        // An empty snapshot text is an invalid value of the user's: the
        // parser posts it and the partition's load fails.
        const std::optional<KHD_SNAPSHOT> snapshot =
            KHD_CHECK_DESIGN::get_preserve_snapshot_of_assignment(partition_name, snapshot_text, false);
        if (!snapshot)
            return false;
        out = *snapshot;
        return true;
    }
    return true;
}

bool KHD_DATABASE_UTILS::IMPL::get_preserve_assignment_snapshot(const std::string &hpath, KHD_SNAPSHOT &out) const
{
    out = KHD_SNAPSHOT::NONE;
    const ACF_ASSIGNMENT *assignment =
        KHD_UTILS::get_acf_instance_assignment(static_cast<ACF_VARIABLE_TYPE_ENUM>(PRESERVE_VARIABLE), hpath);
    if (assignment == nullptr)
        return true;
    const std::optional<KHD_SNAPSHOT> snapshot =
        KHD_CHECK_DESIGN::get_preserve_snapshot_of_assignment(hpath, assignment->get_unmodified_value(), false);
    if (!snapshot)
        return false;
    out = *snapshot;
    return true;
}

std::optional<KHD_SNAPSHOT> KHD_DATABASE_UTILS::IMPL::get_imported_snapshot(const KDB_PATH &block_path,
                                                                           KHD_SNAPSHOT earliest,
                                                                           bool imported_only,
                                                                           std::vector<KEPT_HEADER> *kept) const
{
    GEN_PROFILER profile("KHD", "get_latest_snapshot(kdb_path)", "Databases");
    for (int s = KHD_SNAPSHOT(KHD_SNAPSHOT::FINALIZED).to_int(); s >= earliest.to_int() && s > 0; --s)
    {
        const KHD_SNAPSHOT snapshot(static_cast<KHD_SNAPSHOT::ENUM>(s));
        if (snapshot == KHD_SNAPSHOT::FASTFORWARD)
            continue;
        KDB_PATH path = block_path;
        path.set_snapshot(snapshot.c_str());
        const KDB_PATH asked = path;
        path = m_kdb_service->complete_path(path, 5);
        // A state that is not there fails its header's read.
        KDB_BASIC_STATE header;
        if (kept != nullptr)
        {
            KDB_READ_STATE_HEADER read;
            if (!kdb_read_state_header_kept(*m_kdb_service, header, path, read))
                continue;
            kept->push_back(KEPT_HEADER{asked, std::move(read)});
        }
        else if (!m_kdb_service->read_state_header(header, path))
            continue;
        if (!imported_only || header.get_imported())
        {
            khd_print_debug(MSG_D_LEVEL_2, "... Partition %s has imported snapshot @ %s.",
                            block_path.get_vlnv().get_name().c_str(), snapshot.c_str());
            return snapshot;
        }
    }
    return std::nullopt;
}

std::optional<KHD_SNAPSHOT> KHD_DATABASE_UTILS::IMPL::find_imported_snapshot(const KHD_PARTITION &partition,
                                                                            KHD_SNAPSHOT earliest,
                                                                            bool imported_only,
                                                                            std::vector<KEPT_HEADER> *kept) const
{
    return get_imported_snapshot(KDB_PATH(partition.get_vlnv()), earliest, imported_only, kept);
}
