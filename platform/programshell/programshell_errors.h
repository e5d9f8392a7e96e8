#pragma once
// The executable's error state: whether the run has posted an error yet.
bool kexe_found_errors();
