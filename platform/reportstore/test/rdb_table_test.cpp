#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <oneapi/tbb/task_arena.h>

#include <sys/mman.h>
#include <unistd.h>

#include "instancetree/instancetree.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "reportstore/rdb_report_gen.h"
#include "reportstore/rdb_pool_tail.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/rdb_table.h"
#include "reportstore/rdb_text_rows.h"

namespace
{
int s_deleted = 0;

class COUNTED_TABLE : public RDB_TABLE_OBJECT
{
public:
    using RDB_TABLE_OBJECT::RDB_TABLE_OBJECT;
    ~COUNTED_TABLE() override { ++s_deleted; }
};

// The same values as a row of cells, each cell an object of its own: the
// form every row had before rows were packed.
RDB_TABLE_ROW *cells_row(const std::vector<RDB_CELL_VALUE> &values)
{
    auto *row = new RDB_TABLE_ROW;
    for (const RDB_CELL_VALUE &value : values)
    {
        if (value.is_int())
            row->push_back(new RDB_TABLE_INT_ELEMENT(value.get_int()));
        else
            row->push_back(new RDB_TABLE_STRING_ELEMENT(value.get_text()));
    }
    return row;
}
} // namespace

TEST(RdbTable, FoldersOwnTheirObjectsAndHandThemOver)
{
    s_deleted = 0;
    {
        RDB_FOLDER_OBJECT root("Fitter");
        RDB_FOLDER_OBJECT *section = rdb_get_folder_by_name(&root, "Resource Section", true);
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(rdb_get_folder_by_name(&root, "Resource Section", false), section);
        EXPECT_EQ(rdb_get_folder_by_name(&root, "Missing", false), nullptr);
        EXPECT_EQ(rdb_get_folder_by_name(nullptr, "Resource Section", true), nullptr);

        auto *a = new COUNTED_TABLE("A");
        auto *b = new COUNTED_TABLE("B");
        EXPECT_TRUE(section->add_object_to_list(a));
        EXPECT_TRUE(section->add_object_to_list_top(b));
        EXPECT_FALSE(root.add_object_to_list(a)) << "an object lives in one folder";
        RDB_FOLDER_OBJECT *inner = rdb_get_folder_by_name(section, "Inner", true);
        auto *loose = new RDB_FOLDER_OBJECT("Loose");
        EXPECT_TRUE(loose->add_object_to_list(new RDB_FOLDER_OBJECT("Child")));
        EXPECT_FALSE(static_cast<RDB_FOLDER_OBJECT *>(loose->find_object("Child"))->add_object_to_list(loose))
            << "a folder cannot hold the folder that holds it";
        EXPECT_FALSE(inner->add_object_to_list(inner));
        EXPECT_TRUE(section->remove_object_from_list(inner));
        delete loose;
        EXPECT_EQ(section->get_objects(), (std::vector<RDB_OBJECT *>{b, a}));
        EXPECT_EQ(a->get_path(), "Fitter/Resource Section/A");
        EXPECT_EQ(root.find_object_by_path("Resource Section/A"), a);
        EXPECT_EQ(root.find_object_by_path("Resource Section/A/x"), nullptr);
        EXPECT_EQ(root.find_object_by_path("Resource Section/C"), nullptr);
        EXPECT_EQ(rdb_get_folder_by_name(section, "A", true), nullptr) << "a table is no folder";

        RDB_TABLE_OBJECT same_name("A");
        EXPECT_TRUE(rdb_object_exists_in_folder(section, &same_name));
        EXPECT_FALSE(rdb_object_exists_in_folder(&root, &same_name));

        EXPECT_TRUE(section->remove_object_from_list(b));
        EXPECT_EQ(s_deleted, 1);
        EXPECT_TRUE(rdb_remove_object_from_list_without_delete(section, a));
        EXPECT_FALSE(rdb_remove_object_from_list_without_delete(section, a));
        EXPECT_EQ(s_deleted, 1);
        EXPECT_EQ(a->get_parent(), nullptr);
        EXPECT_TRUE(root.add_object_to_list(a));
    }
    EXPECT_EQ(s_deleted, 2) << "the folder deleted the table handed back to it";
}

TEST(RdbTable, RowsElementsAndColours)
{
    auto tree = kvfixtures::build_instance_tree("top|b|x\n");
    std::unique_ptr<RDB_TABLE_OBJECT> table(rdb_create_table("Usage"));
    EXPECT_EQ(table->get_type(), RDB_OBJECT_TYPE_TABLE);
    table->add_row(rdb_create_row({"Name", "Value"}));
    RDB_TABLE_ROW *row = rdb_create_empty_row();
    row->push_back(new RDB_TABLE_INT_ELEMENT(-42));
    row->push_back(rdb_create_table_element_from_iname(&tree.instance("top|b|x")));
    row->back()->set_foreground(RDB_COLOR_RED);
    row->back()->set_background(RDB_COLOR_YELLOW);
    table->add_row(row);
    table->add_row(nullptr);
    EXPECT_EQ(table->get_number_of_rows(), 2);
    EXPECT_EQ(table->get_row(1)->at(0)->get_string(), "-42");
    EXPECT_EQ(table->get_row(1)->at(1)->get_string(), "top|b|x");
    EXPECT_EQ(table->get_row(1)->at(1)->get_foreground(), RDB_COLOR_RED);
    EXPECT_EQ(table->get_row(1)->at(1)->get_background(), RDB_COLOR_YELLOW);
    EXPECT_EQ(table->get_row(0)->at(0)->get_background(), RDB_COLOR_DEFAULT);
    EXPECT_EQ(rdb_create_table_element_from_iname(nullptr), nullptr);
    std::swap(*table->begin(), *(table->begin() + 1));
    EXPECT_EQ(table->get_row(0)->at(0)->get_string(), "-42");
    table->clear_rows();
    EXPECT_EQ(table->get_number_of_rows(), 0);
}

// Texts short enough to live in the cell and longer ones come back equal,
// through every accessor, from a copied cell too and as written in a report.
TEST(RdbTable, StringCellsKeepShortAndLongTexts)
{
    const std::vector<std::string> texts = {"",
                                            "a",
                                            std::string(31, 's'),
                                            std::string(32, 't'),
                                            std::string(33, 'u'),
                                            std::string(5000, 'v') + "end",
                                            std::string("nul\0inside", 10)};
    std::unique_ptr<RDB_TABLE_OBJECT> table(rdb_create_table("Texts"));
    table->add_row(rdb_create_row({"Text"}));
    for (const std::string &text : texts)
    {
        const RDB_TABLE_STRING_ELEMENT cell(text);
        const RDB_TABLE_STRING_ELEMENT copy(cell);
        std::string scratch;
        std::string appended = "<";
        copy.append_string(appended);
        EXPECT_EQ(cell.get_text(), text);
        EXPECT_EQ(copy.get_string(), text);
        EXPECT_EQ(copy.get_string_length(), text.size());
        EXPECT_EQ(copy.get_string_view(scratch), text);
        EXPECT_EQ(appended, "<" + text);
        table->add_row(rdb_create_row(std::vector<std::string>{text}));
    }
    EXPECT_EQ(RDB_TABLE_STRING_ELEMENT(static_cast<const char *>(nullptr)).get_text(), "");
    RDB_FOLDER_OBJECT root("R");
    root.add_object_to_list(table.release());
    const std::string report = RDB_REPORT_GEN(&root, "T").render(false);
    for (const std::string &text : texts)
        EXPECT_NE(report.find("; " + text + std::string(5003 - text.size(), ' ') + " ;\n"), std::string::npos)
            << text.size();
}

// A row is used as a vector of cells: it keeps its cells in order through
// growth past the cells it holds in itself, inserts and erases (also of its
// own cells), copies and moves.
TEST(RdbTable, RowsBehaveAsVectorsOfCells)
{
    std::vector<std::unique_ptr<RDB_TABLE_ELEMENT>> cells;
    for (int i = 0; i < 20; ++i)
        cells.emplace_back(new RDB_TABLE_INT_ELEMENT(i));
    auto cell = [&](int i) { return cells[static_cast<size_t>(i)].get(); };
    auto texts = [](const RDB_TABLE_ROW &row) {
        std::string out;
        for (const RDB_TABLE_ELEMENT *e : row)
            out += (e ? e->get_string() : std::string("-")) + " ";
        return out;
    };

    RDB_TABLE_ROW row;
    for (int i = 0; i < 10; ++i)
        row.push_back(cell(i));
    EXPECT_EQ(texts(row), "0 1 2 3 4 5 6 7 8 9 ");
    row.insert(row.begin() + 2, {cell(10), cell(11)});
    row.erase(row.begin(), row.begin() + 1);
    row.insert(row.end(), row.begin(), row.begin() + 3);
    EXPECT_EQ(texts(row), "1 10 11 2 3 4 5 6 7 8 9 1 10 11 ");
    row.insert(row.begin() + 1, 2, nullptr);
    row.resize(6);
    EXPECT_EQ(texts(row), "1 - - 10 11 2 ");
    EXPECT_EQ(row.back(), cell(2));
    EXPECT_THROW(row.at(6), std::out_of_range);

    RDB_TABLE_ROW small{cell(12), cell(13)};
    RDB_TABLE_ROW copy(row);
    RDB_TABLE_ROW moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(moved, row);
    std::swap(moved, small);
    EXPECT_EQ(texts(moved), "12 13 ");
    EXPECT_EQ(texts(small), texts(row));
    for (int i = 14; i < 20; ++i)
        small.push_back(cell(i));
    RDB_TABLE_ROW large(std::move(small));
    EXPECT_EQ(texts(large), "1 - - 10 11 2 14 15 16 17 18 19 ");
    large = moved;
    EXPECT_EQ(texts(large), "12 13 ");
}

// "||" paths may name objects whose names hold a "/"; cells by position.
TEST(RdbTable, BarPathsAndCellsByPosition)
{
    RDB_FOLDER_OBJECT root("main");
    RDB_FOLDER_OBJECT *place = rdb_get_folder_by_name(rdb_get_folder_by_name(&root, "Fitter", true), "Place Stage", true);
    auto *io = rdb_create_table("I/O Usage");
    ASSERT_TRUE(place->add_object_to_list(io));
    EXPECT_EQ(root.find_object_by_path("Fitter||Place Stage||I/O Usage"), io);
    EXPECT_EQ(root.find_object_by_path("Fitter||Place Stage||I"), nullptr);
    EXPECT_EQ(root.find_object_by_path("Fitter||Place Stage"), place);
    EXPECT_EQ(root.find_object_by_path("Fitter/Place Stage"), place);

    EXPECT_EQ(io->get_number_of_columns(), 0);
    io->add_row(rdb_create_row({"Resource", "|", "|a"}));
    io->add_row(rdb_create_row({"ALMs"}));
    EXPECT_EQ(io->get_number_of_columns(), 3);
    EXPECT_EQ(io->get_element(0, 2)->get_string(), "|a");
    EXPECT_EQ(io->get_element(1, 0)->get_string(), "ALMs");
    EXPECT_EQ(io->get_element(1, 1), nullptr) << "a short row";
    EXPECT_EQ(io->get_element(2, 0), nullptr);
    EXPECT_EQ(io->get_element(0, -1), nullptr);
}

