#pragma once
// Stand-in of the suite's timing-constraint library: the constraint
// database of a design, here its clocks (name, period, target port).
#include <ostream>
#include <string>
#include <vector>

#include "serialarchive/serialarchive.h"

struct CDB_CLOCK_CONSTRAINT
{
    std::string name;
    double period_ns = 0.0;
    std::string target; // the port the clock is defined on; may be empty
    bool operator==(const CDB_CLOCK_CONSTRAINT &) const = default;
};

// Visible also where a library built with hidden visibility includes it, so
// that templates over it made there can be shared with other libraries.
class __attribute__((visibility("default"))) CDB_CONSTRAINTS_DB
{
public:
    // Adds a clock or replaces the clock of that name. Refused (false) for
    // an empty name, a name or target with a blank, line end or brace, or a period
    // that is not a positive finite number.
    bool add_clock(const std::string &name, double period_ns, const std::string &target = std::string());
    const CDB_CLOCK_CONSTRAINT *find_clock(const std::string &name) const;
    // In name order.
    const std::vector<CDB_CLOCK_CONSTRAINT> &get_clocks() const { return m_clocks; }
    bool empty() const { return m_clocks.empty(); }

    // Text form ("clocks <n>" then "<name> <period> <target or ->" lines)
    // and back; from_text answers null for text that is not such a form.
    std::string to_text() const;
    static CDB_CONSTRAINTS_DB *from_text(const std::string &text);

    // The constraints as SDC commands, one line each, in name order.
    void write_sdc(std::ostream &os) const;

    // How the archive writes and reads a database.
    static const PDB_THUNK s_thunk;

    bool operator==(const CDB_CONSTRAINTS_DB &) const = default;

private:
    std::vector<CDB_CLOCK_CONSTRAINT> m_clocks;
};
