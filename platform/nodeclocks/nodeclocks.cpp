/*
 * Saves clocks and their constraints as text, reads them back, and writes the clocks as SDC
 * commands. to_text puts the clocks first and then a constraints section that names a clock by its
 * position among them, so from_text must load the clocks before read_constraints can resolve those
 * positions. That section is read through READER, which moves one position forward through the
 * text, and a failed read makes from_text return null, not a half-filled store. Writer and reader
 * mirror each other field by field and must change together.
 */
#include "nodeclocks/nodeclocks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace
{
void write_db(const void *object, std::string &out)
{
    out = static_cast<const CDB_CONSTRAINTS_DB *>(object)->to_text();
}

// Null when the text is damaged; otherwise the caller owns the new store.
void *read_db(const std::string &in)
{
    return CDB_CONSTRAINTS_DB::from_text(in);
}

// Strings of the constraints section are written "<length>:<bytes>", so any
// byte may appear in them.
void put_string(std::string &out, const std::string &s)
{
    out += std::to_string(s.size());
    out += ':';
    out += s;
}

// A null symbol is a lone 0. Any other is a 1, then namespace and name as two strings, so the name
// clk in the namespace top becomes 1 3:top 3:clk.
void put_symbol(std::string &out, KSYM sym)
{
    if (sym.is_null())
    {
        out += "0";
        return;
    }
    out += "1 ";
    put_string(out, sym.get_namespace().name());
    out += ' ';
    put_string(out, sym.name());
}

// Reads the constraints section; every read checks the bounds of the text,
// so truncated or damaged text ends the read with a failure.
class READER
{
public:
    // Keeps a reference to the text, which must outlive the reader. The position must not lie past
    // the end of the text; the methods below keep it so.
    READER(const std::string &text, size_t pos) : m_text(text), m_pos(pos) {}

    bool at_end()
    {
        skip_blanks();
        return m_pos >= m_text.size();
    }
    // Matches a whole word only: a blank or the end of the text must follow. Otherwise constraint
    // would also match the start of constraints.
    bool word(const char *expected)
    {
        skip_blanks();
        const std::string w(expected);
        if (m_text.compare(m_pos, w.size(), w) != 0)
            return false;
        m_pos += w.size();
        return m_pos >= m_text.size() || is_blank(m_text[m_pos]);
    }
    // Reads a decimal number and checks it against both bounds, so callers can narrow the result
    // with a plain cast.
    bool integer(long long &value, long long low, long long high)
    {
        skip_blanks();
        const size_t start = m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == '-')
            ++m_pos;
        size_t digits = 0;
        // At most 19 digits are taken, so a twentieth is left over and fails the check below. A
        // 19-digit number too large for long long is clamped by strtoll and then meets the range
        // check.
        while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos])) && digits < 19)
        {
            ++m_pos;
            ++digits;
        }
        // A colon may follow as well as a blank, because string reads its length through this
        // method.
        if (digits == 0 || (m_pos < m_text.size() && !is_blank(m_text[m_pos]) && m_text[m_pos] != ':'))
            return false;
        value = std::strtoll(m_text.c_str() + start, nullptr, 10);
        return value >= low && value <= high;
    }
    bool string(std::string &s)
    {
        long long length = 0;
        // The length can't exceed the size of the whole text, which turns down absurd values
        // before they are used.
        if (!integer(length, 0, static_cast<long long>(m_text.size())) || m_pos >= m_text.size() ||
            m_text[m_pos] != ':')
            return false;
        ++m_pos;
        // Compared with what is left after the colon. The subtraction can't wrap, since the
        // position is at most the size.
        if (static_cast<size_t>(length) > m_text.size() - m_pos)
            return false;
        // The bytes are taken as they are, blanks and newlines included; only the length says
        // where the string ends.
        s.assign(m_text, m_pos, static_cast<size_t>(length));
        m_pos += static_cast<size_t>(length);
        return true;
    }
    bool symbol(KSYM &sym)
    {
        long long present = 0;
        if (!integer(present, 0, 1))
            return false;
        if (present == 0)
        {
            sym = KSYM();
            return true;
        }
        std::string ns, name;
        // An empty name is refused, as a symbol without a name is written as 0. An empty namespace
        // is allowed and stands for none.
        if (!string(ns) || !string(name) || name.empty())
            return false;
        sym = KSYM::use(ns.empty() ? KSYM() : KSYM::use_namespace(ns), name);
        return true;
    }
    bool real(float &value)
    {
        std::string text;
        if (!string(text) || text.empty())
            return false;
        char *end = nullptr;
        value = std::strtof(text.c_str(), &end);
        // The number must fill the whole string; text left after it fails the read.
        return *end == '\0';
    }

