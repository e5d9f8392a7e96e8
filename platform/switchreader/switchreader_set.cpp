/*
 * Turns on, off and integer settings into text for cfg_set_value, so -120 is passed as "-120".
 */
#include "switchreader/switchreader_set.h"

#include "switchreader/switchreader.h"

void cfg_set_on(const std::string &name)
{
    cfg_set_value(name, "on");
}

void cfg_set_off(const std::string &name)
{
    cfg_set_value(name, "off");
}

void cfg_set_int_value(const std::string &name, int value)
{
    cfg_set_value(name, std::to_string(value));
}
