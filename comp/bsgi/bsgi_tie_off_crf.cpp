// The CRF tie-offs shared by both tie-off managers.
#include "blockgraph/blockgraph.h"
#include "bsgi_msg.h"
#include "bsgi_tie_off.h"

namespace
{
void tie_off_crf_fed_ports(BSG_NODE *, BSG_RECIPE *)
{
    // The device's fed-port queries are not part of the library yet.
    BSGI_INTERNAL_ERROR("CRF tie-offs are not available");
}
} // namespace

void BSGI_TIE_OFF_MANAGER::tie_off_crf_ports(BSG_NODE *node, BSG_RECIPE *recipe)
{
    tie_off_crf_fed_ports(node, recipe);
}

void BSGI_DVL_TIE_OFF_MANAGER::tie_off_crf_ports(BSG_NODE *node, BSG_RECIPE *recipe)
{
    tie_off_crf_fed_ports(node, recipe);
}
