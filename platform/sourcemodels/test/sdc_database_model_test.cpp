/*
 * Stores constraint files in the SDC model by absolute path and checks what is accepted, how a
 * relative path finds its stored file, and that the content survives storage. Files and a pipe are
 * laid out in a temporary folder first. The model then goes as bytes into a state, which is saved
 * to a project database and loaded back from the same path.
 */
#include <sys/stat.h>

#include <string>
#include <vector>

#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"
#include "sourcemodels/sourcemodels.h"

TEST(SdcDatabaseModel, HoldsRegularFilesByAbsolutePathAndSurvivesASaveAndLoad)
{
    kvtest::TEMP_DIR dir;
    const std::string top = (dir.path() / "top.sdc").string();
    const std::string blk = (dir.path() / "sub" / "blk.tcl").string();
    kvtest::write_file(top, "create_clock -period 4 clk\n");
    // The explicit length of 3 keeps the zero byte; a plain literal would end after "a", and the
    // later content check would prove nothing about binary data.
    kvtest::write_file(blk, std::string("a\0b", 3));
    const std::string fifo = (dir.path() / "pipe.sdc").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    KHD_SDC_DATABASE_MODEL model;
    EXPECT_TRUE(model.add_file(top));
    EXPECT_TRUE(model.add_file(blk));
    // Only regular files by absolute path; a pipe answers at once.
    EXPECT_FALSE(model.add_file("top.sdc"));
    EXPECT_FALSE(model.add_file(dir.str()));
    EXPECT_FALSE(model.add_file(fifo));
    EXPECT_FALSE(model.add_file((dir.path() / "missing.sdc").string()));
    EXPECT_EQ(model.get_sdc_filepaths(), (std::vector<std::string>{top, blk}));
    EXPECT_EQ(model.convert_path_to_contextual_absolute_path("sub/blk.tcl"), blk);
    EXPECT_EQ(model.convert_path_to_contextual_absolute_path("./sub/../top.sdc"), top);
    // A relative path matches on whole components: "sub/blk.tcl" finds the file, while "b/blk.tcl"
    // is only a textual suffix of it and finds none.
    EXPECT_EQ(model.convert_path_to_contextual_absolute_path("b/blk.tcl"), std::nullopt);
    EXPECT_EQ(model.convert_path_to_contextual_absolute_path(top), top);
    // Empty components vanish and a backslash separates like a slash.
    EXPECT_EQ(KHD_SDC_DATABASE_MODEL::split_path("/a//b\\c/"), (std::vector<std::string>{"a", "b", "c"}));

    // Saved with a state and loaded back through the registered handler.
    kvfixtures::TEMP_PROJECT_DB db("rev");
    KDB_SERVICE &service = db.service();
    service.register_model_handler(std::make_unique<KHD_SDC_DATABASE_MODEL_HANDLER>());
    const KDB_PATH path = db.block_path("root_partition", "synthesized");
    {
        KDB_BASIC_STATE state;
        state.set_path(path);
        auto *copy = new KHD_SDC_DATABASE_MODEL;
        std::string bytes;
        // The state gets a second model filled through the byte form, so the original stays with
        // the test.
        ASSERT_TRUE(model.write_bytes(bytes));
        ASSERT_TRUE(copy->read_bytes(bytes));
        state.put_model(copy);
        ASSERT_TRUE(state.save(&service, path)) << state.get_last_error().message();
    }
    KDB_BASIC_STATE loaded;
    ASSERT_TRUE(loaded.load(&service, path));
    auto *back = kdb_model_cast_to<KHD_SDC_DATABASE_MODEL>(loaded.get_model(KHD_SDC_DATABASE_MODEL::s_model_type_string));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_sdc_filepaths(), (std::vector<std::string>{top, blk}));
    EXPECT_EQ(back->get_file_contents(blk), std::string("a\0b", 3));
    EXPECT_EQ(back->get_file_contents("/none"), "");

    back->reset_model(true);
    EXPECT_TRUE(back->get_sdc_filepaths().empty());
}
