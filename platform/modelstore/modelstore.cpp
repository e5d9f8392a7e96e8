// Identifiers, paths, models and the in-memory state of the model store.
#include "modelstore/modelstore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "modelstore/kdb_fd_read.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/pathkit.h"

// ---------------------------------------------------------------- errors
namespace
{
// Parses and prints database paths, frames a model's bytes with a checked head line on disk, and
// keeps a state's models in memory under their names. A lookup in a state searches its list first;
// on a miss it asks the service for the model at the state's path plus that name and keeps the
// answer in the list. Whole-state loads and saves go straight to the service, which reports
// through the state's last error. The state deletes the models it holds unless they are marked as
// owned by a snapshot, and clearing, replacing and destroying go by that same flag.
class KDB_ERROR_CATEGORY : public std::error_category
{
public:
    const char *name() const noexcept override { return "kdb"; }
    std::string message(int ev) const override
    {
        switch (static_cast<KDB_ERRC>(ev))
        {
        case KDB_ERRC::OK: return "no error";
        case KDB_ERRC::INVALID_PATH: return "invalid database path";
        case KDB_ERRC::NOT_FOUND: return "nothing stored at the database path";
        case KDB_ERRC::CORRUPT: return "stored database file is corrupt";
        case KDB_ERRC::IO_ERROR: return "database file could not be read or written";
        case KDB_ERRC::NO_SERVICE: return "no database service";
        case KDB_ERRC::INCOMPATIBLE: return "stored database has an incompatible format version";
        case KDB_ERRC::BAD_FOLDER: return "database folder cannot be used";
        case KDB_ERRC::READ_ONLY: return "stored database state is read-only";
        case KDB_ERRC::LOCKED: return "the database's write lock could not be taken";
        }
        // Reached for a number that matches no case: an error_code can carry any int, so the cast
        // above may give a value outside the enum.
        return "unknown database error";
    }
};
} // namespace

const std::error_category &kdb_error_category()
{
    // One object for the whole program, because std::error_code compares categories by address; a
    // second instance would make equal codes compare unequal.
    static const KDB_ERROR_CATEGORY category;
    return category;
}

std::error_code make_error_code(KDB_ERRC e) { return std::error_code(static_cast<int>(e), kdb_error_category()); }

// Zero means no system error was recorded, so it gives an empty text instead of strerror's wording
// for success.
std::string kdb_system_reason(int error) { return error != 0 ? std::string(std::strerror(error)) : std::string(); }

// ---------------------------------------------------------------- VLNV, path
std::string KDB_VLNV::to_string() const { return vendor + "/" + library + "/" + name + "/" + version; }

KDB_PATH::KDB_PATH(const KDB_VLNV &vlnv) { set_vlnv(vlnv); }

// Splits at slashes, with one leading slash optional: "/a/b" and "a/b" both fill the first two
// parts with "a" and "b". An empty text or a lone "/" leaves every part empty, and "a//c" leaves
// the second part empty.
KDB_PATH::KDB_PATH(const std::string &text)
{
    size_t pos = (!text.empty() && text[0] == '/') ? 1 : 0;
    if (pos >= text.size())
    {
        return;
    }
    for (int i = 0; i < COMPONENT_COUNT; ++i)
    {
        size_t slash = text.find('/', pos);
        // The last component takes all the remaining text, so further slashes stay inside it
        // instead of being dropped.
        if (slash == std::string::npos || i == COMPONENT_COUNT - 1)
        {
            m_parts[i] = text.substr(pos);
            return;
        }
        m_parts[i] = text.substr(pos, slash - pos);
        pos = slash + 1;
    }
}

// Sets these four parts only; whatever the path already holds in the others stays.
void KDB_PATH::set_vlnv(const KDB_VLNV &vlnv)
{
    m_parts[VENDOR] = vlnv.vendor;
    m_parts[LIBRARY] = vlnv.library;
    m_parts[NAME] = vlnv.name;
    m_parts[VERSION] = vlnv.version;
}

