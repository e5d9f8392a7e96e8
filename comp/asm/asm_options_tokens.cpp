// Tokens files: names for CRAM addresses and address ranges, and array
// tokens listing single-address tokens, read into the two token tables.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "asm_msg.h"
#include "asm_options.h"
#include "asm_options_internal.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"

using asm_options_detail::fail;

namespace
{
constexpr size_t k_max_line_chars = 65535;
// The largest tokens file read. Each short line costs a table entry many
// times its bytes: a larger file (or a sparse one that states more) is
// refused before its lines fill memory.
constexpr uint64_t k_max_tokens_file_bytes = uint64_t{64} << 20;

// Cuts a line into its fields in place: runs of blanks and tabs separate
// them, and each field ends in a NUL written over its separator.
void split_fields(std::string &line, std::vector<std::string_view> &fields)
{
    fields.clear();
    size_t i = 0;
    const size_t n = line.size();
    while (i < n)
    {
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < n && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            fields.emplace_back(line.data() + start, i - start);
        if (i < n)
            line[i++] = '\0';
    }
}

// One number n (n to n) or two joined by the first ':', ascending. The field
// is NUL-terminated; the ':' is cut in place.
void read_range(std::string_view field, int32_t &first, int32_t &last)
{
    char *text = const_cast<char *>(field.data());
    const size_t colon = field.find(':');
    if (colon != std::string_view::npos)
        text[colon] = '\0';
    first = gen_atoi(text);
    last = colon == std::string_view::npos ? first : gen_atoi(text + colon + 1);
    if (last < first)
        std::swap(first, last);
}

bool is_known(const std::string &name, const ASM_TOKEN_MAP &tokens, const ASM_TOKEN_ARRAY_MAP &token_arrays)
{
    return tokens.count(name) != 0 || token_arrays.count(name) != 0;
}
} // namespace

