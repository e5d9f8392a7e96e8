// Atom parameters and RAM content as node parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atomutils/atomutils_import.h"
#include "atomutils/atomutils_names.h"
#include "blockgraph/blockgraph.h"
#include "bsgi_atom_importer.h"
#include "bsgi_import_fixture.h"
#include "kvtest.h"

using namespace bsgitest;

namespace
{
using PARAMS = std::vector<std::pair<std::string, std::string>>;

// The node's parameters as name and value (the atom import leaves tags empty).
PARAMS pairs(const BSG_NODE *node)
{
    PARAMS out;
    for (const BSG_NODE::PARAM &param : node->get_params())
    {
        // The tag is checked here because the returned pairs drop it, so no caller could notice a
        // tag that was set by mistake.
        EXPECT_EQ(param.tag, "");
        out.emplace_back(param.name, param.value);
    }
    return out;
}

// Each call works on a netlist of its own, so parameters cannot pile up between calls. The result
// is a copy, since the node does not outlive the netlist.
PARAMS imported(const CDB_ATOM_NODE *atom)
{
    BSG_NETLIST netlist;
    BSG_NODE *node = netlist.create_node_if_needed("n").first;
    BSGI_CDB_ATOM_PARAMETER_IMPORTER().import_parameters(node, atom);
    return pairs(node);
}

// A RAM atom of depth words of width bits; word a holds words[a] (bit b of
// the word is bit b of the value).
CDB_ATOM_NODE *ram_with_words(IMPORT_DESIGN &design, const std::vector<unsigned> &words, int width, int port = 0)
{
    // The netlist's size goes into the name so that several RAMs in one design get different
    // paths.
    CDB_ATOM_NODE *ram = design.atom("u|ram" + std::to_string(design.nl->size()), CDB_ATOM_TYPE_RAM);
    const size_t depth = words.size();
    // The content is stored bit by bit, not word by word: bit b of word a is at b * depth + a.
    // With words {0x1, 0x8} and width 4, the set bits are at 0 * 2 + 0 = 0 and 3 * 2 + 1 = 7.
    std::vector<bool> bits(depth * static_cast<size_t>(width));
    for (size_t a = 0; a < depth; ++a)
        for (int b = 0; b < width; ++b)
            bits[static_cast<size_t>(b) * depth + a] = (words[a] >> b & 1u) != 0;
    // The view gives port, first address, last address and width. The last address is inclusive,
    // hence depth - 1.
    CUT_RAM_UTIL::set_content(ram, bits, {port, 0, static_cast<int>(depth) - 1, width});
    CUT_RAM_UTIL::set_ram_mode(ram, port, CDB_RAM_FLAG_INITIALIZED);
    return ram;
}

struct RAM_SCOPE
{
    // The slice information is held statically by CUT_RAM_UTIL, not by the design, so it has to be
    // cleared apart from it.
    ~RAM_SCOPE() { CUT_RAM_UTIL::clear_slice_info(); }
};
} // namespace

TEST(BsgiAtomParameters, EachKindInItsValueSyntax)
{
    IMPORT_DESIGN design;
    CDB_ATOM_NODE *atom = design.atom("u|cell", CDB_ATOM_TYPE_LUT);
    CUT_PARAMETER_UTIL::set_parameters(*atom, {
                                                  {"count", CUT_ATOM_PARAMETER::INTEGER, -7},
                                                  {"mode", CUT_ATOM_PARAMETER::STRING, 0, "Fast_Mode"},
                                                  {"lut", CUT_ATOM_PARAMETER::ENUM, 0, "LUT_A"},
                                                  {"mask", CUT_ATOM_PARAMETER::BIT_VECTOR, 0, "0011"},
                                                  {"five", CUT_ATOM_PARAMETER::BIT_VECTOR, 0, "10110"},
                                                  {"init", CUT_ATOM_PARAMETER::HEX_STRING, 0, "A5"},
                                                  {"wide", CUT_ATOM_PARAMETER::HEX_STRING, 0, "abc"},
                                              });
    // Strings and enums are put in lower case and quoted. Bit vectors take their size from the
    // number of characters, and hexadecimal strings count four bits a digit and keep their case:
    // "abc" is 3 * 4 = 12 bits, so 12'habc.
    const PARAMS expected = {
        {"count", "-7"},       {"mode", "\"fast_mode\""}, {"lut", "\"lut_a\""}, {"mask", "4'b0011"},
        {"five", "5'b10110"}, {"init", "8'hA5"},         {"wide", "12'habc"},
    };
    EXPECT_EQ(imported(atom), expected);
}

