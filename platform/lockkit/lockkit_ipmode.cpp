/*
 * Switches on the process-wide flag that thr_is_interprocess_mode reads.
 */
#include "lockkit/lockkit_ip.h"

void thr_enable_interprocess_mode()
{
    thr_set_interprocess_mode(true);
}
