/*
 * Pins down how report folders, tables, rows and cells own one another, and how RDB_REPORT_GEN
 * turns a folder tree into text or a file. Many tests build a tree, render it and compare it with
 * text made another way: by hand, from cells made one by one, from a fresh table or from each
 * object rendered alone. File tests compare the file with that text, and a failed write must leave
 * the earlier file untouched. A folder deletes its objects and a table the cells of its rows, so
 * objects handed over are not deleted by the test. Rows standing alone are cleared explicitly.
 */
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "instancetree/instancetree.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "reportstore/rdb_report_gen.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/rdb_table.h"

namespace
{
// Objects of the store whose ends a test counts (each test sets the count
// to 0 first).
int s_ended = 0;

// Inherits the constructors of BASE, so it can stand wherever BASE does. The override needs a
// virtual destructor in BASE, and that makes the count rise also when a folder or a row deletes
// the object through a base pointer.
template <class BASE>
class COUNTED : public BASE
{
public:
    using BASE::BASE;
    ~COUNTED() override { ++s_ended; }
};
using COUNTED_TABLE = COUNTED<RDB_TABLE_OBJECT>;
// A string cell of a kind of its own.
using RDB_COUNTED_TEST_ELEMENT = COUNTED<RDB_TABLE_STRING_ELEMENT>;

// The same values as a row of cells made one by one.
RDB_TABLE_ROW *cells_row(const std::vector<RDB_CELL_VALUE> &values)
{
    // The reference side for rows made from values: an int becomes an int cell and the rest string
    // cells, without using the value row code under test. The row is the caller's until a table
    // takes it.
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
    s_ended = 0;
    {
        RDB_FOLDER_OBJECT root("Fitter");
        // With true a missing folder is made, and with false it is only looked for. A null parent
        // gives null in both cases.
        RDB_FOLDER_OBJECT *section = rdb_get_folder_by_name(&root, "Resource Section", true);
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(rdb_get_folder_by_name(&root, "Resource Section", false), section);
        EXPECT_EQ(rdb_get_folder_by_name(&root, "Missing", false), nullptr);
        EXPECT_EQ(rdb_get_folder_by_name(nullptr, "Resource Section", true), nullptr);

        auto *a = new COUNTED_TABLE("A");
        auto *b = new COUNTED_TABLE("B");
        EXPECT_TRUE(section->add_object_to_list(a));
        // Put on top, b comes before a although it was added later; the order is checked below.
        EXPECT_TRUE(section->add_object_to_list_top(b));
        // The refused add leaves a where it was, still owned by section.
        EXPECT_FALSE(root.add_object_to_list(a)) << "an object lives in one folder";
        RDB_FOLDER_OBJECT *inner = rdb_get_folder_by_name(section, "Inner", true);
        auto *loose = new RDB_FOLDER_OBJECT("Loose");
        EXPECT_TRUE(loose->add_object_to_list(new RDB_FOLDER_OBJECT("Child")));
        // A ring would leave no outer owner to delete the two folders, and a walk up the parents
        // would not end.
        EXPECT_FALSE(static_cast<RDB_FOLDER_OBJECT *>(loose->find_object("Child"))->add_object_to_list(loose))
            << "a folder cannot hold the folder that holds it";
        EXPECT_FALSE(inner->add_object_to_list(inner));
        // Removal deletes inner as well. loose never got a parent, so the test deletes it, and its
        // child goes with it.
        EXPECT_TRUE(section->remove_object_from_list(inner));
        delete loose;
        EXPECT_EQ(section->get_objects(), (std::vector<RDB_OBJECT *>{b, a}));
        // The path starts with the root's own name, whereas find_object_by_path starts below the
        // folder it is called on.
        EXPECT_EQ(a->get_path(), "Fitter/Resource Section/A");
        EXPECT_EQ(root.find_object_by_path("Resource Section/A"), a);
        // A is a table, so a further path part has nothing to search.
        EXPECT_EQ(root.find_object_by_path("Resource Section/A/x"), nullptr);
        EXPECT_EQ(root.find_object_by_path("Resource Section/C"), nullptr);
        EXPECT_EQ(rdb_get_folder_by_name(section, "A", true), nullptr) << "a table is no folder";

        RDB_TABLE_OBJECT same_name("A");
        // The comparison is by name: same_name is another object and lives in no folder.
        EXPECT_TRUE(rdb_object_exists_in_folder(section, &same_name));
        EXPECT_FALSE(rdb_object_exists_in_folder(&root, &same_name));

        EXPECT_TRUE(section->remove_object_from_list(b));
        // One deletion so far: removing b deleted it. Taking a out without delete must leave the
        // count at 1, and a second attempt fails because a is no longer a child.
        EXPECT_EQ(s_ended, 1);
        EXPECT_TRUE(rdb_remove_object_from_list_without_delete(section, a));
        EXPECT_FALSE(rdb_remove_object_from_list_without_delete(section, a));
        EXPECT_EQ(s_ended, 1);
        EXPECT_EQ(a->get_parent(), nullptr);
        // Ownership goes back to a folder here, so the end of root deletes a and the count reaches
        // 2 after the block.
        EXPECT_TRUE(root.add_object_to_list(a));
    }
    EXPECT_EQ(s_ended, 2) << "the folder deleted the table handed back to it";
}

TEST(RdbTable, RowsElementsAndColours)
{
    // The tree must outlive the cell made from its instance, whose text is the instance's path.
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
    // A null row is ignored, so the count below stays at 2.
    table->add_row(nullptr);
    EXPECT_EQ(table->get_number_of_rows(), 2);
    EXPECT_EQ(table->get_row(1)->at(0)->get_string(), "-42");
    EXPECT_EQ(table->get_row(1)->at(1)->get_string(), "top|b|x");
    EXPECT_EQ(table->get_row(1)->at(1)->get_foreground(), RDB_COLOR_RED);
    EXPECT_EQ(table->get_row(1)->at(1)->get_background(), RDB_COLOR_YELLOW);
    EXPECT_EQ(table->get_row(0)->at(0)->get_background(), RDB_COLOR_DEFAULT);
    EXPECT_EQ(rdb_create_table_element_from_iname(nullptr), nullptr);
    // The iterators refer to the table's own row pointers, so this swap reorders the rows without
    // copying a cell, and the row starting with -42 becomes the first.
    std::swap(*table->begin(), *(table->begin() + 1));
    EXPECT_EQ(table->get_row(0)->at(0)->get_string(), "-42");
    table->clear_rows();
    EXPECT_EQ(table->get_number_of_rows(), 0);
}

// Short texts and long ones come back equal, through every accessor, from a
// copied cell too and as written in a report.
TEST(RdbTable, StringCellsKeepShortAndLongTexts)
{
    // The lengths lie on both sides of 32 and far beyond it. The last text holds a NUL, so its
    // length of 10 is given explicitly; made from the literal alone it would stop after "nul".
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
        // Appending must keep what the string already holds, here "<".
        copy.append_string(appended);
        EXPECT_EQ(cell.get_text(), text);
        EXPECT_EQ(copy.get_string(), text);
        // The view may point into scratch, so scratch has to live as long as the view is read.
        EXPECT_EQ(copy.get_string_view(scratch), text);
        EXPECT_EQ(appended, "<" + text);
        table->add_row(rdb_create_row(std::vector<std::string>{text}));
    }
    // A null pointer counts as the empty text.
    EXPECT_EQ(RDB_TABLE_STRING_ELEMENT(static_cast<const char *>(nullptr)).get_text(), "");
    RDB_FOLDER_OBJECT root("R");
    root.add_object_to_list(table.release());
    const std::string report = RDB_REPORT_GEN(&root, "T").render(false);
    // The longest text has 5000 + 3 = 5003 characters and sets the column's width, so a text of 31
    // is followed by 4972 blanks and the empty one by 5003.
    for (const std::string &text : texts)
        EXPECT_NE(report.find("; " + text + std::string(5003 - text.size(), ' ') + " ;\n"), std::string::npos)
            << text.size();
}

