#pragma once
// Origin marks of instance names: a name that comes from an encrypted source
// file, or from the maker's own encrypted IP. Protected content (memory
// initialisations, say) is never shown for such names. The marks are bits of
// the name's flag word.
#include <cstdint>

class HDB_INSTANCE_NAME;

constexpr uint32_t HDB_INSTANCE_NAME_FROM_ENCRYPTED_FILE = 0x10000000u;
constexpr uint32_t HDB_INSTANCE_NAME_FROM_ENCRYPTED_IP = 0x20000000u;

// False for null.
bool hdb_is_from_encrypted_file(const HDB_INSTANCE_NAME *name);
bool hdb_is_from_encrypted_lumeta_ip(const HDB_INSTANCE_NAME *name);
void hdb_set_from_encrypted_file(HDB_INSTANCE_NAME *name, bool on = true);
void hdb_set_from_encrypted_lumeta_ip(HDB_INSTANCE_NAME *name, bool on = true);
