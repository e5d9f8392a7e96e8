// The metadata writer's user metadata: the user's configuration file, its
// (source, destination) pairs and the copies into the "_user" folder.
#include <filesystem>
#include <sstream>

#include <boost/tokenizer.hpp>

#include "khd_metadata_writer_internal.h"
#include "khd_metadata_writer_sys.h"
#include "khd_msg.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"

namespace
{
namespace fs = std::filesystem;

// Token separators and quotes of a configuration line; no escapes.
constexpr const char *SEPARATORS = " \f\n\r\t\v";
// Either character opens or closes a quoted stretch, inside which blanks do not split, so "my
// notes.txt" in quotes stays one token.
constexpr const char *QUOTES = "'\"";

// Cuts separators off both ends and keeps those in the middle. For "  a b " first is 2 and the
// last kept index is 4, so three characters remain: "a b".
std::string trimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(SEPARATORS);
    // Text of separators alone has to leave here, because substr throws when its start is npos.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(SEPARATORS) - first + 1);
}

// The destination folder below the user folder, when no name on the way to
// it is a link (a link copied in by an earlier pair could lead anywhere).
bool stays_inside(const FIO_PATH &user_folder, const FIO_PATH &destination)
{
    // With an error code passed in, symlink_status reports a missing name through its result and
    // does not throw.
    std::error_code ec;
    fs::path at = user_folder.std_path();
    for (const fs::path &name : destination.std_path())
    {
        // A trailing slash shows up as an empty last name and "." stays in the same folder, so
        // neither adds a step: "docs/./a/" tests docs and then docs/a.
        if (name.empty() || name == ".")
            continue;
        at /= name;
        // The name itself is examined and not what it points to, so a link is noticed even when
        // its target is missing.
        const fs::file_status st = fs::symlink_status(at, ec);
        if (fs::is_symlink(st))
            return false;
        // Nothing can lie below a name that does not exist, so the remaining names need no test.
        if (!fs::exists(st))
            return true;
    }
    return true;
}
} // namespace

// Gives the pairs in the order of their lines. A line with one token gets the default destination,
// and a line with three or more is reported and left out while reading goes on, so one bad line
// does not cost the others.
KHD_METADATA_WRITER::USER_METADATA_PAIRS khd_read_user_metadata_configuration(std::istream &in, MSG_POST &post)
{
    KHD_METADATA_WRITER::USER_METADATA_PAIRS pairs;
    const boost::escaped_list_separator<char> separator(std::string(), SEPARATORS, QUOTES);
    std::string line;
    // Blank and comment lines are counted too, so the number in a message is the line's number in
    // the file.
    for (int number = 1; std::getline(in, line); ++number)
    {
        // A comment runs from the first "#", quoted or not.
        const std::string text = trimmed(line.substr(0, line.find('#')));
        // Blank lines and lines that hold only a comment end here without a message.
        if (text.empty())
            continue;
        std::vector<std::string> tokens;
        for (const std::string &token : boost::tokenizer<boost::escaped_list_separator<char>>(text, separator))
        {
            // Each separator ends a token, so "a  b" with two blanks yields "a", an empty token
            // and "b". Dropping the empty one leaves the intended pair.
            if (!token.empty())
                tokens.push_back(token);
        }
        // The text is not empty at this point, but a line holding just a pair of quotes still
        // gives no usable token.
        if (tokens.empty())
        {
            khd_print_debug(MSG_D_LEVEL_2, "Failed to tokenize User Metadata: could not find any tokens in line %d.",
                            number);
        }
        else if (tokens.size() == 1)
        {
            pairs.emplace_back(tokens[0], KHD_METADATA_STATE::DEFAULT_USER_METADATA_DESTINATION);
        }
        else if (tokens.size() == 2)
        {
            pairs.emplace_back(tokens[0], tokens[1]);
        }
        else
        {
            // Names the third token, the first that does not fit a pair: for "a.txt docs/...
            // extra" that is "extra". No pair is added for the line, not even from its first two
            // tokens.
            post.add_msg(new_WKHD_UNEXPECTED_PATH_TOKEN(number, tokens[2]));
            khd_print_debug(MSG_D_LEVEL_2, "Failed to tokenize User Metadata: unexpected token \"%s\" in line %d.",
                            tokens[2].c_str(), number);
        }
    }
    return pairs;
}