namespace
{
// The row's texts, "-" for a null cell, each followed by a blank.
std::string row_texts(const RDB_TABLE_ROW &row)
{
    std::string out;
    for (const RDB_TABLE_ELEMENT *e : row)
        out += (e ? e->get_string() : std::string("-")) + " ";
    return out;
}
} // namespace

// A row is used as a vector of cells: it keeps its cells in order through
// inserts and erases, and its texts, short and long, through moves and
// swaps.
TEST(RdbTable, RowsBehaveAsVectorsOfCells)
{
    RDB_TABLE_ROW row;
    for (int i = 0; i < 10; ++i)
        row.push_back(new RDB_TABLE_INT_ELEMENT(i));
    EXPECT_EQ(row_texts(row), "0 1 2 3 4 5 6 7 8 9 ");
    // Inserting at index 2 gives 0 1 10 11 2 and so on; dropping the first cell then leaves 1 10
    // 11 2.
    row.insert(row.begin() + 2, {new RDB_TABLE_INT_ELEMENT(10), new RDB_TABLE_INT_ELEMENT(11)});
    row.erase(row.begin(), row.begin() + 1);
    row.insert(row.end(), new RDB_TABLE_STRING_ELEMENT("end"));
    EXPECT_EQ(row_texts(row), "1 10 11 2 3 4 5 6 7 8 9 end ");
    row.insert(row.begin() + 1, 2, nullptr);
    // The two null cells follow the 1, so the first six places are 1 - - 10 11 2, and the cells
    // after them are deleted. Null cells are allowed in a row and must survive the move further
    // down.
    row.resize(6);
    EXPECT_EQ(row_texts(row), "1 - - 10 11 2 ");
    EXPECT_EQ(row.back()->get_string(), "2");
    // Index 6 is one past the end; at() throws as a vector's does.
    EXPECT_THROW(row.at(6), std::out_of_range);

    // Rows made from values, before and after their cells were made.
    const std::string long_text(300, 'l');
    // Reads through get_text, which works whether or not the row's cells were made; row_texts
    // walks the cells themselves.
    auto texts = [](const RDB_TABLE_ROW &r) {
        std::string out;
        std::string scratch;
        for (size_t i = 0; i < r.size(); ++i)
            out += std::string(r.get_text(i, scratch)) + " ";
        return out;
    };
    for (const bool make_cells : {false, true})
    {
        SCOPED_TRACE(make_cells);
        std::unique_ptr<RDB_TABLE_ROW> short_row(rdb_create_value_row({"name", 42, "x"}));
        std::unique_ptr<RDB_TABLE_ROW> long_row(rdb_create_value_row({long_text, -7}));
        if (make_cells)
        {
            // Asking for one cell is enough to have the row's cells made, also through a const
            // row.
            EXPECT_EQ(std::as_const(*short_row)[1]->get_string(), "42");
            EXPECT_EQ(std::as_const(*long_row)[0]->get_string(), long_text);
        }
        RDB_TABLE_ROW moved(std::move(*short_row));
        // The source must be empty after the move, or two rows would hold the same cells.
        EXPECT_TRUE(short_row->empty());
        EXPECT_EQ(texts(moved), "name 42 x ");
        RDB_TABLE_ROW other(std::move(*long_row));
        // After the swap moved holds the long row and other the short one, so both kinds of text
        // pass through a move and a swap.
        std::swap(moved, other);
        EXPECT_EQ(texts(moved), long_text + " -7 ");
        EXPECT_EQ(row_texts(other), "name 42 x ");
        moved.clear();
        other.clear();
    }
    RDB_TABLE_ROW other{new RDB_TABLE_STRING_ELEMENT("replaced")};
    // Assigning deletes the "replaced" cell before the cells of row take its place.
    other = std::move(row);
    EXPECT_EQ(row_texts(other), "1 - - 10 11 2 ");
    EXPECT_TRUE(row.empty());
    other.clear();
}

