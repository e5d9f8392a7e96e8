/*
 * Keeps the process's command-line values in one multimap, so a key can hold several values.
 */
#include "khd_cli.h"

KHD_CLI &KHD_CLI::get()
{
    return KHD_CLI_IMPL::instance();
}

KHD_CLI_IMPL &KHD_CLI_IMPL::instance()
{
    // Built on first use; C++ makes that initialization thread-safe, but later calls to set and
    // clear take no lock.
    static KHD_CLI_IMPL s_instance;
    return s_instance;
}

void KHD_CLI_IMPL::set(const std::string &key, const std::string &value)
{
    // Inserting at the upper bound keeps a key's values in command-line order.
    m_values.emplace_hint(m_values.upper_bound(key), key, value);
}

std::vector<std::string> KHD_CLI_IMPL::get_values(const std::string &key) const
{
    std::vector<std::string> values;
    auto [first, last] = m_values.equal_range(key);
    for (auto it = first; it != last; ++it)
    {
        values.push_back(it->second);
    }
    return values;
}

void KHD_CLI_IMPL::clear()
{
    m_values.clear();
}