// Runs check, tokenize and copy in that order and stops at the first that fails. Having no
// configuration file counts as success, since user metadata is optional.
bool KHD_METADATA_WRITER::export_user_metadata(MSG_POST &post, const FIO_PATH &folder)
{
    if (!m_state.get_user_metadata_path())
    {
        khd_print_debug(MSG_D_LEVEL_2, "No User Metadata configuration file was specified.");
        return true;
    }
    if (!check_user_metadata(post))
    {
        khd_print_debug(MSG_D_LEVEL_2,
                        "Failed to export User Metadata: could not verify existence of User Metadata configuration "
                        "file.");
        return false;
    }
    // An empty optional means that the file could not be read. An empty list of pairs is a valid
    // result and passes through the copy step as success.
    const std::optional<USER_METADATA_PAIRS> pairs = tokenize_user_metadata(post);
    if (!pairs)
    {
        khd_print_debug(MSG_D_LEVEL_2,
                        "Failed to export User Metadata: could not tokenize User Metadata configuration file.");
        return false;
    }
    if (!source_user_metadata(post, *pairs, folder))
    {
        khd_print_debug(MSG_D_LEVEL_2, "Failed to export User Metadata: could not source User Metadata contents.");
        return false;
    }
    return true;
}

// A missing path and a path to something other than a regular file post the same message; the
// debug lines tell the two apart.
bool KHD_METADATA_WRITER::check_user_metadata(MSG_POST &post)
{
    const std::optional<FIO_PATH> &path = m_state.get_user_metadata_path();
    if (!path)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Failed to verify User Metadata configuration file: no path was specified.");
        return false;
    }
    // The absolute form serves the messages alone; the tests below use the path as it was given.
    FIO_PATH full = *path;
    full.become_absolute();
    if (!FIO_FILE_SYSTEM::exists(*path))
    {
        post.add_msg(new_WKHD_USER_METADATA_CONFIGURATION_FILE_NOT_FOUND(full.fullpath()));
        khd_print_debug(MSG_D_LEVEL_2, "Failed to verify User Metadata configuration file: no file exists at \"%s\".",
                        full.fullpath().c_str());
        return false;
    }
    // A directory passes the existence test above and is turned away here.
    if (!FIO_FILE_SYSTEM::is_regular_file(*path))
    {
        post.add_msg(new_WKHD_USER_METADATA_CONFIGURATION_FILE_NOT_FOUND(full.fullpath()));
        khd_print_debug(MSG_D_LEVEL_2,
                        "Failed to verify User Metadata configuration file: the file at \"%s\" is not a regular file.",
                        full.fullpath().c_str());
        return false;
    }
    return true;
}

// Reads the whole file into memory, up to KHD_USER_METADATA_MAX_BYTES, before splitting it into
// lines. Only a failed read gives nullopt; faulty lines are merely absent from the pairs.
std::optional<KHD_METADATA_WRITER::USER_METADATA_PAIRS> KHD_METADATA_WRITER::tokenize_user_metadata(MSG_POST &post)
{
    const std::optional<FIO_PATH> &path = m_state.get_user_metadata_path();
    // export_user_metadata returns early when there is no path, so reaching this without one is a
    // caller's mistake and not a user's.
    if (!path)
        MSG_INTERNAL_ERROR::report("A User Metadata configuration file is required for lexical analysis.", "KHD",
                                   __FILE__, __LINE__);
    std::string text;
    std::string why;
    if (!fio_read_input_file(path->fullpath(), KHD_USER_METADATA_MAX_BYTES, text, &why))
    {
        khd_print_debug(MSG_D_LEVEL_2, "Failed to tokenize User Metadata: could not read the configuration file: %s.",
                        why.c_str());
        return std::nullopt;
    }
    std::istringstream in(text);
    return khd_read_user_metadata_configuration(in, post);
}

