#pragma once
// Stand-in of the suite's timing-constraint library: the constraint store of
// a design. A store owns its clocks (name, period, target port) and holds
// constraints: a command with named options whose values are plain values
// (value options) or sets of netlist objects (target options). Targets point
// into loaded netlists, so a saved store keeps them as serialised objects
// (serialisation data) that name a node by (partition symbol, node id); the
// archive keeps clocks, options and serialised objects, never pointers.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "interner/interner.h"
#include "noticeboard/noticeboard.h"
#include "serialarchive/serialarchive.h"

class CDB_SGATE_NODE;
class CDB_SGATE_ITERM;
class CDB_SGATE_OTERM;
class CDB_ATOM_NODE;
class CDB_ATOM_ITERM;
class CDB_ATOM_OTERM;

// A clock of a store. The store owns it; targets name it by pointer.
struct CDB_CONSTRAINTS_CLK
{
    std::string name;
    double period_ns = 0.0;
    std::string target; // the port the clock is defined on; may be empty
    const std::string &get_name() const { return name; }
    bool operator==(const CDB_CONSTRAINTS_CLK &) const = default;
};
using CDB_CLOCK_CONSTRAINT = CDB_CONSTRAINTS_CLK;

// Position-independent forms of targets.
namespace CDB_CONSTRAINT_SOBJ
{
struct NODE
{
    KSYM partition;
    uint32_t id = 0;
    auto key() const { return std::make_tuple(partition.handle(), id); }
    bool operator<(const NODE &o) const { return key() < o.key(); }
    bool operator==(const NODE &o) const { return key() == o.key(); }
};
struct IPORT
{
    KSYM partition;
    uint32_t id = 0;
    uint32_t port = 0;
    auto key() const { return std::make_tuple(partition.handle(), id, port); }
    bool operator<(const IPORT &o) const { return key() < o.key(); }
    bool operator==(const IPORT &o) const { return key() == o.key(); }
};
struct OPORT
{
    KSYM partition;
    uint32_t id = 0;
    uint32_t port = 0;
    auto key() const { return std::make_tuple(partition.handle(), id, port); }
    bool operator<(const OPORT &o) const { return key() < o.key(); }
    bool operator==(const OPORT &o) const { return key() == o.key(); }
};
using OBJECT = std::variant<NODE, IPORT, OPORT, const CDB_CONSTRAINTS_CLK *>;
} // namespace CDB_CONSTRAINT_SOBJ

using CDB_CONSTRAINT_TARGET =
    std::variant<const CDB_SGATE_NODE *, const CDB_SGATE_ITERM *, const CDB_SGATE_OTERM *, const CDB_ATOM_NODE *,
                 const CDB_ATOM_ITERM *, const CDB_ATOM_OTERM *, const CDB_CONSTRAINTS_CLK *>;
using CDB_CONSTRAINT_VALUE = std::variant<std::string, int, float, bool>;

// Type names of the alternatives, as messages show them.
const char *cdb_constraint_target_type_name(const CDB_CONSTRAINT_TARGET &target);

// The store. TARGET: a variant of target pointers; SYM: the command symbol;
// OPTION: option names; VALUE: a value option's value; TEXT: the optional
// text; SOBJ: a variant of serialised objects. Clock pointers inside targets
// and serialised objects follow a copy of the store to the copy's clocks.
template <class TARGET, class SYM, class OPTION, class VALUE, class TEXT, class SOBJ>
class CDB_CONSTRAINTS_T
{
public:
    using TARGET_SET = std::set<TARGET>;
    using SOBJ_SET = std::set<SOBJ>;
    struct ENTRY
    {
        SYM command;
        std::optional<TEXT> text;
        std::optional<int32_t> number;
        std::map<OPTION, std::optional<VALUE>> value_options;
        std::vector<std::pair<OPTION, TARGET_SET>> target_options;
        std::vector<std::pair<OPTION, SOBJ_SET>> serialization_data;
        bool operator==(const ENTRY &) const = default;
    };
    struct REF_HASH
    {
        size_t operator()(const std::pair<int32_t, size_t> &p) const
        {
            return std::hash<int64_t>()((static_cast<int64_t>(p.first) << 20) ^ static_cast<int64_t>(p.second));
        }
    };
    using TARGET_INDEX = std::unordered_map<TARGET, std::unordered_set<std::pair<int32_t, size_t>, REF_HASH>>;

