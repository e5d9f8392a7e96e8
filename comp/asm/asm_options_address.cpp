// Bit addresses of the assignments file: single addresses and ranges, row
// and column ranges of the CRAM, tokens, base offsets and address packages,
// each turned into bit-setting entries. Address arithmetic is done in 64
// bits, so that no range or word wraps.
#include <cstdlib>

#include <xercesc/dom/DOM.hpp>

#include "asm_options.h"
#include "asm_options_internal.h"
#include "partcatalog/dev_basic_info_items.h"
#include "partcatalog/dev_device.h"
#include "runtimeinfo/runtimeinfo.h"
#include "timevalues/timevalues.h"

using asm_options_detail::fail;

namespace
{
// An entry keeps its address in an int32_t, so a word made from a row and a column must lie
// between 0 and this value.
constexpr int64_t k_max_cram_word = 0x7FFFFFFF;

// Returned by reference so that the constructor can advance the counter while peek_next_serial_id
// reads the same one without advancing it.
uint32_t &serial_counter()
{
    static uint32_t s_next = 0;
    return s_next;
}

std::string dec(int64_t value) { return gen_itoa(static_cast<long long>(value)); }

// A decimal number of the file, widened so that sums cannot wrap.
int64_t decimal(const std::string &text) { return gen_atoi(text); }

// One number n (n to n) or two joined by the first ':', ascending.
void read_range(const std::string &text, int64_t &first, int64_t &last)
{
    // Without a colon, substr(0, npos) takes the whole text, so one line serves both notations.
    const size_t colon = text.find(':');
    first = decimal(text.substr(0, colon));
    last = colon == std::string::npos ? first : decimal(text.substr(colon + 1));
    // Either order is accepted: "7:3" gives 3 to 7. Callers rely on first <= last when they
    // compute a width as last - first + 1.
    if (last < first)
        std::swap(first, last);
}

// A value of n digits sets 4n bits; a range of more bits lacks settings.
void check_range(const std::string &value, int64_t width, const std::string &tail)
{
    // The count of digits decides, not the number: "00F" covers 12 bits, so a width of 12 passes
    // and 13 fails. Only too few digits are refused; value bits above the range go unused.
    if (static_cast<int64_t>(value.size()) * 4 < width)
        fail("Missing bit settings \"" + value + "\"" + tail, __LINE__);
}

std::string range_1d_tail(int64_t lo, int64_t hi)
{
    return " for address range " + dec(lo) + ":" + dec(hi) + asm_options_detail::k_in_file;
}

std::string range_2d_tail(int64_t r0, int64_t r1, int64_t c0, int64_t c1)
{
    return " for address range R" + dec(r0) + ":" + dec(r1) + " C" + dec(c0) + ":" + dec(c1) + asm_options_detail::k_in_file;
}

// The text stays beside the number because its length tells how many settings the value supplies;
// leading zeros count there and are lost in bits.
struct VALUE_64
{
    std::string text;
    uint64_t bits;
    // The modulo keeps the shift count below 64, since shifting a 64-bit number by 64 or more is
    // undefined. The index must not be negative.
    bool bit(int64_t index) const { return ((bits >> (index % 64)) & 1u) != 0; }
};

// A token value: up to 16 hexadecimal digits, the last eight the low word.
VALUE_64 token_value(const std::string &text)
{
    if (text.size() > 16)
        fail("Token value is too large.  Token values may not exceed 64 bits.", __LINE__);
    if (text.size() <= 8)
        return {text, ASM_OPTIONS::parse_hex_value(text)};
    // parse_hex_value takes at most eight digits, so longer text is read in two parts: "123456789"
    // splits after one digit into high 0x1 and low 0x23456789, giving 0x123456789.
    const size_t split = text.size() - 8;
    const uint64_t low = ASM_OPTIONS::parse_hex_value(text.substr(split));
    const uint64_t high = ASM_OPTIONS::parse_hex_value(text.substr(0, split));
    return {text, high << 32 | low};
}

void describe(ASM_DESCRIPTION_MAP &descriptions, const ASM_BIT_SETTING_ENTRY &entry, const std::string &desc)
{
    // An empty description leaves no record, so an id absent from the map means that its entry has
    // none.
    if (!desc.empty())
        descriptions[entry.serial_id] = desc;
}

// Entries for 1-d addresses lo..hi: an address that names no bit (both top
// bits set as a 32-bit word, or beyond 32 bits) is skipped.
template <class BIT_OF>
void add_1d_entries(ASM_BIT_SETTING_LIST &target, ASM_DESCRIPTION_MAP &descriptions, int64_t lo, int64_t hi,
                    uint32_t type_tag, const std::string &desc, BIT_OF bit_of)
{
    // Callers run check_range first, and a value has at most 16 digits, so this loop covers at
    // most 64 addresses.
    for (int64_t a = lo; a <= hi; ++a)
    {
        // Negative addresses down to INT32_MIN are let through here because they are read as
        // 32-bit patterns by the test that follows.
        if (a < INT32_MIN || a > static_cast<int64_t>(UINT32_MAX))
            continue;
        const uint32_t word = static_cast<uint32_t>(a);
        // For example -1 becomes 0xFFFFFFFF and is skipped, while -1073741825 becomes 0xBFFFFFFF
        // and is kept. A skipped address still uses up its bit of the value, because bit_of counts
        // from the start of the range and not from the entries made.
        if ((word & 0xC0000000u) == 0xC0000000u)
            continue;
        // The tag goes in after the skip test, so the test sees the address alone. bit_of gets the
        // untagged address for the same reason: its callers subtract the range start from it.
        target.emplace_back(static_cast<int32_t>(word | type_tag), bit_of(a) ? 1 : 0);
        describe(descriptions, target.back(), desc);
    }
}

// Entries for rows r0..r1 and columns c0..c1, row by row.
template <class BIT_OF>
void add_2d_entries(const ASM_BIT_SETTINGS_ENGINE &engine, ASM_BIT_SETTING_LIST &target,
                    ASM_DESCRIPTION_MAP &descriptions, int64_t r0, int64_t r1, int64_t c0, int64_t c1, int64_t base,
                    const std::string &desc, BIT_OF bit_of)
{
    for (int64_t r = r0; r <= r1; ++r)
    {
        for (int64_t c = c0; c <= c1; ++c)
        {
            // Rows are laid end to end: with 100 columns, row 2 column 5 and base 0 give word 205.
            // The 64-bit r widens the product, so a large row reaches the range test below instead
            // of wrapping.
            const int64_t word = r * engine.m_num_cram_columns + c + base;
            if (word < 0 || word > k_max_cram_word)
                fail("Address of row " + dec(r) + " column " + dec(c) + " lies outside the CRAM" + asm_options_detail::k_in_file,
                     __LINE__);
            // The value bits run along the columns first. For rows 2:3 and columns 4:6 a row takes
            // three bits, so row 3 column 5 takes bit 1 * 3 + 1 = 4. The base has no part in this
            // index.
            target.emplace_back(static_cast<int32_t>(word), bit_of((r - r0) * (c1 - c0 + 1) + (c - c0)) ? 1 : 0);
            describe(descriptions, target.back(), desc);
        }
    }
}

// The tokens a token element names: the token, or the array's members.
struct TOKENS_TAKEN
{
    std::vector<std::shared_ptr<ASM_TOKEN>> tokens;
    // Decides how value bits are dealt out: for an array, bit k goes to member k; for a single
    // token, the bits run over the token's own range.
    bool is_array = false;
};

// Looks the name up in both tables and turns either kind of hit into one list, so that the callers
// need a single loop. The value is passed in only to check that it is long enough for an array.
TOKENS_TAKEN find_tokens(const std::string &name, const VALUE_64 &value, const ASM_TOKEN_MAP &tokens,
                         const ASM_TOKEN_ARRAY_MAP &token_arrays)
{
    const auto titer = tokens.find(name);
    const auto tviter = token_arrays.find(name);
    // A name may stand for a token or for an array but not for both; otherwise the meaning of the
    // value bits would be ambiguous.
    asm_options_detail::require((titer == tokens.end()) || (tviter == token_arrays.end()),
            "(titer == tokens.end()) || (tviter == token_arrays.end())", __LINE__);
    if (titer == tokens.end() && tviter == token_arrays.end())
        fail("Token \"" + name + "\" was not found in the token file(s)", __LINE__);
    if (titer != tokens.end())
        return {{titer->second}, false};
    // Each member needs one value bit: two digits supply eight, so an array of eight members
    // passes with "00" and one of nine is refused.
    if (static_cast<int64_t>(tviter->second.size()) > static_cast<int64_t>(value.text.size()) * 4)
        fail("Missing bit settings \"" + value.text + "\" for array token \"" + name + "\"" + asm_options_detail::k_in_file, __LINE__);
    // This copies the list of pointers, not the records, so the members are still those of the
    // token table.
    return {tviter->second, true};
}

// A token_1d or token_2d element: its name, value, the tokens it names and
// its description.
struct TOKEN_ELEMENT
{
    std::string name;
    VALUE_64 value;
    TOKENS_TAKEN taken;
    std::string desc;
};

TOKEN_ELEMENT read_token_element(const XERCES_CPP_NAMESPACE::DOMElement *element, const ASM_TOKEN_MAP &tokens,
                                 const ASM_TOKEN_ARRAY_MAP &token_arrays)
{
    TOKEN_ELEMENT read;
    read.name = ASM_OPTIONS::get_attribute("name", element);
    // The value has to be read before the name is looked up, because find_tokens measures an array
    // against the number of digits.
    read.value = token_value(ASM_OPTIONS::get_attribute("value", element));
    read.taken = find_tokens(read.name, read.value, tokens, token_arrays);
    read.desc = ASM_OPTIONS::get_attribute("desc", element);
    return read;
}

// Used for the wording of an error only. ASM_TAG_NO_CHECK falls to the default as well, which fits
// because it comes from row and column bases, and those lie in the CRAM.
const char *area_name(uint32_t check_tag)
{
    switch (check_tag)
    {
    case ASM_TAG_CFF:
        return "CFF";
    case ASM_TAG_UNVM:
        return "UNVM";
    case ASM_TAG_OPTION_BITS:
        return "Option Register";
    default:
        return "CRAM";
    }
}

// Null is the only sign of an unknown type, and tag is then left as it was. The tag cannot serve
// as that sign, since the one for "cram" is 0. The comparison is exact, so case matters.
const char *bit_type_of(const std::string &bit_type, uint32_t &tag)
{
    struct ROW
    {
        const char *name;
        uint32_t tag;
    };
    static const ROW k_rows[] = {
        {"cram", ASM_TAG_CRAM}, {"cff", ASM_TAG_CFF}, {"unvm", ASM_TAG_UNVM}, {"option_register", ASM_TAG_OPTION_BITS}};
    for (const ROW &row : k_rows)
    {
        if (bit_type == row.name)
        {
            tag = row.tag;
            return row.name;
        }
    }
    return nullptr;
}

} // namespace

