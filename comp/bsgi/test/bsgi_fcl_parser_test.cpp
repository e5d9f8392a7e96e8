// FCL files read into records: the tokenizer, the line forms and the
// refusals with their line numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "templatekit/ktl_delimiter_marks.h"
#include "bsgi_fcl_parser.h"
#include "kvtest.h"
#include "pathkit/fio_input.h"

#include <sanitizer/asan_interface.h>

namespace
{
// "B:p[i] t<tie> k<type>[ bi]" per record ("[i]" only for an endpoint that
// gave an index), records joined by ", ", lines by " / ".
template <class LINE>
std::string render_line(const LINE &line)
{
    std::string text;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const BSGI_FCL_NODE &r = line[i];
        text += (i == 0 ? "" : ", ") + r.get_block_name() + ":" + r.get_port_name();
        if (r.has_bus_index())
            text += "[" + std::to_string(r.get_bus_indices().at(0)) + "]";
        text += " t" + std::to_string(r.get_tie_off_value()) + " k" + std::to_string(r.get_port_type());
        if (r.is_inout())
            text += " bi";
    }
    return text;
}

std::string render(const BSGI_FCL_LINES &lines)
{
    std::string text;
    for (const BSGI_FCL_LINE &line : lines)
        text += (text.empty() ? "" : " / ") + render_line(line);
    return text;
}

std::string parse(const std::string &file, std::string *error = nullptr)
{
    std::istringstream in(file);
    BSGI_FCL_PARSER parser(in);
    BSGI_FCL_LINES lines;
    std::string why;
    const bool ok = parser.parse_stream(lines, &why);
    if (error != nullptr)
        *error = ok ? "" : why;
    return render(lines);
}
} // namespace

TEST(BsgiFclTokenizer, TakesRunsBetweenDelimiters)
{
    const BSGI_FCL_TOKENIZER ws(" \t\n");
    const std::string text = "  ab\t\tc \xE9x";
    BSGI_FCL_TOKENIZER_STATE state(text);
    std::string token;
    ASSERT_TRUE(ws.get_token(state, token));
    EXPECT_EQ(token, "ab");
    ASSERT_TRUE(ws.get_token(state, token));
    EXPECT_EQ(token, "c");
    ASSERT_TRUE(ws.get_token(state, token));
    EXPECT_EQ(token, "\xE9x") << "bytes from 0x80 up are never delimiters";
    const size_t end = state.m_position;
    EXPECT_FALSE(ws.get_token(state, token));
    EXPECT_EQ(state.m_position, end);
    EXPECT_EQ(token, "\xE9x") << "a failed take leaves the token";

    // NUL always delimits.
    const std::string with_nul("a\0b", 3);
    BSGI_FCL_TOKENIZER_STATE nul_state(with_nul);
    const BSGI_FCL_TOKENIZER colon(":");
    ASSERT_TRUE(colon.get_token(nul_state, token));
    EXPECT_EQ(token, "a");
    ASSERT_TRUE(colon.get_token(nul_state, token));
    EXPECT_EQ(token, "b");
}

