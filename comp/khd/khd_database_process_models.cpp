// A loaded partition's models made usable in memory: its name space linked
// into the tree, its netlist numbered design-wide and hung under its black
// box, its constraint and source-file models read for the next commit, and
// for a normal load its block-configuration, port-map and routing models.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <oneapi/tbb/task_group.h>

#include "cellbuilder/cellbuilder.h"
#include "chipstate/chipstate.h"
#include "cpupool/cpupool_handover.h"
#include "cpupool/cpupool_ordered.h"
#include "instancetree/instancetree.h"
#include "khd_debug_dumps_sys.h"
#include "khd_database.h"
#include "khd_database_a2c.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_details_sys.h"
#include "khd_database_model_utils_sys.h"
#include "khd_database_routing_sys.h"
#include "khd_utils_sys.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_renumber.h"
#include "partloader/partloader.h"
#include "partnames/partnames.h"
#include "runtimeinfo/runtimeinfo.h"
#include "sourcemodels/sourcemodels.h"
#include "switchreader/switchreader.h"
#include "synthnetlist/synthnetlist.h"

namespace
{
// The model headers the state's read listed, when they are this state's;
// else null (the header file is then read for them).
const std::vector<KDB_MODEL_HEADER> *listed_models(const KHD_DATABASE_UTILS::IMPL::READ_NETLIST *listed,
                                                   const KDB_BASIC_STATE &state)
{
    return listed != nullptr && listed->models_listed && listed->models_path == state.get_path() ? &listed->models
                                                                                                  : nullptr;
}

bool lock_fxpi_to_re_flow()
{
    static const bool s_on = cfg_is_on("plh_lock_fxpi_to_re_flow", false);
    return s_on;
}

std::string hpath_or_bar(const KHD_PARTITION &partition)
{
    return partition.is_top() ? std::string("|") : partition.get_short_hpath();
}

// The stored netlist keeps atom names, not instance links: atoms without one
// are bound again to the instance of their name in the partition's name space.
// read.unbound marks the atoms that had none when read (binding since then
// only made the marks more than needed) with their names' lengths.
void rebind_instance_names(HDB_NAMESPACE &name_space, const std::vector<CDB_ATOM_NODE *> &atoms,
                           const KHD_DATABASE_UTILS::IMPL::READ_NETLIST &read)
{
    using READ_NETLIST = KHD_DATABASE_UTILS::IMPL::READ_NETLIST;
    const std::vector<uint8_t> &unbound = read.unbound;
    const size_t count = std::min(unbound.size(), atoms.size());
    if (read.unbound_count == 0)
        return;
    // A name the name space lacks costs a search of every instance: past a
    // few atoms one table of the paths, first instance of a path first as
    // the search finds it, answers them all.
    constexpr size_t k_searches = 16;
    size_t searches = 0;
    for (size_t i = 0; i < count && searches <= k_searches; ++i)
    {
        if (unbound[i] != 0 && atoms[i] != nullptr && atoms[i]->get_instance_name() == nullptr)
            ++searches;
    }
    HDB_INSTANCE_NAME *root = name_space.get_root();
    if (searches <= k_searches || root == nullptr)
    {
        for (size_t i = 0; i < count; ++i)
        {
            CDB_ATOM_NODE *atom = unbound[i] != 0 ? atoms[i] : nullptr;
            if (atom != nullptr && atom->get_instance_name() == nullptr)
                atom->set_instance_name(name_space.find_instance(std::string(atom->get_name())));
        }
        return;
    }
    // Looked up by the atoms' names as they are, no string made.
    struct PATH_HASH
    {
        using is_transparent = void;
        size_t operator()(std::string_view path) const { return std::hash<std::string_view>()(path); }
    };
    std::unordered_map<std::string, HDB_INSTANCE_NAME *, PATH_HASH, std::equal_to<>> by_path;
    by_path.emplace(root->get_short_hpath(), root);
    for (HDB_INSTANCE_NAME *instance : root->get_descendants(HDB_SCOPE_ALL))
        by_path.emplace(instance->get_short_hpath(), instance);
    // Only a name as long as some path can be one: the others stay unbound
    // without a look at the atom. By the mark (length plus one), a mark of
    // a long name always looked at. The atoms are bound in runs beside each
    // other.
    std::array<char, 256> mark_wanted{};
    mark_wanted[READ_NETLIST::k_long_name] = 1;
    for (const auto &entry : by_path)
        mark_wanted[std::min<size_t>(entry.first.size() + 1, READ_NETLIST::k_long_name)] = 1;
    constexpr size_t k_run = 16384;
    const size_t runs = std::min<size_t>((count + k_run - 1) / k_run, 64);
    KHD_DATABASE_UTILS::IMPL::run_each(runs, [&unbound, &by_path, &mark_wanted, &atoms, count, runs](size_t run) {
        const size_t begin = count * run / runs;
        const size_t end = count * (run + 1) / runs;
        for (size_t i = begin; i < end; ++i)
        {
            if (mark_wanted[unbound[i]] == 0 || unbound[i] == 0)
                continue;
            CDB_ATOM_NODE *atom = atoms[i];
            if (atom == nullptr || atom->get_instance_name() != nullptr)
                continue;
            const auto it = by_path.find(atom->get_name());
            if (it != by_path.end())
                atom->set_instance_name(it->second);
        }
    });
}

void link_child_namespace(KHD_DESIGN &design, HDB_MODEL_LINKER &linker, KHD_PARTITION &partition)
{
    KHD_PARTITION *owner = partition.get_parent();
    while (owner->has_parent() && !owner->get_state(KHD_PARTITION::s_unspecified)->has_hdb() &&
           !owner->is_user_partition())
        owner = owner->get_parent();

    HDB_INSTANCE_NAME *partition_iname = partition.get_instance_name();
    if (partition_iname != nullptr && partition_iname->get_namespace() != &owner->get_hdb())
    {
        HDB_INSTANCE_NAME *top_root = design.get_top_partition().get_hdb().get_root();
        partition_iname = top_root->find_in_descendants(partition.get_short_hpath());
    }
    if (partition_iname == nullptr)
        MSG_INTERNAL_ERROR::report("partition_iname", "KHD", __FILE__, __LINE__);
    if (partition_iname->get_namespace() != &owner->get_hdb())
        MSG_INTERNAL_ERROR::report("partition_iname->get_namespace() == &parent_partition->get_hdb()", "KHD", __FILE__,
                                   __LINE__);
    linker.link(partition_iname, partition.get_hdb().get_root());
    khd_print_debug(MSG_D_LEVEL_2, "Linked namespace for child partition '%s' to parent at '%s'.",
                    partition.get_short_hpath().c_str(), partition_iname->get_short_hpath().c_str());
}
} // namespace

