/*
 * Sets state on a name space or its instances and reads it back: compile statuses, wildcard trait
 * types, the assignment resolution cache, options moved between instances, and the global name
 * space pointer. Each test builds its own HDB_NAMESPACE, so the tests share no tree. The global
 * pointer and the switch on its accessor outlive a test, so the last test puts both back.
 */
#include <gtest/gtest.h>

#include "instancetree/hdb_option_target.h"
#include "kvtest.h"

TEST(HdbFitterState, CompileStatusesWildcardsAndCache)
{
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("root", "top");
    ns->set_compile_status(HDB_NAMESPACE::CMP_STATUS_STARTED);
    ns->set_compile_status(HDB_NAMESPACE::CMP_STATUS_COMPILED);
    // Statuses are held side by side: clearing COMPILED must leave STARTED set.
    ns->clear_compile_status(HDB_NAMESPACE::CMP_STATUS_COMPILED);
    EXPECT_TRUE(ns->has_compile_status(HDB_NAMESPACE::CMP_STATUS_STARTED));
    EXPECT_FALSE(ns->has_compile_status(HDB_NAMESPACE::CMP_STATUS_COMPILED));

    ns->enable_wildcard_processing({20, 23});
    // A second call adds to the first, and a type given twice is kept once: {20, 23} and then {23}
    // read back as {20, 23}.
    ns->enable_wildcard_processing({23});
    EXPECT_EQ(ns->get_wildcard_trait_types(), (std::vector<int>{20, 23}));
    ns->disable_wildcard_processing();
    EXPECT_TRUE(ns->get_wildcard_trait_types().empty());

    EXPECT_FALSE(ns->is_assignment_resolution_cache_enabled());
    ns->enable_assignment_resolution_cache();
    EXPECT_TRUE(ns->is_assignment_resolution_cache_enabled());
    // There are no wildcard assignments here, so the result is 0, yet the run itself still raises
    // the init count to 1.
    EXPECT_EQ(ns->init_wildcarded_assignments(), 0);
    EXPECT_EQ(ns->get_wildcard_init_count(), 1);
}

TEST(HdbFitterState, AdoptedOptionsMoveWithTheirValueAndOrigin)
{
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("root", "top");
    HDB_INSTANCE_NAME *pin = ns->get_design_root()->create_child("user_pin");
    HDB_INSTANCE_NAME *atom = ns->get_design_root()->create_child("pad");
    pin->set_string_option(1001, "LVDS", HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    pin->set_bool_option(1002, true);
    atom->set_string_option(1001, "OLD");
    const HDB_OPTION *option = pin->find_single_option(1001);
    ASSERT_NE(option, nullptr);
    // The new target comes first, then the present holder. The option sits on pin, so naming atom
    // as its holder is refused and nothing moves.
    EXPECT_FALSE(HDB_OPTION_TARGET::adopt_option(*pin, *atom, *option));
    // The moved option takes the place of atom's own "OLD" under the same id. It is looked up
    // again through atom from here on, since pin no longer holds it.
    EXPECT_TRUE(HDB_OPTION_TARGET::adopt_option(*atom, *pin, *option));
    EXPECT_EQ(pin->find_single_option(1001), nullptr);
    ASSERT_NE(atom->find_single_option(1001), nullptr);
    EXPECT_EQ(atom->find_single_option(1001)->get_string_value(), "LVDS");
    EXPECT_EQ(atom->find_single_option(1001)->get_assignment().get_origin(), HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    EXPECT_TRUE(HDB_OPTION_TARGET::adopt_option(*atom, *pin, *pin->find_single_option(1002)));
    EXPECT_TRUE(atom->find_single_option(1002)->get_bool_value());
}

TEST(HdbFitterState, GlobalNamespaceAccessorCanBeSwitchedOff)
{
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("root", "top");
    hdb_set_global_namespace(ns.get());
    EXPECT_EQ(hdb_get_global_namespace(), ns.get());
    hdb_disable_get_global_namespace_function();
    EXPECT_INTERNAL_ERROR(hdb_get_global_namespace(), "hdb_get_global_namespace() has been disabled");
    // The switch must go back on or later tests in this process would hit the internal error, and
    // the pointer must be cleared before ns is destroyed or it would dangle.
    hdb_enable_get_global_namespace_function_for_test();
    hdb_set_global_namespace(nullptr);
}