void ASM_OPTIONS::read_token_file(const std::string &file_name, ASM_TOKEN_MAP &tokens,
                                  ASM_TOKEN_ARRAY_MAP &token_arrays)
{
    if (!FIO_FILE_SYSTEM::exists(FIO_PATH(file_name)))
        fail("Cannot find token file " + file_name + " as specified in the ASM Options file", __LINE__);
    // A folder, a FIFO or a device holds no lines: it cannot be opened as a
    // tokens file, and is refused without waiting on it.
    FIO_INPUT_FILE input;
    if (!input.open(file_name, k_max_tokens_file_bytes))
        fail("Cannot open TOKEN file " + file_name + " specified in ASM assignment file", __LINE__);

    // Tokens declared so far in this file: arrays may list only these.
    std::unordered_set<const ASM_TOKEN *> local;
    std::string line;
    std::vector<std::string_view> fields;
    // A last line without a line feed is read too; a line is bounded while
    // it is read, so a file without line feeds is not taken in whole.
    while (input.read_line(line, k_max_line_chars))
    {
        // A file written with CR LF line ends reads as one written with LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '#')
            continue;
        const bool is_array = !line.empty() && line.front() == '$';
        split_fields(line, fields);
        if (fields.empty())
            continue;

        if (is_array)
        {
            const std::string array_name(fields[0].substr(1));
            std::vector<std::shared_ptr<ASM_TOKEN>> members;
            std::unordered_set<std::string_view> listed;
            for (size_t i = 1; i < fields.size(); ++i)
            {
                const std::string member(fields[i]);
                auto found = tokens.find(member);
                if (found == tokens.end() || local.count(found->second.get()) == 0)
                    fail("Token name \"" + member + "\" not found in file " + file_name +
                             " and cannot be used in token array declaration",
                         __LINE__);
                if (!listed.insert(fields[i]).second)
                    fail("Token name \"" + member + "\" cannot be added more than once to an array token in file " +
                             file_name,
                         __LINE__);
                members.push_back(found->second);
                const ASM_TOKEN &token = *found->second;
                if (!token.is_single_address())
                    fail("Array token name \"" + array_name + "\" cannot include token name \"" + member +
                             "\" because the token refers to multiple addresses in file " + file_name,
                         __LINE__);
                if (token.is_2d() != members.front()->is_2d())
                    fail("Tokens in array \"" + array_name + "\" in file " + file_name +
                             " must all have the same dimension type",
                         __LINE__);
            }
            if (is_known(array_name, tokens, token_arrays))
                fail("Token name \"" + array_name + "\" found in file " + file_name + " is not unique", __LINE__);
            token_arrays.emplace(array_name, std::move(members));
            continue;
        }

        const std::string name(fields[0]);
        asm_options_detail::require(fields.size() >= 2, "bad token file", __LINE__);
        auto token = std::make_shared<ASM_TOKEN>();
        read_range(fields[1], token->row_begin, token->row_end);
        asm_options_detail::require((token->row_begin >= 0) && (token->row_end >= 0), "(row_begin >= 0) && (row_end >= 0)", __LINE__);
        if (fields.size() >= 3)
        {
            read_range(fields[2], token->column_begin, token->column_end);
            asm_options_detail::require((token->column_begin >= 0) && (token->column_end >= 0),
                    "(column_begin >= 0) && (column_end >= 0)", __LINE__);
        }
        if (token_arrays.count(name) != 0)
            fail("Token name \"" + name + "\" found in file " + file_name + " is not unique", __LINE__);
        const auto inserted = tokens.try_emplace(name, token);
        if (!inserted.second)
            fail("Token name \"" + name + "\" found in file " + file_name + " is not unique", __LINE__);
        local.insert(token.get());
    }
    if (input.status() == FIO_INPUT_FILE::LINE_TOO_LONG)
        fail("Line longer than 65535 characters in TOKEN file " + file_name, __LINE__);
    if (input.status() == FIO_INPUT_FILE::TOO_LARGE)
        fail("TOKEN file " + file_name + " is larger than " + std::to_string(k_max_tokens_file_bytes) + " bytes",
             __LINE__);
    if (input.status() != FIO_INPUT_FILE::OK)
        fail("Cannot read TOKEN file " + file_name, __LINE__);
    asm_debug_print(2, "Successfully parsed TOKENS file %s", file_name.c_str());
}

void ASM_OPTIONS::clone_token_tables(ASM_TOKEN_MAP &element_tokens, const ASM_TOKEN_MAP &global_tokens,
                                     ASM_TOKEN_ARRAY_MAP &element_token_arrays,
                                     const ASM_TOKEN_ARRAY_MAP &global_token_arrays)
{
    for (const auto &[name, token] : global_tokens)
    {
        asm_options_detail::require(token != nullptr, "token != NULL", __LINE__);
        if (is_known(name, element_tokens, element_token_arrays))
            fail("Token name \"" + name + "\" is not unique", __LINE__);
        element_tokens.emplace(name, std::make_shared<ASM_TOKEN>(*token));
    }
    for (const auto &[name, members] : global_token_arrays)
    {
        std::vector<std::shared_ptr<ASM_TOKEN>> copies;
        for (const std::shared_ptr<ASM_TOKEN> &member : members)
        {
            asm_options_detail::require(member != nullptr, "temp_token != NULL", __LINE__);
            // The element's own record with the member's four values.
            auto duplicate = std::find_if(element_tokens.begin(), element_tokens.end(),
                                          [&](const auto &entry) { return *entry.second == *member; });
            asm_options_detail::require(duplicate != element_tokens.end(), "duplicate != NULL", __LINE__);
            copies.push_back(duplicate->second);
        }
        if (is_known(name, element_tokens, element_token_arrays))
            fail("Token name \"" + name + "\" is not unique", __LINE__);
        element_token_arrays.emplace(name, std::move(copies));
    }
}
