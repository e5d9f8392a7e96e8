// Tokens files: what a file declares, each refusal with its exact text, and
// the copy of the global tables into a bit_settings element's tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "asm_options.h"
#include "asm_options_fixture.h"
#include "kvtest.h"

namespace
{
// Gives the token's four bounds as "row_begin:row_end column_begin:column_end", so rows 2 to 5
// without columns become "2:5 -1:-1". Comparing text lets a failed expectation print the values.
std::string describe(const ASM_TOKEN &t)
{
    return std::to_string(t.row_begin) + ":" + std::to_string(t.row_end) + " " + std::to_string(t.column_begin) +
           ":" + std::to_string(t.column_end);
}

// Turns an array's members back into names, in the array's own order, by searching the token table
// for the same shared record. A member that merely equals a table record in value adds no name, so
// the result comes out short and the comparison fails. An undeclared array name makes at() throw.
std::vector<std::string> members_of(const ASM_TOKEN_ARRAY_MAP &arrays, const std::string &name,
                                    const ASM_TOKEN_MAP &tokens)
{
    std::vector<std::string> names;
    for (const auto &member : arrays.at(name))
    {
        for (const auto &[token_name, token] : tokens)
        {
            if (token == member)
                names.push_back(token_name);
        }
    }
    return names;
}
} // namespace

TEST(AsmTokens, FileDeclaresTokensAndArrays)
{
    const std::string file = (asm_test::data_dir() / "tokens" / "good.tok").string();
    // Messages recorded earlier are dropped, so the success line looked for at the end must come
    // from this read.
    msg_clear_recorded();
    ASM_TOKEN_MAP tokens;
    ASM_TOKEN_ARRAY_MAP arrays;
    ASM_OPTIONS::read_token_file(file, tokens, arrays);

    // "  #X 3": blanks first make it a token line whose name begins with "#";
    // rows 5:2 read as 2 to 5; the last line has no line feed.
    std::vector<std::string> read;
    for (const auto &[name, token] : tokens)
        read.push_back(name + " " + describe(*token));
    // The expected list follows the map's order, by name, where "#" sorts before the letters.
    // Bounds of -1:-1 mark a token that gives no columns.
    EXPECT_EQ(read, (std::vector<std::string>{"#X 3:3 -1:-1", "B 3:3 7:7", "C 3:3 8:8", "CR 6:6 -1:-1", "D 4:4 -1:-1",
                                              "LAST 9:9 0:1", "R 2:5 -1:-1"}));
    EXPECT_EQ(members_of(arrays, "PAIR", tokens), (std::vector<std::string>{"B", "C"}));
    // "$" alone names the array with the empty name.
    EXPECT_EQ(members_of(arrays, "", tokens), (std::vector<std::string>{"D"}));
    // An array declared without members is still stored, as an empty list; at() would throw if the
    // declaration had been dropped.
    EXPECT_TRUE(arrays.at("EMPTY").empty());
    // The three are PAIR, EMPTY and the array with the empty name, so no other line was taken for
    // an array.
    EXPECT_EQ(arrays.size(), 3u);
    // The arrays share the table's records.
    EXPECT_EQ(arrays.at("PAIR")[0], tokens.at("B"));
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "Successfully parsed TOKENS file " + file));
}

