/*
 * Saves states into a temporary project database and checks how two per-state marks reach the disk
 * and come back: the emptied mark in the text of the stored header, and the SDC-preserved mark in
 * the header and in an exported container. Each test saves first and then reads through the same
 * service, so the order of the calls matters. The raw header line is compared as well, which pins
 * the stored form and not only the round trip.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/kdb_container.h"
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
    // A file that did not open and a header without a flags line both give an empty string, which
    // matches neither expected line, so the comparison fails.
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
    // The mark is a sixth field after the usual five. A plain state stores only the five, so a
    // reader has to take a missing sixth field as not emptied.
    EXPECT_EQ(header_flags(db, emptied), "flags 0 0 0 0 0 1");

    KDB_BASIC_STATE back;
    ASSERT_TRUE(db.service().read_state_header(back, emptied));
    EXPECT_TRUE(back.get_emptied());
    // The object still holds the mark from the read before, so false here shows that reading a
    // header clears it.
    ASSERT_TRUE(db.service().read_state_header(back, plain));
    EXPECT_FALSE(back.get_emptied());
}

TEST(KdbEmptied, TheSdcPreservedMarkTravelsWithTheStateAndItsExport)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    const KDB_PATH kept = db.block_path("kept", "final");
    KDB_BASIC_STATE a;
    a.set_sdc_preserved(true);
    ASSERT_TRUE(a.save(&db.service(), kept));
    KDB_BASIC_STATE back;
    ASSERT_TRUE(db.service().read_state_header(back, kept));
    EXPECT_TRUE(back.get_sdc_preserved());
    // A state read without the mark loses one it held.
    KDB_BASIC_STATE plain;
    ASSERT_TRUE(plain.save(&db.service(), db.block_path("plain", "final")));
    ASSERT_TRUE(db.service().read_state_header(back, db.block_path("plain", "final")));
    EXPECT_FALSE(back.get_sdc_preserved());

    // The exported file keeps it: a service over the restored members reads it.
    const std::filesystem::path out = db.project_folder() / "out";
    KDB_PATH target("/_null/_null/_kdb_root/1.0/final/1");
    ASSERT_TRUE(a.export_models(&db.service(), target, out.string(), false));
    std::vector<KDB_CONTAINER_MEMBER> members;
    std::error_code ec;
    ASSERT_TRUE(kdb_read_container(kdb_export_file_path(out.string(), target), members, ec));
    ASSERT_FALSE(members.empty());
    // The newlines on both sides make this match a whole line, not part of a longer one. The
    // header is expected as the first member.
    EXPECT_NE(members.front().data.find("\nsdc_preserved 1\n"), std::string::npos);
}
