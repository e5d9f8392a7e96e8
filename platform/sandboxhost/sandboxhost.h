#pragma once
// Stand-in of the sandbox host: the process's current design sandbox (none
// unless set).
#include "sandboxkit/sandboxkit.h"

class CDMS_SANDBOX : public DMS_INTERFACE_CAN_ITERATE
{
};

class CDMS
{
public:
    static CDMS_SANDBOX *get_current_sandbox();
    // The host does not own the sandbox.
    static void set_current_sandbox(CDMS_SANDBOX *sandbox);
};