TEST(BsgiFclParser, LineForms)
{
    struct CASE
    {
        const char *what;
        std::string file;
        const char *records;
    };
    const CASE cases[] = {
        {"tieoff line", "tieoff 7 K:v[2] L:w M:x\n", "K:v[2] t7 k3, L:w t-1 k1, M:x t-1 k1"},
        {"tieoff alone", "tieoff -3 K:v\n", "K:v t-3 k3"},
        {"tieoff value read like atoi", "tieoff 12ab K:v\n", "K:v t12 k3"},
        {"pin", "route n PIN:clk_in A:d\n", "PIN:clk_in t-1 k2, A:d t-1 k1"},
        {"tieoff as a block on a route line", "route n tieoff:v A:d\n", "tieoff:v t-1 k3, A:d t-1 k1"},
        {"bidirectional", "route n A:p{dir=bi} B:q{x=1}\n", "A:p t-1 k1 bi, B:q t-1 k1"},
        {"bracket with nothing after", "route n A:p[\n", "A:p t-1 k1"},
        {"unclosed bracket", "route n A:p[3\n", "A:p[3] t-1 k1"},
        {"brace before bracket", "route n A:p{dir=bi}[3]\n", "A:p t-1 k1 bi"},
        {"bus then attribute", "route n A:p[3]{dir=bi}\n", "A:p[3] t-1 k1 bi"},
        {"leading delimiters", "route n :A:p[[4]] A:q{{dir=bi}\n", "A:p[4] t-1 k1, A:q t-1 k1 bi"},
        {"brace at the port's start", "route n A:{x} A:[1]\n", "A:x} t-1 k1, A:1] t-1 k1"},
        {"third colon part ignored", "route n A:p:z\n", "A:p t-1 k1"},
        {"no final newline", "route n A:p B:q\nroute m C:r D:s", "A:p t-1 k1, B:q t-1 k1 / C:r t-1 k1, D:s t-1 k1"},
        {"bytes above 0x7F", "route n \xC3\xA9:p\xFF[1]\n", "\xC3\xA9:p\xFF[1] t-1 k1"},
        {"comment after blanks", "  \t#x A:p\n#\nroute n A:p\n", "A:p t-1 k1"},
        {"hash later on the line", "route n A:#p\n", "A:#p t-1 k1"},
        {"other first word", "net A:p B:q\n", "A:p t-1 k1, B:q t-1 k1"},
        {"route without endpoints", "route n\n", ""},
        {"blank lines skipped", "route n A:p\n\n  \t\nroute n B:q\n", "A:p t-1 k1 / B:q t-1 k1"},
        {"CR LF ends a line", "route n A:p[1]\r\nroute n B:q\r\n", "A:p[1] t-1 k1 / B:q t-1 k1"},
        {"lone CR stays in the name", "route n A:p\rq\n", "A:p\rq t-1 k1"},
        {"empty file", "", ""},
    };
    for (const CASE &c : cases)
    {
        std::string error;
        EXPECT_EQ(parse(c.file, &error), c.records) << c.what;
        EXPECT_EQ(error, "") << c.what;
    }
}

TEST(BsgiFclParser, MalformedLinesStopTheReadWithTheirLineNumber)
{
    struct CASE
    {
        std::string file;
        const char *error;
        const char *records_before;
    };
    const CASE cases[] = {
        {"route n A:p\nroute n Bq\n", "FCL line 2: m_colon_tokenizer.get_token(block_state, port_name_str)", "A:p t-1 k1"},
        {"route n ::\n", "FCL line 1: m_colon_tokenizer.get_token(block_state, block_name)", ""},
        {"route n A:{\n", "FCL line 1: m_left_brace_tokenizer.get_token(port_state, port_name_with_bus)", ""},
        {"route n A:[\n", "FCL line 1: m_open_bracket_tokenizer.get_token(port_name_state, port_name)", ""},
        {"route n A:p[]\n", "FCL line 1: m_close_bracket_tokenizer.get_token(bus_state, bus_index_str)", ""},
        {"\nroute n A:p{}\n",
         "FCL line 2: m_right_brace_tokenizer.get_token(is_src_state, is_src_complete_str)", ""},
        {"route\n", "FCL line 1: m_whitespace_tokenizer.get_token(source_state, token2)", ""},
        {"route n A:p\r\ntieoff\r\n", "FCL line 2: m_whitespace_tokenizer.get_token(source_state, token2)",
         "A:p t-1 k1"},
        // Bus indexes at the ends of the int range are read, those beyond
        // refused (a record cannot hold them), also after leading zeros.
        {"route n A:p[2147483647] B:q[-2147483648] C:r[00000000002147483647]\nroute n D:s[2147483648]\n",
         "FCL line 2: bus index beyond the int range",
         "A:p[2147483647] t-1 k1, B:q[-2147483648] t-1 k1, C:r[2147483647] t-1 k1"},
        {"route n A:p[-2147483649]\n", "FCL line 1: bus index beyond the int range", ""},
        {"route n A:p[99999999999999999999999]{dir=bi}\n", "FCL line 1: bus index beyond the int range", ""},
        {"route n A:p[4294967296x]\n", "FCL line 1: bus index beyond the int range", ""},
    };
    for (const CASE &c : cases)
    {
        std::string error;
        EXPECT_EQ(parse(c.file, &error), c.records_before) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
    }
    // A line handed over directly: blank is refused too.
    std::istringstream in;
    BSGI_FCL_PARSER parser(in);
    BSGI_FCL_NODE_LIST records;
    std::string why;
    EXPECT_FALSE(parser.parse_line(" \t", records, &why));
    EXPECT_EQ(why, "m_whitespace_tokenizer.get_token(source_state, token1)");
}

