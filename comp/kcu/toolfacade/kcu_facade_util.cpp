/*
 * Hands out one function-local holder, created on first use, that keeps a facade pointer.
 */
#include "kcu_facade_util.h"

KCU_FACADE_UTIL *KCU_FACADE_UTIL::get_instance()
{
    static KCU_FACADE_UTIL holder;
    return &holder;
}

CMP_FACADE *KCU_FACADE_UTIL::get_facade() const
{
    return m_facade;
}

void KCU_FACADE_UTIL::set_facade(CMP_FACADE *facade)
{
    m_facade = facade;
}