TEST(RdbTable, NameConstantsAreDistinctTexts)
{
    std::set<std::string> seen;
    for (const RDB_NAME_CONSTANT_INFO &c : rdb_name_constants())
    {
        EXPECT_FALSE(std::string(c.text).empty()) << c.identifier;
        EXPECT_TRUE(seen.insert(c.text).second) << c.identifier << " repeats \"" << c.text << "\"";
    }
    EXPECT_STREQ(RDB_YES, "Yes");
    EXPECT_STREQ(RDB_NO, "No");
    EXPECT_GT(seen.size(), 500u);
}

TEST(RdbReportGen, LayoutAndOneWritePerObject)
{
    RDB_FOLDER_OBJECT root("Fitter");
    RDB_FOLDER_OBJECT *section = rdb_get_folder_by_name(&root, "Section", true);
    RDB_TABLE_OBJECT *table = rdb_create_table("Usage");
    table->add_row(rdb_create_row({"Resource", "Used"}));
    table->add_row(rdb_create_row({"LUTs", "12"}));
    table->add_row(rdb_create_row({"Pins"}));
    table->set_footer("Counts include routing.");
    table->set_to_output_ascii_footer(true);
    section->add_object_to_list(table);
    RDB_TABLE_OBJECT *empty = rdb_create_table("Empty");
    empty->set_footer("hidden");
    root.add_object_to_list(empty);

    RDB_REPORT_GEN gen(&root, "Fit Report");
    gen.add_toc_entry(table);
    gen.add_toc_entry(nullptr);
    const std::string table_text = "+----------------------+\n"
                                   "; Fitter/Section/Usage ;\n"
                                   "+----------+------+\n"
                                   "; Resource ; Used ;\n"
                                   "+----------+------+\n"
                                   "; LUTs     ; 12   ;\n"
                                   "; Pins     ;      ;\n"
                                   "+----------+------+\n"
                                   "Counts include routing.\n"
                                   "\n";
    const std::string rest = "== Fitter ==\n\n== Fitter/Section ==\n\n"
                             "+--------------+\n; Fitter/Empty ;\n\n";
    EXPECT_EQ(gen.render(true), "Fit Report\n==========\n\nTable of Contents\n  1. Fitter/Section/Usage\n\n" +
                                    table_text + rest);
    // The table was written as an entry; the folder walk does not repeat it.
    EXPECT_EQ(gen.render(false), "Fit Report\n==========\n\n" + table_text + rest);

    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "fit.rpt").string();
    ASSERT_TRUE(gen.write_report_files(path, false));
    EXPECT_EQ(kvtest::read_file(path), gen.render(false));
    EXPECT_FALSE(gen.write_report_files((dir.path() / "missing" / "fit.rpt").string(), false));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

TEST(RdbReportGen, LargeTablesLaidOutInBlocksKeepRowOrder)
{
    // Enough rows for the writer to lay the table out in blocks on several
    // threads; the widest cell sits in the last block, a hidden column is
    // left out, and the lines come in row order with the rule after the
    // header only.
    constexpr int k_rows = 20000;
    RDB_FOLDER_OBJECT root("R");
    RDB_TABLE_OBJECT *table = rdb_create_table("Big");
    table->add_row(rdb_create_row({"Name", "Hidden", "Count"}));
    for (int i = 1; i < k_rows; ++i)
    {
        RDB_TABLE_ROW *row = rdb_create_row({"n" + std::to_string(i), "x"});
        row->push_back(new RDB_TABLE_INT_ELEMENT(i == k_rows - 1 ? 1234567 : i % 10));
        table->add_row(row);
    }
    table->set_column_hidden(1, true);
    root.add_object_to_list(table);

    const size_t name_width = std::string("n").size() + std::to_string(k_rows - 1).size();
    auto cell = [](const std::string &text, size_t width) { return text + std::string(width - text.size(), ' '); };
    const std::string rule = "+" + std::string(name_width + 2, '-') + "+" + std::string(9, '-') + "+\n";
    std::string expected = "X\n=\n\n== R ==\n\n+-------+\n; R/Big ;\n" + rule;
    expected += "; " + cell("Name", name_width) + " ; " + cell("Count", 7) + " ;\n" + rule;
    for (int i = 1; i < k_rows; ++i)
    {
        expected += "; " + cell("n" + std::to_string(i), name_width) + " ; " +
                    cell(std::to_string(i == k_rows - 1 ? 1234567 : i % 10), 7) + " ;\n";
    }
    expected += rule + "\n";

    RDB_REPORT_GEN gen(&root, "X");
    EXPECT_EQ(gen.render(false), expected);
    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "big.rpt").string();
    ASSERT_TRUE(gen.write_report_files(path, false));
    EXPECT_EQ(kvtest::read_file(path), expected);
}

TEST(RdbReportGen, RowsMadeFromValuesReadAsTheirCellsPaddedToTheWidths)
{
    // Rows made from values are laid over their blank lines a cell at a
    // time, 16 bytes a cell where every column is at most 16 wide and the
    // line at least 16 long (the last cell's 16 bytes may pass the line's
    // end, but not the last line's; the blank bytes no cell's 16 cover are
    // laid by a store or two of their own), a first column up to 32 wide by
    // two stores of 16 for a text longer than 16, else each cell by its own
    // size.
    // Texts of every length up to their column's width, empty cells, int
    // cells and rows of cells among them, in a large table (some rows lie
    // at a page's end) and a small one, read as their cells padded.
    struct CASE
    {
        const char *what;
        std::vector<size_t> widths;
    };
    const std::vector<CASE> cases = {
        {"a line shorter than 16 bytes", {3, 1}},
        {"five columns up to 16 wide, the last cell's 16 bytes passing the line's end", {16, 5, 13, 11, 10}},
        {"two cells' 16 bytes passing the line's end", {12, 2, 1}},
        {"the last cell's 16 bytes ending inside the line", {4, 15}},
        {"a column wider than 16", {6, 17, 2}},
        {"six columns", {1, 2, 3, 4, 5, 16}},
        {"blank bytes between the cells' 16 bytes in more places than two stores cover", {16, 16, 16}},
        {"blank bytes between the cells' 16 bytes in two places, one at the line's end", {9, 16, 3}},
        {"a first column of names, 17 to 32 wide", {26, 11, 6}},
        {"a first column 17 wide, the only other one's 16 bytes passing the line's end", {17, 2}},
        {"a first column 32 wide, its spaces more than two stores cover", {32, 5, 4, 1}},
        {"a first column 33 wide", {33, 4}},
    };
    for (const CASE &c : cases)
    {
        for (const int rows : {300, 20000})
        {
            SCOPED_TRACE(testing::Message() << c.what << ", " << rows << " rows");
            const std::vector<size_t> &widths = c.widths;
            std::string rule = "+";
            for (const size_t width : widths)
                rule += std::string(width + 2, '-') + "+";
            rule += "\n";
            const auto line = [&widths](const std::vector<std::string> &texts) {
                std::string text = ";";
                for (size_t k = 0; k < widths.size(); ++k)
                    text += " " + texts[k] + std::string(widths[k] - texts[k].size(), ' ') + " ;";
                return text + "\n";
            };
            RDB_FOLDER_OBJECT root("R");
            RDB_TABLE_OBJECT *table = rdb_create_table("V");
            root.add_object_to_list(table);
            // The header's texts are as wide as their columns.
            std::vector<std::string> header;
            for (const size_t width : widths)
                header.push_back(std::string(width, 'H'));
            table->add_row(rdb_create_row(header));
            std::string expected = "X\n=\n\n== R ==\n\n+-----+\n; R/V ;\n" + rule + line(header) + rule;
            for (int r = 0; r < rows; ++r)
            {
                std::vector<std::string> texts;
                std::vector<RDB_CELL_VALUE> values;
                for (size_t k = 0; k < widths.size(); ++k)
                    texts.push_back(std::string((static_cast<size_t>(r) * 7 + k * 3) % (widths[k] + 1),
                                                static_cast<char>('a' + (static_cast<size_t>(r) + k) % 26)));
                values.assign(texts.begin(), texts.end());
                if (r % 50 == 0)
                {
                    texts[0] = std::to_string(r % 10);
                    values[0] = RDB_CELL_VALUE(r % 10);
                }
                if (r % 101 == 0)
                    table->add_row(rdb_create_row(texts));
                else
                    table->add_value_row(values);
                expected += line(texts);
            }
            expected += rule + "\n";

            RDB_REPORT_GEN gen(&root, "X");
            EXPECT_TRUE(gen.render(false) == expected);
            kvtest::TEMP_DIR dir;
            const std::string path = (dir.path() / "values.rpt").string();
            ASSERT_TRUE(gen.write_report_files(path, false));
            EXPECT_TRUE(kvtest::read_file(path) == expected);
        }
    }
}

TEST(RdbReportGen, LargeBlocksAreWrittenInTheirOrder)
{
    // Blocks of rows large enough to be handed to the file a few at a time
    // while the next ones are laid out in buffers that go round: more blocks
    // than buffers, with a gathered text before each table, and every byte
    // in its place in the file, whether this thread lays out every block or
    // helpers may lay out some.
    RDB_FOLDER_OBJECT root("R");
    for (int t = 0; t < 2; ++t)
    {
        RDB_TABLE_OBJECT *table = rdb_create_table("Wide" + std::to_string(t));
        table->add_row(rdb_create_row({"Name", "Value"}));
        for (int i = 0; i < 50000; ++i)
            table->add_row(rdb_create_row({"row_" + std::to_string(t) + "_" + std::to_string(i) +
                                               std::string(static_cast<size_t>(40 + i % 7), 'w'),
                                           std::to_string(i * 37 % 1000)}));
        root.add_object_to_list(table);
    }
    RDB_REPORT_GEN gen(&root, "X");
    const std::string expected = gen.render(false);
    ASSERT_GT(expected.size(), size_t{5} << 20);
    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "wide.rpt").string();
    for (const int threads : {1, 4})
    {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        tbb::task_arena arena(threads);
        arena.execute([&] {
            EXPECT_TRUE(gen.render(false) == expected);
            ASSERT_TRUE(gen.write_report_files(path, false));
            EXPECT_TRUE(kvtest::read_file(path) == expected);
        });
    }
}

