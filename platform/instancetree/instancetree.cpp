// Name spaces, instances and options of the instance tree.
#include "instancetree/instancetree.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cctype>
#include <functional>
#include <span>
#include <sstream>

#include "noticeboard/noticeboard.h"

// ---------------------------------------------------------------- options
bool hdb_assignment_is_from_ksf_or_kip(const HDB_ASSIGNMENT *assignment)
{
    // Both origins other than OTHER count, and a null assignment counts as not from a file.
    return assignment != nullptr && assignment->get_origin() != HDB_ASSIGNMENT_ORIGIN::OTHER;
}

// The flag and the last argument are accepted but have no effect on the look-up.
const HDB_OPTION *HDB_OPTION::get_option(const HDB_OPTION_INTERFACE &target, int id, bool, unsigned)
{
    return target.find_single_option(id);
}

const HDB_OPTION *HDB_OPTION::get_option(const HDB_OPTION_INTERFACE *target, int id, bool b, unsigned flags)
{
    return target == nullptr ? nullptr : get_option(*target, id, b, flags);
}

namespace
{
bool equals_ignore_case(const std::string &a, const std::string &b)
{
    // Comparing sizes first keeps the walk inside b. The characters are taken as unsigned because
    // tolower is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}
} // namespace

bool HDB_OPTION::get_bool_value() const
{
    // set_bool_option stores exactly "1" or "0", so there is one spelling to test.
    if (m_kind == BOOL_OPTION)
    {
        return m_value == "1";
    }
    // Text options accept 1, on and true in either case; other text, such as "yes", reads as
    // false.
    return m_value == "1" || equals_ignore_case(m_value, "on") || equals_ignore_case(m_value, "true");
}

std::string HDB_OPTION::get_string_value() const
{
    // Callers see on or off although "1" or "0" is stored, so code that needs the stored form has
    // to go through get_bool_value.
    if (m_kind == BOOL_OPTION)
    {
        return m_value == "1" ? "on" : "off";
    }
    return m_value;
}

const HDB_OPTION *hdb_derived_option(const HDB_OPTION_INTERFACE &target, int id, int kind)
{
    // File-name (3), int (4) and enumerated (6) options are kept as their
    // text: string options answer those kinds.
    const int wanted = kind == 3 || kind == 4 || kind == 6 ? HDB_OPTION::STRING_OPTION : kind;
    // Kind 0 accepts an option of whatever kind.
    auto fits = [&](const HDB_OPTION *o) { return o != nullptr && (wanted == 0 || o->get_kind() == wanted); };
    const HDB_OPTION *o = target.find_single_option(id);
    // The fallback is asked only when the target has no such option. One of the wrong kind on the
    // target still hides the fallback and gives null. The fallback's own fallback is not followed.
    if (o == nullptr)
    {
        if (const HDB_OPTION_INTERFACE *fb = target.derived_fallback())
        {
            o = fb->find_single_option(id);
        }
    }
    return fits(o) ? o : nullptr;
}

HDB_OPTION_INTERFACE::~HDB_OPTION_INTERFACE() = default;

const HDB_OPTION *HDB_OPTION_INTERFACE::find_single_option(int id, const std::string &name) const
{
    // An option is keyed by id and name together, so one id can be held several times under
    // different names.
    auto it = m_options.find({id, name});
    return it == m_options.end() ? nullptr : it->second.get();
}

namespace
{
HDB_ASSIGNMENT make_assignment(const HDB_OPTION_INTERFACE &carrier, HDB_ASSIGNMENT_ORIGIN origin)
{
    HDB_ASSIGNMENT assignment(origin);
    // The target text is taken from the carrier when the option is set.
    assignment.set_target(carrier.assignment_target());
    return assignment;
}
} // namespace

void HDB_OPTION_INTERFACE::set_bool_option(int id, bool value, HDB_ASSIGNMENT_ORIGIN origin, const std::string &name)
{
    auto option = std::make_unique<HDB_OPTION>(id, name, HDB_OPTION::BOOL_OPTION, value ? "1" : "0",
                                               make_assignment(*this, origin));
    // Null when the carrier is not an instance, for example a name space or a section.
    option->m_instance = dynamic_cast<const HDB_INSTANCE_NAME *>(this);
    // An option already under this key is destroyed here, and pointers to it obtained earlier
    // become invalid.
    m_options[{id, name}] = std::move(option);
}

void HDB_OPTION_INTERFACE::set_string_option(int id, const std::string &value, HDB_ASSIGNMENT_ORIGIN origin,
                                             const std::string &name)
{
    auto option =
        std::make_unique<HDB_OPTION>(id, name, HDB_OPTION::STRING_OPTION, value, make_assignment(*this, origin));
    option->m_instance = dynamic_cast<const HDB_INSTANCE_NAME *>(this);
    m_options[{id, name}] = std::move(option);
}

// Changes the text in place, so that the option's assignment and address survive, unlike with
// set_string_option. It makes nothing new: a missing option or a bool option gives false.
bool HDB_OPTION_INTERFACE::set_option_value(int id, const std::string &value, const std::string &name)
{
    auto it = m_options.find({id, name});
    if (it == m_options.end() || it->second->m_kind != HDB_OPTION::STRING_OPTION)
    {
        return false;
    }
    it->second->m_value = value;
    return true;
}

bool HDB_OPTION_INTERFACE::remove_option(int id, const std::string &name) { return m_options.erase({id, name}) != 0; }

std::vector<const HDB_OPTION *> HDB_OPTION_INTERFACE::get_all_options() const
{
    std::vector<const HDB_OPTION *> out;
    for (const auto &[key, opt] : m_options)
    {
        out.push_back(opt.get());
    }
    return out;
}

void hdb_set_assignment(HDB_OPTION_INTERFACE &target, int id, const std::string &value, const std::string &name)
{
    target.set_string_option(id, value, HDB_ASSIGNMENT_ORIGIN::OTHER, name);
}

// ---------------------------------------------------------------- instances
HDB_INSTANCE_NAME::HDB_INSTANCE_NAME(std::string name, HDB_INSTANCE_NAME *parent, HDB_NAMESPACE *ns)
    : m_name(std::move(name)), m_parent(parent), m_namespace(ns)
{
}

bool HDB_INSTANCE_NAME::is_namespace_root() const { return m_namespace->get_root() == this; }

// Climbs to the instance without a parent, whose own name is left out of the path. With a root
// "top" above "a" above "b", b reads as "a|b" and the root as empty text. The root of a child name
// space has a parent, so its name does appear.
std::string HDB_INSTANCE_NAME::get_short_hpath(HDB_HPATH_FORMAT_TYPE) const
{
    // The names from this one up, the first few in the frame (most paths
    // are short, and reports ask for one a row), the rest in a vector.
    constexpr size_t k_near = 16;
    const std::string *near[k_near];
    std::vector<const std::string *> far;
    size_t depth = 0;
    size_t bytes = 0;
    const HDB_INSTANCE_NAME *top = this;
    for (; top->m_parent != nullptr; top = top->m_parent, ++depth)
    {
        if (depth < k_near)
            near[depth] = &top->m_name;
        else
            far.push_back(&top->m_name);
        // One more for the bar before each name, which makes the sum an upper bound for the
        // reserve below.
        bytes += top->m_name.size() + 1;
    }
    // A grafted name space's root reads as the instance it stands for.
    std::string out = top->m_namespace != nullptr && top->m_namespace->get_root() == top
                          ? top->m_namespace->get_graft_path()
                          : std::string();
    out.reserve(out.size() + bytes);
    // Names were gathered from the bottom up, so they are written in reverse. At depth 18, k = 17
    // reads far[1] and k = 15 reads near[15].
    for (size_t k = depth; k-- > 0;)
    {
        if (!out.empty())
        {
            out += '|';
        }
        out += k < k_near ? *near[k] : *far[k - k_near];
    }
    return out;
}

namespace
{
// From this many children on, a name keeps an index of them by name.
constexpr size_t k_indexed_children = 32;
} // namespace

// Open addressing with linear probing. The slot count has to be a power of two for the mask to
// work, and at least one slot must stay empty or a missing name would probe forever. "Not found"
// is returned as the slot count. The caller makes sure the index exists.
size_t HDB_INSTANCE_NAME::find_child_slot(const std::string &name, size_t hash) const
{
    const std::vector<CHILD_SLOT> &slots = m_child_index->slots;
    const size_t mask = slots.size() - 1;
    for (size_t i = hash & mask; slots[i].first != nullptr; i = (i + 1) & mask)
    {
        // The hash is compared first, so names are mostly compared only when they are really
        // equal.
        if (slots[i].hash == hash && slots[i].first->m_name == name)
            return i;
    }
    return slots.size();
}

// Called once the child already stands in m_children. Below the limit nothing is indexed and
// find_child walks the list.
void HDB_INSTANCE_NAME::index_child(HDB_INSTANCE_NAME *child)
{
    if (!m_child_index)
    {
        if (m_children.size() < k_indexed_children)
            return;
        m_child_index = std::make_unique<CHILD_INDEX>();
        size_t size = 64;
        // At least twice as many slots as children: 32 children fit the starting 64 exactly, so
        // the build below does not have to grow the table.
        while (size < m_children.size() * 2)
            size *= 2;
        m_child_index->slots.resize(size);
        // Takes in the new child too, as it is already in the list. The list is in creation order,
        // so same-named children can simply be appended.
        for (HDB_INSTANCE_NAME *c : m_children)
            add_to_child_index(c, true);
        return;
    }
    add_to_child_index(child, false);
}

// Enters one child under its name. With last set, the child is known to be the newest of its name;
// otherwise its place is found by creation number, which matters after a rename or a re-insertion.
void HDB_INSTANCE_NAME::add_to_child_index(HDB_INSTANCE_NAME *child, bool last)
{
    CHILD_INDEX &index = *m_child_index;
    const size_t hash = std::hash<std::string>{}(child->m_name);
    const size_t at = find_child_slot(child->m_name, hash);
    if (at != index.slots.size())
    {
        CHILD_SLOT &slot = index.slots[at];
        // The list is made only when a second child of the same name arrives; a single child needs
        // just the slot's first pointer.
        if (!slot.all)
            slot.all = std::make_unique<std::vector<HDB_INSTANCE_NAME *>>(1, slot.first);
        std::vector<HDB_INSTANCE_NAME *> &same = *slot.all;
        if (last)
            same.push_back(child);
        else
            same.insert(std::upper_bound(same.begin(), same.end(), child,
                                         [](const HDB_INSTANCE_NAME *a, const HDB_INSTANCE_NAME *b) {
                                             return a->m_seq < b->m_seq;
                                         }),
                        child);
        // The earliest created child stands for the name, so find_child gives the same answer with
        // the index as with a walk over the siblings.
        slot.first = same.front();
        return;
    }
    // At most half the slots are filled. With 64 slots the 33rd distinct name gives 66 > 64, and
    // the table doubles to 128. This also guarantees the empty slots that end a probe.
    if ((index.names + 1) * 2 > index.slots.size())
    {
        std::vector<CHILD_SLOT> old = std::move(index.slots);
        index.slots = std::vector<CHILD_SLOT>(old.size() * 2);
        const size_t mask = index.slots.size() - 1;
        for (CHILD_SLOT &slot : old)
        {
            if (slot.first == nullptr)
                continue;
            // Slots are placed anew from their stored hash. Their names are distinct, so the first
            // empty slot will do and no names are compared.
            size_t i = slot.hash & mask;
            while (index.slots[i].first != nullptr)
                i = (i + 1) & mask;
            index.slots[i] = std::move(slot);
        }
    }
    const size_t mask = index.slots.size() - 1;
    // Probed again from the start, because growing the table changes both the mask and the
    // positions.
    size_t i = hash & mask;
    while (index.slots[i].first != nullptr)
        i = (i + 1) & mask;
    index.slots[i].hash = hash;
    index.slots[i].first = child;
    // Counts distinct names; a further child of a known name takes no slot and left this function
    // earlier.
    ++index.names;
}

// Has to run while the child still carries the name it was entered under, since that name finds
// the slot. False means the child was not in the index, and set_identifier then does not enter it
// again.
bool HDB_INSTANCE_NAME::unindex_child(const HDB_INSTANCE_NAME *child)
{
    if (!m_child_index)
        return false;
    CHILD_INDEX &index = *m_child_index;
    const size_t at = find_child_slot(child->m_name, std::hash<std::string>{}(child->m_name));
    if (at == index.slots.size())
        return false;
    CHILD_SLOT &slot = index.slots[at];
    if (slot.all)
    {
        std::vector<HDB_INSTANCE_NAME *> &same = *slot.all;
        const auto it = std::find(same.begin(), same.end(), child);
        if (it == same.end())
            return false;
        same.erase(it);
        // The list held at least two children before the erase, so a front is left. Back at one
        // child, the list is dropped and the slot's first pointer suffices.
        slot.first = same.front();
        if (same.size() == 1)
            slot.all.reset();
        return true;
    }
    // The slot belongs to another child of the same name.
    if (slot.first != child)
        return false;
    // Backward-shift deletion: later slots of the probe run move up into
    // the hole, so that no look-up stops short of its name.
    const size_t mask = index.slots.size() - 1;
    size_t hole = at;
    for (size_t j = (at + 1) & mask; index.slots[j].first != nullptr; j = (j + 1) & mask)
    {
        // A slot may stay only if its home lies after the hole and up to its own position. With
        // the hole at 10 and j = 12, a home of 11 stays, while 10 or 9 moves into the hole. When
        // the run wraps, say hole 62 and j = 1 of 64, homes 63, 0 and 1 stay.
        const size_t home = index.slots[j].hash & mask;
        const bool reachable = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!reachable)
        {
            index.slots[hole] = std::move(index.slots[j]);
            hole = j;
        }
    }
    // The last hole becomes a truly empty slot again and so ends the probe run.
    index.slots[hole] = CHILD_SLOT{};
    --index.names;
    return true;
}

