#include "partnames/partnames_io.h"

namespace
{
struct IO_STANDARD_NAME
{
    DEV_IO_STANDARD_ENUM standard;
    const char *text;
};

constexpr IO_STANDARD_NAME s_io_standard_names[] = {
    {DEV_IO_STANDARD_LVTTL_3_3V, "3.3-V LVTTL"},
    {DEV_IO_STANDARD_LVCMOS_1_8V, "1.8 V"},
    {DEV_IO_STANDARD_LVDS, "LVDS"},
    {DEV_IO_STANDARD_DIFFERENTIAL_1_2V_HSTL, "Differential 1.2-V HSTL"},
};
} // namespace

std::string dstr_get_user_string(DEV_IO_STANDARD_ENUM standard)
{
    for (const IO_STANDARD_NAME &n : s_io_standard_names)
    {
        if (n.standard == standard)
            return n.text;
    }
    return std::string();
}
