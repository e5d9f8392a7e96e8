// The process-wide current facade of the command-line tools.
#include "kcu_facade_holder.h"

namespace
{
CMP_FACADE *s_current = nullptr;
} // namespace

CMP_FACADE *KCU_FACADE_HOLDER::get()
{
    return s_current;
}

void KCU_FACADE_HOLDER::set(CMP_FACADE *facade)
{
    s_current = facade;
}

KCU_FACADE_HOLDER &KCU_FACADE_HOLDER::get_instance()
{
    static KCU_FACADE_HOLDER holder;
    return holder;
}
