/*
 * Covers how both models take files in from disk. The first test follows the source model through
 * naming, a round trip through its byte form and the refusal of damaged bytes. The second feeds
 * one table of unusable paths to the source model and the SDC model, and expects the same error
 * text from each with nothing stored.
 */
#include <filesystem>
#include <utility>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "kvtest.h"
#include "sourcemodels/sourcemodels.h"

TEST(SourceDatabaseModel, FilesAreCopiedUnderUniqueNamesAndSurviveTheStoredForm)
{
    kvtest::TEMP_DIR dir;
    kvtest::write_file(dir.path() / "a" / "cfg.json", "{\"a\":1}\n");
    // Ten bytes counting the zero in the middle, so a copy that stopped at the zero would be
    // noticed.
    kvtest::write_file(dir.path() / "b" / "cfg.json", std::string("two\0lines\n", 10));
    const std::string a = (dir.path() / "a" / "cfg.json").string();
    const std::string b = (dir.path() / "b" / "cfg.json").string();

    KHD_SOURCE_DATABASE_MODEL model;
    EXPECT_EQ(model.add_file(a), "cfg.json");
    // The base name is taken by the file from folder "a", so this one gets the suffix _1.
    EXPECT_EQ(model.add_file(b), "cfg_1.json");
    // Adding a known path again answers its existing name and makes no cfg_2.json.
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

TEST(SourceModels, OnlyRegularFilesWithinTheBoundAreCopiedIn)
{
    // The table below builds its size and message from one model's limit and applies them to both,
    // which holds only while the limits are equal.
    static_assert(KHD_SOURCE_DATABASE_MODEL::MAX_FILE_BYTES == KHD_SDC_DATABASE_MODEL::MAX_FILE_BYTES);
    kvtest::TEMP_DIR dir;
    const std::string d = dir.str() + "/";
    std::filesystem::create_directories(dir.path() / "folder.sdc");
    // Opening a pipe for reading normally waits for a writer, so a model that did this would hang
    // the test instead of failing it.
    ASSERT_EQ(::mkfifo((d + "fifo.sdc").c_str(), 0600), 0);
    kvtest::write_file(dir.path() / "large.sdc", "");
    // One byte over the limit, the smallest size that must be refused; resizing sets the length
    // without the test writing that much data.
    std::filesystem::resize_file(dir.path() / "large.sdc", KHD_SDC_DATABASE_MODEL::MAX_FILE_BYTES + 1);
    const std::pair<std::string, std::string> cases[] = {
        {d + "missing.sdc", "cannot open \"" + d + "missing.sdc\": No such file or directory"},
        {d + "folder.sdc", "\"" + d + "folder.sdc\" is not a regular file"},
        {d + "fifo.sdc", "\"" + d + "fifo.sdc\" is not a regular file"},
        {"/dev/zero", "\"/dev/zero\" is not a regular file"},
        {d + "large.sdc", "\"" + d + "large.sdc\" is larger than " +
                              std::to_string(KHD_SDC_DATABASE_MODEL::MAX_FILE_BYTES) + " bytes"},
    };
    KHD_SOURCE_DATABASE_MODEL sources;
    KHD_SDC_DATABASE_MODEL constraints;
    for (const auto &[path, why] : cases)
    {
        SCOPED_TRACE(path);
        std::string source_error;
        EXPECT_EQ(sources.add_file(path, &source_error), std::nullopt);
        EXPECT_EQ(source_error, why);
        std::string sdc_error;
        EXPECT_FALSE(constraints.add_file(path, &sdc_error));
        EXPECT_EQ(sdc_error, why);
    }
    EXPECT_TRUE(sources.get_file_names().empty());
    EXPECT_TRUE(constraints.get_sdc_filepaths().empty());
}
