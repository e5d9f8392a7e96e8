#pragma once
// Stand-in of the executable frame: the inter-process modes in which the
// suite's graphical front end reads a tool's standard output, and the name of
// the progress bar the tool reports to.
#include <string>

bool kexe_is_ipc_mode();
bool kexe_is_ipc_json_mode();
// Tests (and the frame's option handlers) choose the modes; both off at start.
void kexe_set_ipc_mode(bool on);
void kexe_set_ipc_json_mode(bool on);

// The current progress bar's name; empty at start.
void kexe_set_ipc_progress_bar_name(const std::string &name);
std::string kexe_ipc_progress_bar_name();