bool KHD_DATABASE_UTILS::IMPL::process_models(KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, LOAD_TYPE load_type,
                                              bool light, bool names_processed)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::process_models", "Databases");
    if (load_type == LOAD_TYPE::GUI_FLAT_ONLY)
        MSG_INTERNAL_ERROR::report("load_type != LOAD_TYPE::GUI_FLAT_ONLY", "KHD", __FILE__, __LINE__);
    if (!names_processed)
    {
        KHD_STATE &state = *partition.get_state(KHD_PARTITION::s_unspecified);
        basic_state(state).set_models_are_owned_by_snapshot(false);
        if (!process_hdb(partition, snapshot, light))
            return false;
    }
    m_netlist_missing = false;
    // What the read gathered (process_netlist takes it over).
    const READ_NETLIST *listed = m_read_netlist;
    const ATOM_ID_MAP remap = process_netlist(partition, snapshot, light);
    // A state without its netlist cannot be processed further: its load fails
    // here rather than leaving a partition without atoms behind.
    if (m_netlist_missing)
        return false;
    // The process never runs as a graphical front end here.
    if (m_debug)
        KHD_DEBUG::dump_netlist(partition, snapshot, m_khd_design.get_flat_state().get_chip_db(),
                                static_cast<DEV_FAMILY_ENUM>(m_family), &m_khd_design.get_flat_state().get_hdb(), true);
    if (!load_sdc_src_models(partition, listed))
        return false;
    if (load_type != LOAD_TYPE::NORMAL)
        return true;

    if (!KHD_DATABASE_MODEL_UTILS::process_a2c_listed(
            partition, remap, snapshot,
            listed_models(listed, basic_state(*partition.get_state(KHD_PARTITION::s_unspecified)))))
        return false;
    KHD_STATE &flat = m_khd_design.get_flat_state();
    const bool debug_high = m_debug_high;
    // The port maps in a spawned task, the routing on this thread.
    run_beside(
        [&partition, &remap, snapshot, &flat, debug_high] {
            KHD_DATABASE_MODEL_UTILS::process_u2b2_maps(partition, remap, snapshot, true, flat, debug_high);
        },
        [&partition, &remap, snapshot] {
            KHD_DATABASE_MODEL_UTILS::process_routing_model(partition, remap, snapshot);
            return true;
        });
    if (m_debug_high)
    {
        khd_print_debug(MSG_D_LEVEL_3, "Preserved slacks of partition %s loaded", partition.get_short_hpath().c_str());
        KHD_DEBUG::dump_preserved_slacks(partition, snapshot, true);
    }
    return true;
}