void HDB_INSTANCE_NAME::set_identifier(const std::string &identifier)
{
    // Taken out under the old name before it changes; afterwards the slot could no longer be found
    // by hash.
    const bool indexed = m_parent != nullptr && m_parent->unindex_child(this);
    m_name = identifier;
    if (indexed)
        m_parent->index_child(this);
}

HDB_INSTANCE_NAME *HDB_INSTANCE_NAME::find_child(const std::string &name) const
{
    // A name with many children looks its child up by name: a path made
    // child by child under one parent must not compare every sibling.
    if (m_child_index)
    {
        const size_t at = find_child_slot(name, std::hash<std::string>{}(name));
        return at == m_child_index->slots.size() ? nullptr : m_child_index->slots[at].first;
    }
    // Few enough children for a walk; the earliest one wins when names repeat.
    for (HDB_INSTANCE_NAME *c : m_children)
    {
        if (c->m_name == name)
        {
            return c;
        }
    }
    return nullptr;
}

// The new instance joins this instance's name space and always counts as a new child, even if one
// of that name exists.
HDB_INSTANCE_NAME *HDB_INSTANCE_NAME::create_child(const std::string &name)
{
    return m_namespace->make_instance(name, this);
}

std::vector<HDB_INSTANCE_NAME *> HDB_INSTANCE_NAME::get_descendants(int scope) const
{
    std::vector<HDB_INSTANCE_NAME *> out;
    // Children are pushed in reverse so that the first one is popped first, which gives pre-order:
    // each parent before its children, siblings in list order. The instance itself is not
    // included.
    std::vector<HDB_INSTANCE_NAME *> stack(m_children.rbegin(), m_children.rend());
    while (!stack.empty())
    {
        HDB_INSTANCE_NAME *i = stack.back();
        stack.pop_back();
        if (scope == HDB_SCOPE_NAMESPACE && i->m_namespace != m_namespace)
        {
            // Leaves out the whole subtree, since the children of a skipped instance are not
            // pushed.
            continue;
        }
        out.push_back(i);
        stack.insert(stack.end(), i->m_children.rbegin(), i->m_children.rend());
    }
    if (m_namespace != nullptr && m_namespace->walks_children_first())
    {
        // Reversed pre-order puts each instance after its descendants; siblings come last to
        // first.
        std::reverse(out.begin(), out.end());
    }
    return out;
}

