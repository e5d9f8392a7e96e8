#pragma once
// The process-wide holder of the running tool's compiler facade. A facade
// publishes itself here when it is built and clears the holder when it is
// destroyed; the holder never deletes what it holds.
#include "korvane_export.h"

class CMP_FACADE;

class KCU_FACADE_API KCU_FACADE_UTIL
{
public:
    static KCU_FACADE_UTIL *get_instance();
    // The last facade set; null before any and after its destructor ran.
    CMP_FACADE *get_facade() const;
    void set_facade(CMP_FACADE *facade);

private:
    KCU_FACADE_UTIL() = default;
    CMP_FACADE *m_facade = nullptr;
};