TEST(BsgiFclParser, LinesLongerThanAReadBlock)
{
    std::string file = "route n";
    for (int i = 0; i < 200000; ++i)
        file += " B" + std::to_string(i) + ":p[" + std::to_string(i) + "]";
    file += "\nroute n Z:z";
    std::istringstream in(file);
    BSGI_FCL_PARSER parser(in);
    BSGI_FCL_LINES lines;
    ASSERT_TRUE(parser.parse_stream(lines));
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].size(), 200000u);
    EXPECT_EQ(lines[0][199999].get_full_name(), "B199999:p[199999]");
    EXPECT_EQ(lines[1][0].get_full_name(), "Z:z");
}

TEST(BsgiFclParser, ManyBlocksKeepFileOrderAndLineNumbers)
{
    // Several read blocks of lines, blank and CR LF lines among them, then a
    // refused line: records in file order, the line number counted across
    // the blocks, nothing after the refusal.
    std::string file;
    const int good = 120000;
    for (int i = 0; i < good; ++i)
    {
        file += "route r" + std::to_string(i) + " B" + std::to_string(i) + ":p[" + std::to_string(i % 7) + "]";
        file += i % 3 == 0 ? "\r\n" : "\n";
        if (i % 1000 == 0)
            file += "\n";
    }
    file += "route n Bq\nroute n Z:z\n";
    std::istringstream in(file);
    BSGI_FCL_PARSER parser(in);
    BSGI_FCL_LINES lines;
    std::string why;
    ASSERT_FALSE(parser.parse_stream(lines, &why));
    EXPECT_EQ(why, "FCL line " + std::to_string(good + good / 1000 + 1) +
                       ": m_colon_tokenizer.get_token(block_state, port_name_str)");
    ASSERT_EQ(lines.size(), static_cast<size_t>(good));
    for (int i = 0; i < good; i += 997)
        EXPECT_EQ(lines[i][0].get_full_name(), "B" + std::to_string(i) + ":p[" + std::to_string(i % 7) + "]");
}

// Freed lines leave their memory to the next parse: a parse into reused
// memory gives what the file holds, whatever the earlier file held, for
// streams and files alike; and (in the address sanitizer's builds) a record
// of freed lines reads as freed memory until a parse takes it again.
TEST(BsgiFclParser, FreedLinesAreReusedWholeAndPoisonedMeanwhile)
{
    // Files of several read blocks, the first with longer names and more
    // records a line, so a stale byte or record would show.
    kvtest::TEMP_DIR dir;
    std::string long_names;
    for (int i = 0; i < 40000; ++i)
        long_names += "route r" + std::to_string(i) + " a_rather_long_block_name_" + std::to_string(i) +
                      ":p[1] another_long_block_name:q\n";
    std::string short_names;
    std::string expected;
    for (int i = 0; i < 150000; ++i)
    {
        short_names += "route r b" + std::to_string(i) + ":p[" + std::to_string(i % 5) + "]\n";
        expected += (i == 0 ? "" : " / ") + std::string("b") + std::to_string(i) + ":p[" + std::to_string(i % 5) +
                    "] t-1 k1";
    }
    kvtest::write_file(dir.path() / "short.fcl", short_names);
    const auto parse_file = [&](const std::string &name) {
        FIO_INPUT_FILE input;
        EXPECT_TRUE(input.open((dir.path() / name).string(), BSGI_FCL_MAX_FILE_BYTES));
        BSGI_FCL_PARSER parser(input);
        BSGI_FCL_LINES lines;
        EXPECT_TRUE(parser.parse_stream(lines));
        return render(lines);
    };
    for (const bool as_file : {true, false})
    {
        SCOPED_TRACE(as_file ? "file" : "stream");
        [[maybe_unused]] const BSGI_FCL_NODE *freed = nullptr;
        {
            std::istringstream in(long_names);
            BSGI_FCL_PARSER parser(in);
            BSGI_FCL_LINES lines;
            ASSERT_TRUE(parser.parse_stream(lines));
            ASSERT_EQ(lines.size(), 40000u);
            freed = &lines[0][0];
        }
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_TRUE(__asan_address_is_poisoned(freed));
#endif
        EXPECT_EQ(as_file ? parse_file("short.fcl") : parse(short_names), expected);
    }
}