    CDB_CONSTRAINTS_T() = default;
    CDB_CONSTRAINTS_T(const CDB_CONSTRAINTS_T &other) { *this = other; }
    CDB_CONSTRAINTS_T &operator=(const CDB_CONSTRAINTS_T &other)
    {
        if (this == &other)
            return *this;
        m_clocks = other.m_clocks;
        m_list = other.m_list;
        m_constraints = other.m_constraints;
        m_next_id = other.m_next_id;
        std::unordered_map<const CDB_CONSTRAINTS_CLK *, const CDB_CONSTRAINTS_CLK *> to_mine;
        for (size_t i = 0; i < m_clocks.size(); ++i)
            to_mine[&other.m_clocks[i]] = &m_clocks[i];
        for (auto &[id, entry] : m_constraints)
        {
            for (auto &option : entry.target_options)
                option.second = remap(option.second, to_mine);
            for (auto &option : entry.serialization_data)
                option.second = remap(option.second, to_mine);
        }
        rebuild_target_index();
        return *this;
    }

    // ---- clocks
    // Adds a clock or replaces the clock of that name (the object stays).
    // Refused (false) for an empty name, a name or target with a blank, line
    // end or brace, or a period that is not a positive finite number.
    bool add_clock(const std::string &name, double period_ns, const std::string &target = std::string())
    {
        if (!clock_is_valid(name, period_ns, target))
            return false;
        for (CDB_CONSTRAINTS_CLK &c : m_clocks)
            if (c.name == name)
            {
                c.period_ns = period_ns;
                c.target = target;
                return true;
            }
        m_clocks.push_back(CDB_CONSTRAINTS_CLK{name, period_ns, target});
        return true;
    }
    const CDB_CONSTRAINTS_CLK *find_clock(const std::string &name) const
    {
        for (const CDB_CONSTRAINTS_CLK &c : m_clocks)
            if (c.name == name)
                return &c;
        return nullptr;
    }
    // In name order (copies).
    std::vector<CDB_CONSTRAINTS_CLK> get_clocks() const
    {
        std::vector<CDB_CONSTRAINTS_CLK> out(m_clocks.begin(), m_clocks.end());
        std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
        return out;
    }
    // In the order added; the position is the clock's index in the archive.
    const std::deque<CDB_CONSTRAINTS_CLK> &clock_objects() const { return m_clocks; }
    bool empty() const { return m_clocks.empty() && m_list.empty(); }

    // ---- constraints
    int32_t add_constraint(const SYM &command, std::optional<TEXT> text = std::nullopt,
                           std::optional<int32_t> number = std::nullopt)
    {
        // Ids read from an archive may sit anywhere: take the next free one.
        int32_t id = m_next_id;
        bool wrapped = false;
        while (m_constraints.count(id) != 0)
        {
            if (id != INT32_MAX)
            {
                ++id;
                continue;
            }
            if (wrapped)
                MSG_INTERNAL_ERROR::report("free constraint id", "CDB", __FILE__, __LINE__);
            wrapped = true;
            id = 0;
        }
        m_next_id = id == INT32_MAX ? id : id + 1;
        ENTRY &entry = m_constraints[id];
        entry.command = command;
        entry.text = std::move(text);
        entry.number = number;
        m_list.push_back(id);
        return id;
    }
    // Adds an entry under a given id (the archive's reader); false when taken.
    bool put_constraint(int32_t id, ENTRY entry)
    {
        if (!m_constraints.emplace(id, std::move(entry)).second)
            return false;
        m_list.push_back(id);
        if (id >= m_next_id)
            m_next_id = id == INT32_MAX ? id : id + 1;
        rebuild_target_index();
        return true;
    }
    const std::vector<int32_t> &get_constraint_list() const { return m_list; }
    const std::map<int32_t, ENTRY> &get_constraints() const { return m_constraints; }
    // An id not in the store throws std::out_of_range.
    ENTRY &get_constraint(int32_t id)
    {
        auto it = m_constraints.find(id);
        if (it == m_constraints.end())
            throw std::out_of_range("invalid map<K, T> key");
        return it->second;
    }
    const ENTRY &get_constraint(int32_t id) const { return const_cast<CDB_CONSTRAINTS_T *>(this)->get_constraint(id); }
    void set_value_option(int32_t id, const OPTION &name, std::optional<VALUE> value)
    {
        get_constraint(id).value_options[name] = std::move(value);
    }

