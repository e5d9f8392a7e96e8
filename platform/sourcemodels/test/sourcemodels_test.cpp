#include <string>
#include <vector>

#include "kvtest.h"
#include "sourcemodels/sourcemodels.h"

TEST(SourceDatabaseModel, FilesAreCopiedUnderUniqueNamesAndSurviveTheStoredForm)
{
    kvtest::TEMP_DIR dir;
    kvtest::write_file(dir.path() / "a" / "cfg.json", "{\"a\":1}\n");
    kvtest::write_file(dir.path() / "b" / "cfg.json", std::string("two\0lines\n", 10));
    const std::string a = (dir.path() / "a" / "cfg.json").string();
    const std::string b = (dir.path() / "b" / "cfg.json").string();

    KHD_SOURCE_DATABASE_MODEL model;
    EXPECT_EQ(model.add_file(a), "cfg.json");
    EXPECT_EQ(model.add_file(b), "cfg_1.json");
    EXPECT_EQ(model.add_file(a), "cfg.json");
    EXPECT_EQ(model.add_file((dir.path() / "missing.json").string()), std::nullopt);
    EXPECT_EQ(model.add_file(dir.path().string()), std::nullopt);
    EXPECT_EQ(model.add_file(""), std::nullopt);
    EXPECT_EQ(model.get_source_path("cfg_1.json"), b);

    std::string bytes;
    ASSERT_TRUE(model.write_bytes(bytes));
    KHD_SOURCE_DATABASE_MODEL copy;
    ASSERT_TRUE(copy.read_bytes(bytes));
    EXPECT_EQ(copy.get_file_names(), (std::vector<std::string>{"cfg.json", "cfg_1.json"}));
    ASSERT_NE(copy.get_file_contents("cfg_1.json"), nullptr);
    EXPECT_EQ(*copy.get_file_contents("cfg_1.json"), std::string("two\0lines\n", 10));
    EXPECT_EQ(*copy.get_file_contents("cfg.json"), "{\"a\":1}\n");
    EXPECT_EQ(copy.get_file_contents("other"), nullptr);

    // A truncated stored form is refused and leaves the model as it was.
    EXPECT_FALSE(copy.read_bytes(bytes.substr(0, bytes.size() - 3)));
    EXPECT_FALSE(copy.read_bytes("files x\n"));
    EXPECT_EQ(copy.get_file_names().size(), 2u);
}