// The post-increment hands out the current number and moves on, so the first entry of the process
// gets 0. The other constructor leaves the counter alone, which is how copies and references keep
// an existing id.
ASM_BIT_SETTING_ENTRY::ASM_BIT_SETTING_ENTRY(int32_t address, uint8_t value)
    : setting{address, value}, serial_id(serial_counter()++)
{
}

uint32_t ASM_BIT_SETTING_ENTRY::peek_next_serial_id() { return serial_counter(); }

ASM_BIT_SETTINGS_ENGINE::ASM_BIT_SETTINGS_ENGINE(ASM_BITFIELD *bitfield, DEV_DEVICE *device, ASMDB_DIE *asmdb_die,
                                                 ASMDB_DIRT *asmdb_dirt, CDB_CHIP_DB_ENTRY *chip_db_entry)
    : m_bitfield(bitfield), m_device(device), m_asmdb_die(asmdb_die), m_asmdb_dirt(asmdb_dirt),
      m_chip_db_entry(chip_db_entry)
{
    // These checks come before the device is used below. The asmdb_dirt and chip_db_entry pointers
    // are stored as given, without a check.
    asm_options_detail::require(device != nullptr, "device != NULL", __LINE__);
    asm_options_detail::require(asmdb_die != nullptr, "asmdb_die != NULL", __LINE__);
    asm_options_detail::require(bitfield != nullptr, "bitfield != NULL", __LINE__);
    const DEV_BASIC_INFO *basic_info = device->get_basic_info();
    asm_options_detail::require(basic_info != nullptr, "basic_info != NULL", __LINE__);
    // The item is confirmed as valid before it is read, so that a device without a column count
    // stops here and not with a meaningless number.
    asm_options_detail::require(basic_info->is_valid_int_enum(DEV_BASIC_INFO_INT_CRAM_COLS),
            "basic_info->is_valid_int_enum(DEV_BASIC_INFO_INT_CRAM_COLS)", __LINE__);
    m_num_cram_columns = basic_info->get_int_data(DEV_BASIC_INFO_INT_CRAM_COLS);
    // The count multiplies every row number; with 0, all rows would fall on the same words.
    asm_options_detail::require(this->m_num_cram_columns > 0, "this->m_num_cram_columns > 0", __LINE__);
}

