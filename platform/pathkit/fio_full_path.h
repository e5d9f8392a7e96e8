#pragma once
// Full paths of file names, as the suite's readers open them.
#include <string>

// The full path of a file name: its absolute form (taken against the
// current folder) with "." components and doubled separators removed, and
// ".." taken as the system takes it (fio_simplified_path); empty for an
// empty name. The suite's form is a wide UNC text; a
// narrow path serves here.
std::string fio_get_unc_full_path(const std::string &path);
