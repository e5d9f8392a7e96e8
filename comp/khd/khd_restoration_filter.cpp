// What the export and import services let the model store restore from an
// archive: everything except the metadata model that sits behind a state's
// six directory levels, either as its model file or as its temporary folder.
// The metadata is rebuilt for the restored design rather than copied.
#include <string>

#include "khd_database.h"
#include "khd_metadata_state_sys.h"

const std::string KHD_DATABASE_UTILS::RESTORATION_PATH_FILTER =
    std::string("(?!") + "([^/]+/){6}" + "(" + KHD_METADATA_STATE::MODEL_NAME + ".model|" + ".temp/" +
    KHD_METADATA_STATE::MODEL_NAME + "/)" + ").*";