// The valid integer stands before the odd parameter on purpose: parameters are added one after
// another, and a failure does not take back those already on the node.
TEST(BsgiAtomParameters, UnsupportedKindsStopTheImportAfterTheParametersBefore)
{
    IMPORT_DESIGN design;
    const struct
    {
        int kind;
        const char *expression;
        const char *file_end;
    } cases[] = {
        {CUT_ATOM_PARAMETER::BOOLEAN, "bool parameters not supported yet", "bsgi_atom_importer.h"},
        {7, "Unsupported parameter type", "bsgi_atom_parameter_importer.cpp"},
    };
    MSG_INTERNAL_ERROR_TRAP trap;
    for (const auto &c : cases)
    {
        CDB_ATOM_NODE *atom = design.atom("u|odd" + std::to_string(c.kind), CDB_ATOM_TYPE_LUT);
        CUT_PARAMETER_UTIL::set_parameters(*atom, {{"first", CUT_ATOM_PARAMETER::INTEGER, 1}, {"odd", c.kind, 0, "x"}});
        BSG_NETLIST netlist;
        BSG_NODE *node = netlist.create_node_if_needed("n").first;
        // The exception is returned rather than just matched, so that module and source file can
        // be checked too. The two errors are raised in different files, the boolean one in the
        // header.
        const MSG_INTERNAL_ERROR_EXCEPTION error = kvtest::internal_error_of(
            [&] { BSGI_CDB_ATOM_PARAMETER_IMPORTER().import_parameters(node, atom); });
        EXPECT_EQ(error.expression, c.expression);
        EXPECT_EQ(error.module, "BSGI");
        EXPECT_TRUE(error.file.ends_with(c.file_end)) << error.file;
        EXPECT_EQ(pairs(node), (PARAMS{{"first", "1"}})) << "parameters before the failure stay";
    }

    // Each formatter checks the kind it is given.
    const CUT_ATOM_PARAMETER wrong("p", 99, 0, "x");
    // Kind 99 belongs to none of the formatters, so this one parameter serves to trip the check of
    // each of them.
    const BSGI_CDB_ATOM_PARAMETER_IMPORTER importer;
    std::string out;
    EXPECT_INTERNAL_ERROR(importer.format_integer(out, wrong), "param.get_type() == CUT_ATOM_PARAMETER::INTEGER");
    EXPECT_INTERNAL_ERROR(importer.format_string(out, wrong), "param.get_type() == CUT_ATOM_PARAMETER::STRING");
    EXPECT_INTERNAL_ERROR(importer.format_hex_string(out, wrong),
                          "param.get_type() == CUT_ATOM_PARAMETER::HEX_STRING");
    EXPECT_INTERNAL_ERROR(importer.format_bit_vector(out, wrong),
                          "param.get_type() == CUT_ATOM_PARAMETER::BIT_VECTOR");
    EXPECT_INTERNAL_ERROR(importer.format_enum(out, wrong), "param.get_type() == CUT_ATOM_PARAMETER::ENUM");
    EXPECT_INTERNAL_ERROR(importer.get_ram_content(nullptr, out), "ram_atom != NULL");
}

