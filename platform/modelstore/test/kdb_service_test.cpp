/*
 * Drives the store from outside: states are filled with models, saved through a service into a
 * temporary project, and loaded back whole, lazily or as headers only. Handlers turn stored bytes
 * into typed models, and a service without them keeps the bytes as they are. Several tests edit or
 * remove files under state_folder directly, so they depend on the layout there: state.hdr names
 * one file per model. Failed calls answer false with an error category. The default service and
 * the save-failure hook are process-wide, so they have to be left reset.
 */
#include <filesystem>
#include <sstream>

#include <sys/stat.h>

#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/kdb_fd_read.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "routenets/routenets.h"

namespace fs = std::filesystem;

namespace
{
// Until this is called, a service loads these models as opaque bytes and casts to the typed
// classes give null. The last three handlers are registered with the HDB model type listed beside
// them.
void register_handlers(KDB_SERVICE &svc)
{
    svc.register_model_handler(std::make_unique<HDB_MODEL_HANDLER>());
    svc.register_model_handler(std::make_unique<CDB_ATOM_MODEL_HANDLER>(), {HDB_MODEL::s_model_type_string});
    svc.register_model_handler(std::make_unique<CDB_CHIP_MODEL_HANDLER>(), {HDB_MODEL::s_model_type_string});
    svc.register_model_handler(std::make_unique<CDB_ROUTING_MODEL_HANDLER>(), {HDB_MODEL::s_model_type_string});
}

// A state with one model of each stand-in type.
void fill(KDB_BASIC_STATE &state, const std::string &device)
{
    // The round-trip test looks up this instance and expects option 1821 to be set on it.
    auto tree = kvfixtures::build_instance_tree("top|a ns 1821\n");
    // The state gets a released pointer and has to own it from here on. The order of the puts
    // matters as well: the listing text and the position of chip as the third header follow it.
    state.put_model(tree.release_as_model().release());
    auto nl = std::make_unique<CDB_ATOM_NETLIST>();
    nl->add_atom("lut0", CDB_ATOM_TYPE_LUT);
    state.put_model(new CDB_ATOM_KDB_MODEL(std::move(nl)));
    auto entry = std::make_unique<CDB_CHIP_DB_ENTRY>();
    entry->set_device_name(device);
    state.put_model(new CDB_CHIP_KDB_MODEL(std::move(entry)));
    state.put_model(new CDB_ROUTING_MODEL());
}

std::string device_of(KDB_BASIC_STATE &state)
{
    auto *chip = kdb_model_cast_to<CDB_CHIP_KDB_MODEL>(state.get_model("chip"));
    return chip != nullptr && chip->get_chip_db() != nullptr ? chip->get_chip_db()->get_device_name() : "<none>";
}
} // namespace

TEST(KdbService, StartCompleteAndDefaultSlot)
{
    kvtest::TEMP_DIR dir;
    std::error_code ec;
    // The folder does not exist yet; starting the service makes it.
    auto svc = kdb_start_service("default", (dir.path() / "kdb").string(), true, &ec);
    ASSERT_TRUE(svc);
    EXPECT_FALSE(ec);
    EXPECT_TRUE(fs::is_directory(dir.path() / "kdb"));
    svc->set_default_library("rev");
    // Only the block name is passed in: the library is the default set above, and user and 1.0 are
    // filled in by the service.
    EXPECT_EQ(svc->get_vlnv("blk").to_string(), "user/rev/blk/1.0");

    KDB_PATH p;
    p.set(KDB_PATH::NAME, "blk");
    p.set_snapshot("final");
    // Level 3 ends at the version, so the iteration stays open. Level 5 fills it too, with 1
    // because nothing is stored yet.
    EXPECT_EQ(svc->complete_path(p, 3).to_string(), "/user/rev/blk/1.0/final");
    EXPECT_EQ(svc->complete_path(p, 5).to_string(), "/user/rev/blk/1.0/final/1");
    EXPECT_EQ(svc->get_next_iteration(p), "1");

    // A folder that cannot be made: no service, an error of the category.
    kvtest::write_file(dir.path() / "file", "x");
    // The parent is a regular file, so making a folder below it fails whatever rights the test
    // runs with.
    EXPECT_FALSE(kdb_start_service("default", (dir.path() / "file" / "kdb").string(), true, &ec));
    EXPECT_EQ(ec, KDB_ERRC::BAD_FOLDER);
    EXPECT_FALSE(kdb_start_service("default", "", true, &ec));

    // The default slot owns the service and destroys the previous one.
    KDB_SERVICE *raw = svc.get();
    // The move empties svc, so raw is kept to compare addresses. It dangles once the slot is set
    // to null below.
    kdb_set_default_service(std::move(svc));
    EXPECT_EQ(kdb_get_default_service(), raw);
    kdb_set_default_service(nullptr);
    EXPECT_EQ(kdb_get_default_service(), nullptr);
}

