/*
 * Checks the constraint store and its archive text against each other. Small stores are built by
 * hand or by sample_store, written with to_text, read with from_text and compared, and broken text
 * must give null. Stores holding serialised clocks are compared by their archive text, because
 * such an entry holds a pointer to its own store's clock and so differs between equal stores.
 * from_text hands over a raw pointer, so each result goes straight into a unique_ptr.
 */
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "kvtest.h"
#include "nodeclocks/nodeclocks.h"

TEST(NodeClocks, ClocksAreKeptByNameAndRoundTripAsText)
{
    CDB_CONSTRAINTS_DB db;
    EXPECT_TRUE(db.add_clock("sys", 10.0, "clk_in"));
    // One third has no finite decimal or binary form, so the equality check below also demands
    // that the archive keep enough digits to restore the exact double.
    EXPECT_TRUE(db.add_clock("fast", 1.0 / 3.0));
    EXPECT_TRUE(db.add_clock("sys", 8.0, "clk_in")); // replaces
    // The last value is infinity, which passes the test for a positive period and is refused only
    // by the upper limit, the largest finite double.
    for (double bad : {0.0, -1.0, 1.0 / 0.0})
        EXPECT_FALSE(db.add_clock("x", bad));
    EXPECT_FALSE(db.add_clock("", 1.0));
    EXPECT_FALSE(db.add_clock("a b", 1.0));
    EXPECT_FALSE(db.add_clock("c", 1.0, "p{q}"));
    ASSERT_EQ(db.get_clocks().size(), 2u);
    // "fast" was added second but comes first, because get_clocks sorts by name.
    EXPECT_EQ(db.get_clocks()[0].name, "fast");
    EXPECT_EQ(db.find_clock("sys")->period_ns, 8.0);

    std::unique_ptr<CDB_CONSTRAINTS_DB> back(CDB_CONSTRAINTS_DB::from_text(db.to_text()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, db);

    std::ostringstream sdc;
    db.write_sdc(sdc);
    // The SDC text rounds periods to three decimals and leaves out the port part for a clock
    // without a target.
    EXPECT_EQ(sdc.str(), "create_clock -name {fast} -period 0.333\n"
                         "create_clock -name {sys} -period 8.000 [get_ports {clk_in}]\n");
}

TEST(NodeClocks, MalformedTextIsRefused)
{
    // The cases are: no text, no count, fewer clocks than counted, a period that is not a number,
    // an extra word, a negative period, a name used twice, and text after the last counted clock.
    for (const char *text : {"", "clocks", "clocks 2\na 1 -\n", "clocks 1\na x -\n", "clocks 1\na 1 - extra\n",
                             "clocks 1\na -1 -\n", "clocks 2\na 1 -\na 2 -\n", "clocks 0\ntrailing\n"})
        EXPECT_EQ(std::unique_ptr<CDB_CONSTRAINTS_DB>(CDB_CONSTRAINTS_DB::from_text(text)), nullptr) << text;
}

namespace
{
KSYM design_symbol(const std::string &name)
{
    return KSYM::use(KSYM::use_namespace("DESIGN"), name);
}

// A store with a clock, a constraint with every kind of value and serialised
// object, and one without text, number or options.
CDB_CONSTRAINTS_DB sample_store()
{
    CDB_CONSTRAINTS_DB db;
    db.add_clock("sys", 10.0, "clk_in");
    db.add_clock("b", 2.0);
    // The text holds a line end, so a reader that simply split the archive into lines would break
    // on it.
    const int32_t id = db.add_constraint(KSYM::use("set_false_path"), std::string("text with\nline end"), -7);
    db.set_value_option(id, "-s", CDB_CONSTRAINT_VALUE(std::string("a b")));
    db.set_value_option(id, "-i", CDB_CONSTRAINT_VALUE(-3));
    db.set_value_option(id, "-f", CDB_CONSTRAINT_VALUE(0.1f));
    db.set_value_option(id, "-b", CDB_CONSTRAINT_VALUE(false));
    db.set_value_option(id, "-none", std::nullopt);
    // The clock entry is a pointer into this store's own clocks. If returning the store copies it,
    // the copy assignment points the entry at the copy's clock. The id 0xffffffff is the largest a
    // node can have.
    db.add_serialized_option(id, "-from",
                             {CDB_CONSTRAINT_SOBJ::NODE{design_symbol("root_partition"), 3},
                              CDB_CONSTRAINT_SOBJ::IPORT{design_symbol("part a"), 4, 1},
                              CDB_CONSTRAINT_SOBJ::OPORT{design_symbol("part a"), 0xffffffffu, 2},
                              db.find_clock("sys")});
    // An option with an empty set must survive the archive as an option, not vanish.
    db.add_serialized_option(id, "-through", {});
    // A null command symbol also has to be written and read back; this entry gets id 1.
    db.add_constraint(KSYM());
    return db;
}
} // namespace

TEST(NodeClocks, ConstraintStoreKeepsTargetOptionsAndTheirIndex)
{
    CDB_CONSTRAINTS_DB db;
    db.add_clock("sys", 1.0);
    const CDB_CONSTRAINTS_CLK *clk = db.find_clock("sys");
    const int32_t id = db.add_constraint(KSYM::use("c"));
    db.set_value_option(id, "-v", CDB_CONSTRAINT_VALUE(1));
    EXPECT_EQ(db.add_target_option(id, "-t"), 0u);
    EXPECT_EQ(db.add_target_option(id, "-t"), 1u); // names are not checked against target options
    // The target goes to option 1, the second "-t", so the index must hold the pair of constraint
    // id and option position, not just the id.
    db.add_target(id, 1, clk);
    EXPECT_EQ(db.get_target_index().at(clk).count({id, 1}), 1u);
    // The clash is with the value option "-v" set above; the error is caught here as an exception
    // instead of ending the process.
    EXPECT_EQ(kvtest::internal_error_of([&] { db.add_target_option(id, "-v"); }).expression,
              "Key (-v) already exist in value options.");
    try
    {
        db.get_constraint(id + 1);
        ADD_FAILURE();
    }
    catch (const std::out_of_range &e)
    {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }

    // A copy's targets name the copy's own clock; replacing a clock keeps the object.
    CDB_CONSTRAINTS_DB copy = db;
    const CDB_CONSTRAINTS_CLK *copied = copy.find_clock("sys");
    ASSERT_NE(copied, clk);
    EXPECT_EQ(copy.get_constraint(id).target_options[1].second, CDB_CONSTRAINTS_DB::TARGET_SET{copied});
    EXPECT_EQ(copy.get_target_index().count(copied), 1u);
    copy.add_clock("sys", 5.0);
    EXPECT_EQ(copy.find_clock("sys"), copied);

    copy.clear_targets();
    EXPECT_TRUE(copy.get_constraint(id).target_options.empty());
    EXPECT_TRUE(copy.get_target_index().empty());
}

TEST(NodeClocks, ArchiveKeepsConstraintsAndSymbolsByName)
{
    const CDB_CONSTRAINTS_DB db = sample_store();
    const std::string text = db.to_text();
    // A pointer printed as an address would show up as "0x".
    EXPECT_EQ(text.find("0x"), std::string::npos);
    std::unique_ptr<CDB_CONSTRAINTS_DB> back(CDB_CONSTRAINTS_DB::from_text(text));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->to_text(), text);
    const auto &entry = back->get_constraint(0);
    EXPECT_EQ(entry.command, KSYM::use("set_false_path"));
    EXPECT_EQ(entry.text, std::string("text with\nline end"));
    EXPECT_EQ(entry.number, -7);
    // Value options hold no pointers, so they can be compared directly across the two stores.
    EXPECT_EQ(entry.value_options, db.get_constraint(0).value_options);
    ASSERT_EQ(entry.serialization_data.size(), 2u);
    // The clock comes back as the loaded store's own clock.
    EXPECT_EQ(entry.serialization_data[0].second.count(back->find_clock("sys")), 1u);
    EXPECT_EQ(entry.serialization_data[0].second.count(
                  CDB_CONSTRAINT_SOBJ::OPORT{design_symbol("part a"), 0xffffffffu, 2}),
              1u);
    EXPECT_TRUE(back->get_constraint(1).command.is_null());
    EXPECT_EQ(back->get_constraint_list(), (std::vector<int32_t>{0, 1}));
    // Reading ids 0 and 1 moved the next id to 2, so a loaded store goes on numbering without a
    // clash.
    EXPECT_EQ(back->add_constraint(KSYM::use("next")), 2);

    // The last possible id read back: a new constraint takes a free id.
    std::unique_ptr<CDB_CONSTRAINTS_DB> high(CDB_CONSTRAINTS_DB::from_text(
        "clocks 0\nconstraints 2\nconstraint 2147483647 0 0 0\nvalues 0\nserialized 0\n"
        "constraint 0 0 0 0\nvalues 0\nserialized 0\nend\n"));
    ASSERT_NE(high, nullptr);
    // After 2147483647 the search wraps to 0, finds it taken as well, and settles on 1.
    EXPECT_EQ(high->add_constraint(KSYM()), 1);
    CDB_CONSTRAINTS_DB top_only;
    top_only.put_constraint(INT32_MAX, {});
    EXPECT_EQ(top_only.add_constraint(KSYM()), 0);
}

