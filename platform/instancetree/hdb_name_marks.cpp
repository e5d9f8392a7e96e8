// Origin marks of instance names.
#include "instancetree/hdb_name_marks.h"

#include "instancetree/instancetree.h"

namespace
{
void hdb_set_name_mark(HDB_INSTANCE_NAME *name, uint32_t mark, bool on)
{
    if (name == nullptr)
        return;
    if (on)
        name->set_flag(mark);
    else
        name->clear_flag(mark);
}
} // namespace

bool hdb_is_from_encrypted_file(const HDB_INSTANCE_NAME *name)
{
    return name != nullptr && name->test_flag(HDB_INSTANCE_NAME_FROM_ENCRYPTED_FILE);
}

bool hdb_is_from_encrypted_lumeta_ip(const HDB_INSTANCE_NAME *name)
{
    return name != nullptr && name->test_flag(HDB_INSTANCE_NAME_FROM_ENCRYPTED_IP);
}

void hdb_set_from_encrypted_file(HDB_INSTANCE_NAME *name, bool on)
{
    hdb_set_name_mark(name, HDB_INSTANCE_NAME_FROM_ENCRYPTED_FILE, on);
}

void hdb_set_from_encrypted_lumeta_ip(HDB_INSTANCE_NAME *name, bool on)
{
    hdb_set_name_mark(name, HDB_INSTANCE_NAME_FROM_ENCRYPTED_IP, on);
}