TEST(KdbService, SaveLoadRoundTripAndIterations)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    KDB_SERVICE &svc = db.service();
    register_handlers(svc);
    // block_path completes the iteration from what is stored: 1 while there is nothing, and 2
    // further down, after a second iteration has been saved.
    KDB_PATH path = db.block_path("blk", "synthesized");
    EXPECT_EQ(path.to_string(), "/user/rev/blk/1.0/synthesized/1");
    EXPECT_FALSE(svc.state_exists(path));

    KDB_BASIC_STATE state;
    fill(state, "DEV_A");
    state.set_imported(true);
    state.set_validity(3);
    state.set_reuse(true);
    // No iteration 0 is stored. A predecessor is kept as a path and need not exist.
    state.set_predecessor(KDB_PATH("/user/rev/blk/1.0/synthesized/0"));
    std::ostringstream listing;
    ASSERT_TRUE(state.save(&svc, path, &listing)) << state.get_last_error().message();
    EXPECT_EQ(listing.str(), "model names (hdb_names)\nmodel netlist (atom_netlist)\nmodel chip (chip)\n"
                             "model routing (routing)\n");
    EXPECT_TRUE(svc.state_exists(path));
    EXPECT_EQ(state.get_service(), &svc);

    KDB_BASIC_STATE loaded;
    // Starts as true so that the check below proves load wrote to it.
    bool incompatible = true;
    ASSERT_TRUE(loaded.load(&svc, path, true, &incompatible));
    EXPECT_FALSE(incompatible);
    EXPECT_EQ(loaded.get_model_names(), state.get_model_names());
    EXPECT_EQ(loaded.get_path(), path);
    EXPECT_TRUE(loaded.get_imported());
    EXPECT_EQ(loaded.get_validity(), 3);
    EXPECT_TRUE(loaded.get_reuse());
    EXPECT_EQ(loaded.get_predecessor().to_string(), "/user/rev/blk/1.0/synthesized/0");
    EXPECT_EQ(device_of(loaded), "DEV_A");
    auto *names = kdb_model_cast_to<HDB_MODEL>(loaded.get_model("names"));
    ASSERT_NE(names, nullptr);
    const HDB_INSTANCE_NAME *a = names->get_namespace()->find_instance("top|a");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(HDB_OPTION::get_option(a, 1821)->get_bool_value());
    // A loaded model carries the path of its state with its own name as the last part.
    EXPECT_EQ(loaded.get_model("names")->get_path().to_string(), path.to_string() + "/names");
    EXPECT_EQ(kdb_model_cast_to<CDB_ATOM_KDB_MODEL>(loaded.get_model("netlist"))->get_netlist()->size(), 1u);

    // Header only, listing, and a second iteration that completion then picks.
    KDB_BASIC_STATE header;
    // Reads the flags but no models, so get_models stays empty even though the state has four.
    ASSERT_TRUE(svc.read_state_header(header, path));
    EXPECT_TRUE(header.get_reuse());
    EXPECT_TRUE(header.get_models().empty());
    auto headers = svc.list_model_headers(path);
    ASSERT_EQ(headers.size(), 4u);
    EXPECT_EQ(headers[2].get_type(), "chip");
    EXPECT_EQ(headers[2].get_path().get_model_name(), "chip");
    EXPECT_EQ(svc.get_next_iteration(path), "2");
    KDB_PATH second = path;
    second.set_iteration("2");
    ASSERT_TRUE(state.save(&svc, second));
    EXPECT_EQ(db.block_path("blk", "synthesized").get_iteration(), "2");
    EXPECT_EQ(svc.list_states(KDB_PATH(svc.get_vlnv("blk"))).size(), 2u);

    // A single model read and lazily fetched, written and deleted.
    std::unique_ptr<KDB_MODEL> routing(svc.read_model(KDB_PATH(path.to_string() + "/routing")));
    ASSERT_NE(routing, nullptr);
    EXPECT_EQ(routing->get_type(), "routing");
    KDB_BASIC_STATE lazy;
    // With false as the third argument the models are not read up front. get_model then fetches
    // one by name when asked, which is why device_of still works on an empty state, and a name the
    // state lacks gives null.
    ASSERT_TRUE(lazy.load(&svc, path, false));
    EXPECT_TRUE(lazy.get_models().empty());
    EXPECT_EQ(device_of(lazy), "DEV_A");
    EXPECT_EQ(lazy.get_model("nothing"), nullptr);
    // Removing one model must leave the rest of the state readable.
    ASSERT_TRUE(svc.delete_model(KDB_PATH(path.to_string() + "/routing")));
    EXPECT_FALSE(svc.model_exists(KDB_PATH(path.to_string() + "/routing")));
    EXPECT_TRUE(svc.model_exists(KDB_PATH(path.to_string() + "/chip")));
    ASSERT_TRUE(svc.delete_state(second));
    EXPECT_FALSE(svc.state_exists(second));
    EXPECT_TRUE(svc.state_exists(path));
}

