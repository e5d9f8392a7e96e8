// The test fixtures' family table; the table itself is built with the
// library's other load-time statics.
#include "khd_test_sys.h"

const std::vector<KHD_TEST::FAMILY_INFO> &KHD_TEST::get_families()
{
    return families;
}