TEST(BsgiFclParser, StreamAgreesWithLineByLineRules)
{
    // Lines built at random from the format's pieces: a stream of them
    // gives what the tokenizer rules give for each line alone, and a line
    // those rules refuse stops the stream with the same check.
    static const char *const k_pieces[] = {
        "route", "tieoff",   "#",      "PIN", "A",  "bc", "\xE9", ":",   "::",  "{",          "}",
        "[",     "]",        "[3]",    "{dir=bi}", "dir=bi", "7",  "-3",   " ",   "  ",  "\t",         "x:p",
        "q[",    "A:p[1]",   "B:q{dir=bi}", "\r", "+12", "[0000000000042]", "C:p[9][8]{x}{y}", "D:p]{a}b}",
    };
    std::mt19937 random(71);
    std::string file;
    std::string expected;
    int refused_checked = 0;
    for (int i = 0; i < 20000; ++i)
    {
        std::string line = random() % 2 == 0 ? "route n " : (random() % 2 == 0 ? "tieoff 1 " : "");
        const size_t pieces = 1 + random() % 10;
        for (size_t p = 0; p < pieces; ++p)
            line += k_pieces[random() % std::size(k_pieces)];
        if (random() % 50 == 0)
            line += std::string(1, '\0') + "Z:z";
        // Lines with many endpoints, read across 64-byte steps.
        if (random() % 100 == 0)
            for (int e = 0; e < 40; ++e)
                line += " E" + std::to_string(e) + ":p[" + std::to_string(e) + "]";
        // A CR of its own at the end would be taken as a line end's.
        if (line.find_first_not_of(" \t") == std::string::npos || line.back() == '\r')
            continue;
        std::istringstream none;
        BSGI_FCL_PARSER parser(none);
        BSGI_FCL_NODE_LIST records;
        std::string why;
        if (parser.parse_line(line, records, &why))
        {
            file += line + (random() % 4 == 0 ? "\r\n" : "\n");
            if (!records.empty())
                expected += (expected.empty() ? "" : " / ") + render_line(records);
        }
        else if (refused_checked++ < 300)
        {
            std::string error;
            EXPECT_EQ(parse("route n A:p\n" + line + "\n", &error), "A:p t-1 k1") << line;
            EXPECT_EQ(error, "FCL line 2: " + why) << line;
        }
    }
    std::string error;
    EXPECT_EQ(parse(file, &error), expected);
    EXPECT_EQ(error, "");
}

TEST(BsgiFclParser, FilesGiveWhatOtherStreamsGive)
{
    // A file of the opener is read line by line into blocks of whole lines
    // (of about 2 MiB), a stream in blocks cut after their last line end:
    // an LF just before, on and after a block's end, a CR LF split by a
    // block's end, a line of two blocks, blank lines, a refused line. The
    // records, the refusal and its line number are those of the same bytes
    // from a string stream (the file's refusal after its quoted name), also
    // from a file stream set to a later place.
    std::string body;
    for (int i = 0; i < 2000; ++i)
        body += "route r" + std::to_string(i) + " A" + std::to_string(i) + ":p[" + std::to_string(i % 5) +
                "] PIN:q{dir=bi}" + (i % 7 == 0 ? "\r\n\n \t\n" : "\r\n");
    std::string long_line = "tieoff 1";
    for (int i = 0; i < 50000; ++i)
        long_line += " L" + std::to_string(i) + ":" + std::string(40, 'w');
    const size_t block = (size_t(2) << 20) - 4096;
    std::vector<std::string> files;
    for (const size_t lf_at : {block - 2, block - 1, block, 2 * block - 1})
        files.push_back("#" + std::string(lf_at - 1, 'x') + "\n" + body + "route n Bq\n" + body);
    files.push_back("route a b:" + std::string(block - 11, 'c') + "\r\n" + body + "route n Bq\n");
    files.push_back(body + long_line + "\r\n" + body + "route n Bq\n" + body);
    kvtest::TEMP_DIR dir;
    const std::filesystem::path path = dir.path() / "lines.fcl";
    for (const std::string &file : files)
    {
        kvtest::write_file(path, file);
        std::string expected_error;
        const std::string expected = parse(file, &expected_error);
        ASSERT_NE(expected_error, "");
        FIO_INPUT_FILE input;
        ASSERT_TRUE(input.open(path.string(), BSGI_FCL_MAX_FILE_BYTES));
        BSGI_FCL_PARSER parser(input);
        BSGI_FCL_LINES lines;
        std::string why;
        EXPECT_FALSE(parser.parse_stream(lines, &why));
        EXPECT_EQ(why, "\"" + path.string() + "\": " + expected_error);
        EXPECT_TRUE(render(lines) == expected) << "file " << file.size();

        std::string later_error;
        const std::string later = parse(file.substr(100), &later_error);
        std::ifstream in(path, std::ios::binary);
        in.seekg(100);
        BSGI_FCL_PARSER stream_parser(in);
        BSGI_FCL_LINES stream_lines;
        EXPECT_FALSE(stream_parser.parse_stream(stream_lines, &why));
        EXPECT_EQ(why, later_error);
        EXPECT_TRUE(render(stream_lines) == later) << "file " << file.size() << " from 100";
    }

    // Without a refusal the file is read to its end.
    kvtest::write_file(path, body + long_line);
    FIO_INPUT_FILE input;
    ASSERT_TRUE(input.open(path.string(), BSGI_FCL_MAX_FILE_BYTES));
    BSGI_FCL_PARSER parser(input);
    BSGI_FCL_LINES lines;
    ASSERT_TRUE(parser.parse_stream(lines));
    EXPECT_TRUE(render(lines) == parse(body + long_line));
}

