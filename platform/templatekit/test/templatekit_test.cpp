/*
 * Exercises the gzip streams, regular expressions, tokenizers, MD5 digests, prime table sizes and
 * the index forest. The round trip through gzip is checked against the system's gzip tool in both
 * directions, so an error shared by writer and reader can't cancel itself out. The text and digest
 * tests compare fixed inputs with exact answers. The forest test builds one tree, deletes parts of
 * it and compares two ways of listing what is left.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "kvtest.h"
#include "templatekit/kgl_index_forest.h"
#include "templatekit/templatekit.h"

TEST(Templatekit, GzipFileWrittenAndReadBack)
{
    kvtest::TEMP_DIR tmp;
    std::string file = tmp.str() + "/khd_debug.dump.txt.gz";
    std::string text;
    for (int i = 0; i < 5000; ++i)
    {
        text += "line " + std::to_string(i) + "\n";
    }
    {
        // The stream lives in its own block, so it is closed and destroyed before the file is read
        // back.
        KTL_ZOFSTREAM out;
        EXPECT_FALSE(out.is_open());
        ASSERT_TRUE(out.open(file, KTL_ZMODE_OUTPUT, true, nullptr, 16, -1, true));
        out << text;
        EXPECT_TRUE(out.close());
    }
    // A real gzip file: magic bytes and the gzip tool agree.
    std::string raw = kvtest::read_file(file);
    // Stops the test here if the file is too short, as the next two checks index its first bytes.
    ASSERT_GE(raw.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(raw[1]), 0x8b);
    // The repetitive lines must shrink, which shows that the data was compressed and not just
    // wrapped.
    EXPECT_LT(raw.size(), text.size());
    std::string cmd = "gzip -dc '" + file + "' > '" + tmp.str() + "/plain.txt'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(kvtest::read_file(tmp.path() / "plain.txt"), text);

    KTL_ZIFSTREAM in(file);
    ASSERT_TRUE(in.is_open());
    std::stringstream back;
    back << in.rdbuf();
    EXPECT_EQ(back.str(), text);

    // A file gzip wrote reads back too.
    cmd = "printf 'from gzip\\n' | gzip -c > '" + tmp.str() + "/ext.gz'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    KTL_ZIFSTREAM ext(tmp.str() + "/ext.gz");
    std::string line;
    ASSERT_TRUE(std::getline(ext, line));
    EXPECT_EQ(line, "from gzip");
}

// Opened with binary false the stream writes plain text, replacing what
// was there.
TEST(Templatekit, TextModeWritesPlainBytes)
{
    kvtest::TEMP_DIR tmp;
    const std::string file = tmp.str() + "/map.txt";
    // The old content is 25 bytes and the new one 19, so a missing truncation would leave a
    // visible tail.
    kvtest::write_file(file, "an older and longer file\n");
    {
        KTL_ZOFSTREAM out;
        ASSERT_TRUE(out.open(file, KTL_ZMODE_OUTPUT | KTL_ZMODE_TRUNCATE, false, nullptr, 16, -1, false));
        out << "#\nN , | , a , __N1\n";
        EXPECT_TRUE(out.close());
    }
    EXPECT_EQ(kvtest::read_file(file), "#\nN , | , a , __N1\n");
}

TEST(Templatekit, GzipOpenFailures)
{
    // A failed open in the constructor doesn't throw: it shows in is_open() and fail(), and later
    // output is dropped. An output stream also refuses to open in input mode.
    KTL_ZOFSTREAM out("/nonexistent-folder/x.gz");
    EXPECT_FALSE(out.is_open());
    EXPECT_TRUE(out.fail());
    out << "ignored";
    KTL_ZOFSTREAM wrong_mode;
    EXPECT_FALSE(wrong_mode.open("/tmp/never.gz", KTL_ZMODE_INPUT));
    KTL_ZIFSTREAM in("/nonexistent-folder/x.gz");
    EXPECT_FALSE(in.is_open());
    EXPECT_TRUE(in.fail());
}

TEST(Templatekit, RegexpAndTokenizer)
{
    // An exact match must cover the whole text, so "12.5x" fails although "12.5" is in it, while
    // match_exists() is content with the "12" inside "x12".
    KTL_REGEXP number("-?[0-9]+\\.?[0-9]*", true);
    ASSERT_TRUE(number.is_valid());
    EXPECT_TRUE(number.exact_match_exists("-12.5"));
    EXPECT_FALSE(number.exact_match_exists("12.5x"));
    EXPECT_TRUE(number.match_exists("x12"));
    KTL_REGEXP entry("^elapsed_time_entry:(.+)");
    // The whole match comes first, then the groups; no match gives an empty list.
    EXPECT_EQ(entry.match("elapsed_time_entry:00:01:02"),
              (std::vector<std::string>{"elapsed_time_entry:00:01:02", "00:01:02"}));
    EXPECT_TRUE(entry.match("other").empty());
    KTL_REGEXP icase("abc", false);
    EXPECT_TRUE(icase.exact_match_exists("AbC"));
    // The run "bb" is one match, so it becomes a single underscore.
    EXPECT_EQ(KTL_REGEXP("b+").replace_all("abba", "_"), "a_a");
    // A pattern that doesn't compile leaves an object that can still be asked: it reports an error
    // text and matches nothing, not even its own characters.
    KTL_REGEXP bad("([");
    EXPECT_FALSE(bad.is_valid());
    EXPECT_FALSE(bad.error().empty());
    EXPECT_FALSE(bad.match_exists("(["));

    // By default blanks and tabs separate, and runs of them or those at the ends make no tokens.
    // With the last argument true, as for fields, the gap between two commas counts as an empty
    // token.
    KTL_TOKENIZER words("  a b\tc  ");
    EXPECT_EQ(words.tokenize(), 3u);
    EXPECT_EQ(words.tokens(), (std::vector<std::string>{"a", "b", "c"}));
    KTL_TOKENIZER fields("a,,b", ",", true);
    EXPECT_EQ(fields.tokenize(), 3u);
    EXPECT_EQ(fields[1], "");
}

TEST(Templatekit, ReusableTokenizerRules)
{
    struct CASE
    {
        KTL_TOKENIZER tokenizer;
        const char *text;
        std::vector<std::string> tokens;
    };
    // The cases pair up the rules: empty tokens kept or dropped, blanks trimmed or left, quoted
    // separators and escaped ones. With empty tokens kept, an empty text is one empty token, not
    // none. Quote marks and the escape character don't reach the token, so (a,b) gives "a,b" and
    // c\,d gives "c,d".
    const CASE cases[] = {
        {KTL_TOKENIZER(";", true, "", "", "", false), "a;;b; c", {"a", "", "b", " c"}},
        {KTL_TOKENIZER(";", true, "", "", "", false), "", {""}},
        {KTL_TOKENIZER(";", false, "", "", "", false), ";a;;", {"a"}},
        {KTL_TOKENIZER(",", false, "\"", "\"", "", true), " x , \"y,z\" ", {"x", "y,z"}},
        {KTL_TOKENIZER(",", false, "(", ")", "\\", false), "(a,b),c\\,d", {"a,b", "c,d"}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.text);
        // The old element must be gone afterwards: tokenize() replaces what the vector held and
        // doesn't append to it.
        std::vector<std::string> tokens{"stale"};
        EXPECT_EQ(c.tokenizer.tokenize(c.text, tokens), c.tokens.size());
        EXPECT_EQ(tokens, c.tokens);
    }
}

TEST(Templatekit, Md5AndHashSizing)
{
    EXPECT_EQ(ktl_md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(ktl_md5_hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
    // 1,000 bytes span several of MD5's 64-byte blocks, with a partial one at the end.
    std::string long_text(1000, 'a');
    EXPECT_EQ(ktl_md5_hex(long_text), "cabe45dcc9ae5b66ba86600cca6b8ba8");
    kvtest::TEMP_DIR tmp;
    kvtest::write_file(tmp.path() / "f.txt", long_text);
    EXPECT_EQ(ktl_md5_file_hex(tmp.str() + "/f.txt", 4096), "cabe45dcc9ae5b66ba86600cca6b8ba8");
    // An empty result means no digest; it can't be confused with an empty text, whose digest has
    // 32 digits as above.
    EXPECT_EQ(ktl_md5_file_hex(tmp.str() + "/missing", 4096), "");
    // Only regular files are read: a folder, a pipe with no writer (which
    // would block a plain open) and a device give the empty digest.
    EXPECT_EQ(ktl_md5_file_hex(tmp.str(), 4096), "");
    const std::string fifo = tmp.str() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ktl_md5_file_hex(fifo, 4096), "");
    EXPECT_EQ(ktl_md5_file_hex("/dev/zero", 4096), "");
    // A file over the bound is not summed; one of exactly the bound is.
    EXPECT_EQ(ktl_md5_file_hex(tmp.str() + "/f.txt", 999), "");
    EXPECT_EQ(ktl_md5_file_hex(tmp.str() + "/f.txt", 1000), "cabe45dcc9ae5b66ba86600cca6b8ba8");

    // The search starts at the number itself, so the prime 97 answers 97, and 0 gives the smallest
    // prime.
    EXPECT_EQ(ktl_hash_lite_get_next_prime(60), 61u);
    EXPECT_EQ(ktl_hash_lite_get_next_prime(0), 2u);
    EXPECT_EQ(ktl_hash_get_next_prime(97), 97u);
    EXPECT_EQ(ktl_hash_50_percent_increase_size(61), 97u); // 91 -> 97
    // 100 grows to 150, and the next prime is 151.
    EXPECT_EQ(ktl_hash_lite_50_percent_increase_size(100), 151u);
}

// The walk along the sibling links visits what preorder() lists, in its
// order, with each node's depth below the start, and passes over the
// subtree of a node the visitor declines.
TEST(Templatekit, IndexForestWalkFollowsSiblingsLikePreorder)
{
    KGL::INDEX_FOREST<int, int> forest;
    const int r = forest.add_root(0);
    const int other_root = forest.add_root(100);
    // Expected depths by node index, with roots at 0. The resizing in add() relies on nodes being
    // numbered one after another as they are added; a smaller index would cut off entries.
    std::vector<int> depth_of(1, 0);
    const auto add = [&](int parent, int value) {
        const int n = forest.add_child(parent, value);
        depth_of.resize(static_cast<size_t>(n) + 1);
        depth_of[static_cast<size_t>(n)] = depth_of[static_cast<size_t>(parent)] + 1;
        return n;
    };
    depth_of.resize(2, 0);
    const int a = add(r, 1);
    const int gone = add(r, 2); // deleted: it and its subtree are passed
    add(gone, 3);
    const int b = add(r, 4);
    add(a, 5);
    const int a2 = add(a, 6);
    add(a2, 7);
    add(a2, 8);
    const int nine = add(b, 9);
    const int gone_leaf = add(b, 10);
    const int eleven = add(b, 11);
    add(other_root, 101);
    forest.mark_deleted(gone);
    forest.mark_deleted(gone_leaf);

    std::vector<int> path;
    for (int from : {r, a, b, gone, other_root})
    {
        std::vector<int> seen;
        // Depth is counted from the start node: from a, node a2 is at 1 although it lies 2 below
        // the root. The same path vector goes to each walk, so a walk must not depend on what the
        // one before left in it.
        forest.visit_preorder(
            from,
            [&](int n, size_t depth) {
                EXPECT_EQ(depth, static_cast<size_t>(depth_of[static_cast<size_t>(n)] - depth_of[static_cast<size_t>(from)]));
                seen.push_back(n);
                return true;
            },
            path);
        EXPECT_EQ(seen, forest.preorder(from)) << "from " << from;
    }

    // Declining a2 passes over 7 and 8 but goes on with a2's siblings.
    std::vector<int> values;
    forest.visit_preorder(
        r,
        [&](int n) {
            // The value is recorded before the visitor declines, so 6 itself is listed and only
            // its children are missing.
            values.push_back(forest.value(n));
            return n != a2;
        },
        path);
    EXPECT_EQ(values, (std::vector<int>{0, 1, 5, 6, 4, 9, 11}));

    // A node marked twice counts once; nodes added after a mark are live,
    // and appending still finds the last child.
    forest.mark_deleted(gone);
    // Only the two marked nodes count; the child below gone, with value 3, doesn't add to the
    // number.
    EXPECT_EQ(forest.deleted_count(), 2);
    const int late = forest.add_child(b, 12);
    EXPECT_TRUE(forest.is_live(late));
    EXPECT_FALSE(forest.is_live(gone_leaf));
    EXPECT_EQ(forest.children(b), (std::vector<int>{nine, eleven, late}));
    // Clearing drops the marks along with the nodes, so a root added afterwards starts live.
    forest.clear();
    EXPECT_EQ(forest.deleted_count(), 0);
    EXPECT_TRUE(forest.is_live(forest.add_root(1)));
}
