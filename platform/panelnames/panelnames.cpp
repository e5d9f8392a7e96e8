/*
 * Holds the single definition of the panel title that the header declares extern.
 */
#include "panelnames/panelnames.h"

const char *const RSTR_PANEL_USER_NAME_FLOW_OS_SUMMARY = "Flow OS Summary";