bool KHD_DATABASE_UTILS::IMPL::process_hdb(KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, bool light)
{
    GEN_PROFILER profile("KHD", "process_hdb", "Databases");
    KHD_STATE &state = *partition.get_state(KHD_PARTITION::s_unspecified);
    if (!state.has_hdb())
    {
        khd_print_debug(MSG_D_LEVEL_2, "While loading partition \"%s:\" block %s is missing HDB",
                        partition.get_short_hpath().c_str(), partition.get_vlnv().to_string().c_str());
        return false;
    }
    HDB_NAMESPACE &name_space = state.get_hdb();
    if (!name_space.complete_successfully() && !m_keep_load_on_check_failure)
    {
        khd_post_and_delete(new_EKHD_PARTITION_COMPILATION_FAILED(snapshot.to_string(), hpath_or_bar(partition)));
        return false;
    }
    HDB_NAMESPACE &flat_hdb = m_khd_design.get_flat_state().get_hdb();
    if (partition.is_top())
        KHD_DATABASE_MODEL_UTILS::process_hdb_cap(&name_space, &flat_hdb, !light);

    if (snapshot == KHD_SNAPSHOT::SYNTHESIZED && cfg_is_on("khd_enable_device_change_workaround", false))
    {
        HDB_CHIP *flat_chip = flat_hdb.get_chip();
        HDB_CHIP *chip = name_space.get_chip();
        if (flat_chip != nullptr && chip != nullptr && flat_chip->get_device() != nullptr)
        {
            auto device = std::make_unique<HDB_DEVICE>();
            device->set_name(flat_chip->get_device()->get_name());
            chip->set_device(std::move(device));
        }
    }

    if (m_model_linker == nullptr)
        MSG_INTERNAL_ERROR::report("m_model_linker != nullptr", "KHD", __FILE__, __LINE__);
    if (partition.is_top())
    {
        m_model_linker->link(flat_hdb.get_root(), name_space.get_root());
        khd_print_debug(MSG_D_LEVEL_2, "Linked root partition's namespace to the flat block's namespace.");
    }
    else
    {
        link_child_namespace(m_khd_design, *m_model_linker, partition);
    }
    if (m_debug_high)
    {
        khd_print_debug(MSG_D_LEVEL_3, "Names of partition %s loaded at %s", partition.get_short_hpath().c_str(),
                        snapshot.c_str());
        KHD_DEBUG::dump_hdb(partition, snapshot, true);
    }
    return true;
}

bool KHD_DATABASE_UTILS::IMPL::run_beside(const std::function<void()> &spawned,
                                          const std::function<bool()> &inline_part)
{
    bool result = false;
    tbb::task_group group;
    tbb::task_handle task = group.defer(cpu_handed_over([&spawned] { spawned(); }));
    cpu_handover_release();
    group.run(std::move(task));
    try
    {
        group.run_and_wait([&] { result = inline_part(); });
    }
    catch (...)
    {
        cpu_handover_acquire();
        throw;
    }
    cpu_handover_acquire();
    return result;
}

void KHD_DATABASE_UTILS::IMPL::run_each(size_t count, const std::function<void(size_t)> &work)
{
    if (count == 0)
        return;
    if (count == 1)
    {
        work(0);
        return;
    }
    tbb::task_group group;
    std::vector<tbb::task_handle> tasks;
    tasks.reserve(count - 1);
    for (size_t i = 1; i < count; ++i)
        tasks.push_back(group.defer(cpu_handed_over([&work, i] { work(i); })));
    cpu_handover_release();
    for (tbb::task_handle &task : tasks)
        group.run(std::move(task));
    try
    {
        group.run_and_wait([&work] { work(0); });
    }
    catch (...)
    {
        cpu_handover_acquire();
        throw;
    }
    cpu_handover_acquire();
}