bool KDB_PATH::is_path_complete() const
{
    for (int i = VENDOR; i <= ITERATION; ++i)
    {
        if (m_parts[i].empty())
        {
            return false;
        }
    }
    return true;
}

bool KDB_PATH::empty() const
{
    return std::all_of(std::begin(m_parts), std::end(m_parts), [](const std::string &s) { return s.empty(); });
}

// Drops empty parts at the end but keeps those in between, so parts "a", "", "c" print as "/a//c",
// which the parsing constructor splits back into the same parts. A wholly empty path prints as an
// empty text.
std::string KDB_PATH::to_string() const
{
    int last = COMPONENT_COUNT - 1;
    while (last >= 0 && m_parts[last].empty())
    {
        --last;
    }
    std::string out;
    for (int i = 0; i <= last; ++i)
    {
        out += "/";
        out += m_parts[i];
    }
    return out;
}

std::ostream &operator<<(std::ostream &os, const KDB_PATH &path) { return os << path.to_string(); }

// ---------------------------------------------------------------- models
KDB_READ_CONTEXT::~KDB_READ_CONTEXT() = default;

KDB_MODEL::~KDB_MODEL() = default;

// The name in the model's path wins over the type's default. put_model without a name files the
// model under this answer.
std::string KDB_MODEL::get_name() const
{
    const std::string &n = get_path().get_model_name();
    return n.empty() ? get_default_name() : n;
}

bool KDB_FILE::exists() const
{
    // The error_code form does not throw: a missing or unreachable file simply answers false. A
    // link to a regular file counts as existing.
    std::error_code ec;
    return std::filesystem::is_regular_file(m_full_path, ec);
}

KDB_MODEL_HANDLER::~KDB_MODEL_HANDLER() = default;

namespace
{
// Stored form of a model written through its bytes:
// "KDBMODEL <type> <size>\n" followed by exactly <size> bytes.
const char MODEL_MAGIC[] = "KDBMODEL";
} // namespace

KDB_MODEL *KDB_MODEL_HANDLER::read_model_from_file(const KDB_PATH &path, const KDB_FILE &file)
{
    KDB_FILE_BYTES bytes;
    if (kdb_read_file_bytes(file.get_full_path(), bytes) != KDB_FILE_READ::OK)
    {
        return nullptr;
    }
    // The view points into the local buffer above, so it is good only until this call returns.
    return read_model_from_bytes(path, file, bytes.view(), nullptr);
}