uint32_t ASM_OPTIONS::parse_hex_value(const std::string &text)
{
    const std::string not_valid = "Address value \"" + text + "\" is not a valid HEXADECIMAL number";
    // The conversion works on an upper-case copy, while the text as written is kept for the
    // messages and the length test.
    std::string upper = text;
    gen_toupper(upper);
    if (!big_string_is_legal(upper, BIG_RADIX_HEXADECIMAL))
        fail(not_valid + asm_options_detail::k_in_file, __LINE__);
    // Digits are counted, not magnitude: "000000001" has nine and is refused although its value is
    // 1.
    if (text.size() > 8)
        fail(not_valid + " (size limited to 32 bits)" + asm_options_detail::k_in_file, __LINE__);
    std::string decimal_text;
    // The number takes a detour through decimal text: "1f" becomes "1F", then "31", then 31.
    if (!big_radix_conversion(upper, BIG_RADIX_HEXADECIMAL, BIG_RADIX_DECIMAL, decimal_text))
        fail(not_valid + asm_options_detail::k_in_file, __LINE__);
    // Read whole: eight digits reach 0xFFFFFFFF, beyond a signed reader.
    return static_cast<uint32_t>(std::strtoull(decimal_text.c_str(), nullptr, 10));
}

void ASM_OPTIONS::read_address_1d(const ASM_BIT_SETTINGS_ENGINE &, ASM_BIT_SETTING_LIST &target,
                                  ASM_DESCRIPTION_MAP &descriptions, const DOMElementList &elements, uint32_t type_tag,
                                  int64_t base)
{
    for (const DOMElement *element : elements)
    {
        int64_t lo = 0;
        int64_t hi = 0;
        read_range(get_attribute("addr", element), lo, hi);
        // The base is added before the check, so an error names the final addresses and not those
        // written in the element.
        lo += base;
        hi += base;
        const std::string value_text = get_attribute("value", element);
        const uint32_t value = parse_hex_value(value_text);
        // At most eight digits pass parse_hex_value, so this also limits one element to 32
        // addresses and keeps the bit index below within the value.
        check_range(value_text, hi - lo + 1, range_1d_tail(lo, hi));
        // The lowest address takes the lowest bit: "10:13" with value "5" sets addresses 10 and 12
        // to 1 and addresses 11 and 13 to 0. Writing "13:10" gives the same result, since the
        // range has been put in ascending order.
        add_1d_entries(target, descriptions, lo, hi, type_tag, get_attribute("desc", element),
                       [&](int64_t a) { return ((value >> ((a - lo) % 32)) & 1u) != 0; });
    }
}

