/*
 * Keeps, for the whole process, which smart actions each variable affects and which traits have
 * been set on variables, both behind one mutex. A digest object takes a collection of assignments
 * and hashes those whose variable lists a given smart action, so a changed digest shows that a
 * relevant setting changed. It reads the action strings at the time of each call, so strings set
 * in between alter its result.
 */
#include "settingsbook/settingsbook.h"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <strings.h>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace
{
struct SMART_ACTIONS
{
    std::mutex mutex;
    // (variable, device form) -> smart-action string; std::map keeps the
    // c_str() of untouched entries stable across insertions.
    std::map<std::pair<int, bool>, std::string> actions;
    // Pairs of variable and trait; a pair that is absent is a trait not set.
    std::set<std::pair<int, int>> traits;
    // How many traits are set: reports test traits of every assignment, and
    // most runs set none, so the test then takes no lock.
    std::atomic<size_t> trait_count{0};
};

// The object is never deleted, so it can still be used while other static objects are being
// destroyed. The language runs the initializer once even when threads race, so the built-in
// strings are in place before anyone takes the mutex.
SMART_ACTIONS &smart_actions()
{
    static SMART_ACTIONS *s = [] {
        auto *sa = new SMART_ACTIONS;
        // The few built-in variables that name their stages.
        sa->actions[{ACF_VARIABLE_TYPE_DEVICE, false}] = "source,fit,fit_place,fit_route,asm,tan,power";
        sa->actions[{ACF_VARIABLE_TYPE_FAMILY, false}] = "source,fit,fit_place,fit_route,asm,tan,power";
        return sa;
    }();
    return *s;
}
} // namespace

// The device form wins when asked for and present; otherwise the plain form answers for both. The
// returned pointer leads into the map and outlives the lock, but holds only until that same entry
// is set again or erased.
const char *acf_get_variable_cmp_smart_action_string(ACF_VARIABLE_TYPE_ENUM type, bool device_flag)
{
    SMART_ACTIONS &sa = smart_actions();
    std::lock_guard<std::mutex> lock(sa.mutex);
    if (device_flag)
    {
        auto it = sa.actions.find({static_cast<int>(type), true});
        if (it != sa.actions.end())
            return it->second.c_str();
    }
    auto it = sa.actions.find({static_cast<int>(type), false});
    return it == sa.actions.end() ? nullptr : it->second.c_str();
}

void acf_set_variable_cmp_smart_action_string(ACF_VARIABLE_TYPE_ENUM type, const char *text, bool device_form)
{
    SMART_ACTIONS &sa = smart_actions();
    std::lock_guard<std::mutex> lock(sa.mutex);
    // Null removes one form only: without its device form, a variable answers with its plain form
    // again. An empty text is stored instead and, as a device form, hides the plain one.
    if (text == nullptr)
        sa.actions.erase({static_cast<int>(type), device_form});
    else
        sa.actions[{static_cast<int>(type), device_form}] = text;
}

void acf_set_variable_trait(ACF_VARIABLE_TYPE_ENUM type, int trait, bool on)
{
    SMART_ACTIONS &sa = smart_actions();
    std::lock_guard<std::mutex> lock(sa.mutex);
    if (on)
        sa.traits.insert({static_cast<int>(type), trait});
    else
        sa.traits.erase({static_cast<int>(type), trait});
    // Taken from the set's size, not counted up and down, so setting a trait twice or clearing one
    // that is absent keeps it right.
    sa.trait_count.store(sa.traits.size(), std::memory_order_release);
}

// Whether any variable has a trait set (the settings reports).
bool acf_any_trait_set()
{
    return smart_actions().trait_count.load(std::memory_order_acquire) != 0;
}

bool acf_variable_has_set_trait(ACF_VARIABLE_TYPE_ENUM type, int trait)
{
    SMART_ACTIONS &sa = smart_actions();
    if (sa.trait_count.load(std::memory_order_acquire) == 0)
        return false;
    std::lock_guard<std::mutex> lock(sa.mutex);
    return sa.traits.count({static_cast<int>(type), trait}) != 0;
}