TEST(KdbService, UnknownTypesAreKeptAsOpaqueBytes)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    KDB_PATH path = db.block_path("blk", "final");
    KDB_BASIC_STATE state;
    fill(state, "DEV_B");
    // Saved by a service without handlers, read by one with handlers and back.
    ASSERT_TRUE(state.save(&db.service(), path));
    KDB_BASIC_STATE opaque;
    ASSERT_TRUE(opaque.load(&db.service(), path));
    EXPECT_EQ(opaque.get_model("chip")->get_type(), "chip");
    // The opaque model still reports the stored type name, so the name alone does not tell whether
    // a cast will work.
    EXPECT_EQ(kdb_model_cast_to<CDB_CHIP_KDB_MODEL>(opaque.get_model("chip")), nullptr);
    KDB_PATH copy = path;
    copy.set_iteration("7");
    ASSERT_TRUE(opaque.save(&db.service(), copy));
    // The handlers come only after the opaque load and save, so finding DEV_B at the end shows
    // that the bytes passed through both unchanged.
    register_handlers(db.service());
    KDB_BASIC_STATE typed;
    ASSERT_TRUE(typed.load(&db.service(), copy));
    EXPECT_EQ(device_of(typed), "DEV_B");
}

TEST(KdbService, InterruptedSaveKeepsThePreviousState)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    KDB_SERVICE &svc = db.service();
    register_handlers(svc);
    KDB_PATH path = db.block_path("blk", "final");
    KDB_BASIC_STATE state;
    fill(state, "OLD");
    ASSERT_TRUE(state.save(&svc, path));

    // Only the object in memory changes. The disk still says OLD, so the device name tells which
    // version a later load found.
    kdb_model_cast_to<CDB_CHIP_KDB_MODEL>(state.get_model("chip"))->get_chip_db()->set_device_name("NEW");
    for (long cut : {0L, 5L})
    {
        // Armed again in each round, because one failed save uses it up: the save after the loop
        // succeeds without any reset.
        svc.fail_next_write_after(cut);
        EXPECT_FALSE(state.save(&svc, path));
        EXPECT_EQ(state.get_last_error(), KDB_ERRC::IO_ERROR);
        // Loaded into a fresh object, since state itself already says NEW and would hide what is
        // on disk.
        KDB_BASIC_STATE check;
        ASSERT_TRUE(check.load(&svc, path));
        EXPECT_EQ(device_of(check), "OLD");
    }
    // No temporary or stray files are left behind, and the next save works.
    std::vector<std::string> files;
    for (const auto &e : fs::directory_iterator(svc.state_folder(path)))
    {
        files.push_back(e.path().filename().string());
    }
    // Four model files and state.hdr make 5.
    EXPECT_EQ(files.size(), 5u) << testing::PrintToString(files);
    ASSERT_TRUE(state.save(&svc, path));
    KDB_BASIC_STATE check;
    ASSERT_TRUE(check.load(&svc, path));
    EXPECT_EQ(device_of(check), "NEW");
    files.clear();
    for (const auto &e : fs::directory_iterator(svc.state_folder(path)))
    {
        files.push_back(e.path().filename().string());
    }
    // Still 5, so the successful save did not leave the files it replaced beside the new ones.
    EXPECT_EQ(files.size(), 5u) << testing::PrintToString(files);

    // Files a crashed save left go with the next save; dotted model names and
    // single-model writes keep the state whole.
    kvtest::write_file(fs::path(svc.state_folder(path)) / "99.chip.model", "half");
    CDB_ROUTING_MODEL dotted;
    dotted.get_dangling_wires() = {42};
    KDB_PATH dotted_path = path;
    // Model files have names like 99.chip.model, so a dot inside the model name could be mistaken
    // for one that separates the parts.
    dotted_path.set_model_name("r.v2");
    ASSERT_TRUE(svc.write_model(dotted, dotted_path));
    // No header names this file, and writing a single model is enough to clear it away.
    EXPECT_FALSE(fs::exists(fs::path(svc.state_folder(path)) / "99.chip.model"));
    KDB_BASIC_STATE with_dotted;
    ASSERT_TRUE(with_dotted.load(&svc, path));
    // The four models from fill plus r.v2.
    EXPECT_EQ(with_dotted.get_model_names().size(), 5u);
    EXPECT_EQ(kdb_model_cast_to<CDB_ROUTING_MODEL>(with_dotted.get_model("r.v2"))->get_dangling_wires(),
              std::vector<int32_t>{42});
    EXPECT_EQ(device_of(with_dotted), "NEW");
}