void KHD_DATABASE_UTILS::IMPL::run_ready_in_order(size_t count, const std::function<void(size_t)> &ready,
                                                  const std::function<void(size_t)> &in_order,
                                                  const std::function<void()> &prologue)
{
    if (count == 0)
    {
        if (prologue)
            prologue();
        return;
    }
    using CLOCK = std::chrono::steady_clock;
    std::atomic<size_t> next{0};
    std::vector<char> done(count, 0);
    // When each ready part started, and the time the ended ones took: what
    // the choice of the last item below goes by.
    std::vector<CLOCK::time_point> started(count);
    CLOCK::duration ready_time{};
    size_t ready_ended = 0;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable ended;
    // Claims the next item and runs its ready part; false when none is left.
    const auto claim = [&]() {
        const size_t i = next.fetch_add(1);
        if (i >= count)
            return false;
        const CLOCK::time_point start = CLOCK::now();
        {
            const std::lock_guard<std::mutex> lock(mutex);
            started[i] = start;
        }
        std::exception_ptr error;
        try
        {
            ready(i);
        }
        catch (...)
        {
            error = std::current_exception();
        }
        const CLOCK::time_point end = CLOCK::now();
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (error && !failure)
                failure = error;
            done[i] = 1;
            ready_time += end - start;
            ++ready_ended;
        }
        ended.notify_all();
        return true;
    };
    CLOCK::duration in_order_time{};
    size_t in_order_ended = 0;
    // With one item left unclaimed while item i is run by a helper: whether
    // this thread should read it rather than leave it to the helper ending
    // first. Left, it is read once that helper ends, while this thread
    // processes items i to the one before it; read here, those wait until
    // it is read. So this thread takes it when, by the times so far, no
    // helper ends before this thread would be done processing them.
    // Called with the mutex held.
    const auto take_last = [&](size_t i) {
        if (ready_ended == 0 || in_order_ended == 0)
            return false;
        const CLOCK::duration ready_each = ready_time / static_cast<int64_t>(ready_ended);
        const CLOCK::duration in_order_each = in_order_time / static_cast<int64_t>(in_order_ended);
        const CLOCK::time_point now = CLOCK::now();
        const CLOCK::duration pending = in_order_each * static_cast<int64_t>(count - 1 - i);
        for (size_t j = i; j + 1 < count; ++j)
        {
            if (done[j] == 0 && started[j] + ready_each - now <= pending)
                return false;
        }
        return true;
    };
    // Helpers only where the processor pool has threads for them: this
    // thread claims whatever they have not.
    const size_t helpers = std::min(count, cpu_thread_limit()) - 1;
    tbb::task_group group;
    std::vector<tbb::task_handle> tasks;
    tasks.reserve(helpers);
    for (size_t h = 0; h < helpers; ++h)
        tasks.push_back(group.defer(cpu_handed_over([&claim] {
            while (claim())
            {
            }
        })));
    cpu_handover_release();
    for (tbb::task_handle &task : tasks)
        group.run(std::move(task));
    try
    {
        if (prologue)
            prologue();
        for (size_t i = 0; i < count; ++i)
        {
            // Waits only while a helper runs the item's ready part, else
            // claims the next item; the last unclaimed one as take_last
            // tells.
            while (true)
            {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    if (done[i] != 0)
                        break;
                    const size_t claimed = next.load();
                    if (claimed >= count ||
                        (helpers != 0 && i < claimed && claimed + 1 == count && !take_last(i)))
                    {
                        ended.wait(lock, [&] { return done[i] != 0; });
                        break;
                    }
                }
                claim();
            }
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (failure)
                    break;
            }
            const CLOCK::time_point start = CLOCK::now();
            in_order(i);
            const CLOCK::duration took = CLOCK::now() - start;
            const std::lock_guard<std::mutex> lock(mutex);
            in_order_time += took;
            ++in_order_ended;
        }
    }
    catch (...)
    {
        // The helpers stop claiming; the ones running end before this frame goes.
        next.store(count);
        group.wait();
        cpu_handover_acquire();
        throw;
    }
    group.wait();
    cpu_handover_acquire();
    if (failure)
        std::rethrow_exception(failure);
}

