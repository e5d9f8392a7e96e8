// Port texts: the one reading of the import, its checked form, and the text
// forms and order of instance ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bsgi_dygr_proxy.h"
#include "kvtest.h"

namespace
{
struct PARSE_CASE
{
    std::string text;
    std::string name;
    std::vector<int> indices;
};

// Writes indices back in port form, {4, 7} as "[4][7]", so that a name and its indices compare as
// one string.
std::string indices_text(const std::vector<int> &indices)
{
    std::string text;
    for (int i : indices)
        text += "[" + std::to_string(i) + "]";
    return text;
}
} // namespace

TEST(BsgiPortText, NamesAndIndices)
{
    // A missing or empty index reads as 0, and one too large for an int stops at the nearest int
    // limit. The lower limit is written as a subtraction because 2147483648 does not fit an int. A
    // trailing "(n)" becomes "_n_" at the end of the name, ahead of the index.
    const PARSE_CASE cases[] = {
        {"q[12]", "q", {12}},
        {"m[4][7]", "m", {4, 7}},
        {"rst", "rst", {0}},
        {"x[5](n)", "x_n_", {5}},
        {"y(n)", "y_n_", {0}},
        {"", "", {0}},
        {"(n)", "_n_", {0}},
        {"]]]", "]]]", {0}},
        {"d[-3]", "d", {-3}},
        {"a[]", "a", {0}},
        {"a[7", "a", {7}},
        // The second index is read just after "][".
        {"a[1]x[2]", "a", {1, 0}},
        {"w[99999999999]", "w", {2147483647}},
        {"w[-99999999999]", "w", {-2147483647 - 1}},
    };
    for (const PARSE_CASE &c : cases)
    {
        // Fresh for each case, so a result left from the one before cannot hide a parse that sets
        // nothing.
        std::string name;
        std::vector<int> indices;
        bsgi_parse_port_name(c.text, name, indices);
        EXPECT_EQ(name + indices_text(indices), c.name + indices_text(c.indices)) << c.text;
    }
}

TEST(BsgiPortText, RefusedTextsAreInternalErrorsOrAnsweredByTheCheckedForm)
{
    // The first "(n)" must end the text. In "a(n)[1]" it starts at 1, but 7 - 3 is 4; in "(n)(n)"
    // it starts at 0, not 3. The bracket limit counts closing brackets, not indices, so "a[1]]]"
    // fails with three, though "]]]" without an opening bracket is accepted above.
    const struct
    {
        std::string text;
        std::string expression;
    } cases[] = {
        {"a(n)[1]", "negative_pin_start == tmp.size() - 3"},
        {"(n)(n)", "negative_pin_start == tmp.size() - 3"},
        {"a[1][2][3]", "no_of_closing_brackets <= 2"},
        {"a[1]]]", "no_of_closing_brackets <= 2"},
    };
    MSG_INTERNAL_ERROR_TRAP trap;
    for (const auto &c : cases)
    {
        std::string name;
        std::vector<int> indices;
        const MSG_INTERNAL_ERROR_EXCEPTION e =
            kvtest::internal_error_of([&] { bsgi_parse_port_name(c.text, name, indices); });
        EXPECT_EQ(e.expression, c.expression) << c.text;
        EXPECT_EQ(e.module, "BSGI");
        std::string why;
        // The checked form must refuse the same texts by returning false with a reason, without
        // raising the error.
        EXPECT_FALSE(bsgi_try_parse_port_name(c.text, name, indices, &why)) << c.text;
        EXPECT_FALSE(why.empty());
    }
    std::string name;
    std::vector<int> indices;
    // The reason argument may be left out.
    EXPECT_TRUE(bsgi_try_parse_port_name("m[4][7]", name, indices));
    EXPECT_EQ(name + indices_text(indices), "m[4][7]");
}

TEST(BsgiInstancePort, TextFormsAndOrder)
{
    const BSGI_ICD_INSTANCE_PORT bus("B7:m[4][7]");
    EXPECT_EQ(bus.m_block_name, "B7");
    EXPECT_EQ(bus.get_port_name_with_index(), "m[4][7]");
    EXPECT_EQ(bus.get_full_name(), "B7:m[4][7]");
    EXPECT_EQ(BSGI_ICD_INSTANCE_PORT("B:dataout[3]").get_full_name(), "B:dataout[3]");
    // The full name is not the input text: a default index is written out, and below the "(n)"
    // mark moves ahead of the index.
    EXPECT_EQ(BSGI_ICD_INSTANCE_PORT("B:clk").get_full_name(), "B:clk[0]");
    EXPECT_EQ(BSGI_ICD_INSTANCE_PORT("B:d[2](n)").get_full_name(), "B:d_n_[2]");
    // Only the first colon splits.
    EXPECT_EQ(BSGI_ICD_INSTANCE_PORT("B::x").get_port_name_with_index(), ":x[0]");

    // Indices first (a prefix first), then port name, then block.
    std::vector<std::string> texts = {"A:z[3]", "B:a[2][9]", "A:a[2][9]", "A:b[2]", "C:a[0][5]", "A:a[1]"};
    std::vector<BSGI_ICD_INSTANCE_PORT> ports;
    for (const std::string &t : texts)
        ports.emplace_back(t);
    std::sort(ports.begin(), ports.end());
    std::vector<std::string> sorted;
    for (const BSGI_ICD_INSTANCE_PORT &p : ports)
        sorted.push_back(p.get_full_name());
    // By indices: {0,5}, {1}, {2}, {2,9}, {3}. So b[2] precedes a[2][9] despite its name, and the
    // two a[2][9] ports tie until the block decides, A before B.
    EXPECT_EQ(sorted, (std::vector<std::string>{"C:a[0][5]", "A:a[1]", "A:b[2]", "A:a[2][9]", "B:a[2][9]", "A:z[3]"}));
    // Equal ports must not be less than each other, or std::sort and ordered sets would misbehave.
    EXPECT_FALSE(BSGI_ICD_INSTANCE_PORT("A:a[1]") < BSGI_ICD_INSTANCE_PORT("A:a[1]"));

    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(BSGI_ICD_INSTANCE_PORT("no colon"), "colon_pos != std::string::npos");
}

TEST(BsgiBlockInstance, NullInstanceAndOrder)
{
    const BSGI_ICD_BLOCK_INSTANCE null_instance;
    EXPECT_TRUE(null_instance.is_null());
    EXPECT_EQ(null_instance.get_uid(), "(NULL)");
    EXPECT_FALSE(BSGI_ICD_BLOCK_INSTANCE(std::string("lab")).is_null());
    EXPECT_TRUE(BSGI_ICD_BLOCK_INSTANCE(std::string("ab")) < BSGI_ICD_BLOCK_INSTANCE(std::string("abc")));
    // Order is by character code, not alphabetical: 'B' is 66 and 'a' is 97.
    EXPECT_TRUE(BSGI_ICD_BLOCK_INSTANCE(std::string("B")) < BSGI_ICD_BLOCK_INSTANCE(std::string("a")));
    BSGI_ICD_BLOCK_INSTANCE copy;
    copy = BSGI_ICD_BLOCK_INSTANCE(std::string("x"));
    // Two instances made separately from one uid are equal, and assignment has replaced the null
    // state.
    EXPECT_EQ(copy, BSGI_ICD_BLOCK_INSTANCE(std::string("x")));
}
