/*
 * Answers questions about partial-reconfiguration partitions from the name-space tree, the stored
 * options and the atom netlist: wire LUTs at boundary ports, the index, ID value and hash for
 * programming files, and port lists for checks. An index is built recursively, each partition
 * adding its own field to the index of its nearest PR ancestor. The ID value is read from that
 * ancestor, while the design hash comes from the partition itself when it is a PR root. Broken
 * preconditions go to the internal error report; exceeded limits and malformed option texts give a
 * default or empty result.
 */
#include "kpr_utils.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_set>

#include "instancetree/instancetree.h"
#include "kpr_assignments.h"
#include "kpr_checks.h"
#include "kpr_msg.h"
#include "kpr_port_checks.h"
#include "netlistcore/netlistcore.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr int OPT_PR_POF_ID = 1174;
constexpr int OPT_DESIGN_HASH = 1175;
constexpr int OPT_PR_POF_INDEX_ERRORS = 1400;

constexpr int32_t MAX_PR_PARTITIONS = 32;
// A partition below another gets four bits in the index, and position + 1 must fit in them: 15 is
// 0xF. Directly under the top the field starts at bit 24 with more room above, so 32 (0x20) still
// fits.
constexpr int32_t MAX_SIBLINGS_UNDER_PARTITION = 15;
constexpr int32_t MAX_SIBLINGS_UNDER_TOP = 32;
// At level 7 the field sits in bits 0 to 3. An eighth level would shift it out of the index
// altogether.
constexpr int32_t MAX_PR_LEVELS = 7;

// A null atom counts as no crossing, so walks that use this stop there.
bool crosses_partition(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && (atom->is_blackbox() || atom->is_boundary_port());
}

bool is_pr_root(const HDB_NAMESPACE &ns)
{
    const HDB_INSTANCE_NAME *root = ns.get_root();
    return root != nullptr && KPR::ASSIGNMENTS::is_root_recompilable_partition(*root);
}

void require_pr_root(const HDB_NAMESPACE &ns)
{
    if (!is_pr_root(ns))
    {
        MSG_INTERNAL_ERROR::report("KPR::ASSIGNMENTS::is_root_recompilable_partition(*ns.get_root())", "KPR",
                                   __FILE__, __LINE__);
    }
}

// An empty result stands for the design's top or for a name space without a root; callers test for
// it to recognise the top.
std::string root_short_path(const HDB_NAMESPACE &ns)
{
    return ns.get_root() != nullptr ? ns.get_root()->get_short_hpath(HDB_HPATH_FORMAT_SHORT) : std::string();
}

// The nearest strict ancestor that is a recompilable partition root, else
// the top name space; the top name space is its own.
const HDB_NAMESPACE &get_nearest_pr_ancestor(const HDB_NAMESPACE &ns)
{
    const HDB_NAMESPACE *p = ns.parent();
    if (p == nullptr)
    {
        return ns;
    }
    // Stops at the top even when that is no PR root, so callers must not assume that the result is
    // one.
    while (p->parent() != nullptr && !is_pr_root(*p))
    {
        p = p->parent();
    }
    return *p;
}

// Counts ns itself too, so a PR partition has at least level 1 and the "levels - 1" in the index
// shift cannot go below zero.
int32_t count_pr_levels(const HDB_NAMESPACE &ns)
{
    int32_t levels = 0;
    for (const HDB_NAMESPACE *p = &ns; p != nullptr; p = p->parent())
    {
        levels += is_pr_root(*p) ? 1 : 0;
    }
    return levels;
}

// Counts PR partitions at all depths below ns, without ns itself. get_pr_children yields just the
// nearest ones, so each of them is queued and searched in turn.
int32_t count_pr_descendants(const HDB_NAMESPACE &ns)
{
    int32_t count = 0;
    std::vector<const HDB_NAMESPACE *> pending{&ns};
    while (!pending.empty())
    {
        const HDB_NAMESPACE *current = pending.back();
        pending.pop_back();
        std::vector<const HDB_NAMESPACE *> children;
        KPR::UTILS::get_pr_children(*current, children);
        count += static_cast<int32_t>(children.size());
        pending.insert(pending.end(), children.begin(), children.end());
    }
    return count;
}