TEST(AsmTokens, RefusalsNameTheFileAndTheToken)
{
    // One file content and the internal error it must raise.
    struct CASE
    {
        const char *label;
        std::string text;
        std::string expected; // "@" stands for the file's name
    };
    // Most texts are valid except for a single broken rule, so the expected message cannot come
    // from another check. Members must be tokens declared on an earlier line: "$ARR A" before "A
    // 1" is refused although A follows. Tokens and arrays share one set of names, and the long
    // line has 4 + 65535 = 65539 characters.
    const CASE cases[] = {
        {"T3 unknown member", "A 1\n$ARR A Z\n", "Token name \"Z\" not found in file @ and cannot be used in token array declaration"},
        {"T3 array as member", "A 1\n$ARR A\n$BIG ARR\n", "Token name \"ARR\" not found in file @ and cannot be used in token array declaration"},
        {"T3 declared later", "$ARR A\nA 1\n", "Token name \"A\" not found in file @ and cannot be used in token array declaration"},
        {"T4 twice", "A 1\n$ARR A A\n", "Token name \"A\" cannot be added more than once to an array token in file @"},
        {"T5 range", "A 1:2\n$ARR A\n", "Array token name \"ARR\" cannot include token name \"A\" because the token refers to multiple addresses in file @"},
        {"T6 dimensions", "A 1\nB 1 2\n$ARR A B\n", "Tokens in array \"ARR\" in file @ must all have the same dimension type"},
        {"T7 token twice", "A 1\nA 2\n", "Token name \"A\" found in file @ is not unique"},
        {"T7 array named as token", "A 1\n$A A\n", "Token name \"A\" found in file @ is not unique"},
        {"T8 name only", "A\n", "bad token file"},
        {"T9 negative row", "A -1:3\n", "(row_begin >= 0) && (row_end >= 0)"},
        {"T10 negative column", "A 1 2:-4\n", "(column_begin >= 0) && (column_end >= 0)"},
        {"long line", "A 1 " + std::string(65535, 'x') + "\n", "Line longer than 65535 characters in TOKEN file @"},
    };
    const kvtest::TEMP_DIR dir;
    const std::string file = (dir.path() / "t.tok").string();
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.label);
        kvtest::write_file(file, c.text);
        std::string expected = c.expected;
        // Replaces the first "@" and no more, which is enough because no expected text holds two.
        // Texts without one, such as "bad token file", are compared as they stand.
        if (const size_t at = expected.find('@'); at != std::string::npos)
            expected.replace(at, 1, file);
        // The maps are new for each case. Nearly all the texts declare A, so a name left over from
        // one case would turn the next into a duplicate.
        ASM_TOKEN_MAP tokens;
        ASM_TOKEN_ARRAY_MAP arrays;
        const MSG_INTERNAL_ERROR_EXCEPTION error =
            kvtest::internal_error_of([&] { ASM_OPTIONS::read_token_file(file, tokens, arrays); });
        EXPECT_EQ(error.expression, expected);
        // The error must also carry the name of the module that raised it.
        EXPECT_EQ(error.file, "comp/asm/asm_options");
    }
    // A line of exactly the longest length is read.
    kvtest::write_file(file, "A 1 " + std::string(65531, 'x'));
    // The line just written has 4 + 65531 = 65535 characters, so the limit itself is still
    // allowed.
    ASM_TOKEN_MAP tokens;
    ASM_TOKEN_ARRAY_MAP arrays;
    ASM_OPTIONS::read_token_file(file, tokens, arrays);
    EXPECT_EQ(tokens.size(), 1u);
}

// Short lines cost a table entry each, many times their bytes: a file of
// them over the bound is refused before a line is taken, so nothing is kept.
// (A megabyte of lines, the rest of the size left unwritten.)
TEST(AsmTokens, AFileOfShortLinesOverTheBoundIsRefusedUnread)
{
    const kvtest::TEMP_DIR dir;
    const std::string file = (dir.path() / "many.tok").string();
    std::string text;
    // The number in each name keeps the names distinct, so the content is valid and a duplicate
    // name cannot be the reason for the refusal.
    for (int i = 0; text.size() < (size_t{1} << 20); ++i)
        text += "T" + std::to_string(i) + " 1\n";
    kvtest::write_file(file, text);
    // Grows the file to 64 * 1048576 + 1 = 67108865 bytes, one more than the bound named in the
    // message.
    std::filesystem::resize_file(file, (uint64_t{64} << 20) + 1);
    ASM_TOKEN_MAP tokens;
    ASM_TOKEN_ARRAY_MAP arrays;
    EXPECT_INTERNAL_ERROR(ASM_OPTIONS::read_token_file(file, tokens, arrays),
                          "TOKEN file " + file + " is larger than 67108864 bytes");
    // The file begins with valid tokens, so empty maps show that the size was checked before
    // anything was stored.
    EXPECT_TRUE(tokens.empty());
    EXPECT_TRUE(arrays.empty());
}