TEST(RdbReportGen, ManyMiddlingTablesAreWrittenInTheirOrder)
{
    // Tables too small to be split on their own, with text objects between
    // them: together they are laid out side by side, and the file must be
    // each object's text in turn, as each object written alone gives it.
    auto fill = [](RDB_FOLDER_OBJECT &folder) {
        for (int t = 0; t < 40; ++t)
        {
            RDB_TABLE_OBJECT *table = rdb_create_table("T" + std::to_string(t));
            table->add_row(rdb_create_row({"Name", "Hidden", "Value"}));
            for (int i = 0; i < 150 + 37 * t; ++i)
                table->add_row(rdb_create_row({"t" + std::to_string(t) + "_" + std::to_string(i), "h",
                                               std::string(static_cast<size_t>((i * 7 + t) % 13), 'v')}));
            if (t % 3 == 0)
                table->set_column_hidden(1, true);
            if (t % 5 == 0)
            {
                table->set_footer("Footer " + std::to_string(t));
                table->set_to_output_ascii_footer(true);
            }
            folder.add_object_to_list(table);
            if (t % 4 == 1)
            {
                auto *text = new RDB_TEXT_OBJECT("Note " + std::to_string(t));
                text->set_text("note text " + std::to_string(t));
                folder.add_object_to_list(text);
            }
        }
    };
    RDB_FOLDER_OBJECT root("R");
    fill(root);
    RDB_FOLDER_OBJECT copy("R");
    fill(copy);
    const std::string prefix = "X\n=\n\n== R ==\n\n";
    std::string expected = prefix;
    while (!copy.get_objects().empty())
    {
        RDB_OBJECT *object = copy.get_objects().front();
        ASSERT_TRUE(copy.release_object(object));
        RDB_FOLDER_OBJECT alone("R");
        alone.add_object_to_list(object);
        const std::string text = RDB_REPORT_GEN(&alone, "X").render(false);
        ASSERT_EQ(text.substr(0, prefix.size()), prefix);
        expected += text.substr(prefix.size());
    }

    RDB_REPORT_GEN gen(&root, "X");
    EXPECT_EQ(gen.render(false), expected);
    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "many.rpt").string();
    ASSERT_TRUE(gen.write_report_files(path, false));
    EXPECT_EQ(kvtest::read_file(path), expected);
}

namespace
{
// A cell whose text cannot be had: its length or its text throws.
class RDB_FAILING_TEST_ELEMENT : public RDB_TABLE_ELEMENT
{
public:
    explicit RDB_FAILING_TEST_ELEMENT(bool in_length) : m_in_length(in_length) {}
    std::string get_string() const override { throw std::runtime_error("no text"); }
    size_t get_string_length() const override
    {
        if (m_in_length)
            throw std::runtime_error("no length");
        return 4;
    }

private:
    bool m_in_length;
};
} // namespace

TEST(RdbReportGen, ACellFailingInALargeTableReachesTheCallerAndLeavesTheFileAsItWas)
{
    // The failing cell sits in a middle block, so it fails on whichever
    // thread measures or lays out that block, with blocks before and after
    // it in flight.
    for (const bool in_length : {true, false})
    {
        for (const int failing_row : {1, 11000, 19999})
        {
            SCOPED_TRACE(testing::Message() << "in_length " << in_length << ", row " << failing_row);
            RDB_FOLDER_OBJECT root("R");
            RDB_TABLE_OBJECT *table = rdb_create_table("Big");
            table->add_row(rdb_create_row({"Name", "Cell"}));
            for (int i = 1; i < 20000; ++i)
            {
                RDB_TABLE_ROW *row = rdb_create_row({"n" + std::to_string(i)});
                if (i == failing_row)
                    row->push_back(new RDB_FAILING_TEST_ELEMENT(in_length));
                table->add_row(row);
            }
            root.add_object_to_list(table);
            RDB_REPORT_GEN gen(&root, "X");
            EXPECT_THROW(gen.render(false), std::runtime_error);

            kvtest::TEMP_DIR dir;
            const std::string path = (dir.path() / "big.rpt").string();
            kvtest::write_file(path, "earlier report\n");
            EXPECT_THROW(gen.write_report_files(path, false), std::runtime_error);
            EXPECT_EQ(kvtest::read_file(path), "earlier report\n");
            EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
        }
    }
}

TEST(RdbReportGen, AReportThatCannotBeWrittenFailsAndLeavesTheFileAsItWas)
{
    // A small report and one larger than the file may grow (as on a full
    // disk): the small one is written, the large one fails, the earlier
    // report stays and no temporary file is left.
    for (const int rows : {3, 20000})
    {
        SCOPED_TRACE(testing::Message() << rows << " rows");
        RDB_FOLDER_OBJECT root("R");
        RDB_TABLE_OBJECT *table = rdb_create_table("T");
        table->add_row(rdb_create_row({"Name", "Value"}));
        for (int i = 1; i < rows; ++i)
            table->add_row(rdb_create_row({"n" + std::to_string(i), std::to_string(i % 10)}));
        root.add_object_to_list(table);
        RDB_REPORT_GEN gen(&root, "X");

        kvtest::TEMP_DIR dir;
        const std::string path = (dir.path() / "t.rpt").string();
        kvtest::write_file(path, "earlier report\n");
        const bool fits = gen.render(false).size() <= 64 * 1024;
        bool written = false;
        {
            kvtest::SCOPED_FILE_SIZE_LIMIT limit(64 * 1024);
            written = gen.write_report_files(path, false);
        }
        EXPECT_EQ(written, fits);
        EXPECT_TRUE(kvtest::read_file(path) == (fits ? gen.render(false) : "earlier report\n"));
        EXPECT_EQ(kvtest::folder_entries(dir.path()), std::vector<std::string>{"t.rpt"});

        ASSERT_TRUE(gen.write_report_files(path, false));
        EXPECT_TRUE(kvtest::read_file(path) == gen.render(false));
    }
}

TEST(RdbReportGen, AFileWrittenAfterAFailedOneHoldsOnlyItsOwnText)
{
    // The room a file's text is gathered in stays with the thread for its
    // next file: a report that failed with text gathered (a note before the
    // failing table) leaves none of it in the next file written.
    RDB_FOLDER_OBJECT failing("F");
    auto *note = new RDB_TEXT_OBJECT("Note");
    note->set_text("the failed report's note");
    failing.add_object_to_list(note);
    RDB_TABLE_OBJECT *bad = rdb_create_table("Bad");
    bad->add_row(rdb_create_row({"Name", "Cell"}));
    RDB_TABLE_ROW *row = rdb_create_row({"n"});
    row->push_back(new RDB_FAILING_TEST_ELEMENT(false));
    bad->add_row(row);
    failing.add_object_to_list(bad);

    RDB_FOLDER_OBJECT good("G");
    RDB_TABLE_OBJECT *table = rdb_create_table("T");
    table->add_row(rdb_create_row({"Name", "Value"}));
    table->add_row(rdb_create_row({"a", "1"}));
    good.add_object_to_list(table);

    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "g.rpt").string();
    EXPECT_THROW(RDB_REPORT_GEN(&failing, "X").write_report_files((dir.path() / "f.rpt").string(), false),
                 std::runtime_error);
    RDB_REPORT_GEN gen(&good, "Y");
    ASSERT_TRUE(gen.write_report_files(path, false));
    EXPECT_EQ(kvtest::read_file(path), gen.render(false));
}

// Tables measure rows as they are added. A row or cell changed afterwards,
// a removed row or a row put in through the table's iterators is measured
// again when the table is written: the file is that of a table made afresh
// with the final texts. Small tables and tables checked in blocks alike.
TEST(RdbReportGen, RowsChangedAfterTheyWereAddedAreMeasuredAgain)
{
    auto tree = kvfixtures::build_instance_tree("top|b|x\n");
    // The texts of the table's rows, as a fresh table of string cells.
    auto afresh = [](const RDB_TABLE_OBJECT &table) {
        auto *copy = new RDB_TABLE_OBJECT(table.get_name());
        for (const RDB_TABLE_ROW *row : table)
        {
            std::vector<std::string> texts;
            for (const RDB_TABLE_ELEMENT *cell : *row)
                texts.push_back(cell != nullptr ? cell->get_string() : std::string());
            copy->add_row(rdb_create_row(texts));
        }
        return copy;
    };
    auto written = [](RDB_TABLE_OBJECT *table) {
        RDB_FOLDER_OBJECT root("R");
        root.add_object_to_list(table);
        return RDB_REPORT_GEN(&root, "T").render(false);
    };
    auto filled = [](int rows) {
        auto *table = new RDB_TABLE_OBJECT("Rows");
        table->add_row(rdb_create_row({"Name", "Count"}));
        for (int i = 1; i < rows; ++i)
            table->add_row(rdb_create_row({"row " + std::to_string(i), std::to_string(i)}));
        RDB_TABLE_ROW *widest = table->get_row(rows / 2);
        widest->push_back(nullptr);
        // The row's cells are the table's: the ones replaced are deleted.
        for (RDB_TABLE_ELEMENT *cell : *widest)
            delete cell;
        *widest = {new RDB_TABLE_STRING_ELEMENT(std::string(40, 'w')), new RDB_TABLE_INT_ELEMENT(7)};
        return table;
    };
    const std::vector<std::pair<const char *, std::function<void(RDB_TABLE_OBJECT &, int)>>> changes = {
        {"none", [](RDB_TABLE_OBJECT &, int) {}},
        {"rows reordered through the iterators",
         [](RDB_TABLE_OBJECT &t, int) {
             std::stable_sort(t.begin() + 1, t.end(), [](const RDB_TABLE_ROW *a, const RDB_TABLE_ROW *b) {
                 return a->size() > b->size();
             });
         }},
        {"widest cell replaced by a shorter one",
         [](RDB_TABLE_OBJECT &t, int rows) {
             RDB_TABLE_ROW &row = *t.get_row(rows / 2);
             delete row[0];
             row[0] = new RDB_TABLE_STRING_ELEMENT("w");
         }},
        {"cell added",
         [](RDB_TABLE_OBJECT &t, int) { t.get_row(1)->push_back(new RDB_TABLE_STRING_ELEMENT("a third column")); }},
        {"widest row removed", [](RDB_TABLE_OBJECT &t, int rows) { t.remove_row(rows / 2); }},
        {"row put in through the iterators",
         [](RDB_TABLE_OBJECT &t, int rows) {
             RDB_TABLE_ROW *row = rdb_create_row({std::string(60, 'n'), "1"});
             std::swap(*(t.begin() + rows - 1), row);
             std::unique_ptr<RDB_TABLE_OBJECT> old(rdb_create_table("old"));
             old->add_row(row);
         }},
        {"row of another table swapped in",
         [](RDB_TABLE_OBJECT &t, int rows) {
             std::unique_ptr<RDB_TABLE_OBJECT> other(rdb_create_table("other"));
             other->add_row(rdb_create_row({std::string(70, 'o'), "123456789"}));
             std::swap(*(t.begin() + rows - 2), *other->begin());
         }},
        {"instance cell renamed after it was added",
         [&tree](RDB_TABLE_OBJECT &t, int) {
             RDB_TABLE_ELEMENT *cell = rdb_create_table_element_from_iname(&tree.instance("top|b|x"));
             t.add_row(new RDB_TABLE_ROW{cell});
             static_cast<RDB_TABLE_LOCATION_SCHEMA_ELEMENT *>(cell)->set_string(std::string(80, 'i'));
         }},
    };
    for (const int rows : {10, 5000})
    {
        for (const auto &[what, change] : changes)
        {
            RDB_TABLE_OBJECT *table = filled(rows);
            change(*table, rows);
            RDB_TABLE_OBJECT *expected = afresh(*table);
            EXPECT_EQ(written(table), written(expected)) << what << ", " << rows << " rows";
        }
    }
    // The widths measured as rows are added; none once a cell's text may
    // change.
    std::unique_ptr<RDB_TABLE_OBJECT> changed(filled(10));
    EXPECT_EQ(changed->get_measured_widths(), nullptr);
    std::unique_ptr<RDB_TABLE_OBJECT> table(afresh(*changed));
    ASSERT_NE(table->get_measured_widths(), nullptr);
    EXPECT_EQ(*table->get_measured_widths(), (std::vector<size_t>{40, 5}));
    std::reverse(table->begin(), table->end());
    ASSERT_NE(table->get_measured_widths(), nullptr) << "the same rows in another order";
    // A row taken out through the iterators outlives its table and may
    // still be changed.
    RDB_TABLE_ROW *taken = rdb_create_row({"in"});
    std::swap(*table->begin(), taken);
    EXPECT_EQ(table->get_measured_widths(), nullptr);
    changed.reset(afresh(*table));
    table.reset();
    taken->push_back(new RDB_TABLE_STRING_ELEMENT("changed later"));
    changed->add_row(taken);
    table.reset(afresh(*changed));
    table->add_row(new RDB_TABLE_ROW{rdb_create_table_element_from_iname(&tree.instance("top|b|x"))});
    EXPECT_EQ(table->get_measured_widths(), nullptr);
    table->clear_rows();
    ASSERT_NE(table->get_measured_widths(), nullptr);
    EXPECT_TRUE(table->get_measured_widths()->empty());
}