private:
    static bool is_blank(char c) { return c == ' ' || c == '\n'; }
    void skip_blanks()
    {
        while (m_pos < m_text.size() && is_blank(m_text[m_pos]))
            ++m_pos;
    }
    const std::string &m_text;
    size_t m_pos;
};

// Fills the store from the section that to_text writes. It may return false with some constraints
// already added, so the caller must drop the store then.
bool read_constraints(READER &in, CDB_CONSTRAINTS_DB &db)
{
    using namespace CDB_CONSTRAINT_SOBJ;
    long long count = 0;
    if (!in.word("constraints") || !in.integer(count, 0, INT32_MAX))
        return false;
    // The clocks must all be loaded by now. The sets below keep pointers to these elements, so no
    // clock may be removed while a constraint refers to it.
    const auto &clocks = db.clock_objects();
    for (long long c = 0; c < count; ++c)
    {
        long long id = 0, flag = 0, options = 0;
        CDB_CONSTRAINTS_DB::ENTRY entry;
        if (!in.word("constraint") || !in.integer(id, INT32_MIN, INT32_MAX) || !in.symbol(entry.command))
            return false;
        // A flag of 0 or 1 tells whether the optional text follows, and the next flag does the
        // same for the number. With the text ab, the number 5 and no command, constraint 7 reads:
        // constraint 7 0 1 2:ab 1 5.
        if (!in.integer(flag, 0, 1))
            return false;
        if (flag == 1)
        {
            std::string text;
            if (!in.string(text))
                return false;
            entry.text = text;
        }
        if (!in.integer(flag, 0, 1))
            return false;
        if (flag == 1)
        {
            long long number = 0;
            if (!in.integer(number, INT32_MIN, INT32_MAX))
                return false;
            entry.number = static_cast<int32_t>(number);
        }
        if (!in.word("values") || !in.integer(options, 0, INT32_MAX))
            return false;
        for (long long v = 0; v < options; ++v)
        {
            std::string name;
            // An option name given twice fails the read instead of overwriting the first value.
            if (!in.string(name) || entry.value_options.count(name) != 0)
                return false;
            std::optional<CDB_CONSTRAINT_VALUE> value;
            // A dash marks an option that is present without a value, so the optional stays empty
            // but is still stored below.
            if (in.word("-"))
            {
            }
            else if (in.word("s"))
            {
                std::string s;
                if (!in.string(s))
                    return false;
                value = s;
            }
            else if (in.word("i"))
            {
                long long i = 0;
                if (!in.integer(i, INT32_MIN, INT32_MAX))
                    return false;
                value = static_cast<int>(i);
            }
            else if (in.word("f"))
            {
                float f = 0;
                if (!in.real(f))
                    return false;
                value = f;
            }
            else if (in.word("b"))
            {
                long long b = 0;
                if (!in.integer(b, 0, 1))
                    return false;
                value = b == 1;
            }
            else
                return false;
            entry.value_options[name] = value;
        }
        if (!in.word("serialized") || !in.integer(options, 0, INT32_MAX))
            return false;
        for (long long o = 0; o < options; ++o)
        {
            std::string name;
            long long objects = 0;
            if (!in.string(name) || !in.integer(objects, 0, INT32_MAX))
                return false;
            std::set<OBJECT> set;
            for (long long k = 0; k < objects; ++k)
            {
                if (in.word("C"))
                {
                    long long index = 0;
                    // With no clocks the upper bound is -1, so every index is refused.
                    if (!in.integer(index, 0, static_cast<long long>(clocks.size()) - 1))
                        return false;
                    set.insert(&clocks[static_cast<size_t>(index)]);
                    continue;
                }
                // The short-circuits stop at the first letter that matches, so at most one of the
                // three flags is true and a letter already read isn't tried again.
                const bool node = in.word("N");
                const bool iport = !node && in.word("I");
                const bool oport = !node && !iport && in.word("O");
                if (!node && !iport && !oport)
                    return false;
                KSYM partition;
                long long nid = 0, port = 0;
                if (!in.symbol(partition) || !in.integer(nid, 0, UINT32_MAX))
                    return false;
                // A node has only an id; input and output ports carry a port number after it.
                if (!node && !in.integer(port, 0, UINT32_MAX))
                    return false;
                const uint32_t uid = static_cast<uint32_t>(nid), uport = static_cast<uint32_t>(port);
                if (node)
                    set.insert(NODE{partition, uid});
                else if (iport)
                    set.insert(IPORT{partition, uid, uport});
                else
                    set.insert(OPORT{partition, uid, uport});
            }
            entry.serialization_data.emplace_back(name, std::move(set));
        }
        // The store can refuse an entry, which fails the whole read.
        if (!db.put_constraint(static_cast<int32_t>(id), std::move(entry)))
            return false;
    }
    // The closing word tells a whole section from one cut inside a number.
    return in.word("end") && in.at_end();
}
} // namespace

