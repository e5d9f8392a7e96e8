// IP-XACT component documents: written schema-valid, read back in order.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kvtest.h"
#include "modelstore/kdb_ip_xact.h"

namespace
{
// Writes the component, validates the file against the schema and reads it back, so each caller
// gets all three checks. Failures here do not stop the test; the description returned may then be
// incomplete, and the caller's comparison fails as well.
KDB_IP_XACT_DESCRIPTION write_and_read(const KDB_IP_XACT_COMPONENT &c, const kvtest::TEMP_DIR &tmp,
                                       const std::string &file = "c.xml")
{
    const std::string path = tmp.str() + "/" + file;
    EXPECT_TRUE(kdb_write_ip_xact(c, path));
    kvtest::expect_valid_ipxact(path);
    KDB_IP_XACT_DESCRIPTION back;
    std::string error;
    EXPECT_TRUE(kdb_read_ip_xact(path, back, &error)) << error;
    return back;
}

TEST(KdbIpXact, ComponentWrittenValidAndReadBackInOrder)
{
    kvtest::TEMP_DIR tmp;
    KDB_IP_XACT_COMPONENT c(KDB_VLNV("user", "rev", "blk", "1.0"));
    c.add_parameter(new KDB_IP_XACT_PARAMETER("Version", "26.1.0"));
    c.add_parameter(new KDB_IP_XACT_PARAMETER("Logic", "5 <10> & more"));
    c.add_parameter(new KDB_IP_XACT_PARAMETER("Logic", "twice"));
    // A null parameter is accepted, and the document must still validate and read back equal.
    c.add_parameter(nullptr);
    const KDB_IP_XACT_DESCRIPTION back = write_and_read(c, tmp);
    // The repeated name Logic is covered by this comparison: what the component reports for the
    // pair must be what the reader returns.
    EXPECT_EQ(back, c.get_description());
    EXPECT_NE(kdb_ip_xact_document(c).find("<ipxact:value>5 &lt;10&gt; &amp; more</ipxact:value>"), std::string::npos);

    // No parameters: no (empty) parameters element, still valid.
    KDB_IP_XACT_COMPONENT empty(KDB_VLNV("user", "rev", "blk", "1.0"));
    EXPECT_EQ(kdb_ip_xact_document(empty).find("parameters"), std::string::npos);
    EXPECT_EQ(write_and_read(empty, tmp, "e.xml"), empty.get_description());

    // A second write replaces the first; a link at the path to the user's
    // shared file stays, and the shared file gets the document.
    const std::string outside = tmp.str() + "/outside.xml";
    kvtest::write_file(outside, "old");
    std::filesystem::create_symlink(outside, tmp.path() / "l.xml");
    EXPECT_TRUE(kdb_write_ip_xact(c, tmp.str() + "/l.xml"));
    EXPECT_EQ(kvtest::read_file(outside), kdb_ip_xact_document(c));
    EXPECT_TRUE(std::filesystem::is_symlink(tmp.path() / "l.xml"));
    // The writer does not create missing parent folders; it returns false.
    EXPECT_FALSE(kdb_write_ip_xact(c, tmp.str() + "/no/such/folder/c.xml"));
}

// The document written through a unique temporary name: what lies at the
// names a fixed temporary name would take (a link, a file) neither stops the
// write nor is written through; a full disk leaves the older document.
TEST(KdbIpXact, WrittenWholeThroughAUniqueTemporaryFile)
{
    kvtest::TEMP_DIR tmp;
    const std::string path = tmp.str() + "/c.xml";
    const std::string outside = tmp.str() + "/outside.txt";
    kvtest::write_file(outside, "keep");
    // For c.xml these are c.xml.tmp and c.xml.kdbtmp followed by the process id, both leading to
    // the file that must keep its text.
    for (const std::string &suffix : {std::string(".tmp"), ".kdbtmp" + std::to_string(::getpid())})
        std::filesystem::create_symlink(outside, path + suffix);
    KDB_IP_XACT_COMPONENT c(KDB_VLNV("user", "rev", "blk", "1.0"));
    c.add_parameter(new KDB_IP_XACT_PARAMETER("Version", "26.1.0"));
    ASSERT_TRUE(kdb_write_ip_xact(c, path));
    EXPECT_EQ(kvtest::read_file(path), kdb_ip_xact_document(c));
    EXPECT_EQ(kvtest::read_file(outside), "keep");
    // Taken after the good write, so the later comparison shows that the failed one left no extra
    // file behind.
    const std::vector<std::string> entries = kvtest::folder_entries(tmp.path());

    KDB_IP_XACT_COMPONENT longer(KDB_VLNV("user", "rev", "blk", "1.0"));
    longer.add_parameter(new KDB_IP_XACT_PARAMETER("Notes", std::string(4096, 'n')));
    {
        // The limit is the size of the document already stored. The longer one carries a value of
        // 4096 characters and goes past it, so its write fails partway. The inner block lifts the
        // limit before the checks that follow.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(kdb_ip_xact_document(c).size());
        EXPECT_FALSE(kdb_write_ip_xact(longer, path));
    }
    EXPECT_EQ(kvtest::read_file(path), kdb_ip_xact_document(c));
    EXPECT_EQ(kvtest::folder_entries(tmp.path()), entries);
}

// A document is read as an outside file: only a regular file within the
// bound, each refusal naming the file.
TEST(KdbIpXact, DocumentsReadOnlyFromRegularFilesWithinTheBound)
{
    kvtest::TEMP_DIR tmp;
    std::filesystem::create_directories(tmp.path() / "folder.xml");
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a reader
    // that did not refuse it could hang the test.
    ASSERT_EQ(::mkfifo((tmp.path() / "fifo.xml").c_str(), 0600), 0);
    {
        std::ofstream big(tmp.path() / "big.xml");
        // Seeking to the bound and writing one byte makes the file exactly one byte too large
        // without writing the rest. The block closes the stream, so the size is final before the
        // reads.
        big.seekp(static_cast<std::streamoff>(KDB_IP_XACT_MAX_BYTES));
        big << 'x';
    }
    for (const char *name : {"folder.xml", "fifo.xml", "big.xml", "missing.xml"})
    {
        const std::string path = tmp.str() + "/" + name;
        KDB_IP_XACT_DESCRIPTION d;
        std::string error;
        EXPECT_FALSE(kdb_read_ip_xact(path, d, &error)) << name;
        EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
        // Cleared so that the next check cannot pass on the message left by the reader.
        error.clear();
        EXPECT_FALSE(kdb_validate_ip_xact(path, kvtest::ipxact_schema_path(), &error)) << name;
        EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
    }
}

// Text that XML cannot carry as it is: escaped, or replaced by U+FFFD; the
// identifier in the schema's name forms. Every document stays valid.
TEST(KdbIpXact, TextsEscapedAndReplacedNamesInNameForm)
{
    struct CASE
    {
        std::string value, read_back;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // Malformed UTF-8 gives one U+FFFD for each byte: ED A0 80, an encoded surrogate, becomes
    // three. A well-formed character that XML forbids gives just one, as EF BF BE does. The
    // carriage return needs a character reference, since a parser turns a raw one into a line
    // feed. The nul case passes its length, 5, because the text would otherwise end at the nul.
    const CASE cases[] = {
        {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
        {std::string("nul\0x", 5), "nul" + fffd + "x"},
        {"bell\x07", "bell" + fffd},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"bad \xFF\xC3", "bad " + fffd + fffd},
        {"overlong \xC0\xAF", "overlong " + fffd + fffd},
        {"surrogate \xED\xA0\x80", "surrogate " + fffd + fffd + fffd},
        {"nonchar \xEF\xBF\xBE", "nonchar " + fffd},
        {"]]> <![CDATA[", "]]> <![CDATA["},
    };
    kvtest::TEMP_DIR tmp;
    int n = 0;
    for (const CASE &c : cases)
    {
        KDB_IP_XACT_COMPONENT component(KDB_VLNV("user", "rev", "blk", "1.0"));
        // The same text serves as name and value, so both places are held to the same rule.
        component.add_parameter(new KDB_IP_XACT_PARAMETER(c.value, c.value));
        const KDB_IP_XACT_DESCRIPTION back = write_and_read(component, tmp, std::to_string(n++) + ".xml");
        ASSERT_EQ(back.parameters.size(), 1u);
        EXPECT_EQ(back.parameters.begin()->first, c.read_back);
        EXPECT_EQ(back.parameters.begin()->second, c.read_back);
    }

    KDB_IP_XACT_COMPONENT odd(KDB_VLNV("2 vendors", "", "n/a b", "v 1\xC3\xA9"));
    const KDB_IP_XACT_DESCRIPTION back = write_and_read(odd, tmp, "odd.xml");
    // A leading digit gets an underscore in front, and an empty library becomes a single
    // underscore. Spaces, the slash and the accented letter are each replaced by one; that letter
    // is two bytes but still gives one underscore, so v_1_ has four characters.
    EXPECT_EQ(back.vlnv, KDB_VLNV("_2_vendors", "_", "n_a_b", "v_1_"));
}

TEST(KdbIpXact, ReaderRefusesWhatIsNoComponent)
{
    // Filled before the reads, so the loop can check that a refused document leaves the caller's
    // description as it was.
    KDB_IP_XACT_DESCRIPTION kept;
    kept.vlnv.name = "kept";
    const std::string ns = "xmlns:ipxact=\"http://www.accellera.org/XMLSchema/IPXACT/1685-2022\"";
    // In order: no text at all, an element that is never closed, the right element names without
    // the namespace, and a component that lacks its version.
    const std::string bad[] = {
        "",
        "<ipxact:component " + ns + "><ipxact:vendor>v</ipxact:vendor>",
        "<component><vendor>v</vendor><library>l</library><name>n</name><version>1</version></component>",
        "<ipxact:component " + ns + "><ipxact:vendor>v</ipxact:vendor><ipxact:library>l</ipxact:library>"
                                    "<ipxact:name>n</ipxact:name></ipxact:component>",
    };
    for (const std::string &text : bad)
    {
        std::string error;
        EXPECT_FALSE(kdb_read_ip_xact_text(text, kept, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(kept.vlnv.name, "kept");
    }
    std::string error;
    EXPECT_FALSE(kdb_read_ip_xact("/no/such/file.xml", kept, &error));

    // An external entity is never loaded.
    kvtest::TEMP_DIR tmp;
    kvtest::write_file(tmp.path() / "secret.txt", "secret");
    const std::string with_entity = "<!DOCTYPE x [<!ENTITY e SYSTEM \"file://" + tmp.str() +
                                    "/secret.txt\">]><ipxact:component " + ns +
                                    "><ipxact:vendor>&e;</ipxact:vendor><ipxact:library>l</ipxact:library>"
                                    "<ipxact:name>n</ipxact:name><ipxact:version>1</ipxact:version></ipxact:component>";
    // Refusing the document is accepted as well. Only a successful read is checked further, and
    // its vendor must not hold the text of the entity's file.
    if (kdb_read_ip_xact_text(with_entity, kept, &error))
    {
        EXPECT_EQ(kept.vlnv.vendor.find("secret"), std::string::npos);
    }
}

TEST(KdbIpXact, ValidationReportsWhatTheSchemaRefuses)
{
    kvtest::TEMP_DIR tmp;
    const std::string path = tmp.str() + "/bad.xml";
    kvtest::write_file(path, "<?xml version=\"1.0\"?>\n<ipxact:component "
                             "xmlns:ipxact=\"http://www.accellera.org/XMLSchema/IPXACT/1685-2022\">"
                             "<ipxact:vendor>v</ipxact:vendor><ipxact:parameters/></ipxact:component>\n");
    std::string errors;
    EXPECT_FALSE(kdb_validate_ip_xact(path, kvtest::ipxact_schema_path(), &errors));
    EXPECT_NE(errors.find("2:"), std::string::npos) << errors;
    // A schema that cannot be found makes validation fail instead of being skipped.
    EXPECT_FALSE(kdb_validate_ip_xact(path, tmp.str() + "/missing.xsd", &errors));
}
} // namespace