std::string get_partition_display_name(const HDB_NAMESPACE &ns)
{
    const std::string path = root_short_path(ns);
    return path.empty() ? "|" : path;
}

// Option 1400 false on the design's top name space silences the index
// errors; otherwise the developer switch turns them into nothing.
bool index_errors_suppressed(const HDB_NAMESPACE &region)
{
    const HDB_INSTANCE_NAME *iname = region.get_root();
    // Climbs the instances to the one with an empty path, then the name spaces until no parent is
    // left, so the option is read at the same place whichever region asks.
    while (iname != nullptr && !iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT).empty())
    {
        iname = iname->get_parent();
    }
    const HDB_NAMESPACE *top = iname != nullptr ? iname->get_namespace() : nullptr;
    while (top != nullptr && top->parent() != nullptr)
    {
        top = top->parent();
    }
    const HDB_OPTION *option = HDB_DERIVED_OPTION<1, 0>::get_single_option(top, OPT_PR_POF_INDEX_ERRORS, true);
    // Only an explicit false decides here; a missing or true option leaves the answer to the
    // developer switch.
    if (option != nullptr && !option->get_bool_value())
    {
        return true;
    }
    return cfg_is_on("kpr_pr_pof_index_error_to_warning", false);
}

// Works out the index from the position among sibling partitions and the depth, then joins the
// ancestor's index. An empty optional means that a limit was exceeded, as distinct from the valid
// 0 of the top name space.
std::optional<uint32_t> compute_pr_pof_index(const HDB_NAMESPACE &ns)
{
    if (ns.parent() == nullptr)
    {
        return 0u;
    }
    if (!is_pr_root(ns))
    {
        MSG_INTERNAL_ERROR::report("PR POF Indices are only valid for PR/COTS partitions.", "KPR", __FILE__,
                                   __LINE__);
    }
    const HDB_NAMESPACE &region = get_nearest_pr_ancestor(ns);
    const bool suppressed = index_errors_suppressed(region);

    // Counts below the nearest PR ancestor only, but the recursion repeats the check for each
    // ancestor, so in the end the limit covers the whole design.
    const int32_t total = count_pr_descendants(region);
    if (total > MAX_PR_PARTITIONS)
    {
        if (!suppressed)
        {
            kpr_post_and_delete(new_EKPR_PR_POF_TOTAL_PR_PARTITION_COUNT_EXCEEDED(total, MAX_PR_PARTITIONS));
        }
        return std::nullopt;
    }

    std::vector<const HDB_NAMESPACE *> descendants;
    // Siblings are the PR partitions nearest below the region; plain name spaces in between do not
    // separate them.
    KPR::UTILS::get_pr_children(region, descendants);
    std::vector<std::pair<std::string, const HDB_NAMESPACE *>> siblings;
    for (const HDB_NAMESPACE *d : descendants)
    {
        siblings.emplace_back(root_short_path(*d), d);
    }
    // Sorting by path makes the index independent of the order of the children. Adding or renaming
    // a partition can still shift the indices of those that sort after it.
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    const int32_t limit = root_short_path(region).empty() ? MAX_SIBLINGS_UNDER_TOP : MAX_SIBLINGS_UNDER_PARTITION;
    const auto count = static_cast<int32_t>(siblings.size());
    if (count > limit)
    {
        if (!suppressed)
        {
            kpr_post_and_delete(
                new_EKPR_PR_POF_SIBLING_PARTITION_COUNT_EXCEEDED(count, get_partition_display_name(region), limit));
        }
        return std::nullopt;
    }

    // The partition is found by its path and not by its address, so sibling paths have to be
    // distinct.
    const std::string own_path = root_short_path(ns);
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto &s) { return s.first == own_path; });
    if (it == siblings.end())
    {
        MSG_INTERNAL_ERROR::report("it != descendants.end()", "KPR", __FILE__, __LINE__);
    }
    const auto position = static_cast<uint32_t>(it - siblings.begin());

    const int32_t levels = count_pr_levels(ns);
    if (levels > MAX_PR_LEVELS)
    {
        if (!suppressed)
        {
            kpr_post_and_delete(new_EKPR_PR_POF_PARTITION_DEPTH_EXCEEDED(levels, MAX_PR_LEVELS));
        }
        return std::nullopt;
    }

    // A limit exceeded further up voids this index as well; the recursive call has already posted
    // its own message unless errors are suppressed.
    const std::optional<uint32_t> region_index = compute_pr_pof_index(region);
    if (!region_index)
    {
        return std::nullopt;
    }
    // Level 1 uses the bits from 24 up, and each further level the four bits below. With "a" and
    // "b" under the top and "c" alone inside "b", b gets 2 << 24 = 0x02000000, and c adds (1 <<
    // 24) >> 4 for 0x02100000. The + 1 keeps an empty field distinct from the first position.
    const uint32_t own = ((position + 1u) << 24) >> (4u * static_cast<uint32_t>(levels - 1));
    return own | *region_index;
}

