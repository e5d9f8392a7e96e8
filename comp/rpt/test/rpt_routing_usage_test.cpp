// The routing usage panel: rows per kind of routing resource, the direct
// links into LAB lines, the recount from the atoms, and the walk over the
// routing's visible entries.
#include "cellaccess/cellaccess.h"
#include "reportstore/rdb_table.h"
#include "routenets/cdb_re_routing.h"
#include "rpt_manager.h"
#include "rpt_pin_fixture.h"
#include "rpt_signal_tables.h"

namespace
{
using STRINGS = std::vector<std::string>;

// A routing resource of the device: shown (bool 1), named (string 2), with
// its total count.
void resource(PIN_TABLE_FIXTURE &f, int element, const std::string &name, int total, bool shown = true)
{
    f.basic().set_element(DEV_ELEMENT_DESC(static_cast<DEV_ELEMENT_ENUM>(element),
                                           DEV_DATA_ITEMS({{2, name}}, {{1, total}}, {{1, shown}})));
}

int value_of(uint32_t gid) { return static_cast<int>(gid | 0x80000000u); }

struct ROUTING_FIXTURE : PIN_TABLE_FIXTURE
{
    ROUTING_FIXTURE()
    {
        DYGR_ROUTE_INFO &info = kvfixtures::toy_route_info();
        for (int element : {45, 279, 500, 501, 502, 503, 504, 505, 1930, 347})
            re[element] = kvfixtures::add_re(info, element, element % 7, element % 5, 9);
        resource(*this, 500, "Mux", 10);
        resource(*this, 501, "Bus", 4);
        resource(*this, 502, "Wire", 20);
        resource(*this, 503, "Wire", 5);
        resource(*this, 504, "Unused", 0);
        resource(*this, 505, "Hidden", 7, false);
        resource(*this, 1930, "Skipped", 7);
        resource(*this, 279, "LAB line", 50);
        resource(*this, 347, "Spine", 8);
    }
    CDB_RE_ROUTING &routing() { return *chip.get_routing(); }
    // A net of route elements, each driving the next; answers the entries.
    std::vector<int> net(std::initializer_list<int> elements)
    {
        std::vector<int> entries;
        for (int element : elements)
        {
            const int value = value_of(re.at(element));
            entries.push_back(entries.empty() ? routing().tree().add_root(value)
                                              : routing().tree().add_child(entries.back(), value));
        }
        return entries;
    }
    TABLE_TEXTS usage(CUT_RPT_REPORT_MODE mode = CUT_RPT_REPORT_MODE::DEFAULT)
    {
        RPT_COLLECTOR c(&facade, &info, mode);
        std::unique_ptr<RDB_OBJECT> table(c.collect_routing_usage_summary());
        return table ? kvtest::table_texts(table.get()) : TABLE_TEXTS{{"<null>"}};
    }
    std::map<int, uint32_t> re;
};
} // namespace

TEST(RptRoutingUsage, RowsPerResourceNameWithTheirUsage)
{
    ROUTING_FIXTURE f;
    EXPECT_EQ(f.usage(), (TABLE_TEXTS{{"<null>"}})); // no routing, no table
    f.net({500, 502, 503, 501, 504, 505, 1930});
    f.net({502, 500});
    const int removed = f.net({503}).front();
    f.routing().tree().mark_deleted(removed);
    // Wires a router records by count count as that many entries.
    f.routing().add_used_wires(static_cast<int>(f.re.at(501)), 2);
    EXPECT_EQ(f.usage(), (TABLE_TEXTS{{"Routing Resource Type", "Usage"},
                                      {"Buses", "3 / 4 ( 75 % )"},
                                      {"LAB lines", "0 / 50 ( 0 % )"},
                                      {"Muxes", "2 / 10 ( 20 % )"},
                                      {"Spines", "0 / 0 ( -- )"},
                                      {"Wires", "3 / 25 ( 12 % )"}}));
    EXPECT_EQ(f.usage(CUT_RPT_REPORT_MODE::BBIC), TABLE_TEXTS{});
}