// The search covers this instance and what hangs below it. The path is the full one from the top,
// not one relative to this instance.
HDB_INSTANCE_NAME *HDB_INSTANCE_NAME::find_in_descendants(const std::string &hpath, bool ignore_case,
                                                          int scope) const
{
    auto same = [&](const std::string &a, const std::string &b) {
        return ignore_case ? equals_ignore_case(a, b) : a == b;
    };
    const std::string own = get_short_hpath();
    if (same(own, hpath))
    {
        return const_cast<HDB_INSTANCE_NAME *>(this);
    }
    // Level by level first: the same first match in pre-order as the full
    // walk, without spelling every descendant's path.
    if (m_namespace == nullptr || !m_namespace->walks_children_first())
    {
        // With own path "a|b", the path "a|b|c" passes. "a|bc" does not, as the character after
        // the prefix is no bar. An empty own path is a prefix of everything.
        const bool prefixed = own.empty() || (hpath.size() > own.size() && hpath[own.size()] == '|' &&
                                              same(hpath.substr(0, own.size()), own));
        if (prefixed)
        {
            std::vector<std::string> levels;
            size_t start = own.empty() ? 0 : own.size() + 1;
            while (true)
            {
                const size_t bar = hpath.find('|', start);
                // "a|b|c" below "a" gives the levels "b" and "c". A closing bar gives an empty
                // last level.
                levels.push_back(hpath.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
                if (bar == std::string::npos)
                    break;
                start = bar + 1;
            }
            // Depth-first with backtracking over same-named siblings; a
            // name with an index of its children offers only the same-named.
            struct FRAME
            {
                const HDB_INSTANCE_NAME *at;
                size_t next_child;
                std::span<HDB_INSTANCE_NAME *const> candidates;
            };
            auto frame_for = [&](const HDB_INSTANCE_NAME *at, size_t depth) {
                std::span<HDB_INSTANCE_NAME *const> candidates(at->m_children);
                bool filtered = false;
                // The index hashes exact names, so a search that ignores case has to look at the
                // full list of children.
                if (!ignore_case && at->m_child_index && depth < levels.size())
                {
                    const std::string &name = levels[depth];
                    const size_t slot = at->find_child_slot(name, std::hash<std::string>{}(name));
                    // A name missing from the index leaves no candidates, and the frame is popped
                    // on its next turn.
                    candidates = {};
                    if (slot != at->m_child_index->slots.size())
                    {
                        const CHILD_SLOT &found = at->m_child_index->slots[slot];
                        // The span points into the index itself, so the tree must not change while
                        // the search runs.
                        candidates = found.all ? std::span<HDB_INSTANCE_NAME *const>(*found.all)
                                               : std::span<HDB_INSTANCE_NAME *const>(&found.first, 1);
                    }
                    filtered = true;
                }
                return std::make_pair(FRAME{at, 0, candidates}, filtered);
            };
            std::vector<std::pair<FRAME, bool>> stack{frame_for(this, 0)};
            while (!stack.empty())
            {
                FRAME &f = stack.back().first;
                const bool filtered = stack.back().second;
                const size_t depth = stack.size() - 1;
                // The frame's place on the stack is its level; a frame beyond the last level has
                // matched the whole path.
                if (depth == levels.size())
                    return const_cast<HDB_INSTANCE_NAME *>(f.at);
                if (f.next_child >= f.candidates.size())
                {
                    stack.pop_back();
                    continue;
                }
                // The position moves on before the push below, which may relocate the stack and
                // leave f dangling.
                HDB_INSTANCE_NAME *child = f.candidates[f.next_child++];
                if (scope == HDB_SCOPE_NAMESPACE && child->m_namespace != m_namespace)
                    continue;
                // Candidates from the index already match by name and need no second comparison.
                if (filtered || same(child->m_name, levels[depth]))
                    stack.push_back(frame_for(child, depth + 1));
            }
        }
    }
    // Full walk for trees that list children first, and for paths the levels did not find, such as
    // one through a name that itself contains a bar. A path that does not exist therefore costs a
    // complete walk.
    for (HDB_INSTANCE_NAME *i : get_descendants(scope))
    {
        if (same(i->get_short_hpath(), hpath))
        {
            return i;
        }
    }
    return nullptr;
}

// Detaches the child without destroying it: the name space still owns it and its parent pointer
// stays, which is what lets insert_child put it back.
bool HDB_INSTANCE_NAME::remove_child(HDB_INSTANCE_NAME *child)
{
    if (child == nullptr)
    {
        return false;
    }
    // Children are in creation order: found by halving, not by a walk.
    auto it = std::lower_bound(m_children.begin(), m_children.end(), child->m_seq,
                               [](const HDB_INSTANCE_NAME *c, uint64_t seq) { return c->m_seq < seq; });
    if (it == m_children.end() || *it != child)
    {
        // A plain search as second try, in case the halving did not land on the child.
        it = std::find(m_children.begin(), m_children.end(), child);
        if (it == m_children.end())
        {
            return false;
        }
    }
    m_children.erase(it);
    // The index must drop the child as well, or find_child would keep returning it.
    unindex_child(child);
    return true;
}

// Puts a removed child back at the place its creation number gives, so sibling order is as before
// the removal. Refused for a child of another parent.
bool HDB_INSTANCE_NAME::insert_child(HDB_INSTANCE_NAME *child)
{
    if (child == nullptr || child->m_parent != this)
    {
        return false;
    }
    auto it = std::lower_bound(m_children.begin(), m_children.end(), child->m_seq,
                               [](const HDB_INSTANCE_NAME *c, uint64_t seq) { return c->m_seq < seq; });
    // Already present; a second entry would make the child show twice in walks.
    if (it != m_children.end() && *it == child)
    {
        return false;
    }
    m_children.insert(it, child);
    index_child(child);
    return true;
}

// set_link keeps one entry for each kind, so the first match is the answer. An empty result means
// no link, which an id could not express as 0 is a valid id.
std::optional<uint32_t> HDB_INSTANCE_NAME::get_link(int kind) const
{
    for (const auto &[k, id] : m_links)
    {
        if (k == kind)
        {
            return id;
        }
    }
    return std::nullopt;
}

void HDB_INSTANCE_NAME::set_link(int kind, uint32_t id)
{
    // An existing link of the kind is redirected, so no second entry for the kind is added.
    for (auto &[k, linked] : m_links)
    {
        if (k == kind)
        {
            linked = id;
            return;
        }
    }
    m_links.emplace_back(kind, id);
}

void HDB_INSTANCE_NAME::remove_link(int kind)
{
    std::erase_if(m_links, [kind](const std::pair<int, uint32_t> &l) { return l.first == kind; });
}

const HDB_OPTION_INTERFACE *HDB_INSTANCE_NAME::derived_fallback() const
{
    // An option missing on the root is looked up on the name space itself, so the two act as one
    // for derived look-ups.
    return is_namespace_root() ? m_namespace : nullptr;
}

// ---------------------------------------------------------------- name spaces
std::unique_ptr<HDB_NAMESPACE> HDB_NAMESPACE::create(const std::string &root_name, const std::string &design_name)
{
    std::unique_ptr<HDB_NAMESPACE> ns(new HDB_NAMESPACE());
    // The root gets id 0, and the design instance, if a name is given, becomes its child with id
    // 1.
    ns->m_root = ns->make_instance(root_name, nullptr);
    if (!design_name.empty())
    {
        ns->m_design_root = ns->make_instance(design_name, ns->m_root);
    }
    return ns;
}

void hdb_forget_region_numbers(const std::vector<const HDB_INSTANCE_NAME *> &instances);

void HDB_NAMESPACE::unlink_from_parent()
{
    // Only a grafted name space can leave this way. One created by its parent is owned there and
    // keeps its place.
    if (!m_linked || m_parent == nullptr)
        return;
    std::vector<HDB_NAMESPACE *> &siblings = m_parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_parent = nullptr;
    m_linked = false;
}

HDB_NAMESPACE::~HDB_NAMESPACE()
{
    // Grafted name spaces live on in their own models: they only leave the
    // tree.
    unlink_from_parent();
    // Walks a copy, because unlink_from_parent erases from m_children during the loop.
    for (HDB_NAMESPACE *child : std::vector<HDB_NAMESPACE *>(m_children))
    {
        if (child->m_linked)
            child->unlink_from_parent();
    }
    // Child name spaces first: their roots hang below our instances.
    m_owned_children.clear();
    // The instances are still alive in the destructor body. The region table needs only their
    // addresses, as it uses them as keys.
    std::vector<const HDB_INSTANCE_NAME *> instances;
    instances.reserve(m_instances.size());
    for (const auto &instance : m_instances)
        instances.push_back(instance.get());
    hdb_forget_region_numbers(instances);
}

// The one place where instances are made: the name space owns the instance, and the parent, which
// may belong to another name space, merely lists it.
HDB_INSTANCE_NAME *HDB_NAMESPACE::make_instance(const std::string &name, HDB_INSTANCE_NAME *parent)
{
    // Counted across the whole process, so creation order also holds between children of different
    // name spaces under one parent.
    static std::atomic<uint64_t> s_next_seq{1};
    m_instances.push_back(std::unique_ptr<HDB_INSTANCE_NAME>(new HDB_INSTANCE_NAME(name, parent, this)));
    HDB_INSTANCE_NAME *i = m_instances.back().get();
    // The id is the position in m_instances, which get_instance_name uses directly as its index.
    i->m_id = static_cast<uint32_t>(m_instances.size() - 1);
    i->m_seq = s_next_seq++;
    if (parent != nullptr)
    {
        // Listed before it is indexed, because a first build of the index reads the children from
        // this list.
        parent->m_children.push_back(i);
        parent->index_child(i);
    }
    return i;
}

HDB_INSTANCE_NAME *HDB_NAMESPACE::get_design_root(bool) const
{
    const HDB_NAMESPACE *ns = this;
    // Child name spaces answer with the design root of the topmost one that created them. A
    // grafted name space ends the climb and gives its own, which may be null.
    while (ns->m_parent != nullptr && !ns->m_linked)
    {
        ns = ns->m_parent;
    }
    return ns->m_design_root;
}

// The child's root is an instance of the child name space but hangs below parent_instance, so
// paths and walks cross the border without special handling.
HDB_NAMESPACE *HDB_NAMESPACE::create_child_namespace(HDB_INSTANCE_NAME *parent_instance, const std::string &name)
{
    MSG_ASSERT("HDB", parent_instance != nullptr && parent_instance->get_namespace() == this);
    std::unique_ptr<HDB_NAMESPACE> child(new HDB_NAMESPACE());
    child->m_parent = this;
    child->m_root = child->make_instance(name, parent_instance);
    // Entered twice: m_children is the tree that is walked, m_owned_children decides the lifetime.
    // Grafted name spaces appear in the first only.
    m_children.push_back(child.get());
    m_owned_children.push_back(std::move(child));
    return m_children.back();
}

namespace
{
// Empty text gives no parts. Otherwise each bar separates two: "a||b" gives "a", "" and "b", and
// "a|" gives "a" and "".
std::vector<std::string> split_hpath(const std::string &hpath)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos <= hpath.size() && !hpath.empty())
    {
        size_t bar = hpath.find('|', pos);
        if (bar == std::string::npos)
        {
            out.push_back(hpath.substr(pos));
            break;
        }
        out.push_back(hpath.substr(pos, bar - pos));
        pos = bar + 1;
    }
    return out;
}
} // namespace

