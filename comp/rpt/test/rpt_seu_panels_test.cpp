// The soft-error panels (61, 62): the gate, the parameter table, the
// projection's number formats and table, and the bit counts behind it.
#include <memory>
#include <string>
#include <vector>

#include "atomutils/atomutils_names.h"
#include "blocksettings/blocksettings.h"
#include "blocksettings/dbcm_intents.h"
#include "partcatalog/partcatalog_die_types.h"
#include "routenets/cdb_re_routing.h"
#include "routinggraph/dygr_udm_translator.h"
#include "routinggraph/routinggraph.h"
#include "rpt_msg.h"
#include "rpt_pin_fixture.h"
#include "rpt_seu_panel_udm.h"
#include "unfoldedmodel/unfoldedmodel.h"

namespace
{
constexpr int s_part = DEV_PART_DRV16F672C6;

// A design on a device of the unified device model, the gate open.
struct SEU_FIXTURE : PIN_TABLE_FIXTURE
{
    SEU_FIXTURE()
    {
        rpt_seu_reset_warning_flag();
        dev_set_device_die_type_of(static_cast<DEV_PART_ENUM>(s_part), 7, 20);
        cfg_set_value("rpt_enable_udm_seu_fit_report_generation", "on");
        globals()->set_bool_option(1171, true);
        udm_set_device_db(device, model);
        DBCM_BUNDLE_SINGLETON::create_instance(new DBCM_BUNDLE(&chip_bcm, nullptr, nullptr));
    }
    ~SEU_FIXTURE()
    {
        DBCM_BUNDLE_SINGLETON::destroy_instance();
        dev_clear_device_die_types();
        DBCM_INTENT_MODEL::reset_all();
        rpt_seu_reset_warning_flag();
    }
    HDB_SECTION *globals() { return section->get_or_create_section(6, ""); }
    std::unique_ptr<RDB_OBJECT> input(bool enabled = true)
    {
        return std::unique_ptr<RDB_OBJECT>(
            CUT_RPT_SEU_PANEL_UDM::create_panel_seu_input(*section, s_part, enabled));
    }
    std::unique_ptr<RDB_OBJECT> summary(bool enabled = true)
    {
        return std::unique_ptr<RDB_OBJECT>(
            CUT_RPT_SEU_PANEL_UDM::create_panel(*nl, routing, *section, s_part, enabled));
    }
    // A place block of the element at x, y, z; answers its gid.
    int32_t site(int element, int x, int y, int z, uint32_t parent = DEV_ILLEGAL_GLOBAL_ID)
    {
        return static_cast<int32_t>(device->get_die_info()->get_dygr_die_info()->add_place_block(element, x, y, z, parent));
    }
    std::unique_ptr<CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<UDM_DB>> context(const UDM_DB *db = nullptr)
    {
        auto c = std::make_unique<CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<UDM_DB>>(
            db != nullptr ? *db : *model, nullptr, device->get_die_info()->get_dygr_die_info()->get_place_info(), &chip_bcm, *nl, routing);
        c->install_component_definitions(rpt_seu_component_definitions());
        return c;
    }

    std::shared_ptr<UDM_DB> model = std::make_shared<UDM_DB>();
    DBCM_CHIP chip_bcm{static_cast<DEV_PART_ENUM>(s_part)};
    CDB_RE_ROUTING routing;
};

std::vector<std::string> seu_warnings()
{
    std::vector<std::string> out;
    for (const std::string &line : kvtest::posted_lines())
    {
        if (line.find("(21635)") != std::string::npos)
            out.push_back(line);
    }
    return out;
}
} // namespace

TEST(RptSeuPanels, GateRefusesSilentlyOrWarnsOncePerProcess)
{
    SEU_FIXTURE f;
    msg_clear_recorded();
    EXPECT_NE(f.input(), nullptr);
    EXPECT_EQ(f.input(false), nullptr);
    f.globals()->set_bool_option(1171, false);
    EXPECT_EQ(f.input(), nullptr);
    EXPECT_EQ(f.summary(), nullptr);
    EXPECT_TRUE(seu_warnings().empty());

    f.globals()->set_bool_option(1171, true);
    for (int die_type : {17, 24})
    {
        dev_set_device_die_type_of(static_cast<DEV_PART_ENUM>(s_part), 7, die_type);
        EXPECT_EQ(f.input(), nullptr);
        EXPECT_EQ(f.summary(), nullptr);
    }
    dev_set_device_die_type_of(static_cast<DEV_PART_ENUM>(s_part), 7, 23);
    cfg_set_value("rpt_enable_udm_seu_fit_report_generation", "off");
    EXPECT_EQ(f.input(), nullptr);
    const std::vector<std::string> warnings = seu_warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("The SEU FIT report was not generated because it is not currently available for this "
                               "device."),
              std::string::npos);
    cfg_set_value("rpt_enable_udm_seu_fit_report_generation", "on");
    EXPECT_NE(f.summary(), nullptr);
}

