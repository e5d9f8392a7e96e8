/*
 * Saves an ip model and an empty directory model through a temporary project database, loads them
 * into a second state and checks that contents, names and types survive. A separate table test
 * gives the ip handler the same text as a file and as a string in memory, so that its two readers
 * cannot drift apart. The handlers are registered first, because the loaded models are then cast
 * to the handlers' own types.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/kdb_bytes_model.h"
#include "modelstore/modelstore.h"

TEST(KdbBytesModel, ContentsRoundTripAndTypesStayApart)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    KDB_SERVICE &svc = db.service();
    svc.register_model_handler(std::make_unique<KDB_IP_MODEL_HANDLER>());
    svc.register_model_handler(std::make_unique<KDB_DIRECTORY_MODEL_HANDLER>(), {"ip"});
    EXPECT_EQ(svc.get_registered_model_types(), (std::vector<std::string>{"ip", "directory"}));
    EXPECT_EQ(std::string(KDB_IP_MODEL_HANDLER::s_model_type_string), "ip");

    // The explicit length of 18 keeps the leading nul, where a plain C string would end at once.
    // The contents imitate a model header and end in a byte that is not text, so a reader that
    // searches for its header or stops at a nul would return something else.
    const std::string binary("\0ip\nKDBMODEL x 3\n\xff", 18);
    KDB_BASIC_STATE state;
    auto *ip = new KDB_IP_MODEL();
    ip->set_bytes(binary);
    state.put_model(ip);
    state.put_model(new KDB_DIRECTORY_MODEL()); // empty contents
    const KDB_PATH path = db.block_path("blk", "final");
    ASSERT_TRUE(state.save(&svc, path)) << state.get_last_error().message();

    KDB_BASIC_STATE loaded;
    ASSERT_TRUE(loaded.load(&svc, path));
    auto *ip_back = kdb_model_cast_to<KDB_IP_MODEL>(loaded.get_model("ip"));
    ASSERT_NE(ip_back, nullptr);
    EXPECT_EQ(ip_back->get_bytes(), binary);
    // A cast to the wrong model type must give null, not a reinterpreted object.
    EXPECT_EQ(kdb_model_cast_to<KDB_DIRECTORY_MODEL>(loaded.get_model("ip")), nullptr);
    auto *dir_back = kdb_model_cast_to<KDB_DIRECTORY_MODEL>(loaded.get_model("directory"));
    ASSERT_NE(dir_back, nullptr);
    EXPECT_TRUE(dir_back->get_entries().empty());

    // Re-registering a type keeps its first place.
    svc.register_model_handler(std::make_unique<KDB_IP_MODEL_HANDLER>());
    EXPECT_EQ(svc.get_registered_model_types(), (std::vector<std::string>{"ip", "directory"}));
    EXPECT_TRUE(svc.get_handler_dependencies("ip").empty());
}

// The store reads a checked model file once and hands its bytes to the
// handler; a handler reading the file itself must answer the same.
TEST(KdbBytesModel, AModelFileReadsTheSameFromItsBytes)
{
    struct CASE
    {
        std::string file;
        bool reads;
        std::string contents;
    };
    // Blanks before and between the words are free and a plus sign is accepted, but one newline
    // must follow the number directly: "3 \nabc" fails. The number must equal the bytes that
    // remain, so 3 fails with "ab" and with "abcd", while 4 fits "a\nb\n" with its newlines
    // counted.
    const std::vector<CASE> cases = {
        {"KDBMODEL ip 3\nabc", true, "abc"},
        {" \tKDBMODEL\nip  +3\nabc", true, "abc"},
        {"KDBMODEL ip 0\n", true, ""},
        {"KDBMODEL ip 4\na\nb\n", true, "a\nb\n"},
        {"KDBMODEL ip 3\nab", false, ""},
        {"KDBMODEL ip 3\nabcd", false, ""},
        {"KDBMODEL ip -1\n", false, ""},
        {"KDBMODEL ip 3 \nabc", false, ""},
        {"KDBMODEL ip 3", false, ""},
        {"KDBMODEL ip x\n", false, ""},
        {"KDBMODEL ip 99999999999999999999\n", false, ""},
        {"KDBMODEL chip 3\nabc", false, ""},
        {"KDBMODE ip 3\nabc", false, ""},
        {"", false, ""},
    };
    kvtest::TEMP_DIR dir;
    const std::filesystem::path file = dir.path() / "1.ip.model";
    KDB_IP_MODEL_HANDLER handler;
    const KDB_PATH path("/user/rev/blk/1.0/final/1");
    for (const CASE &c : cases)
    {
        kvtest::write_file(file, c.file);
        std::unique_ptr<KDB_MODEL> from_file(handler.read_model_from_file(path, KDB_FILE(file.string())));
        std::unique_ptr<KDB_MODEL> from_bytes(
            handler.read_model_from_bytes(path, KDB_FILE(file.string()), c.file, nullptr));
        // These two stop the test on a mismatch, since the casts below dereference both results.
        ASSERT_EQ(from_file != nullptr, c.reads) << c.file;
        ASSERT_EQ(from_bytes != nullptr, c.reads) << c.file;
        if (c.reads)
        {
            EXPECT_EQ(kdb_model_cast_to<KDB_IP_MODEL>(from_file.get())->get_bytes(), c.contents) << c.file;
            EXPECT_EQ(kdb_model_cast_to<KDB_IP_MODEL>(from_bytes.get())->get_bytes(), c.contents) << c.file;
        }
    }
}
