// Port texts, read one way for the whole import.
#include <climits>
#include <cstdint>

#include "bsgi_dygr_proxy.h"
#include "bsgi_msg.h"

namespace
{
enum class PORT_TEXT_FAULT
{
    NONE,
    NEGATIVE_MARK_NOT_LAST,
    TOO_MANY_CLOSING_BRACKETS,
};

// The decimal number at the start of text[from..]: optional blanks and sign,
// then digits, as the C library's atoi reads it, but bounded to the text and
// saturated to the 32-bit range instead of overflowing.
int32_t leading_int(const std::string &text, size_t from)
{
    size_t i = from;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<int32_t>(value);
}

PORT_TEXT_FAULT parse_port_text(const std::string &text, std::string &name, std::vector<int> &bus_indices)
{
    std::string tmp = text;
    bool negative_pin = false;
    const size_t negative_pin_start = tmp.find("(n)");
    if (negative_pin_start != std::string::npos)
    {
        if (negative_pin_start != tmp.size() - 3)
            return PORT_TEXT_FAULT::NEGATIVE_MARK_NOT_LAST;
        tmp.erase(negative_pin_start);
        negative_pin = true;
    }
    const char *const negative_suffix = negative_pin ? "_n_" : "";
    const size_t open = tmp.find('[');
    if (tmp.empty() || open == std::string::npos)
    {
        name = tmp + negative_suffix;
        bus_indices.push_back(0);
        return PORT_TEXT_FAULT::NONE;
    }
    const size_t close = tmp.find(']');
    size_t no_of_closing_brackets = 0;
    for (char c : tmp)
        no_of_closing_brackets += c == ']' ? 1 : 0;
    if (no_of_closing_brackets > 2)
        return PORT_TEXT_FAULT::TOO_MANY_CLOSING_BRACKETS;
    name = tmp.substr(0, open) + negative_suffix;
    bus_indices.push_back(leading_int(tmp, open + 1));
    // The second index follows the pair "][" after the first one.
    if (no_of_closing_brackets == 2)
        bus_indices.push_back(leading_int(tmp, close + 2));
    return PORT_TEXT_FAULT::NONE;
}
} // namespace

void bsgi_parse_port_name(const std::string &text, std::string &name, std::vector<int> &bus_indices)
{
    switch (parse_port_text(text, name, bus_indices))
    {
    case PORT_TEXT_FAULT::NONE:
        return;
    case PORT_TEXT_FAULT::NEGATIVE_MARK_NOT_LAST:
        BSGI_INTERNAL_ERROR("negative_pin_start == tmp.size() - 3");
    case PORT_TEXT_FAULT::TOO_MANY_CLOSING_BRACKETS:
        BSGI_INTERNAL_ERROR("no_of_closing_brackets <= 2");
    }
}

bool bsgi_try_parse_port_name(const std::string &text, std::string &name, std::vector<int> &bus_indices,
                              std::string *why)
{
    const PORT_TEXT_FAULT fault = parse_port_text(text, name, bus_indices);
    if (why != nullptr)
    {
        if (fault == PORT_TEXT_FAULT::NEGATIVE_MARK_NOT_LAST)
            *why = "\"(n)\" is not at the end of the port text";
        else if (fault == PORT_TEXT_FAULT::TOO_MANY_CLOSING_BRACKETS)
            *why = "the port text has more than two \"]\"";
    }
    return fault == PORT_TEXT_FAULT::NONE;
}