HDB_INSTANCE_NAME *HDB_NAMESPACE::create_instance_name_from_path(const std::string &hpath, HDB_INSTANCE_NAME *root,
                                                                 bool create)
{
    if (root == nullptr)
    {
        return nullptr;
    }
    std::string root_path = root->get_short_hpath();
    std::string rest;
    // The root of a stand-alone tree has an empty path, so the whole text is walked from it. Empty
    // text then yields the root itself.
    if (root_path.empty())
    {
        rest = hpath;
    }
    else if (hpath == root_path)
    {
        return root;
    }
    else if (hpath.size() > root_path.size() && hpath.compare(0, root_path.size(), root_path) == 0 &&
             hpath[root_path.size()] == '|')
    {
        rest = hpath.substr(root_path.size() + 1);
    }
    else
    {
        return nullptr;
    }
    HDB_INSTANCE_NAME *cur = root;
    for (const std::string &name : split_hpath(rest))
    {
        // An empty level, as in "a||b", gives null. Levels created before it remain.
        if (name.empty())
        {
            return nullptr;
        }
        HDB_INSTANCE_NAME *next = cur->find_child(name);
        if (next == nullptr)
        {
            if (!create)
            {
                return nullptr;
            }
            // Missing levels are made in this name space one after another, so each new level is
            // the parent of the next. Repeating the call finds them and creates nothing.
            next = make_instance(name, cur);
        }
        cur = next;
    }
    return cur;
}

HDB_INSTANCE_NAME *HDB_NAMESPACE::find_instance(const std::string &hpath) const
{
    // The search also enters child name spaces. Grafted ones are not in any instance's list of
    // children and are not reached.
    return m_root->find_in_descendants(hpath, false, HDB_SCOPE_ALL);
}

HDB_INSTANCE_NAME *HDB_NAMESPACE::get_instance_name(uint32_t id) const
{
    // Ids run from 0 without gaps, so one comparison covers ids that were never given.
    return id < m_instances.size() ? m_instances[id].get() : nullptr;
}

std::vector<HDB_INSTANCE_NAME *> HDB_NAMESPACE::get_instances() const
{
    std::vector<HDB_INSTANCE_NAME *> out;
    for (const auto &i : m_instances)
    {
        out.push_back(i.get());
    }
    return out;
}

std::vector<const HDB_OPTION *> HDB_NAMESPACE::get_all_generated_options(int id, bool) const
{
    std::vector<const HDB_OPTION *> out;
    // The root is added by hand because get_descendants leaves out its starting instance.
    std::vector<HDB_INSTANCE_NAME *> walk{m_root};
    for (HDB_INSTANCE_NAME *i : m_root->get_descendants(HDB_SCOPE_ALL))
    {
        walk.push_back(i);
    }
    // Options held by the name space itself are not collected, only those on instances.
    for (const HDB_INSTANCE_NAME *i : walk)
    {
        for (const HDB_OPTION *o : i->get_all_options())
        {
            if (o->get_id() == id)
            {
                out.push_back(o);
            }
        }
    }
    return out;
}

bool hdb_namespace_is_readonly(const HDB_NAMESPACE &ns) { return ns.is_readonly(); }