// Model files of some hundreds of KiB, one read after another: the same
// model comes back, and a flipped byte or a file cut or grown by one byte is
// refused as corrupt, as for a small file.
TEST(KdbService, LargeModelFilesReadAsSmallOnes)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    KDB_SERVICE &svc = db.service();
    register_handlers(svc);
    KDB_PATH path = db.block_path("blk", "final");
    KDB_BASIC_STATE state;
    auto nl = std::make_unique<CDB_ATOM_NETLIST>();
    constexpr int atoms = 40000;
    CDB_ATOM_NODE *last = nullptr;
    for (int a = 0; a < atoms; ++a)
    {
        CDB_ATOM_NODE *atom = nl->add_node("lut_with_a_longer_name_" + std::to_string(a), CDB_ATOM_TYPE_LUT);
        // Builds a chain: each atom after the first has one input, fed by the atom before it. The
        // link check below relies on this.
        if (last != nullptr)
            nl->connect(last->add_oterm(), atom->add_iterm());
        last = atom;
    }
    state.put_model(new CDB_ATOM_KDB_MODEL(std::move(nl)), "netlist");
    ASSERT_TRUE(state.save(&svc, path));
    fs::path file;
    for (const auto &e : fs::directory_iterator(svc.state_folder(path)))
    {
        // The part before the model name is not fixed, so the file is found by searching for the
        // name between dots.
        if (e.path().filename().string().find(".netlist.") != std::string::npos)
            file = e.path();
    }
    ASSERT_FALSE(file.empty());
    const std::string good = kvtest::read_file(file);
    // Guards the premise of the test: 256 << 10 is 262144 bytes, and a smaller file would not
    // exercise reading a large one.
    ASSERT_GE(good.size(), size_t{256} << 10);

    KDB_BASIC_STATE loaded;
    ASSERT_TRUE(loaded.load(&svc, path));
    const CDB_ATOM_NETLIST *read = kdb_model_cast_to<CDB_ATOM_KDB_MODEL>(loaded.get_model("netlist"))->get_netlist();
    ASSERT_EQ(read->size(), static_cast<size_t>(atoms));
    const std::vector<CDB_ATOM_NODE *> &nodes = read->raw_nodes();
    EXPECT_EQ(nodes.back()->get_name(), "lut_with_a_longer_name_" + std::to_string(atoms - 1));
    ASSERT_EQ(nodes[atoms / 2]->iterms().size(), 1u);
    // Atom 20000 has to be fed by atom 19999, which shows that the connections came back along
    // with the atoms.
    EXPECT_EQ(nodes[atoms / 2]->iterms().front()->get_raw_source()->get_atom(), nodes[atoms / 2 - 1]);

    std::string flipped = good;
    // Changes a single bit and keeps the length, so comparing sizes cannot reveal it.
    flipped[good.size() / 2] ^= 0x10;
    const struct
    {
        const char *what;
        std::string bytes;
    } damaged[] = {
        {"a flipped byte", flipped},
        {"cut by one byte", good.substr(0, good.size() - 1)},
        {"grown by one byte", good + "x"},
    };
    for (const auto &d : damaged)
    {
        // Only the model file is replaced; the header stays as it was saved.
        kvtest::write_file(file, d.bytes);
        KDB_BASIC_STATE target;
        EXPECT_FALSE(target.load(&svc, path)) << d.what;
        EXPECT_EQ(target.get_last_error(), KDB_ERRC::CORRUPT) << d.what;
    }
    // With the good bytes back the load works again, so the refusals came from the damage and
    // changed nothing else on disk.
    kvtest::write_file(file, good);
    KDB_BASIC_STATE again;
    EXPECT_TRUE(again.load(&svc, path));
}