namespace
{
bool lists_action(const char *actions, const std::string &name)
{
    if (actions == nullptr)
        return false;
    const std::string text(actions);
    size_t start = 0;
    // The test is <= so that the element after a trailing comma is visited too. The last element
    // sets start to size + 1, which ends the loop.
    while (start <= text.size())
    {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string element = text.substr(start, end - start);
        // For a blank element find_first_not_of gives npos and everything is erased; the next line
        // then computes npos + 1, which wraps to 0 and is valid on an empty string.
        element.erase(0, element.find_first_not_of(" \t"));
        element.erase(element.find_last_not_of(" \t") + 1);
        // Sizes are compared first, or "fit" would match the beginning of "fit_place".
        if (element.size() == name.size() && strncasecmp(element.c_str(), name.c_str(), name.size()) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// One 64-bit FNV-1a step per byte; h carries the state from one field to the next.
void fnv_add(uint64_t &h, const std::string &s)
{
    for (unsigned char c : s)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    // A separator keeps ("ab", "c") apart from ("a", "bc").
    h ^= 0xff;
    h *= 1099511628211ull;
}
} // namespace

// Copies the pointers, not the assignments, which must therefore outlive this object.
ACF_SMART_ACTION_DIGEST::ACF_SMART_ACTION_DIGEST(const ACF_ASSIGNMENT_COLL &assignments, bool device_flag)
    : m_assignments(assignments.begin(), assignments.end()), m_device_flag(device_flag)
{
}

// Depends on the order of the assignments as well as their content. With no assignment listing the
// action, the result is the bare starting value, "cbf29ce484222325".
std::string ACF_SMART_ACTION_DIGEST::get_digest(const std::string &smart_action) const
{
    uint64_t h = 14695981039346656037ull;
    // Whether a variable's actions list the smart action, asked once per
    // variable: a settings file holds many assignments of few variables.
    std::unordered_map<int, bool> listed;
    int last_type = 0;
    bool last_listed = false;
    bool have_last = false;
    for (const ACF_ASSIGNMENT *a : m_assignments)
    {
        if (a == nullptr)
            continue;
        const int type = static_cast<int>(a->get_type());
        // Neighbours of the same variable skip even the map lookup. have_last lets the first
        // assignment through when its type happens to equal the initial 0.
        if (!have_last || type != last_type)
        {
            const auto [it, added] = listed.try_emplace(type, false);
            if (added)
                it->second = lists_action(acf_get_variable_cmp_smart_action_string(a->get_type(), m_device_flag),
                                          smart_action);
            last_type = type;
            last_listed = it->second;
            have_last = true;
        }
        if (!last_listed)
            continue;
        fnv_add(h, std::to_string(static_cast<int>(a->get_type())));
        fnv_add(h, a->get_target());
        fnv_add(h, a->get_entity_name());
        fnv_add(h, a->get_value());
    }
    // Sixteen padded hex digits and the terminating null, so digests always have the same length.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Keeps order and repeats but drops blank elements: " fit,,Asm" gives "FIT" and "ASM".
std::vector<std::string> acf_split_smart_action_names(const char *actions)
{
    std::vector<std::string> names;
    if (actions == nullptr)
        return names;
    const std::string text(actions);
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string element = text.substr(start, end - start);
        element.erase(0, element.find_first_not_of(" \t"));
        element.erase(element.find_last_not_of(" \t") + 1);
        // The cast to unsigned char is required, as toupper is undefined for negative values other
        // than EOF.
        for (char &c : element)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!element.empty())
            names.push_back(element);
        start = end + 1;
    }
    return names;
}

// The set sorts the names and merges repeats, which works across spellings because they arrive in
// upper case. With their built-in strings, the device and family variables together give seven
// names, not fourteen. Each can be passed to get_digest, which ignores case.
std::vector<std::string> ACF_SMART_ACTION_DIGEST::get_smart_action_names() const
{
    std::set<std::string> names;
    for (const ACF_ASSIGNMENT *a : m_assignments)
        if (a != nullptr)
            for (std::string &n :
                 acf_split_smart_action_names(acf_get_variable_cmp_smart_action_string(a->get_type(), m_device_flag)))
                names.insert(std::move(n));
    return std::vector<std::string>(names.begin(), names.end());
}