TEST(RptRoutingUsage, DirectLinksFollowAHiddenDriver)
{
    ROUTING_FIXTURE f;
    resource(f, 45, "LEB", 3);
    // LEB -> hidden -> LAB line: the hidden entry stands for the LEB's child
    // slot, so the LAB line counts as a direct link.
    const std::vector<int> a = f.net({45, 500, 279});
    f.routing().set_hidden(a[1], true);
    f.routing().set_hidden_offset(f.routing().get_id(a[1]), 0);
    // Mux -> LAB line: no direct link. A hidden LAB line is not counted.
    const std::vector<int> b = f.net({500, 279, 279});
    f.routing().set_hidden(b[2], true);
    const TABLE_TEXTS rows = f.usage();
    EXPECT_EQ(f.cell(rows, "Direct Links", "Usage"), "1 / 50 ( 2 % )");
    EXPECT_EQ(f.cell(rows, "LAB lines", "Usage"), "2 / 50 ( 4 % )");
    EXPECT_EQ(f.cell(rows, "Muxes", "Usage"), "1 / 10 ( 10 % )"); // the hidden mux is stepped over

    // Through the index map when the hidden entry's id has no offset.
    f.routing().set_hidden_offset(f.routing().get_id(a[1]), CDB_RE_ROUTING::s_no_hidden_offset);
    f.routing().set_index_map_entry(a[1], b[1]);
    EXPECT_EQ(rpt_routing_entry_driver(&f.routing(), a[2]), b[0]);
    EXPECT_EQ(f.cell(f.usage(), "Direct Links", "Usage"), "0 / 50 ( 0 % )");

    resource(f, 282, "LAB RE", 2);
    EXPECT_INTERNAL_ERROR(f.usage(), "Not expecting LEB & LAB_RE to exist simultaneously");
}

TEST(RptRoutingUsage, TheSpineRowIsRecountedFromTheAtoms)
{
    ROUTING_FIXTURE f;
    f.net({500});
    DYGR_PLACE_INFO &place = *f.device->get_die_info()->get_dygr_die_info()->get_place_info();
    for (int k = 0; k < 4; ++k)
    {
        const int location = place.add_location(49, k, 0);
        f.device->get_die_info()->set_place_kind(location, k == 3 ? 0 : 31);
        if (k == 2)
            f.device->get_die_info()->set_global_id_enabled(location, false);
    }
    // Two atoms of type 65 fed by one source of type 49, a third switched off.
    CDB_ATOM_NODE *src = f.atom("src", 49, 0, 1);
    for (const char *name : {"m1", "m2", "m3"})
    {
        CDB_ATOM_NODE *m = f.atom(name, 65, 0, 0);
        kvfixtures::wire(src->get_output_term(0), m->add_iterm(35));
        cga_current_interface()->set_bool_data(m, 46, std::string(name) != "m3");
    }
    EXPECT_EQ(f.cell(f.usage(), "Spines", "Usage"), "1 / 2 ( 50 % )");
}

TEST(RptRoutingUsage, CursorStepsOverRemovedAndHiddenEntries)
{
    ROUTING_FIXTURE f;
    const std::vector<int> n = f.net({500, 501, 502, 503});
    f.routing().tree().mark_deleted(n[0]);
    f.routing().set_hidden(n[1], true);
    f.routing().set_hidden(n[3], true);
    std::vector<int> seen;
    for (RPT_INTERCONNECT_CURSOR c = rpt_interconnect_begin(&f.routing()); c.index != c.end; rpt_interconnect_step(c))
        seen.push_back(c.index);
    EXPECT_EQ(seen, std::vector<int>{n[2]});
    EXPECT_EQ(rpt_routing_entry_driver(&f.routing(), n[2]), -1); // a hidden driver without offset or map
}
