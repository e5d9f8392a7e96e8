// A state's load in two parts (kdb_state_parts.h) against the load in one.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/kdb_bytes_model.h"
#include "modelstore/kdb_state_parts.h"
#include "modelstore/modelstore.h"

namespace
{
// Keeps the context its read was handed.
class BLOB_MODEL : public KDB_BYTES_MODEL<"blob">
{
public:
    bool read_bytes_view(std::string_view in, KDB_READ_CONTEXT *context) override
    {
        read_with = context;
        return read_bytes(std::string(in));
    }
    KDB_READ_CONTEXT *read_with = nullptr;
};
class BLOB_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<BLOB_MODEL>
{
};

// Each model's name with its bytes, in the state's order.
std::vector<std::pair<std::string, std::string>> contents(KDB_BASIC_STATE &state)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string &name : state.get_model_names())
    {
        auto *blob = kdb_model_cast_to<BLOB_MODEL>(state.get_model(name));
        out.emplace_back(name, blob != nullptr ? blob->get_bytes() : "<not a blob>");
    }
    return out;
}

struct STORED_STATE
{
    STORED_STATE()
    {
        db.service().register_model_handler(std::make_unique<BLOB_MODEL_HANDLER>());
        path = db.block_path("blk", "final");
        KDB_BASIC_STATE state;
        // Not in name order: the stored order is the state's.
        for (const char *name : {"names", "netlist", "routing", "maps"})
        {
            auto *model = new BLOB_MODEL();
            model->set_bytes(std::string("bytes of ") + name);
            state.put_model(model, name);
        }
        state.set_validity(3);
        state.set_imported(true);
        EXPECT_TRUE(state.save(&db.service(), path)) << state.get_last_error().message();
    }
    std::filesystem::path model_file(const std::string &name)
    {
        for (const auto &entry : std::filesystem::directory_iterator(db.service().state_folder(path)))
            if (entry.path().filename().string().find("." + name + ".") != std::string::npos)
                return entry.path();
        return {};
    }
    kvfixtures::TEMP_PROJECT_DB db{"rev"};
    KDB_PATH path;
};
} // namespace

// The model left out, read and put back, the state holds what one load gives:
// the same models in the same order, the same header flags. A model of
// another type, or of no such name, is not left out.
TEST(KdbStateParts, TwoPartsHoldWhatOneLoadHolds)
{
    STORED_STATE stored;
    KDB_BASIC_STATE whole;
    ASSERT_TRUE(whole.load(&stored.db.service(), stored.path));
    for (const char *left : {"names", "netlist", "maps"})
    {
        KDB_BASIC_STATE state;
        KDB_LEFT_OUT_MODEL left_out;
        bool incompatible = true;
        ASSERT_TRUE(kdb_load_state_leaving_out(stored.db.service(), state, stored.path, left, "blob", left_out,
                                               &incompatible));
        EXPECT_FALSE(incompatible);
        EXPECT_TRUE(left_out.left_out) << left;
        EXPECT_FALSE(state.has_model(left)) << left;
        EXPECT_EQ(state.get_model_names().size(), 3u) << left;
        std::error_code ec;
        std::unique_ptr<KDB_MODEL> model = kdb_read_left_out_model(stored.db.service(), left_out, ec);
        ASSERT_NE(model, nullptr) << left << ' ' << ec.message();
        EXPECT_EQ(model->get_path().get_model_name(), left);
        kdb_put_left_out_model(state, left_out, std::move(model));
        EXPECT_EQ(contents(state), contents(whole)) << left;
        EXPECT_EQ(state.get_path().to_string(), whole.get_path().to_string());
        EXPECT_EQ(state.get_validity(), 3);
        EXPECT_TRUE(state.get_imported());
        EXPECT_EQ(state.get_service(), &stored.db.service());
    }
    for (const std::pair<const char *, const char *> &absent : {std::pair{"netlist", "atom_netlist"},
                                                                 std::pair{"nothing", "blob"}})
    {
        KDB_BASIC_STATE state;
        KDB_LEFT_OUT_MODEL left_out;
        ASSERT_TRUE(kdb_load_state_leaving_out(stored.db.service(), state, stored.path, absent.first, absent.second,
                                               left_out));
        EXPECT_FALSE(left_out.left_out) << absent.first;
        EXPECT_EQ(contents(state), contents(whole)) << absent.first;
        std::error_code ec;
        EXPECT_EQ(kdb_read_left_out_model(stored.db.service(), left_out, ec), nullptr);
        EXPECT_EQ(ec, KDB_ERRC::NOT_FOUND);
    }
}

