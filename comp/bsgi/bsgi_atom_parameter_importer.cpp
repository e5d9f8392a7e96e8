// Atom parameters as node parameters of the block netlist.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "atomutils/atomutils_import.h"
#include "atomutils/atomutils_names.h"
#include "blockgraph/blockgraph.h"
#include "bsgi_atom_importer.h"
#include "bsgi_compiler_proxy.h"
#include "netlistcore/netlistcore.h"
#include "timevalues/big_convert.h"

namespace
{
std::string in_quotes(const std::string &text) { return "\"" + text + "\""; }
} // namespace

BSGI_CDB_ATOM_PARAMETER_IMPORTER::~BSGI_CDB_ATOM_PARAMETER_IMPORTER() = default;

// Values go through the virtual format methods, so a derived class can change the syntax of one
// type without touching this loop. Ordinary parameters are added first and the initial RAM content
// last; an atom that is no RAM block, or has no such content, ends up with the ordinary ones
// alone.
void BSGI_CDB_ATOM_PARAMETER_IMPORTER::import_parameters(BSG_NODE *node, const CDB_ATOM_NODE *atom)
{
    const CUT_UTIL cut_util(BSGI_COMPILER_PROXY::get_instance()->get_base_family());
    const CUT_PARAMETER_UTIL param_util(cut_util);
    std::vector<CUT_ATOM_PARAMETER> params;
    param_util.get_parameter_list(atom, params, false, true);
    for (const CUT_ATOM_PARAMETER &param : params)
    {
        std::string value;
        switch (param.get_type())
        {
        case CUT_ATOM_PARAMETER::INTEGER: format_integer(value, param); break;
        case CUT_ATOM_PARAMETER::STRING: format_string(value, param); break;
        case CUT_ATOM_PARAMETER::HEX_STRING: format_hex_string(value, param); break;
        // The base format_bool reports an internal error, so a boolean parameter gets through only
        // when a derived class overrides it.
        case CUT_ATOM_PARAMETER::BOOLEAN: format_bool(value, param); break;
        case CUT_ATOM_PARAMETER::BIT_VECTOR: format_bit_vector(value, param); break;
        case CUT_ATOM_PARAMETER::ENUM: format_enum(value, param); break;
        default: BSGI_INTERNAL_ERROR("Unsupported parameter type");
        }
        node->add_param(param.get_name(), value);
    }

    std::string content;
    // The content is asked for only when the atom is a RAM block, because the left test stops the
    // condition first.
    if (!atom->is_ram_block() || !get_ram_content(atom, content))
        return;
    // Exactly 512 digits still fit into the single parameter; splitting starts at 513.
    if (content.size() <= k_max_init_digits)
    {
        node->add_param("mem_init0", in_quotes(content));
        return;
    }
    // The first chunk takes the odd digits at the top; "mem_init0" holds the
    // last (lowest) 512.
    size_t num_of_init_param = (content.size() + k_max_init_digits - 1) / k_max_init_digits;
    // With 1300 digits the rounded-up count is 3 and this remainder is 276, so "mem_init2" gets
    // the top 276 digits and "mem_init1" and "mem_init0" get 512 each.
    size_t first_size = content.size() % k_max_init_digits;
    // An exact multiple needs a full first chunk. Without this, 1024 digits would start with an
    // empty "mem_init1" and the unsigned index would wrap below zero after "mem_init0".
    if (first_size == 0)
        first_size = k_max_init_digits;
    size_t pos = 0;
    // Only the first chunk can be short; the step expression sets the size of the later ones to
    // the full 512.
    for (size_t chunk_size = first_size; pos < content.size(); chunk_size = k_max_init_digits)
    {
        // The count is lowered before use because the indexes run from count - 1 down to 0.
        --num_of_init_param;
        node->add_param("mem_init" + std::to_string(num_of_init_param), in_quotes(content.substr(pos, chunk_size)));
        pos += chunk_size;
    }
    // Reaching zero proves that the rounded-up count matched the chunks written, so the indexes
    // have no gap and end at 0.
    BSGI_ASSERT(num_of_init_param == 0);
}

void BSGI_CDB_ATOM_PARAMETER_IMPORTER::format_integer(std::string &out, const CUT_ATOM_PARAMETER &param) const
{
    BSGI_ASSERT(param.get_type() == CUT_ATOM_PARAMETER::INTEGER);
    out = std::to_string(param.get_int_value());
}