void ASM_OPTIONS::read_address_2d(const ASM_BIT_SETTINGS_ENGINE &engine, ASM_BIT_SETTING_LIST &target,
                                  ASM_DESCRIPTION_MAP &descriptions, const DOMElementList &elements, int64_t base)
{
    for (const DOMElement *element : elements)
    {
        int64_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
        read_range(get_attribute("row", element), r0, r1);
        read_range(get_attribute("column", element), c0, c1);
        const std::string value_text = get_attribute("value", element);
        const uint32_t value = parse_hex_value(value_text);
        // A negative row or column is no CRAM address: it lacks settings as
        // any range beyond the value does.
        const int64_t width = (r0 < 0 || c0 < 0) ? INT64_MAX : (r1 - r0 + 1) * (c1 - c0 + 1);
        // No value covers INT64_MAX bits, so a negative row or column ends in this error. The
        // message shows the rows and columns as written, without the base.
        check_range(value_text, width, range_2d_tail(r0, r1, c0, c1));
        // Rows 2:3 and columns 4:5 with value "9" set R2 C4 (bit 0) and R3 C5 (bit 3) to 1 and the
        // other two to 0.
        add_2d_entries(engine, target, descriptions, r0, r1, c0, c1, base, get_attribute("desc", element),
                       [&](int64_t k) { return ((value >> (k % 32)) & 1u) != 0; });
    }
}

