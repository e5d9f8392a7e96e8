/*
 * Checks how a symbol's identity follows from its namespace and name. The first test interns the
 * same text in two namespaces and reads the names back; the second covers namespaces with fixed
 * handles, the scope object that changes the default namespace, and the wrapper that accepts
 * symbols of one namespace. Namespaces stay known once created, so the first check needs a name
 * not used earlier in the process.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "interner/interner.h"

TEST(Interner, SymbolsAreInternedPerNamespace)
{
    EXPECT_FALSE(KSYM::has_namespace("TEST_NS_A"));
    KSYM a = KSYM::create_namespace("TEST_NS_A");
    EXPECT_TRUE(KSYM::has_namespace("TEST_NS_A"));
    EXPECT_EQ(KSYM::use_namespace("TEST_NS_A"), a);
    KSYM b = KSYM::use_namespace("TEST_NS_B");

    KSYM x1 = KSYM::use(a, "top|u1");
    EXPECT_EQ(KSYM::use(a, "top|u1"), x1);
    EXPECT_NE(KSYM::use(b, "top|u1"), x1);
    EXPECT_STREQ(x1.cname(), "top|u1");
    EXPECT_EQ(x1.full_name(), "TEST_NS_A::top|u1");
    EXPECT_EQ(x1.get_namespace(), a);
    EXPECT_TRUE(a.is_namespace());
    // Looking up a name that was not interned gives the null symbol.
    EXPECT_EQ(KSYM::find(a, "never"), KSYM());
    std::ostringstream out;
    out << x1;
    EXPECT_EQ(out.str(), "top|u1");

    KSYM null;
    EXPECT_TRUE(null.is_null());
    EXPECT_STREQ(null.cname(), "");
}

TEST(Interner, FixedNamespacesAndScopes)
{
    EXPECT_STREQ(ksym_get_debug_string(1), "BCM");
    EXPECT_STREQ(ksym_get_debug_string(7), "DEBUG");
    // Handle 2 gives an empty text, not a null pointer.
    EXPECT_STREQ(ksym_get_debug_string(2), "");
    EXPECT_EQ(KSYM::use_namespace("BCM").handle(), 1u);

    KSYM bcm_sym = KSYM::use(1u, "la_lab");
    {
        KSYM_MODIFY_NAMESPACE_SCOPE scope(1u);
        EXPECT_EQ(KSYM::use("la_lab"), bcm_sym);
        {
            // The inner scope hides the outer one only until its block ends; the same text then
            // resolves to bcm_sym again.
            KSYM_MODIFY_NAMESPACE_SCOPE inner(10u);
            EXPECT_NE(KSYM::use("la_lab"), bcm_sym);
        }
        EXPECT_EQ(KSYM::use("la_lab"), bcm_sym);
    }
    // Outside both scopes the plain form interns without a namespace, hence a third, distinct
    // symbol.
    EXPECT_NE(KSYM::use("la_lab"), bcm_sym);
    EXPECT_TRUE(KSYM::use("la_lab").get_namespace().is_null());

    KSYM_SCOPED_SYMBOL<BCM_NAMESPACE> scoped(bcm_sym);
    EXPECT_EQ(scoped.symbol(), bcm_sym);
    KSYM design_sym = KSYM::use(KSYM::use_namespace("DESIGN"), "root_partition");
    EXPECT_FALSE(KSYM_SCOPED_SYMBOL<BCM_NAMESPACE>::belongs(design_sym));
    // Wrapping a symbol of another namespace yields null instead of keeping it.
    EXPECT_TRUE(KSYM_SCOPED_SYMBOL<BCM_NAMESPACE>(design_sym).symbol().is_null());
    EXPECT_EQ(KSYM_SCOPED_SYMBOL<DESIGN_NS>("root_partition").symbol(), design_sym);
}
