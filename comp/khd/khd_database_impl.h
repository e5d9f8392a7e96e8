#pragma once
// The private side of the database facade: the fields that the load, commit
// and unload work on.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "khd_constraints_sys.h"
#include "khd_database.h"
#include "khd_msg_collect.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "templatekit/ktl_id_remap.h"

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_CHIP_DB_ENTRY;
class HDB_NAMESPACE;
class KDB_SERVICE;
class KDB_BASIC_STATE;
class KHD_CHECKED_ATOMS_SCOPE;
class KHD_STATE;
class U2B2_MAPPING_MODEL;

// The model-store state behind a design or partition state
// (khd_database_load.cpp).
KDB_BASIC_STATE &basic_state(KHD_STATE &state);

class KHD_DATABASE_UTILS::IMPL
{
public:
    // Makes the chip's part the current device unless it already is
    // (khd_database_bcm.cpp).
    static void try_load_ddb(const CDB_CHIP_DB_ENTRY *chip);
    explicit IMPL(KHD_DESIGN &design);
    ~IMPL();
    IMPL(const IMPL &) = delete;
    IMPL &operator=(const IMPL &) = delete;

    // The chain of design checks run on every normal load. Its netlist
    // checks share the atoms of checked, or of a scope of their own.
    bool check_design(KHD_SNAPSHOT &snapshot, bool errors_as_warnings, KHD_CHECKED_ATOMS_SCOPE *checked = nullptr);
    // Whether the partition may be imported from the partition database file
    // (see KHD_DATABASE_UTILS::check_ip_before_import).
    std::optional<bool> check_ip_before_import(const std::string &partition_name, const std::string &hpath,
                                               const std::string &kdb_file);

    // Name-space integrity (khd_check_namespaces.cpp): every instance name
    // points back to its name space or to none; no option of a name of the
    // name space has an assignment owned by another name space's section
    // (each such option goes to the debug channel).
    static bool check_inames_back_pointer_to_namespace(const KHD_DESIGN &design);
    static bool check_no_dirty_hdb_option_pointers(HDB_NAMESPACE *name_space, const KHD_PARTITION *owner);
    // The load's use of both: an internal error when either fails.
    static void check_name_space_pointers_after_load(KHD_DESIGN &design);

    // Netlist checks of the load (khd_check_netlist*.cpp). Each posts its
    // own findings, as warnings when suppress is set; those given a scope
    // (checked) take the atoms they look at from it.
    // Every child netlist hangs under a black box of its parent's netlist and
    // every black box holds a child netlist (the breaks go to the debug
    // channel).
    static bool check_netlists_linked(const KHD_DESIGN &design);
    // The first partition below the top (pre-order) whose netlist is empty.
    static bool check_partitions_have_ports(const KHD_DESIGN &design, bool suppress);
    // The first output port fed straight by a boundary port whose wire comes
    // back to itself through the boundaries.
    static bool check_for_wire_loopbacks(const KHD_PARTITION &top, bool suppress,
                                         KHD_CHECKED_ATOMS_SCOPE *checked = nullptr);
    // Every boundary terminal of the design has its partner on the other
    // side; skipped without a chip or netlist, or while a partition holds
    // several states.
    static bool check_for_dangling_ports(const KHD_DESIGN &design, const CDB_CHIP_DB_ENTRY *chip,
                                         KHD_SNAPSHOT snapshot, bool suppress,
                                         KHD_CHECKED_ATOMS_SCOPE *checked = nullptr);
    // After placement: outputs that leave a child partition have a port map
    // or routing to where they go.
    static bool check_port_map_db_consistency(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot,
                                              KHD_CHECKED_ATOMS_SCOPE *checked = nullptr);
    // Whether check_port_map_db_consistency looks at the atoms at all (it
    // may still end the process for want of the bundle's port map).
    static bool port_map_check_walks(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot);
    // An atom whose outputs check_port_map_db_consistency looks at: one
    // with an output into a black box or boundary port.
    static bool is_port_map_sender(const CDB_ATOM_NODE &atom);

