/*
 * Checks that the JSON progress mode and the progress bar name can be set and read back, and that
 * turning on JSON mode leaves the plain mode off.
 */
#include <gtest/gtest.h>

#include "envmode/envmode.h"
#include "programshell/programshell.h"

namespace
{
TEST(Programshell, ModesAndProgressBarName)
{
    EXPECT_FALSE(kexe_is_ipc_mode());
    EXPECT_FALSE(kexe_is_ipc_json_mode());
    EXPECT_EQ(kexe_ipc_progress_bar_name(), "");
    kexe_set_ipc_json_mode(true);
    kexe_set_ipc_progress_bar_name("Fitter");
    EXPECT_FALSE(kexe_is_ipc_mode());
    EXPECT_TRUE(kexe_is_ipc_json_mode());
    EXPECT_EQ(kexe_ipc_progress_bar_name(), "Fitter");
    // Restores the defaults, which the process shares.
    kexe_set_ipc_json_mode(false);
    kexe_set_ipc_progress_bar_name("");
    EXPECT_FALSE(DCL_ENV::is_dni_mode());
}
} // namespace