// What a caller is told before it names a library the store cannot hold.
TEST(KdbService, IllegalNameCharacters)
{
    // Each row pairs a name with what is reported: every illegal character once, in order of first
    // appearance. A dot is fine inside a name, as in ..x, and is reported only when the whole name
    // is one or two dots. An empty name reports nothing.
    const std::pair<const char *, const char *> rows[] = {
        {"top", ""},       {"top.v2", ""},     {"..x", ""},  {"a-b_c+d@e", ""}, {"", ""},
        {".", "."},        {"..", "."},        {"my rev", " "}, {"a[1]$;'#b", "[]$;'#"},
        {"caf\xc3\xa9", "\xc3\xa9"}, {"a b c", " "},
        // Whole characters, each once, however many bytes they share.
        {"caf\xc3\xa9\xc3\xa0", "\xc3\xa9\xc3\xa0"},
        {"r\xc3\xa9vision_\xc3\xbc\xc3\xa9", "\xc3\xa9\xc3\xbc"},
        {"\xe2\x82\xac\xe2\x82\xa4", "\xe2\x82\xac\xe2\x82\xa4"},
        {"a\xf0\x9f\x98\x80 \xf0\x9f\x98\x83", "\xf0\x9f\x98\x80 \xf0\x9f\x98\x83"},
        // Bytes that start no character stand alone.
        {"r\xff\xc3", "\xff\xc3"},
        {"\xc3\xa9\xa9", "\xc3\xa9\xa9"},
    };
    for (const auto &[name, illegal] : rows)
    {
        SCOPED_TRACE(name);
        // Characters have to be compared whole: \xc3\xa9 and \xc3\xa0 share their first byte, so
        // dropping repeated bytes would break the second one. In \xc3\xa9\xa9 the last byte
        // belongs to no character and is reported although the same byte occurs just before it.
        EXPECT_EQ(kdb_illegal_name_characters(name), illegal);
    }
}