// A member that takes cells out of a row deletes them, in a row of cells
// made one by one (counted here) as in a row made from values whose cells
// were made or not (the leak sanitizer watches those); a table deletes every
// cell of its rows.
TEST(RdbTable, RowsAndTablesDeleteTheCellsTheyDrop)
{
    // A case is one change to a row of the five cells 0 to 4, with the texts left afterwards and
    // the number of cells the change must delete. Growing the row deletes none and fills up with
    // null cells.
    struct CASE
    {
        const char *what;
        std::function<void(RDB_TABLE_ROW &)> change;
        const char *left;
        int deleted;
    };
    const std::vector<CASE> cases = {
        {"clear", [](RDB_TABLE_ROW &r) { r.clear(); }, "", 5},
        {"pop_back", [](RDB_TABLE_ROW &r) { r.pop_back(); }, "0 1 2 3 ", 1},
        {"erase one", [](RDB_TABLE_ROW &r) { r.erase(r.begin() + 1); }, "0 2 3 4 ", 1},
        {"erase a range", [](RDB_TABLE_ROW &r) { r.erase(r.begin() + 1, r.begin() + 4); }, "0 4 ", 3},
        {"resize to fewer", [](RDB_TABLE_ROW &r) { r.resize(2); }, "0 1 ", 3},
        {"resize to more", [](RDB_TABLE_ROW &r) { r.resize(7); }, "0 1 2 3 4 - - ", 0},
        {"moved over", [](RDB_TABLE_ROW &r) { r = RDB_TABLE_ROW{new RDB_TABLE_STRING_ELEMENT("new")}; }, "new ", 5},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        RDB_TABLE_ROW counted;
        for (int i = 0; i < 5; ++i)
            counted.push_back(new RDB_COUNTED_TEST_ELEMENT(std::to_string(i)));
        // Set back after the row is filled and right before the change, so that only deletions
        // made by the change are counted.
        s_ended = 0;
        c.change(counted);
        EXPECT_EQ(s_ended, c.deleted);
        EXPECT_EQ(row_texts(counted), c.left);
        counted.clear();

        for (const bool make_cells : {false, true})
        {
            std::unique_ptr<RDB_TABLE_ROW> values(rdb_create_value_row({"0", 1, "2", 3, "4"}));
            if (make_cells)
            {
                // Reading the last cell makes the row's cells, so the change meets made cells on
                // this pass and bare values on the other.
                EXPECT_EQ(std::as_const(*values).back()->get_string(), "4");
            }
            c.change(*values);
            EXPECT_EQ(row_texts(*values), c.left);
            // The row belongs to no table, so it is cleared here before it ends.
            values->clear();
        }
    }

    // A table deletes the cells of its rows: a cell of another kind, and a
    // cell put into a row after the row was added.
    s_ended = 0;
    auto *table = new RDB_TABLE_OBJECT("kinds");
    for (int i = 0; i < 50; ++i)
        table->add_row(rdb_create_row({"row " + std::to_string(i), std::to_string(i % 7)}));
    table->add_row(new RDB_TABLE_ROW{new RDB_COUNTED_TEST_ELEMENT("counted")});
    RDB_TABLE_ROW *changed = table->get_row(12);
    // Assigning through [] only overwrites the pointer, so the old cell has to be deleted first or
    // it would leak.
    delete (*changed)[1];
    (*changed)[1] = new RDB_COUNTED_TEST_ELEMENT("counted");
    table->get_row(13)->push_back(new RDB_COUNTED_TEST_ELEMENT("counted"));
    delete table;
    // Three counted cells: one added inside its row, one put in place of a string cell in row 12
    // and one appended to row 13 after that row was added.
    EXPECT_EQ(s_ended, 3);
}

// "||" paths may name objects whose names hold a "/"; cells by position.
TEST(RdbTable, BarPathsAndCellsByPosition)
{
    RDB_FOLDER_OBJECT root("main");
    RDB_FOLDER_OBJECT *place = rdb_get_folder_by_name(rdb_get_folder_by_name(&root, "Fitter", true), "Place Stage", true);
    auto *io = rdb_create_table("I/O Usage");
    ASSERT_TRUE(place->add_object_to_list(io));
    // A path with "||" is split at the bars alone, so "I/O Usage" stays one name; split at "/" it
    // would fall into "I" and "O Usage". Names without a "/" can be reached in either form.
    EXPECT_EQ(root.find_object_by_path("Fitter||Place Stage||I/O Usage"), io);
    EXPECT_EQ(root.find_object_by_path("Fitter||Place Stage||I"), nullptr);
    EXPECT_EQ(root.find_object_by_path("Fitter||Place Stage"), place);
    EXPECT_EQ(root.find_object_by_path("Fitter/Place Stage"), place);

    EXPECT_EQ(io->get_number_of_columns(), 0);
    io->add_row(rdb_create_row({"Resource", "|", "|a"}));
    io->add_row(rdb_create_row({"ALMs"}));
    // The second row has a single cell and does not lower the count set by the wider one.
    EXPECT_EQ(io->get_number_of_columns(), 3);
    EXPECT_EQ(io->get_element(0, 2)->get_string(), "|a");
    EXPECT_EQ(io->get_element(1, 0)->get_string(), "ALMs");
    EXPECT_EQ(io->get_element(1, 1), nullptr) << "a short row";
    // A position outside the table, whether past the last row or at a negative column, gives null
    // and does not throw.
    EXPECT_EQ(io->get_element(2, 0), nullptr);
    EXPECT_EQ(io->get_element(0, -1), nullptr);
}

