// A partition whose stored netlist is damaged fails the load with an error
// that names the partition, the snapshot and the netlist's stored file.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_database_load_fixture.h"
#include "khd_msg.h"
#include "netlistcore/netlistcore.h"

namespace
{
// The stored netlist of the block's final state replaced by the bytes that
// damage makes of it, through the store (its check sum matches: the
// netlist's reader sees the damage). Answers the netlist's stored file.
std::string damage_netlist(KHD_STORED_DESIGN_FIXTURE &f, const std::string &block,
                           std::string (*damage)(const std::string &))
{
    KDB_PATH path = f.state_path(block, "final");
    path.set_model_name("netlist");
    std::unique_ptr<KDB_MODEL> stored(f.kdb().read_model(path));
    EXPECT_NE(stored, nullptr);
    if (!stored)
        return std::string();
    std::string bytes;
    EXPECT_TRUE(stored->write_bytes(bytes));
    KDB_OPAQUE_MODEL damaged(CDB_ATOM_KDB_MODEL::s_model_type_string);
    damaged.set_bytes(damage(bytes));
    EXPECT_TRUE(f.kdb().write_model(damaged, path));
    for (const auto &entry : std::filesystem::directory_iterator(f.kdb().state_folder(path)))
        if (entry.path().filename().string().find(".netlist.") != std::string::npos)
            return entry.path().string();
    ADD_FAILURE() << "no netlist file of " << block;
    return std::string();
}

// The stored form begins with the magic (4 bytes), its version and the
// netlist count, one byte each here.
std::string truncated(const std::string &bytes) { return bytes.substr(0, bytes.size() / 2); }
std::string bad_count(const std::string &bytes) { return bytes.substr(0, 5) + "\xff\xff\xff\xff\x0f" + bytes.substr(6); }
std::string wrong_magic(const std::string &bytes) { return "XKAN" + bytes.substr(4); }
} // namespace

TEST(KhdDamagedNetlist, TheLoadsErrorNamesThePartitionTheSnapshotAndTheFile)
{
    struct CASE
    {
        const char *what;
        const char *block;
        std::string (*damage)(const std::string &);
        // The error as the load posted it before it named the file.
        std::string head;
    };
    const std::string child_head =
        error_line(16075, "Cannot load final snapshot of partition \"part_2\" - ensure the partition has been "
                          "compiled through all earlier stages.");
    const std::string top_head =
        error_line(19296, "Cannot load final snapshot - ensure the design has been compiled through all earlier "
                          "stages.");
    const CASE cases[] = {
        {"child truncated", "part_2", truncated, child_head},
        {"child with a bad netlist count", "part_2", bad_count, child_head},
        {"child with a wrong magic", "part_2", wrong_magic, child_head},
        {"top truncated", "root_partition", truncated, top_head},
        {"top with a bad netlist count", "root_partition", bad_count, top_head},
        {"top with a wrong magic", "root_partition", wrong_magic, top_head},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        kvfixtures::STORED_DESIGN layout;
        layout.partitions = 3;
        layout.atoms = 12;
        layout.typed_atoms = true;
        KHD_STORED_DESIGN_FIXTURE f(layout);
        const std::string file = damage_netlist(f, c.block, c.damage);
        ASSERT_FALSE(file.empty());
        msg_clear_recorded();
        EXPECT_FALSE(f.load(KHD_SNAPSHOT::FINALIZED));

        std::vector<const MSG_RECORD *> errors;
        for (const MSG_RECORD &r : msg_recorded())
            if (r.type == MSG_POST_TYPE_ERROR)
                errors.push_back(&r);
        ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(kvtest::posted_lines());
        EXPECT_EQ(msg_format_line(errors[0]->type, errors[0]->id, errors[0]->text), c.head);
        if (errors[0]->subs.size() != 1u)
        {
            ADD_FAILURE() << errors[0]->subs.size() << " sub-messages";
            continue;
        }
        const MSG_RECORD &sub = errors[0]->subs[0];
        EXPECT_EQ(msg_format_line(sub.type, sub.id, sub.text),
                  error_line(21904, "The final snapshot of partition \"" + std::string(c.block) +
                                        "\" cannot be read: its stored file \"" + file +
                                        "\" is damaged or unreadable."));
    }
}