TEST(RptSeuPanels, ParameterTableAndMultiplier)
{
    SEU_FIXTURE f;
    const TABLE_TEXTS expected = {{"Parameter", "value"},
                                  {"Device", "DRV45F1152I5"},
                                  {"Altitude", "0.00"},
                                  {"Neutron Flux", "JESD - 89A assuming sea - level(> 10 MeV) 13.00 n / hr / cm2"},
                                  {"Neutron Flux Multiplier", "1.000"},
                                  {"Alpha Flux", "0.001 CPH/cm^2"}};
    EXPECT_EQ(kvtest::table_texts(f.input().get()), expected);
    for (const auto &[text, shown] : std::vector<std::pair<std::string, std::string>>{
             {"0.75", "0.750"}, {"2.5", "2.500"}, {"junk", "1.000"}, {"", "1.000"}})
    {
        f.globals()->set_string_option(1170, text);
        EXPECT_EQ(kvtest::table_texts(f.input().get())[4][1], shown) << text;
    }
    CDB_CMP_ENTRY::detach_db_entries(f.section.get());
    EXPECT_EQ(f.input(), nullptr);
    CDB_CMP_ENTRY::attach_db_entries(f.section.get())->set_chip_db_entry(&f.chip);
}

TEST(RptSeuPanels, FitValueTextsAndTotals)
{
    const std::pair<double, std::string> values[] = {{0, "0"},     {0.2, "<1"}, {0.5, "<1"},   {0.9999, "<1"},
                                                     {1, "1"},     {1.49, "1"}, {1.5, "2"},    {2.5, "3"},
                                                     {99.5, "100"}, {1234.5, "1235"}, {5e12, "5000000000000"}};
    for (const auto &[value, text] : values)
        EXPECT_EQ(rpt_seu_format_fit_value(value), text) << value;

    std::vector<SEU_COMPONENT> components = rpt_seu_component_definitions();
    components[0].rows[0].values = {10, 4, 2, 1, 0.5};
    components[0].other.values = {1, 1, 1, 0.5, 0.25};
    components[2].rows[1].values = {3, 3, 3, 1.5, 0.75};
    std::unique_ptr<RDB_TABLE_OBJECT> table(rpt_seu_make_table(components));
    const TABLE_TEXTS rows = kvtest::table_texts(table.get());
    const TABLE_TEXTS expected = {
        {"Component", "Raw", "Utilized", "w/ECC", "AVF 0.5", "AVF 0.25"},
        {"Configuration (CRAM)", "11", "5", "3", "2", "<1"},
        {"   --Logic", "10", "4", "2", "1", "<1"},
        {"   --Routing", "0", "0", "0", "0", "0"},
        {"   --Other", "1", "1", "1", "<1", "<1"},
        {"RAM", "0", "0", "0", "0", "0"},
        {"   --Embedded RAM", "0", "0", "0", "0", "0"},
        {"   --RLAB (LUTRAM)", "0", "0", "0", "0", "0"},
        {"   --HPS", "0", "0", "0", "0", "0"},
        {"   --Other", "0", "0", "0", "0", "0"},
        {"Registers", "3", "3", "3", "2", "<1"},
        {"   --Fxpi FF", "0", "0", "0", "0", "0"},
        {"   --DSP/R20K FF", "3", "3", "3", "2", "<1"},
        {"   --LAB FF", "0", "0", "0", "0", "0"},
        {"   --HPS FF", "0", "0", "0", "0", "0"},
        {"   --Other", "0", "0", "0", "0", "0"},
        {" ", " "},
        {"Total", "14", "8", "6", "3", "2"},
    };
    EXPECT_EQ(rows, expected);
}