void BSGI_CDB_ATOM_PARAMETER_IMPORTER::format_string(std::string &out, const CUT_ATOM_PARAMETER &param) const
{
    BSGI_ASSERT(param.get_type() == CUT_ATOM_PARAMETER::STRING);
    // Quoting comes before lower-casing, which is harmless as the quotes have no case.
    out = bsgi_to_lower(in_quotes(param.get_string_value()));
}

void BSGI_CDB_ATOM_PARAMETER_IMPORTER::format_bit_vector(std::string &out, const CUT_ATOM_PARAMETER &param) const
{
    BSGI_ASSERT(param.get_type() == CUT_ATOM_PARAMETER::BIT_VECTOR);
    const std::string &digits = param.get_string_value();
    // The width is the number of digits, leading zeros included: "0101" becomes 4'b0101.
    out = std::to_string(digits.size()) + "'b" + digits;
}

void BSGI_CDB_ATOM_PARAMETER_IMPORTER::format_enum(std::string &out, const CUT_ATOM_PARAMETER &param) const
{
    BSGI_ASSERT(param.get_type() == CUT_ATOM_PARAMETER::ENUM);
    out = bsgi_to_lower(in_quotes(param.get_string_value()));
}

void BSGI_CDB_ATOM_PARAMETER_IMPORTER::format_hex_string(std::string &out, const CUT_ATOM_PARAMETER &param) const
{
    BSGI_ASSERT(param.get_type() == CUT_ATOM_PARAMETER::HEX_STRING);
    const std::string &digits = param.get_string_value();
    // Each hexadecimal digit stands for four bits, so "1F" becomes 8'h1F. The digits keep their
    // case, unlike strings and enumeration values.
    out = std::to_string(4 * digits.size()) + "'h" + digits;
}

bool BSGI_CDB_ATOM_PARAMETER_IMPORTER::get_ram_content(const CDB_ATOM_NODE *ram_atom, std::string &out) const
{
    BSGI_ASSERT(ram_atom != NULL);
    // Being initialized in either of the two modes, 0 or 1, is enough. When neither is, out is
    // left untouched.
    if (!CUT_RAM_UTIL::ram_mode_is(ram_atom, 0, CDB_RAM_FLAG_INITIALIZED) &&
        !CUT_RAM_UTIL::ram_mode_is(ram_atom, 1, CDB_RAM_FLAG_INITIALIZED))
        return false;
    const std::vector<bool> content = CUT_RAM_UTIL::get_content(ram_atom);
    const CUT_RAM_UTIL::RAM_PORT view = CUT_RAM_UTIL::get_content_view(ram_atom);
    const int64_t first_address = CUT_RAM_UTIL::get_first_address(view);
    const int64_t last_address = CUT_RAM_UTIL::get_last_address(view);
    const int64_t data_width = CUT_RAM_UTIL::get_data_width(view);
    // Both addresses belong to the view, hence the + 1: addresses 0 to 3 give a depth of 4.
    const int64_t depth = last_address - first_address + 1;
    const int64_t content_size = static_cast<int64_t>(content.size());
    // Widened, so that a view of absurd size cannot wrap into agreement; a
    // view without words writes no digits, which the conversion refuses.
    if (depth * data_width != content_size)
        BSGI_INTERNAL_ERROR("(depth*data_width) == content_size");

    std::string tmp_mem;
    tmp_mem.reserve(content.size());
    // The content is stored bit by bit, with all words of bit 0 first, so bit b of word a sits at
    // b * depth + a. The loops turn this into whole words, last address first. With depth 4 and
    // width 2 the indexes read are 7, 3, 6, 2, 5, 1, 4, 0.
    for (int64_t address = depth - 1; address >= 0; --address)
    {
        for (int64_t bit = data_width - 1; bit >= 0; --bit)
            tmp_mem += content[static_cast<size_t>(bit * depth + address)] ? '1' : '0';
    }
    if (content_size != static_cast<int64_t>(tmp_mem.size()))
        BSGI_INTERNAL_ERROR("content_size == tmp_mem.size()");
    // Rounds up to whole hexadecimal digits: 10 bits give 12, which is three digits.
    const int width = static_cast<int>((content_size + 3) / 4 * 4);
    const int convert_result = big_radix_conversion(tmp_mem, out, BIG_CONVERT_BASE2, BIG_CONVERT_BASE16, width);
    BSGI_ASSERT(convert_result == BIG_CONVERT_OK);
    return true;
}
