#pragma once
// The design's constraints model: the bytes as a stored constraints model
// file, read through the handler the design root registers.
#include <memory>

#include "fuzz_support.h"
#include "khd_constraints_model.h"

inline int kvfuzz_constraints_model(const uint8_t *data, size_t size)
{
    kvfuzz::TEMP_DIR dir;
    std::unique_ptr<KDB_MODEL_HANDLER> handler = khd_new_constraints_model_handler();
    const std::string file = (dir / ("constraints." + handler->get_type_extension())).string();
    kvfuzz::write_file(file, kvfuzz::bytes(data, size));
    KDB_PATH path;
    path.set_model_name("constraints");
    std::unique_ptr<KDB_MODEL> model(handler->read_model_from_file(path, KDB_FILE(file)));
    if (model)
    {
        auto *typed = dynamic_cast<KHD_CONSTRAINTS_MODEL *>(model.get());
        FUZZ_CHECK(typed != nullptr && typed->get_db() != nullptr);
    }
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