TEST(AsmTokens, NamesAreUniqueAcrossFilesButArraysStayInTheirFile)
{
    const kvtest::TEMP_DIR dir;
    const std::string first = (dir.path() / "first.tok").string();
    const std::string second = (dir.path() / "second.tok").string();
    kvtest::write_file(first, "A 1\na 2\n");
    ASM_TOKEN_MAP tokens;
    ASM_TOKEN_ARRAY_MAP arrays;
    ASM_OPTIONS::read_token_file(first, tokens, arrays);
    EXPECT_EQ(tokens.size(), 2u); // letter case tells names apart

    struct CASE
    {
        std::string text;
        std::string expected;
    };
    // Both texts meet a table that already holds A from the first file. Declaring A again clashes
    // with it, while using A as a member fails because members are looked up among the names of
    // the file being read.
    const CASE cases[] = {
        {"A 3\n", "Token name \"A\" found in file " + second + " is not unique"},
        {"$ARR A\n", "Token name \"A\" not found in file " + second + " and cannot be used in token array declaration"},
    };
    for (const CASE &c : cases)
    {
        kvtest::write_file(second, c.text);
        EXPECT_INTERNAL_ERROR(ASM_OPTIONS::read_token_file(second, tokens, arrays), c.expected);
    }
    const std::string missing = (dir.path() / "missing.tok").string();
    EXPECT_INTERNAL_ERROR(ASM_OPTIONS::read_token_file(missing, tokens, arrays),
                          "Cannot find token file " + missing + " as specified in the ASM Options file");
    // A directory does exist, so it gets past the missing-file check and fails at opening, with a
    // different message.
    EXPECT_INTERNAL_ERROR(ASM_OPTIONS::read_token_file(dir.str(), tokens, arrays),
                          "Cannot open TOKEN file " + dir.str() + " specified in ASM assignment file");
}

TEST(AsmTokens, CloneGivesTheElementItsOwnRecords)
{
    const kvtest::TEMP_DIR dir;
    const std::string file = (dir.path() / "g.tok").string();
    kvtest::write_file(file, "A 1\nB 2\n$ARR B A\n");
    ASM_TOKEN_MAP global_tokens;
    ASM_TOKEN_ARRAY_MAP global_arrays;
    ASM_OPTIONS::read_token_file(file, global_tokens, global_arrays);

    ASM_TOKEN_MAP tokens;
    ASM_TOKEN_ARRAY_MAP arrays;
    ASM_OPTIONS::clone_token_tables(tokens, global_tokens, arrays, global_arrays);
    ASSERT_EQ(tokens.size(), 2u);
    // The pointers must differ while the values agree: the element gets a copy of each record, not
    // a share in the global one.
    EXPECT_NE(tokens.at("A"), global_tokens.at("A"));
    EXPECT_EQ(*tokens.at("A"), *global_tokens.at("A"));
    // The copied array points at the element's own records, not the global ones, and keeps the
    // declared order B, A rather than the map's order.
    EXPECT_EQ(arrays.at("ARR"), (std::vector<std::shared_ptr<ASM_TOKEN>>{tokens.at("B"), tokens.at("A")}));

    // T11: a name the element already holds.
    EXPECT_INTERNAL_ERROR(ASM_OPTIONS::clone_token_tables(tokens, global_tokens, arrays, global_arrays),
                          "Token name \"A\" is not unique");
    // The element has no tokens here, so the clash can come from the array name alone.
    ASM_TOKEN_MAP only_arrays_clash;
    ASM_TOKEN_ARRAY_MAP element_arrays = {{"ARR", {}}};
    EXPECT_INTERNAL_ERROR(
        ASM_OPTIONS::clone_token_tables(only_arrays_clash, global_tokens, element_arrays, global_arrays),
        "Token name \"ARR\" is not unique");
    // T12: a member with no record of its values among the element's tokens.
    ASM_TOKEN_ARRAY_MAP stray = {{"S", {std::make_shared<ASM_TOKEN>(ASM_TOKEN{7, 7, -1, -1})}}};
    // The stray member covers rows 7:7, while the global tokens cover rows 1 and 2, so the search
    // for an equal copy finds nothing.
    ASM_TOKEN_MAP empty_tokens;
    ASM_TOKEN_ARRAY_MAP empty_arrays;
    EXPECT_INTERNAL_ERROR(ASM_OPTIONS::clone_token_tables(empty_tokens, global_tokens, empty_arrays, stray),
                          "duplicate != NULL");
}
