// The journal of a step that moves stored states aside, and the putting back
// or completing of a step that a kill ended.
#include "modelstore/kdb_state_moves.h"

#include <filesystem>
#include <sstream>
#include <system_error>

#include "modelstore/kdb_read_only.h"
#include "modelstore/kdb_save_hooks.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"

namespace fs = std::filesystem;

namespace
{
constexpr const char *k_journal_header = "kdb state moves 1";
constexpr const char *k_stands = "stands";
// A journal names a few states per block of an import's tree.
constexpr uint64_t k_journal_max_bytes = 16u << 20;


// A path the journal may hold: relative, each part a plain name, so that
// what a later run reads back leads nowhere but below the database folder.
bool is_plain_relative(const std::string &path)
{
    if (path.empty() || path.find_first_of("\t\n") != std::string::npos)
        return false;
    const fs::path p(path);
    if (p.is_absolute() || p.lexically_normal() != p)
        return false;
    for (const fs::path &part : p)
    {
        if (part.empty() || part == "." || part == "..")
            return false;
    }
    return true;
}

std::vector<std::string> split_tabs(const std::string &line)
{
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', from))
    {
        fields.push_back(line.substr(from, tab - from));
        from = tab + 1;
    }
    fields.push_back(line.substr(from));
    return fields;
}

// False for anything but a whole journal of this form.
bool read_journal(const std::string &work_folder, KDB_MOVES_JOURNAL &journal)
{
    FIO_INPUT_FILE file;
    std::string text;
    if (!kdb_has_state_moves_journal(work_folder) ||
        !file.open((fs::path(work_folder) / KDB_STATE_MOVES_JOURNAL).string(), k_journal_max_bytes) ||
        !file.read_all(text))
        return false;
    return kdb_parse_state_moves_journal(text, journal);
}

bool exists_here(const fs::path &path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool is_real_folder(const fs::path &path)
{
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

// Every folder from the database folder down to the relative path is a
// real folder (no link), as far as they exist: nothing is moved or removed
// through a link.
bool no_link_down_to(const fs::path &root, const fs::path &relative)
{
    fs::path at = root;
    for (const fs::path &part : relative)
    {
        at /= part;
        if (!exists_here(at))
            return true;
        if (!is_real_folder(at))
            return false;
    }
    return true;
}

// Where moved state n (from 1) is kept.
fs::path aside_path(const fs::path &work, size_t n)
{
    return work / std::to_string(n);
}

// What stopped a putting back: the kind of step, the path, where it was to
// go, and why.
struct FAILURE
{
    KDB_STATE_MOVES::STEP step = KDB_STATE_MOVES::STEP::WRITE;
    std::string path;
    std::string to;
    std::string reason;
};

// Puts state n back where it came from, marked again where it was marked.
bool put_state_back(const fs::path &root, const fs::path &work, const KDB_MOVES_JOURNAL &journal, size_t n,
                    FAILURE &failure)
{
    const KDB_MOVES_JOURNAL::MOVE &move = journal.moves[n - 1];
    const fs::path origin = root / move.folder;
    const fs::path aside = aside_path(work, n);
    std::error_code ec;
    if (exists_here(aside))
    {
        // Only where nothing has taken its place, and never through a link.
        if (exists_here(origin))
            ec = std::make_error_code(std::errc::file_exists);
        else if (!no_link_down_to(root, fs::path(move.folder).parent_path()))
            ec = std::make_error_code(std::errc::not_a_directory);
        else
        {
            kdb_count_move_step();
            fs::rename(aside, origin, ec);
            if (!ec && fio_sync_folder(origin.parent_path().string()) != 0)
                ec = std::make_error_code(std::errc::io_error);
        }
        if (ec)
        {
            failure = {KDB_STATE_MOVES::STEP::MOVE, aside.string(), origin.string(), ec.message()};
            return false;
        }
    }
    const fs::path mark = origin / KDB_READ_ONLY_MARK_FILE;
    if (!move.marked || !is_real_folder(origin) || exists_here(mark))
        return true;
    // As the valid notice marks a state: an empty file, a link at its name
    // replaced.
    kdb_count_move_step();
    FIO_WRITE_FAILURE why;
    if (fio_write_file_replacing(FIO_PATH(mark), std::string_view(), &why, FIO_LINK_AT_TARGET::REPLACE))
        return true;
    failure = {KDB_STATE_MOVES::STEP::WRITE, mark.string(), std::string(), why.reason};
    return false;
}

// Removes a copy and the folders its save made, from the snapshot's up to
// the first one made, while they are empty.
bool remove_copy(const fs::path &root, const KDB_MOVES_JOURNAL::COPY &copy, FAILURE &failure)
{
    const fs::path folder = root / copy.folder;
    std::error_code ec;
    if (!no_link_down_to(root, fs::path(copy.folder).parent_path()))
        ec = std::make_error_code(std::errc::not_a_directory);
    else if (exists_here(folder))
    {
        kdb_count_move_step();
        fs::remove_all(folder, ec);
    }
    if (ec)
    {
        failure = {KDB_STATE_MOVES::STEP::REMOVE, folder.string(), std::string(), ec.message()};
        return false;
    }
    if (copy.made.empty())
        return true;
    std::vector<fs::path> made{root / copy.made};
    for (const fs::path &part : fs::path(copy.folder).parent_path().lexically_relative(copy.made))
    {
        if (part != ".")
            made.push_back(made.back() / part);
    }
    for (auto at = made.rbegin(); at != made.rend(); ++at)
    {
        if (!exists_here(*at))
            continue;
        if (!is_real_folder(*at) || !fs::is_empty(*at, ec) || ec)
            break;
        kdb_count_move_step();
        if (!fs::remove(*at, ec) || ec)
            break;
    }
    return true;
}

// Puts every moved state back, the last moved first, then removes the
// copies, the last made first. A copy goes only once every state is back.
bool put_back(const fs::path &root, const fs::path &work, const KDB_MOVES_JOURNAL &journal, FAILURE &failure)
{
    bool all_back = true;
    for (size_t n = journal.moves.size(); n > 0; --n)
        all_back = put_state_back(root, work, journal, n, failure) && all_back;
    for (auto copy = journal.copies.rbegin(); all_back && copy != journal.copies.rend(); ++copy)
        all_back = remove_copy(root, *copy, failure);
    return all_back;
}

// Completes a step that stands: the snapshot folders its moves left empty
// go, as a compile drops a stale snapshot.
void complete(const fs::path &root, const KDB_MOVES_JOURNAL &journal)
{
    for (const KDB_MOVES_JOURNAL::MOVE &move : journal.moves)
    {
        const fs::path snapshot = (root / move.folder).parent_path();
        std::error_code ec;
        if (is_real_folder(snapshot) && fs::is_empty(snapshot, ec) && !ec)
        {
            kdb_count_move_step();
            fs::remove(snapshot, ec);
        }
    }
}

// The work folder goes last: once it is gone nothing tells a later run what
// was moved.
bool remove_work_folder(const fs::path &work, FAILURE &failure)
{
    kdb_count_move_step();
    std::error_code ec;
    fs::remove_all(work, ec);
    if (!ec)
        return true;
    failure = {KDB_STATE_MOVES::STEP::REMOVE, work.string(), std::string(), ec.message()};
    return false;
}

// The folder relative to the database folder; empty when it is not a plain
// path below it.
std::string below(const std::string &root, const std::string &folder)
{
    const std::string relative = fs::path(folder).lexically_relative(root).string();
    return is_plain_relative(relative) ? relative : std::string();
}
} // namespace

std::string kdb_state_moves_journal_text(const KDB_MOVES_JOURNAL &journal)
{
    std::string text = std::string(k_journal_header) + "\n";
    for (const KDB_MOVES_JOURNAL::COPY &copy : journal.copies)
        text += "copy\t" + copy.folder + "\t" + copy.made + "\n";
    for (const KDB_MOVES_JOURNAL::MOVE &move : journal.moves)
        text += std::string("move\t") + (move.marked ? "1" : "0") + "\t" + move.folder + "\n";
    if (journal.stands)
        text += std::string(k_stands) + "\n";
    return text;
}

bool kdb_parse_state_moves_journal(const std::string &text, KDB_MOVES_JOURNAL &journal)
{
    journal = {};
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != k_journal_header)
        return false;
    while (std::getline(in, line))
    {
        const std::vector<std::string> fields = split_tabs(line);
        if (journal.stands)
            return false;
        if (line == k_stands)
            journal.stands = true;
        else if (fields.size() == 3 && fields[0] == "copy" && is_plain_relative(fields[1]) &&
                 (fields[2].empty() || is_plain_relative(fields[2])))
            journal.copies.push_back({fields[1], fields[2]});
        else if (fields.size() == 3 && fields[0] == "move" && (fields[1] == "0" || fields[1] == "1") &&
                 is_plain_relative(fields[2]))
            journal.moves.push_back({fields[2], fields[1] == "1"});
        else
            return false;
    }
    return true;
}

KDB_STATE_MOVES::KDB_STATE_MOVES(const std::string &database_folder, const std::string &work_folder)
    : m_root(database_folder), m_work(work_folder)
{
}

KDB_STATE_MOVES::~KDB_STATE_MOVES()
{
    if (!m_done)
        roll_back();
}

bool KDB_STATE_MOVES::refuse(STEP step, const std::string &path, const std::string &to, const std::string &reason)
{
    m_failed_step = step;
    m_failed_path = path;
    m_failed_to = to;
    m_reason = reason;
    return false;
}

bool KDB_STATE_MOVES::write_journal()
{
    kdb_count_move_step();
    FIO_WRITE_FAILURE why;
    const std::string file = (fs::path(m_work) / KDB_STATE_MOVES_JOURNAL).string();
    if (fio_write_file_replacing(FIO_PATH(file), kdb_state_moves_journal_text(m_journal), &why, FIO_LINK_AT_TARGET::REPLACE))
        return true;
    return refuse(STEP::WRITE, file, std::string(), why.reason);
}

bool KDB_STATE_MOVES::refuse_path(const std::string &path)
{
    return refuse(STEP::WRITE, path, std::string(), std::make_error_code(std::errc::invalid_argument).message());
}

bool KDB_STATE_MOVES::note_copy(const std::string &state_folder, const std::string &made)
{
    const std::string folder = below(m_root, state_folder);
    const std::string first_made = made.empty() ? std::string() : below(m_root, made);
    if (folder.empty())
        return refuse_path(state_folder);
    if (!made.empty() && first_made.empty())
        return refuse_path(made);
    m_journal.copies.push_back({folder, first_made});
    return write_journal();
}

bool KDB_STATE_MOVES::note_move(const std::string &state_folder, bool marked)
{
    const std::string folder = below(m_root, state_folder);
    if (folder.empty())
        return refuse_path(state_folder);
    m_journal.moves.push_back({folder, marked});
    return write_journal();
}

bool KDB_STATE_MOVES::move_noted()
{
    const fs::path origin = fs::path(m_root) / m_journal.moves.back().folder;
    const fs::path aside = aside_path(m_work, m_journal.moves.size());
    kdb_count_move_step();
    std::error_code ec;
    fs::rename(origin, aside, ec);
    // Both folders synced: the journal must never say that the step stands
    // while a crash could still undo a move it counts on.
    if (!ec && (fio_sync_folder(origin.parent_path().string()) != 0 || fio_sync_folder(m_work) != 0))
        ec = std::make_error_code(std::errc::io_error);
    if (ec)
        return refuse(STEP::MOVE, origin.string(), aside.string(), ec.message());
    return true;
}

bool KDB_STATE_MOVES::commit()
{
    m_journal.stands = true;
    if (!write_journal())
    {
        m_journal.stands = false;
        return false;
    }
    m_done = true;
    complete(fs::path(m_root), m_journal);
    // A work folder that cannot be removed now is the next run's to
    // complete.
    FAILURE failure;
    remove_work_folder(fs::path(m_work), failure);
    return true;
}

bool KDB_STATE_MOVES::roll_back()
{
    m_done = true;
    FAILURE failure;
    if (put_back(fs::path(m_root), fs::path(m_work), m_journal, failure) &&
        remove_work_folder(fs::path(m_work), failure))
        return true;
    return refuse(failure.step, failure.path, failure.to, failure.reason);
}

bool kdb_has_state_moves_journal(const std::string &work_folder)
{
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(fs::path(work_folder) / KDB_STATE_MOVES_JOURNAL, ec));
}

bool kdb_finish_state_moves(const std::string &database_folder, const std::string &work_folder)
{
    KDB_MOVES_JOURNAL journal;
    if (!read_journal(work_folder, journal))
        return false;
    const fs::path root(database_folder);
    FAILURE failure;
    if (journal.stands)
        complete(root, journal);
    else if (!put_back(root, fs::path(work_folder), journal, failure))
        return false;
    return remove_work_folder(fs::path(work_folder), failure);
}