namespace
{
std::atomic<bool> g_simple_name_mode{false};
}
void hdb_set_simple_name_mode() { g_simple_name_mode = true; }
void hdb_reset_simple_name_mode() { g_simple_name_mode = false; }
bool hdb_is_simple_name_mode() { return g_simple_name_mode; }

HDB_MODEL_LINKER::~HDB_MODEL_LINKER() = default;
void HDB_MODEL_LINKER::begin_link(HDB_INSTANCE_NAME *, HDB_INSTANCE_NAME *)
{
    // The open count goes down again in end_link, while the total is not lowered here and counts
    // the links begun.
    ++m_open;
    ++m_count;
}
void HDB_MODEL_LINKER::end_link(HDB_INSTANCE_NAME *, HDB_INSTANCE_NAME *) { --m_open; }
void HDB_MODEL_LINKER::link(HDB_INSTANCE_NAME *target, HDB_INSTANCE_NAME *source_root)
{
    // The pair is recorded before any test, so a link shows in the list even if no graft follows.
    m_links.push_back({target, source_root});
    // Only a stand-alone root named as the target stands for it: a child
    // name space made inside a tree already hangs below its instance, and a
    // stand-alone tree rooted elsewhere spells its paths from the top.
    if (target != nullptr && source_root != nullptr && source_root->get_parent() == nullptr &&
        source_root->is_namespace_root() && target->get_namespace() != source_root->get_namespace() &&
        source_root->get_name() == target->get_name())
    {
        HDB_NAMESPACE *source = source_root->get_namespace();
        // The path is taken at link time and serves as the prefix for names below the source root.
        // With a target at "a|b", a child "c" of the source root reads as "a|b|c". A later rename
        // of the target is not followed.
        source->m_graft_path = target->get_short_hpath();
        // Linked at a tree's top, it stands for that tree rather than
        // hanging below it.
        if (target->get_parent() == nullptr)
            return;
        HDB_NAMESPACE *parent = target->get_namespace();
        // A tree is never grafted below itself.
        for (const HDB_NAMESPACE *p = parent; p != nullptr; p = p->m_parent)
        {
            // Finding the source among the ancestors of the target would close a loop, and the
            // climbs along m_parent would never end.
            if (p == source)
                return;
        }
        // Already grafted there; a second entry would list the source twice among the children.
        if (source->m_parent == parent)
            return;
        // A name space hangs in one tree at a time, so an earlier graft is undone before the new
        // one.
        source->unlink_from_parent();
        if (source->m_parent != nullptr)
            return; // a name space its parent made stays where it is
        // The graft takes no ownership: the parent lists the source but does not delete it, and
        // either side may be destroyed first.
        source->m_parent = parent;
        source->m_linked = true;
        parent->m_children.push_back(source);
    }
}
// Forgets the recorded pairs only; grafts already made stay in place.
void HDB_MODEL_LINKER::clear() { m_links.clear(); }
// The caller owns the returned linker and has to delete it.
HDB_MODEL_LINKER *hdb_create_model_linker() { return new HDB_MODEL_LINKER(); }