TEST(RdbReportGen, HiddenColumnsAreLeftOutOfTheFile)
{
    RDB_FOLDER_OBJECT root("R");
    RDB_TABLE_OBJECT *table = rdb_create_table("T");
    table->add_row(rdb_create_row({"Name", "Class", "Size"}));
    table->add_row(rdb_create_row({"a", "hidden-wide-value", "1"}));
    table->add_row(rdb_create_row({"bb", "x"}));
    root.add_object_to_list(table);
    RDB_TABLE_OBJECT *all_hidden = rdb_create_table("H");
    all_hidden->add_row(rdb_create_row({"Only"}));
    all_hidden->add_row(rdb_create_row({"v"}));
    root.add_object_to_list(all_hidden);
    RDB_REPORT_GEN gen(&root, "X");

    ASSERT_TRUE(table->hide_column("Class"));
    ASSERT_TRUE(all_hidden->hide_column("Only"));
    EXPECT_EQ(gen.render(false), "X\n=\n\n== R ==\n\n"
                                 "+-----+\n; R/T ;\n"
                                 "+------+------+\n"
                                 "; Name ; Size ;\n"
                                 "+------+------+\n"
                                 "; a    ; 1    ;\n"
                                 "; bb   ;      ;\n"
                                 "+------+------+\n\n"
                                 "+-----+\n; R/H ;\n\n");
    // Shown again, the column and its width come back.
    table->set_column_hidden(1, false);
    EXPECT_NE(gen.render(false).find("; Name ; Class             ; Size ;\n"), std::string::npos);
}

TEST(RdbReportGen, HeaderNoteAndRemovedRows)
{
    RDB_FOLDER_OBJECT root("R");
    RDB_TABLE_OBJECT *table = rdb_create_table("T");
    table->add_row(rdb_create_row({"A"}));
    table->add_row(rdb_create_row({"1"}));
    table->add_row(rdb_create_row({"2"}));
    root.add_object_to_list(table);
    EXPECT_FALSE(table->remove_row(3));
    EXPECT_FALSE(table->remove_row(-1));
    EXPECT_TRUE(table->remove_row(1));
    table->set_header("Note.");
    RDB_REPORT_GEN gen(&root, "X");
    EXPECT_EQ(gen.render(false), "X\n=\n\n== R ==\n\n"
                                 "+-----+\n; R/T ;\nNote.\n"
                                 "+---+\n"
                                 "; A ;\n"
                                 "+---+\n"
                                 "; 2 ;\n"
                                 "+---+\n\n");
}

namespace
{
// A cell type larger than the pooled blocks.
class RDB_WIDE_TEST_ELEMENT : public RDB_TABLE_ELEMENT
{
public:
    explicit RDB_WIDE_TEST_ELEMENT(char fill) { std::fill(std::begin(m_bytes), std::end(m_bytes), fill); }
    std::string get_string() const override { return std::string(m_bytes, sizeof m_bytes); }

private:
    char m_bytes[200];
};

TEST(RdbTable, CellsMadeOnOneThreadAndFreedOnAnother)
{
    // Cells of a table filled on a worker thread are freed with the table
    // here; the blocks go on being handed out, with their texts intact.
    auto *table = new RDB_TABLE_OBJECT("cells");
    std::thread worker([table] {
        for (int i = 0; i < 5000; ++i)
        {
            RDB_TABLE_ROW *row = rdb_create_row({"name " + std::to_string(i), "x"});
            row->push_back(new RDB_TABLE_INT_ELEMENT(i));
            row->push_back(new RDB_WIDE_TEST_ELEMENT('w'));
            table->add_row(row);
        }
    });
    worker.join();
    EXPECT_EQ((*table->get_row(4999))[0]->get_string(), "name 4999");
    EXPECT_EQ((*table->get_row(17))[2]->get_string(), "17");
    EXPECT_EQ((*table->get_row(17))[3]->get_string(), std::string(200, 'w'));
    delete table;

    std::vector<std::unique_ptr<RDB_TABLE_ELEMENT>> cells;
    for (int i = 0; i < 20000; ++i)
        cells.emplace_back(new RDB_TABLE_STRING_ELEMENT("cell " + std::to_string(i)));
    for (int i = 0; i < 20000; i += 997)
        EXPECT_EQ(cells[static_cast<size_t>(i)]->get_string(), "cell " + std::to_string(i));
}
} // namespace

namespace
{
int s_counted_cells = 0;

// The report of a folder holding only this table, which stays the caller's.
std::string rendered_alone(RDB_TABLE_OBJECT *table)
{
    RDB_FOLDER_OBJECT root("R");
    root.add_object_to_list(table);
    const std::string text = RDB_REPORT_GEN(&root, "T").render(false);
    root.release_object(table);
    return text;
}

// A table's data rows alone, cells joined by "|": what rows made in different
// ways must agree on.
std::string data_rows(RDB_TABLE_OBJECT &table)
{
    std::ostringstream out;
    table.output_data_strings(out, "|", "\n");
    return out.str();
}

// A string cell of a kind of its own, whose end the test counts.
class RDB_COUNTED_TEST_ELEMENT : public RDB_TABLE_STRING_ELEMENT
{
public:
    using RDB_TABLE_STRING_ELEMENT::RDB_TABLE_STRING_ELEMENT;
    ~RDB_COUNTED_TEST_ELEMENT() override { ++s_counted_cells; }
};
} // namespace

TEST(RdbTable, TablesGiveTheirCellsBackWhole)
{
    // Two tables filled in turns share the pool's chunks; freeing one must
    // leave the other's cells intact while a third table reuses the space.
    auto row_texts = [](const std::string &prefix, int i) {
        return std::vector<std::string>{prefix + std::to_string(i), std::to_string(i % 7)};
    };
    auto *freed = new RDB_TABLE_OBJECT("freed");
    auto kept = std::make_unique<RDB_TABLE_OBJECT>("kept");
    for (int i = 0; i < 20000; ++i)
    {
        freed->add_row(rdb_create_row(row_texts("freed ", i)));
        kept->add_row(rdb_create_row(row_texts("kept ", i)));
        RDB_TABLE_ROW *row = rdb_create_row(row_texts("int ", i));
        row->push_back(new RDB_TABLE_INT_ELEMENT(i));
        kept->add_row(row);
    }
    delete freed;
    auto reused = std::make_unique<RDB_TABLE_OBJECT>("reused");
    for (int i = 0; i < 40000; ++i)
        reused->add_row(rdb_create_row(row_texts("new ", i)));
    for (int i = 0; i < 20000; ++i)
    {
        ASSERT_EQ(kept->get_element(2 * i, 0)->get_string(), "kept " + std::to_string(i));
        ASSERT_EQ(kept->get_element(2 * i + 1, 2)->get_string(), std::to_string(i));
    }
    for (int i = 0; i < 40000; ++i)
        ASSERT_EQ(reused->get_element(i, 0)->get_string(), "new " + std::to_string(i));

    // Cells with more to free than their block are freed as they are: a
    // cell of another kind, and a cell put into a row after the row was
    // added.
    s_counted_cells = 0;
    auto *table = new RDB_TABLE_OBJECT("kinds");
    for (int i = 0; i < 5000; ++i)
        table->add_row(rdb_create_row(row_texts("row ", i)));
    table->add_row(new RDB_TABLE_ROW{new RDB_COUNTED_TEST_ELEMENT("counted")});
    delete table;
    EXPECT_EQ(s_counted_cells, 1);

    s_counted_cells = 0;
    table = new RDB_TABLE_OBJECT("changed");
    for (int i = 0; i < 5000; ++i)
        table->add_row(rdb_create_row(row_texts("row ", i)));
    RDB_TABLE_ROW *changed = table->get_row(1234);
    delete (*changed)[1];
    (*changed)[1] = new RDB_COUNTED_TEST_ELEMENT("counted");
    delete table;
    EXPECT_EQ(s_counted_cells, 1);
}