TEST(BsgiFclParser, OverLongLinesStopTheReadWithinTheBound)
{
    // A line over the bound, whole or cut by the end, is refused with its
    // number once the bound is passed: a sparse file of 2 GiB without a line
    // end is refused after reading little more than the bound, neither read
    // whole nor kept. Streams and files alike; a file's refusal names it.
    kvtest::TEMP_DIR dir;
    const std::string good = "route n A:p\nroute n B:q\n";
    const std::string at_bound = "#" + std::string(BSGI_FCL_MAX_LINE - 1, 'x');
    const std::string too_long = "FCL line 3: line longer than 16777216 bytes";
    struct CASE
    {
        const char *what;
        std::string text;  // before the sparse tail
        uint64_t sparse;   // NUL bytes after the text, not written
        const char *records;
        std::string error; // "" when read whole
    };
    const CASE cases[] = {
        {"a line at the bound", good + at_bound + "\nroute n C:r\n", 0, "A:p t-1 k1 / B:q t-1 k1 / C:r t-1 k1", ""},
        {"one byte over (the CR of a CR LF)", good + at_bound + "\r\nroute n C:r\n", 0, "A:p t-1 k1 / B:q t-1 k1",
         too_long},
        {"one byte over at the end", good + at_bound + "x", 0, "A:p t-1 k1 / B:q t-1 k1", too_long},
        {"2 GiB of NUL bytes", good, uint64_t(2) << 30, "A:p t-1 k1 / B:q t-1 k1", too_long},
    };
    const std::string path = (dir.path() / "long.fcl").string();
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        kvtest::write_file(path, c.text);
        if (c.sparse != 0)
            std::filesystem::resize_file(path, c.text.size() + c.sparse);
        for (const bool as_file : {true, false})
        {
            FIO_INPUT_FILE input;
            ASSERT_TRUE(input.open(path, BSGI_FCL_MAX_FILE_BYTES));
            std::ifstream in(path, std::ios::binary);
            std::unique_ptr<BSGI_FCL_PARSER> parser =
                as_file ? std::make_unique<BSGI_FCL_PARSER>(input) : std::make_unique<BSGI_FCL_PARSER>(in);
            BSGI_FCL_LINES lines;
            std::string why;
            const kvtest::PROCESS_READS reads;
            const bool read = parser->parse_stream(lines, &why);
            const uint64_t bytes = reads.bytes();
            if (!c.error.empty())
            {
                // The lines before, the bound, and at most a read block or
                // two beyond it.
                EXPECT_LT(bytes, good.size() + BSGI_FCL_MAX_LINE + (uint64_t(4) << 20))
                    << (as_file ? "file" : "stream");
            }
            EXPECT_EQ(render(lines), c.records);
            const std::string expected =
                c.error.empty() ? "" : (as_file ? "\"" + path + "\": " : std::string()) + c.error;
            EXPECT_EQ(read ? "" : why, expected) << (as_file ? "file" : "stream");
        }
    }
}