    // Snapshots on disk and the current snapshot.
    static void get_latest_snapshot(KHD_SNAPSHOT &out, bool successful_only, std::set<KHD_SNAPSHOT> *all);
    bool invalidate_stale_snapshots(const KDB_PATH &path, KHD_SNAPSHOT snapshot) const;
    bool delete_snapshot(KDB_PATH path, KHD_SNAPSHOT snapshot) const;
    bool set_current_snapshot(KHD_SNAPSHOT snapshot, bool eco_request, bool keep_stale);
    void set_family_and_part();

    // The partition tree load and the choice of each partition's snapshot.
    bool load_partition_tree(KHD_PARTITION &partition, KHD_SNAPSHOT stage, LOAD_TYPE load_type, bool light,
                             bool skip_recompilable_children);
    // Its steps (khd_database_tree_load.cpp): the snapshot chosen and
    // announced; the state read from the store (its failure posted); the
    // read state's models processed, then its children's states read beside
    // each other and processed in tree order.
    // The tree's first partition leaves its netlist model out of its state's
    // read (DEFERRED_NETLIST) and reads it beside its children's states,
    // which its processed names list.
    struct DEFERRED_NETLIST;
    // A state header read while a snapshot is chosen, kept when the chooser
    // gives a list for them: the chosen state's read then takes its header
    // from the list instead of reading it again.
    struct KEPT_HEADER;
    bool choose_partition_snapshot(KHD_PARTITION &partition, KHD_SNAPSHOT stage, KHD_SNAPSHOT &chosen,
                                   std::vector<KEPT_HEADER> *kept = nullptr);
    bool read_partition_state(KHD_PARTITION &partition, KHD_SNAPSHOT chosen, DEFERRED_NETLIST *deferred = nullptr);
    void post_state_read_failure(const KHD_PARTITION &partition, KHD_SNAPSHOT chosen, bool incompatible,
                                 const KDB_PATH *read_path);
    bool process_partition_tree(KHD_PARTITION &partition, KHD_SNAPSHOT chosen, KHD_SNAPSHOT stage,
                                LOAD_TYPE load_type, bool light, bool skip_recompilable_children,
                                DEFERRED_NETLIST *deferred = nullptr);
    bool get_snapshot_to_load(const KHD_PARTITION &partition, KHD_SNAPSHOT stage, KHD_SNAPSHOT &out,
                              std::vector<KEPT_HEADER> *kept = nullptr);
    bool get_preserve_option_on_partition(const KHD_PARTITION &partition, KHD_SNAPSHOT &out) const;
    bool find_preserve_directive(const KHD_PARTITION &partition, KHD_SNAPSHOT &out) const;
    bool get_preserve_assignment_snapshot(const std::string &hpath, KHD_SNAPSHOT &out) const;
    std::optional<KHD_SNAPSHOT> get_imported_snapshot(const KDB_PATH &block_path, KHD_SNAPSHOT earliest,
                                                      bool imported_only,
                                                      std::vector<KEPT_HEADER> *kept = nullptr) const;
    std::optional<KHD_SNAPSHOT> find_imported_snapshot(const KHD_PARTITION &partition, KHD_SNAPSHOT earliest,
                                                       bool imported_only,
                                                       std::vector<KEPT_HEADER> *kept = nullptr) const;

    // Routing checks around a commit (khd_database_route_check.cpp): before
    // it, whether the flat routing of a placed or routed snapshot is
    // complete; after it, whether the partitions' shares add up to the flat
    // routing. Both end in an internal error when the routing is broken.
    static void check_snapshot_has_complete_routing(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot);
    static void validate_split_route(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot);

