// Settings assignments scoped to entities the design does not have.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_check_entity_names_sys.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_fixture.h"
#include "khd_state_sys.h"
#include "modelstore/modelstore.h"
#include "settingsbook/settingsbook.h"

namespace
{
struct COMPONENT
{
    const char *name;
    bool case_sensitive;
};

// Opens a project whose settings file holds the given text and gives its design a name model with
// the given components. The steps build on each other: the file must be written before the project
// opens, and the project must be open before the design is created. Each component is matched with
// or without regard to case, as its flag says.
struct ENTITY_DESIGN
{
    ENTITY_DESIGN(const std::string &ksf, const std::vector<COMPONENT> &components)
    {
        dir.write_ksf_text("set_global_assignment -name FAMILY Drovenal\n" + ksf);
        EXPECT_EQ(ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision()),
                  ACF_MANAGER::LEGAL);
        ntf_notify("PJC_NOTIFY_PROJECT_OPEN");
        design = KHD_ROOT::get().create_design("");
        EXPECT_TRUE(design->open_flat_block("", true));
        auto model = std::make_unique<HDB_MODEL>(HDB_NAMESPACE::create("root", "top"));
        for (const COMPONENT &c : components)
            model->get_namespace()->create_component(c.name)->set_is_case_sensitive(c.case_sensitive);
        // The reference form of dynamic_cast throws if the state has another type. After release()
        // the unique_ptr no longer owns the model, so it is not used here again.
        dynamic_cast<KDB_BASIC_STATE &>(
            *design->get_top_partition().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state())
            .put_model(model.release(), "names");
        // Messages from opening the project are dropped, so a test sees just those of the check.
        msg_clear_recorded();
    }
    // The design goes before the project it was made from. Clearing the switches and messages
    // keeps one case from affecting the next, and dir, being a member, is destroyed after this
    // body has run.
    ~ENTITY_DESIGN()
    {
        KHD_ROOT::get().reset();
        ACF_MANAGER::get_acf_manager()->close_project();
        cfg_clear_all_values();
        msg_clear_recorded();
    }
    kvtest::PROJECT_DIR dir{"top"};
    KHD_DESIGN *design = nullptr;
};

std::string entity_line(MSG_POST_TYPE type, const std::string &entity, const std::string &command)
{
    return msg_format_line(type, 20846,
                           "The entity name \"" + entity + "\" specified on the assignment \"" + command +
                               " does not exist in the design\".");
}

TEST(KhdCheckEntityNames, UnknownEntitiesAreReportedWithTheirCommand)
{
    // These strings serve both as lines of the settings file and as expected message text, so the
    // check has to quote a command just as the file has it.
    const std::string top_cmd = "set_global_assignment -name TOP_LEVEL_ENTITY top";
    const std::string sub_cmd = "set_instance_assignment -name 1168 -to a -entity Sub on";
    const std::string known_cmd = "set_instance_assignment -name 1168 -to b -entity SUB on";
    // "Top" is case-sensitive, so "top" is unknown; as an error this ends the check before Sub is
    // looked at, while with warnings only both are reported and the result is true. A
    // case-insensitive "sub" matches Sub and SUB, whereas a case-sensitive "sUb" matches neither
    // and gives two errors.
    const struct
    {
        const char *what;
        std::string ksf;
        std::vector<COMPONENT> components;
        bool warnings_only;
        bool result;
        std::vector<std::string> lines;
    } cases[] = {
        {"top-level entity unknown: the check ends at once",
         top_cmd + "\n" + sub_cmd + "\n", {{"Top", true}}, false, false,
         {entity_line(MSG_POST_TYPE_ERROR, "top", top_cmd)}},
        {"warnings only: every unknown entity, the check passes",
         top_cmd + "\n" + sub_cmd + "\n", {{"Top", true}}, true, true,
         {entity_line(MSG_POST_TYPE_WARNING, "top", top_cmd), entity_line(MSG_POST_TYPE_WARNING, "Sub", sub_cmd)}},
        {"a case-insensitive component knows any case; a case-sensitive one only its own",
         sub_cmd + "\n" + known_cmd + "\n", {{"sub", false}, {"Top", true}}, false, true, {}},
        {"every unknown entity is reported, without a top-level entity",
         sub_cmd + "\n" + known_cmd + "\n", {{"sUb", true}}, false, false,
         {entity_line(MSG_POST_TYPE_ERROR, "Sub", sub_cmd), entity_line(MSG_POST_TYPE_ERROR, "SUB", known_cmd)}},
    };
    for (const auto &c : cases)
    {
        ENTITY_DESIGN d(c.ksf, c.components);
        EXPECT_EQ(KHD_CHECK_DESIGN::check_assignment_entity_name(*d.design, c.warnings_only), c.result) << c.what;
        std::vector<std::string> lines;
        for (const MSG_RECORD &r : msg_recorded())
            lines.push_back(msg_format_line(r.type, r.id, r.text));
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST(KhdCheckEntityNames, OnlyFileAssignmentsAreLookedAtAndTheSwitchSkipsTheCheck)
{
    // With no components in the model, both Nope and Gone are unknown. The same design is checked
    // with the switch on, which passes silently, and then with it off, which reports Nope alone.
    ENTITY_DESIGN d("set_instance_assignment -name 1168 -to a -entity Nope on\n", {});
    ACF_MANAGER::get_acf_manager()->set_instance_assignment_of_entity(static_cast<ACF_VARIABLE_TYPE_ENUM>(1169), "b",
                                                                      "Gone", "on");
    cfg_set_value("khd_disable_asgn_entity_check", "on");
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_assignment_entity_name(*d.design, false));
    EXPECT_TRUE(msg_recorded().empty());
    cfg_set_value("khd_disable_asgn_entity_check", "off");
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_assignment_entity_name(*d.design, false));
    ASSERT_EQ(msg_recorded().size(), 1u); // the one set in memory has no file text
    EXPECT_EQ(msg_format_line(msg_recorded()[0].type, msg_recorded()[0].id, msg_recorded()[0].text),
              entity_line(MSG_POST_TYPE_ERROR, "Nope", "set_instance_assignment -name 1168 -to a -entity Nope on"));
}
} // namespace
