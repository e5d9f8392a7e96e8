#pragma once
// Stand-in of the environment-mode library: whether the process runs inside
// the design sandbox (off unless a test turns it on).
class DCL_ENV
{
public:
    static bool is_dni_mode();
    static void set_dni_mode(bool on);
};
