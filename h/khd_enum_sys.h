#pragma once
// Enumerations with a fixed table of lower-case names: the value is passed by
// value, compared by its number and printed by its name. A traits class gives
// the enumerators (ENUM, numbered 0, 1, ... in name-table order) and the name
// table (s_names).
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "noticeboard/noticeboard.h"

template <class BASE> class KHD_ENUM_IMPL : public BASE
{
public:
    using ENUM = typename BASE::ENUM;

    constexpr KHD_ENUM_IMPL() = default;
    constexpr KHD_ENUM_IMPL(ENUM value) : m_value(value) {}

    static constexpr int size() { return static_cast<int>(std::size(BASE::s_names)); }

    constexpr ENUM value() const { return m_value; }
    constexpr int32_t to_int() const { return static_cast<int32_t>(m_value); }
    // The value's name: the only text form of a value.
    constexpr const char *c_str() const { return BASE::s_names[to_int()]; }
    std::string to_string() const { return c_str(); }

    // Sets the value from its exact, case-sensitive name. An unknown name sets
    // *ok to false and keeps the value; without ok it is an internal error.
    void set_from_string(const std::string &str, bool *ok = nullptr)
    {
        if (str.empty())
        {
            MSG_INTERNAL_ERROR::report("!str.empty()", "KHD", __FILE__, __LINE__);
        }
        if (std::optional<ENUM> found = find(str))
        {
            m_value = *found;
            if (ok)
            {
                *ok = true;
            }
            return;
        }
        if (!ok)
        {
            MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Parse error: invalid enum string '%s'.",
                                            str.c_str());
        }
        *ok = false;
    }

    // The value named str, ignoring the case of ASCII letters; empty when no
    // name matches.
    static std::optional<KHD_ENUM_IMPL> parse_optional(const std::string &str)
    {
        std::string lower = str;
        for (char &c : lower)
        {
            if (c >= 'A' && c <= 'Z')
            {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        if (lower.empty())
        {
            MSG_INTERNAL_ERROR::report("!str.empty()", "KHD", __FILE__, __LINE__);
        }
        if (std::optional<ENUM> found = find(lower))
        {
            return KHD_ENUM_IMPL(*found);
        }
        return std::nullopt;
    }

    friend constexpr bool operator==(KHD_ENUM_IMPL a, KHD_ENUM_IMPL b) { return a.m_value == b.m_value; }
    friend constexpr auto operator<=>(KHD_ENUM_IMPL a, KHD_ENUM_IMPL b) { return a.to_int() <=> b.to_int(); }

    template <class OSTREAM>
        requires requires(OSTREAM &os, const char *s) { os << s; }
    friend OSTREAM &operator<<(OSTREAM &os, KHD_ENUM_IMPL e)
    {
        os << e.c_str();
        return os;
    }

private:
    static std::optional<ENUM> find(const std::string &str)
    {
        for (int i = 0; i < size(); ++i)
        {
            if (str == BASE::s_names[i])
            {
                return static_cast<ENUM>(i);
            }
        }
        return std::nullopt;
    }

    ENUM m_value = static_cast<ENUM>(0);
};

// The stages of a compile whose results a partition keeps, earliest first.
struct KHD_SNAPSHOT_BASE
{
    enum ENUM : int32_t
    {
        NONE,
        SOURCE,
        ELABORATED,
        PARTITIONED,
        WYSIWYG,
        SYNTHESIZED,
        PLANNED,
        EARLY_PLACED,
        PLACED,
        ROUTED,
        RETIMED,
        FASTFORWARD,
        FINALIZED,
        ALL,
        LEGACY,
        LIVE,
        INVALID,
    };
    static constexpr const char *s_names[] = {
        "none",   "source",  "elaborated",  "partitioned", "wysiwyg", "synthesized", "planned", "early_placed", "placed",
        "routed", "retimed", "fastforward", "final",       "_all",    "legacy",      "live",    "invalid",
    };
};
static_assert(std::size(KHD_SNAPSHOT_BASE::s_names) == KHD_SNAPSHOT_BASE::INVALID + 1);

using KHD_SNAPSHOT = KHD_ENUM_IMPL<KHD_SNAPSHOT_BASE>;

template <class BASE> struct std::hash<KHD_ENUM_IMPL<BASE>>
{
    size_t operator()(KHD_ENUM_IMPL<BASE> e) const noexcept { return static_cast<size_t>(e.to_int()); }
};

// The snapshot whose name equals the text in lower case; empty when none
// does. An empty text is an internal error.
inline std::optional<KHD_SNAPSHOT> khd_snapshot_from_string(const std::string &name)
{
    return KHD_SNAPSHOT::parse_optional(name);
}