// A damaged file of another model fails the first part as it fails one load,
// the state untouched; a damaged left-out file passes the first part and
// fails the model's read with the error one load gives.
TEST(KdbStateParts, DamageFailsThePartThatReadsIt)
{
    STORED_STATE stored;
    const std::filesystem::path routing = stored.model_file("routing");
    const std::filesystem::path netlist = stored.model_file("netlist");
    ASSERT_FALSE(routing.empty());
    ASSERT_FALSE(netlist.empty());
    const std::string good = kvtest::read_file(routing);
    kvtest::write_file(routing, good + "x");
    KDB_BASIC_STATE whole;
    EXPECT_FALSE(whole.load(&stored.db.service(), stored.path));
    KDB_BASIC_STATE state;
    state.put_model(new BLOB_MODEL(), "kept");
    KDB_LEFT_OUT_MODEL left_out;
    EXPECT_FALSE(kdb_load_state_leaving_out(stored.db.service(), state, stored.path, "netlist", "blob", left_out));
    EXPECT_EQ(state.get_last_error(), whole.get_last_error());
    EXPECT_EQ(state.get_model_names(), std::vector<std::string>{"kept"});
    EXPECT_FALSE(left_out.left_out);
    kvtest::write_file(routing, good);

    kvtest::write_file(netlist, kvtest::read_file(netlist) + "x");
    EXPECT_FALSE(whole.load(&stored.db.service(), stored.path));
    ASSERT_TRUE(kdb_load_state_leaving_out(stored.db.service(), state, stored.path, "netlist", "blob", left_out));
    std::error_code ec;
    EXPECT_EQ(kdb_read_left_out_model(stored.db.service(), left_out, ec), nullptr);
    EXPECT_EQ(ec, whole.get_last_error());
    EXPECT_EQ(ec, KDB_ERRC::CORRUPT);

    KDB_PATH missing = stored.db.block_path("other", "final");
    EXPECT_FALSE(whole.load(&stored.db.service(), missing));
    EXPECT_FALSE(kdb_load_state_leaving_out(stored.db.service(), state, missing, "netlist", "blob", left_out));
    EXPECT_EQ(state.get_last_error(), whole.get_last_error());
}