const PDB_THUNK CDB_CONSTRAINTS_DB::s_thunk = {"CDB_CONSTRAINTS_DB", &write_db, &read_db};

const char *cdb_constraint_target_type_name(const CDB_CONSTRAINT_TARGET &target)
{
    // Indexed by the variant's active alternative, so the order here must follow the order of the
    // types in CDB_CONSTRAINT_TARGET.
    static const char *const names[] = {"const CDB_SGATE_NODE*", "const CDB_SGATE_ITERM*", "const CDB_SGATE_OTERM*",
                                        "const CDB_ATOM_NODE*",  "const CDB_ATOM_ITERM*",  "const CDB_ATOM_OTERM*",
                                        "const CDB_CONSTRAINTS_CLK*"};
    return names[target.index()];
}

CDB_CONSTRAINTS_DB &CDB_CONSTRAINTS_MGR::get()
{
    // Built at the first call and shared by the whole process.
    static CDB_CONSTRAINTS_DB db;
    return db;
}

// Writes the clocks, one per line, then the constraints if there are any. A dash stands for an
// empty target so that each clock line keeps three fields.
std::string CDB_CONSTRAINTS_DB::to_text() const
{
    using namespace CDB_CONSTRAINT_SOBJ;
    const std::deque<CDB_CONSTRAINTS_CLK> &objects = clock_objects();
    std::string out = "clocks " + std::to_string(objects.size()) + "\n";
    char number[64];
    // Clocks in the order added: a serialised clock is its position here.
    for (const CDB_CONSTRAINTS_CLK &c : objects)
    {
        // Seventeen digits read back to the same double.
        std::snprintf(number, sizeof number, "%.17g", c.period_ns);
        out += c.name + " " + number + " " + (c.target.empty() ? std::string("-") : c.target) + "\n";
    }
    const std::vector<int32_t> &list = get_constraint_list();
    // Without constraints the section is left out entirely, and from_text accepts text that ends
    // after the clocks.
    if (list.empty())
        return out;
    // Finds a clock by address, not by name, since the sets hold pointers into this store's list.
    auto clock_index = [&](const CDB_CONSTRAINTS_CLK *clk) {
        for (size_t i = 0; i < objects.size(); ++i)
            if (&objects[i] == clk)
                return std::to_string(i);
        // A clock of another store cannot be named; it is dropped as no clock.
        return std::string();
    };
    out += "constraints " + std::to_string(list.size()) + "\n";
    for (int32_t id : list)
    {
        const ENTRY &e = get_constraint(id);
        out += "constraint " + std::to_string(id) + " ";
        put_symbol(out, e.command);
        out += e.text ? " 1 " : " 0";
        if (e.text)
            put_string(out, *e.text);
        out += e.number ? " 1 " + std::to_string(*e.number) : std::string(" 0");
        out += "\nvalues " + std::to_string(e.value_options.size()) + "\n";
        for (const auto &[name, value] : e.value_options)
        {
            put_string(out, name);
            if (!value)
                out += " -";
            else if (const auto *s = std::get_if<std::string>(&*value))
            {
                out += " s ";
                put_string(out, *s);
            }
            else if (const auto *i = std::get_if<int>(&*value))
                out += " i " + std::to_string(*i);
            else if (const auto *f = std::get_if<float>(&*value))
            {
                // Nine significant digits read back to the same float: 0.1f is written as
                // 11:0.100000001.
                std::snprintf(number, sizeof number, "%.9g", static_cast<double>(*f));
                out += " f ";
                put_string(out, number);
            }
            else
                out += std::string(" b ") + (std::get<bool>(*value) ? "1" : "0");
            out += "\n";
        }
        out += "serialized " + std::to_string(e.serialization_data.size()) + "\n";
        for (const auto &[name, objects_of_option] : e.serialization_data)
        {
            // The items are gathered apart because their count is written before them and is known
            // only after clocks of other stores are dropped. Of two clocks with one foreign, the
            // line says 1 and lists one.
            std::string items;
            size_t kept = 0;
            for (const OBJECT &o : objects_of_option)
            {
                if (const auto *clk = std::get_if<const CDB_CONSTRAINTS_CLK *>(&o))
                {
                    const std::string index = clock_index(*clk);
                    if (index.empty())
                        continue;
                    items += " C " + index;
                }
                else if (const auto *n = std::get_if<NODE>(&o))
                {
                    items += " N ";
                    put_symbol(items, n->partition);
                    items += " " + std::to_string(n->id);
                }
                else if (const auto *ip = std::get_if<IPORT>(&o))
                {
                    items += " I ";
                    put_symbol(items, ip->partition);
                    items += " " + std::to_string(ip->id) + " " + std::to_string(ip->port);
                }
                else
                {
                    const OPORT &op = std::get<OPORT>(o);
                    items += " O ";
                    put_symbol(items, op.partition);
                    items += " " + std::to_string(op.id) + " " + std::to_string(op.port);
                }
                ++kept;
            }
            put_string(out, name);
            out += " " + std::to_string(kept) + items + "\n";
        }
    }
    return out + "end\n";
}

