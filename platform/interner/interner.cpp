/*
 * Interns names as 32-bit handles in one process-wide table, so that equal names in the same name
 * space compare by handle alone. The use functions look a name up and add it when absent, while
 * the accessors go back from a handle to its entry. A mutex guards the table, and entries are not
 * removed once added. The default name space for unqualified names is kept per thread, outside
 * that lock. Serialization stores names instead of handles, because new handles depend on the
 * order of interning.
 */
#include "interner/interner.h"

#include "serialarchive/serialarchive.h"

#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

namespace
{
struct ENTRY
{
    std::string name;
    // UINT32_MAX here marks a symbol of the global name space, which get_namespace() reports as
    // null.
    uint32_t ns; // 0 for a name space
    bool is_namespace;
};

struct FIXED_NS
{
    uint32_t handle;
    const char *name;
};
const FIXED_NS s_fixed[] = {{1, "BCM"}, {4, "PORT_METADATA"}, {7, "DEBUG"}, {10, "DEVICE"}};
// Must stay above every handle in s_fixed, since add() would overwrite the by_handle slot of a
// handle used twice.
constexpr uint32_t FIRST_FREE_HANDLE = 16;

struct TABLE
{
    std::mutex mutex;
    // Entries never move (deque) so cname() pointers stay valid.
    std::deque<ENTRY> entries;
    // Handles have gaps (1, 4, 7, 10, then 16 upwards), so they map to positions in entries
    // instead of indexing it directly.
    std::unordered_map<uint32_t, size_t> by_handle;
    std::map<std::pair<uint32_t, std::string>, uint32_t> by_name; // (ns, name); ns 0: name spaces
    uint32_t next = FIRST_FREE_HANDLE;

    TABLE()
    {
        for (const FIXED_NS &f : s_fixed)
        {
            add(f.handle, f.name, 0, true);
        }
    }

    // Does not check for duplicates: callers look the name up first and hold the mutex across both
    // steps. The constructor needs no lock, as the table is not yet reachable by other threads.
    uint32_t add(uint32_t handle, const std::string &name, uint32_t ns, bool is_ns)
    {
        entries.push_back(ENTRY{name, ns, is_ns});
        by_handle[handle] = entries.size() - 1;
        by_name[{ns, name}] = handle;
        return handle;
    }

    const ENTRY *entry(uint32_t handle) const
    {
        auto it = by_handle.find(handle);
        return it == by_handle.end() ? nullptr : &entries[it->second];
    }
};

TABLE &table()
{
    // Built on the first call, which C++ makes thread-safe, so symbols can also be interned during
    // static initialization.
    static TABLE t;
    return t;
}

// The name space that KSYM::use(name) names in on this thread, set by
// KSYM_MODIFY_NAMESPACE_SCOPE.
thread_local KSYM t_scope_ns;
} // namespace

KSYM KSYM::use(KSYM ns, const std::string &name)
{
    TABLE &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Names in the global name space use the key of name spaces shifted by a
    // marker so the two never mix.
    uint32_t key_ns = ns.is_null() ? UINT32_MAX : ns.handle();
    auto it = t.by_name.find({key_ns, name});
    if (it != t.by_name.end())
    {
        return KSYM(it->second);
    }
    // With a fresh table, the first new name gets handle 16 and the next 17.
    return KSYM(t.add(t.next++, name, key_ns, false));
}

KSYM KSYM::use(const std::string &name) { return use(t_scope_ns, name); }

KSYM KSYM::use_namespace(const std::string &name)
{
    TABLE &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.by_name.find({0, name});
    if (it != t.by_name.end())
    {
        return KSYM(it->second);
    }
    return KSYM(t.add(t.next++, name, 0, true));
}

bool KSYM::has_namespace(const std::string &name)
{
    TABLE &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.by_name.count({0, name}) != 0;
}

KSYM KSYM::find(KSYM ns, const std::string &name)
{
    TABLE &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.by_name.find({ns.is_null() ? UINT32_MAX : ns.handle(), name});
    return it == t.by_name.end() ? KSYM() : KSYM(it->second);
}

const char *KSYM::cname() const
{
    TABLE &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const ENTRY *e = t.entry(m_handle);
    // The pointer is used after the lock is released, which works because entries are neither
    // moved nor erased.
    return e ? e->name.c_str() : "";
}

std::string KSYM::full_name() const
{
    // Takes no lock here: the mutex is not recursive, and each call below locks it for itself.
    KSYM ns = get_namespace();
    return ns.is_null() ? std::string(cname()) : std::string(ns.cname()) + "::" + cname();
}

KSYM KSYM::get_namespace() const
{
    TABLE &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const ENTRY *e = t.entry(m_handle);
    return (e == nullptr || e->is_namespace || e->ns == UINT32_MAX) ? KSYM() : KSYM(e->ns);
}

bool KSYM::is_namespace() const
{
    TABLE &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const ENTRY *e = t.entry(m_handle);
    return e != nullptr && e->is_namespace;
}

std::ostream &operator<<(std::ostream &out, const KSYM &sym) { return out << sym.cname(); }

PDB_SEGMENT &operator<<(PDB_SEGMENT &segment, KSYM &sym)
{
    enum : uint32_t
    {
        k_null = 0,
        k_symbol = 1,
        k_namespace = 2,
    };
    uint32_t kind = k_null;
    std::string ns_name;
    std::string name;
    if (segment.is_writing())
    {
        if (!sym.is_null())
        {
            kind = sym.is_namespace() ? k_namespace : k_symbol;
            name = sym.name();
            ns_name = sym.get_namespace().name();
        }
    }
    // The same calls write or read depending on the segment, so kind must come first: it decides
    // which texts follow. A global symbol has kind 1 and an empty name space text, which reads
    // back as the null name space.
    segment.u32(kind);
    if (kind == k_symbol)
        segment.text(ns_name);
    if (kind != k_null)
        segment.text(name);
    if (segment.is_reading())
    {
        // Symbols are C strings: a stored name with a NUL in it would come
        // back as another symbol.
        if (name.find('\0') != std::string::npos || ns_name.find('\0') != std::string::npos)
            segment.corrupt("symbol name with a NUL character");
        if (kind == k_null)
            sym = KSYM();
        else if (kind == k_namespace)
            sym = KSYM::use_namespace(name);
        else if (kind == k_symbol)
            sym = KSYM::use(ns_name.empty() ? KSYM() : KSYM::use_namespace(ns_name), name);
        else
            segment.corrupt("symbol of kind " + std::to_string(kind));
    }
    return segment;
}

const char *ksym_get_debug_string(uint32_t ns_handle)
{
    for (const FIXED_NS &f : s_fixed)
    {
        if (f.handle == ns_handle)
        {
            return f.name;
        }
    }
    return "";
}

// m_previous is saved before the body overwrites t_scope_ns, so nested scopes unwind to the outer
// name space.
KSYM_MODIFY_NAMESPACE_SCOPE::KSYM_MODIFY_NAMESPACE_SCOPE(KSYM ns) : m_previous(t_scope_ns) { t_scope_ns = ns; }

KSYM_MODIFY_NAMESPACE_SCOPE::~KSYM_MODIFY_NAMESPACE_SCOPE() { t_scope_ns = m_previous; }
