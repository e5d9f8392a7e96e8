#pragma once
// The fitter's equation file: one line per atom of the facade's design, its
// hierarchy path and placement location ("unplaced" for none).
#include <string>

class CMP_FACADE;
struct FIO_WRITE_FAILURE;

// Writes "<revision>.<short app>.eqn" (the short name "fit" when final, else
// "map"; appended to the whole revision name) into the project's output
// folder through the replacing writer; answers the file's path, empty when
// there is nothing to write (no design, or the revision is no plain file
// name). A write that failed answers the path too, with failure saying why
// (its error not 0); the old file then stays as it was.
std::string cut_write_equation_files(CMP_FACADE *facade, bool final, FIO_WRITE_FAILURE &failure);
