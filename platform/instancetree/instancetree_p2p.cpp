// Point-to-point source links of a name space: restored after a design load.
#include "instancetree/instancetree.h"

void HDB_NAMESPACE::restore_p2p_source_link(HDB_INSTANCE_NAME *target, bool)
{
    m_p2p_source = target;
}
