#pragma once
// Stored states: a state saved through the store, then one of its files (the
// first byte picks which: even the header, odd the model file) replaced by
// the rest of the bytes, and the state loaded again.
#include <memory>

#include "fuzz_support.h"
#include "modelstore/kdb_bytes_model.h"
#include "modelstore/kdb_state_parts.h"
#include "modelstore/modelstore.h"

inline int kvfuzz_model_state(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    kvfuzz::TEMP_DIR dir;
    KDB_SERVICE service("fuzz", dir.path().string(), true);
    service.set_default_library("rev");
    service.register_model_handler(std::make_unique<KDB_IP_MODEL_HANDLER>());
    KDB_PATH path = service.get_path("blk");
    path.set_snapshot("final");
    path.set_iteration("1");
    path = service.complete_path(path, 3);
    {
        KDB_BASIC_STATE state;
        auto *ip = new KDB_IP_MODEL();
        ip->set_bytes("seed contents\n");
        state.put_model(ip, "ip");
        FUZZ_CHECK(state.save(&service, path));
    }
    const bool header = data[0] % 2 == 0;
    const std::string text = kvfuzz::bytes(data + 1, size - 1);
    for (const auto &e : std::filesystem::directory_iterator(service.state_folder(path)))
    {
        const bool is_header = e.path().filename() == "state.hdr";
        if (is_header == header)
            kvfuzz::write_file(e.path(), text);
    }

    (void)service.list_model_headers(path);
    KDB_BASIC_STATE probe;
    (void)service.read_state_header(probe, path);

    // A failed load keeps what the state held.
    KDB_BASIC_STATE target;
    auto *kept = new KDB_DIRECTORY_MODEL();
    target.put_model(kept, "kept");
    bool incompatible = false;
    const bool loaded = target.load(&service, path, true, &incompatible);
    // A header read once and kept loads as the files do.
    {
        KDB_BASIC_STATE flags;
        KDB_READ_STATE_HEADER read;
        if (kdb_read_state_header_kept(service, flags, path, read))
        {
            (void)kdb_list_model_headers(read);
            KDB_BASIC_STATE from_kept;
            FUZZ_CHECK(kdb_load_state_read(service, from_kept, read) == loaded);
        }
    }
    if (!loaded)
    {
        // The very model object, nothing beside it.
        FUZZ_CHECK(target.get_model_names() == std::vector<std::string>{"kept"});
        FUZZ_CHECK(target.get_model("kept") == kept);
        FUZZ_CHECK(target.get_last_error());
    }
    // Whatever was loaded saves as a new iteration and loads back.
    else
    {
        KDB_PATH next = path;
        next.set_iteration(service.get_next_iteration(path));
        FUZZ_CHECK(target.save(&service, next));
        KDB_BASIC_STATE check;
        FUZZ_CHECK(check.load(&service, next));
        FUZZ_CHECK(check.get_model_names() == target.get_model_names());
    }
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
