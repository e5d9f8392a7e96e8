#pragma once
// Stand-in of the panel-name library: the user-visible names of report
// panels that more than one tool finds by name.
extern const char *const RSTR_PANEL_USER_NAME_FLOW_OS_SUMMARY;     // "Flow OS Summary"