    // Per-partition model processing.
    using ATOM_ID_MAP = KTL_ID_REMAP;
    // With names_processed, the caller has run process_hdb already.
    bool process_models(KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, LOAD_TYPE load_type, bool light,
                        bool names_processed = false);
    bool process_hdb(KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, bool light);
    ATOM_ID_MAP process_netlist(KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, bool light);
    // What the processing of a netlist needs of its atoms as they were
    // read: its check (CDB_ATOM_NETLIST::sanity_check), the atom count and
    // the stored id of the first atom (the check holds every atom's id to be
    // the first one plus its position, so these give every stored id), and
    // a byte per atom by position: 0 for an atom with an instance name,
    // else its name's length plus one (k_long_name for a name of 254 bytes
    // or more). Gathered by the task that read a child's netlist, beside the
    // other children's reads, while its atoms are in that processor's
    // cache; for the top just before its processing.
    struct READ_NETLIST
    {
        static constexpr uint8_t k_long_name = 255;
        const CDB_ATOM_NETLIST *netlist = nullptr;
        bool sane = false;
        size_t atoms = 0;
        int32_t first_id = 0;
        // The atoms without an instance name.
        size_t unbound_count = 0;
        std::vector<uint8_t> unbound;
        // The first id the atoms were numbered from where they were read
        // (ahead of the netlist's turn, see numbers_read_netlists), else -1:
        // the stored ids are then the ids less (numbered_from - first_id).
        int64_t numbered_from = -1;
        // The state's stored model headers, listed by the read task too
        // (a read of the state's header file); models_listed tells whether
        // they were, for the state at models_path.
        bool models_listed = false;
        KDB_PATH models_path;
        std::vector<KDB_MODEL_HEADER> models;
    };
    // Lists the state's stored model headers into out.
    void list_read_models(const KDB_BASIC_STATE &state, READ_NETLIST &out) const;
    // Takes the netlist's read summary when it has one (a netlist just read).
    static void gather_read_netlist(CDB_ATOM_NETLIST &netlist, READ_NETLIST &out);
    // Whether a load numbers its atom netlists design-wide (the numbering
    // process_netlist gives each netlist at its turn, which a netlist
    // numbered where it was read, from the id its turn starts at, already
    // has).
    static bool numbers_read_netlists();
    // The stored model headers the partition tree's reads listed, by state
    // path, for the load's checks (taken over once a state is processed).
    std::map<std::string, std::vector<KDB_MODEL_HEADER>> m_listed_models;
    void keep_listed_models(READ_NETLIST &read);
    // The gathered facts of the next netlist processed; null when none were.
    const READ_NETLIST *m_read_netlist = nullptr;
    // listed: the state's model headers when the read listed them, else null.
    bool load_sdc_src_models(KHD_PARTITION &partition, const READ_NETLIST *listed = nullptr);

    // Runs spawned in a task of its own while this thread runs inline, then
    // waits for both; answers inline's result. An exception of either
    // cancels the other side and is rethrown here.
    static bool run_beside(const std::function<void()> &spawned, const std::function<bool()> &inline_part);
    // Runs work(0) .. work(count - 1) in tasks of one group, this thread
    // taking its share, and waits for all; the first exception is rethrown
    // here once every task has ended. The processor pool's limit holds.
    static void run_each(size_t count, const std::function<void(size_t)> &work);
    // Runs ready(0) .. ready(count - 1) beside each other (tasks and this
    // thread claim them in index order) and in_order(i) on this thread in
    // index order, each as soon as ready(i) has ended: the ordered part of
    // one item overlaps the others' ready parts. An exception ends the
    // ordered part; the first one is rethrown here once every task has ended.
    // prologue, when given, runs on this thread once the helpers have
    // started and before this thread claims an item (a ready part that
    // needs what it makes waits for it); its exception ends the run too.
    static void run_ready_in_order(size_t count, const std::function<void(size_t)> &ready,
                                   const std::function<void(size_t)> &in_order,
                                   const std::function<void()> &prologue = {});
    // Runs in_order(0) .. in_order(count - 1) on this thread in index order
    // and, as each ends, beside(i) in a task of its own: one item's beside
    // part overlaps the ordered parts of the items after it. Waits for all;
    // an exception ends the ordered part, and the first one is rethrown here
    // once every started task has ended.
    static void run_in_order_then_beside(size_t count, const std::function<void(size_t)> &in_order,
                                         const std::function<void(size_t)> &beside);
    // Cuts the atoms of a walk (CDB_ATOM_NETLIST::node_runs) into pieces of
    // about equal size, in walk order, and runs visit(piece, atom) for each
    // atom of each piece, the pieces beside each other (run_each); returns
    // the piece count.
    static size_t visit_atom_pieces(const std::vector<CDB_ATOM_NETLIST::NODE_RUN> &runs,
                                    const std::function<void(size_t, const CDB_ATOM_NODE &)> &visit);
    // The same with the visit compiled into the walk of each piece (no call
    // through a std::function per atom).
    template <class VISIT>
    static size_t visit_atom_pieces_inline(const std::vector<CDB_ATOM_NETLIST::NODE_RUN> &runs, const VISIT &visit);
    // The atoms of a walk that pass the test, in walk order. Pieces of the
    // walk are tested beside each other: the test only reads.
    static std::vector<const CDB_ATOM_NODE *> select_atoms(const std::vector<CDB_ATOM_NETLIST::NODE_RUN> &runs,
                                                          const std::function<bool(const CDB_ATOM_NODE &)> &keep);
    template <class KEEP>
    static std::vector<const CDB_ATOM_NODE *> select_atoms_inline(const std::vector<CDB_ATOM_NETLIST::NODE_RUN> &runs,
                                                                 const KEEP &keep);