TEST(RdbTable, NameConstantsAreDistinctTexts)
{
    std::set<std::string> seen;
    for (const RDB_NAME_CONSTANT_INFO &c : rdb_name_constants())
    {
        EXPECT_FALSE(std::string(c.text).empty()) << c.identifier;
        // Insertion into the set fails for a text seen before, so a constant that repeats another
        // is reported by its identifier.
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
    // Shorter than the header on purpose: the missing cell must print as blanks with its
    // separators kept.
    table->add_row(rdb_create_row({"Pins"}));
    table->set_footer("Counts include routing.");
    table->set_to_output_ascii_footer(true);
    section->add_object_to_list(table);
    RDB_TABLE_OBJECT *empty = rdb_create_table("Empty");
    // The ASCII footer is not switched on for this table, so the text must not appear in the
    // report.
    empty->set_footer("hidden");
    root.add_object_to_list(empty);

    RDB_REPORT_GEN gen(&root, "Fit Report");
    gen.add_toc_entry(table);
    // A null entry is ignored, so the contents list has a single line.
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
    // A table without rows gives its title box alone: no column rule and no closing rule follow.
    const std::string rest = "== Fitter ==\n\n== Fitter/Section ==\n\n"
                             "+--------------+\n; Fitter/Empty ;\n\n";
    // The title box is sized by the path, 20 characters plus a blank on each side, and not by the
    // table's columns, so the two rules differ in length.
    EXPECT_EQ(gen.render(true), "Fit Report\n==========\n\nTable of Contents\n  1. Fitter/Section/Usage\n\n" +
                                    table_text + rest);
    // The table was written as an entry; the folder walk does not repeat it.
    EXPECT_EQ(gen.render(false), "Fit Report\n==========\n\n" + table_text + rest);

    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "fit.rpt").string();
    ASSERT_TRUE(gen.write_report_files(path, false));
    EXPECT_EQ(kvtest::read_file(path), gen.render(false));
    // Writing does not make a missing folder; it fails and leaves the disk as it was.
    EXPECT_FALSE(gen.write_report_files((dir.path() / "missing" / "fit.rpt").string(), false));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

TEST(RdbReportGen, LargeTablesKeepRowOrder)
{
    // Many rows: the widest cell sits in the last row, a hidden column is
    // left out, and the lines come in row order with the rule after the
    // header only.
    constexpr int k_rows = 20000;
    RDB_FOLDER_OBJECT root("R");
    RDB_TABLE_OBJECT *table = rdb_create_table("Big");
    table->add_row(rdb_create_row({"Name", "Hidden", "Count"}));
    // Room made after the header keeps the header first.
    table->reserve_rows(k_rows);
    for (int i = 1; i < k_rows; ++i)
    {
        RDB_TABLE_ROW *row = rdb_create_row({"n" + std::to_string(i), "x"});
        // The last row holds 1234567, seven digits against the five letters of "Count", so the
        // column's width is known only after every row has been measured.
        row->push_back(new RDB_TABLE_INT_ELEMENT(i == k_rows - 1 ? 1234567 : i % 10));
        table->add_row(row);
    }
    table->set_column_hidden(1, true);
    root.add_object_to_list(table);

    // The last name is "n19999", so the width is 1 + 5 = 6.
    const size_t name_width = std::string("n").size() + std::to_string(k_rows - 1).size();
    auto cell = [](const std::string &text, size_t width) { return text + std::string(width - text.size(), ' '); };
    // The count column is 7 wide, and a blank on each side makes 9 dashes. The hidden column has
    // no part in the rule.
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
    // Texts of every length up to their column's width, empty cells, int
    // cells and rows of cells among rows made from values, in tables of
    // columns narrow and wide, small and larger than a piece handed to the
    // file, read as their cells padded.
    struct CASE
    {
        const char *what;
        std::vector<size_t> widths;
    };
    const std::vector<CASE> cases = {
        {"a short line", {3, 1}},
        {"five columns, the first 16 wide", {16, 5, 13, 11, 10}},
        {"narrow last columns", {12, 2, 1}},
        {"a wide last column", {4, 15}},
        {"a wide middle column", {6, 17, 2}},
        {"six columns", {1, 2, 3, 4, 5, 16}},
        {"three columns of one width", {16, 16, 16}},
        {"a narrow column last", {9, 16, 3}},
        {"a first column of names", {26, 11, 6}},
        {"a wide first column, a narrow last one", {17, 2}},
        {"a first column 32 wide", {32, 5, 4, 1}},
        {"a first column 33 wide", {33, 4}},
    };
    for (const CASE &c : cases)
    {
        // The same layout is checked with a table small enough to be made in one go and with a far
        // longer one.
        for (const int rows : {300, 20000})
        {
            SCOPED_TRACE(testing::Message() << c.what << ", " << rows << " rows");
            const std::vector<size_t> &widths = c.widths;
            std::string rule = "+";
            for (const size_t width : widths)
                rule += std::string(width + 2, '-') + "+";
            rule += "\n";
            // Builds the expected line the plain way: each text filled up with blanks to its
            // column's width between separators.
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
                // The length is taken modulo the width plus one, so it runs from 0 to the width
                // and no text outgrows its header. With width 3, row 1 has 7 % 4 = 3 letters in
                // the first column, each a "b".
                for (size_t k = 0; k < widths.size(); ++k)
                    texts.push_back(std::string((static_cast<size_t>(r) * 7 + k * 3) % (widths[k] + 1),
                                                static_cast<char>('a' + (static_cast<size_t>(r) + k) % 26)));
                values.assign(texts.begin(), texts.end());
                if (r % 50 == 0)
                {
                    // Rows 0, 50, 100 and so on start with an int. Text and value are changed
                    // together so that the expected line still agrees, and one digit fits even a
                    // column of width 1.
                    texts[0] = std::to_string(r % 10);
                    values[0] = RDB_CELL_VALUE(r % 10);
                }
                // Rows 0, 101, 202 and so on are made of string cells, so both ways of making rows
                // meet in one table.
                if (r % 101 == 0)
                    table->add_row(rdb_create_row(texts));
                else
                    table->add_value_row(values);
                expected += line(texts);
            }
            expected += rule + "\n";

            RDB_REPORT_GEN gen(&root, "X");
            // Compared inside EXPECT_TRUE so that a failure does not print two very long texts.
            EXPECT_TRUE(gen.render(false) == expected);
            kvtest::TEMP_DIR dir;
            const std::string path = (dir.path() / "values.rpt").string();
            ASSERT_TRUE(gen.write_report_files(path, false));
            EXPECT_TRUE(kvtest::read_file(path) == expected);
        }
    }
}