    // Store operation 1: empties every entry's serialisation data.
    void clear_serialization_data()
    {
        for (auto &[id, entry] : m_constraints)
            entry.serialization_data.clear();
    }
    // Store operation 2: empties every entry's target options and the index.
    void clear_targets()
    {
        for (auto &[id, entry] : m_constraints)
            entry.target_options.clear();
        m_target_index.clear();
    }
    // Store operation 3: appends an empty target option; its index.
    size_t add_target_option(int32_t id, const OPTION &name)
    {
        ENTRY &entry = get_constraint(id);
        if (entry.value_options.count(name) != 0)
            MSG_INTERNAL_ERROR::report_varg("CDB", __FILE__, __LINE__, "Key (%s) already exist in value options.",
                                            option_text(name).c_str());
        entry.target_options.emplace_back(name, TARGET_SET());
        return entry.target_options.size() - 1;
    }
    // Store operation 4.
    void add_target(int32_t id, size_t option_index, const TARGET &target)
    {
        ENTRY &entry = get_constraint(id);
        if (option_index >= entry.target_options.size())
            throw std::out_of_range("invalid vector<T> subscript");
        entry.target_options[option_index].second.insert(target);
        m_target_index[target].insert({id, option_index});
    }
    // Appends a serialised option (the archive's reader and tests).
    void add_serialized_option(int32_t id, const OPTION &name, SOBJ_SET objects)
    {
        get_constraint(id).serialization_data.emplace_back(name, std::move(objects));
    }
    const TARGET_INDEX &get_target_index() const { return m_target_index; }

    // Forgets every clock and constraint.
    void clear()
    {
        m_clocks.clear();
        m_list.clear();
        m_constraints.clear();
        m_target_index.clear();
        m_next_id = 0;
    }

    bool operator==(const CDB_CONSTRAINTS_T &o) const
    {
        return m_clocks == o.m_clocks && m_list == o.m_list && m_constraints == o.m_constraints;
    }

protected:
    static bool clock_is_valid(const std::string &name, double period_ns, const std::string &target)
    {
        auto is_word = [](const std::string &s) { return s.find_first_of(" \t\r\n{}") == std::string::npos; };
        return !name.empty() && name != "-" && is_word(name) && is_word(target) && target != "-" &&
               period_ns > 0.0 && period_ns <= 1.7976931348623157e308;
    }

private:
    static std::string option_text(const OPTION &name)
    {
        if constexpr (std::is_convertible_v<OPTION, std::string>)
            return name;
        else
            return std::string();
    }
    template <class V>
    static std::set<V> remap(const std::set<V> &in,
                             const std::unordered_map<const CDB_CONSTRAINTS_CLK *, const CDB_CONSTRAINTS_CLK *> &to)
    {
        std::set<V> out;
        for (const V &v : in)
        {
            V copy = v;
            std::visit(
                [&](auto &alt) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(alt)>, const CDB_CONSTRAINTS_CLK *>)
                    {
                        auto it = to.find(alt);
                        if (it != to.end())
                            alt = it->second;
                    }
                },
                copy);
            out.insert(copy);
        }
        return out;
    }
    void rebuild_target_index()
    {
        m_target_index.clear();
        for (const auto &[id, entry] : m_constraints)
            for (size_t i = 0; i < entry.target_options.size(); ++i)
                for (const TARGET &t : entry.target_options[i].second)
                    m_target_index[t].insert({id, i});
    }

    std::deque<CDB_CONSTRAINTS_CLK> m_clocks; // stable addresses
    std::vector<int32_t> m_list;
    std::map<int32_t, ENTRY> m_constraints;
    TARGET_INDEX m_target_index;
    int32_t m_next_id = 0;
};

// The design's store as the project database keeps it. Visible also where a
// library built with hidden visibility includes it, so that templates over
// it made there can be shared with other libraries.
class __attribute__((visibility("default"))) CDB_CONSTRAINTS_DB
    : public CDB_CONSTRAINTS_T<CDB_CONSTRAINT_TARGET, KSYM, std::string, CDB_CONSTRAINT_VALUE, std::string,
                               CDB_CONSTRAINT_SOBJ::OBJECT>
{
public:
    // Text form: "clocks <n>" then "<name> <period> <target or ->" lines;
    // then, when the store holds constraints, "constraints <n>" and one
    // block per constraint with its command, text, number, value options and
    // serialisation data (symbols by name space and name, clocks by index).
    // Targets are not kept. from_text answers null for text that is not such
    // a form, truncated or damaged.
    std::string to_text() const;
    static CDB_CONSTRAINTS_DB *from_text(const std::string &text);

    // The clocks as SDC commands, one line each, in name order.
    void write_sdc(std::ostream &os) const;

    // How the archive writes and reads a store.
    static const PDB_THUNK s_thunk;
};

// The process-wide store and the name of the model that saves a copy of it.
class __attribute__((visibility("default"))) CDB_CONSTRAINTS_MGR
{
public:
    static CDB_CONSTRAINTS_DB &get();
    static std::string get_model_name() { return "constraints"; }
};