    // The atoms the load's netlist checks look at, each list in the order
    // its check walks: the boundary ports that are outputs and those that
    // are bidirectional (every level), the placed atoms other than
    // co-placed registers, the termination atoms and, when the scope asks
    // for them, the port-map senders (flattened), and each netlist's own
    // boundary ports and black boxes. Found in one walk of the design's
    // atoms (khd_check_netlist.cpp) by the first check given a
    // CHECKED_ATOMS_SCOPE: the checks it is given to only read the netlists,
    // and so do the load's steps between its design checks and its port-map
    // check.
    struct CHECKED_ATOMS
    {
        const CDB_ATOM_NETLIST *top = nullptr;
        std::vector<const CDB_ATOM_NODE *> output_ports;
        std::vector<const CDB_ATOM_NODE *> bidir_ports;
        std::vector<const CDB_ATOM_NODE *> placed;
        std::vector<const CDB_ATOM_NODE *> terminations;
        bool with_senders = false;
        std::vector<const CDB_ATOM_NODE *> senders;
        std::unordered_map<const CDB_ATOM_NETLIST *, std::vector<const CDB_ATOM_NODE *>> ports_and_boxes;
        // False when a netlist hangs under more than one black box: its own
        // atoms are then looked up by the check itself.
        bool by_netlist = true;
    };
    using CHECKED_ATOMS_SCOPE = KHD_CHECKED_ATOMS_SCOPE;
    // The lists of top's design, found on the first call with the scope;
    // null without a scope or for another top netlist than the first.
    static const CHECKED_ATOMS *checked_atoms(CHECKED_ATOMS_SCOPE *scope, const CDB_ATOM_NETLIST &top);
    enum class CHECKED_LIST
    {
        OUTPUT_PORTS,
        BIDIR_PORTS,
        PLACED,
        TERMINATIONS
    };
    // Whether atom belongs in the list, for the scope's walk and for a check
    // run without a scope alike.
    static bool belongs_to(CHECKED_LIST list, const CDB_ATOM_NODE &atom);
    // The list of top's design: the scope's when there is one, else
    // selected now into own.
    static const std::vector<const CDB_ATOM_NODE *> &checked_list(CHECKED_ATOMS_SCOPE *scope,
                                                                  const CDB_ATOM_NETLIST &top, CHECKED_LIST list,
                                                                  std::vector<const CDB_ATOM_NODE *> &own);
    // The port-map senders of top's design in flattened order: the scope's
    // when it selects them, else selected now into own.
    static const std::vector<const CDB_ATOM_NODE *> &port_map_senders(CHECKED_ATOMS_SCOPE *scope,
                                                                      const CDB_ATOM_NETLIST &top,
                                                                      std::vector<const CDB_ATOM_NODE *> &own);

    // The design load's own steps.
    bool load_design(KHD_SNAPSHOT snapshot, LOAD_TYPE type, const LOAD_SETTING &setting);
    void process_constraints_after_load(KHD_SNAPSHOT snapshot);
    bool initialize_lregion();

