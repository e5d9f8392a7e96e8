#include <gtest/gtest.h>

#include <memory>

#include "graphlanguage/graphlanguage.h"

namespace
{
// Only compared, never used as a device.
const DEV_DEVICE *fake_device(const int &slot) { return reinterpret_cast<const DEV_DEVICE *>(&slot); }

std::vector<uint32_t> ids_of(const KDL::ID_LIST *list) { return list != nullptr ? list->ids : std::vector<uint32_t>{}; }

// The assembler selects an edge and then reads its block's symbol and the
// names of its fan-in and fan-out in the current module's scope. An edge the
// graph lacks (or an id of a gid the language does not model) leaves no
// current edge: nothing of the edge selected before it shows through.
TEST(GraphLanguage, EditGraphFollowsTheSelectedEdge)
{
    DYGR_KDL_TRANSLATOR translator;
    translator.map_gid(11, 101);
    translator.map_gid(12, 102);
    translator.map_gid(13, 103);
    KDL::ITRANSLATE *kdl = translator.get_kdl_translator();
    kdl->set_current_module(7);
    kdl->edge_query().add_edge(101, 102, KDL::EDGE{NS_SYMBOL::SYM("rmux_a"), {4}, {5, 6}});
    kdl->edge_query().add_edge(101, 103, KDL::EDGE{NS_SYMBOL::SYM("rmux_b"), {}, {5}});
    KDL::SCOPE &scope = kdl->get_design_model()->get_name_space()->get_symbol_view()->scope_table().scope(7);
    scope.add_element(4, "sel_in");
    scope.add_element(5, "o_a");

    const auto kdl_gid = [&](uint32_t gid) { return translator.convert_dev_global_id_to_kdl_gid(gid); };
    EXPECT_EQ(kdl_gid(12).value(), 102);
    EXPECT_FALSE(kdl_gid(14).valid());

    KDL::EDIT_GRAPH *edit = kdl->get_edit_graph();
    const struct
    {
        uint32_t from, to;
        bool found;
        const char *uid;
        std::vector<uint32_t> fanin, fanout;
    } steps[] = {
        {11, 12, true, "rmux_a", {4}, {5, 6}},
        {11, 13, true, "rmux_b", {}, {5}},
        {11, 12, true, "rmux_a", {4}, {5, 6}},
        {12, 11, false, "", {}, {}}, // edges have a direction
        {11, 12, true, "rmux_a", {4}, {5, 6}},
        {11, 14, false, "", {}, {}}, // 14 is not modelled
        {14, 14, false, "", {}, {}},
    };
    for (const auto &s : steps)
    {
        EXPECT_EQ(edit->update_edge(kdl_gid(s.from), kdl_gid(s.to), false), s.found) << s.from << "->" << s.to;
        EXPECT_EQ(edit->get_uid_symbol().get_name(), s.uid) << s.from << "->" << s.to;
        EXPECT_EQ(ids_of(edit->get_fanin_list()), s.fanin) << s.from << "->" << s.to;
        EXPECT_EQ(ids_of(edit->get_fanout_list()), s.fanout) << s.from << "->" << s.to;
        EXPECT_EQ(edit->get_current_scope(), 7u);
    }

    const KDL::SCOPE *found = kdl->get_design_model()->get_name_space()->get_symbol_view()->get_scope_table().get_scope(7);
    ASSERT_EQ(found, &scope);
    EXPECT_EQ(found->get_element(4)->get_symbol().get_name(), "sel_in");
    EXPECT_EQ(found->get_element(6), nullptr);
    EXPECT_EQ(kdl->get_design_model()->get_name_space()->get_symbol_view()->get_scope_table().get_scope(8), nullptr);
}

// The dump names an edge's inputs and outputs by module and index: the two
// sides and the modules are apart, and naming an index again renames it.
TEST(GraphLanguage, SymbolTablesNameIndicesPerModuleAndSide)
{
    KDL::SYMBOL_TABLES tables;
    tables.add_input(1, 0, "a");
    tables.add_output(1, 0, "z");
    tables.add_input(2, 0, "b");
    tables.add_input(1, 0, "a2");
    const auto name = [](const NS_SYMBOL::SYM *sym) { return sym != nullptr ? sym->get_name() : std::string("-"); };
    EXPECT_EQ(name(tables.input_symbol(1, 0)), "a2");
    EXPECT_EQ(name(tables.output_symbol(1, 0)), "z");
    EXPECT_EQ(name(tables.input_symbol(2, 0)), "b");
    EXPECT_EQ(name(tables.output_symbol(2, 0)), "-");
    EXPECT_EQ(name(tables.input_symbol(1, 1)), "-");
    EXPECT_EQ(name(tables.input_symbol(0, 0)), "-");
}

TEST(GraphLanguage, TranslatorIsInstalledPerDevice)
{
    const int a = 0;
    const int b = 0;
    auto first = std::make_shared<DYGR_KDL_TRANSLATOR>();
    auto second = std::make_shared<DYGR_KDL_TRANSLATOR>();
    DYGR_KDL_TRANSLATOR::install(fake_device(a), first);
    DYGR_KDL_TRANSLATOR::install(fake_device(b), second);
    EXPECT_EQ(DYGR_KDL_TRANSLATOR::obtain_translator(fake_device(a)), first);
    EXPECT_EQ(DYGR_KDL_TRANSLATOR::obtain_translator(fake_device(b)), second);
    EXPECT_EQ(DYGR_KDL_TRANSLATOR::obtain_translator(nullptr), nullptr);
    DYGR_KDL_TRANSLATOR::install(fake_device(a), nullptr);
    EXPECT_EQ(DYGR_KDL_TRANSLATOR::obtain_translator(fake_device(a)), nullptr);
    EXPECT_EQ(DYGR_KDL_TRANSLATOR::obtain_translator(fake_device(b)), second);
    DYGR_KDL_TRANSLATOR::reset();
    EXPECT_EQ(DYGR_KDL_TRANSLATOR::obtain_translator(fake_device(b)), nullptr);
    EXPECT_EQ(second.use_count(), 1); // the registry let it go
}
} // namespace