TEST(RdbTable, TablesOfValueRowsGiveTheirRowsBackWhole)
{
    // Rows made from values are given back eight at a time where eight lie
    // in one chunk. Tables filled in turns, with rows of one and of two
    // blocks' size, mix their rows in each chunk and cross from chunk to
    // chunk anywhere in a group; a table freed while others live must give
    // back exactly its own rows, so that the tables made after it, reusing
    // its chunks, leave the others' texts intact.
    const std::string wide(40, 'w');
    auto text = [&](const char *prefix, int i) {
        return prefix + std::to_string(i) + (i % 5 == 0 ? wide : std::string());
    };
    auto *freed = new RDB_TABLE_OBJECT("freed");
    auto kept = std::make_unique<RDB_TABLE_OBJECT>("kept");
    for (int i = 0; i < 30000; ++i)
    {
        freed->add_value_row({text("freed ", i), i});
        if (i % 3 != 0)
            kept->add_value_row({text("kept ", i), i});
        if (i % 11 == 0)
            freed->add_value_row({text("more ", i)});
    }
    delete freed;
    std::vector<std::unique_ptr<RDB_TABLE_OBJECT>> reused;
    for (int t = 0; t < 3; ++t)
    {
        reused.push_back(std::make_unique<RDB_TABLE_OBJECT>("reused"));
        for (int i = 0; i < 20000; ++i)
            reused.back()->add_value_row({text("new ", i), t});
    }
    int row = 0;
    for (int i = 0; i < 30000; ++i)
    {
        if (i % 3 == 0)
            continue;
        ASSERT_EQ(kept->get_element(row, 0)->get_string(), text("kept ", i));
        ASSERT_EQ(kept->get_element(row++, 1)->get_string(), std::to_string(i));
    }
    for (int t = 0; t < 3; ++t)
    {
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ(reused[static_cast<size_t>(t)]->get_element(i, 0)->get_string(), text("new ", i));
    }

    // Every chunk of a table freed alone goes back: a table of the same
    // rows made next takes its rows from those chunks (the pool's chunks are
    // 64 KiB, aligned to their size; the one the rows ended in is kept,
    // and the next table may run into one more). Builds without the pool
    // take rows from the heap.
    if (!rdb_detail::CELL_POOLING)
        return;
    std::vector<std::unique_ptr<RDB_TABLE_OBJECT>> tables;
    std::vector<std::set<uintptr_t>> chunks;
    for (int t = 0; t < 2; ++t)
    {
        tables.push_back(std::make_unique<RDB_TABLE_OBJECT>("alone"));
        for (int i = 0; i < 40000; ++i)
            tables.back()->add_value_row({text("alone ", i), i});
        chunks.emplace_back();
        for (const RDB_TABLE_ROW *r : std::as_const(*tables.back()))
            chunks.back().insert(reinterpret_cast<uintptr_t>(r) >> 16);
        tables.back().reset();
    }
    size_t elsewhere = 0;
    for (uintptr_t chunk : chunks[1])
        elsewhere += chunks[0].count(chunk) == 0 ? 1 : 0;
    EXPECT_LE(elsewhere, 1u) << "of " << chunks[1].size() << " chunks";
}

TEST(RdbTable, RowsMadeFromValuesEndBeforeTheTailOfTheirChunk)
{
    // The writer reads a row's texts 16 bytes from each text's start: rows
    // of every size, made one by one and in batches, filling many chunks,
    // each leave POOL_TAIL bytes of their chunk after their texts; so do
    // rows that fill their blocks to the last byte (three texts of 36 bytes
    // in all, one 64-byte block), which would fill a chunk to its end.
    // Builds without the pool take rows from the heap.
    if (!rdb_detail::CELL_POOLING)
        return;
    RDB_TABLE_OBJECT table("T");
    std::vector<std::string> names;
    for (size_t i = 0; i < 3000; ++i)
        names.push_back(std::string(i % 211, 'n'));
    for (size_t i = 0; i < names.size(); ++i)
        table.add_value_row({names[i], static_cast<int>(i)});
    RDB_VALUE_ROW_BATCH batch(table);
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::array<std::string_view, 3> texts{names[i], names[(i * 7) % names.size()], "x"};
        batch.add_text_rows(texts, 3);
    }
    const std::string filling(34, 'f');
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::array<std::string_view, 3> texts{filling, "x", "y"};
        batch.add_text_rows(texts, 3);
    }
    table.add_value_rows(batch);
    size_t rows = 0;
    for (const RDB_TABLE_ROW *row : std::as_const(table))
    {
        const uint32_t *lengths = nullptr;
        const char *texts = nullptr;
        ASSERT_TRUE(row->get_values(lengths, texts));
        const char *end = texts;
        for (size_t c = 0; c < row->size(); ++c)
            end += lengths[c] & ~RDB_TABLE_ROW::VALUE_IS_INT;
        const uintptr_t chunk = reinterpret_cast<uintptr_t>(row) / rdb_detail::POOL_CHUNK;
        ASSERT_EQ(reinterpret_cast<uintptr_t>(end + rdb_detail::POOL_TAIL - 1) / rdb_detail::POOL_CHUNK, chunk)
            << "row " << rows;
        ++rows;
    }
    EXPECT_EQ(rows, 3 * names.size());
}

TEST(RdbTable, ReorderAndUniqueTables)
{
    RDB_FOLDER_OBJECT folder("f");
    for (const char *name : {"a", "b", "c", "d", "e", "c"})
        folder.add_object_to_list(rdb_create_table(name));
    auto names = [&] {
        std::vector<std::string> out;
        for (const RDB_OBJECT *o : folder.get_objects())
            out.push_back(o->get_name());
        return out;
    };
    // Head in its order, tail last in its order, the rest kept between; a
    // name without an object is passed over, a child is placed once.
    rdb_reorder_objects(&folder, {"d", "missing", "b", "d"}, {"a", "c", "b"});
    EXPECT_EQ(names(), (std::vector<std::string>{"d", "b", "e", "c", "a", "c"}));
    rdb_reorder_objects(&folder, {}, {});
    EXPECT_EQ(names(), (std::vector<std::string>{"d", "b", "e", "c", "a", "c"}));
    rdb_reorder_objects(nullptr, {"a"}, {});

    RDB_TABLE_OBJECT *made = rdb_create_unique_table(&folder, "new");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_parent(), &folder);
    EXPECT_EQ(folder.get_objects().back(), made);
    EXPECT_EQ(rdb_create_unique_table(&folder, "new"), nullptr);
    EXPECT_EQ(rdb_create_unique_table(nullptr, "x"), nullptr);
    EXPECT_TRUE(rdb_object_exists_in_folder(&folder, std::string("new")));
    EXPECT_FALSE(rdb_object_exists_in_folder(&folder, std::string("old")));
}

TEST(RdbTable, RowsMadeFromValuesAreRowsOfStringAndIntCells)
{
    // Each row twice: made from values, and of cells made one by one. The
    // tables must read and write alike, whether the cells of the rows made
    // from values were asked for or not.
    const std::string long_text(70, 'L');
    // Texts of each length that short texts are copied by differently.
    const std::string pattern = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFG";
    auto prefix = [&](size_t size) { return std::string_view(pattern).substr(0, size); };
    const std::vector<std::vector<RDB_CELL_VALUE>> rows = {
        {"Name", "Count", "Note", "Extra"},
        {"a", 0, "", std::string_view("view")},
        {long_text, -2147483647 - 1, "x"},
        {"wide row", 2147483647, "1", "2", "3", "4", "5"},
        {"short"},
        {prefix(2), prefix(3), prefix(7), prefix(9), prefix(15), prefix(16), prefix(17), prefix(31), prefix(32),
         prefix(33)},
    };
    auto report = [](RDB_TABLE_OBJECT *table) {
        RDB_FOLDER_OBJECT root("R");
        root.add_object_to_list(table);
        table->set_column_hidden(2, true);
        const std::string text = RDB_REPORT_GEN(&root, "T").render(false);
        root.release_object(table);
        return text;
    };
    RDB_TABLE_OBJECT of_cells("Rows");
    for (const auto &values : rows)
        of_cells.add_row(cells_row(values));
    const std::string expected = report(&of_cells);
    ASSERT_NE(expected.find(long_text), std::string::npos);

    for (int asked = 0; asked < 3; ++asked)
    {
        SCOPED_TRACE(asked);
        auto table = std::make_unique<RDB_TABLE_OBJECT>("Rows");
        for (size_t r = 0; r < rows.size(); ++r)
        {
            RDB_TABLE_ROW *row = r % 2 == 0 ? table->add_value_row(rows[r]) : rdb_create_value_row(rows[r]);
            if (r % 2 != 0)
                table->add_row(row);
            EXPECT_EQ(row->size(), rows[r].size());
        }
        if (asked == 1)
        {
            // Cells asked for through the table: same texts, same kinds.
            for (size_t r = 0; r < rows.size(); ++r)
            {
                for (size_t c = 0; c < rows[r].size(); ++c)
                {
                    const RDB_TABLE_ELEMENT *cell = std::as_const(*table).get_element(static_cast<int>(r), static_cast<int>(c));
                    ASSERT_NE(cell, nullptr);
                    EXPECT_EQ(cell->get_string(), of_cells.get_element(static_cast<int>(r), static_cast<int>(c))->get_string());
                    const auto *number = dynamic_cast<const RDB_TABLE_INT_ELEMENT *>(cell);
                    EXPECT_EQ(number != nullptr, rows[r][c].is_int());
                    if (number != nullptr)
                    {
                        EXPECT_EQ(number->get_int(), rows[r][c].get_int());
                    }
                }
            }
        }
        if (asked == 2)
        {
            // A row changed after it was added is measured again.
            RDB_TABLE_ROW *row = table->get_row(1);
            delete (*row)[0];
            (*row)[0] = new RDB_TABLE_STRING_ELEMENT("a much longer name than the others");
            RDB_TABLE_ROW *same = of_cells.get_row(1);
            delete (*same)[0];
            (*same)[0] = new RDB_TABLE_STRING_ELEMENT("a much longer name than the others");
            EXPECT_EQ(report(table.get()), report(&of_cells));
            continue;
        }
        EXPECT_EQ(report(table.get()), expected);
    }
}