    // The commit of the partition tree (khd_database_commit.cpp).
    // One partition's commit: cut out and made ready (in tree order, its
    // names flagged and its port and location maps filled beside its routing
    // cut), its state saved (beside the later partitions' preparations and
    // the other saves), then finished (in tree order); its messages are
    // posted after it in tree order.
    struct PARTITION_COMMIT
    {
        KHD_PARTITION *partition = nullptr;
        KDB_PATH predecessor; // before the commit: it must not change
        KDB_PATH target;
        bool save = false;
        bool rewrite = false;
        bool result = true;
        const CDB_ATOM_NETLIST *netlist = nullptr;
        // The netlist's names are still to be flagged post-fitting.
        bool flag_names = false;
        // The mapping model put into the state empty, to be filled before
        // the save from the netlist, without the children's netlists.
        U2B2_MAPPING_MODEL *u2b2 = nullptr;
        std::set<const CDB_ATOM_NETLIST *> child_netlists;
        bool fill_locations = false;
        KHD_MESSAGE_COLLECTOR messages;
        // The routing cut's, then the rest's.
        KHD_MESSAGE_COLLECTOR cut_messages;
        KHD_MESSAGE_COLLECTOR late_messages;
        bool read_only = false;
        // The routing is to be cut (after synthesis), and the cut made.
        bool cut = false;
        CDB_CHIP_DB_ENTRY *chip = nullptr;
        std::unique_ptr<KDB_MODEL> routing;
    };
    bool commit_partition_tree(KHD_SNAPSHOT snapshot);
    void prepare_partition_commit(PARTITION_COMMIT &commit, KHD_SNAPSHOT snapshot);
    void cut_partition_routing(PARTITION_COMMIT &commit, KHD_SNAPSHOT snapshot);
    void complete_partition_commit(PARTITION_COMMIT &commit, KHD_SNAPSHOT snapshot);
    void finish_partition_commit(PARTITION_COMMIT &commit, KHD_SNAPSHOT snapshot);
    // The flat names as "base_assignments" of the top partition of a
    // reconfigurable design; false, the error posted, when not written.
    bool commit_base_assignments_hdb_model_if_needed(KHD_PARTITION &partition, KHD_SNAPSHOT snapshot);
    void commit_partition_u2b2_model(PARTITION_COMMIT &commit, KHD_SNAPSHOT snapshot);
    // Flags the netlist's names and fills the mapping model, each once.
    void flag_names_and_fill_maps(PARTITION_COMMIT &commit, KHD_SNAPSHOT snapshot);
    void delete_temp_models(const KHD_PARTITION &partition) const;

    // Export and import (khd_export_ip.cpp, khd_import_eco.cpp).
    // False, with the error posted, when the flat names were imported in
    // timing-analysis mode.
    bool check_not_timing_analysis_import();
    bool perform_eco_on_imported_partition(const KDB_PATH &partition_path, const std::string &short_hpath);

    int m_family = 0;
    KDB_SERVICE *m_kdb_service = nullptr;
    HDB_MODEL_LINKER *m_model_linker = nullptr;
    KHD_DESIGN &m_khd_design;
    KHD_SNAPSHOT m_current_snapshot;
    bool m_keep_load_on_check_failure = false;
    bool m_side_effects = false;
    bool m_lregion_initialized = false;
    bool m_debug = false;
    bool m_debug_high = false;
    bool m_loaded = false;
    std::unordered_map<std::string, std::string> m_kdb_file_by_partition;
    std::unordered_map<std::string, std::string> m_preservation_by_partition;
    std::mutex m_mutex;
    // (partition symbol, node id) to atom node of the loaded partition netlists.
    KHD_CONSTRAINTS_TOOLS::partition_and_id_to_node<CDB_ATOM_NODE> m_atom_target_map;
    // Whether the load fills m_atom_target_map: only the constraints stored
    // with the flat block read it.
    bool m_collect_atom_targets = false;
    // The preserved routing of the loaded design was marked hard; each load
    // marks it once.
    bool m_hard_routing_marked = false;
    // Set while a partition's processing fails for want of its atom
    // netlist model; the partition's load then answers false.
    bool m_netlist_missing = false;
};

