// The outside files the assembler's settings read: includes of the
// assignments file, tokens files, key files and the settings files of other
// revisions are taken only as regular files within their bounds; the
// assignments file's depth, schema reads and file identity; the names of
// debug texts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "asm_option2_fixture.h"
#include "asm_options.h"
#include "asm_options_fixture.h"
#include "bitgroups/bitgroups.h"
#include "kvtest.h"
#include "partcatalog/dev_device.h"
#include "settingsbook/settingsbook_revision_files.h"

namespace fs = std::filesystem;
using asm_test::ASSIGNMENTS_DIR;

namespace
{
// Searching resumes after the inserted text, so a replacement that itself contains the searched
// string is not replaced again and the loop ends. The searched string must not be empty: an empty
// one matches at each position, and the loop would keep inserting without moving forward.
std::string replace_all(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Each line gets its own line feed, the last one too, so an expected text has "\n" between the
// final posted line and whatever follows it. With no lines the result is empty, which is why a
// clean load gives just "initialised".
std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

std::string document(const std::string &body)
{
    return "<assembler_assignments>" + body + "</assembler_assignments>";
}

// What a load shows: the internal error, or the posted lines and whether it
// ended initialised.
std::string load_outcome(const std::string &top)
{
    ASM_OPTIONS options;
    // The trap is in place before the load starts, so that an internal error reaches the catch
    // below as an exception whose text can be compared.
    MSG_INTERNAL_ERROR_TRAP trap;
    try
    {
        options.load(FIO_PATH(top), "proj", "", "");
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
    {
        // Lines posted before the internal error are left out here, so the expected text of such a
        // row is the error alone, with neither posted lines nor an initialised state.
        return "internal error: " + e.expression;
    }
    // The messages are those recorded so far, not just those of this load. A caller that loads
    // several times has to see to it that earlier ones are cleared, or they show up in the later
    // outcome.
    return joined(kvtest::posted_lines()) + (options.is_initialized() ? "initialised" : "not initialised");
}

// Wraps the path in a small top file and loads that, so the include goes through the normal load.
// The path lands in a single-quoted attribute unescaped, so it must not hold a quote, an ampersand
// or a less-than sign.
std::string include_outcome(const std::string &path)
{
    ASSIGNMENTS_DIR dir;
    dir.write("t.asm", document("<include path='" + path + "'/><asm_assignments/>"));
    return load_outcome(dir.file("t.asm"));
}

// Calls the token reader directly, without an assignments file around it. The prefix is added
// whatever happens, so this helper suits inputs that are expected to end in an internal error.
std::string tokens_outcome(const std::string &path)
{
    ASM_TOKEN_MAP tokens;
    ASM_TOKEN_ARRAY_MAP arrays;
    return "internal error: " +
           kvtest::internal_error_of([&] { ASM_OPTIONS::read_token_file(path, tokens, arrays); }).expression;
}

// The posted lines and the key's size in the record.
std::string key_outcome(const std::string &path)
{
    OPTION2_FIXTURE f("Pellish");
    f.set({{1399, path}});
    // The build's result is kept as a number in the outcome: a refused key reads "built 0, key 0",
    // which shows both that the build failed and that no part of the file reached the record.
    const bool built = f.build();
    return joined(kvtest::posted_lines()) + "built " + std::to_string(built) + ", key " +
           std::to_string(f.options.device().design_kky().size());
}

// A file of that size whose blocks were never written: its size costs no disk.
void sparse_file(const fs::path &path, uintmax_t size)
{
    // The file has to exist before it can be resized. The bytes gained by growing it read as
    // zeros, so the content holds no line feed; the token row for an overlong line relies on that.
    kvtest::write_file(path, "");
    fs::resize_file(path, size);
}
} // namespace

// Each row makes one kind of input, hands its path to one of the three readers and compares the
// whole outcome. The size rows sit one byte above the bound, as in 16385 against 16384 for keys,
// so a bound that is off by one shows. The token reader also has a row at exactly 64 MiB, which
// passes the size check and fails on line length instead.
TEST(AsmInputFiles, OnlyRegularFilesWithinTheirBoundAreRead)
{
    enum INPUT
    {
        FIFO,
        FOLDER,
        DEV_ZERO,
        BEYOND_BOUND,
        MISSING,
    };
    struct ROW
    {
        const char *name;
        INPUT input;
        std::function<std::string(const std::string &)> reader;
        // The file beyond the reader's bound.
        uintmax_t beyond;
        // "@" stands for the file's path.
        std::string expected;
    };
    const std::string not_regular = "\"@\" is not a regular file";
    const std::string include_error = "Error (115013): Assembler Options File \"@\", line 0, column 0: ";
    const std::string key_missing =
        "Error (20588): The specified file \"@\" for programming bitstream authentication cannot be located.\n";
    const std::string key_error =
        "Error (115045): The specified file \"@\" for programming bitstream authentication cannot be read: ";
    const std::string key_refused = "\nbuilt 0, key 0";
    const std::string tokens_not_opened = "internal error: Cannot open TOKEN file @ specified in ASM assignment file";
    const std::vector<ROW> rows = {
        {"include FIFO", FIFO, include_outcome, 0, include_error + not_regular + "\nnot initialised"},
        {"include folder", FOLDER, include_outcome, 0, include_error + not_regular + "\nnot initialised"},
        {"include /dev/zero", DEV_ZERO, include_outcome, 0, include_error + not_regular + "\nnot initialised"},
        {"include beyond 64 MiB", BEYOND_BOUND, include_outcome, (uintmax_t{64} << 20) + 1,
         include_error + "\"@\" is larger than 67108864 bytes\nnot initialised"},
        {"include missing", MISSING, include_outcome, 0, "internal error: Can't find Assembler Options XML file @"},
        {"tokens FIFO", FIFO, tokens_outcome, 0, tokens_not_opened},
        {"tokens folder", FOLDER, tokens_outcome, 0, tokens_not_opened},
        {"tokens /dev/zero", DEV_ZERO, tokens_outcome, 0, tokens_not_opened},
        // 64 MiB without a line feed: refused after the first 64 KiB.
        {"tokens line beyond 65535", BEYOND_BOUND, tokens_outcome, uintmax_t{64} << 20,
         "internal error: Line longer than 65535 characters in TOKEN file @"},
        {"tokens beyond 64 MiB", BEYOND_BOUND, tokens_outcome, (uintmax_t{64} << 20) + 1,
         "internal error: TOKEN file @ is larger than 67108864 bytes"},
        {"tokens missing", MISSING, tokens_outcome, 0,
         "internal error: Cannot find token file @ as specified in the ASM Options file"},
        {"key FIFO", FIFO, key_outcome, 0, key_error + "not a regular file" + key_refused},
        {"key folder", FOLDER, key_outcome, 0, key_error + "not a regular file" + key_refused},
        {"key /dev/zero", DEV_ZERO, key_outcome, 0, key_error + "not a regular file" + key_refused},
        {"key beyond 16 KiB", BEYOND_BOUND, key_outcome, 16385, key_error + "larger than 16384 bytes" + key_refused},
        {"key missing", MISSING, key_outcome, 0, key_missing + "built 0, key 0"},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        // The outcomes contain the recorded messages, so those of the previous row have to go
        // first.
        msg_clear_recorded();
        const kvtest::TEMP_DIR dir;
        std::string path = (dir.path() / "input").string();
        switch (row.input)
        {
        case FIFO:
            // Nothing ever opens this FIFO for writing. A reader that simply opened it would block
            // and hang the test instead of failing it, so the kind of file has to be checked
            // without waiting for a writer.
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case FOLDER:
            fs::create_directory(path);
            break;
        case DEV_ZERO:
            // The device exists outside the temporary folder and never reaches an end, so reading
            // until end of file would not return.
            path = "/dev/zero";
            break;
        case BEYOND_BOUND:
            sparse_file(path, row.beyond);
            break;
        case MISSING:
            break;
        }
        // The path is known only after the switch, since one row replaces it, so the placeholders
        // are filled in here.
        EXPECT_EQ(row.reader(path), replace_all(row.expected, "@", path));
    }
}

// The file is regular and its stated size is below the key bound of 16384, so neither of those
// checks stops it. Only comparing the bytes read with the stated size does.
TEST(AsmInputFiles, KeyFileReadShortOfItsStatedSizeIsRefused)
{
    // A file of the kernel's states 4096 bytes and gives a few.
    const std::string path = "/sys/devices/system/cpu/possible";
    // With an error code the size query does not throw. On failure it gives the largest value of
    // its type, which is not 4096 either, so a system without this file skips the test as well.
    std::error_code ec;
    if (fs::file_size(path, ec) != 4096)
        GTEST_SKIP() << path << " does not state 4096 bytes here";
    // The count depends on the machine: a list such as "0-7" with its line feed is 4 bytes, giving
    // "read 4 bytes where its size is 4096".
    const std::string given = std::to_string(kvtest::read_file(path).size());
    EXPECT_EQ(key_outcome(path), "Error (115045): The specified file \"" + path +
                                     "\" for programming bitstream authentication cannot be read: read " + given +
                                     " bytes where its size is 4096\nbuilt 0, key 0");
}

TEST(AsmInputFiles, KeyStorageIsReadFromEachRevisionsOwnSettingsFile)
{
    struct ROW
    {
        const char *revision;
        // Where a file name made by replacing the last extension would have
        // led; empty where it leads nowhere else.
        const char *elsewhere;
    };
    // Replacing the extension of "rev.v2" gives "rev.ksf", and that of "..x" gives "..ksf",
    // because only the part from the last dot is dropped. The names "rev" and "a b" have no dot,
    // so appending and replacing agree.
    const ROW rows[] = {{"rev", ""}, {"rev.v2", "rev.ksf"}, {"..x", "..ksf"}, {"a b", ""}};
    const auto line = [](const std::string &value) {
        return "set_global_assignment -name PROGRAMMING_BITSTREAM_ENCRYPTION_KEY_SELECT -entity top \"" + value +
               "\"\n";
    };
    for (const ROW &row : rows)
    {
        for (const bool same : {true, false})
        {
            SCOPED_TRACE(std::string(row.revision) + (same ? ", same storage" : ", other storage"));
            OPTION2_FIXTURE f("Pellish");
            f.dir.write_ksf_text(line("eFuses"));
            f.dir.add_revision(row.revision);
            f.dir.write_ksf_text(line(same ? "eFuses" : "PUF"), row.revision);
            // The decoy holds the opposite choice, so reading it by mistake turns the result
            // round. With same storage it says PUF and would raise the error; with other storage
            // it says eFuses and would hide it.
            if (*row.elsewhere != 0)
                kvtest::write_file(f.dir.path() / row.elsewhere, line(same ? "PUF" : "eFuses"));
            // The comparison across revisions means something only if both are listed. Without
            // this check the same-storage case would pass even if the second revision were never
            // looked at.
            ASSERT_EQ(acf_get_list_of_revisions_for_project(*ACF_MANAGER::get_acf_manager()),
                      (std::vector<std::string>{"top", row.revision}));
            // The build's own result is ignored, since only the presence of message 22209 is under
            // test.
            f.build();
            EXPECT_EQ(f.find_posted(22209) != nullptr, !same);
        }
    }
}

// The first two rows stand on either side of the bound. The third expects the same position as the
// second, which shows that parsing stops at level 257 and does not run through the other 299743.
TEST(AsmInputFiles, ElementDepthIsBoundedWhereTheBoundIsPassed)
{
    // Five levels open the archgroups' element_name, whose content is free;
    // each further level sits on a line of its own.
    const auto nested = [](int depth) {
        std::string text = "<assembler_assignments><asm_assignments><bit_settings action='override'><archgroups>"
                           "<element_name>\n";
        for (int i = 5; i < depth; ++i)
            text += "<x>\n";
        for (int i = 5; i < depth; ++i)
            text += "</x>";
        return text + "</element_name></archgroups></bit_settings></asm_assignments></assembler_assignments>";
    };
    // These are 2000 elements on one level, half of them self-closed and half with an end tag. A
    // counter that did not go down again for either form would pass 256 and refuse the file.
    std::string siblings;
    for (int i = 0; i < 1000; ++i)
        siblings += "<x/><x></x>";
    struct ROW
    {
        const char *name;
        std::string text;
        std::string expected;
    };
    const std::string refused = "Error (115013): Assembler Options File \"@\", line 253, column 4: elements are "
                                "nested deeper than 256 levels\nnot initialised";
    const ROW rows[] = {
        {"256 levels", nested(256), "initialised"},
        {"257 levels", nested(257), refused},
        {"300000 levels", nested(300000), refused},
        {"many empty siblings",
         document("<asm_assignments><bit_settings><archgroups><element_name>" + siblings +
                  "</element_name></archgroups></bit_settings></asm_assignments>"),
         "initialised"},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSIGNMENTS_DIR dir;
        dir.write("deep.asm", row.text);
        EXPECT_EQ(load_outcome(dir.file("deep.asm")), replace_all(row.expected, "@", dir.file("deep.asm")));
    }
}

TEST(AsmInputFiles, AFileStoppedByItsDepthOrItsErrorsLeavesTheNextIncludeWhole)
{
    // One parser reads every file of a load: what stopped one file (the
    // depth bound, a schema error) must not follow it into the next.
    std::string deep = "<assembler_assignments><asm_assignments><bit_settings action='override'><archgroups>"
                       "<element_name>\n";
    // With the five outer levels this reaches 305, and the tags are never closed. The parser gives
    // up at level 257, so the missing end tags add no message of their own.
    for (int i = 0; i < 300; ++i)
        deep += "<x>\n";
    ASSIGNMENTS_DIR dir;
    dir.write("deep.asm", deep);
    dir.write("bad.asm", document("\n<asm_assignments><unknown_element/></asm_assignments>"));
    dir.write("good.asm", document("<asm_assignments><token_file filename='good'/></asm_assignments>"));
    // Includes wait on a stack: deep.asm is parsed first, good.asm last.
    dir.write("top.asm", document("<include path='good.asm'/><include path='bad.asm'/><include path='deep.asm'/>"
                                  "<asm_assignments/>"));
    ASM_OPTIONS options;
    options.load(FIO_PATH(dir.file("top.asm")), "proj", "", "");
    const std::vector<std::string> posted = kvtest::posted_lines();
    // One message per broken file and none for good.asm. The check has to stop the test on failure
    // because both elements are read next.
    ASSERT_EQ(posted.size(), 2u) << joined(posted);
    EXPECT_EQ(posted[0], "Error (115013): Assembler Options File \"" + dir.file("deep.asm") +
                             "\", line 253, column 4: elements are nested deeper than 256 levels");
    // A search from position 0 backwards matches only at the start, so this tests a prefix. The
    // column and the wording after it belong to the parser and are left open.
    EXPECT_EQ(posted[1].rfind("Error (115013): Assembler Options File \"" + dir.file("bad.asm") + "\", line 2, ", 0),
              0u)
        << posted[1];
    EXPECT_EQ(options.get_num_errors(), 2);
    // The merged tree must hold the section of good.asm although two files failed before it, and
    // nothing from those two.
    ASM_OPTIONS::DOMElementList files;
    ASM_OPTIONS::get_child_elements(files, options.get_dom_element(), "token_file");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ASM_OPTIONS::get_attribute("filename", files[0]), "good");
}

TEST(AsmInputFiles, SchemaIsReadOncePerLoadAndLinkedIncludesMergeOnce)
{
    ASSIGNMENTS_DIR dir;
    // Many includes, each with a section of its own.
    constexpr int k_files = 300;
    std::string includes;
    for (int i = 0; i < k_files; ++i)
    {
        const std::string name = "i" + std::to_string(i) + ".asm";
        dir.write(name, document("<asm_assignments><token_file filename='" + std::to_string(i) + "'/></asm_assignments>"));
        includes += "<include path='" + name + "'/>";
    }
    dir.write("many.asm", document(includes + "<asm_assignments/>"));
    // The counter is shared by all loads of the process, so the test takes its value beforehand
    // and compares the difference.
    const uint64_t reads = ASM_OPTIONS::get_schema_reads();
    {
        ASM_OPTIONS options;
        options.load(FIO_PATH(dir.file("many.asm")), "proj", "", "");
        ASSERT_TRUE(options.is_initialized());
        // The top file counts as parsed too, hence 301 for 300 includes.
        EXPECT_EQ(options.get_parsed_files().size(), static_cast<size_t>(k_files + 1));
        ASM_OPTIONS::DOMElementList files;
        ASM_OPTIONS::get_child_elements(files, options.get_dom_element(), "token_file");
        EXPECT_EQ(files.size(), static_cast<size_t>(k_files));
    }
    // One read serves all 301 files. A schema read per file would give 301 here.
    EXPECT_EQ(ASM_OPTIONS::get_schema_reads() - reads, 1u);

    // One file under three names: itself, a symbolic and a hard link.
    dir.write("a.asm", document("<asm_assignments><token_file filename='a'/></asm_assignments>"));
    fs::create_symlink(dir.path() / "a.asm", dir.path() / "soft.asm");
    // Resolving links turns soft.asm into a.asm, but a hard link is a full name of its own that no
    // path comparison can match. Only the identity of the file itself shows that the two are one.
    fs::create_hard_link(dir.path() / "a.asm", dir.path() / "hard.asm");
    dir.write("linked.asm",
              document("<include path='soft.asm'/><include path='hard.asm'/><include path='a.asm'/><asm_assignments/>"));
    ASM_OPTIONS options;
    options.load(FIO_PATH(dir.file("linked.asm")), "proj", "", "");
    ASSERT_TRUE(options.is_initialized());
    ASM_OPTIONS::DOMElementList files;
    ASM_OPTIONS::get_child_elements(files, options.get_dom_element(), "token_file");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ASM_OPTIONS::get_attribute("filename", files[0]), "a");
    // The first name reached is the one parsed (includes go last first).
    EXPECT_EQ(options.get_parsed_files(),
              (std::vector<FIO_PATH>{FIO_PATH(dir.file("linked.asm")), FIO_PATH(dir.file("a.asm"))}));
}