TEST(RdbTable, RowsMadeInBatchesOnOtherThreadsReadAsRowsAddedOneByOne)
{
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("name " + std::string(static_cast<size_t>(i % 7), 'n'));
    const std::string long_text(5000, 'x');
    std::vector<std::vector<RDB_CELL_VALUE>> rows;
    rows.push_back({"Name", "Count", "Note"});
    for (int i = 0; i < 40; ++i)
        rows.push_back({names[static_cast<size_t>(i)], i * 37, i == 25 ? std::string_view(long_text) : "n"});
    const auto report = &rendered_alone;
    RDB_TABLE_OBJECT one_by_one("Rows");
    for (const auto &values : rows)
        one_by_one.add_value_row(values);
    const std::string expected = report(&one_by_one);
    // Batches of 10 rows, one with a row too large for one block; the
    // second case has a table that no longer measures its rows.
    for (bool measuring : {true, false})
    {
        SCOPED_TRACE(measuring);
        RDB_TABLE_OBJECT table("Rows");
        if (!measuring)
        {
            table.add_value_row({"gone"});
            table.remove_row(0);
        }
        std::vector<std::unique_ptr<RDB_VALUE_ROW_BATCH>> batches;
        for (size_t b = 0; b < 5; ++b)
            batches.push_back(std::make_unique<RDB_VALUE_ROW_BATCH>(table));
        std::vector<std::thread> threads;
        for (size_t b = 0; b < 4; ++b)
        {
            threads.emplace_back([&, b] {
                for (size_t r = b * 10; r < std::min(rows.size(), b * 10 + 10); ++r)
                    batches[b]->add(rows[r]);
            });
        }
        for (std::thread &t : threads)
            t.join();
        batches[4]->add(rows[40]);
        // A batch not appended frees its rows.
        RDB_VALUE_ROW_BATCH dropped(table);
        dropped.add(rows[3]);
        for (auto &batch : batches)
        {
            table.add_value_rows(*batch);
            EXPECT_EQ(batch->size(), 0u);
        }
        ASSERT_EQ(table.get_number_of_rows(), 41);
        EXPECT_EQ(report(&table), expected);
        if (measuring)
        {
            ASSERT_NE(table.get_measured_widths(), nullptr);
            EXPECT_EQ(*table.get_measured_widths(), *one_by_one.get_measured_widths());
        }
    }
}

// Batches made where others ended before (whose lists the thread keeps),
// appended, dropped or cleared and used again, hold only their own rows.
TEST(RdbTable, BatchesMadeAfterOthersEndedHoldOnlyTheirOwnRows)
{
    constexpr size_t ROWS = 300;
    std::vector<std::string> names;
    for (size_t i = 0; i < 3 * ROWS; ++i)
        names.push_back("row " + std::to_string(i) + std::string(i % 13, 'r'));
    const auto add_rows = [&names](RDB_VALUE_ROW_BATCH &batch, size_t from) {
        std::vector<std::string_view> texts;
        for (size_t i = from; i < from + ROWS; ++i)
            texts.insert(texts.end(), {names[i], "on", "off"});
        batch.add_text_rows(texts, 3);
    };
    RDB_TABLE_OBJECT one_by_one("Rows");
    for (size_t i = 0; i < 2 * ROWS; ++i)
        one_by_one.add_value_row({names[i], "on", "off"});
    const std::string expected = rendered_alone(&one_by_one);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        RDB_TABLE_OBJECT table("Rows");
        {
            RDB_VALUE_ROW_BATCH dropped(table);
            add_rows(dropped, 2 * ROWS);
        }
        // Each batch made next takes the list of the one ended or cleared
        // just before.
        RDB_VALUE_ROW_BATCH first(table);
        add_rows(first, 2 * ROWS);
        first.clear();
        EXPECT_EQ(first.size(), 0u);
        RDB_VALUE_ROW_BATCH second(table);
        add_rows(first, 0);
        add_rows(second, ROWS);
        table.add_value_rows(first);
        table.add_value_rows(second);
        EXPECT_EQ(rendered_alone(&table), expected);
    }
}

// Room reserved for many rows, fresh or the room a table ended before
// left on the thread, holds the rows as a table grown row by row does.
TEST(RdbTable, RowsAddedAfterRoomIsReservedReadAsRowsOfAGrownTable)
{
    auto fill = [](RDB_TABLE_OBJECT &table, int rows, size_t room) {
        table.add_value_row({"Name", "Count"});
        // The header row is kept when the room is taken.
        table.reserve_rows(room);
        table.reserve_rows(10);
        for (int i = 0; i < rows; ++i)
            table.add_value_row({"row " + std::to_string(i), i});
    };
    const auto report = &rendered_alone;
    RDB_TABLE_OBJECT grown("Rows");
    fill(grown, 6000, 0);
    const std::string expected = report(&grown);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // The first round's table leaves its room on the thread; the
        // second round's takes it.
        RDB_TABLE_OBJECT table("Rows");
        fill(table, 6000, 6001);
        ASSERT_EQ(table.get_number_of_rows(), 6001);
        EXPECT_EQ(report(&table), expected);
    }
}

// Rows made from values added after the table stopped measuring its rows
// (a row removed) or was emptied, and rows of a batch made meanwhile, read
// and measure as the same rows added to a new table.
TEST(RdbTable, RowsAddedAfterRemovalsAndClearsReadAsRowsOfANewTable)
{
    auto add_rows = [](RDB_TABLE_OBJECT &table, int from) {
        for (int i = from; i < from + 300; ++i)
            table.add_value_row({"row " + std::string(static_cast<size_t>(i % 37), 'r'), i, "x"});
    };
    const std::vector<std::pair<const char *, std::function<void(RDB_TABLE_OBJECT &)>>> histories = {
        {"row removed", [&](RDB_TABLE_OBJECT &t) { t.remove_row(1); }},
        {"cleared", [&](RDB_TABLE_OBJECT &t) { t.clear_rows(); }},
        {"row removed, then cleared",
         [&](RDB_TABLE_OBJECT &t) {
             t.remove_row(0);
             t.clear_rows();
         }},
        {"batch made while no rows are measured, appended after a clear",
         [&](RDB_TABLE_OBJECT &t) {
             t.remove_row(0);
             RDB_VALUE_ROW_BATCH batch(t);
             batch.add_texts(std::vector<std::string_view>{"from the batch", "1"});
             t.clear_rows();
             t.add_value_rows(batch);
         }},
    };
    for (const auto &[what, history] : histories)
    {
        SCOPED_TRACE(what);
        RDB_TABLE_OBJECT table("Rows");
        table.add_value_row({"Name", "Count", "Note"});
        table.add_value_row({std::string(90, 'w'), 1, "wide"});
        add_rows(table, 0);
        history(table);
        add_rows(table, 1000);
        const std::string written = rendered_alone(&table);
        const std::vector<size_t> *widths = table.get_measured_widths();
        const std::vector<size_t> measured = widths != nullptr ? *widths : std::vector<size_t>();
        // The same rows, added to a new table that measures them all.
        RDB_TABLE_OBJECT fresh("Rows");
        for (const RDB_TABLE_ROW *row : std::as_const(table))
        {
            std::vector<std::string> texts;
            for (const RDB_TABLE_ELEMENT *cell : *row)
                texts.push_back(cell->get_string());
            std::vector<RDB_CELL_VALUE> values(texts.begin(), texts.end());
            fresh.add_value_row(values);
        }
        EXPECT_EQ(written, rendered_alone(&fresh));
        ASSERT_NE(fresh.get_measured_widths(), nullptr);
        if (widths != nullptr)
        {
            EXPECT_EQ(measured, *fresh.get_measured_widths());
        }
    }
}

TEST(RdbTable, RowsOfTextsMadeInABatchReadAsRowsOfValues)
{
    const std::string long_text(5000, 'y');
    const std::vector<std::vector<std::string_view>> rows = {
        {"Name", "Kind", "Note"}, {"a", "", "seventeen letters"}, {"abcdefgh", "abcd", "abc"},
        {"", "0123456789abcdef", "x"}, {"wide", long_text, "z"}};
    // Without and with a row too large for one block.
    for (size_t count : {rows.size() - 1, rows.size()})
    {
        RDB_TABLE_OBJECT one_by_one("Rows");
        RDB_TABLE_OBJECT batched("Rows");
        RDB_VALUE_ROW_BATCH batch(batched);
        for (size_t r = 0; r < count; ++r)
        {
            std::vector<RDB_CELL_VALUE> values(rows[r].begin(), rows[r].end());
            one_by_one.add_value_row(values);
            batch.add_texts(rows[r]);
        }
        batched.add_value_rows(batch);
        EXPECT_EQ(data_rows(batched), data_rows(one_by_one));
        ASSERT_NE(batched.get_measured_widths(), nullptr);
        EXPECT_EQ(*batched.get_measured_widths(), *one_by_one.get_measured_widths());
    }
}

// Rows of texts made many at once read as rows made one by one, and are
// measured alike: numbers of columns made by a loop of their own length and
// others, texts of every short length, a row too large for one block, and
// enough rows to take the thread's pool through several chunks. Texts of
// at most 16 bytes alone give their columns' widths in their own cases.
TEST(RdbTable, RowsOfTextsMadeManyAtOnceReadAsRowsMadeOneByOne)
{
    const std::string letters(40, 'q');
    const std::string long_text(5000, 'y');
    // A row too large for one block is measured by the table itself.
    // The texts of column c are up to longest - c * narrower bytes long.
    struct CASE
    {
        size_t columns;
        bool with_long_row;
        size_t longest = 40;
        size_t narrower = 0;
    };
    const CASE cases[] = {{1, false},  {3, true},  {5, false},  {5, true},          {7, false},
                          {9, false},  {12, true}, {14, false}, {2, false, 16, 3}, {3, false, 16, 5}};
    for (const auto &[columns, with_long_row, longest, narrower] : cases)
    {
        SCOPED_TRACE(columns);
        SCOPED_TRACE(with_long_row);
        SCOPED_TRACE(longest);
        constexpr size_t ROWS = 3000;
        std::vector<std::string_view> texts;
        for (size_t r = 0; r < ROWS; ++r)
        {
            for (size_t c = 0; c < columns; ++c)
            {
                const size_t length = (r * 7 + c * 13) % (longest + 1 - c * narrower);
                texts.push_back(with_long_row && r == 777 && c + 1 == columns ? std::string_view(long_text)
                                                               : std::string_view(letters).substr(0, length));
            }
        }
        RDB_TABLE_OBJECT one_by_one("Rows");
        RDB_VALUE_ROW_BATCH single(one_by_one);
        for (size_t r = 0; r < ROWS; ++r)
            single.add_texts(std::span<const std::string_view>(texts).subspan(r * columns, columns));
        one_by_one.add_value_rows(single);
        RDB_TABLE_OBJECT at_once("Rows");
        RDB_VALUE_ROW_BATCH batch(at_once);
        // Runs of 64 rows, the last one shorter.
        for (size_t r = 0; r < ROWS; r += 64)
            batch.add_text_rows(std::span<const std::string_view>(texts).subspan(
                                    r * columns, std::min<size_t>(64, ROWS - r) * columns),
                                columns);
        EXPECT_EQ(batch.size(), ROWS);
        at_once.add_value_rows(batch);
        EXPECT_EQ(data_rows(at_once), data_rows(one_by_one));
        ASSERT_NE(at_once.get_measured_widths(), nullptr);
        EXPECT_EQ(*at_once.get_measured_widths(), *one_by_one.get_measured_widths());
    }
}

