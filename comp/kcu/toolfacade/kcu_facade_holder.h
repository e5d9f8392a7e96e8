#pragma once
// Holds the compiler facade that the running tool created.
#include "korvane_export.h"

class CMP_FACADE;

class KCU_FACADE_API KCU_FACADE_HOLDER
{
public:
    static KCU_FACADE_HOLDER &get_instance();
    CMP_FACADE *get();
    void set(CMP_FACADE *facade);
};