TEST(KdbService, BadFilesAndPathsAnswerFalseWithACategory)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    KDB_SERVICE &svc = db.service();
    register_handlers(svc);
    KDB_PATH path = db.block_path("blk", "final");
    KDB_BASIC_STATE state;
    fill(state, "DEV");
    ASSERT_TRUE(state.save(&svc, path));
    fs::path folder = svc.state_folder(path);
    fs::path header = folder / "state.hdr";
    std::string good_header = kvtest::read_file(header);

    KDB_BASIC_STATE target;
    // Gives target something to lose. The stored state has four models, so a load that failed
    // halfway and had already changed target would show in its list of names.
    target.put_model(new CDB_ROUTING_MODEL());
    // Each row replaces state.hdr. Dropping the last 4 bytes takes off the closing end line. An
    // unknown format number is the only row reported as INCOMPATIBLE; a listed file that is
    // missing, or whose name climbs out of the folder, counts as CORRUPT.
    struct CASE
    {
        const char *what;
        std::string header;
        KDB_ERRC expected;
    } cases[] = {
        {"truncated header", good_header.substr(0, good_header.size() - 4), KDB_ERRC::CORRUPT},
        {"garbage", "\x01\x02garbage", KDB_ERRC::CORRUPT},
        {"newer format", "KDBSTATE 9\nend\n", KDB_ERRC::INCOMPATIBLE},
        {"model file missing", "KDBSTATE 1\nmodel chip chip 0 0 99.chip.model\nend\n", KDB_ERRC::CORRUPT},
        {"escaping file name", "KDBSTATE 1\nmodel chip chip 0 0 ../x\nend\n", KDB_ERRC::CORRUPT},
    };
    for (const CASE &c : cases)
    {
        kvtest::write_file(header, c.header);
        bool incompatible = false;
        EXPECT_FALSE(target.load(&svc, path, true, &incompatible)) << c.what;
        EXPECT_EQ(target.get_last_error(), c.expected) << c.what;
        EXPECT_EQ(incompatible, c.expected == KDB_ERRC::INCOMPATIBLE) << c.what;
        EXPECT_EQ(target.get_model_names(), std::vector<std::string>{"routing"}) << c.what;
    }

    // A damaged model file.
    kvtest::write_file(header, good_header);
    // The good header is back in place, so the damaged chip file is the only reason left for the
    // load to fail.
    for (const auto &e : fs::directory_iterator(folder))
    {
        if (e.path().filename().string().find(".chip.") != std::string::npos)
        {
            kvtest::write_file(e.path(), "KDBMODEL chip 400\nshort");
        }
    }
    EXPECT_FALSE(target.load(&svc, path));
    EXPECT_EQ(target.get_last_error(), KDB_ERRC::CORRUPT);

    // A listed (checked) file that is gone, or not a regular file: a pipe is
    // not waited on.
    fs::path chip_file;
    for (const auto &e : fs::directory_iterator(folder))
    {
        if (e.path().filename().string().find(".chip.") != std::string::npos)
        {
            chip_file = e.path();
        }
    }
    ASSERT_FALSE(chip_file.empty());
    for (const char *kind : {"gone", "folder", "pipe"})
    {
        // Clears what the round before left: first the regular file, then nothing, which remove
        // accepts without an error, then the empty folder.
        fs::remove(chip_file);
        if (std::string(kind) == "folder")
        {
            fs::create_directory(chip_file);
        }
        else if (std::string(kind) == "pipe")
        {
            ASSERT_EQ(::mkfifo(chip_file.c_str(), 0600), 0);
        }
        EXPECT_FALSE(target.load(&svc, path)) << kind;
        // A missing model file is CORRUPT because the header lists it. NOT_FOUND is the answer for
        // a state that is not stored, as checked below.
        EXPECT_EQ(target.get_last_error(), KDB_ERRC::CORRUPT) << kind;
        EXPECT_EQ(target.get_model_names(), std::vector<std::string>{"routing"}) << kind;
    }

    // Missing states and paths that do not name a plain folder.
    KDB_PATH missing = path;
    missing.set_snapshot("placed");
    EXPECT_FALSE(target.load(&svc, missing));
    EXPECT_EQ(target.get_last_error(), KDB_ERRC::NOT_FOUND);
    // Three different faults: a .. in place of the block, a path that stops before the iteration,
    // and a space in the block name. Saving and loading have to refuse them alike.
    for (const char *bad : {"/user/rev/../1.0/final/1", "/user/rev/blk/1.0/final", "/user/rev/a b/1.0/final/1"})
    {
        EXPECT_FALSE(state.save(&svc, KDB_PATH(bad))) << bad;
        EXPECT_EQ(state.get_last_error(), KDB_ERRC::INVALID_PATH) << bad;
        EXPECT_FALSE(target.load(&svc, KDB_PATH(bad))) << bad;
        EXPECT_EQ(target.get_last_error(), KDB_ERRC::INVALID_PATH) << bad;
    }
    EXPECT_EQ(svc.get_max_block_name_length(), 128);
}

