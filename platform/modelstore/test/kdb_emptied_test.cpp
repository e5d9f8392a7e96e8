#include <filesystem>
#include <fstream>
#include <sstream>

#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"

namespace
{
std::string header_flags(const kvfixtures::TEMP_PROJECT_DB &db, const KDB_PATH &path)
{
    std::ifstream in(std::filesystem::path(db.service().state_folder(path)) / "state.hdr");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("flags", 0) == 0)
            return line;
    return {};
}
} // namespace

TEST(KdbEmptied, TheEmptiedMarkIsStoredOnlyWhenSet)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    const KDB_PATH plain = db.block_path("plain", "synthesized");
    const KDB_PATH emptied = db.block_path("gone", "synthesized");
    KDB_BASIC_STATE a;
    ASSERT_TRUE(a.save(&db.service(), plain));
    KDB_BASIC_STATE b;
    b.set_emptied(true);
    ASSERT_TRUE(b.save(&db.service(), emptied));
    EXPECT_EQ(header_flags(db, plain), "flags 0 0 0 0 0");
    EXPECT_EQ(header_flags(db, emptied), "flags 0 0 0 0 0 1");

    KDB_BASIC_STATE back;
    ASSERT_TRUE(db.service().read_state_header(back, emptied));
    EXPECT_TRUE(back.get_emptied());
    ASSERT_TRUE(db.service().read_state_header(back, plain));
    EXPECT_FALSE(back.get_emptied());
}