void KHD_DATABASE_UTILS::IMPL::run_in_order_then_beside(size_t count, const std::function<void(size_t)> &in_order,
                                                        const std::function<void(size_t)> &beside)
{
    tbb::task_group group;
    // The started tasks end before this frame goes; a failure of the steps
    // in order wins over the tasks' own.
    std::exception_ptr failure;
    try
    {
        for (size_t i = 0; i < count; ++i)
        {
            in_order(i);
            tbb::task_handle task = group.defer(cpu_handed_over([&beside, i] { beside(i); }));
            cpu_handover_release();
            group.run(std::move(task));
        }
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    try
    {
        group.wait();
    }
    catch (...)
    {
        if (!failure)
            failure = std::current_exception();
    }
    cpu_handover_acquire();
    if (failure)
        std::rethrow_exception(failure);
}

size_t KHD_DATABASE_UTILS::IMPL::visit_atom_pieces(const std::vector<CDB_ATOM_NETLIST::NODE_RUN> &runs,
                                                   const std::function<void(size_t, const CDB_ATOM_NODE &)> &visit)
{
    return visit_atom_pieces_inline(runs, visit);
}

std::vector<const CDB_ATOM_NODE *> KHD_DATABASE_UTILS::IMPL::select_atoms(
    const std::vector<CDB_ATOM_NETLIST::NODE_RUN> &runs, const std::function<bool(const CDB_ATOM_NODE &)> &keep)
{
    return select_atoms_inline(runs, keep);
}

KHD_DATABASE_UTILS::IMPL::ATOM_ID_MAP KHD_DATABASE_UTILS::IMPL::process_netlist(KHD_PARTITION &partition,
                                                                              KHD_SNAPSHOT snapshot, bool light)
{
    GEN_PROFILER profile("KHD", "process_netlist", "Databases");
    ATOM_ID_MAP remap;
    KHD_STATE &state = *partition.get_state(KHD_PARTITION::s_unspecified);
    KDB_BASIC_STATE &kdb_state = basic_state(state);

    if (snapshot < KHD_SNAPSHOT(KHD_SNAPSHOT::SYNTHESIZED))
    {
        khd_print_debug(MSG_D_LEVEL_2, "Processing SGATES netlist ...");
        KDB_MODEL *model = kdb_state.get_model(CDB_SGATE_KDB_MODEL::s_model_type_string, false);
        if (model == nullptr)
            MSG_INTERNAL_ERROR::report("model", "KHD", __FILE__, __LINE__);
        auto *sgates_model = kdb_model_cast_to<CDB_SGATE_KDB_MODEL>(model);
        if (sgates_model == nullptr)
            MSG_INTERNAL_ERROR::report("sgates_model", "KHD", __FILE__, __LINE__);
        CDB_SGATE_HIER *hier = sgates_model->get_hier();
        if (hier == nullptr)
            MSG_INTERNAL_ERROR::report("hier", "KHD", __FILE__, __LINE__);
        hier->set_namespace(&state.get_hdb());
        return remap;
    }

    if (partition.is_top())
    {
        CDB_ATOM_NODE::s_next_id = 0;
        CDB_ATOM_NODE::forbid_id_manipulation();
        CDB_ATOM_FACTORY::release_singleton_pool();
    }
    KHD_STATE &flat = m_khd_design.get_flat_state();
    if (kdb_state.get_compatible())
    {
        if (DMGR_UTILITY::get_current_device() == nullptr)
        {
            HDB_CHIP *chip = flat.get_hdb().get_chip();
            const std::string part = chip && chip->get_device() ? chip->get_device()->get_name() : std::string();
            if (dstr_exists_dev_part_enum_by_string(part))
                DMGR_UTILITY::create_device(dstr_get_dev_part_enum_by_string(part));
        }
        if (DMGR_UTILITY::get_current_device() == nullptr)
            MSG_INTERNAL_ERROR::report("Something is wrong while loading version-compatible partition database file.",
                                       "KHD", __FILE__, __LINE__);
        KHD_UTILS::load_place_and_route_ddb();
    }

    if (!state.has_netlist())
    {
        khd_print_debug(MSG_D_LEVEL_2, "Error: While loading partition \"%s:\" block %s is missing netlist",
                        partition.get_short_hpath().c_str(), partition.get_vlnv().to_string().c_str());
        khd_post_and_delete(new_EKHD_CANNOT_LOAD_DATABASE(snapshot.to_string()));
        m_netlist_missing = true;
        return remap;
    }

    CDB_ATOM_NETLIST &netlist = state.get_netlist();
    khd_print_debug(MSG_D_LEVEL_2, "Processing netlist with %u nodes", static_cast<unsigned>(netlist.size()));
    netlist.set_namespace(&state.get_hdb(), state.get_hdb().get_root());
    // A child's netlist was looked at where it was read.
    const READ_NETLIST *read = m_read_netlist;
    m_read_netlist = nullptr;
    READ_NETLIST gathered;
    if (read == nullptr || read->netlist != &netlist || read->atoms != netlist.raw_nodes().size())
    {
        gather_read_netlist(netlist, gathered);
        read = &gathered;
    }
    rebind_instance_names(state.get_hdb(), netlist.raw_nodes(), *read);
    if (!netlist.get_own_all_nodes())
        MSG_INTERNAL_ERROR::report("netlist.get_own_all_nodes()", "KHD", __FILE__, __LINE__);
    if (!read->sane)
        MSG_INTERNAL_ERROR::report("netlist.sanity_check()", "KHD", __FILE__, __LINE__);

    CDB_CHIP_DB_ENTRY *chip_entry = flat.has_chip_db() ? flat.get_chip_db() : nullptr;
    if (!lock_fxpi_to_re_flow())
    {
        // Every stored id to its atom's new one, an atom that keeps its id
        // onto itself: the stored maps keyed by atom id name it too, so the
        // map must find it. Stored ids are unique (the netlist check above).
        // The renumbering follows the order the atoms are owned in, and an
        // atom's place there is its stored id less the netlist's first (the
        // check again): every new id is the stored one plus one shift, read
        // off the first atom, and the map is made without a second walk of
        // the atoms (nor a list of the changed ids).
        // A netlist numbered where it was read from the id its turn starts
        // at (no earlier netlist took other ids meanwhile) keeps its ids.
        // The counter moves past its atoms only while it stands at their
        // first id (one step, as a renumbering takes its ids).
        const std::vector<CDB_ATOM_NODE *> &atoms = netlist.raw_nodes();
        int32_t first = static_cast<int32_t>(read->numbered_from);
        const bool kept = read->numbered_from >= 0 && read->numbered_from <= INT32_MAX &&
                          netlist.get_atom(first) == (atoms.empty() ? nullptr : atoms.front()) &&
                          CDB_ATOM_NODE::s_next_id.compare_exchange_strong(
                              first, first + static_cast<int32_t>(atoms.size()));
        if (!kept)
            cdb_atom_netlist_renumber(netlist);
        if (read->sane && !atoms.empty())
        {
            const int64_t shift = static_cast<int64_t>(atoms.front()->get_id()) - read->first_id;
            remap.emplace_run(read->first_id, static_cast<int32_t>(read->first_id + shift), read->atoms);
        }
    }

    if (partition.has_parent())
    {
        KHD_PARTITION &parent = *partition.get_parent();
        if (parent.get_state(KHD_PARTITION::s_unspecified)->has_netlist())
        {
            CDB_ATOM_BLACKBOX *blackbox =
                KHD_UTILS::find_blackbox_in_parent_netlist(partition.get_instance_name(), parent);
            if (blackbox == nullptr)
                MSG_INTERNAL_ERROR::report_varg(
                    "KHD", __FILE__, __LINE__,
                    "While loading partition \"%s\" with block %s: cannot find corresponding component in parent "
                    "netlist",
                    partition.get_short_hpath().c_str(), partition.get_vlnv().to_string().c_str());
            blackbox->link_child_netlist(&netlist);
        }
    }
    else if (chip_entry == nullptr)
    {
        khd_print_debug(MSG_D_LEVEL_2, "BEWARE: chip_db initialization is skipped!");
    }
    else
    {
        KHD_DATABASE_MODEL_UTILS::set_chip_entry_for_cap(netlist, *chip_entry, flat.get_hdb(), !light);
    }
    return remap;
}

bool KHD_DATABASE_UTILS::IMPL::numbers_read_netlists()
{
    return !lock_fxpi_to_re_flow();
}

void KHD_DATABASE_UTILS::IMPL::gather_read_netlist(CDB_ATOM_NETLIST &netlist, READ_NETLIST &out)
{
    out.netlist = &netlist;
    const std::vector<CDB_ATOM_NODE *> &atoms = netlist.raw_nodes();
    out.atoms = atoms.size();
    // A netlist just read summarizes its atoms itself (each its netlist's,
    // numbered in order from its first id, none with an instance name yet):
    // its name marks are taken over, without a walk of the atoms.
    CDB_ATOM_NETLIST::READ_SUMMARY summary = netlist.take_read_summary();
    static_assert(CDB_ATOM_NETLIST::READ_SUMMARY::k_long_name == READ_NETLIST::k_long_name);
    if (!atoms.empty() && summary.name_marks.size() == atoms.size())
    {
        out.unbound = std::move(summary.name_marks);
        out.unbound_count = atoms.size();
        out.sane = true;
        out.first_id = summary.first_id;
        return;
    }
    // A byte an atom (the list of positions and lengths it replaced took
    // eight, fresh memory on a first load).
    out.unbound.assign(atoms.size(), 0);
    size_t unbound = 0;
    // The netlist's check (CDB_ATOM_NETLIST::sanity_check: each atom its
    // netlist's, its id the netlist's first id plus its position) in the
    // same walk as the look for unbound atoms, each atom read once: the
    // first atom found by its id is at the first place, so its id is the
    // netlist's first.
    const int64_t first = atoms.empty() ? 0 : atoms.front()->get_id();
    bool sane = atoms.empty() || netlist.get_atom(atoms.front()->get_id()) == atoms.front();
    bool bad = false;
    for (size_t i = 0; i < atoms.size(); ++i)
    {
        const CDB_ATOM_NODE *atom = atoms[i];
        if (atom == nullptr)
        {
            bad = true;
            continue;
        }
        bad = bad || atom->get_parent_netlist() != &netlist || atom->get_id() != first + static_cast<int64_t>(i);
        if (atom->get_instance_name() == nullptr)
        {
            out.unbound[i] =
                static_cast<uint8_t>(std::min<size_t>(atom->get_name().size() + 1, READ_NETLIST::k_long_name));
            ++unbound;
        }
    }
    sane = sane && !bad;
    out.unbound_count = unbound;
    out.sane = sane;
    out.first_id = sane && !atoms.empty() ? atoms.front()->get_id() : 0;
}

void KHD_DATABASE_UTILS::IMPL::list_read_models(const KDB_BASIC_STATE &state, READ_NETLIST &out) const
{
    if (m_kdb_service == nullptr)
        return;
    out.models_path = state.get_path();
    out.models = m_kdb_service->list_model_headers(out.models_path);
    out.models_listed = true;
}

void KHD_DATABASE_UTILS::IMPL::keep_listed_models(READ_NETLIST &read)
{
    if (read.models_listed)
        m_listed_models[read.models_path.to_string()] = std::move(read.models);
    read.models_listed = false;
}

bool KHD_DATABASE_UTILS::IMPL::load_sdc_src_models(KHD_PARTITION &partition, const READ_NETLIST *listed)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::IMPL::load_sdc_src_models", "Databases");
    if (m_kdb_service == nullptr)
        MSG_INTERNAL_ERROR::report("m_kdb_service != nullptr", "KHD", __FILE__, __LINE__);
    KDB_BASIC_STATE &state = basic_state(*partition.get_state(KHD_PARTITION::s_unspecified));
    // The headers listed where the state was read, beside the other reads,
    // when they are this state's: the header file is not read again here.
    std::vector<KDB_MODEL_HEADER> own;
    const std::vector<KDB_MODEL_HEADER> *reused = listed_models(listed, state);
    if (reused == nullptr)
        own = m_kdb_service->list_model_headers(state.get_path());
    for (const KDB_MODEL_HEADER &header : reused != nullptr ? *reused : own)
    {
        if (header.get_type() != KHD_SDC_DATABASE_MODEL::s_model_type_string &&
            header.get_type() != KHD_SOURCE_DATABASE_MODEL::s_model_type_string)
            continue;
        const std::string name = header.get_path().get_model_name();
        if (state.get_model(name, false) == nullptr)
        {
            khd_print_debug(MSG_D_LEVEL_2, "Unable to load model \"%s\" for partition \"%s\"", name.c_str(),
                            partition.get_partition_name().c_str());
            return false;
        }
    }
    return true;
}
