/*
 * Keeps a mode flag and lists of strings, each list keyed by a pair of section and key, in one
 * process-wide object. The public functions lock its mutex before touching it, and readers get
 * copies, not references into the map.
 */
#include "trialharness/trialharness.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

namespace
{
struct HARNESS
{
    std::mutex mutex;
    // Empty means not decided yet, which is distinct from false.
    std::optional<bool> mode;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> values;
};

HARNESS &harness()
{
    static HARNESS h;
    return h;
}
} // namespace

bool tst_is_regtest_mode()
{
    HARNESS &h = harness();
    std::lock_guard<std::mutex> lock(h.mutex);
    // The environment is read once at most: an earlier set wins, and later changes of the variable
    // go unnoticed.
    if (!h.mode)
    {
        const char *env = std::getenv("KORVANE_REGTEST_MODE");
        h.mode = env != nullptr && std::strcmp(env, "1") == 0;
    }
    return *h.mode;
}

void tst_set_regtest_mode(bool on)
{
    HARNESS &h = harness();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.mode = on;
}

void tst_set_value(const std::string &section, const std::string &key, const std::string &value)
{
    HARNESS &h = harness();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.values[{section, key}].push_back(value);
}

bool tst_get_value(const std::string &section, const std::string &key, std::string &value)
{
    HARNESS &h = harness();
    std::lock_guard<std::mutex> lock(h.mutex);
    auto it = h.values.find({section, key});
    if (it == h.values.end() || it->second.empty())
    {
        return false;
    }
    value = it->second.back();
    return true;
}

std::vector<std::string> tst_get_values(const std::string &section, const std::string &key)
{
    HARNESS &h = harness();
    std::lock_guard<std::mutex> lock(h.mutex);
    auto it = h.values.find({section, key});
    return it == h.values.end() ? std::vector<std::string>() : it->second;
}

void tst_clear_values()
{
    HARNESS &h = harness();
    std::lock_guard<std::mutex> lock(h.mutex);
    // Drops the recorded values only; the mode flag stays as it is.
    h.values.clear();
}