TEST(AsmInputFiles, ParserWarningIsPostedAndFailsTheLoad)
{
    ASSIGNMENTS_DIR dir;
    // Attributes declared for an element the document type never declares:
    // a warning of the parser, not an error.
    dir.write("warn.asm", "<!DOCTYPE assembler_assignments [\n"
                          "<!ATTLIST asm_assignments cmp CDATA #IMPLIED>\n"
                          "]>\n" +
                              document("<asm_assignments/>"));
    EXPECT_EQ(load_outcome(dir.file("warn.asm")),
              "Error (115013): Assembler Options File \"" + dir.file("warn.asm") +
                  "\", line 3, column 3: element 'asm_assignments' is referenced in an ATTLIST but was never "
                  "declared\nnot initialised");
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "ASM_OPTIONS failed to initialize... errors found in XML file"));
}

namespace
{
// The project folder as the current folder, below a folder of the test's
// own, so that a name climbing out lands there.
class PROJECT_FOLDER
{
public:
    // The path is built from the outer folder, so that member must be declared, and thereby
    // initialised, first. Resolving links in it keeps the expected paths equal to those seen from
    // inside the current folder.
    PROJECT_FOLDER() : m_path(fs::canonical(m_outer.path()) / "project")
    {
        // Both folders must really exist: a name such as "a/../../x.txt" leads outside only if "a"
        // can be entered. Otherwise opening it would fail for the wrong reason.
        fs::create_directories(m_path / "sub");
        fs::create_directories(m_path / "a");
        m_in.emplace(m_path);
        msg_clear_recorded();
    }
    // The current folder is one state for the whole process, so two objects must not both hold it.
    PROJECT_FOLDER(const PROJECT_FOLDER &) = delete;
    PROJECT_FOLDER &operator=(const PROJECT_FOLDER &) = delete;