void ASM_OPTIONS::read_token_1d(const ASM_BIT_SETTINGS_ENGINE &, ASM_BIT_SETTING_LIST &target,
                                ASM_DESCRIPTION_MAP &descriptions, const DOMElementList &elements,
                                const ASM_TOKEN_MAP &tokens, const ASM_TOKEN_ARRAY_MAP &token_arrays,
                                uint32_t type_tag, int64_t base)
{
    for (const DOMElement *element : elements)
    {
        const TOKEN_ELEMENT read = read_token_element(element, tokens, token_arrays);
        const std::string &name = read.name;
        const VALUE_64 &value = read.value;
        const TOKENS_TAKEN &taken = read.taken;
        if (taken.is_array)
        {
            // A member gets exactly one value bit, so it has to be a single address. All members
            // are checked before the first entry is made.
            for (const std::shared_ptr<ASM_TOKEN> &token : taken.tokens)
                asm_options_detail::require(token->row_begin == token->row_end, "address_begin == address_end", __LINE__);
        }
        for (const std::shared_ptr<ASM_TOKEN> &token : taken.tokens)
        {
            // One column field other than -1 is enough to refuse the token, since its row fields
            // would then be rows and not addresses.
            if (token->column_begin != -1 || token->column_end != -1)
                fail("Token \"" + name + "\" is not a 1-d address", __LINE__);
        }
        const std::string &desc = read.desc;
        for (size_t k = 0; k < taken.tokens.size(); ++k)
        {
            const ASM_TOKEN &token = *taken.tokens[k];
            // The 64-bit base widens the sum, so a token address near the 32-bit limit does not
            // wrap.
            const int64_t lo = token.row_begin + base;
            const int64_t hi = token.row_end + base;
            check_range(value.text, hi - lo + 1, range_1d_tail(lo, hi));
            // An array of three members with value "5" gives 1, 0, 1 in member order, wherever the
            // members lie. A single token 20 to 22 with the same value gives 1, 0, 1 for addresses
            // 20, 21, 22.
            add_1d_entries(target, descriptions, lo, hi, type_tag, desc, [&](int64_t a) {
                return taken.is_array ? value.bit(static_cast<int64_t>(k)) : value.bit(a - lo);
            });
        }
    }
}