// The scan's two forms find the same delimiters: every byte value at every
// place of a block, and blocks of mixed bytes.
TEST(BsgiFclMarks, FastFormAgreesWithThePlainRule)
{
    for (int value = 0; value < 256; ++value)
    {
        const char c = static_cast<char>(value);
        const bool mark = c == ' ' || c == '\t' || c == '\n' || c == '\0' || c == ':' || c == '{' || c == '}' ||
                          c == '[' || c == ']';
        for (int at = 0; at < 64; ++at)
        {
            char block[64];
            std::fill(std::begin(block), std::end(block), 'a');
            block[at] = c;
            const uint64_t expected = mark ? uint64_t(1) << at : 0;
            ASSERT_EQ(ktl_delimiter_marks_plain(block), expected) << "byte " << value << " at " << at;
            ASSERT_EQ(ktl_delimiter_marks(block), expected) << "byte " << value << " at " << at;
        }
    }
    std::mt19937 random(7);
    const std::string alphabet = " \t\n:{}[]\r;_aZ09\x80\xff";
    for (int round = 0; round < 2000; ++round)
    {
        char block[64];
        for (char &c : block)
            c = random() % 4 == 0 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        ASSERT_EQ(ktl_delimiter_marks(block), ktl_delimiter_marks_plain(block)) << "round " << round;
    }
}

TEST(BsgiFclNode, NamesAndEquality)
{
    const BSGI_FCL_NODE bare("B", "p", {0}, -1, BSGI_FCL_PORT_TYPE_NORMAL, false, false);
    const BSGI_FCL_NODE indexed("B", "p", {0}, -1, BSGI_FCL_PORT_TYPE_NORMAL, false, true);
    const BSGI_FCL_NODE two("B", "m", {4, 7}, -1, BSGI_FCL_PORT_TYPE_NORMAL, false, true);
    EXPECT_EQ(bare.get_full_name(), "B:p");
    EXPECT_EQ(bare.get_full_name_with_bus(), "B:p[0]");
    EXPECT_EQ(indexed.get_full_name(), "B:p[0]");
    EXPECT_EQ(two.get_port_name_with_bus(), "m[4][7]");
    EXPECT_TRUE(bare == indexed) << "the bus-index flag is not compared";
    BSGI_FCL_NODE other = bare;
    other.m_is_inout = true;
    EXPECT_FALSE(bare == other);
    other = bare;
    other.m_tie_off_value = 1;
    EXPECT_FALSE(bare == other);
    other = bare;
    other.set_bus_indices({0, 0});
    EXPECT_FALSE(bare == other);
    other = bare;
    other.m_port_type = BSGI_FCL_PORT_TYPE_PIN;
    EXPECT_FALSE(bare == other);

    // A record built from names keeps its own copy, and so do its copies.
    BSGI_FCL_NODE kept;
    {
        std::string block = "block_name_longer_than_a_short_string";
        const BSGI_FCL_NODE made(block, "port_" + block, {4, 7, 9}, 2, BSGI_FCL_PORT_TYPE_TIEOFF, true, true);
        block.assign(block.size(), 'x');
        kept = made;
    }
    EXPECT_EQ(kept.get_full_name(),
              "block_name_longer_than_a_short_string:port_block_name_longer_than_a_short_string[4][7]");
    EXPECT_EQ(kept.get_bus_indices(), (std::vector<int32_t>{4, 7, 9}));
    EXPECT_TRUE(kept == BSGI_FCL_NODE(kept));

    const BSGI_FCL_NODE empty("B", "p", {}, -1, BSGI_FCL_PORT_TYPE_NORMAL, false, false);
    try
    {
        (void)empty.get_full_name_with_bus();
        ADD_FAILURE() << "no exception";
    }
    catch (const std::out_of_range &e)
    {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    EXPECT_EQ(bsgi_fcl_atoi(" -12x"), -12);
    EXPECT_EQ(bsgi_fcl_atoi("99999999999"), 2147483647);
    EXPECT_EQ(bsgi_fcl_atoi("-99999999999"), -2147483647 - 1);
    EXPECT_EQ(bsgi_fcl_atoi("x"), 0);
}