namespace
{
// The flags and model list a state header gave, in one line.
std::string header_summary(const KDB_SERVICE &svc, const KDB_BASIC_STATE &state, const KDB_PATH &path)
{
    std::ostringstream out;
    // The flags come from the state object, while the models below are read again through the
    // service, so one string covers both ways of reading a header. Flags print as 0 or 1 whatever
    // number the text held: sdc_preserved 2 gives s1.
    out << "i" << state.get_internal() << " v" << state.get_validity() << " c" << state.get_compatible() << " m"
        << state.get_imported() << " r" << state.get_reuse() << " e" << state.get_emptied() << " s"
        << state.get_sdc_preserved() << " p" << (state.get_predecessor().empty() ? "-" : "set");
    for (const KDB_MODEL_HEADER &h : svc.list_model_headers(path))
    {
        out << " " << h.get_path().get_model_name() << ":" << h.get_type() << ":" << h.get_trait() << ":"
            << h.get_bak();
    }
    return out.str();
}
} // namespace

// A header's lines are words and integers as a C++ stream reads them: any
// white space between (a carriage return too), signs and leading zeros,
// integers that must fit, a number ending where a non-digit starts, and
// the words after a field's last read ignored.
TEST(KdbService, HeaderTextsAreReadAsAStreamReadsTheirWordsAndNumbers)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    KDB_SERVICE &svc = db.service();
    const KDB_PATH path = db.block_path("blk", "final");
    KDB_BASIC_STATE saved;
    // An empty state is saved just to have a folder and a state.hdr to overwrite.
    ASSERT_TRUE(saved.save(&svc, path));
    const fs::path header = fs::path(svc.state_folder(path)) / "state.hdr";
    // What a header without optional lines gives; a predecessor written as - counts as none too.
    const std::string none = "i0 v0 c0 m0 r0 e0 s0 p-";
    struct CASE
    {
        // The flags line holds internal, validity, compatible, imported and reuse, then an
        // optional emptied: 1 7 1 0 1 reads as i1 v7 c1 m0 r1 e0, and four numbers are too few. As
        // a number ends at the first non-digit, 0-1 at the end is reuse 0 followed by -1, which
        // sets emptied.
        std::string text;
        // The format number decides between two errors. One that fits an int but is not a format
        // the service reads, such as -1 or 2147483647, is INCOMPATIBLE; 99999999999 does not fit
        // and is CORRUPT. The spellings +001, 01 and 1x all read as 1.
        KDB_ERRC expected;
        // A model line gives name, type, trait, bak and file, then two numbers that come together
        // or not at all, so 12 alone is refused. The second one may reach 4294967295, the largest
        // 32-bit value, and one more is CORRUPT.
        std::string summary; // when read
    } cases[] = {
        {"KDBSTATE 1\nflags 1 7 1 0 1\nend\n", KDB_ERRC::OK, "i1 v7 c1 m0 r1 e0 s0 p-"},
        {"KDBSTATE 1\r\nflags 0 -3 0 1 0 1\r\nsdc_preserved 2\r\nend\r\n", KDB_ERRC::OK, "i0 v-3 c0 m1 r0 e1 s1 p-"},
        {"KDBSTATE\t+001\nflags\v0\f+2 1 1 1 0 extra\nend", KDB_ERRC::OK, "i0 v2 c1 m1 r1 e0 s0 p-"},
        {"KDBSTATE 1x\nflags 0 0 0 0 0-1\nend junk\nnot read\n", KDB_ERRC::OK, "i0 v0 c0 m0 r0 e1 s0 p-"},
        {"KDBSTATE 1\nflags 0 -2147483648 0 0 0 99999999999\nend\n", KDB_ERRC::OK, "i0 v-2147483648 c0 m0 r0 e0 s0 p-"},
        {"KDBSTATE 1\nflags 0 2147483648 0 0 0\nend\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE 1\nflags 0 1 0 0\nend\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE 1\nflags 0 1.5 0 0 0\nend\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE 1\nflags 0 + 0 0 0\nend\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE 1\npredecessor -\nend\n", KDB_ERRC::OK, none},
        {"KDBSTATE 1\npredecessor /user/rev/blk/1.0/placed/1 x\nend\n", KDB_ERRC::OK, "i0 v0 c0 m0 r0 e0 s0 pset"},
        {"KDBSTATE 1\npredecessor \t\nend\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE 1\nsdc_preserved\nend\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE 1\nmodel ip ip 3 1 1.ip.model 12 345\nmodel b c -1 0 2.c\t\nend\n", KDB_ERRC::OK,
         none + " ip:ip:3:1 b:c:-1:0"},
        {"KDBSTATE 1\nmodel ip ip 0 0 f 0012 4294967295\nend\n", KDB_ERRC::OK, none + " ip:ip:0:0"},
        {"KDBSTATE 1\nmodel ip ip 0 0 f 12 4294967296\nend\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE 1\nmodel ip ip 0 0 f 12345678901234567890 1\nend\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE 1\nmodel ip ip 0 0 f 12\nend\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE 1\nmodel ip ip 0 0 f 12 +3\nend\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE 1\nmodel ip ip 5x 0 f\nend\n", KDB_ERRC::CORRUPT, ""},
        {std::string("KDBSTATE 1\nmodel i\x01p ip 0 0 f\nend\n"), KDB_ERRC::CORRUPT, ""},
        {std::string("KDBSTATE 1\nmodel ip ip 0 0 f") + std::string(1, '\0') + "\nend\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE 1\n\nend\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE 1\n \t\nend\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE 1\nflags 0 0 0 0 0\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE 1\nends\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE 1 end\n", KDB_ERRC::CORRUPT, ""},
        {"", KDB_ERRC::CORRUPT, ""},
        {" KDBSTATE 01\nend", KDB_ERRC::OK, none},
        {"KDBSTATE\n1\nend\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE 99999999999\nend\n", KDB_ERRC::CORRUPT, ""},
        {"KDBSTATE -1\nend\n", KDB_ERRC::INCOMPATIBLE, ""},
        {"KDBSTATE 2147483647\nend\n", KDB_ERRC::INCOMPATIBLE, ""},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.text);
        kvtest::write_file(header, c.text);
        KDB_BASIC_STATE state;
        std::error_code ec;
        // Reading a header does not open the model files, so the rows can list files that do not
        // exist.
        const bool read = svc.read_state_header(state, path, &ec);
        EXPECT_EQ(read, c.expected == KDB_ERRC::OK);
        EXPECT_EQ(ec, read ? std::error_code() : make_error_code(c.expected));
        if (read)
            EXPECT_EQ(header_summary(svc, state, path), c.summary);
        else
            EXPECT_TRUE(svc.list_model_headers(path).empty());
    }
}