TEST(NodeClocks, TruncatedOrDamagedArchiveIsRefused)
{
    const std::string text = sample_store().to_text();
    // Every proper prefix that is not a whole clocks-only archive (with or
    // without its last line end) is refused.
    const size_t clocks_end = text.find("constraints");
    // The loop ends before the text that lacks only its final line end, so that case is left
    // unchecked.
    for (size_t n = 0; n < text.size() - 1; ++n)
    {
        std::unique_ptr<CDB_CONSTRAINTS_DB> db(CDB_CONSTRAINTS_DB::from_text(text.substr(0, n)));
        if (n == clocks_end || n == clocks_end - 1)
            EXPECT_NE(db, nullptr);
        else
            EXPECT_EQ(db, nullptr) << n;
    }
    // This intact archive has the same shape as the damaged ones below, so their refusal comes
    // from the damage and not from the layout.
    EXPECT_NE(std::unique_ptr<CDB_CONSTRAINTS_DB>(CDB_CONSTRAINTS_DB::from_text(
                  "clocks 0\nconstraints 1\nconstraint 0 0 0 0\nvalues 0\nserialized 0\nend\n")),
              nullptr);
    // The damages are: clock index 5 in a store without clocks, a node id of 4294967296 (one more
    // than 32 bits hold), a name length far beyond the text, constraint id 0 used twice, an
    // unknown value kind, and a missing end line.
    for (const char *damage : {"constraints 1\nconstraint 0 0 0 0\nvalues 0\nserialized 1\n1:x 1 C 5\nend\n",
                               "constraints 1\nconstraint 0 0 0 0\nvalues 0\nserialized 1\n1:x 1 N 1 6:DESIGN 1:a 4294967296\nend\n",
                               "constraints 1\nconstraint 0 0 0 0\nvalues 0\nserialized 1\n99999999999:x 0\nend\n",
                               "constraints 2\nconstraint 0 0 0 0\nvalues 0\nserialized 0\nconstraint 0 0 0 0\nvalues 0\nserialized 0\nend\n",
                               "constraints 1\nconstraint 0 0 0 0\nvalues 1\n1:v q 3\nserialized 0\nend\n",
                               "constraints 1\nconstraint 0 0 0 0\nvalues 0\nserialized 0\n"})
    {
        std::unique_ptr<CDB_CONSTRAINTS_DB> db(CDB_CONSTRAINTS_DB::from_text(std::string("clocks 0\n") + damage));
        EXPECT_EQ(db, nullptr) << damage;
    }
}