// The file pattern is tried first, so a token that matched both patterns would count as a file. A
// token that matches neither is posted to the user here, and callers add only debug lines.
std::optional<KHD_METADATA_STATE::FILE_TYPE> KHD_METADATA_WRITER::parse_user_metadata_type(MSG_POST &post,
                                                                                           const std::string &token)
{
    if (KHD_METADATA_STATE::matches_user_metadata_file(token))
        return KHD_METADATA_STATE::FILE;
    if (KHD_METADATA_STATE::matches_user_metadata_directory(token))
        return KHD_METADATA_STATE::DIRECTORY;
    post.add_msg(new_WKHD_UNKNOWN_PATH_SUFFIX(token));
    khd_print_debug(MSG_D_LEVEL_2, "Failed to parse User Metadata type: path \"%s\" does not represent a file or directory.",
                    token.c_str());
    return std::nullopt;
}

// Turns a token into a path, testing for illegal sequences before the type is looked at. A file
// token is used whole, while a directory token loses its last three characters: "docs/..." has
// eight, so the first five remain, "docs/".
std::optional<FIO_PATH> KHD_METADATA_WRITER::parse_user_metadata_path(MSG_POST &post, const std::string &token)
{
    if (KHD_METADATA_STATE::matches_user_metadata_path_illegal(token))
    {
        post.add_msg(new_WKHD_ILLEGAL_PATH_SEQUENCE(token));
        khd_print_debug(MSG_D_LEVEL_2,
                        "Failed to parse User Metadata path: path \"%s\" contains an illegal path sequence.",
                        token.c_str());
        return std::nullopt;
    }
    const std::optional<KHD_METADATA_STATE::FILE_TYPE> type = parse_user_metadata_type(post, token);
    if (!type)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Failed to parse User Metadata path: could not determine file type of path \"%s\".",
                        token.c_str());
        return std::nullopt;
    }
    switch (*type)
    {
    case KHD_METADATA_STATE::FILE:
        return FIO_PATH(token);
    case KHD_METADATA_STATE::DIRECTORY:
        // The size is unsigned: for a shorter token the subtraction below would wrap to a huge
        // length and substr would return the token uncut.
        if (token.size() < 3)
            MSG_INTERNAL_ERROR::report_varg(
                "KHD", __FILE__, __LINE__,
                "Failed to parse User Metadata path: directory \"%s\" does not have a \"...\" suffix.", token.c_str());
        return FIO_PATH(token.substr(0, token.size() - 3));
    }
    // Reached only by a type that is neither of the two cases above.
    MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__,
                                    "Failed to parse User Metadata path: could not parse file type of path \"%s\".",
                                    token.c_str());
}

