#pragma once
// Library-internal parts of the metadata writer that tests and the fuzzing
// entry reach directly.
#include <istream>
#include <string>

#include "khd_metadata_writer_sys.h"
#include "korvane_export.h"
#include "partcatalog/partcatalog.h"

class MSG_POST;

// The "Family" and "Device" texts of the project information: the user
// string of a family from 1 to 71, of a part strictly between the invalid
// and the generic part; the state's default otherwise.
KHD_API std::string khd_metadata_family_text(DEV_FAMILY_ENUM family);
KHD_API std::string khd_metadata_device_text(DEV_PART_ENUM part);

// The largest user metadata configuration file read (1 MiB of path lines);
// a larger one, or one that is no regular file, is not read.
constexpr unsigned long long KHD_USER_METADATA_MAX_BYTES = 1ull << 20;

// The (source, destination) pairs of a user metadata configuration text;
// the problems of its lines are added to post (KHD_METADATA_WRITER).
KHD_API KHD_METADATA_WRITER::USER_METADATA_PAIRS khd_read_user_metadata_configuration(std::istream &in,
                                                                                     MSG_POST &post);