TEST(KdbService, TempProjectDbFixtureInstallsTheDefaultService)
{
    {
        // With true the fixture puts its service into the default slot. The inner block ends the
        // fixture early, so that the check after it can see the slot emptied.
        kvfixtures::TEMP_PROJECT_DB db("rev", true);
        EXPECT_EQ(kdb_get_default_service(), &db.service());
        EXPECT_EQ(db.service().get_default_library(), "rev");
        EXPECT_EQ(db.service().get_folder(), db.db_folder().string());
    }
    EXPECT_EQ(kdb_get_default_service(), nullptr);
}

TEST(KdbService, StateSaveFailureHookFailsOnlyTheNamedSave)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    KDB_SERVICE &svc = db.service();
    register_handlers(svc);
    KDB_BASIC_STATE state;
    fill(state, "DEV");
    // The count covers the whole process and earlier tests may have saved already, so only the
    // difference is compared.
    const int before = kdb_get_state_save_count();
    // 2 means the second save from here on, so the save of a passes and the first one of b fails.
    kdb_fail_state_save(2);
    EXPECT_TRUE(state.save(&svc, db.block_path("a", "final")));
    EXPECT_FALSE(state.save(&svc, db.block_path("b", "final")));
    EXPECT_EQ(state.get_last_error(), KDB_ERRC::IO_ERROR);
    EXPECT_FALSE(svc.state_exists(db.block_path("b", "final")));
    // The hook fires once; later saves go through.
    EXPECT_TRUE(state.save(&svc, db.block_path("b", "final")));
    // The failed save is counted as well: a, b failing and b again make 3.
    EXPECT_EQ(kdb_get_state_save_count() - before, 3);
}