TEST(BsgiAtomParameters, RamContentInChunksOfAtMost512Digits)
{
    RAM_SCOPE scope;
    // One hexadecimal digit per word (width 4): word a holds a mod 16, so
    // the text runs from the top address down.
    const struct
    {
        size_t digits;
        // A remainder goes into the first chunk, the one with the highest number, and the others
        // are full. 1025 digits give 1, 512 and 512.
        std::vector<size_t> chunk_sizes; // from the highest number down
    } cases[] = {
        {1, {1}}, {512, {512}}, {513, {1, 512}}, {1024, {512, 512}}, {1025, {1, 512, 512}},
    };
    for (const auto &c : cases)
    {
        IMPORT_DESIGN design;
        std::vector<unsigned> words(c.digits);
        std::string text;
        for (size_t a = 0; a < c.digits; ++a)
        {
            words[a] = static_cast<unsigned>(a % 16);
            // Each digit is put in front of the earlier ones, so address 0 ends up last, as in the
            // imported text.
            text.insert(text.begin(), "0123456789ABCDEF"[a % 16]);
        }
        const PARAMS params = imported(ram_with_words(design, words, 4));
        // This has to be an ASSERT, because the loop indexes chunk_sizes by the number of
        // parameters.
        ASSERT_EQ(params.size(), c.chunk_sizes.size()) << c.digits;
        size_t pos = 0;
        for (size_t k = 0; k < params.size(); ++k)
        {
            // Numbers count down as the text goes on: of three chunks, the first is mem_init2 and
            // the last mem_init0.
            EXPECT_EQ(params[k].first, "mem_init" + std::to_string(params.size() - 1 - k)) << c.digits;
            EXPECT_EQ(params[k].second, "\"" + text.substr(pos, c.chunk_sizes[k]) + "\"") << c.digits << " " << k;
            pos += c.chunk_sizes[k];
        }
    }
}

// The words are joined as bits before they are cut into digits. For 0x3f and 0x01 at six bits,
// word 1 comes first: 000001 then 111111 is 0000 0111 1111, so 07F. A digit can thus span two
// words.
TEST(BsgiAtomParameters, RamWordsLowestAddressLastTopBitFirst)
{
    RAM_SCOPE scope;
    IMPORT_DESIGN design;
    // Word 0 = 0001, word 1 = 1000: "1000" then "0001".
    EXPECT_EQ(imported(ram_with_words(design, {0x1, 0x8}, 4)), (PARAMS{{"mem_init0", "\"81\""}}));
    // Six bits a word: 2 x 6 = 12 bits, three digits.
    EXPECT_EQ(imported(ram_with_words(design, {0x3f, 0x01}, 6)), (PARAMS{{"mem_init0", "\"07F\""}}));
    // Flag 2 on port 1 counts as on port 0.
    EXPECT_EQ(imported(ram_with_words(design, {0x2}, 4, 1)), (PARAMS{{"mem_init0", "\"2\""}}));

    // Without flag 2, no content; nor on an atom that is no RAM.
    CDB_ATOM_NODE *plain = ram_with_words(design, {0x1}, 4);
    CUT_RAM_UTIL::set_ram_mode(plain, 0, CDB_RAM_FLAG_INITIALIZED, false);
    // Another mode flag is set so that the RAM still has a mode; what is missing is only the
    // initialized flag.
    CUT_RAM_UTIL::set_ram_mode(plain, 0, CDB_RAM_FLAG_ROM);
    EXPECT_TRUE(imported(plain).empty());
    CDB_ATOM_NODE *lut = design.atom("u|lut", CDB_ATOM_TYPE_LUT);
    // Content and flag are both valid here, which leaves the atom's type as the only reason for
    // the empty result.
    CUT_RAM_UTIL::set_content(lut, {true, false, false, false}, {0, 0, 0, 4});
    CUT_RAM_UTIL::set_ram_mode(lut, 0, CDB_RAM_FLAG_INITIALIZED);
    EXPECT_TRUE(imported(lut).empty());

    // A view that does not cover the content is refused.
    CDB_ATOM_NODE *odd = ram_with_words(design, {0x1, 0x2}, 4);
    // Addresses 0 to 2 make a depth of 3, and 3 * 4 = 12 does not equal the 8 bits of content.
    CUT_RAM_UTIL::set_content(odd, std::vector<bool>(8), {0, 0, 2, 4});
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(imported(odd), "(depth*data_width) == content_size");
    // A last address of -1 makes the depth 0, so 0 * 4 equals the empty content and the size check
    // passes. The failure then comes from the conversion of the empty bits.
    CUT_RAM_UTIL::set_content(odd, std::vector<bool>(), {0, 0, -1, 4});
    EXPECT_INTERNAL_ERROR(imported(odd), "convert_result == BIG_CONVERT_OK");
}
