/*
 * Stores an atom's parameters in one trait text and reads them back, and marks pads with a second
 * trait. Writing joins length-prefixed records, one per parameter; reading walks them in the same
 * order and stops at the first record that does not fit. Writer and reader must be changed
 * together, because the text is the only copy of the parameters.
 */
#include "atomutils/atomutils_import.h"

#include <cstdint>

#include "netlistcore/netlistcore.h"

namespace
{
constexpr const char *k_parameters_trait = "parameters";
constexpr const char *k_uib_pad_trait = "uib_pad";

// One parameter as "<type>,<name length>,<value length>:<name><value>";
// integers as their decimal text.
void append_parameter_text(std::string &out, const CUT_ATOM_PARAMETER &param)
{
    const std::string value = param.get_type() == CUT_ATOM_PARAMETER::INTEGER
                                  ? std::to_string(param.get_int_value())
                                  : param.get_string_value();
    // An INTEGER named WIDTH with value 8 becomes "1,5,1:WIDTH8". The lengths let names and values
    // contain commas, colons or digits without escaping.
    out += std::to_string(param.get_type()) + "," + std::to_string(param.get_name().size()) + "," +
           std::to_string(value.size()) + ":" + param.get_name() + value;
}

// A bounded decimal number at text[pos..] up to the stop character; false
// for anything else.
bool read_count(const std::string &text, size_t &pos, char stop, int64_t &value)
{
    value = 0;
    bool negative = false;
    if (pos < text.size() && text[pos] == '-')
    {
        negative = true;
        ++pos;
    }
    const size_t first = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
    {
        value = value * 10 + (text[pos++] - '0');
        // Checked after each digit, so the number cannot overflow 64 bits. One above INT32_MAX
        // passes here because -2147483648 is valid; without a minus sign it is refused below.
        if (value > int64_t(INT32_MAX) + 1)
            return false;
    }
    // Needs at least one digit and the stop character right after the digits; only then does pos
    // move past the stop.
    if (pos == first || pos >= text.size() || text[pos] != stop || (!negative && value > INT32_MAX))
        return false;
    ++pos;
    if (negative)
        value = -value;
    return true;
}

// The parameters of the trait text; a malformed rest is left out.
std::vector<CUT_ATOM_PARAMETER> parse_parameters(const std::string &text)
{
    std::vector<CUT_ATOM_PARAMETER> out;
    size_t pos = 0;
    while (pos < text.size())
    {
        int64_t type = 0, name_size = 0, value_size = 0;
        // The reads run left to right and each moves pos, so their order is the format. Only the
        // type may be negative. The last test keeps both lengths within the remaining text, so the
        // substr calls below cannot be cut short.
        if (!read_count(text, pos, ',', type) || !read_count(text, pos, ',', name_size) ||
            !read_count(text, pos, ':', value_size) || name_size < 0 || value_size < 0 ||
            static_cast<uint64_t>(name_size + value_size) > text.size() - pos)
            break;
        std::string name = text.substr(pos, static_cast<size_t>(name_size));
        std::string value = text.substr(pos + static_cast<size_t>(name_size), static_cast<size_t>(value_size));
        pos += static_cast<size_t>(name_size + value_size);
        int int_value = 0;
        if (type == CUT_ATOM_PARAMETER::INTEGER)
        {
            size_t at = 0;
            int64_t number = 0;
            // read_count wants a stop character, so one is added; "12x" then fails because x comes
            // where the stop should be.
            value += ';';
            // Ends the whole parse: parameters read earlier are kept, this one and those after it
            // are dropped.
            if (!read_count(value, at, ';', number))
                break;
            int_value = static_cast<int>(number);
            // The integer holds the value now. Leaving the text in place would make the result
            // differ under operator== from an INTEGER built without text.
            value.clear();
        }
        out.emplace_back(std::move(name), static_cast<int>(type), int_value, std::move(value));
    }
    return out;
}
} // namespace

bool CUT_PARAMETER_UTIL::get_parameter_list(const CDB_ATOM_NODE *atom, std::vector<CUT_ATOM_PARAMETER> &list, bool,
                                            bool) const
{
    if (atom == nullptr)
        return false;
    // An atom without the trait simply has no parameters, which is a success.
    if (const std::string *text = atom->find_trait_text(k_parameters_trait))
    {
        for (CUT_ATOM_PARAMETER &param : parse_parameters(*text))
            list.push_back(std::move(param));
    }
    return true;
}

void CUT_PARAMETER_UTIL::set_parameters(CDB_ATOM_NODE &atom, const std::vector<CUT_ATOM_PARAMETER> &list)
{
    // An empty list removes the trait, so the atom looks as if parameters had never been set.
    if (list.empty())
    {
        atom.remove_trait_text(k_parameters_trait);
        return;
    }
    std::string text;
    for (const CUT_ATOM_PARAMETER &param : list)
        append_parameter_text(text, param);
    atom.set_trait_text(k_parameters_trait, text);
}

bool cut_atom_io_is_uib_pad(const CDB_ATOM_NODE *atom)
{
    // The presence of the trait decides and its text is not read, so switching off must remove it;
    // storing "0" would still read as a pad.
    return atom != nullptr && atom->find_trait_text(k_uib_pad_trait) != nullptr;
}

void cut_atom_io_set_uib_pad(CDB_ATOM_NODE &atom, bool on)
{
    if (on)
        atom.set_trait_text(k_uib_pad_trait, "1");
    else
        atom.remove_trait_text(k_uib_pad_trait);
}
