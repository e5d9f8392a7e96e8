/*
 * Saves small states of opaque models and copies between them, once a single named model and once
 * the models that carry the cached trait. The helpers write a state and read one stored model back
 * as text, so the tests compare what the store holds and not what is in memory. The cases in the
 * copy test build on each other: both copies go to the same destination, and later ones rely on a
 * state that an earlier copy must not have made.
 */
#include <gtest/gtest.h>

#include "kvfixtures.h"
#include "modelstore/kdb_bytes_model.h"
#include "modelstore/kdb_copy.h"
#include "modelstore/kdb_listing.h"

namespace
{
// Models named "cache_..." carry the cached trait.
KDB_PATH save_state(KDB_SERVICE &service, const std::string &snapshot, const std::vector<std::string> &models)
{
    KDB_BASIC_STATE state;
    for (const std::string &name : models)
    {
        auto *model = new KDB_OPAQUE_MODEL("blob");
        model->set_bytes("bytes of " + name);
        // Searching backwards from position 0 can match only at the start, so "cache_a" gets the
        // trait and "my_cache_a" would not.
        if (name.rfind("cache_", 0) == 0)
            model->get_header().set_trait(KDB_CACHED_MODEL_TRAIT);
        state.put_model(model, name);
    }
    KDB_PATH path(service.get_vlnv("rev"));
    path.set_snapshot(snapshot);
    path.set_iteration("1");
    EXPECT_TRUE(state.save(&service, path));
    return path;
}

std::string stored_bytes(KDB_SERVICE &service, KDB_PATH path, const std::string &name)
{
    // The path was passed by value, so naming the model here leaves the caller's state path alone.
    path.set_model_name(name);
    std::unique_ptr<KDB_MODEL> model(service.read_model(path));
    auto *bytes = dynamic_cast<KDB_BYTES_CONTENT *>(model.get());
    return bytes ? bytes->get_bytes() : "<none>";
}

TEST(KdbCopy, ModelPathsAreListedPerStoredModel)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    save_state(db.service(), "synthesized", {"names", "netlist"});
    save_state(db.service(), "final", {"names"});
    std::vector<std::string> listed;
    for (const KDB_PATH &p : kdb_list_model_paths(db.service(), db.service().get_path("rev")))
        listed.push_back(p.to_string());
    // "final" comes first although it was saved last: the listing is sorted by path, not by time
    // of saving.
    EXPECT_EQ(listed, (std::vector<std::string>{"/user/rev/rev/1.0/final/1/names", "/user/rev/rev/1.0/synthesized/1/names",
                                                "/user/rev/rev/1.0/synthesized/1/netlist"}));
}

TEST(KdbCopy, OneModelOrTheCachedOnesGoToANewState)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    KDB_SERVICE &service = db.service();
    const KDB_PATH from = save_state(service, "placed", {"idb", "names", "cache_a", "cache_b"});
    KDB_PATH to = from;
    to.set_snapshot("routed");

    KDB_PATH one = from;
    one.set_model_name("idb");
    // The source names the model and the destination only the state; the copy keeps the name
    // "idb".
    ASSERT_TRUE(kdb_copy_models(service, one, to, KDB_COPY_ONE_MODEL));
    EXPECT_EQ(stored_bytes(service, to, "idb"), "bytes of idb");
    EXPECT_EQ(stored_bytes(service, to, "cache_a"), "<none>");

    ASSERT_TRUE(kdb_copy_models(service, from, to, KDB_COPY_CACHED_MODELS));
    EXPECT_EQ(stored_bytes(service, to, "cache_a"), "bytes of cache_a");
    EXPECT_EQ(stored_bytes(service, to, "cache_b"), "bytes of cache_b");
    // What marks a state as written by its stage stays behind.
    EXPECT_EQ(stored_bytes(service, to, "names"), "<none>");
    KDB_MODEL_HEADER copied_header;
    // The trait has to travel with the bytes, or a second copy from this state would find no
    // cached models.
    for (const KDB_MODEL_HEADER &h : service.list_model_headers(to))
        if (h.get_path().get_model_name() == "cache_a")
            copied_header = h;
    EXPECT_EQ(copied_header.get_trait(), KDB_CACHED_MODEL_TRAIT);

    // A source without cached models leaves the destination unmade.
    const KDB_PATH plain = save_state(service, "synthesized", {"names", "netlist"});
    KDB_PATH fresh = plain;
    fresh.set_snapshot("final");
    // Nothing to copy counts as success, yet no empty state may appear.
    EXPECT_TRUE(kdb_copy_models(service, plain, fresh, KDB_COPY_CACHED_MODELS));
    EXPECT_FALSE(service.state_exists(fresh));

    KDB_PATH missing = from;
    missing.set_model_name("absent");
    EXPECT_FALSE(kdb_copy_models(service, missing, to, KDB_COPY_ONE_MODEL));
    EXPECT_FALSE(kdb_copy_models(service, from, to, 1));
    KDB_PATH nowhere = from;
    // This is the same state as "fresh" above, so the refusal holds only because that copy made
    // nothing.
    nowhere.set_snapshot("final");
    EXPECT_FALSE(kdb_copy_models(service, nowhere, to, KDB_COPY_CACHED_MODELS));

    KDB_MODEL_HEADER header;
    EXPECT_FALSE(kdb_is_version_compatible(header));
    header.set_bak(true);
    EXPECT_TRUE(kdb_is_version_compatible(header));
}
} // namespace