// A header read once loads the state (whole or in two parts) and lists its
// models as the header file read again gives them; a damaged model file fails
// the load from it as it fails one load, the state untouched; a state not
// stored keeps no header.
TEST(KdbStateParts, AHeaderReadOnceLoadsAndListsAsTheFileDoes)
{
    STORED_STATE stored;
    KDB_SERVICE &service = stored.db.service();
    KDB_BASIC_STATE whole;
    ASSERT_TRUE(whole.load(&service, stored.path));
    KDB_BASIC_STATE flags;
    KDB_READ_STATE_HEADER kept;
    ASSERT_TRUE(kdb_read_state_header_kept(service, flags, stored.path, kept));
    ASSERT_NE(kept.header, nullptr);
    EXPECT_EQ(kept.path.to_string(), stored.path.to_string());
    EXPECT_EQ(flags.get_validity(), 3);
    EXPECT_TRUE(flags.get_imported());

    const auto listed = [](const std::vector<KDB_MODEL_HEADER> &headers) {
        std::vector<std::string> out;
        for (const KDB_MODEL_HEADER &header : headers)
            out.push_back(header.get_path().to_string() + ' ' + header.get_type() + ' ' +
                          std::to_string(header.get_trait()) + ' ' + std::to_string(header.get_bak()));
        return out;
    };
    const std::vector<std::string> expected = listed(service.list_model_headers(stored.path));
    EXPECT_EQ(expected.size(), 4u);
    EXPECT_EQ(listed(kdb_list_model_headers(kept)), expected);

    KDB_BASIC_STATE state;
    state.put_model(new BLOB_MODEL(), "kept");
    ASSERT_TRUE(kdb_load_state_read(service, state, kept)) << state.get_last_error().message();
    EXPECT_EQ(contents(state), contents(whole));
    EXPECT_EQ(state.get_path().to_string(), whole.get_path().to_string());
    EXPECT_EQ(state.get_validity(), 3);
    EXPECT_TRUE(state.get_imported());
    EXPECT_EQ(state.get_service(), &service);
    EXPECT_FALSE(state.get_last_error());
    // The first part of a load in two from it shares the header read.
    KDB_BASIC_STATE parts;
    KDB_LEFT_OUT_MODEL left_out;
    ASSERT_TRUE(kdb_load_state_leaving_out(service, parts, stored.path, "netlist", "blob", left_out, nullptr, &kept));
    EXPECT_EQ(left_out.header, kept.header);
    std::error_code ec;
    kdb_put_left_out_model(parts, left_out, kdb_read_left_out_model(service, left_out, ec));
    EXPECT_EQ(contents(parts), contents(whole));
    EXPECT_TRUE(parts.get_imported());

    const std::filesystem::path routing = stored.model_file("routing");
    ASSERT_FALSE(routing.empty());
    kvtest::write_file(routing, kvtest::read_file(routing) + "x");
    EXPECT_FALSE(whole.load(&service, stored.path));
    KDB_BASIC_STATE damaged;
    damaged.put_model(new BLOB_MODEL(), "kept");
    EXPECT_FALSE(kdb_load_state_read(service, damaged, kept));
    EXPECT_EQ(damaged.get_last_error(), whole.get_last_error());
    EXPECT_EQ(damaged.get_model_names(), std::vector<std::string>{"kept"});

    const KDB_PATH missing = stored.db.block_path("other", "final");
    KDB_BASIC_STATE probe;
    EXPECT_FALSE(service.read_state_header(probe, missing));
    EXPECT_FALSE(kdb_read_state_header_kept(service, flags, missing, kept));
    EXPECT_EQ(kept.header, nullptr);
    EXPECT_EQ(flags.get_last_error(), probe.get_last_error());
    EXPECT_FALSE(kdb_load_state_read(service, damaged, kept));
    EXPECT_TRUE(kdb_list_model_headers(kept).empty());
}

// A loader's context reaches the models read from a kept header and the
// left-out model; the models of a load not handed one, and the others of a
// load in two parts, get none.
TEST(KdbStateParts, TheLoadersContextReachesTheModelsItReads)
{
    STORED_STATE stored;
    KDB_SERVICE &service = stored.db.service();
    KDB_BASIC_STATE flags;
    KDB_READ_STATE_HEADER kept;
    ASSERT_TRUE(kdb_read_state_header_kept(service, flags, stored.path, kept));
    const auto read_with = [](KDB_BASIC_STATE &state) {
        std::vector<KDB_READ_CONTEXT *> out;
        for (const std::string &name : state.get_model_names())
            out.push_back(kdb_model_cast_to<BLOB_MODEL>(state.get_model(name))->read_with);
        return out;
    };
    KDB_READ_CONTEXT context;
    KDB_BASIC_STATE state;
    ASSERT_TRUE(kdb_load_state_read(service, state, kept, &context));
    EXPECT_EQ(read_with(state), std::vector<KDB_READ_CONTEXT *>(4, &context));
    KDB_BASIC_STATE whole;
    ASSERT_TRUE(whole.load(&service, stored.path));
    EXPECT_EQ(read_with(whole), std::vector<KDB_READ_CONTEXT *>(4, nullptr));

    KDB_BASIC_STATE parts;
    KDB_LEFT_OUT_MODEL left_out;
    ASSERT_TRUE(kdb_load_state_leaving_out(service, parts, stored.path, "netlist", "blob", left_out, nullptr, &kept));
    EXPECT_EQ(read_with(parts), std::vector<KDB_READ_CONTEXT *>(3, nullptr));
    std::error_code ec;
    std::unique_ptr<KDB_MODEL> model = kdb_read_left_out_model(service, left_out, ec, &context);
    ASSERT_NE(model, nullptr) << ec.message();
    EXPECT_EQ(kdb_model_cast_to<BLOB_MODEL>(model.get())->read_with, &context);
}