void ASM_OPTIONS::read_token_2d(const ASM_BIT_SETTINGS_ENGINE &engine, ASM_BIT_SETTING_LIST &target,
                                ASM_DESCRIPTION_MAP &descriptions, const DOMElementList &elements,
                                const ASM_TOKEN_MAP &tokens, const ASM_TOKEN_ARRAY_MAP &token_arrays, int64_t base)
{
    for (const DOMElement *element : elements)
    {
        const TOKEN_ELEMENT read = read_token_element(element, tokens, token_arrays);
        const std::string &name = read.name;
        const VALUE_64 &value = read.value;
        const TOKENS_TAKEN &taken = read.taken;
        if (taken.is_array)
        {
            for (const std::shared_ptr<ASM_TOKEN> &token : taken.tokens)
            {
                asm_options_detail::require(token->row_begin == token->row_end, "row_begin == row_end", __LINE__);
                asm_options_detail::require(token->column_begin == token->column_end, "column_begin == column_end", __LINE__);
            }
        }
        for (const std::shared_ptr<ASM_TOKEN> &token : taken.tokens)
        {
            // A 2-d token needs both columns, so a -1 in either one refuses it; a 1-d token is
            // caught here.
            if (token->column_begin == -1 || token->column_end == -1)
                fail("Token \"" + name + "\" is not a 2-d address", __LINE__);
        }
        const std::string &desc = read.desc;
        for (size_t k = 0; k < taken.tokens.size(); ++k)
        {
            const ASM_TOKEN &t = *taken.tokens[k];
            // The fields are 32-bit, so they are widened before the subtraction; the width of an
            // extreme range would otherwise overflow before it could be checked.
            const int64_t width =
                (int64_t{t.row_end} - t.row_begin + 1) * (int64_t{t.column_end} - t.column_begin + 1);
            check_range(value.text, width, range_2d_tail(t.row_begin, t.row_end, t.column_begin, t.column_end));
            // The index passed as bit counts row by row from the token's first corner. For an
            // array it is always 0, because each member is one address, so the member number k
            // picks the bit.
            add_2d_entries(engine, target, descriptions, t.row_begin, t.row_end, t.column_begin, t.column_end, base,
                           desc, [&](int64_t bit) {
                               return taken.is_array ? value.bit(static_cast<int64_t>(k)) : value.bit(bit);
                           });
        }
    }
}

void ASM_OPTIONS::read_base_address_1d(const ASM_BIT_SETTINGS_ENGINE &engine, ASM_BIT_SETTING_LIST &target,
                                       ASM_DESCRIPTION_MAP &descriptions, const DOMElementList &elements,
                                       const ASM_TOKEN_MAP &tokens, const ASM_TOKEN_ARRAY_MAP &token_arrays,
                                       uint32_t type_tag, const ASM_ADDRESS_PACKAGE_MAP &packages)
{
    for (const DOMElement *element : elements)
    {
        const int64_t base = decimal(get_attribute("addr", element));
        // Children are taken by kind and not in document order: addresses, then tokens, then
        // references. The entries reach target in that order.
        read_address_1d(engine, target, descriptions, asm_options_detail::children(element, "address_1d"), type_tag, base);
        read_token_1d(engine, target, descriptions, asm_options_detail::children(element, "token_1d"), tokens, token_arrays, type_tag,
                      base);
        // The section's tag serves here as the area to check against; it is not ORed in, because
        // package entries already carry their tag.
        read_address_references(engine, target, descriptions, asm_options_detail::children(element, "address_reference"), packages,
                                type_tag, base);
    }
}

void ASM_OPTIONS::read_base_address_2d(const ASM_BIT_SETTINGS_ENGINE &engine, ASM_BIT_SETTING_LIST &target,
                                       ASM_DESCRIPTION_MAP &descriptions, const DOMElementList &elements,
                                       const ASM_TOKEN_MAP &tokens, const ASM_TOKEN_ARRAY_MAP &token_arrays,
                                       const ASM_ADDRESS_PACKAGE_MAP &packages)
{
    for (const DOMElement *element : elements)
    {
        // The corner becomes one offset. With 100 columns, row 2 column 5 gives 205, and an inner
        // row 1 column 3 then lands on 103 + 205 = 308, which is row 3 column 8.
        const int64_t base =
            decimal(get_attribute("row", element)) * engine.m_num_cram_columns + decimal(get_attribute("column", element));
        read_address_2d(engine, target, descriptions, asm_options_detail::children(element, "address_2d"), base);
        read_token_2d(engine, target, descriptions, asm_options_detail::children(element, "token_2d"), tokens, token_arrays, base);
        // The area check is turned off for references under a row and column base; only the 32-bit
        // limit on the shifted word still applies.
        read_address_references(engine, target, descriptions, asm_options_detail::children(element, "address_reference"), packages,
                                ASM_TAG_NO_CHECK, base);
    }
}

