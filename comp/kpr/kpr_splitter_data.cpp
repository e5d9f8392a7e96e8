// Splitter data: the FXPI clock elements shared between PR regions with the
// region owning each, and those that partition routings only pass through.
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include <zlib.h>

#include "areamanager/lregion_util.h"
#include "kpr_floorplan_analyzer.h"
#include "kpr_interface.h"
#include "kpr_msg.h"
#include "partcatalog/partcatalog.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace KPR
{
namespace
{
// Because this never returns, code after a KPR_SPLIT_CHECK may use the checked pointer without
// testing it again.
[[noreturn]] void split_fail(const char *expression, int line)
{
    MSG_INTERNAL_ERROR::report(expression, "KPR", __FILE__, line);
}
#define KPR_SPLIT_CHECK(expr) ((expr) ? (void)0 : split_fail(#expr, __LINE__))

// Clears the node-id bit, so a lookup finds the same entry whether or not the caller's id carries
// it.
uint32_t key_of(uint32_t gid) { return gid & ~DYGR_NODE_ID_BIT; }

// One counter for the whole process, so successive dumps of the same revision get different file
// names.
int &dump_counter()
{
    static int s_counter = 0;
    return s_counter;
}

// The text as the bytes of a gzip file; empty when zlib fails.
std::string gzip_bytes(const std::string &text)
{
    // avail_in is a uInt; a longer text would be cut short by the cast below, so it is refused
    // instead.
    if (text.size() > std::numeric_limits<uInt>::max())
        return std::string();
    z_stream z{};
    // 16 over the window bits asks for the gzip wrapper.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    // With room for deflateBound bytes, one deflate call with Z_FINISH can take the whole text; an
    // outcome other than Z_STREAM_END therefore counts as failure.
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    // Cuts the buffer from the upper bound down to the bytes written. Even an empty text leaves a
    // gzip header and trailer, so an empty result means failure and not an empty input.
    out.resize(z.total_out);
    deflateEnd(&z);
    return done ? out : std::string();
}

// "kpr_debug.<revision>.splitter.<n>.txt.gz" in the current folder, the
// revision whole; a revision name that names no file writes nothing. The
// file is made whole and replaces the old one; one that cannot be written
// is named in an error, and false is answered.
bool dump_shared_gids(const std::map<uint32_t, int> &entries)
{
    const std::string revision = ACF_MANAGER::get_acf_manager()->get_active_revision_name();
    // The number is taken before the name is checked, so a dump that is skipped or fails still
    // uses one up.
    const int n = dump_counter()++;
    const std::string name = fio_revision_file_name(revision, "splitter." + std::to_string(n) + ".txt.gz");
    if (name.empty())
    {
        kpr_print_debug(MSG_D_LEVEL(2), "Splitter data not dumped: revision name \"%s\" is not a file name",
                        revision.c_str());
        return true;
    }
    const std::string path = "kpr_debug." + name;
    std::string text;
    // The ordered map gives ascending ids, one "id region" pair per line; pass-through elements
    // appear with -2.
    for (const auto &entry : entries)
        text += std::to_string(entry.first) + ' ' + std::to_string(entry.second) + '\n';
    const std::string bytes = gzip_bytes(text);
    // Filled in beforehand so that a failed compression, which never reaches the file writer,
    // still has a reason to show in the error.
    FIO_WRITE_FAILURE failure{EIO, std::strerror(EIO)};
    if (bytes.empty() || !fio_write_file_replacing(FIO_PATH(path), bytes, &failure))
    {
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(path, ec);
        kpr_post_and_delete(new_EKPR_CANT_WRITE_FILE(ec ? path : full.string(), failure.reason));
        return false;
    }
    return true;
}
} // namespace

SPLITTER_DATA::~SPLITTER_DATA() = default;

// The constructor below checks this trait, so callers must ask here before building splitter data
// for a family.
bool SPLITTER_DATA::required_for_family(DEV_FAMILY_ENUM family)
{
    return DEV_FAMILY_MANAGER::get().test_trait_of(family, DEV_FAMILY_TRAIT_HAS_PELLISH_STYLE_CLOCKING);
}

// Built from the floorplan analysis of the device without FXPI steps and the
// routings' uses of FXPI elements.
class SPLITTER_DATA_IMPL : public SPLITTER_DATA
{
public:
    SPLITTER_DATA_IMPL(MASK::DATA_TEMPLATE &data, const std::vector<const CDB_RE_ROUTING *> &routings);

    // Folds "unknown element" and the -2 pass-through mark into the same -1; is_routed_through
    // tells the two apart.
    int get_shared_fxpi_region(uint32_t gid) const override
    {
        auto it = m_shared_gids.find(key_of(gid));
        return it == m_shared_gids.end() || it->second < 0 ? -1 : it->second;
    }
    bool is_routed_through(uint32_t gid) const override
    {
        auto it = m_shared_gids.find(key_of(gid));
        return it != m_shared_gids.end() && it->second == -2;
    }
    // Writes the shared elements to the debug dump (dump_shared_gids):
    // false when it cannot be written (the error is posted).
    bool write_dump() const
    {
        return dump_shared_gids(std::map<uint32_t, int>(m_shared_gids.begin(), m_shared_gids.end()));
    }

private:
    // Adds to s the nearest FXPI elements upstream of a; depth is 0 on the outer call.
    void collect_upstream_fxpi(const MASK::DATA_TEMPLATE &data, uint32_t a, int depth, std::set<uint32_t> &s) const;
    // The result is 64 bits wide so that -1 for "none found" cannot be mistaken for a 32-bit
    // element id.
    int64_t rowclk_upstream(const MASK::DATA_TEMPLATE &data, uint32_t f) const;

    // Filled by the constructor alone and constant afterwards. A value is the owning region's id,
    // or -2 for an element that routings only pass through.
    std::unordered_map<uint32_t, int> m_shared_gids;
};

// Depth-first walk over the fan-ins. Each branch ends at the first FXPI element it meets, so
// elements further upstream are not collected, and a start element that is FXPI itself yields just
// itself.
void SPLITTER_DATA_IMPL::collect_upstream_fxpi(const MASK::DATA_TEMPLATE &data, uint32_t a, int depth,
                                               std::set<uint32_t> &s) const
{
    // Bounds the recursion, which keeps no record of visited elements: a loop in the fan-ins ends
    // in an internal error at depth 11.
    KPR_SPLIT_CHECK(depth <= 10);
    const int t = MASK::get_re_type(data.m_rt_info, a);
    if (MASK::is_family_fxpi_type(data.m_element_tables, t))
    {
        s.insert(data.canonical(a));
        return;
    }
    // These two types end a branch without adding anything.
    if (t == 282 || t == 2890)
        return;
    for (int f : data.m_rt_info->get_fanins(a))
        collect_upstream_fxpi(data, MASK::as_gid(f), depth + 1, s);
}

// Climbs from f through pass-through elements until a row clock is among the fan-ins, and returns
// that clock's canonical id, or -1.
int64_t SPLITTER_DATA_IMPL::rowclk_upstream(const MASK::DATA_TEMPLATE &data, uint32_t f) const
{
    const DYGR_ROUTE_INFO *rt = data.m_rt_info;
    const int r = MASK::get_rowclk_type(data.m_element_tables, rt);
    const bool sarndel = data.m_element_tables == DEV_FAMILY_SARNDEL;
    // Elements already scanned: a loop of pass-through elements ends the walk.
    std::set<uint32_t> scanned;
    uint32_t a = f;
    while (scanned.insert(data.canonical(a)).second)
    {
        bool moved = false;
        for (int fanin : rt->get_fanins(a))
        {
            const uint32_t g = MASK::as_gid(fanin);
            const int t = MASK::get_re_type(rt, g);
            if (t == r)
                return data.canonical(g);
            // The first matching fan-in decides: a pass-through listed before a row clock is
            // followed and the rest of the list is not looked at. There is no backtracking if that
            // path leads nowhere.
            if (t == 310 || (sarndel && (t == 911 || t == 3246 || t == 3287)))
            {
                a = g;
                moved = true;
                break;
            }
        }
        if (!moved)
            break;
    }
    return -1;
}

SPLITTER_DATA_IMPL::SPLITTER_DATA_IMPL(MASK::DATA_TEMPLATE &data, const std::vector<const CDB_RE_ROUTING *> &routings)
{
    GEN_PROFILER profile("KPR", "KPR::SPLITTER_DATA_IMPL initialization");
    // The lite table: 61 buckets at first, grown by half past four fifths.
    m_shared_gids.max_load_factor(0.8f);
    m_shared_gids.rehash(61);
    KPR_SPLIT_CHECK(required_for_family(data.m_family));
    const DYGR_ROUTE_INFO *rt = data.m_rt_info;
    MASK::FLOORPLAN_ANALYZER<SPLITTER_DATA_IMPL> analyzer(data, this, rt->get_num_columns(), rt->get_num_rows());
    analyzer.work(true);

    // Maps a row clock's canonical id to the lowest PR region along its clock region's row. Clocks
    // without a clock region or a PR region get no entry and are read as root's further down.
    std::map<uint32_t, int> owner;
    {
        GEN_PROFILER rowclk_profile("KPR", "LREGION::ROWCLK_OWNERSHIP initialization");
        for (uint32_t g : rt->gids(MASK::get_rowclk_type(data.m_element_tables, rt)))
        {
            const int c = data.m_clock_regions->get_clock_region(g, rt);
            if (c < 0)
                continue;
            int xmin = 0, ymin = 0, xmax = 0, ymax = 0;
            data.m_clock_regions->get_clock_region_size(c, xmin, ymin, xmax, ymax);
            // The region lookup takes a single y, so the clock region must be exactly one row
            // high.
            KPR_SPLIT_CHECK(ymin == ymax);
            const int region = data.m_region_map->get_lower_level_pr_region_for_row(data.m_family, xmin, xmax, ymin);
            if (region != -1)
                owner[data.canonical(g)] = region;
        }
    }

    const bool ease = cfg_is_on("kpr_ease_splitting_restrictions", false);
    const int root = LREGION::MANAGER::get().get_root_region_id();
    // Holds every FXPI element found upstream of a hash entry; the flag turns true once consumers
    // in different regions force a common ancestor. The region agreed so far is kept in the
    // element's mask.
    std::map<uint32_t, bool> shared;
    for (auto it = rt->get_begin_itr_fxpi_hash(); it != rt->get_end_itr_fxpi_hash(); ++it)
    {
        std::set<uint32_t> upstream;
        collect_upstream_fxpi(data, it->second, 0, upstream);
        // A consumer without a mask counts as belonging to the root region, so h is never -1.
        const int h = data.mask(it->first) == -1 ? root : data.mask(it->first);
        for (uint32_t f : upstream)
        {
            auto found = shared.find(f);
            if (found == shared.end())
            {
                // The first consumer claims the element for its own region; later ones are
                // compared with that claim.
                shared[f] = false;
                data.set_mask(f, h);
                continue;
            }
            const int held = data.mask(f);
            if (ease)
            {
                // One decision per pair: the deeper of two nested regions
                // wins, anything else takes the common ancestor and is shared.
                if (found->second)
                    continue;
                // Take region P with children C and D. Held P and consumer C give k = P = held, so
                // the mask moves down to C unshared; held C and consumer P change nothing; held C
                // and consumer D give P, shared, and later consumers are then skipped.
                const int k = LREGION::UTIL::get_lowest_common_ancestor_pr_region(held, h);
                if (k == held)
                    data.set_mask(f, h);
                else if (k != h)
                {
                    data.set_mask(f, k);
                    found->second = true;
                }
            }
            else if (held != h)
            {
                // Without the easing setting any difference makes the element shared, even between
                // nested regions, and later consumers can still move the mask further up.
                data.set_mask(f, LREGION::UTIL::get_lowest_common_ancestor_pr_region(held, h));
                found->second = true;
            }
        }
    }

    // Per element: -2 while each use seen has route elements on both sides, -3 once one use does
    // not.
    std::map<uint32_t, int> uses;
    for (const CDB_RE_ROUTING *routing : routings)
    {
        const CDB_RE_ROUTING::TREE &tree = routing->tree();
        for (int n = 0; n < tree.size(); ++n)
        {
            if (!tree.is_live(n) || !CDB_RE_ROUTING::is_route_element_value(tree.value(n)))
                continue;
            const uint32_t e = rt->get_global_id(rt->get_node_id(static_cast<uint32_t>(tree.value(n))));
            if (!MASK::is_family_fxpi_type(data.m_element_tables, MASK::get_re_type(rt, e)))
                continue;
            // A new entry starts at 0, which is neither mark, so the first use always gets
            // classified. -3 is final: one such use outweighs any number of pass-throughs in other
            // routings.
            int &mark = uses[e];
            if (mark == -3)
                continue;
            bool element_child = false;
            for (int c : tree.children(n))
                element_child = element_child || CDB_RE_ROUTING::is_route_element_value(tree.value(c));
            // A tree root has parent -1 and so cannot count as passed through.
            const int parent = tree.node(n).parent;
            const bool element_parent = parent != -1 && CDB_RE_ROUTING::is_route_element_value(tree.value(parent));
            mark = element_child && element_parent ? -2 : -3;
        }
    }

    int count = 0;
    // Only elements from the upstream walk are recorded; an FXPI element that appears in the
    // routings alone gets no entry.
    for (const auto &[f, flag] : shared)
    {
        bool l = flag;
        auto use = uses.find(f);
        if (use != uses.end())
        {
            // Pass-through wins over the shared flag, and these entries are left out of the count.
            if (use->second == -2)
            {
                m_shared_gids[f] = -2;
                continue;
            }
            // A routing that starts or ends at the element makes it shared, even if all its
            // consumers agreed on one region.
            l = true;
        }
        const int item = data.mask(f);
        if (l)
        {
            m_shared_gids[f] = item;
            ++count;
            continue;
        }
        // Elements that are neither flagged nor used may still hang on a row clock owned by a
        // region higher up.
        const int64_t rc = rowclk_upstream(data, f);
        if (rc == -1)
            continue;
        auto o = owner.find(static_cast<uint32_t>(rc));
        const int u = o == owner.end() ? root : o->second;
        // Recorded under the clock's region when the consumers' region lies strictly below it.
        // With consumers in C and a clock owned by its parent P, the entry is P; with both in C
        // there is none.
        if (item != u && LREGION::UTIL::region_is_descendant_of(item, u))
        {
            m_shared_gids[f] = u;
            ++count;
        }
    }

    kpr_print_debug(MSG_D_LEVEL(2), "Found %d shared fxpi clocks", count);
}

struct INTERFACE::HOLDER
{
    std::unique_ptr<SPLITTER_DATA> m_splitter_data;
};

INTERFACE::INTERFACE() : m_holder(std::make_unique<HOLDER>()) {}

INTERFACE::~INTERFACE() = default;

// Null until data has been set or initialized. The pointer stays the holder's and dies when the
// data is replaced.
const SPLITTER_DATA *INTERFACE::get_splitter_data() const { return m_holder->m_splitter_data.get(); }

void INTERFACE::set_splitter_data(std::unique_ptr<SPLITTER_DATA> data) { m_holder->m_splitter_data = std::move(data); }

// Builds the data from local working objects and stores it in the holder. False means only that
// the requested debug dump could not be written.
bool INTERFACE::initialize_splitter_data(DEV_FAMILY_ENUM family, const DEV_DEVICE &device,
                                         const LREGION::MANAGER &region_manager,
                                         const std::vector<const CDB_RE_ROUTING *> &routings)
{
    (void)region_manager;
    const DEV_BASIC_INFO *basic_info = device.get_basic_info();
    KPR_SPLIT_CHECK(basic_info);
    const DEV_DIE_INFO *die_info = device.get_die_info();
    KPR_SPLIT_CHECK(die_info);
    const DYGR_DIE_INFO *dygr_die_info = die_info->get_dygr_die_info();
    KPR_SPLIT_CHECK(dygr_die_info);
    const DYGR_ROUTE_INFO *rt_info = dygr_die_info->get_route_info();
    KPR_SPLIT_CHECK(rt_info);
    const DYGR_PLACE_INFO *place_info = dygr_die_info->get_place_info();
    KPR_SPLIT_CHECK(place_info);

    // This map and the other locals may end with the call, because SPLITTER_DATA_IMPL keeps
    // nothing but its own table of ids and regions.
    REGION_MAP_2D region_map(dygr_die_info, LREGION::MANAGER::get(), rt_info->get_num_columns(),
                             rt_info->get_num_rows());
    MASK::DYGR_ROUTE_MASK scratch(rt_info);
    CUT_DEV_CLOCK_REGION_LOOKUP clock_regions;
    clock_regions.load_clock_region_mapping_from_dygr(place_info, rt_info, DYGR_CLOCK_REGION_INFO::REGION_TYPE_ROW,
                                                      family);
    CUT_DEV_DRIVER_LOCATION_UTIL driver_locations;
    // The analysis is given no netlist and empty routing data; uses of FXPI elements come from the
    // routings argument instead.
    const CDB_ATOM_NETLIST *no_netlist = nullptr;
    CDB_RE_STITCHED_NETWORK no_stitched;
    CDB_RE_ROUTING no_routing;
    CDB_RE_NETWORK no_network;
    MASK::DATA_TEMPLATE data(family, rt_info, basic_info, &region_map, &scratch, &driver_locations, &clock_regions,
                             nullptr, no_netlist, &no_stitched, &no_routing, &no_network, &no_network);
    auto built = std::make_unique<SPLITTER_DATA_IMPL>(data, routings);
    const bool dumped = !cfg_is_on("kpr_dump_splitting_gids", false) || built->write_dump();
    // Stored whatever the dump's outcome, so the splitter data is available even when false is
    // returned.
    m_holder->m_splitter_data = std::move(built);
    return dumped;
}
} // namespace KPR
