/*
 * Answers the instance it was given, so null comes back as null.
 */
#include "instancetree/instancetree.h"

HDB_INSTANCE_NAME *hdb_get_lower_equivalent_name(HDB_INSTANCE_NAME *instance) { return instance; }

const HDB_INSTANCE_NAME *hdb_get_lower_equivalent_name(const HDB_INSTANCE_NAME *instance) { return instance; }
