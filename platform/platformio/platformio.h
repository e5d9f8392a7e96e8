#pragma once
// Stand-in of the suite's operating-system layer: opening files by the
// suite's path rules (a path is taken as given on this system).
#include <cstdio>

// Like fopen; null (errno set) when the file cannot be opened.
FILE *osi_fopen(const char *path, const char *mode);