// Places a copy of a named package at an offset. The package must already be in the table, so
// packages have to be read before the elements that refer to them.
void ASM_OPTIONS::read_address_references(const ASM_BIT_SETTINGS_ENGINE &, ASM_BIT_SETTING_LIST &target,
                                          ASM_DESCRIPTION_MAP &, const DOMElementList &elements,
                                          const ASM_ADDRESS_PACKAGE_MAP &packages, uint32_t check_tag, int64_t base)
{
    for (const DOMElement *element : elements)
    {
        const std::string name = get_attribute("name", element);
        const auto package = packages.find(name);
        if (package == packages.end())
            fail("Address package name \"" + name + "\" was not found" + asm_options_detail::k_in_file, __LINE__);
        const std::string illegal = "Address reference name \"" + name + "\" refers to illegal address space in " +
                                    area_name(check_tag) + " bit settings section" + asm_options_detail::k_in_file;
        for (const ASM_BIT_SETTING_ENTRY &entry : package->second)
        {
            // The stored address includes the area tag, and the base is added to that tagged word.
            // The checks below therefore look at the sum, to see whether it still belongs to the
            // area.
            const int64_t word = int64_t{entry.setting.address} + base;
            // A word beyond 32 bits names no bit of any area.
            if (word < INT32_MIN || word > INT32_MAX)
                fail(illegal, __LINE__);
            const uint32_t bits = static_cast<uint32_t>(word);
            // The CRAM tag is 0 and offers no bit to test, so the sign decides: a negative word
            // has its top bit set.
            if (check_tag == ASM_TAG_CRAM && word < 0)
                fail(illegal, __LINE__);
            if ((check_tag == ASM_TAG_CFF || check_tag == ASM_TAG_UNVM || check_tag == ASM_TAG_OPTION_BITS) &&
                (bits & check_tag) == 0)
                fail(illegal, __LINE__);
            // The entry keeps the serial id it got in the package, so the description stored under
            // that id holds for the copy too and nothing is added to the description map. Two
            // references to one package give entries with equal ids.
            target.emplace_back(DB_BIT_SETTING{static_cast<int32_t>(word), entry.setting.value}, entry.serial_id);
        }
    }
}

void ASM_OPTIONS::read_address_packages(const ASM_BIT_SETTINGS_ENGINE &engine, ASM_DESCRIPTION_MAP &descriptions,
                                        const DOMElementList &elements, const ASM_TOKEN_MAP &tokens,
                                        const ASM_TOKEN_ARRAY_MAP &token_arrays, ASM_ADDRESS_PACKAGE_MAP &packages)
{
    for (const DOMElement *element : elements)
    {
        const std::string name = get_attribute("name", element);
        // The table may already hold packages from an outer level, so a name must differ from
        // those as well as from its siblings.
        if (packages.count(name) != 0)
            fail("Address package name \"" + name + "\" is not unique" + asm_options_detail::k_in_file, __LINE__);
        const std::string bit_type = get_attribute("bit_type", element);
        uint32_t tag = ASM_TAG_CRAM;
        if (bit_type_of(bit_type, tag) == nullptr)
            fail("Address package name \"" + name + "\" contains unsupported bit_type \"" + bit_type + "\".",
                 __LINE__);
        // The 2-d children are collected early because the check below must refuse them before any
        // entry is made.
        const DOMElementList address_2d = asm_options_detail::children(element, "address_2d");
        const DOMElementList token_2d = asm_options_detail::children(element, "token_2d");
        if (tag != ASM_TAG_CRAM && (!address_2d.empty() || !token_2d.empty()))
            fail("Address package name \"" + name +
                     "\" contains \"cff\" attribute but also contains 2-d style addresses" + asm_options_detail::k_in_file,
                 __LINE__);
        ASM_BIT_SETTING_LIST list;
        // Packages are stored at base 0; the offset is added when a reference takes them. The tag
        // is put in now, and the reference check later relies on it.
        read_address_1d(engine, list, descriptions, asm_options_detail::children(element, "address_1d"), tag, 0);
        read_token_1d(engine, list, descriptions, asm_options_detail::children(element, "token_1d"), tokens, token_arrays, tag, 0);
        read_address_2d(engine, list, descriptions, address_2d, 0);
        read_token_2d(engine, list, descriptions, token_2d, tokens, token_arrays, 0);
        packages.emplace(name, std::move(list));
    }
}

