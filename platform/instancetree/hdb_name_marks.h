#pragma once
// Ids and origin marks of instance names. Origin marks: a name that comes from an encrypted source
// file, or from the maker's own encrypted IP. Protected content (memory
// initialisations, say) is never shown for such names. The marks are bits of
// the name's flag word.
#include <cstdint>

class HDB_INSTANCE_NAME;

// Process-wide ids of instance names: a name keeps the id it was first
// given, ids count from 1, and a null name has HDB_NAME_NO_ID, which never
// resolves. hdb_get_iname answers null for an id never given.
constexpr uint32_t HDB_NAME_NO_ID = 0xffffffffu;
uint32_t hdb_get_iname_id(const HDB_INSTANCE_NAME *name);
HDB_INSTANCE_NAME *hdb_get_iname(uint32_t id);

constexpr uint32_t HDB_INSTANCE_NAME_FROM_ENCRYPTED_FILE = 0x10000000u;
constexpr uint32_t HDB_INSTANCE_NAME_FROM_ENCRYPTED_IP = 0x20000000u;

// False for null.
bool hdb_is_from_encrypted_file(const HDB_INSTANCE_NAME *name);
bool hdb_is_from_encrypted_lumeta_ip(const HDB_INSTANCE_NAME *name);
void hdb_set_from_encrypted_file(HDB_INSTANCE_NAME *name, bool on = true);
void hdb_set_from_encrypted_lumeta_ip(HDB_INSTANCE_NAME *name, bool on = true);
