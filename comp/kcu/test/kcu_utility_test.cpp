// Assignment utilities and the design and family checks.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kcu_facade_fixture.h"
#include "kcu_utility_sys.h"
#include "kvproject.h"
#include "kvtest.h"
#include "netlistcore/netlistcore.h"
#include "tooltypes/tooltypes.h"

namespace
{
// The chip is found through the revision section, so a facade without a usable section gives null,
// while a null facade is a caller's mistake and ends in an internal error.
TEST(KcuUtility, ChipEntryOfTheRevisionSection)
{
    KCU_FACADE_FIXTURE f;
    EXPECT_EQ(kcu_get_chip_entry(f.facade.get()), &f.chip);
    // The chip object is still alive in the fixture; only its entry in the section is gone, and
    // that is enough for the lookup to give null.
    CDB_CMP_ENTRY::detach_db_entries(f.section.get());
    EXPECT_EQ(kcu_get_chip_entry(f.facade.get()), nullptr);
    f.facade->close_name_manager();
    EXPECT_EQ(kcu_get_chip_entry(f.facade.get()), nullptr);
    EXPECT_INTERNAL_ERROR(kcu_get_chip_entry(nullptr), "facade != NULL");
}

// The text is split at the first equals sign, so "A=B=C" gives the value "B=C". The answer is true
// only when both sides hold text; an unknown name such as A still counts as a split and yields the
// invalid variable.
TEST(KcuUtility, SplitAssignment)
{
    struct ROW
    {
        const char *text;
        bool answer;
        ACF_VARIABLE_TYPE_ENUM variable;
        const char *value;
    };
    // "=rest" and "DEVICE=" answer false and still fill both outputs. Text without an equals sign
    // and null text leave both outputs alone, which shows as -1 and "untouched", the values the
    // loop puts in before the call.
    const ROW rows[] = {
        {"FAMILY=Orvanta 10", true, ACF_VARIABLE_TYPE_FAMILY, "Orvanta 10"},
        {"family=x", true, ACF_VARIABLE_TYPE_FAMILY, "x"},
        {"A=B=C", true, ACF_VARIABLE_TYPE_INVALID, "B=C"},
        {"=rest", false, ACF_VARIABLE_TYPE_INVALID, "rest"},
        {"DEVICE=", false, ACF_VARIABLE_TYPE_DEVICE, ""},
        {"no equals", false, static_cast<ACF_VARIABLE_TYPE_ENUM>(-1), "untouched"},
        {nullptr, false, static_cast<ACF_VARIABLE_TYPE_ENUM>(-1), "untouched"},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.text ? r.text : "<null>");
        auto variable = static_cast<ACF_VARIABLE_TYPE_ENUM>(-1);
        std::string value = "untouched";
        EXPECT_EQ(kcu_split_acf_assignment(r.text, &variable, &value), r.answer);
        EXPECT_EQ(variable, r.variable);
        EXPECT_EQ(value, r.value);
    }
}

// Covers a setting object that carries a variable with its value, and the settings-file call that
// answers true and posts message 17863.
TEST(KcuUtility, PendingSettingAndSettingsFileRefusal)
{
    const KCU_ACF_SETTING set(ACF_VARIABLE_TYPE_FAMILY, "Drovenal");
    EXPECT_EQ(set.variable, ACF_VARIABLE_TYPE_FAMILY);
    EXPECT_EQ(set.value, "Drovenal");
    // A null value becomes an empty string; a std::string must not be built from a null pointer.
    EXPECT_EQ(KCU_ACF_SETTING(ACF_VARIABLE_TYPE_DEVICE, nullptr).value, "");
    const KCU_ACF_SETTING copy = set;
    EXPECT_EQ(copy.value, "Drovenal");

    msg_clear_recorded();
    EXPECT_TRUE(kcu_write_assignments_in_khd_mode(nullptr));
    ASSERT_EQ(msg_recorded().size(), 1u);
    EXPECT_EQ(msg_recorded()[0].id, 17863u);
    // With the message suppressed the count stays at 1 and the answer is still true, so callers
    // can't tell from the result whether anything was shown.
    MSG_INDEX::get_default_index()->set_suppressed(17863, true);
    EXPECT_TRUE(kcu_write_assignments_in_khd_mode(nullptr));
    EXPECT_EQ(msg_recorded().size(), 1u);
    // The default index is shared by the whole process, so the suppression would otherwise carry
    // over into later tests.
    MSG_INDEX::get_default_index()->clear();
    msg_clear_recorded();
}