// Rows that end in shared texts, given once a call, read and measure as the
// same rows made one by one: the shared texts of each call differ (empty,
// every short length, longer than any own text, and one too large for a
// block, which makes every row of its call one of cells), a row of own texts
// too large for a block sits among the others, and a call without rows.
// Shared texts of up to 16 bytes in all are stored as 16 bytes: calls whose
// shared texts are 16 bytes or less in all, in every split, or just more.
TEST(RdbTable, RowsEndingInSharedTextsReadAsRowsMadeOneByOne)
{
    const std::string letters(40, 'q');
    std::string shared_letters;
    for (size_t i = 0; i < 60; ++i)
        shared_letters += static_cast<char>('a' + i % 26);
    const std::string long_text(5000, 'y');
    struct CASE
    {
        size_t own;
        size_t shared;
        bool with_long_own;
        bool with_long_shared;
        bool short_shared = false;
    };
    // Three own and two shared texts take a loop of their own. A row too
    // large for a block has the table measure every row of the batch.
    const CASE cases[] = {{3, 2, false, false},       {3, 2, true, false}, {3, 2, false, true},
                          {3, 2, false, false, true}, {2, 1, false, false}, {1, 3, true, true}};
    // The two shared texts' lengths of a call where they are short.
    constexpr std::array<std::array<size_t, 2>, 10> SHORT_SHARED{
        {{0, 0}, {1, 0}, {0, 1}, {8, 8}, {9, 7}, {16, 0}, {0, 16}, {5, 11}, {17, 0}, {3, 4}}};
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.own);
        SCOPED_TRACE(c.shared);
        SCOPED_TRACE(c.with_long_own);
        SCOPED_TRACE(c.with_long_shared);
        SCOPED_TRACE(c.short_shared);
        constexpr size_t ROWS = 3000;
        constexpr size_t CALL_ROWS = 64;
        std::vector<std::string_view> texts;
        for (size_t r = 0; r < ROWS; ++r)
        {
            for (size_t k = 0; k < c.own; ++k)
                texts.push_back(c.with_long_own && r == 1500 && k == 0 ? std::string_view(long_text)
                                                    : std::string_view(letters).substr(0, (r * 7 + k * 13) % 41));
        }
        const auto shared_of = [&](size_t call) {
            std::vector<std::string_view> shared;
            for (size_t k = 0; k < c.shared; ++k)
                shared.push_back(c.with_long_shared && call == 5 && k + 1 == c.shared
                                     ? std::string_view(long_text)
                                 : c.short_shared
                                     ? std::string_view(shared_letters).substr(call % 7, SHORT_SHARED[call % 10][k])
                                     : std::string_view(shared_letters).substr(0, (call * 11 + k * 17) % 61));
            return shared;
        };
        RDB_TABLE_OBJECT one_by_one("Rows");
        RDB_VALUE_ROW_BATCH single(one_by_one);
        RDB_TABLE_OBJECT at_once("Rows");
        RDB_VALUE_ROW_BATCH batch(at_once);
        for (size_t r = 0, call = 0; r < ROWS; r += CALL_ROWS, ++call)
        {
            const std::vector<std::string_view> shared = shared_of(call);
            const size_t rows = std::min(CALL_ROWS, ROWS - r);
            for (size_t k = r; k < r + rows; ++k)
            {
                std::vector<std::string_view> row(texts.begin() + static_cast<ptrdiff_t>(k * c.own),
                                                  texts.begin() + static_cast<ptrdiff_t>((k + 1) * c.own));
                row.insert(row.end(), shared.begin(), shared.end());
                single.add_texts(row);
            }
            batch.add_text_rows(std::span<const std::string_view>(texts).subspan(r * c.own, rows * c.own), c.own,
                                shared);
            // No rows: nothing is added nor measured.
            batch.add_text_rows({}, c.own, std::vector<std::string_view>(c.shared, std::string_view(long_text)));
        }
        EXPECT_EQ(batch.size(), ROWS);
        one_by_one.add_value_rows(single);
        at_once.add_value_rows(batch);
        EXPECT_EQ(data_rows(at_once), data_rows(one_by_one));
        ASSERT_NE(one_by_one.get_measured_widths(), nullptr);
        ASSERT_NE(at_once.get_measured_widths(), nullptr);
        EXPECT_EQ(*at_once.get_measured_widths(), *one_by_one.get_measured_widths());
    }
}

// Rows whose own texts a source gives as each is made read and measure as
// the same rows made one by one, made OWN and SHARED texts a row: calls
// ended by the source (which answers false) and by the rows asked for, texts
// of every length up to 40, with or without a row too large for a block
// among them (which has the table measure every row of the batch).
// READABLE: the source promises the 16 bytes from each text's start may be
// read (each lies at the start of a longer text). RESERVED: the batch's room
// is made first (for rows of more cells than these), which makes no row and
// leaves no width.
template <size_t OWN, size_t SHARED, bool READABLE = false, bool RESERVED = false>
void expect_rows_from_a_source_as_one_by_one(bool with_long_row)
{
    SCOPED_TRACE(OWN);
    SCOPED_TRACE(SHARED);
    SCOPED_TRACE(READABLE);
    SCOPED_TRACE(RESERVED);
    SCOPED_TRACE(with_long_row);
    const std::string letters(40, 'q');
    const std::string long_text(5000, 'y');
    constexpr size_t ROWS = 2000;
    std::vector<std::string_view> texts;
    for (size_t r = 0; r < ROWS; ++r)
    {
        for (size_t c = 0; c < OWN; ++c)
            texts.push_back(with_long_row && r == 777 && c == 0
                                ? std::string_view(long_text)
                                : std::string_view(letters).substr(0, (r * 7 + c * 13) % 41));
    }
    std::array<std::string_view, SHARED> shared;
    for (size_t c = 0; c < SHARED; ++c)
        shared[c] = std::string_view(letters).substr(0, 5 + 9 * c);
    RDB_TABLE_OBJECT one_by_one("Rows");
    RDB_VALUE_ROW_BATCH single(one_by_one);
    for (size_t r = 0; r < ROWS; ++r)
    {
        std::vector<std::string_view> row(texts.begin() + static_cast<ptrdiff_t>(r * OWN),
                                          texts.begin() + static_cast<ptrdiff_t>((r + 1) * OWN));
        row.insert(row.end(), shared.begin(), shared.end());
        single.add_texts(row);
    }
    one_by_one.add_value_rows(single);
    RDB_TABLE_OBJECT from_source("Rows");
    RDB_VALUE_ROW_BATCH batch(from_source);
    if constexpr (RESERVED)
    {
        batch.reserve(ROWS, OWN + SHARED + 3);
        EXPECT_EQ(batch.size(), 0u);
    }
    // The source ends at each multiple of 90 rows; a call asks for 64.
    size_t given = 0;
    while (given < ROWS)
    {
        const size_t end = std::min(ROWS, (given / 90 + 1) * 90);
        const size_t asked = std::min<size_t>(64, ROWS - given);
        const size_t before = given;
        const auto source = [&](std::array<std::string_view, OWN> &own) {
            if (given == end)
                return false;
            std::copy_n(texts.begin() + static_cast<ptrdiff_t>(given * OWN), OWN, own.begin());
            ++given;
            return true;
        };
        size_t made = 0;
        if constexpr (READABLE)
            made = batch.add_text_rows_from<OWN, SHARED>(rdb_detail::READABLE_TEXT_ROWS{source}, asked, shared);
        else
            made = batch.add_text_rows_from<OWN, SHARED>(source, asked, shared);
        EXPECT_EQ(made, std::min(asked, end - before));
        EXPECT_EQ(given, before + std::min(asked, end - before));
    }
    EXPECT_EQ(batch.size(), ROWS);
    from_source.add_value_rows(batch);
    EXPECT_EQ(data_rows(from_source), data_rows(one_by_one));
    ASSERT_NE(from_source.get_measured_widths(), nullptr);
    EXPECT_EQ(*from_source.get_measured_widths(), *one_by_one.get_measured_widths());
}

// Rows of up to three own texts mark their sizes as they are copied, rows
// of more widen the widths a row.
TEST(RdbTable, RowsOfTextsFromASourceReadAsRowsMadeOneByOne)
{
    for (const bool with_long_row : {false, true})
    {
        expect_rows_from_a_source_as_one_by_one<3, 2>(with_long_row);
        expect_rows_from_a_source_as_one_by_one<1, 1>(with_long_row);
        expect_rows_from_a_source_as_one_by_one<2, 0>(with_long_row);
        expect_rows_from_a_source_as_one_by_one<5, 0>(with_long_row);
        expect_rows_from_a_source_as_one_by_one<3, 2, true>(with_long_row);
        expect_rows_from_a_source_as_one_by_one<5, 0, false, true>(with_long_row);
    }
}

// Rows of texts read as rows made one by one where a text's 16 bytes from
// its start would pass into a page that cannot be read: texts of every short
// length ending at such a page, in each column, empty texts lying at it and
// nowhere, among texts of other letters; with and without shared texts.
TEST(RdbTable, RowsOfTextsEndingBeforeAnUnreadablePageReadAsRowsMadeOneByOne)
{
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void *const mapped = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    const std::unique_ptr<void, std::function<void(void *)>> unmap(mapped,
                                                                    [page](void *at) { ::munmap(at, 2 * page); });
    char *const bytes = static_cast<char *>(mapped);
    for (size_t i = 0; i < page; ++i)
        bytes[i] = static_cast<char>('a' + i % 23);
    ASSERT_EQ(::mprotect(bytes + page, page, PROT_NONE), 0);
    constexpr size_t OWN = 3;
    std::vector<std::string_view> texts;
    for (size_t length = 0; length <= 17; ++length)
    {
        for (size_t at_end = 0; at_end < OWN; ++at_end)
        {
            for (size_t c = 0; c < OWN; ++c)
                texts.push_back(c == at_end ? std::string_view(bytes + page - length, length)
                                            : std::string_view(bytes + (length * 31 + c * 57) % 2000, (length + c) % 18));
        }
    }
    texts.insert(texts.end(), {std::string_view(), "x", "yz"});
    const size_t rows = texts.size() / OWN;
    const std::vector<std::string_view> shared{"entity", "section"};
    for (const bool with_shared : {false, true})
    {
        SCOPED_TRACE(with_shared);
        RDB_TABLE_OBJECT one_by_one("Rows");
        RDB_VALUE_ROW_BATCH single(one_by_one);
        for (size_t r = 0; r < rows; ++r)
        {
            std::vector<std::string_view> row(texts.begin() + static_cast<ptrdiff_t>(r * OWN),
                                              texts.begin() + static_cast<ptrdiff_t>((r + 1) * OWN));
            if (with_shared)
                row.insert(row.end(), shared.begin(), shared.end());
            single.add_texts(row);
        }
        one_by_one.add_value_rows(single);
        RDB_TABLE_OBJECT at_once("Rows");
        RDB_VALUE_ROW_BATCH batch(at_once);
        if (with_shared)
            batch.add_text_rows(texts, OWN, shared);
        else
            batch.add_text_rows(texts, OWN);
        at_once.add_value_rows(batch);
        EXPECT_EQ(data_rows(at_once), data_rows(one_by_one));
    }
}

