#include "nodeclocks/nodeclocks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace
{
bool is_word(const std::string &s)
{
    return s.find_first_of(" \t\r\n{}") == std::string::npos;
}

void write_db(const void *object, std::string &out)
{
    out = static_cast<const CDB_CONSTRAINTS_DB *>(object)->to_text();
}

void *read_db(const std::string &in)
{
    return CDB_CONSTRAINTS_DB::from_text(in);
}
} // namespace

const PDB_THUNK CDB_CONSTRAINTS_DB::s_thunk = {"CDB_CONSTRAINTS_DB", &write_db, &read_db};

bool CDB_CONSTRAINTS_DB::add_clock(const std::string &name, double period_ns, const std::string &target)
{
    if (name.empty() || name == "-" || !is_word(name) || !is_word(target) || target == "-" ||
        !std::isfinite(period_ns) || period_ns <= 0.0)
        return false;
    auto it = std::lower_bound(m_clocks.begin(), m_clocks.end(), name,
                               [](const CDB_CLOCK_CONSTRAINT &c, const std::string &n) { return c.name < n; });
    CDB_CLOCK_CONSTRAINT clock{name, period_ns, target};
    if (it != m_clocks.end() && it->name == name)
        *it = std::move(clock);
    else
        m_clocks.insert(it, std::move(clock));
    return true;
}

const CDB_CLOCK_CONSTRAINT *CDB_CONSTRAINTS_DB::find_clock(const std::string &name) const
{
    auto it = std::find_if(m_clocks.begin(), m_clocks.end(), [&](const auto &c) { return c.name == name; });
    return it == m_clocks.end() ? nullptr : &*it;
}

std::string CDB_CONSTRAINTS_DB::to_text() const
{
    std::string out = "clocks " + std::to_string(m_clocks.size()) + "\n";
    char period[64];
    for (const CDB_CLOCK_CONSTRAINT &c : m_clocks)
    {
        // Seventeen digits read back to the same double.
        std::snprintf(period, sizeof period, "%.17g", c.period_ns);
        out += c.name + " " + period + " " + (c.target.empty() ? std::string("-") : c.target) + "\n";
    }
    return out;
}

CDB_CONSTRAINTS_DB *CDB_CONSTRAINTS_DB::from_text(const std::string &text)
{
    std::istringstream in(text);
    std::string line, word;
    long long count = -1;
    if (!std::getline(in, line))
        return nullptr;
    std::istringstream head(line);
    if (!(head >> word >> count) || word != "clocks" || count < 0 || (head >> word))
        return nullptr;
    auto db = std::make_unique<CDB_CONSTRAINTS_DB>();
    for (long long i = 0; i < count; ++i)
    {
        if (!std::getline(in, line))
            return nullptr;
        std::istringstream fields(line);
        std::string name, period_text, target, rest;
        if (!(fields >> name >> period_text >> target) || (fields >> rest))
            return nullptr;
        char *end = nullptr;
        const double period = std::strtod(period_text.c_str(), &end);
        if (end == period_text.c_str() || *end != '\0' || db->find_clock(name) != nullptr)
            return nullptr;
        if (!db->add_clock(name, period, target == "-" ? std::string() : target))
            return nullptr;
    }
    if (in >> word)
        return nullptr;
    return db.release();
}

void CDB_CONSTRAINTS_DB::write_sdc(std::ostream &os) const
{
    char period[64];
    for (const CDB_CLOCK_CONSTRAINT &c : m_clocks)
    {
        std::snprintf(period, sizeof period, "%.3f", c.period_ns);
        os << "create_clock -name {" << c.name << "} -period " << period;
        if (!c.target.empty())
            os << " [get_ports {" << c.target << "}]";
        os << "\n";
    }
}