// Each row assigns one device value and checks the answer, the chip's part, the posted text and
// the stored option. "auto" selects the generic part, a known name selects its own part, and "XYZ"
// posts error 20011.
TEST(KcuUtility, DeviceAssignmentSetsTheChipPart)
{
    struct ROW
    {
        const char *value;
        bool answer;
        DEV_PART_ENUM part;
        std::vector<std::string> posted;
    };
    const ROW rows[] = {
        {"auto", true, DEV_PART_GENERIC, {}},
        {"DRV45F1152I5", true, DEV_PART_DRV45F1152I5, {}},
        {"XYZ", false, DEV_PART_INVALID,
         {"Error (20011): Can't make assignment DEVICE -- device \"XYZ\" is illegal"}},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.value);
        KCU_FACADE_FIXTURE f("Drovenal", "AUTO");
        // Starting from the invalid part shows that a valid part afterwards came from the
        // assignment, and that "XYZ" put none in.
        f.chip.set_part_enum(DEV_PART_INVALID);
        // A chip without a device name keeps the part the assignment chose.
        f.chip.set_device_name("");
        EXPECT_EQ(kcu_set_assignment(f.facade.get(), ACF_VARIABLE_TYPE_DEVICE, r.value), r.answer);
        EXPECT_EQ(f.chip.get_part_enum(), r.part);
        EXPECT_EQ(kvtest::posted_lines(), r.posted);
        // The assignment is made whatever the checks say.
        EXPECT_EQ(f.section->find_section(24, "")->find_single_option(698)->get_string_value(), r.value);
    }
}

// A rejected family is stored all the same: "Nonesuch" replaces "Sarndel" although the call
// answers false. The accepted family posts nothing, so the single message belongs to the second
// call.
TEST(KcuUtility, FamilyAssignmentIsChecked)
{
    KCU_FACADE_FIXTURE f;
    EXPECT_TRUE(kcu_set_assignment(f.facade.get(), ACF_VARIABLE_TYPE_FAMILY, "Sarndel"));
    EXPECT_FALSE(kcu_set_assignment_in_section(f.facade.get(), 6, ACF_VARIABLE_TYPE_FAMILY, "Nonesuch", ""));
    EXPECT_EQ(f.section->find_single_option(ACF_VARIABLE_TYPE_FAMILY)->get_string_value(), "Nonesuch");
    EXPECT_EQ(msg_recorded().size(), 1u);
    EXPECT_EQ(msg_recorded()[0].id, 20004u);
}

// A name is cut to 40 characters, a first character that can't start a name becomes "p", and other
// unusable bytes become "_". If the result is already taken in the top entity, a number is
// appended.
TEST(KcuUtility, SanitisePartitionName)
{
    kvtest::PROJECT_DIR dir("top", {{"TOP_LEVEL_ENTITY", "top"}});
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    ASSERT_EQ(acf->open_project(dir.str(), dir.project(), dir.revision()), ACF_MANAGER::LEGAL);
    acf->set_instance_assignment_of_entity(ACF_VARIABLE_TYPE_PARTITION, "top|u1", "top", "a_b_c");
    acf->set_instance_assignment_of_entity(ACF_VARIABLE_TYPE_PARTITION, "top|u2", "top", "a_b_c_1");
    // This name belongs to entity sub, so it doesn't count as taken: "9lives" may still become
    // "plives".
    acf->set_instance_assignment_of_entity(ACF_VARIABLE_TYPE_PARTITION, "sub|u3", "sub", "plives");
    struct ROW
    {
        std::string name, answer;
    };
    // "a-b c" becomes "a_b_c", which u1 holds, and "a_b_c_1" is held by u2, so the answer is
    // "a_b_c_2". Replacement works on bytes: an accented letter of two UTF-8 bytes gives two
    // characters, so the last name of five bytes becomes "p_t__".
    const ROW rows[] = {
        {std::string(50, 'x'), std::string(40, 'x')},
        {"9lives", "plives"},
        {"a-b c", "a_b_c_2"},
        {"ok_name", "ok_name"},
        {"caf\xc3\xa9", "caf__"},
        {"\xc3\xa9t\xc3\xa9", "p_t__"},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(kcu_sanitise_partition_name(*acf, r.name), r.answer);
    }
    EXPECT_INTERNAL_ERROR(kcu_sanitise_partition_name(*acf, ""), "!partition_name.empty()");
    // The guard leaves no lock behind, and accepts one held already.
    EXPECT_FALSE(acf->holds_lock());
    {
        // The call runs under a lock the caller already holds and must not release it; the check
        // inside this block would fail if it did.
        ACF_SCOPED_READ_LOCK outer(acf);
        EXPECT_EQ(kcu_sanitise_partition_name(*acf, "a b c"), "a_b_c_2");
        EXPECT_TRUE(acf->holds_lock());
    }
    EXPECT_FALSE(acf->holds_lock());
    // The manager is shared by the process, so the project is closed before another test opens its
    // own.
    acf->close_project();
}

