#include "placeroute/fdrgn_bbic_report.h"

namespace
{
// Reports made at once on this thread: they nest.
thread_local int t_depth = 0;
} // namespace

FDRGN_BBIC_REPORT::FDRGN_BBIC_REPORT(const KHD_DESIGN *design) : m_design(design)
{
    ++t_depth;
}

FDRGN_BBIC_REPORT::~FDRGN_BBIC_REPORT()
{
    --t_depth;
}

int FDRGN_BBIC_REPORT::get_depth()
{
    return t_depth;
}