// Damaged archives of every kind: the reader answers null or a store whose
// own archive reads back to the same store; it never reads past the text.
TEST(NodeClocks, RandomlyDamagedArchivesAreRefusedOrReadWhole)
{
    const std::string text = sample_store().to_text();
    // The fixed seed makes every run damage the same places, so a failure can be repeated. The low
    // eight bits are dropped because they repeat after short cycles in this kind of generator.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // Mostly characters the format itself uses, so that many edits give text that is still nearly
    // well formed and get deep into the reader.
    const char alphabet[] = "0123456789 \n:-CNIOend";
    for (int round = 0; round < 3000; ++round)
    {
        std::string damaged = text;
        for (int edits = 1 + static_cast<int>(next() % 3); edits > 0; --edits)
        {
            const size_t at = next() % damaged.size();
            switch (next() % 3)
            {
            case 0:
                damaged[at] = alphabet[next() % (sizeof alphabet - 1)];
                break;
            case 1:
                damaged.erase(at, 1 + next() % 4);
                break;
            default:
                damaged.insert(at, 1, alphabet[next() % (sizeof alphabet - 1)]);
                break;
            }
            // An empty string would make the next edit take a remainder by zero.
            if (damaged.empty())
                damaged = "x";
        }
        std::unique_ptr<CDB_CONSTRAINTS_DB> db(CDB_CONSTRAINTS_DB::from_text(damaged));
        if (db)
        {
            std::unique_ptr<CDB_CONSTRAINTS_DB> again(CDB_CONSTRAINTS_DB::from_text(db->to_text()));
            ASSERT_NE(again, nullptr) << damaged;
            // Texts are compared, not stores, since serialised clocks point into different stores.
            EXPECT_EQ(again->to_text(), db->to_text()) << damaged;
        }
    }
}
