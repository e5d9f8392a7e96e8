#pragma once
// The process's store of command-line values that steer how a design is
// loaded: a multimap from option key to the values given for it, in the order
// they arrived. The tool framework writes it; the hierarchy library reads it.
#include <map>
#include <string>
#include <vector>

#include "korvane_export.h"

class KHD_API KHD_CLI
{
public:
    KHD_CLI() = default;
    KHD_CLI(const KHD_CLI &) = default;
    KHD_CLI &operator=(const KHD_CLI &) = default;

    // The one store of the process.
    static KHD_CLI &get();

    // Adds (key, value) behind every entry with an equal key; never replaces.
    virtual void set(const std::string &key, const std::string &value) = 0;

protected:
    // Callers never destroy the store.
    ~KHD_CLI() = default;
};

class KHD_API KHD_CLI_IMPL final : public KHD_CLI
{
public:
    static KHD_CLI_IMPL &instance();

    void set(const std::string &key, const std::string &value) override;
    // Copies of the values stored for key, in insertion order.
    std::vector<std::string> get_values(const std::string &key) const;
    // Removes every entry; the design root does this on reset.
    void clear();

private:
    KHD_CLI_IMPL() = default;
    ~KHD_CLI_IMPL() = default;

    std::multimap<std::string, std::string> m_values;
};