// The atoms a chain of netlist checks looks at (IMPL::CHECKED_ATOMS), kept
// for the checks it is given to: found by the first, read by the others.
class KHD_CHECKED_ATOMS_SCOPE
{
public:
    // with_senders: the walk also selects the port-map senders.
    explicit KHD_CHECKED_ATOMS_SCOPE(bool with_senders = false) : m_with_senders(with_senders) {}
    KHD_CHECKED_ATOMS_SCOPE(const KHD_CHECKED_ATOMS_SCOPE &) = delete;
    KHD_CHECKED_ATOMS_SCOPE &operator=(const KHD_CHECKED_ATOMS_SCOPE &) = delete;

private:
    friend class KHD_DATABASE_UTILS::IMPL;
    std::optional<KHD_DATABASE_UTILS::IMPL::CHECKED_ATOMS> m_atoms;
    bool m_with_senders;
};

inline bool KHD_DATABASE_UTILS::IMPL::is_port_map_sender(const CDB_ATOM_NODE &atom)
{
    // Atoms of this type carry no port map of their own.
    constexpr int k_atom_type_without_port_map = 197;
    const int type = atom.get_atom_type();
    if (type == CDB_ATOM_TYPE_BLACKBOX || type == CDB_ATOM_TYPE_BOUNDARY_PORT || type == k_atom_type_without_port_map)
        return false;
    // The slots in place (no list made per atom), each load looked at until
    // the first that has a boundary (a sender is known by one).
    const size_t slots = atom.get_oterm_slot_count();
    for (size_t k = 0; k < slots; ++k)
    {
        const CDB_ATOM_OTERM *oterm = atom.get_output_term(static_cast<int>(k));
        if (oterm == nullptr)
            continue;
        for (const CDB_ATOM_ITERM *load : oterm->raw_fanout())
        {
            const int load_type = load->get_atom()->get_atom_type();
            if ((load_type == CDB_ATOM_TYPE_BLACKBOX || load_type == CDB_ATOM_TYPE_BOUNDARY_PORT) &&
                load->is_connected())
                return true;
        }
    }
    return false;
}

template <class VISIT>
size_t KHD_DATABASE_UTILS::IMPL::visit_atom_pieces_inline(const std::vector<CDB_ATOM_NETLIST::NODE_RUN> &runs,
                                                          const VISIT &visit)
{
    // Where each run starts in the walk.
    std::vector<size_t> starts;
    starts.reserve(runs.size());
    size_t total = 0;
    for (const CDB_ATOM_NETLIST::NODE_RUN &run : runs)
    {
        starts.push_back(total);
        total += run.size();
    }
    // Pieces long enough that a task's start costs little beside its walk.
    constexpr size_t k_piece = 16384;
    const size_t pieces = std::min<size_t>((total + k_piece - 1) / k_piece, 64);
    run_each(pieces, [&](size_t piece) {
        const size_t begin = total * piece / pieces;
        const size_t end = total * (piece + 1) / pieces;
        size_t r = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), begin) - starts.begin()) - 1;
        for (size_t at = begin; at < end; ++r)
        {
            const CDB_ATOM_NETLIST::NODE_RUN &run = runs[r];
            CDB_ATOM_NODE *const *atom = run.begin() + (at - starts[r]);
            CDB_ATOM_NODE *const *last = run.begin() + std::min(run.size(), end - starts[r]);
            at += static_cast<size_t>(last - atom);
            for (; atom != last; ++atom)
                visit(piece, static_cast<const CDB_ATOM_NODE &>(**atom));
        }
    });
    return pieces;
}

template <class KEEP>
std::vector<const CDB_ATOM_NODE *> KHD_DATABASE_UTILS::IMPL::select_atoms_inline(
    const std::vector<CDB_ATOM_NETLIST::NODE_RUN> &runs, const KEEP &keep)
{
    std::vector<std::vector<const CDB_ATOM_NODE *>> kept(64);
    const size_t pieces = visit_atom_pieces_inline(runs, [&keep, &kept](size_t piece, const CDB_ATOM_NODE &atom) {
        if (keep(atom))
            kept[piece].push_back(&atom);
    });
    size_t total = 0;
    for (size_t piece = 0; piece < pieces; ++piece)
        total += kept[piece].size();
    std::vector<const CDB_ATOM_NODE *> out;
    out.reserve(total);
    for (size_t piece = 0; piece < pieces; ++piece)
        out.insert(out.end(), kept[piece].begin(), kept[piece].end());
    return out;
}