// Builds a netlist with a nested child netlist and checks which atoms are reported as unresolved,
// in what order, and with which names and source locations.
TEST(KcuChecks, UnresolvedBlackBoxesInWalkOrder)
{
    KCU_FACADE_FIXTURE f;
    // No atom netlist: nothing to check.
    EXPECT_TRUE(kcu_check_blackbox_resolved(f.facade.get()));

    HDB_INSTANCE_NAME *design = f.section->get_design_root();
    HDB_INSTANCE_NAME *u1 = design->create_child("u1");
    HDB_INSTANCE_NAME *u2 = u1->create_child("u2");
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_BLACKBOX *bb1 = netlist.add_blackbox("bb1");
    netlist.add_atom("lut");
    CDB_ATOM_NODE *bb3 = netlist.add_blackbox("bb3");
    // bb1 is not marked unresolved, so it isn't reported itself, but its child netlist is still
    // walked. That happens before bb3 is reached, which puts inner first in the report.
    CDB_ATOM_NETLIST *child = bb1->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>());
    CDB_ATOM_NODE *inner = child->get_atom(child->add_atom("inner"));
    inner->set_unresolved(true);
    inner->set_instance_name(u2);
    // The file, line and source text of the reported location come from this schema, and the unit
    // comes from the unit name set next. bb3 has no instance name, so it is listed as "<no name>"
    // without a location.
    u2->set_location_schema(std::make_shared<MSG_LOCATION_SCHEMA>("top.v", 12, "sub u2(.a(a));"));
    u2->set_unit_name("sub");
    bb3->set_unresolved(true);
    f.chip.set_atom_netlist(&netlist);
    EXPECT_TRUE(kcu_check_blackbox_resolved(f.facade.get()) == false);
    ASSERT_EQ(msg_recorded().size(), 1u);
    const MSG_RECORD &top = msg_recorded()[0];
    EXPECT_EQ(msg_format_line(top.type, top.id, top.text), "Error (20015): Project contains unresolved partitions");
    ASSERT_EQ(top.subs.size(), 2u);
    EXPECT_EQ(top.subs[0].text, "Unresolved partition \"top|u1|u2\"");
    EXPECT_EQ(top.subs[1].text, "Unresolved partition \"<no name>\"");
    EXPECT_EQ(top.subs[1].id, 20016u);
    ASSERT_EQ(top.subs[0].locations.size(), 1u);
    EXPECT_EQ(top.subs[0].locations[0].source, "sub u2(.a(a));");
    EXPECT_EQ(top.subs[0].locations[0].file, "top.v");
    EXPECT_EQ(top.subs[0].locations[0].line, 12);
    EXPECT_EQ(top.subs[0].locations[0].unit, "sub");
    EXPECT_TRUE(top.subs[1].locations.empty());

    msg_clear_recorded();
    bb3->set_unresolved(false);
    // An atom placed at the root instance is listed as "<Top partition>" instead of by a path.
    inner->set_instance_name(f.section->get_root());
    EXPECT_FALSE(kcu_check_blackbox_resolved(f.facade.get()));
    EXPECT_EQ(msg_recorded()[0].subs[0].text, "Unresolved partition \"<Top partition>\"");
    // The netlist is declared after the fixture and so is destroyed first; the chip has to drop
    // its pointer before that.
    f.chip.set_atom_netlist(nullptr);
}

// Turns the mode on for the lifetime of the object, so the variable is unset even when a test
// leaves its scope early.
struct UNKAR_MODE
{
    UNKAR_MODE() { setenv("KORVANE_UNKAR_MODE", "1", 1); }
    ~UNKAR_MODE() { unsetenv("KORVANE_UNKAR_MODE"); }
};

