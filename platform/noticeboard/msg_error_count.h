#pragma once
// How many error messages were filed in a report so far (the recorder's
// messages, so a cleared recorder starts the count again).
#include <cstddef>

class MSG_REPORT;

// Errors filed in the report; null counts the default report (messages
// posted without a report of their own).
size_t msg_get_error_count(const MSG_REPORT *report = nullptr);
