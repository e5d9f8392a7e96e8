// Moving a loaded design to another snapshot.
#include "khd_database.h"
#include "khd_database_impl.h"

// The flags are the suite's (whether to tell the GUI and to reread the
// settings); only the snapshot is kept here.
void KHD_DATABASE_UTILS::set_current_snapshot(KHD_SNAPSHOT snapshot, bool, bool)
{
    m_impl->m_current_snapshot = snapshot;
}
