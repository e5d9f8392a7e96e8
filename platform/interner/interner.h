#pragma once
// Stand-in of the suite's symbol interner: 32-bit handles of names interned
// in name spaces. A name space is itself a symbol; the handles 1 to 15 are
// the suite's fixed name spaces (1 "BCM", 4 "PORT_METADATA", 7 "DEBUG",
// 10 "DEVICE"). Handle 0 is the null symbol. Symbols live for the process.
#include <cstdint>
#include <ostream>
#include <string>

class KSYM
{
public:
    KSYM() = default;
    explicit KSYM(uint32_t handle) : m_handle(handle) {}

    // The symbol of name in the name space ns, interned on first use.
    static KSYM use(KSYM ns, const std::string &name);
    static KSYM use(uint32_t ns_handle, const std::string &name) { return use(KSYM(ns_handle), name); }
    // In the name space of the innermost KSYM_MODIFY_NAMESPACE_SCOPE of this
    // thread (the global name space when none is open).
    static KSYM use(const std::string &name);
    // The name space of that name, created on first use.
    static KSYM use_namespace(const std::string &name);
    static bool has_namespace(const std::string &name);
    static KSYM create_namespace(const std::string &name) { return use_namespace(name); }
    // The symbol of name in ns when it was interned; null otherwise.
    static KSYM find(KSYM ns, const std::string &name);

    uint32_t handle() const { return m_handle; }
    bool is_null() const { return m_handle == 0; }
    explicit operator bool() const { return m_handle != 0; }
    // The name; "" for the null symbol.
    const char *cname() const;
    std::string name() const { return cname(); }
    // "NAMESPACE::name"; a name space's full name is its name.
    std::string full_name() const;
    // The null symbol for a name space or the null symbol.
    KSYM get_namespace() const;
    bool is_namespace() const;

    bool operator==(const KSYM &o) const { return m_handle == o.m_handle; }
    bool operator!=(const KSYM &o) const { return m_handle != o.m_handle; }
    bool operator<(const KSYM &o) const { return m_handle < o.m_handle; }

private:
    uint32_t m_handle = 0;
};

// Writes the symbol's name.
std::ostream &operator<<(std::ostream &out, const KSYM &sym);

// Name of the fixed name space of a handle; "" for other handles.
const char *ksym_get_debug_string(uint32_t ns_handle);

// Changes the name space of KSYM::use(name) on this thread for its scope.
class KSYM_MODIFY_NAMESPACE_SCOPE
{
public:
    explicit KSYM_MODIFY_NAMESPACE_SCOPE(KSYM ns);
    explicit KSYM_MODIFY_NAMESPACE_SCOPE(uint32_t ns_handle) : KSYM_MODIFY_NAMESPACE_SCOPE(KSYM(ns_handle)) {}
    ~KSYM_MODIFY_NAMESPACE_SCOPE();
    KSYM_MODIFY_NAMESPACE_SCOPE(const KSYM_MODIFY_NAMESPACE_SCOPE &) = delete;
    KSYM_MODIFY_NAMESPACE_SCOPE &operator=(const KSYM_MODIFY_NAMESPACE_SCOPE &) = delete;

private:
    KSYM m_previous;
};

// Tags naming the name space of a scoped symbol.
struct DESIGN_NS
{
    static constexpr const char *name = "DESIGN";
};
struct BCM_NAMESPACE
{
    static constexpr const char *name = "BCM";
};

// A symbol known to belong to the name space of TAG; converting a symbol of
// another name space is refused (is_valid false, the null symbol kept).
template <typename TAG> class KSYM_SCOPED_SYMBOL
{
public:
    KSYM_SCOPED_SYMBOL() = default;
    explicit KSYM_SCOPED_SYMBOL(KSYM sym)
    {
        if (sym.is_null() || sym.get_namespace() == KSYM::use_namespace(TAG::name))
        {
            m_sym = sym;
        }
    }
    explicit KSYM_SCOPED_SYMBOL(const std::string &name) : m_sym(KSYM::use(KSYM::use_namespace(TAG::name), name)) {}
    static bool belongs(KSYM sym) { return sym.is_null() || sym.get_namespace() == KSYM::use_namespace(TAG::name); }
    KSYM symbol() const { return m_sym; }
    const char *cname() const { return m_sym.cname(); }
    bool operator==(const KSYM_SCOPED_SYMBOL &o) const { return m_sym == o.m_sym; }
    bool operator<(const KSYM_SCOPED_SYMBOL &o) const { return m_sym < o.m_sym; }

private:
    KSYM m_sym;
};
