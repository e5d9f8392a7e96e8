#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kvfixtures.h"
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
    EXPECT_EQ(kdb_model_cast_to<KDB_DIRECTORY_MODEL>(loaded.get_model("ip")), nullptr);
    auto *dir_back = kdb_model_cast_to<KDB_DIRECTORY_MODEL>(loaded.get_model("directory"));
    ASSERT_NE(dir_back, nullptr);
    EXPECT_TRUE(dir_back->get_entries().empty());

    // Re-registering a type keeps its first place.
    svc.register_model_handler(std::make_unique<KDB_IP_MODEL_HANDLER>());
    EXPECT_EQ(svc.get_registered_model_types(), (std::vector<std::string>{"ip", "directory"}));
    EXPECT_TRUE(svc.get_handler_dependencies("ip").empty());
}