// "Nonesuch" is refused with or without the mode. "Merrow" is a known family without compiler
// support: it is refused with 20004 normally and accepted in the mode, where 13177 is posted
// instead.
TEST(KcuChecks, FamilySupport)
{
    struct ROW
    {
        const char *family;
        bool unkar;
        bool answer;
        std::vector<uint32_t> posted;
        std::vector<std::string> debug;
    };
    const ROW rows[] = {
        {"Drovenal", false, true, {}, {}},
        {"Nonesuch", false, false, {20004}, {}},
        {"Nonesuch", true, false, {13177, 20004}, {}},
        {"Merrow", false, false, {20004}, {"Error: Merrow does not have compiler support."}},
        {"Merrow", true, true, {13177}, {"Error: Merrow does not have compiler support."}},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(std::string(r.family) + (r.unkar ? " unkar" : ""));
        msg_clear_recorded();
        // Declared outside the if so that the mode lasts through the call and ends with the row.
        std::unique_ptr<UNKAR_MODE> mode;
        if (r.unkar)
            mode = std::make_unique<UNKAR_MODE>();
        // Only debug records added from here on are compared, so those of earlier rows don't
        // matter.
        const size_t debug_before = msg_recorded_debug().size();
        EXPECT_EQ(kcu_check_family_support(r.family), r.answer);
        std::vector<uint32_t> ids;
        for (const MSG_RECORD &m : msg_recorded())
            ids.push_back(m.id);
        EXPECT_EQ(ids, r.posted);
        std::vector<std::string> debug;
        for (size_t i = debug_before; i < msg_recorded_debug().size(); ++i)
            debug.push_back(msg_recorded_debug()[i].text);
        EXPECT_EQ(debug, r.debug);
    }
    msg_clear_recorded();
    kcu_check_family_support("Nonesuch");
    EXPECT_EQ(kvtest::posted_lines()[0],
              "Error (20004): Your design targets the device family \"Nonesuch\". The specified family is not a valid "
              "device family, is not installed, or is not supported in this version of the Korvane software. If you "
              "restored a project from an archived version, your project was successfully restored, but you still "
              "must specify or install a supported device family.");
    msg_clear_recorded();
}

// Choosing tool 2 in the formal verification category turns on that check alone. Null arguments
// end in an internal error whose text is the failed condition.
TEST(KcuChecks, FormalVerificationTools)
{
    KCU_FACADE_FIXTURE f;
    const HDB_NAMESPACE *section = f.section.get();
    EXPECT_FALSE(kcu_formal_verification_tool1_is_on(section));
    EXPECT_FALSE(kcu_formal_verification_tool2_is_on(section));
    EXPECT_FALSE(kcu_custom_formal_verification_is_on(section));
    tset_set_tool(*f.section, ETI_EDA_CATEGORY_FORMAL_VERIFICATION, 2);
    EXPECT_FALSE(kcu_formal_verification_tool1_is_on(section));
    EXPECT_TRUE(kcu_formal_verification_tool2_is_on(section));
    EXPECT_FALSE(kcu_custom_formal_verification_is_on(section));
    EXPECT_INTERNAL_ERROR(kcu_formal_verification_tool1_is_on(nullptr), "cap_inst != 0");
    EXPECT_INTERNAL_ERROR(kcu_create_child_partition_set(nullptr, nullptr), "idu");
}

// The configured value is matched against the whole tool name without regard to case: "fit" fires
// for "FIT" but not for "fitter". The value "on" fires for a tool it doesn't name, and a cleared
// value fires for none.
TEST(KcuChecks, TriggerSubstateInternalError)
{
    cfg_set_value("kexe_trigger_substate_ie", "fit");
    EXPECT_INTERNAL_ERROR(kcu_trigger_substate_ie("FIT"), "Test Substate Internal Error before execute of FIT");
    kcu_trigger_substate_ie("SYN");
    kcu_trigger_substate_ie("fitter");
    cfg_set_value("kexe_trigger_substate_ie", "on");
    EXPECT_INTERNAL_ERROR(kcu_trigger_substate_ie("SYN"), "Test Substate Internal Error before execute of SYN");
    cfg_clear_value("kexe_trigger_substate_ie");
    kcu_trigger_substate_ie("FIT");
}
} // namespace