void ASM_OPTIONS::copy_address_packages(ASM_ADDRESS_PACKAGE_MAP &destination, const ASM_ADDRESS_PACKAGE_MAP &source,
                                        ASM_DESCRIPTION_MAP &destination_descriptions,
                                        const ASM_DESCRIPTION_MAP &source_descriptions)
{
    for (const auto &[name, list] : source)
    {
        // emplace does not replace an existing package, so a name found in both tables is reported
        // and the first list stays.
        if (!destination.emplace(name, list).second)
            fail("Address package name \"" + name + "\" is not unique" + asm_options_detail::k_in_file, __LINE__);
    }
    // The lists were copied with their serial ids, so the texts keep the same keys. An id already
    // present keeps its text.
    for (const auto &[id, text] : source_descriptions)
        destination_descriptions.emplace(id, text);
}

// Gathers all entries of one area: first the packages that may be referred to, then plain
// addresses and tokens, then those under a base.
void ASM_OPTIONS::read_section(const ASM_BIT_SETTINGS_ENGINE &engine, ASM_BIT_SETTING_LIST &target,
                               ASM_DESCRIPTION_MAP &descriptions, const DOMElement *section, uint32_t type_tag,
                               const ASM_TOKEN_MAP &tokens, const ASM_TOKEN_ARRAY_MAP &token_arrays,
                               const ASM_ADDRESS_PACKAGE_MAP &packages)
{
    // The section works on its own copy of the table, so a package declared inside it can be used
    // there but does not reach other sections.
    ASM_ADDRESS_PACKAGE_MAP local;
    ASM_DESCRIPTION_MAP no_descriptions;
    // One empty map serves as both source and destination, so only the packages are copied.
    // Descriptions of the inherited ones are not added to the section's map here.
    copy_address_packages(local, packages, no_descriptions, no_descriptions);
    // This has to precede the base address elements below, whose references look names up in
    // local. Descriptions of the section's own packages go straight into its map.
    read_address_packages(engine, descriptions, asm_options_detail::children(section, "address_package"), tokens, token_arrays, local);

    read_address_1d(engine, target, descriptions, asm_options_detail::children(section, "address_1d"), type_tag, 0);
    read_token_1d(engine, target, descriptions, asm_options_detail::children(section, "token_1d"), tokens, token_arrays, type_tag, 0);
    read_base_address_1d(engine, target, descriptions, asm_options_detail::children(section, "base_address_1d"), tokens, token_arrays,
                         type_tag, local);
    // Rows and columns exist in the CRAM only.
    if (type_tag == ASM_TAG_CRAM)
    {
        // Neither 2-d reader takes a tag: the words they make are plain CRAM words, in line with a
        // CRAM tag of 0.
        read_address_2d(engine, target, descriptions, asm_options_detail::children(section, "address_2d"), 0);
        read_token_2d(engine, target, descriptions, asm_options_detail::children(section, "token_2d"), tokens, token_arrays, 0);
        read_base_address_2d(engine, target, descriptions, asm_options_detail::children(section, "base_address_2d"), tokens,
                             token_arrays, local);
    }
}