// Handles each pair on its own: a pair that fails is skipped and the next one is tried. The result
// is true when at least one pair was copied, so partial success counts as success. The export
// folder must exist before the call.
bool KHD_METADATA_WRITER::source_user_metadata(MSG_POST &post, const USER_METADATA_PAIRS &pairs,
                                               const FIO_PATH &folder)
{
    if (!FIO_FILE_SYSTEM::exists(folder))
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__,
                                        "Failed to source User Metadata: export directory \"%s\" does not exist.",
                                        folder.fullpath().c_str());
    // Without this an empty list would come out as false, because nothing would have been copied.
    if (pairs.empty())
        return true;
    // This helper and the next write debug lines only; the parse methods have already posted the
    // user's message for the token.
    auto no_suffix = [](const std::string &token) {
        khd_print_debug(MSG_D_LEVEL_2, "Failed to source User Metadata: token \"%s\" does not match a file or directory suffix.",
                        token.c_str());
    };
    auto no_path = [](const std::string &token) {
        khd_print_debug(MSG_D_LEVEL_2, "Failed to source User Metadata: token \"%s\" does not represent a valid FIO path.",
                        token.c_str());
    };
    bool copied_any = false;
    for (const auto &[source, destination] : pairs)
    {
        // The type is kept beside the path because it later chooses between copying a file and
        // copying a directory. Stopping here on an unknown type also keeps
        // parse_user_metadata_path from posting the same message again.
        const std::optional<KHD_METADATA_STATE::FILE_TYPE> source_type = parse_user_metadata_type(post, source);
        if (!source_type)
        {
            no_suffix(source);
            continue;
        }
        const std::optional<FIO_PATH> source_path = parse_user_metadata_path(post, source);
        if (!source_path)
        {
            no_path(source);
            continue;
        }
        const std::optional<KHD_METADATA_STATE::FILE_TYPE> destination_type =
            parse_user_metadata_type(post, destination);
        if (!destination_type)
        {
            no_suffix(destination);
            continue;
        }
        // A destination names the folder to copy into, and the copy takes its name from the
        // source, so a file token has no meaning here.
        if (*destination_type == KHD_METADATA_STATE::FILE)
        {
            post.add_msg(new_WKHD_DESTINATION_PATH_NOT_DIRECTORY(destination));
            khd_print_debug(MSG_D_LEVEL_2, "Failed to source User Metadata: token \"%s\" does not match a directory suffix.",
                            destination.c_str());
            continue;
        }
        const std::optional<FIO_PATH> destination_path = parse_user_metadata_path(post, destination);
        if (!destination_path)
        {
            no_path(destination);
            continue;
        }
        // The destination is joined to the export folder below, which makes sense only for a
        // relative path.
        if (destination_path->is_absolute())
        {
            post.add_msg(new_WKHD_DESTINATION_PATH_NOT_RELATIVE(destination));
            khd_print_debug(MSG_D_LEVEL_2, "Failed to source User Metadata: token \"%s\" does not represent a relative path.",
                            destination.c_str());
            continue;
        }
        // For source "/data/notes.txt" and destination "docs/..." the folder is docs below the
        // export folder and the target is notes.txt inside it.
        const FIO_PATH destination_folder = folder / destination_path->fullpath();
        const FIO_PATH target = destination_folder / source_path->filename();
        bool copied = false;
        // This test comes before anything is created or copied. When it finds a link, copied stays
        // false and the pair is reported as a copy failure below.
        if (stays_inside(folder, *destination_path))
        {
            if (!FIO_FILE_SYSTEM::exists(destination_folder) && !FIO_FILE_SYSTEM::create(destination_folder))
            {
                FIO_PATH full = destination_folder;
                full.become_absolute();
                khd_print_debug(MSG_D_LEVEL_2,
                                "Failed to source User Metadata: could not create destination directory at \"%s\".",
                                full.fullpath().c_str());
                continue;
            }
            switch (*source_type)
            {
            case KHD_METADATA_STATE::FILE:
                copied = FIO_FILE_SYSTEM::copy(*source_path, target, true, false);
                break;
            case KHD_METADATA_STATE::DIRECTORY:
                copied = FIO_FILE_SYSTEM::copy_dir(*source_path, target, true, false);
                break;
            default:
                MSG_INTERNAL_ERROR::report("Failed to copy User Metadata: unknown file type encountered.", "KHD",
                                           __FILE__, __LINE__);
            }
        }
        if (copied)
        {
            copied_any = true;
            continue;
        }
        // The posted message shows the tokens as the user wrote them, and the debug line adds the
        // absolute target.
        FIO_PATH full = target;
        full.become_absolute();
        post.add_msg(new_WKHD_USER_METADATA_COPY_FAILURE(source, destination));
        khd_print_debug(MSG_D_LEVEL_2, "Failed to source User Metadata: could not copy \"%s\" to \"%s\".",
                        source.c_str(), full.fullpath().c_str());
    }
    return copied_any;
}