TEST(RptSeuPanels, LgmAndLocalControlBitsOfUsedRlabs)
{
    SEU_FIXTURE f;
    const UDM_BYTE4_TRAIT *cram = udm_add_seu_bit_type(*f.model, "CRAM", 1.0f, 1.0f);
    UDM_MODULE *rlab = f.model->add_module("cw_ml_rlab");
    rlab->set_value(*cram, 1200);
    for (const char *uid : {"r0", "r1", "r2"})
        f.model->add_instance(uid, rlab);
    for (const char *uid : {"r0", "r2"})
        f.chip_bcm.add_instance(uid)->set_attribute("powerdown_mode", "FALSE");
    f.chip_bcm.add_instance("r1")->set_attribute("powerdown_mode", "TRUE");
    DBCM_INTENT_MODEL &intents = DBCM_INTENT_MODEL::of(f.chip_bcm);
    intents.remove_intent("cw_ml_lcb");
    intents.add_intent("cw_ml_lcb")->add_attribute("clk", DBCM_ATTRIBUTE::CAT_NORMAL, 100);

    // Four RLAB LGMs: sub-locations 0 and 5 share one, 6 starts the next.
    int z_values[] = {0, 5, 6, 11, 12, 18};
    for (int i = 0; i < 6; ++i)
    {
        CDB_ATOM_NODE *atom = f.atom("a" + std::to_string(i), CDB_ATOM_TYPE_LUT, 0, 0);
        atom->set_location_index(f.site(645, 1, 2, z_values[i]));
    }
    auto c = f.context();
    c->initialize_bit_traits();
    const std::vector<SEU_COMPONENT> &components = c->collect_rows();
    const SEU_ROW &logic = components[0].rows[0];
    ASSERT_EQ(logic.name, "Logic");
    const SEU_BIT_COUNTS &counts = logic.counts.at("CRAM");
    EXPECT_EQ(counts.raw, 3 * 1200);
    // (1200 - 100) / 10 = 110 per LGM: 4 x 110 + 2 used instances x 100.
    EXPECT_EQ(counts.used, 640);
    EXPECT_EQ(counts.ecc, 640);
    EXPECT_DOUBLE_EQ(logic.values.utilized, 2.0 * 640 * 9.5367431640625e-07);
    EXPECT_DOUBLE_EQ(logic.values.avf_quarter, logic.values.ecc * 0.25);

    // Without the local-control intent the RLAB counts 0 such bits.
    intents.remove_intent("cw_ml_lcb");
    auto without = f.context();
    without->initialize_bit_traits();
    EXPECT_EQ(without->collect_rows()[0].rows[0].counts.at("CRAM").used, 4 * 120);
}

TEST(RptSeuPanels, BitTraitsAndTheirFaults)
{
    SEU_FIXTURE f;
    udm_add_seu_bit_type(*f.model, "CRAM", 1.0f, 2.0f);
    udm_add_seu_bit_type(*f.model, "CRAM_USED", 0.0f, 0.0f);
    f.model->add_byte4_trait("OTHER_GROUP_TRAIT_X", "NOT_SEU");
    auto c = f.context();
    c->initialize_bit_traits();
    ASSERT_EQ(c->get_bit_traits().size(), 1u);
    EXPECT_EQ(c->get_bit_traits()[0].type, "CRAM");
    EXPECT_EQ(c->get_bit_traits()[0].count->get_name(), "SEU_FIT_BIT_COUNT_CRAM_USED");
    EXPECT_DOUBLE_EQ(c->get_bit_traits()[0].rate(), 3.0);

    // Each model below breaks one rule of the traits.
    struct CASE
    {
        std::vector<std::pair<std::string, std::string>> traits;
        std::string expression;
    };
    const CASE cases[] = {
        {{{"CRAM", "rates"}, {"CRAM_USED", "rates"}, {"CRAM_USED", "rates"}}, "Duplicate CRAM_USED trait"},
        {{{"CRAM_USED", "rates"}}, "cram_index < m_bit_traits.size()"},
        {{{"MYSTERY", "rates"}}, "Unable to categorize MYSTERY bit type"},
        {{{"STD_FF", "no rates"}}, "Missing SEU_FIT_RATE_ALPHA_STD_FF trait for STD_FF"},
    };
    for (const CASE &k : cases)
    {
        UDM_DB db;
        for (const auto &[type, rates] : k.traits)
        {
            if (rates == "rates")
                udm_add_seu_bit_type(db, type, 1.0f, 1.0f);
            else
                db.add_byte4_trait("SEU_FIT_BIT_COUNT_" + type, "SEU_FIT");
        }
        EXPECT_EQ(kvtest::internal_error_of([&] { f.context(&db)->initialize_bit_traits(); }).expression, k.expression);
    }
}