namespace
{
// Fixed to these six characters so that the parse does not depend on the process locale, as
// isspace would.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The next word after white space, as a stream reads one; empty at the end.
std::string_view next_word(std::string_view in, size_t &at)
{
    while (at < in.size() && is_blank(in[at]))
        ++at;
    const size_t from = at;
    while (at < in.size() && !is_blank(in[at]))
        ++at;
    return in.substr(from, at - from);
}

// The next decimal number after white space, as a stream reads a long long
// (an optional sign, then digits; one out of range is refused).
bool next_number(std::string_view in, size_t &at, long long &value)
{
    while (at < in.size() && is_blank(in[at]))
        ++at;
    bool negative = false;
    if (at < in.size() && (in[at] == '+' || in[at] == '-'))
        negative = in[at++] == '-';
    const size_t from = at;
    unsigned long long v = 0;
    // A negative number may be one larger in magnitude than a positive one.
    const unsigned long long limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
    for (; at < in.size() && in[at] >= '0' && in[at] <= '9'; ++at)
    {
        const unsigned digit = static_cast<unsigned>(in[at] - '0');
        // Tests before multiplying, so v never wraps. With the positive limit and v at
        // 922337203685477580, a digit 7 passes but an 8 is refused, since (limit - 8) / 10 is one
        // less than v.
        if (v > (limit - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    if (at == from)
        return false;
    // Negates v - 1 and then subtracts 1, because the magnitude 9223372036854775808 does not fit a
    // long long; this way the smallest value is reached without overflow.
    value = negative ? (v == 0 ? 0 : -static_cast<long long>(v - 1) - 1) : static_cast<long long>(v);
    return true;
}
} // namespace

KDB_MODEL *KDB_MODEL_HANDLER::read_model_from_bytes(const KDB_PATH &path, const KDB_FILE &, std::string_view bytes,
                                                     KDB_READ_CONTEXT *context)
{
    // "KDBMODEL <type> <size>\n", then exactly <size> bytes.
    size_t at = 0;
    long long size = -1;
    // The order matters, as each call moves at past what it read. For "KDBMODEL T 3\nabc" it ends
    // at 12, on the newline, which must follow the number directly. A file of another type is
    // refused here, before any model is created.
    if (next_word(bytes, at) != MODEL_MAGIC || next_word(bytes, at) != name_of_handled_type() ||
        !next_number(bytes, at, size) || size < 0 || at == bytes.size() || bytes[at] != '\n')
    {
        return nullptr;
    }
    ++at;
    // The size must match exactly, so both a cut-off file and one with extra bytes are refused. In
    // the example the bytes start at 13 of 16, which leaves the 3 announced.
    if (static_cast<unsigned long long>(size) != bytes.size() - at)
    {
        return nullptr;
    }
    std::unique_ptr<KDB_MODEL> model(create_new_model(path));
    if (!model || !model->read_bytes_view(bytes.substr(at), context))
    {
        return nullptr;
    }
    // The caller takes ownership; on the failure path above the unique_ptr deletes the half-read
    // model.
    return model.release();
}

bool KDB_MODEL_HANDLER::write_model_to_file(KDB_MODEL *model, const KDB_FILE &file, bool)
{
    std::string bytes;
    if (model == nullptr || !model->write_bytes(bytes))
    {
        return false;
    }
    // Written whole beside the file and renamed over it: the head line,
    // then the bytes as the model wrote them (not copied behind the head).
    std::ostringstream head;
    // The type is written unquoted and read back as one word, so it must hold no white space and
    // must equal the handler's name_of_handled_type.
    head << MODEL_MAGIC << ' ' << model->get_type() << ' ' << bytes.size() << '\n';
    FIO_REPLACING_FILE out;
    if (out.open(FIO_PATH(file.get_full_path()).fullpath()) && out.write(head.str()) && out.write(bytes) &&
        out.commit())
        return true;
    // The writer's reason stays in errno for the save that names it.
    const int error = out.error();
    // The error is copied out first because the clean-up in discard may itself change errno.
    out.discard();
    errno = error;
    return false;
}

// ---------------------------------------------------------------- state
KDB_STATE::~KDB_STATE() = default;

KDB_BASIC_STATE::KDB_BASIC_STATE() = default;

KDB_BASIC_STATE::~KDB_BASIC_STATE() { clear(); }

void KDB_BASIC_STATE::clear()
{
    if (!m_owned_by_snapshot)
    {
        for (ENTRY &e : m_models)
        {
            delete e.model;
        }
    }
    m_models.clear();
}

// Matches the name the entry was filed under, which can differ from the model's own get_name.
std::vector<KDB_BASIC_STATE::ENTRY>::iterator KDB_BASIC_STATE::find_entry(const std::string &name)
{
    return std::find_if(m_models.begin(), m_models.end(), [&](const ENTRY &e) { return e.name == name; });
}

std::vector<KDB_BASIC_STATE::ENTRY>::const_iterator KDB_BASIC_STATE::find_entry(const std::string &name) const
{
    return std::find_if(m_models.begin(), m_models.end(), [&](const ENTRY &e) { return e.name == name; });
}

// Appends to the list even when reached through the const get_model, so iterators into m_models do
// not survive a call. The new entry makes the next lookup of that name return the same object.
KDB_MODEL *KDB_BASIC_STATE::fetch_stored(const std::string &name, bool create) const
{
    if (m_service == nullptr || name.empty())
    {
        return nullptr;
    }
    KDB_PATH model_path = m_path;
    model_path.set_model_name(name);
    KDB_MODEL *model = nullptr;
    // With an incomplete path nothing is looked up in the store, but a model can still be created.
    if (m_path.is_path_complete() && m_service->model_exists(model_path))
    {
        model = m_service->read_model(model_path);
    }
    if (model == nullptr && create)
    {
        model = m_service->create_model(model_path, name);
    }
    if (model != nullptr)
    {
        model->set_path(model_path);
        m_models.push_back(ENTRY{name, model});
    }
    return model;
}

KDB_MODEL *KDB_BASIC_STATE::get_model(const std::string &name, bool create)
{
    auto it = find_entry(name);
    return it != m_models.end() ? it->model : fetch_stored(name, create);
}

const KDB_MODEL *KDB_BASIC_STATE::get_model(const std::string &name, bool create) const
{
    auto it = find_entry(name);
    return it != m_models.end() ? it->model : fetch_stored(name, create);
}

// Looks only at what is in memory; unlike get_model it never asks the service.
bool KDB_BASIC_STATE::has_model(const std::string &name) const { return find_entry(name) != m_models.end(); }

void KDB_BASIC_STATE::put_model(KDB_MODEL *model)
{
    if (model != nullptr)
    {
        put_model(model, model->get_name());
    }
}

void KDB_BASIC_STATE::put_model(KDB_MODEL *model, const std::string &name)
{
    MSG_ASSERT("KDB", model != nullptr);
    auto it = find_entry(name);
    if (it != m_models.end())
    {
        // Putting the same pointer again must not delete it, and a model owned by a snapshot is
        // not this state's to delete. The entry keeps its place, so the order of get_models does
        // not change.
        if (it->model != model && !m_owned_by_snapshot)
        {
            delete it->model;
        }
        it->model = model;
        return;
    }
    m_models.push_back(ENTRY{name, model});
}

std::vector<KDB_MODEL *> KDB_BASIC_STATE::get_models() const
{
    std::vector<KDB_MODEL *> out;
    out.reserve(m_models.size());
    for (const ENTRY &e : m_models)
    {
        out.push_back(e.model);
    }
    return out;
}

std::vector<std::string> KDB_BASIC_STATE::get_model_names() const
{
    std::vector<std::string> out;
    for (const ENTRY &e : m_models)
    {
        out.push_back(e.name);
    }
    return out;
}

bool KDB_BASIC_STATE::clear_models_by_filter(const std::string &filter)
{
    size_t before = m_models.size();
    std::erase_if(m_models, [&](const ENTRY &e) { return e.name == filter || e.model->get_type() == filter; });
    return m_models.size() != before;
}

std::unique_ptr<KDB_MODEL> KDB_BASIC_STATE::remove_model(const std::string &name)
{
    auto it = find_entry(name);
    if (it == m_models.end())
    {
        return nullptr;
    }
    // Taken before the erase, which invalidates the iterator.
    KDB_MODEL *m = it->model;
    m_models.erase(it);
    return std::unique_ptr<KDB_MODEL>(m);
}

bool KDB_BASIC_STATE::load(KDB_SERVICE *service, const KDB_PATH &path, bool read_models, bool *incompatible)
{
    if (incompatible != nullptr)
    {
        *incompatible = false;
    }
    if (service == nullptr)
    {
        set_last_error(KDB_ERRC::NO_SERVICE);
        return false;
    }
    // The service's load sets the last error, naming a file it could not read.
    std::error_code ec;
    // The ec is dropped here; callers learn the reason from the state's last error.
    return service->load_state(*this, path, read_models, incompatible, ec);
}

bool KDB_BASIC_STATE::save(KDB_SERVICE *service, const KDB_PATH &path, std::ostream *listing)
{
    if (service == nullptr)
    {
        set_last_error(KDB_ERRC::NO_SERVICE);
        return false;
    }
    // The service's save sets the last error, naming the file it could not
    // write.
    std::error_code ec;
    return service->save_state(*this, path, listing, ec);
}