// ---------------------------------------------------------------- names model
// Stored form, one record a line, text fields percent-escaped:
//   version <n>                                    (2, first, when flag or from records follow;
//                                                   a form without it is 1)
//   ns <index> <parent ns index or -1> <parent instance index or -1> <readonly>
//   inst <index> <parent index or -1> <name>       (root first, per name space)
//   design <instance index>
//   complete <ns index>                            (completed name spaces only)
//   chip <device name, "~" for none>               (chips of the top name space)
//   comp <index> <ns index> <case sensitive> <primitive> <name> <second name>
//   src <instance index> <comp index>              (instance's source component)
//   link <instance index> <kind> <linked id>        (id within the instance's name space)
//   flag <instance index> <flag word>               (version 2; non-zero words only)
//   from <instance index> <instance index>          (version 2; synthesized from)
//   group <instance index> <group instance index>
//   member <instance index> <member instance index> (in member order)
//   opt <i|n><index> <id> <kind> <origin> <name> <value>
//   oarg <argument id> <text>                      (arguments of the opt before)
//   digest <ns index> <smart-action name> <digest>
//   end
namespace
{
// The stored form written; version 1 (no version record) kept neither the
// names' flag words nor their synthesized-from links.
constexpr int k_names_version = 2;

std::string esc(const std::string &s)
{
    // Empty text is written as a lone "%", since the reader splits on white space and would
    // otherwise lose the field. A real percent sign becomes "%25", so the two cannot be mixed up.
    std::string out = s.empty() ? "%" : "";
    for (unsigned char c : s)
    {
        // A blank becomes "%20", keeping a field in one piece. The tilde is escaped as "%7E",
        // which leaves a bare "~" free to mean a chip without a device.
        if (std::isalnum(c) || c == '_' || c == '|' || c == '.' || c == '-' || c == '/' || c == ':')
        {
            out += static_cast<char>(c);
        }
        else
        {
            // Room for the percent sign, two hex digits and the closing null.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

// The inverse of esc: "a%20b" gives "a b". On false, out may hold the part decoded so far and must
// not be used.
bool unesc(const std::string &s, std::string &out)
{
    out.clear();
    if (s == "%")
    {
        return true;
    }
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] != '%')
        {
            out += s[i];
            continue;
        }
        // Both digits have to be present. "ab%4" fails on length and "%G1" on the digit, so stoi
        // below gets two valid hex digits and cannot throw.
        if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
        {
            return false;
        }
        out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return true;
}
} // namespace

bool HDB_MODEL::write_bytes(std::string &out) const
{
    if (!m_namespace)
    {
        // An empty model is still a complete form; read_bytes turns it back into a model without a
        // name space.
        out = "end\n";
        return true;
    }
    std::ostringstream os;
    // The version record heads the form when a record of version 2 follows;
    // a model without flags and links keeps the form every reader takes.
    bool versioned = false;
    // Indexes are given in the order the lines are written, starting at 0 and without gaps. Later
    // records refer to them, and read_bytes checks each against its own count.
    std::map<const HDB_INSTANCE_NAME *, int> inst_index;
    std::map<const HDB_NAMESPACE *, int> ns_index;
    std::vector<const HDB_NAMESPACE *> order;
    // A parent is written before its children, so its index and those of its instances are known
    // when a child's ns line needs them.
    std::vector<const HDB_NAMESPACE *> stack{m_namespace.get()};
    while (!stack.empty())
    {
        const HDB_NAMESPACE *ns = stack.back();
        stack.pop_back();
        int idx = static_cast<int>(order.size());
        ns_index[ns] = idx;
        order.push_back(ns);
        const HDB_INSTANCE_NAME *root = ns->get_root();
        // The model holds its own tree: a name space grafted into another
        // tree is its top here, and those grafted below it are left out.
        const bool nested = ns != m_namespace.get() && ns->parent() != nullptr;
        os << "ns " << idx << ' ' << (nested ? ns_index[ns->parent()] : -1) << ' '
           << (nested ? inst_index.at(root->get_parent()) : -1) << ' ' << ns->is_readonly() << "\n";
        for (const HDB_INSTANCE_NAME *i : ns->get_instances())
        {
            // An instance is created after its parent, so in creation order the parent's index is
            // already there. The root of a child name space writes -1, because its place is given
            // in the ns line.
            int ii = static_cast<int>(inst_index.size());
            inst_index[i] = ii;
            os << "inst " << ii << ' '
               << (i->get_parent() != nullptr && i != root ? inst_index.at(i->get_parent()) : -1) << ' '
               << esc(i->get_name()) << "\n";
        }
        auto kids = ns->children();
        // Pushed from last to first so that the first child is popped and written first.
        for (auto it = kids.end(); it != kids.begin();)
        {
            const HDB_NAMESPACE *kid = *--it;
            if (!kid->is_linked())
                stack.push_back(kid);
        }
    }
    if (const HDB_INSTANCE_NAME *d = m_namespace->get_design_root())
    {
        os << "design " << inst_index.at(d) << "\n";
    }
    // Written as records of their own; a name space without one reads back as not complete.
    for (const HDB_NAMESPACE *ns : order)
    {
        if (ns->complete_successfully())
            os << "complete " << ns_index[ns] << "\n";
    }
    for (const HDB_NAMESPACE *ns : order)
        for (const auto &[name, digest] : ns->get_smart_action_digests())
            os << "digest " << ns_index[ns] << ' ' << esc(name) << ' ' << esc(digest) << "\n";
    // Chips of the top name space, each with its device name ("~" for none).
    for (const auto &chip : m_namespace->m_chips)
        os << "chip " << (chip->get_device() ? esc(chip->get_device()->get_name()) : std::string("~")) << "\n";
    // Design entities of every name space, then the instances' links to them;
    // a link to an entity outside this tree is not kept.
    std::map<const HDB_SOURCE_COMPONENT *, int> comp_index;
    for (const HDB_NAMESPACE *ns : order)
        for (const HDB_SOURCE_COMPONENT *c : ns->get_components())
        {
            const int ci = static_cast<int>(comp_index.size());
            comp_index[c] = ci;
            os << "comp " << ci << ' ' << ns_index[ns] << ' ' << c->get_is_case_sensitive() << ' '
               << c->is_primitive() << ' ' << esc(c->get_name()) << ' ' << esc(c->get_second_name()) << "\n";
        }
    // Runs after the entities of all name spaces are numbered, as an instance may use an entity of
    // another one. An instance without an entity finds nothing in the map and writes nothing.
    for (const HDB_NAMESPACE *ns : order)
        for (const HDB_INSTANCE_NAME *i : ns->get_instances())
            if (auto it = comp_index.find(i->get_source_component()); it != comp_index.end())
                os << "src " << inst_index.at(i) << ' ' << it->second << "\n";
    // Links, groups and members; a group or member outside this tree is not kept.
    for (const HDB_NAMESPACE *ns : order)
        for (const HDB_INSTANCE_NAME *i : ns->get_instances())
        {
            for (const auto &[kind, id] : i->get_links())
                os << "link " << inst_index.at(i) << ' ' << kind << ' ' << id << "\n";
            // The entity kind is the common case and is left out; the reader leaves such instances
            // at the kind they were made with.
            if (i->get_kind() != HDB_INSTANCE_KIND_ENTITY)
                os << "kind " << inst_index.at(i) << ' ' << i->get_kind() << "\n";
            // A zero word is not written, and the reader refuses one.
            if (i->get_flag().get_word() != 0)
            {
                os << "flag " << inst_index.at(i) << ' ' << i->get_flag().get_word() << "\n";
                versioned = true;
            }
            // A name synthesized from one outside this tree has no index here.
            if (auto it = inst_index.find(i->get_synthesized_from_iname()); it != inst_index.end())
            {
                os << "from " << inst_index.at(i) << ' ' << it->second << "\n";
                versioned = true;
            }
            if (auto it = inst_index.find(i->get_group()); it != inst_index.end())
                os << "group " << inst_index.at(i) << ' ' << it->second << "\n";
            // Written one by one in list order, since add_member on reading appends them in the
            // same sequence.
            for (const HDB_INSTANCE_NAME *m : i->get_members())
                if (auto it = inst_index.find(m); it != inst_index.end())
                    os << "member " << inst_index.at(i) << ' ' << it->second << "\n";
        }
    // Writes the options of one carrier. The tag and index form a single field: "i5" is instance 5
    // and "n0" the first name space.
    auto put_options = [&](char tag, int idx, const HDB_OPTION_INTERFACE &t) {
        for (const HDB_OPTION *o : t.get_all_options())
        {
            os << "opt " << tag << idx << ' ' << o->get_id() << ' ' << static_cast<int>(o->get_kind()) << ' '
               << static_cast<int>(o->get_assignment().get_origin()) << ' ' << esc(o->get_name()) << ' '
               << esc(o->get_kind() == HDB_OPTION::BOOL_OPTION ? (o->get_bool_value() ? "1" : "0")
                                                                : o->get_string_value())
               << "\n";
            // These lines have to follow their option directly; the reader attaches each to the
            // last option it read.
            for (const auto &[arg, text] : o->get_assignment().get_arguments())
                os << "oarg " << arg << ' ' << esc(text) << "\n";
        }
    };
    for (const HDB_NAMESPACE *ns : order)
    {
        put_options('n', ns_index[ns], *ns);
        for (const HDB_INSTANCE_NAME *i : ns->get_instances())
        {
            put_options('i', inst_index[i], *i);
        }
    }
    os << "end\n";
    // Put in front at the end, as only the finished walk tells whether a flag or from record was
    // written.
    out = versioned ? "version " + std::to_string(k_names_version) + "\n" + os.str() : os.str();
    return true;
}

// Builds the tree on the side and hands it over in the last step. A false return at an earlier
// point frees the partial tree and leaves the model's present name space untouched.
bool HDB_MODEL::read_bytes(const std::string &in)
{
    std::istringstream is(in);
    std::string line;
    std::unique_ptr<HDB_NAMESPACE> top;
    // These vectors translate stored indexes into objects; the position in each is the index used
    // in the records.
    std::vector<HDB_NAMESPACE *> nss;
    std::vector<HDB_INSTANCE_NAME *> insts;
    HDB_NAMESPACE *cur = nullptr;
    std::vector<HDB_SOURCE_COMPONENT *> comps;
    HDB_OPTION *last_option = nullptr;
    bool ended = false;
    int version = 1;
    bool first_line = true;
    while (std::getline(is, line))
    {
        std::istringstream ls(line);
        std::string key;
        ls >> key;
        const bool first = first_line;
        first_line = false;
        if (key == "version")
        {
            // Only as the first record; a later form than ours is refused.
            if (!first || !(ls >> version) || version < 2 || version > k_names_version)
            {
                return false;
            }
        }
        else if (key == "ns")
        {
            int idx, pns, pinst, ro;
            // The index has to equal the number read so far, so a gap, repeat or wrong order is
            // caught at the line where it occurs.
            if (!(ls >> idx >> pns >> pinst >> ro) || idx != static_cast<int>(nss.size()))
            {
                return false;
            }
            // A negative parent marks the top name space, and there can be only one.
            if (pns < 0)
            {
                if (top)
                {
                    return false;
                }
                top.reset(new HDB_NAMESPACE());
                cur = top.get();
            }
            else
            {
                // The parent has to come earlier, and the instance the child hangs from has to
                // belong to that parent.
                if (pns >= idx || pinst < 0 || pinst >= static_cast<int>(insts.size()) ||
                    insts[static_cast<size_t>(pinst)]->get_namespace() != nss[static_cast<size_t>(pns)])
                {
                    return false;
                }
                HDB_NAMESPACE *p = nss[static_cast<size_t>(pns)];
                std::unique_ptr<HDB_NAMESPACE> child(new HDB_NAMESPACE());
                child->m_parent = p;
                p->m_children.push_back(child.get());
                cur = child.get();
                // The parent takes ownership at once, so a later failure frees the child together
                // with the tree.
                p->m_owned_children.push_back(std::move(child));
                // The root instance follows on the next line.
                cur->m_root = nullptr;
                cur->m_design_root = nullptr;
                // Remember where the root hangs.
                cur->m_readonly = ro != 0;
                nss.push_back(cur);
                std::string l2;
                int ii, pi;
                std::string name, raw;
                // The root line is read here because its parent lies in another name space, which
                // the general inst branch refuses. Its own parent field must be -1.
                if (!std::getline(is, l2))
                {
                    return false;
                }
                std::istringstream l2s(l2);
                std::string k2;
                if (!(l2s >> k2 >> ii >> pi >> raw) || k2 != "inst" || ii != static_cast<int>(insts.size()) ||
                    pi != -1 || !unesc(raw, name))
                {
                    return false;
                }
                cur->m_root = cur->make_instance(name, insts[static_cast<size_t>(pinst)]);
                insts.push_back(cur->m_root);
                // The name space is already in nss; the shared lines below would enter it a second
                // time.
                continue;
            }
            cur->m_readonly = ro != 0;
            nss.push_back(cur);
        }
        else if (key == "inst")
        {
            int ii, pi;
            std::string raw, name;
            if (cur == nullptr || !(ls >> ii >> pi >> raw) || ii != static_cast<int>(insts.size()) || !unesc(raw, name))
            {
                return false;
            }
            if (pi < 0)
            {
                // Only the first instance of a name space may lack a parent.
                if (cur->m_root != nullptr)
                {
                    return false;
                }
                cur->m_root = cur->make_instance(name, nullptr);
            }
            else
            {
                // The parent has to be an earlier instance of the same name space, which also
                // rules out loops.
                if (pi >= ii || insts[static_cast<size_t>(pi)]->get_namespace() != cur || cur->m_root == nullptr)
                {
                    return false;
                }
                cur->make_instance(name, insts[static_cast<size_t>(pi)]);
            }
            // Serves both branches: make_instance appends, so the last element is the one just
            // made.
            insts.push_back(cur->m_instances.back().get());
        }
        else if (key == "design")
        {
            int ii;
            if (!top || !(ls >> ii) || ii < 0 || ii >= static_cast<int>(insts.size()))
            {
                return false;
            }
            top->m_design_root = insts[static_cast<size_t>(ii)];
        }
        else if (key == "chip")
        {
            std::string raw, name;
            // The raw text is tested before decoding, so a device really named "~", stored as
            // "%7E", is not taken for a missing one.
            if (!top || !(ls >> raw) || (raw != "~" && !unesc(raw, name)))
            {
                return false;
            }
            if (raw == "~")
            {
                top->m_chips.push_back(std::make_unique<HDB_CHIP>());
                top->m_chips.back()->set_section_ring(top.get());
            }
            else
                top->create_chip(name);
        }
        else if (key == "comp")
        {
            int ci, ni, cs, prim;
            std::string rawname, rawsecond, name, second;
            // A repeated name is refused because create_component would return the earlier entity,
            // and two indexes would then share one object.
            if (!(ls >> ci >> ni >> cs >> prim >> rawname >> rawsecond) || ci != static_cast<int>(comps.size()) ||
                ni < 0 || ni >= static_cast<int>(nss.size()) || (cs != 0 && cs != 1) || (prim != 0 && prim != 1) ||
                !unesc(rawname, name) || !unesc(rawsecond, second) ||
                nss[static_cast<size_t>(ni)]->find_component(name) != nullptr)
            {
                return false;
            }
            HDB_SOURCE_COMPONENT *c = nss[static_cast<size_t>(ni)]->create_component(name);
            c->set_is_case_sensitive(cs == 1);
            c->set_primitive(prim == 1);
            c->set_second_name(second);
            comps.push_back(c);
        }
        else if (key == "src")
        {
            int ii, ci;
            if (!(ls >> ii >> ci) || ii < 0 || ii >= static_cast<int>(insts.size()) || ci < 0 ||
                ci >= static_cast<int>(comps.size()))
            {
                return false;
            }
            insts[static_cast<size_t>(ii)]->set_source_component(comps[static_cast<size_t>(ci)]);
        }
        else if (key == "kind")
        {
            long long ii;
            uint32_t kind;
            if (!(ls >> ii >> kind) || ii < 0 || ii >= static_cast<long long>(insts.size()))
            {
                return false;
            }
            insts[static_cast<size_t>(ii)]->set_kind(kind);
        }
        else if (key == "flag" && version >= 2)
        {
            // Without the version record this branch is not entered, and the key falls through to
            // the refusal of unknown records.
            long long ii, word;
            // Read as long long so that a word above 32 bits is noticed instead of being cut. A
            // non-zero present word means a second record for the instance, which is refused.
            if (!(ls >> ii >> word) || ii < 0 || ii >= static_cast<long long>(insts.size()) || word <= 0 ||
                word > UINT32_MAX || insts[static_cast<size_t>(ii)]->get_flag().get_word() != 0)
            {
                return false;
            }
            insts[static_cast<size_t>(ii)]->set_flag(static_cast<uint32_t>(word));
        }
        else if (key == "from" && version >= 2)
        {
            long long ii, from;
            // Either instance may come first in the stored order, as both lists are complete
            // before these records.
            if (!(ls >> ii >> from) || ii < 0 || ii >= static_cast<long long>(insts.size()) || from < 0 ||
                from >= static_cast<long long>(insts.size()) ||
                insts[static_cast<size_t>(ii)]->get_synthesized_from_iname() != nullptr)
            {
                return false;
            }
            insts[static_cast<size_t>(ii)]->set_synthesized_from_iname(insts[static_cast<size_t>(from)]);
        }
        else if (key == "link")
        {
            long long ii, kind, id;
            // The id is checked against the instances read so far in the instance's own name
            // space, so link records have to come after the inst records. A second link of the
            // same kind is refused.
            if (!(ls >> ii >> kind >> id) || ii < 0 || ii >= static_cast<long long>(insts.size()) || kind < 0 ||
                kind > INT32_MAX || id < 0 ||
                id >= static_cast<long long>(insts[static_cast<size_t>(ii)]->get_namespace()->get_instance_count()) ||
                insts[static_cast<size_t>(ii)]->get_link(static_cast<int>(kind)))
            {
                return false;
            }
            insts[static_cast<size_t>(ii)]->set_link(static_cast<int>(kind), static_cast<uint32_t>(id));
        }
        else if (key == "group" || key == "member")
        {
            long long ii, other;
            if (!(ls >> ii >> other) || ii < 0 || ii >= static_cast<long long>(insts.size()) || other < 0 ||
                other >= static_cast<long long>(insts.size()))
            {
                return false;
            }
            HDB_INSTANCE_NAME *i = insts[static_cast<size_t>(ii)];
            HDB_INSTANCE_NAME *o = insts[static_cast<size_t>(other)];
            if (key == "group")
            {
                // An instance has at most one group, so a second group record fails, while member
                // records may follow each other.
                if (i->get_group() != nullptr)
                {
                    return false;
                }
                i->set_group(o);
            }
            else
            {
                i->add_member(o);
            }
        }
        else if (key == "digest")
        {
            int ni;
            std::string rawname, rawdigest, name, digest;
            if (!(ls >> ni >> rawname >> rawdigest) || ni < 0 || ni >= static_cast<int>(nss.size()) ||
                !unesc(rawname, name) || !unesc(rawdigest, digest))
            {
                return false;
            }
            nss[static_cast<size_t>(ni)]->set_smart_action_digest(name, digest);
        }
        else if (key == "complete")
        {
            int ni;
            if (!(ls >> ni) || ni < 0 || ni >= static_cast<int>(nss.size()))
            {
                return false;
            }
            nss[static_cast<size_t>(ni)]->m_complete = true;
        }
        else if (key == "opt")
        {
            std::string target, rawname, rawvalue, name, value;
            int id, kind, origin;
            // Three origins are known, 0 to 2, and the stored kinds are bool and string. Anything
            // else fails before an option is made.
            if (!(ls >> target >> id >> kind >> origin >> rawname >> rawvalue) || target.size() < 2 ||
                !unesc(rawname, name) || !unesc(rawvalue, value) || origin < 0 || origin > 2 ||
                (kind != HDB_OPTION::BOOL_OPTION && kind != HDB_OPTION::STRING_OPTION))
            {
                return false;
            }
            int idx;
            // stoi throws on text that is no number or is too large; either counts as a malformed
            // line.
            try
            {
                idx = std::stoi(target.substr(1));
            }
            catch (...)
            {
                return false;
            }
            // Stays null for an unknown tag or an index out of range, and the line is then
            // refused.
            HDB_OPTION_INTERFACE *t = nullptr;
            if (target[0] == 'n' && idx >= 0 && idx < static_cast<int>(nss.size()))
            {
                t = nss[static_cast<size_t>(idx)];
            }
            else if (target[0] == 'i' && idx >= 0 && idx < static_cast<int>(insts.size()))
            {
                t = insts[static_cast<size_t>(idx)];
            }
            if (t == nullptr)
            {
                return false;
            }
            auto o = static_cast<HDB_ASSIGNMENT_ORIGIN>(origin);
            if (kind == HDB_OPTION::BOOL_OPTION)
            {
                t->set_bool_option(id, value == "1", o, name);
            }
            else
            {
                t->set_string_option(id, value, o, name);
            }
            // The setters return nothing, so the new option is looked up for the argument lines
            // that may follow.
            last_option = t->find_single_option_for_update(id, name);
        }
        else if (key == "oarg")
        {
            int arg;
            std::string raw, text;
            // An argument before the first option has nothing to belong to and is refused.
            if (last_option == nullptr || !(ls >> arg >> raw) || !unesc(raw, text))
            {
                return false;
            }
            last_option->get_assignment().set_argument(arg, text);
        }
        else if (key == "end")
        {
            // Text after this record is not read.
            ended = true;
            break;
        }
        else
        {
            return false;
        }
    }
    // The closing record is required, so a form cut off after a complete line is not taken for a
    // smaller model. The top name space must have its root; child roots were read together with
    // their ns lines.
    if (!ended || (top && top->m_root == nullptr))
    {
        return false;
    }
    m_namespace = std::move(top);
    return true;
}

namespace
{
// What a names model keeps, one line an item, read from the objects (not
// from the stored form, so that an item the stored form dropped shows):
// the name spaces of its tree in the stored order, each with its instances
// in creation order. Instances are told by their place in that order; a
// group, member or synthesized-from name outside the tree by its path.
std::vector<std::string> describe_names(const HDB_MODEL &model)
{
    std::vector<std::string> out;
    const HDB_NAMESPACE *top = model.get_namespace();
    if (top == nullptr)
        return out;
    std::vector<const HDB_NAMESPACE *> order;
    std::map<const HDB_INSTANCE_NAME *, size_t> index;
    // The same walk as in write_bytes, so instance numbers here agree with the stored indexes.
    std::vector<const HDB_NAMESPACE *> stack{top};
    while (!stack.empty())
    {
        const HDB_NAMESPACE *ns = stack.back();
        stack.pop_back();
        order.push_back(ns);
        // The size is read before the insertion, so the first instance gets 0.
        for (const HDB_INSTANCE_NAME *i : ns->get_instances())
            index.emplace(i, index.size());
        auto kids = ns->children();
        for (auto it = kids.end(); it != kids.begin();)
        {
            const HDB_NAMESPACE *kid = *--it;
            if (!kid->is_linked())
                stack.push_back(kid);
        }
    }
    // A missing name reads as "-", one in the tree by its number, and one from elsewhere as
    // "outside" with its path.
    const auto name_of = [&index](const HDB_INSTANCE_NAME *i) {
        if (i == nullptr)
            return std::string("-");
        const auto it = index.find(i);
        return it != index.end() ? std::to_string(it->second) : "outside " + i->get_short_hpath();
    };
    // Arguments are joined to the line of their option, so a difference in one shows up with the
    // option it belongs to.
    const auto options_of = [&out](const std::string &owner, const HDB_OPTION_INTERFACE &t) {
        for (const HDB_OPTION *o : t.get_all_options())
        {
            std::string line = owner + " option " + std::to_string(o->get_id()) + ' ' +
                               std::to_string(static_cast<int>(o->get_kind())) + ' ' +
                               std::to_string(static_cast<int>(o->get_assignment().get_origin())) + " [" +
                               o->get_name() + "] [" +
                               (o->get_kind() == HDB_OPTION::BOOL_OPTION ? (o->get_bool_value() ? "1" : "0")
                                                                         : o->get_string_value()) +
                               "]";
            for (const auto &[arg, text] : o->get_assignment().get_arguments())
                line += " arg " + std::to_string(arg) + " [" + text + "]";
            out.push_back(std::move(line));
        }
    };
    out.push_back("design " + name_of(top->get_design_root()));
    for (const HDB_CHIP *chip : top->get_chips())
    {
        HDB_DEVICE *device = const_cast<HDB_CHIP *>(chip)->get_device();
        out.push_back("chip " + (device != nullptr ? "[" + device->get_name() + "]" : std::string("-")));
    }
    for (size_t n = 0; n < order.size(); ++n)
    {
        const HDB_NAMESPACE *ns = order[n];
        const std::string owner = "ns " + std::to_string(n);
        out.push_back(owner + " root " + name_of(ns->get_root()) + " readonly " + std::to_string(ns->is_readonly()) +
                      " complete " + std::to_string(ns->complete_successfully()));
        for (const auto &[name, digest] : ns->get_smart_action_digests())
            out.push_back(owner + " digest [" + name + "] [" + digest + "]");
        std::map<const HDB_SOURCE_COMPONENT *, std::string> components;
        for (const HDB_SOURCE_COMPONENT *c : ns->get_components())
        {
            // The right side is evaluated before the map grows, so the entities of name space 0
            // are called 0.0, 0.1 and so on.
            components[c] = std::to_string(n) + "." + std::to_string(components.size());
            out.push_back(owner + " entity [" + c->get_name() + "] [" + c->get_second_name() + "] " +
                          std::to_string(c->get_is_case_sensitive()) + std::to_string(c->is_primitive()));
        }
        options_of(owner, *ns);
        for (const HDB_INSTANCE_NAME *i : ns->get_instances())
        {
            const std::string at = "inst " + name_of(i);
            std::string line = at + " [" + i->get_name() + "] parent " + name_of(i->get_parent()) + " kind " +
                               std::to_string(i->get_kind()) + " flags " + std::to_string(i->get_flag().get_word()) +
                               " from " + name_of(i->get_synthesized_from_iname()) + " group " +
                               name_of(i->get_group());
            for (const auto &[kind, id] : i->get_links())
                line += " link " + std::to_string(kind) + ":" + std::to_string(id);
            for (const HDB_INSTANCE_NAME *m : i->get_members())
                line += " member " + name_of(m);
            if (const HDB_SOURCE_COMPONENT *c = i->get_source_component())
            {
                const auto it = components.find(c);
                // An entity of another name space is not in this map and is given by its name in
                // brackets instead.
                line += " entity " + (it != components.end() ? it->second : "[" + c->get_name() + "]");
            }
            out.push_back(std::move(line));
            options_of(at, *i);
        }
    }
    return out;
}
} // namespace

// Compares the two descriptions line by line, so names, options and their order count, while the
// addresses of the objects do not.
bool hdb_models_equal(const HDB_MODEL &a, const HDB_MODEL &b, std::string *why)
{
    const std::vector<std::string> da = describe_names(a);
    const std::vector<std::string> db = describe_names(b);
    if (da == db)
        return true;
    if (why != nullptr)
    {
        // The form with both ends copes with lists of different length. If one list ends first,
        // why shows the extra line of the other beside "(nothing)".
        const auto [ia, ib] = std::mismatch(da.begin(), da.end(), db.begin(), db.end());
        *why = (ia != da.end() ? *ia : std::string("(nothing)")) + " / " + (ib != db.end() ? *ib : "(nothing)");
    }
    return false;
}
