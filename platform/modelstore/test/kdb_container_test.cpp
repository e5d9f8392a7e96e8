/*
 * Encodes lists of path and data pairs into one container, decodes them again and damages the
 * bytes by hand to see each kind of damage refused with its own error. The later tests put the
 * same format on disk and then use it for whole states: a state is saved, exported under another
 * path, unpacked into a folder and loaded by a second service. The damage test relies on fixed
 * byte offsets, so a change of the container layout means recomputing them.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "kvtest.h"
#include "modelstore/kdb_bytes_model.h"
#include "modelstore/kdb_container.h"
#include "modelstore/modelstore.h"

namespace fs = std::filesystem;

namespace
{
// The members cover a text, data with a nul inside, which needs its length of 16 given, and data
// of no bytes at all. The first path is 27 characters long, a number the offsets in the damage
// test depend on.
const std::vector<KDB_CONTAINER_MEMBER> MEMBERS = {
    {"v/l/n/1.0/final/1/state.hdr", "KDBSTATE 1\nend\n"},
    {"v/l/n/1.0/final/1/1.ip.model", std::string("bytes\0with a nul", 16)},
    {"v/l/n/1.0/final/1/1.empty.model", ""},
};

std::string encoded(const std::vector<KDB_CONTAINER_MEMBER> &members)
{
    std::string bytes;
    std::error_code ec;
    // A fatal assertion cannot be used in a function that returns a value, so a failure is
    // recorded and the bytes are returned anyway.
    EXPECT_TRUE(kdb_encode_container(members, bytes, ec));
    return bytes;
}

// Writes every member below the folder, as a restore would.
void extract(const std::vector<KDB_CONTAINER_MEMBER> &members, const fs::path &folder)
{
    for (const KDB_CONTAINER_MEMBER &m : members)
    {
        // The member paths are several folders deep, so the parents are made before the file is
        // written.
        fs::create_directories((folder / m.path).parent_path());
        kvtest::write_file(folder / m.path, m.data);
    }
}
} // namespace

TEST(KdbContainer, MembersComeBackAndDamageIsRefused)
{
    const std::string bytes = encoded(MEMBERS);
    std::vector<KDB_CONTAINER_MEMBER> back;
    std::error_code ec;
    ASSERT_TRUE(kdb_decode_container(bytes, back, ec));
    EXPECT_EQ(back, MEMBERS);

    // The first member's path starts at byte 16, its data at 16 + 4 + 27 + 12.
    const size_t first_data = 16 + 4 + 27 + 12;
    std::string flipped = bytes;
    flipped[first_data] ^= 1;
    std::string version = bytes;
    // Byte 8 is the first one after the eight-byte mark. A changed format number must be told
    // apart from damage, hence INCOMPATIBLE and not CORRUPT.
    version[8] = 2;
    std::string count = bytes;
    // Both outer bytes of the four-byte count are raised, which makes it huge in either byte
    // order. The decoder has to refuse it against the bytes it really has.
    count[12] = 0x7f;
    count[15] = 0x7f;
    std::string dotdot = encoded({{"v/l/n/1.0/final/1/xx", "a"}});
    // The encoder would refuse such a path, so a valid one is patched afterwards. Its "xx" stands
    // 18 characters into the path, at byte 16 + 4 + 18 = 38, and a replacement of equal length
    // leaves all other offsets and lengths true.
    dotdot.replace(16 + 4 + 18, 2, "..");
    std::string twice = encoded({{"a/b", "1"}, {"a/c", "2"}});
    // The sum walks over the header (16), the first member's path length (4), its path "a/b" (3),
    // the 12 bytes before its data and the data (1), then the second path length (4) and two
    // characters. Byte 42 is thus the "c" of "a/c", and the change makes both paths "a/b".
    twice[16 + 4 + 3 + 12 + 1 + 4 + 2] = 'b';
    struct CASE
    {
        const char *what;
        std::string bytes;
        KDB_ERRC error;
    };
    const std::vector<CASE> cases = {
        {"empty", "", KDB_ERRC::CORRUPT},
        {"no mark", "KDBCNTR?" + bytes.substr(8), KDB_ERRC::CORRUPT},
        {"cut in the last member", bytes.substr(0, bytes.size() - 1), KDB_ERRC::CORRUPT},
        {"cut in the header", bytes.substr(0, 14), KDB_ERRC::CORRUPT},
        {"a byte too many", bytes + "x", KDB_ERRC::CORRUPT},
        {"a flipped data bit", flipped, KDB_ERRC::CORRUPT},
        {"another format", version, KDB_ERRC::INCOMPATIBLE},
        {"a count beyond the bytes", count, KDB_ERRC::CORRUPT},
        {"a path leaving the folder", dotdot, KDB_ERRC::CORRUPT},
        {"a path listed twice", twice, KDB_ERRC::CORRUPT},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The list starts filled, so finding it empty afterwards proves that a failed decode
        // clears it.
        std::vector<KDB_CONTAINER_MEMBER> members = MEMBERS;
        EXPECT_FALSE(kdb_decode_container(c.bytes, members, ec));
        EXPECT_EQ(ec, make_error_code(c.error));
        EXPECT_TRUE(members.empty());
    }

    // Refused are an empty path, an absolute one, empty parts in the middle or at the end, the
    // parts "." and "..", and a backslash. The encoder must apply the same rule as the check
    // function.
    for (const char *path : {"", "/abs", "a//b", "a/./b", "a/../b", "..", "a/", "a\\b"})
    {
        SCOPED_TRACE(path);
        EXPECT_FALSE(kdb_is_container_member_path(path));
        std::string one;
        EXPECT_FALSE(kdb_encode_container({{path, "x"}}, one, ec));
        EXPECT_EQ(ec, make_error_code(KDB_ERRC::INVALID_PATH));
    }
    std::string out;
    // A repeated path is the caller's mistake when encoding, so it gives INVALID_PATH, while the
    // same thing found in stored bytes gives CORRUPT.
    EXPECT_FALSE(kdb_encode_container({{"a", "1"}, {"a", "2"}}, out, ec));
    EXPECT_EQ(ec, make_error_code(KDB_ERRC::INVALID_PATH));
}

TEST(KdbContainer, FilesAreWrittenWholeAndReadBack)
{
    kvtest::TEMP_DIR dir;
    // Neither "out" nor "out/sub" exists yet; the write has to make them.
    const std::string file = (dir.path() / "out/sub/pkg.kdb").string();
    std::error_code ec;
    ASSERT_TRUE(kdb_write_container(file, MEMBERS, ec));
    std::vector<KDB_CONTAINER_MEMBER> back;
    ASSERT_TRUE(kdb_read_container(file, back, ec));
    EXPECT_EQ(back, MEMBERS);
    // A refused write leaves the earlier file.
    EXPECT_FALSE(kdb_write_container(file, {{"../x", "y"}}, ec));
    ASSERT_TRUE(kdb_read_container(file, back, ec));
    EXPECT_EQ(back, MEMBERS);
    // One entry in the folder means that neither the good write nor the refused one left a
    // temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "out/sub"), fs::directory_iterator()), 1);
    EXPECT_FALSE(kdb_read_container((dir.path() / "none.kdb").string(), back, ec));
    EXPECT_EQ(ec, make_error_code(KDB_ERRC::NOT_FOUND));
}

TEST(KdbContainer, ExportedStatesRestoreIntoADatabaseFolder)
{
    kvtest::TEMP_DIR dir;
    KDB_SERVICE service("project", (dir.path() / "kdb").string(), true);
    service.set_default_library("rev");
    service.register_model_handler(std::make_unique<KDB_IP_MODEL_HANDLER>());
    KDB_PATH source = service.complete_path(service.get_path("blk"), 3);
    source.set_snapshot("final");
    source.set_iteration("3");
    KDB_BASIC_STATE state;
    auto *ip = new KDB_IP_MODEL();
    ip->set_bytes("ip contents");
    ip->get_header().set_trait(1);
    state.put_model(ip, "ip");
    // No handler is registered for this type in either service. Its bytes must still pass through
    // save, export and load unchanged.
    auto *opaque = new KDB_OPAQUE_MODEL("unknown_type");
    opaque->set_bytes(std::string("\0\1\2", 3));
    state.put_model(opaque, "other");
    state.set_internal(true);
    ASSERT_TRUE(state.save(&service, source));

    // The target differs from the source in every part but version and snapshot, so the member
    // paths below can only have come from the target.
    const KDB_PATH target("/_null/_null/_kdb_root/1.0/final/1");
    const std::string folder = (dir.path() / "export").string();
    ASSERT_TRUE(state.export_models(&service, target, folder, false));
    EXPECT_EQ(state.get_path(), source) << "the state keeps its place";
    // The last part of the target, its iteration, names a single container file here and not a
    // folder.
    const std::string file = kdb_export_file_path(folder, target);
    EXPECT_EQ(file, folder + "/_null/_null/_kdb_root/1.0/final/1");
    std::vector<KDB_CONTAINER_MEMBER> members;
    std::error_code ec;
    ASSERT_TRUE(kdb_read_container(file, members, ec));
    std::vector<std::string> paths;
    for (const KDB_CONTAINER_MEMBER &m : members)
        paths.push_back(m.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"_null/_null/_kdb_root/1.0/final/1/state.hdr",
                                               "_null/_null/_kdb_root/1.0/final/1/1.ip.model",
                                               "_null/_null/_kdb_root/1.0/final/1/1.other.model"}));

    extract(members, dir.path() / "restored");
    KDB_SERVICE restored("restored", (dir.path() / "restored").string(), false);
    restored.register_model_handler(std::make_unique<KDB_IP_MODEL_HANDLER>());
    KDB_BASIC_STATE back;
    ASSERT_TRUE(back.load(&restored, target));
    EXPECT_EQ(back.get_model_names(), state.get_model_names());
    auto *ip_back = kdb_model_cast_to<KDB_IP_MODEL>(back.get_model("ip"));
    ASSERT_NE(ip_back, nullptr);
    EXPECT_EQ(ip_back->get_bytes(), "ip contents");
    EXPECT_EQ(ip_back->get_header().get_trait(), 1);
    EXPECT_FALSE(ip_back->get_header().get_bak());
    EXPECT_EQ(dynamic_cast<KDB_OPAQUE_MODEL *>(back.get_model("other"))->get_bytes(), std::string("\0\1\2", 3));
    EXPECT_TRUE(back.get_internal());
    EXPECT_FALSE(back.get_compatible());

    // A version-compatible export marks the state and its models.
    ASSERT_TRUE(state.export_models(&service, target, folder, true));
    ASSERT_TRUE(kdb_read_container(file, members, ec));
    // The first restore is cleared so that the second load cannot find its files. The same service
    // object stays in use and must read the new ones.
    fs::remove_all(dir.path() / "restored");
    extract(members, dir.path() / "restored");
    KDB_BASIC_STATE compatible;
    ASSERT_TRUE(compatible.load(&restored, target));
    EXPECT_TRUE(compatible.get_compatible());
    EXPECT_TRUE(compatible.get_model("ip")->get_header().get_bak());

    // A target that names no state writes nothing.
    EXPECT_FALSE(state.export_models(&service, KDB_PATH("/_null/_null/_kdb_root/1.0/final"), folder, false));
    EXPECT_EQ(state.get_last_error(), make_error_code(KDB_ERRC::INVALID_PATH));
    EXPECT_FALSE(state.export_models(&service, KDB_PATH("/_null/_null/../1.0/final/1"), folder, false));
    EXPECT_FALSE(state.export_models(nullptr, target, folder, false));
    EXPECT_EQ(state.get_last_error(), make_error_code(KDB_ERRC::NO_SERVICE));
    EXPECT_FALSE(fs::exists(folder + "/_null/_null/_kdb_root/1.0/final.kdbtmp"));
}