// Returns a new store that the caller owns, or null for damaged text; the unique_ptr frees the
// partly filled store on each early return.
CDB_CONSTRAINTS_DB *CDB_CONSTRAINTS_DB::from_text(const std::string &text)
{
    std::istringstream in(text);
    std::string line, word;
    long long count = -1;
    if (!std::getline(in, line))
        return nullptr;
    std::istringstream head(line);
    // The first line must be the word clocks and a count of zero or more, with nothing after it.
    if (!(head >> word >> count) || word != "clocks" || count < 0 || (head >> word))
        return nullptr;
    auto db = std::make_unique<CDB_CONSTRAINTS_DB>();
    for (long long i = 0; i < count; ++i)
    {
        if (!std::getline(in, line))
            return nullptr;
        std::istringstream fields(line);
        std::string name, period_text, target, rest;
        // Exactly three fields; a fourth fails the read.
        if (!(fields >> name >> period_text >> target) || (fields >> rest))
            return nullptr;
        char *end = nullptr;
        const double period = std::strtod(period_text.c_str(), &end);
        // The period must be a number to its last character, and a repeated clock name is refused.
        if (end == period_text.c_str() || *end != '\0' || db->find_clock(name) != nullptr)
            return nullptr;
        if (!db->add_clock(name, period, target == "-" ? std::string() : target))
            return nullptr;
    }
    // An archive of clocks only ends here; otherwise the constraints follow.
    const std::streamoff pos = in.tellg();
    if (pos < 0)
        return db.release();
    READER rest(text, static_cast<size_t>(pos));
    if (rest.at_end())
        return db.release();
    if (!read_constraints(rest, *db))
        return nullptr;
    return db.release();
}

// Writes one create_clock line per clock for use as SDC, not for reading back here: periods are
// rounded to three decimals, so 3.33333 becomes 3.333.
void CDB_CONSTRAINTS_DB::write_sdc(std::ostream &os) const
{
    char period[64];
    for (const CDB_CONSTRAINTS_CLK &c : get_clocks())
    {
        std::snprintf(period, sizeof period, "%.3f", c.period_ns);
        // The braces keep Tcl from treating brackets in a name, as in clk[0], as a command to run.
        os << "create_clock -name {" << c.name << "} -period " << period;
        // A clock without a target gets no get_ports part, and so names no port.
        if (!c.target.empty())
            os << " [get_ports {" << c.target << "}]";
        os << "\n";
    }
}