    const fs::path &path() const { return m_path; }
    fs::path outside() const { return m_path.parent_path(); }

private:
    kvtest::TEMP_DIR m_outer;
    fs::path m_path;
    // Filled in the constructor's body because the folder must exist before it can be entered. As
    // the last member it is also destroyed first, before the outer folder goes.
    std::optional<kvtest::IN_FOLDER> m_in;
};

// Applies one override element that forces CRAM bit 1 and writes its debug
// text under the name; answers the internal error's text, or "written".
std::string debug_text_outcome(const PROJECT_FOLDER &folder, const std::string &name)
{
    kvtest::write_file(folder.path() / "bits.asm",
                       document("<asm_assignments><bit_settings action='override'><cram>"
                                "<address_1d addr='1' value='1'/></cram><debug_mode value='true' filename='" +
                                name + "'/></bit_settings></asm_assignments>"));
    ASM_OPTIONS options;
    options.load(FIO_PATH((folder.path() / "bits.asm").string()), "", "SRN110F1517C2", "");
    // A fatal check cannot be used in a function that returns a value, so a failed load is noted
    // and the function carries on.
    EXPECT_TRUE(options.is_initialized());
    std::unique_ptr<DEV_DEVICE> device = DEV_DEVICE::create(DEV_PART_SRN110F1517C2);
    ASMDB_DIE die(DEV_PART_SRN110F1517C2);
    ASM_BITFIELD bitfield(std::make_unique<PGMIO_BITFIELD>(64, 8, 8, 8));
    std::vector<DB_BIT_SETTING> settings;
    MSG_INTERNAL_ERROR_TRAP trap;
    try
    {
        options.apply_bit_settings(settings, &bitfield, device.get(), &die, die.get_dirt(), nullptr);
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
    {
        return e.expression;
    }
    // This says only that no internal error came. Whether the text landed in the right place is
    // for the caller to check.
    return "written";
}
} // namespace

TEST(AsmInputFiles, DebugTextsStayBelowTheProjectFolder)
{
    struct ROW
    {
        // "@" stands for the folder holding the project folder.
        const char *name;
        // Where the text lands, from the project folder; empty when refused.
        const char *written;
    };
    // The row "sub/../y.txt" climbs but stays inside and is accepted, so a name is judged by where
    // it leads and not by whether it contains "..".
    const ROW rows[] = {
        {"@/x.txt", ""},      {"../x.txt", ""},       {"a/../../x.txt", ""},     {"sub/../../x.txt", ""},
        {"x.txt", "x.txt"}, {"sub/x.txt", "sub/x.txt"}, {"sub/../y.txt", "y.txt"},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        const PROJECT_FOLDER folder;
        const std::string name = replace_all(row.name, "@", folder.outside().string());
        const std::string outcome = debug_text_outcome(folder, name);
        if (*row.written == 0)
        {
            EXPECT_EQ(outcome, "Bit settings debug file name \"" + name + "\" names a file outside the project folder");
            // Still finding just the project folder shows that the refusal came before the file
            // was created; not even an empty one is left outside.
            EXPECT_EQ(kvtest::folder_entries(folder.outside()), (std::vector<std::string>{"project"}));
        }
        else
        {
            EXPECT_EQ(outcome, "written");
            // The text has a heading for the section, then address and value of the forced bit,
            // then an empty line.
            EXPECT_EQ(kvtest::read_file(folder.path() / row.written), "$CRAM\n1 : 1\n\n");
        }
    }
}
