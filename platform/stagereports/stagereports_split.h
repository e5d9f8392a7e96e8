#pragma once
// The fitter's per-stage message reports: after a split for a stage, the
// messages posted until the next split belong to that stage's report.
#include <string>
#include <vector>

struct MSG_RECORD;

// Starts the stage's message report; answers true.
bool frpt_create_split_fit_message_report(const std::string &stage);
// The stages split so far, in order.
std::vector<std::string> frpt_split_stages();
// The messages of the stage's latest report (empty for a stage never split).
std::vector<MSG_RECORD> frpt_stage_messages(const std::string &stage);
void frpt_clear_splits();
