/*
 * Builds the library's messages from the catalogue table and hands them, like the debug lines, to
 * the notice board or to the collector active on the calling thread. The helpers for errors,
 * reasons and failed writes all end in khd_post_and_delete, which takes over the message. A SCOPE
 * sets the thread's collector and puts the previous one back. post_all sends kept entries through
 * the same two functions, so it has to run after the scope has ended, or they are collected again.
 */
#include "khd_msg.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "khd_msg_collect.h"

#include "korvane_msg_catalogue.h"
#include "modelstore/modelstore.h"
#include "switchreader/switchreader.h"

// The first letter of KIND selects the null form's type. The severity argument is reduced to 1 or
// -1, and the message's name is joined to its text: "Text" with NAME WKHD_X becomes "Text/WKHD_X".
#define KHD_MSG(KIND, NAME, ID, SEVERITY_1, PARAMS, ARGS, TEXT)                                                   \
    MSG_##KIND *new_##NAME PARAMS                                                                                  \
    {                                                                                                              \
        return kv_msg_catalogue::build<MSG_##KIND, kv_msg_catalogue::NULL_FORM<#KIND[0]>::type>(                   \
            ID, SEVERITY_1 != 0 ? 1 : -1, TEXT "/" #NAME, std::forward_as_tuple ARGS);                            \
    }
#include "khd_msg_catalogue.def"

namespace
{
// The collector this thread's messages go to while a SCOPE is open.
thread_local KHD_MESSAGE_COLLECTOR *t_collector = nullptr;
} // namespace

KHD_MESSAGE_COLLECTOR::SCOPE::SCOPE(KHD_MESSAGE_COLLECTOR &collector) : m_previous(t_collector)
{
    t_collector = &collector;
}

KHD_MESSAGE_COLLECTOR::SCOPE::~SCOPE()
{
    t_collector = m_previous;
}

KHD_MESSAGE_COLLECTOR *KHD_MESSAGE_COLLECTOR::active()
{
    return t_collector;
}

// The message is owned from here on, but the report is only pointed to and must still exist when
// the collection is posted.
void KHD_MESSAGE_COLLECTOR::keep(MSG_POST *msg, MSG_REPORT *report)
{
    ENTRY entry;
    entry.msg.reset(msg);
    entry.report = report;
    m_entries.push_back(std::move(entry));
}

void KHD_MESSAGE_COLLECTOR::keep_debug(MSG_D_LEVEL level, std::string text)
{
    ENTRY entry;
    entry.level = level;
    entry.debug = std::move(text);
    m_entries.push_back(std::move(entry));
}

void KHD_MESSAGE_COLLECTOR::post_all()
{
    // The entries are moved out first, so that anything kept in this collector during the loop
    // goes into a fresh list and does not disturb the iteration.
    std::vector<ENTRY> entries = std::move(m_entries);
    m_entries.clear();
    for (ENTRY &entry : entries)
    {
        if (entry.msg)
            khd_post_and_delete(entry.msg.release(), entry.report);
        else
            khd_print_debug(entry.level, "%s", entry.debug.c_str());
    }
}

bool khd_post_and_delete(MSG_POST *msg, MSG_REPORT *report)
{
    if (KHD_MESSAGE_COLLECTOR *collector = t_collector)
    {
        // Shown later, when the collection is posted; a null form never is.
        const bool shown = !msg->is_null();
        collector->keep(msg, report);
        return shown;
    }
    msg->set_report(report);
    const bool shown = msg->post();
    delete msg;
    return shown;
}

bool khd_post_error_and_delete(MSG_POST *msg, bool as_warning)
{
    if (as_warning)
        msg->set_type(MSG_POST_TYPE_WARNING);
    return khd_post_and_delete(msg);
}

bool khd_post_with_reason(MSG_POST *msg, const std::string &reason)
{
    if (!reason.empty())
    {
        // A sentence of its own.
        std::string sentence = reason;
        // toupper is defined only for unsigned char values and EOF, hence the inner cast for
        // characters beyond ASCII.
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        msg->add_msg(new_IKHD_STRING_MESSAGE(sentence));
    }
    return khd_post_and_delete(msg);
}

void khd_post_cannot_lock_database(const std::string &folder, const std::string &lock_file)
{
    khd_post_and_delete(new_EKHD_CANNOT_LOCK_DATABASE_FOR_DESIGN(folder, lock_file));
}

bool khd_post_failed_write(const KDB_WRITE_FAILURE &failure, const std::string &folder)
{
    return khd_post_and_delete(new_EKHD_FAILED_TO_WRITE_FILE(failure.file_or(folder), failure.text()));
}

bool khd_debug_wanted(MSG_D_LEVEL level)
{
    return t_collector != nullptr || msg_debug_wanted("KHD", level);
}

int khd_print_debug(MSG_D_LEVEL level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    if (KHD_MESSAGE_COLLECTOR *collector = t_collector)
    {
        // Measuring uses up an argument list, so it works on a copy and args is left for the real
        // formatting.
        va_list copy;
        va_copy(copy, args);
        const int size = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
        if (size > 0)
            std::vsnprintf(text.data(), text.size() + 1, format, args);
        va_end(args);
        collector->keep_debug(level, std::move(text));
        return size;
    }
    const int result = msg_local_vdebug("KHD", level, format, args);
    va_end(args);
    return result;
}