// Keeps a missing option (no value) apart from one that is stored as an empty text.
std::optional<std::string> string_option(const HDB_NAMESPACE &ns, int id)
{
    const HDB_OPTION *option = HDB_DERIVED_OPTION<2, 0>::get_single_option(ns.get_root(), id, true);
    if (option == nullptr)
    {
        return std::nullopt;
    }
    return option->get_string_value();
}

// Takes an unsigned char because isxdigit is undefined for negative values, which a plain char may
// hold.
bool is_hex_digit(unsigned char c)
{
    return std::isxdigit(c) != 0;
}
} // namespace

namespace KPR::UTILS
{
// Appends to pr_children without clearing it. The search goes down through plain name spaces but
// stops at each PR partition found, so partitions nested inside that one are not listed.
void get_pr_children(const HDB_NAMESPACE &ns, std::vector<const HDB_NAMESPACE *> &pr_children)
{
    for (const HDB_NAMESPACE *child : ns.children())
    {
        const HDB_INSTANCE_NAME *root = child->get_root();
        if (root != nullptr && KPR::ASSIGNMENTS::is_root_recompilable_partition(*root))
        {
            pr_children.push_back(child);
        }
        else
        {
            get_pr_children(*child, pr_children);
        }
    }
}

// ------------------------------------------------------------- wire LUTs

bool has_global_source(const CDB_ATOM_BOUNDARY_PORT *bp)
{
    if (!(bp != nullptr))
    {
        MSG_INTERNAL_ERROR::report("bp != nullptr", "KPR", __FILE__, __LINE__);
    }
    // For an input port the walk starts at the matching pin outside the partition, for an output
    // port at the terminal inside, so in both cases it starts on the side the signal comes from.
    const CDB_ATOM_ITERM *iterm =
        bp->is_input() ? cdb_hier_get_equivalent_iterm(bp->get_inner_oterm()) : bp->get_inner_iterm();
    if (iterm == nullptr)
    {
        return false;
    }
    // A global buffer as the final driver settles the answer at once; otherwise the terminals on
    // the way are examined for a global one.
    const CDB_ATOM_OTERM *driver = iterm->get_source(CDB_TRAVERSE::FLATTEN);
    if (driver != nullptr && driver->get_atom()->get_atom_type() == CDB_ATOM_TYPE_GLOBAL_BUFFER)
    {
        return true;
    }
    // Upstream through crossings only; the terminals passed end a wire loop.
    std::unordered_set<const CDB_ATOM_ITERM *> passed{iterm};
    // Goes up one hierarchy crossing per round and ends at a global terminal, or at a source that
    // is missing or is an ordinary atom.
    while (!iterm->is_global())
    {
        const CDB_ATOM_OTERM *source = iterm->get_source(CDB_TRAVERSE::LOCAL);
        if (source == nullptr || !crosses_partition(source->get_atom()))
        {
            break;
        }
        iterm = cdb_hier_get_equivalent_iterm(source);
        // A crossing without a matching terminal, or one already passed, means that no global
        // source can be reached.
        if (iterm == nullptr || !passed.insert(iterm).second)
        {
            return false;
        }
    }
    return iterm->is_global();
}

// Looks at the atom next to the port on the chosen side and answers false only if it was
// synthesized from the instance the port belongs to on that side. A missing neighbour gives true.
bool has_no_pre_existing_wirelut(const CDB_ATOM_BOUNDARY_PORT *boundary_port, bool in_parent)
{
    if (!(boundary_port != nullptr))
    {
        MSG_INTERNAL_ERROR::report("boundary_port != nullptr", "KPR", __FILE__, __LINE__);
    }
    const HDB_INSTANCE_NAME *synthesized_from_iname = nullptr;
    const CDB_ATOM_NODE *candidate = nullptr;
    auto single_fanout_atom = [](const CDB_ATOM_OTERM *oterm) -> const CDB_ATOM_NODE * {
        if (oterm == nullptr)
        {
            return nullptr;
        }
        // A wire LUT at the port would be its only load, so a net with several loads, or none,
        // yields no candidate.
        const std::vector<CDB_ATOM_ITERM *> fanout = oterm->fanout(CDB_TRAVERSE::FLATTEN);
        return fanout.size() == 1 ? fanout.front()->get_atom() : nullptr;
    };
    auto source_atom = [](const CDB_ATOM_ITERM *iterm) -> const CDB_ATOM_NODE * {
        const CDB_ATOM_OTERM *source = iterm == nullptr ? nullptr : iterm->get_source(CDB_TRAVERSE::FLATTEN);
        return source == nullptr ? nullptr : source->get_atom();
    };
    // Inside the partition an input port is followed forward to its load and an output port back
    // to its source. In the parent the directions swap, and the instance compared is that of the
    // matching pin's atom.
    if (!in_parent)
    {
        synthesized_from_iname = boundary_port->get_instance_name();
        candidate = boundary_port->is_input() ? single_fanout_atom(boundary_port->get_first_valid_oterm())
                                              : source_atom(boundary_port->get_first_valid_iterm());
    }
    else if (boundary_port->is_input())
    {
        const CDB_ATOM_ITERM *pin = cdb_hier_get_equivalent_iterm(boundary_port->get_first_valid_oterm());
        synthesized_from_iname = pin != nullptr ? pin->get_atom()->get_instance_name() : nullptr;
        candidate = source_atom(pin);
    }
    else
    {
        const CDB_ATOM_OTERM *pin = cdb_hier_get_equivalent_oterm(boundary_port->get_first_valid_iterm());
        synthesized_from_iname = pin != nullptr ? pin->get_atom()->get_instance_name() : nullptr;
        candidate = single_fanout_atom(pin);
    }
    // Also catches a port with no matching pin in the parent, for which there is no instance to
    // compare.
    if (!(synthesized_from_iname != nullptr))
    {
        MSG_INTERNAL_ERROR::report("synthesized_from_iname != nullptr", "KPR", __FILE__, __LINE__);
    }
    if (candidate == nullptr)
    {
        return true;
    }
    const HDB_INSTANCE_NAME *candidate_iname = candidate->get_instance_name();
    // The flag alone is not enough: an atom synthesized from some other instance is not this
    // port's wire LUT.
    if (candidate_iname != nullptr && candidate_iname->get_flag().test_flag(HDB_INSTANCE_NAME_FLAG::SYNTHESIZED))
    {
        return candidate_iname->get_synthesized_from_iname() != synthesized_from_iname;
    }
    return true;
}

// No value means that neither side expects wire LUTs, or that the netlist has no name space.
// Expecting both at once is an internal error, and so is expecting them in the parent without a
// parent black box.
std::optional<INSERT_WIRELUT_REQ> get_insert_wl_in_parent_partition(const CDB_ATOM_NETLIST &netlist)
{
    const HDB_NAMESPACE *ns = netlist.get_namespace();
    if (ns == nullptr)
    {
        return std::nullopt;
    }
    const bool insert_wl_in_child_partition = KPR::ASSIGNMENTS::expects_wireluts_in_child_partition(*ns);
    const bool insert_wl_in_parent_partition = KPR::ASSIGNMENTS::expects_wireluts_in_parent_partition(*ns);
    if (!insert_wl_in_child_partition && !insert_wl_in_parent_partition)
    {
        return std::nullopt;
    }
    if (!(insert_wl_in_child_partition != insert_wl_in_parent_partition))
    {
        MSG_INTERNAL_ERROR::report("insert_wl_in_child_partition != insert_wl_in_parent_partition", "KPR", __FILE__,
                                   __LINE__);
    }
    if (!(insert_wl_in_child_partition || netlist.get_parent_blackbox() != nullptr))
    {
        MSG_INTERNAL_ERROR::report("insert_wl_in_child_partition || netlist.get_parent_blackbox() != nullptr", "KPR",
                                   __FILE__, __LINE__);
    }
    INSERT_WIRELUT_REQ req;
    // A child that expects wire LUTs but cannot be modified yields a request with both flags
    // false, which differs from no request at all.
    req.can_insert_in_child = insert_wl_in_child_partition && netlist.is_modifiable();
    req.insert_in_parent = insert_wl_in_parent_partition;
    return req;
}

// ------------------------------------------------ programming-file index

uint32_t get_pr_pof_index(const HDB_NAMESPACE &ns)
{
    // An exceeded limit reads as 0 here, the same as the index of the top name space.
    return compute_pr_pof_index(ns).value_or(0u);
}

// Reads the ID stored on the nearest PR ancestor, or the top, and not on ns itself. 0xFFFFFFFF
// stands for a missing or malformed value.
uint32_t get_pr_pof_value(const HDB_NAMESPACE &ns)
{
    require_pr_root(ns);
    std::optional<std::string> text = string_option(get_nearest_pr_ancestor(ns), OPT_PR_POF_ID);
    if (!text)
    {
        return 0xFFFFFFFFu;
    }
    std::string hex_string = *text;
    // The prefix is optional and its case is free: "0x1234ABCD" and "1234ABCD" both give
    // 0x1234ABCD.
    if (hex_string.size() >= 2 && hex_string[0] == '0' &&
        std::toupper(static_cast<unsigned char>(hex_string[1])) == 'X')
    {
        hex_string.erase(0, 2);
    }
    // The text comes from the settings: a malformed one is the user's error
    // and reads as no value.
    if (hex_string.length() != 8 ||
        !std::all_of(hex_string.begin(), hex_string.end(), [](char c) { return is_hex_digit(static_cast<unsigned char>(c)); }))
    {
        kpr_post_and_delete(new_EKPR_ILLEGAL_HEX_OPTION_TEXT(*text, "eight hexadecimal digits"));
        return 0xFFFFFFFFu;
    }
    // Eight checked hex digits always fit in 32 bits, so stoul cannot throw and the cast loses
    // nothing.
    return static_cast<uint32_t>(std::stoul(hex_string, nullptr, 16));
}

// Returns the ancestor's stored text as it stands, or converted to bytes. The conversion expects a
// 32-byte text, so an eight-digit ID that get_pr_pof_value accepts is refused when as_bytes is
// set.
std::string get_pr_pof_value_data(const HDB_NAMESPACE &ns, bool as_bytes)
{
    require_pr_root(ns);
    const HDB_NAMESPACE &region = get_nearest_pr_ancestor(ns);
    const std::string text = string_option(region, OPT_PR_POF_ID).value_or(std::string());
    kpr_print_debug(MSG_D_LEVEL_2, "Retrieving PR POF ID value '%s' from partition '%s'", text.c_str(),
                    get_partition_display_name(region).c_str());
    return as_bytes ? convert_hex_string_to_byte_array(text) : text;
}

std::string get_design_hash(const HDB_NAMESPACE &ns)
{
    // Unlike the ID value, the hash comes from ns itself if it is a PR root; the nearest ancestor
    // is used only for other name spaces.
    const HDB_NAMESPACE &holder = is_pr_root(ns) ? ns : get_nearest_pr_ancestor(ns);
    const std::string text = string_option(holder, OPT_DESIGN_HASH).value_or(std::string());
    if (text.empty())
    {
        kpr_print_debug(MSG_D_LEVEL_2, "No DESIGN_HASH could be recovered from the HDB for the partition %s.",
                        get_partition_display_name(ns).c_str());
        return std::string();
    }
    kpr_print_debug(MSG_D_LEVEL_2, "A DESIGN_HASH of: %s was recovered from HDB at %s", text.c_str(),
                    root_short_path(holder).c_str());
    return convert_hex_string_to_byte_array(text);
}

std::string convert_hex_string_to_byte_array(const std::string &hex_chars)
{
    // Stored option texts are the user's: one that does not make 32 bytes is
    // refused with an error and reads as empty.
    const size_t length = hex_chars.length();
    // An empty text passes and gives no bytes and no error. A "0x" prefix is refused here, since x
    // is not a hex digit.
    if (!std::all_of(hex_chars.begin(), hex_chars.end(), [](unsigned char c) { return is_hex_digit(c); }) ||
        !(length == 0 || length == 63 || length == 64))
    {
        kpr_post_and_delete(new_EKPR_ILLEGAL_HEX_OPTION_TEXT(hex_chars, "64 hexadecimal digits"));
        return std::string();
    }
    std::string bytes;
    // Two digits make a byte. With 63 digits the last substr returns a single one, so a final "a"
    // becomes 0x0A and the result is still 32 bytes.
    for (size_t i = 0; i < length; i += 2)
    {
        bytes.push_back(static_cast<char>(std::stoul(hex_chars.substr(i, 2), nullptr, 16) & 0xFFu));
    }
    return bytes;
}

// ------------------------------------------------------ port check lists

std::vector<const CDB_ATOM_BOUNDARY_PORT *> get_constant_driven_pr_output_ports(const CDB_ATOM_NETLIST &netlist)
{
    KPR::DETAIL::require_pr_netlist(netlist, "KPR::ASSIGNMENTS::is_root_recompilable_partition(*nspace->get_root())");
    // Keeps output ports only; the direction is tested first, so the constant check never sees an
    // input port.
    return KPR::DETAIL::ports_where(netlist, [](const CDB_ATOM_BOUNDARY_PORT &bp) {
        return bp.is_output() && KPR::CHECKS::is_constant_driven_pr_output_port(&bp);
    });
}

std::vector<const CDB_ATOM_BOUNDARY_PORT *> get_dangling_pr_input_ports_for_drc(const CDB_ATOM_NETLIST &netlist)
{
    KPR::DETAIL::require_pr_netlist(netlist, "KPR::ASSIGNMENTS::is_root_recompilable_partition(*nspace->get_root())");
    // The mirror case: only input ports reach the dangling check.
    return KPR::DETAIL::ports_where(netlist, [](const CDB_ATOM_BOUNDARY_PORT &bp) {
        return bp.is_input() && KPR::CHECKS::is_dangling_pr_input_port_for_drc(&bp);
    });
}

std::vector<const CDB_ATOM_BOUNDARY_PORT *> get_unregistered_pr_boundary_ports(const CDB_ATOM_NETLIST &netlist)
{
    KPR::DETAIL::require_pr_netlist(netlist, "KPR::ASSIGNMENTS::is_root_recompilable_partition(*nspace->get_root())");
    // Both directions are covered here, each with its own check, so the list can mix input and
    // output ports.
    return KPR::DETAIL::ports_where(netlist, [](const CDB_ATOM_BOUNDARY_PORT &bp) {
        return bp.is_input() ? KPR::DETAIL::is_unregistered_pr_input_port(&bp)
                             : KPR::DETAIL::is_unregistered_pr_output_port(&bp);
    });
}
} // namespace KPR::UTILS