TEST(RdbReportGen, ManyTablesAreWrittenInTheirOrder)
{
    // Many tables with text objects between them, together far larger than
    // a piece handed to the file: the file is each object's text in turn,
    // as each object written alone gives it.
    auto fill = [](RDB_FOLDER_OBJECT &folder) {
        // Tables grow from 150 data rows to 150 + 37 * 39 = 1593. Every third one hides a column,
        // every fifth has a footer, and a text object follows tables 1, 5, 9 and so on, so that
        // neighbouring objects differ in kind and size.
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
    // Two equal folders are filled: root is rendered whole, and copy is taken apart to build the
    // expected text.
    RDB_FOLDER_OBJECT root("R");
    fill(root);
    RDB_FOLDER_OBJECT copy("R");
    fill(copy);
    const std::string prefix = "X\n=\n\n== R ==\n\n";
    std::string expected = prefix;
    while (!copy.get_objects().empty())
    {
        RDB_OBJECT *object = copy.get_objects().front();
        // The object must leave copy before another folder accepts it. This also shortens the
        // list, which is what ends the loop.
        ASSERT_TRUE(copy.release_object(object));
        // Also named "R", so the path in the object's box is the same as in the whole report. It
        // owns the object from the next line on and deletes it at the end of the pass.
        RDB_FOLDER_OBJECT alone("R");
        alone.add_object_to_list(object);
        const std::string text = RDB_REPORT_GEN(&alone, "X").render(false);
        ASSERT_EQ(text.substr(0, prefix.size()), prefix);
        // The title and folder heading are cut from each single report, as the whole report has
        // them once, at its start.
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
// A cell that gives its text a number of times, then throws. Before it
// throws it notes the bytes that lie in the watched folder's files other
// than the report's own: the report's temporary file.
class RDB_FAILING_TEST_ELEMENT : public RDB_TABLE_ELEMENT
{
public:
    // With seen left null the cell only throws and does not look at the folder; otherwise watched
    // must name an existing one.
    explicit RDB_FAILING_TEST_ELEMENT(int good_calls, const std::filesystem::path &watched = {},
                                      uintmax_t *seen = nullptr)
        : m_good_calls(good_calls), m_watched(watched), m_seen(seen)
    {
    }
    std::string get_string() const override
    {
        // The count is tested before it is lowered: with 1 the first call returns the text and the
        // second throws, with 0 the first call throws.
        if (m_good_calls-- > 0)
            return "text";
        if (m_seen != nullptr)
        {
            for (const auto &entry : std::filesystem::directory_iterator(m_watched))
            {
                // The earlier report stays under this name during the write, so its bytes must not
                // be counted as new ones.
                if (entry.path().filename() != "big.rpt")
                    *m_seen += entry.file_size();
            }
        }
        throw std::runtime_error("no text");
    }

private:
    // Mutable because get_string is const yet uses up one good call each time.
    mutable int m_good_calls;
    std::filesystem::path m_watched;
    uintmax_t *m_seen;
};
} // namespace

TEST(RdbReportGen, ACellFailingInALargeTableReachesTheCallerAndLeavesTheFileAsItWas)
{
    // The failing cell sits first, in the middle or last among many rows,
    // and fails while its table is measured or only when its row is
    // written, after the rows before it went to the file.
    for (const int good_calls : {0, 1})
    {
        // Row 1 fails with too little text before it for bytes to be in the file, while rows 11000
        // and 19999 have thousands of lines ahead of them.
        for (const int failing_row : {1, 11000, 19999})
        {
            SCOPED_TRACE(testing::Message() << good_calls << " texts given, row " << failing_row);
            kvtest::TEMP_DIR dir;
            uintmax_t seen = 0;
            // The folder is passed in and declared by the caller because the generator is given
            // its address and uses it after this lambda has returned.
            const auto report = [&](RDB_FOLDER_OBJECT &root, bool watch) {
                RDB_TABLE_OBJECT *table = rdb_create_table("Big");
                table->add_row(rdb_create_row({"Name", "Cell"}));
                for (int i = 1; i < 20000; ++i)
                {
                    RDB_TABLE_ROW *row = rdb_create_row({"n" + std::to_string(i)});
                    if (i == failing_row)
                        row->push_back(new RDB_FAILING_TEST_ELEMENT(good_calls, dir.path(), watch ? &seen : nullptr));
                    table->add_row(row);
                }
                root.add_object_to_list(table);
                return RDB_REPORT_GEN(&root, "X");
            };
            RDB_FOLDER_OBJECT rendered("R");
            EXPECT_THROW(report(rendered, false).render(false), std::runtime_error);

            const std::string path = (dir.path() / "big.rpt").string();
            kvtest::write_file(path, "earlier report\n");
            RDB_FOLDER_OBJECT written("R");
            // The exception must reach the caller and not become a false result. The cell watches
            // the folder during this call only, so the bytes seen come from the file being
            // written.
            EXPECT_THROW(report(written, true).write_report_files(path, false), std::runtime_error);
            EXPECT_EQ(kvtest::read_file(path), "earlier report\n");
            // Nothing but the earlier report may remain, so the temporary file has to be removed
            // while the exception passes through.
            EXPECT_EQ(kvtest::folder_entries(dir.path()), std::vector<std::string>{"big.rpt"});
            // The rows before a cell failing in the write had gone to the
            // file as they were made; a cell failing while its table is
            // measured stops the report before any row is written.
            if (good_calls == 1 && failing_row > 10000)
                EXPECT_GT(seen, 0u);
            else
                EXPECT_EQ(seen, 0u);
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
        // Settled from the rendered size before the limit applies: three rows lie far below 64
        // KiB, while 20000 lines of 19 bytes come to about 380 KB.
        const bool fits = gen.render(false).size() <= 64 * 1024;
        bool written = false;
        {
            // The limit holds for this block alone; the checks and the second write after it run
            // without it.
            kvtest::SCOPED_FILE_SIZE_LIMIT limit(64 * 1024);
            written = gen.write_report_files(path, false);
        }
        EXPECT_EQ(written, fits);
        EXPECT_TRUE(kvtest::read_file(path) == (fits ? gen.render(false) : "earlier report\n"));
        EXPECT_EQ(kvtest::folder_entries(dir.path()), std::vector<std::string>{"t.rpt"});

        // The same generator must succeed once the limit is gone, so a failed write may leave
        // nothing behind in it.
        ASSERT_TRUE(gen.write_report_files(path, false));
        EXPECT_TRUE(kvtest::read_file(path) == gen.render(false));
    }
}

TEST(RdbReportGen, AFileWrittenAfterAFailedOneHoldsOnlyItsOwnText)
{
    // A report that failed with text made (a note before the failing table)
    // leaves none of it in the next file written.
    RDB_FOLDER_OBJECT failing("F");
    auto *note = new RDB_TEXT_OBJECT("Note");
    note->set_text("the failed report's note");
    failing.add_object_to_list(note);
    RDB_TABLE_OBJECT *bad = rdb_create_table("Bad");
    bad->add_row(rdb_create_row({"Name", "Cell"}));
    RDB_TABLE_ROW *row = rdb_create_row({"n"});
    // With no good call the cell throws as soon as its table is measured, when the note before it
    // has already been made into text.
    row->push_back(new RDB_FAILING_TEST_ELEMENT(0));
    bad->add_row(row);
    failing.add_object_to_list(bad);

    RDB_FOLDER_OBJECT good("G");
    RDB_TABLE_OBJECT *table = rdb_create_table("T");
    table->add_row(rdb_create_row({"Name", "Value"}));
    table->add_row(rdb_create_row({"a", "1"}));
    good.add_object_to_list(table);

    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "g.rpt").string();
    // The failing report goes to another path, so text from it could reach g.rpt only through
    // something kept between the two writes.
    EXPECT_THROW(RDB_REPORT_GEN(&failing, "X").write_report_files((dir.path() / "f.rpt").string(), false),
                 std::runtime_error);
    RDB_REPORT_GEN gen(&good, "Y");
    ASSERT_TRUE(gen.write_report_files(path, false));
    // The title "Y" and the table of G must be all there is; a leftover of the note would show up
    // as extra text.
    EXPECT_EQ(kvtest::read_file(path), gen.render(false));
}

// A row or cell changed after it was added, a removed row, an emptied table
// filled again or a row put in through the table's iterators: the file is
// that of a table made afresh with the final texts. Small tables and large
// ones alike.
TEST(RdbReportGen, RowsChangedAfterTheyWereAddedAreMeasuredAgain)
{
    // Must outlive the tables below, as one change adds a cell made from its instance.
    auto tree = kvfixtures::build_instance_tree("top|b|x\n");
    // The texts of the table's rows, as a fresh table of string cells.
    auto afresh = [](const RDB_TABLE_OBJECT &table) {
        // Copies each cell's current text into new string cells, with a null cell as the empty
        // text, so nothing measured before the change can carry over into the copy.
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
    // Takes the table over: root deletes it on return, so a caller must not use the pointer
    // afterwards.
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
        // The middle row is refilled after it was added, so even the case "none" has a row changed
        // in place. Its 40 letters set the width of the first column.
        RDB_TABLE_ROW *widest = table->get_row(rows / 2);
        widest->clear();
        widest->push_back(new RDB_TABLE_STRING_ELEMENT(std::string(40, 'w')));
        widest->push_back(new RDB_TABLE_INT_ELEMENT(7));
        return table;
    };
    const std::vector<std::pair<const char *, std::function<void(RDB_TABLE_OBJECT &, int)>>> changes = {
        {"none", [](RDB_TABLE_OBJECT &, int) {}},
        {"rows reordered through the iterators",
         [](RDB_TABLE_OBJECT &t, int) {
             // All rows have two cells, so the stable sort keeps their order; what is tested is
             // that going through the iterators does no harm. The header is left out of the range.
             std::stable_sort(t.begin() + 1, t.end(), [](const RDB_TABLE_ROW *a, const RDB_TABLE_ROW *b) {
                 return a->size() > b->size();
             });
         }},
        {"widest cell replaced by a shorter one",
         [](RDB_TABLE_OBJECT &t, int rows) {
             RDB_TABLE_ROW &row = *t.get_row(rows / 2);
             // The row does not delete a cell that is overwritten through [], so it is done by
             // hand. Without the 40 letters the column must shrink to the next widest name.
             delete row[0];
             row[0] = new RDB_TABLE_STRING_ELEMENT("w");
         }},
        {"cell added",
         [](RDB_TABLE_OBJECT &t, int) { t.get_row(1)->push_back(new RDB_TABLE_STRING_ELEMENT("a third column")); }},
        {"widest row removed", [](RDB_TABLE_OBJECT &t, int rows) { t.remove_row(rows / 2); }},
        {"emptied and filled again",
         [](RDB_TABLE_OBJECT &t, int rows) {
             // Empties the table, so no width of the old rows may be left when the new ones,
             // header included, come in as values.
             t.clear_rows();
             t.add_value_row({"Name", "Count"});
             for (int i = 1; i < rows; ++i)
                 t.add_value_row({"again " + std::string(static_cast<size_t>(i % 37), 'r'), i});
         }},
        {"row put in through the iterators",
         [](RDB_TABLE_OBJECT &t, int rows) {
             RDB_TABLE_ROW *row = rdb_create_row({std::string(60, 'n'), "1"});
             // The iterators bypass add_row, so the table gets no call telling it of the 60
             // character text. The row that stood there comes out in the local pointer, and the
             // table "old" takes it so that it is deleted.
             std::swap(*(t.begin() + rows - 1), row);
             std::unique_ptr<RDB_TABLE_OBJECT> old(rdb_create_table("old"));
             old->add_row(row);
         }},
        {"row of another table swapped in",
         [](RDB_TABLE_OBJECT &t, int rows) {
             std::unique_ptr<RDB_TABLE_OBJECT> other(rdb_create_table("other"));
             other->add_row(rdb_create_row({std::string(70, 'o'), "123456789"}));
             // Each table ends up owning a row that was added to the other; the one swapped out
             // ends with "other".
             std::swap(*(t.begin() + rows - 2), *other->begin());
         }},
        {"instance cell renamed after it was added",
         [&tree](RDB_TABLE_OBJECT &t, int) {
             RDB_TABLE_ELEMENT *cell = rdb_create_table_element_from_iname(&tree.instance("top|b|x"));
             t.add_row(new RDB_TABLE_ROW{cell});
             // The cell is changed through a pointer kept from before, after both the cell and its
             // row were handed over, and grows to 80 characters.
             static_cast<RDB_TABLE_LOCATION_SCHEMA_ELEMENT *>(cell)->set_string(std::string(80, 'i'));
         }},
    };
    for (const int rows : {10, 5000})
    {
        for (const auto &[what, change] : changes)
        {
            RDB_TABLE_OBJECT *table = filled(rows);
            change(*table, rows);
            // The copy has to be taken after the change and before the first call of written,
            // which deletes the table.
            RDB_TABLE_OBJECT *expected = afresh(*table);
            EXPECT_EQ(written(table), written(expected)) << what << ", " << rows << " rows";
        }
    }
    // A row taken out through the iterators outlives its table and may
    // still be changed.
    std::unique_ptr<RDB_TABLE_OBJECT> table(filled(10));
    RDB_TABLE_ROW *taken = rdb_create_row({"in"});
    // The header row comes out and {"in"} takes its place, so from here on "taken" is the row of
    // Name and Count, owned by the test.
    std::swap(*table->begin(), taken);
    std::unique_ptr<RDB_TABLE_OBJECT> changed(afresh(*table));
    table.reset();
    // The table is gone, so adding a cell to a row that was once in it must not reach back to it.
    taken->push_back(new RDB_TABLE_STRING_ELEMENT("changed later"));
    changed->add_row(taken);
    // The row taken out now has three cells, so its last one stands after two others in the new
    // table.
    EXPECT_NE(written(changed.release()).find(" ; changed later ;\n"), std::string::npos);
}

TEST(RdbReportGen, HiddenColumnsAreLeftOutOfTheFile)
{
    RDB_FOLDER_OBJECT root("R");
    RDB_TABLE_OBJECT *table = rdb_create_table("T");
    table->add_row(rdb_create_row({"Name", "Class", "Size"}));
    // The hidden text is the widest in the table, so the visible columns show whether it was
    // wrongly measured or printed.
    table->add_row(rdb_create_row({"a", "hidden-wide-value", "1"}));
    table->add_row(rdb_create_row({"bb", "x"}));
    root.add_object_to_list(table);
    RDB_TABLE_OBJECT *all_hidden = rdb_create_table("H");
    // With its one column hidden this table must look like an empty one: the title box and nothing
    // after it.
    all_hidden->add_row(rdb_create_row({"Only"}));
    all_hidden->add_row(rdb_create_row({"v"}));
    root.add_object_to_list(all_hidden);
    RDB_REPORT_GEN gen(&root, "X");

    // Hidden after the tables were added to the folder; the generator reads the setting when it
    // renders.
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
    // "hidden-wide-value" has 17 characters, so "Class" is followed by 12 blanks and the
    // separator.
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
    // Three rows have the indexes 0 to 2, so 3 and -1 are refused and remove nothing.
    EXPECT_FALSE(table->remove_row(3));
    EXPECT_FALSE(table->remove_row(-1));
    EXPECT_TRUE(table->remove_row(1));
    // The note stands between the title line and the column rule and takes the place of the rule
    // that would close the title box.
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
// The report of a folder holding only this table, which stays the caller's.
std::string rendered_alone(RDB_TABLE_OBJECT *table)
{
    RDB_FOLDER_OBJECT root("R");
    root.add_object_to_list(table);
    const std::string text = RDB_REPORT_GEN(&root, "T").render(false);
    // The table has to be taken out before root ends, or root would delete it; callers pass tables
    // that live on the stack.
    root.release_object(table);
    return text;
}
} // namespace

TEST(RdbTable, ReorderAndUniqueTables)
{
    RDB_FOLDER_OBJECT folder("f");
    // The name "c" is there twice, to show that a name in a list places one object.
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

    // The new table goes to the end of the folder, which owns it. A name already there gives null
    // in place of the table present.
    RDB_TABLE_OBJECT *made = rdb_create_unique_table(&folder, "new");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_parent(), &folder);
    EXPECT_EQ(folder.get_objects().back(), made);
    EXPECT_EQ(rdb_create_unique_table(&folder, "new"), nullptr);
    EXPECT_EQ(rdb_create_unique_table(nullptr, "x"), nullptr);
    EXPECT_TRUE(rdb_object_exists_in_folder(&folder, std::string("new")));
    EXPECT_FALSE(rdb_object_exists_in_folder(&folder, std::string("old")));
}

// Rows made from values, added through the table or made on their own, are
// rows of a string cell per text and an int cell per int: their cells and
// their report are those of the same rows of cells made one by one. Texts of
// many lengths; rows shorter and longer than the header.
TEST(RdbTable, RowsMadeFromValuesAreRowsOfStringAndIntCells)
{
    const std::string long_text(70, 'L');
    const std::string pattern = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The views point into pattern, which therefore has to outlive the cases; its 62 characters
    // cover the longest text asked for, 61.
    auto text = [&](size_t size) { return std::string_view(pattern).substr(0, size); };
    using ROWS = std::vector<std::vector<RDB_CELL_VALUE>>;
    // The first entry of rows is the header; a hidden_column of -1 stands for no hidden column.
    struct CASE
    {
        const char *what;
        ROWS rows;
        int hidden_column;
    };
    const std::vector<CASE> cases = {
        {"texts and ints of every kind, the third column hidden",
         {{"Name", "Count", "Note", "Extra"},
          {"a", 0, "", std::string_view("view")},
          {long_text, -2147483647 - 1, "x"},
          {"wide row", 2147483647, "1", "2", "3", "4", "5"},
          {"short"},
          {text(2), text(3), text(7), text(9), text(15), text(16), text(17), text(31), text(32), text(33)}},
         2},
        {"three cells under a header of three",
         {{"Atom", "Inputs used", "Inputs"},
          {text(26), "3 / 6", "50 %"},
          {text(5), 1234567, text(1)},
          {text(2), text(17), -12},
          {text(40), "", text(33)},
          {text(1), text(2), text(3)}},
         -1},
        {"three cells among rows of two and four",
         {{"Name", "Count", "Note", "Extra"},
          {text(9), 7},
          {text(30), text(3), text(12)},
          {text(3), text(4), text(5), text(61)},
          {text(8), 2147483647, text(2)},
          {text(1)},
          {text(2), text(20), text(4)}},
         -1},
        {"three cells under a header of two",
         {{"Name", "Count"},
          {text(4), 1},
          {text(6), text(7), text(8)},
          {text(11), text(2), text(19)},
          {text(3), 99, text(1), text(2), text(44)},
          {text(14), text(1), text(6)}},
         -1},
    };
    // The cells of the rows made from values not asked for (0), asked for
    // through the table (1), or made by a change to each row (2).
    const auto check = [](const CASE &c, int asked) {
        RDB_TABLE_OBJECT of_values("Rows");
        RDB_TABLE_OBJECT of_cells("Rows");
        for (size_t r = 0; r < c.rows.size(); ++r)
        {
            const std::vector<RDB_CELL_VALUE> &values = c.rows[r];
            // Even rows are made by the table itself, and odd ones are made alone and then added,
            // so both ways are covered within each case.
            RDB_TABLE_ROW *row = r % 2 == 0 ? of_values.add_value_row(values) : rdb_create_value_row(values);
            if (r % 2 != 0)
                of_values.add_row(row);
            EXPECT_EQ(row->size(), values.size());
            of_cells.add_row(cells_row(values));
            // Reserving changes no text but counts as a change to the row, so its cells are made
            // before the report is rendered.
            if (asked == 2)
                row->reserve(values.size());
            // Cells are asked for only on pass 1. Asking makes them, so on the other passes it
            // would spoil the state under test.
            for (size_t k = 0; asked == 1 && k < values.size(); ++k)
            {
                const int at = static_cast<int>(k);
                const RDB_TABLE_ELEMENT *cell = of_values.get_element(static_cast<int>(r), at);
                ASSERT_NE(cell, nullptr);
                EXPECT_EQ(cell->get_string(), of_cells.get_element(static_cast<int>(r), at)->get_string());
                const auto *number = dynamic_cast<const RDB_TABLE_INT_ELEMENT *>(cell);
                // The kind matters as well as the text: a string "1" must not become an int cell,
                // nor an int a string cell.
                ASSERT_EQ(number != nullptr, values[k].is_int());
                if (number != nullptr)
                {
                    EXPECT_EQ(number->get_int(), values[k].get_int());
                }
            }
        }
        // Both tables get the same call, also with -1, which names no column.
        of_values.set_column_hidden(c.hidden_column, true);
        of_cells.set_column_hidden(c.hidden_column, true);
        EXPECT_EQ(rendered_alone(&of_values), rendered_alone(&of_cells));
    };
    for (const CASE &c : cases)
    {
        // Each case is built anew for every value of asked, since a row whose cells were made
        // cannot stand for one without them.
        for (int asked = 0; asked < 3; ++asked)
        {
            SCOPED_TRACE(testing::Message() << c.what << ", asked " << asked);
            check(c, asked);
        }
    }
}

namespace
{
// A table of 40,000 rows, over a megabyte written.
RDB_TABLE_OBJECT *add_big_table(RDB_FOLDER_OBJECT &root)
{
    // A line is 54 bytes: a name column of 36 + 5 = 41 characters, a value column of 5 and the
    // separators. 40000 of them give about 2.1 million bytes.
    RDB_TABLE_OBJECT *table = rdb_create_table("Big");
    table->add_value_row({"Name", "Value"});
    for (int i = 0; i < 40000; ++i)
        table->add_value_row({"a name long enough to fill the file " + std::to_string(i), i});
    root.add_object_to_list(table);
    return table;
}
} // namespace

TEST(RdbReportGen, ALargeReportReplacesTheOneBeforeWhole)
{
    // Over a megabyte, written over the file before each time: the new one
    // must be in place, whole and alone, on return.
    RDB_FOLDER_OBJECT root("R");
    RDB_TABLE_OBJECT *table = add_big_table(root);
    RDB_REPORT_GEN gen(&root, "X");
    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "big.rpt").string();
    for (int round = 0; round < 3; ++round)
    {
        // One more row each round makes each file differ from the one it replaces, so a file left
        // in place from the round before would be noticed.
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

// Texts of characters of two, three and four bytes beside ASCII ones, in
// cells, in the table's path and in the title: columns and boxes are as wide
// as their characters, and every line of the table is as long in characters.
TEST(RdbReportGen, ColumnsOfSeveralByteCharactersLineUp)
{
    RDB_FOLDER_OBJECT root("R");
    RDB_TABLE_OBJECT *table = rdb_create_table("Température");
    // "Température" has 11 characters in 12 bytes, so its box with the "R/" before it is 13
    // characters plus two blanks wide.
    table->add_row(rdb_create_row({"Sensor", "Unit", "Value"}));
    table->add_row(rdb_create_row({"core", "°C", "85"}));
    table->add_value_row({"café", "é", 1});
    // Two characters in six bytes: the cell gets 13 blanks to reach the 15 of the widest text.
    // Characters are counted, not the space they take on a screen.
    table->add_row(rdb_create_row({"温度", "K", "300"}));
    // Rows made from values have to count characters too: "smile 🙂" is 7 characters in 10 bytes
    // and gets 8 blanks.
    table->add_value_row({"smile 🙂", "-", 12345});
    table->add_row(rdb_create_row({"ascii-only-long", "x", "7"}));
    root.add_object_to_list(table);
    // The underline of the title follows the same count: 11 signs for "Rapport été", though it is
    // 13 bytes long.
    EXPECT_EQ(RDB_REPORT_GEN(&root, "Rapport été").render(false), "Rapport été\n"
                                                                 "===========\n"
                                                                 "\n"
                                                                 "== R ==\n"
                                                                 "\n"
                                                                 "+---------------+\n"
                                                                 "; R/Température ;\n"
                                                                 "+-----------------+------+-------+\n"
                                                                 "; Sensor          ; Unit ; Value ;\n"
                                                                 "+-----------------+------+-------+\n"
                                                                 "; core            ; °C   ; 85    ;\n"
                                                                 "; café            ; é    ; 1     ;\n"
                                                                 "; 温度              ; K    ; 300   ;\n"
                                                                 "; smile 🙂         ; -    ; 12345 ;\n"
                                                                 "; ascii-only-long ; x    ; 7     ;\n"
                                                                 "+-----------------+------+-------+\n"
                                                                 "\n");
}

// A text longer than the file stream's buffer, between a large table and a
// small one: the file is the report as rendered, the text whole in its
// place and the small table after it.
TEST(RdbReportGen, ALongTextAmongTablesIsWrittenWholeInItsPlace)
{
    RDB_FOLDER_OBJECT root("R");
    add_big_table(root);
    auto *note = new RDB_TEXT_OBJECT("Note");
    // 200 * 1024 = 204800 characters in one line.
    const std::string long_text(size_t{200} << 10, 'n');
    note->set_text(long_text);
    root.add_object_to_list(note);
    RDB_TABLE_OBJECT *small = rdb_create_table("Small");
    small->add_value_row({"After", "the note"});
    root.add_object_to_list(small);
    RDB_REPORT_GEN gen(&root, "X");

    const std::string text = gen.render(false);
    const std::string note_box = "+--------+\n; R/Note ;\n+--------+\n" + long_text + "\n\n";
    const size_t at = text.find(note_box);
    ASSERT_NE(at, std::string::npos);
    // The large table must be finished before the note's box starts: its closing rule has 41 + 2
    // dashes for the names and 5 + 2 for the values.
    EXPECT_TRUE(text.substr(0, at).ends_with(" ;\n+" + std::string(43, '-') + "+-------+\n\n"));
    // Nothing but the small table may follow the note. It has a single row, so one rule comes
    // after it and no second one closes the table.
    EXPECT_EQ(text.substr(at + note_box.size()), "+---------+\n; R/Small ;\n"
                                                  "+-------+----------+\n"
                                                  "; After ; the note ;\n"
                                                  "+-------+----------+\n"
                                                  "\n");
    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "long.rpt").string();
    ASSERT_TRUE(gen.write_report_files(path, false));
    // The rendered text was checked piece by piece above, so equality shows that the file holds
    // the note whole and in the same place.
    EXPECT_TRUE(kvtest::read_file(path) == text);
}
