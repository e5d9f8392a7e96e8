/*
 * Checks that evaluating a Tcl command hands back its result or its error message, and that an
 * unclosed brace fails even with a null result pointer.
 */
#include <gtest/gtest.h>

#include "programshell/programshell_eval.h"

TEST(ProgramshellEval, EvaluatesAScriptAndReportsItsResult)
{
    std::string result;
    EXPECT_TRUE(kexe_evaluate_tcl_command("expr {6 * 7}", &result));
    EXPECT_EQ(result, "42");
    EXPECT_FALSE(kexe_evaluate_tcl_command("error boom", &result));
    EXPECT_EQ(result, "boom");
    EXPECT_FALSE(kexe_evaluate_tcl_command("set x {", nullptr));
}