TEST(RdbTable, RowsWrittenInPlaceTakeOneBlockOfTheirSizeAndMakeTheirCells)
{
    // A row of a name and two short texts (36 bytes in all) takes one
    // 64-byte block, one byte more the next size; its cells, made where its
    // lengths and texts were, read the same texts. Rows are made from an
    // array of lengths and from three lengths passed as values, in turns.
    struct CASE
    {
        std::vector<std::string> texts;
        size_t block;
    };
    const std::vector<CASE> cases = {
        {{"bb1|bb2|bb3|bb4|lut_123456", "3 / 6", "100 %"}, 64},
        {{"bb1|bb2|bb3|bb4|lut_1234567", "3 / 6", "100 %"}, 80},
        {{"a", "", "b"}, 64},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.texts[0]);
        auto make = [&c](bool as_values) {
            const uint32_t lengths[3] = {static_cast<uint32_t>(c.texts[0].size()),
                                         static_cast<uint32_t>(c.texts[1].size()),
                                         static_cast<uint32_t>(c.texts[2].size())};
            char *at = nullptr;
            RDB_TABLE_ROW *row =
                as_values ? RDB_TABLE_ROW::make_for_three_texts(lengths[0] | uint64_t{lengths[1]} << 32, lengths[2], at)
                          : RDB_TABLE_ROW::make_for_texts(lengths, at);
            for (const std::string &text : c.texts)
            {
                std::copy(text.begin(), text.end(), at);
                at += text.size();
            }
            return row;
        };
        std::vector<RDB_TABLE_ROW *> rows;
        for (int i = 0; i < 4; ++i)
            rows.push_back(make(i % 2 != 0));
        if (rdb_detail::CELL_POOLING)
        {
            // Blocks are cut one after the other (a new chunk may come
            // between two of them, not between three pairs).
            size_t apart = 0;
            for (size_t i = 1; i < rows.size(); ++i)
            {
                const auto step = reinterpret_cast<const char *>(rows[i]) - reinterpret_cast<const char *>(rows[i - 1]);
                apart += step == static_cast<std::ptrdiff_t>(c.block);
            }
            EXPECT_GE(apart, 2u);
        }
        for (RDB_TABLE_ROW *row : rows)
        {
            const RDB_TABLE_ROW &shown = *row;
            ASSERT_EQ(shown.size(), 3u);
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(shown[i]->get_string(), c.texts[i]);
            for (RDB_TABLE_ELEMENT *cell : *row)
                delete cell;
            delete row;
        }
    }
}

// Rows made from values added one by one: rows of three cells take the
// table's shortest path, other rows the others (fewer or more cells than
// the widths measured so far, an int cell's flag in its length). The table
// reads and measures as the same rows of cells.
TEST(RdbTable, RowsOfThreeCellsAndOthersAddedOneByOneMeasureAsRowsOfCells)
{
    const std::string pattern = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    auto text = [&](size_t size) { return std::string_view(pattern).substr(0, size); };
    using ROWS = std::vector<std::vector<RDB_CELL_VALUE>>;
    const std::vector<std::pair<const char *, ROWS>> tables = {
        {"three cells under a header of three",
         {{"Atom", "Inputs used", "Inputs"},
          {text(26), "3 / 6", "50 %"},
          {text(5), 1234567, text(1)},
          {text(2), text(17), -12},
          {text(40), "", text(33)},
          {text(1), text(2), text(3)}}},
        {"three cells among rows of two and four",
         {{"Name", "Count", "Note", "Extra"},
          {text(9), 7},
          {text(30), text(3), text(12)},
          {text(3), text(4), text(5), text(61)},
          {text(8), 2147483647, text(2)},
          {text(1)},
          {text(2), text(20), text(4)}}},
        {"three cells while fewer columns are measured",
         {{"Name", "Count"},
          {text(4), 1},
          {text(6), text(7), text(8)},
          {text(11), text(2), text(19)},
          {text(3), 99, text(1), text(2), text(44)},
          {text(14), text(1), text(6)}}},
    };
    for (const auto &[what, rows] : tables)
    {
        SCOPED_TRACE(what);
        RDB_TABLE_OBJECT of_values("Rows");
        RDB_TABLE_OBJECT of_cells("Rows");
        // Room for every row, so that each row is added the shortest way
        // its cells allow.
        of_values.reserve_rows(rows.size());
        std::vector<size_t> widths;
        for (const auto &values : rows)
        {
            of_values.add_row(rdb_create_value_row(values));
            RDB_TABLE_ROW *row = cells_row(values);
            if (row->size() > widths.size())
                widths.resize(row->size(), 0);
            for (size_t c = 0; c < row->size(); ++c)
                widths[c] = std::max(widths[c], (*row)[c]->get_string().size());
            of_cells.add_row(row);
        }
        const std::vector<size_t> *measured = of_values.get_measured_widths();
        ASSERT_NE(measured, nullptr);
        EXPECT_EQ(*measured, widths);
        EXPECT_EQ(rendered_alone(&of_values), rendered_alone(&of_cells));
    }
}

// Rows of three texts made straight into the table, the usual way where the
// table refuses one (three columns not measured yet, a full list): the table
// reads and measures as the same rows added one by one. Texts too long for
// one block are refused with nothing made.
TEST(RdbTable, RowsOfThreeTextsMadeIntoTheTableMeasureAsRowsAddedOneByOne)
{
    std::string pattern;
    for (size_t i = 0; i < 64; ++i)
        pattern += static_cast<char>('a' + i % 26);
    auto text = [&](size_t size) { return std::string_view(pattern).substr(0, size); };
    using ROWS = std::vector<std::array<std::string_view, 3>>;
    ROWS grown;
    for (size_t i = 0; i < 40; ++i)
        grown.push_back({text(1 + i % 29), text(i % 5 == 0 ? 17 : 5), text(i % 11)});
    const std::vector<std::vector<std::string_view>> headers = {
        {"Atom", "Inputs used", "Inputs"}, {"Name", "Count"}, {}};
    for (const auto &header : headers)
    {
        SCOPED_TRACE(header.size());
        RDB_TABLE_OBJECT made_in("Rows");
        RDB_TABLE_OBJECT added("Rows");
        if (!header.empty())
        {
            made_in.add_row(rdb_create_text_row(header));
            added.add_row(rdb_create_text_row(header));
        }
        size_t refused = 0;
        for (const auto &texts : grown)
        {
            char *at = nullptr;
            const uint64_t first_two = texts[0].size() | uint64_t{texts[1].size()} << 32;
            const uint32_t third = static_cast<uint32_t>(texts[2].size());
            RDB_TABLE_ROW *row = made_in.add_row_of_three_texts(first_two, third, at);
            if (row == nullptr)
            {
                ++refused;
                made_in.add_row(rdb_create_text_row({texts[0], texts[1], texts[2]}));
            }
            else
            {
                for (std::string_view t : texts)
                    at = std::copy(t.begin(), t.end(), at);
            }
            added.add_row(rdb_create_text_row({texts[0], texts[1], texts[2]}));
        }
        // At least one row found the list full (and the first where no
        // header of three was measured).
        EXPECT_GE(refused, 1u);
        EXPECT_LT(refused, grown.size() / 2);
        const std::vector<size_t> *measured = made_in.get_measured_widths();
        const std::vector<size_t> *expected = added.get_measured_widths();
        ASSERT_NE(measured, nullptr);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(*measured, *expected);
        EXPECT_EQ(rendered_alone(&made_in), rendered_alone(&added));
    }
    // Texts too long for one block: nothing made, nothing added.
    RDB_TABLE_OBJECT table("Rows");
    table.reserve_rows(4);
    table.add_row(rdb_create_text_row(headers[0]));
    const char *const next = rdb_detail::pool_cursor.next;
    for (const auto &[first_two, third] : {std::pair<uint64_t, uint32_t>{4000 | uint64_t{60} << 32, 40},
                                           {40 | uint64_t{10} << 32, 4090}})
    {
        char *at = nullptr;
        EXPECT_EQ(table.add_row_of_three_texts(first_two, third, at), nullptr);
    }
    EXPECT_EQ(rdb_detail::pool_cursor.next, next);
    EXPECT_EQ(table.get_number_of_rows(), 1);
}

TEST(RdbTable, CellsOfARowMadeFromValuesAreMadeOnceForAllThreads)
{
    RDB_TABLE_ROW *row = rdb_create_value_row({"one", 2, "three", 4, "five", 6});
    std::vector<const RDB_TABLE_ELEMENT *> seen[4];
    std::vector<std::thread> threads;
    const RDB_TABLE_ROW &shared = *row;
    for (auto &cells : seen)
        threads.emplace_back([&shared, &cells] { cells.assign(shared.begin(), shared.end()); });
    for (std::thread &t : threads)
        t.join();
    for (const auto &cells : seen)
        EXPECT_EQ(cells, seen[0]);
    ASSERT_EQ(seen[0].size(), 6u);
    EXPECT_EQ(seen[0][5]->get_string(), "6");
    for (RDB_TABLE_ELEMENT *cell : *row)
        delete cell;
    delete row;
}

TEST(RdbReportGen, ALargeReportReplacesTheOneBeforeWhole)
{
    // Over a megabyte, so the earlier file is let go of off the caller's
    // thread: the new one must be in place, whole and alone, on return.
    RDB_FOLDER_OBJECT root("R");
    RDB_TABLE_OBJECT *table = rdb_create_table("Big");
    table->add_value_row({"Name", "Value"});
    for (int i = 0; i < 40000; ++i)
        table->add_value_row({"a name long enough to fill the file " + std::to_string(i), i});
    root.add_object_to_list(table);
    RDB_REPORT_GEN gen(&root, "X");
    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "big.rpt").string();
    for (int round = 0; round < 3; ++round)
    {
        table->add_value_row({"round", round});
        const std::string expected = gen.render(false);
        ASSERT_GT(expected.size(), size_t{1} << 20);
        ASSERT_TRUE(gen.write_report_files(path, false));
        EXPECT_EQ(kvtest::read_file(path), expected);
        size_t files = 0;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
            files += entry.path().filename() == "big.rpt" ? 1 : 100;
        EXPECT_EQ(files, 1u);
    }
}
