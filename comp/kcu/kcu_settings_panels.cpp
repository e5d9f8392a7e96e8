// The settings panels of a tool report: the tool's compiler-settings table
// and the flow's non-default global settings, read from the revision's
// assignment sections.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <memory>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cmp_facade.h"
#include "cpupool/cpupool_ordered.h"
#include "instancetree/instancetree.h"
#include "kcu_framework.h"
#include "kcu_msg.h"
#include "kcu_reporting_sys.h"
#include "kcu_settings_panels_internal.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/rdb_text_rows.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "templatekit/ktl_unset_allocator.h"
#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_panels.h"
#include "settingsbook/settingsbook_values.h"
#include "tooltypes/tooltypes.h"

// A mutable lambda made inline wherever it is called: GCC takes the
// attribute after mutable only, clang before it only.
#if defined(__clang__)
#define KCU_MUTABLE_ALWAYS_INLINE __attribute__((always_inline)) mutable
#else
#define KCU_MUTABLE_ALWAYS_INLINE mutable __attribute__((always_inline))
#endif

namespace
{
using kcu::MODULE;


constexpr int CATEGORY_END = 24;
constexpr int MAX_CATEGORIES = 24;
constexpr int REPORT_TYPE_END = 3;
constexpr int MAX_REPORT_TYPES = 3;
constexpr int TRAIT_NOT_IN_TOOL_SETTINGS = 66;
constexpr int TRAIT_NOT_IN_NON_DEFAULTS = 63;
constexpr int ROW_COLOUR_CHANGED = 4;
constexpr const char *NOT_SUPPORTED = "-- (Not supported for targeted family)";

// A revision's assignments lie scattered on the heap and the panels read
// each once: the walks ask for the ones a few places ahead early, so their
// loads overlap rather than each waiting for the last.
constexpr size_t PREFETCH_AHEAD = 8;
constexpr size_t SETTINGS_PREFETCH_AHEAD = 32;
// The non-default walk reads every record's line and does little with it:
// eight ahead, a seventh of its time went to waiting for the record just
// reached.
constexpr size_t NON_DEFAULT_PREFETCH_AHEAD = 16;

void prefetch_line(const char *address)
{
#if defined(__x86_64__)
    // GCC 12 drops its prefetch builtin in this file; the instruction is
    // asked for directly.
    asm volatile("prefetcht0 %0" : : "m"(*address));
#else
    __builtin_prefetch(address);
#endif
}

// A walk of many assignments is cut into runs of assignments of one
// section, decided side by side; what each run found is then taken in the
// runs' order, so the rows are those of one walk in order. Runs are at most
// RUN_LENGTH long, and no shorter than MIN_RUN_LENGTH unless their section
// is.
constexpr size_t RUN_LENGTH = 4096;
constexpr size_t MIN_RUN_LENGTH = 1024;

// How many parts items are cut into: parts of at most RUN_LENGTH items, as
// many as a multiple of the threads (so that the threads finish together
// rather than a last few parts keeping one thread busy), and none smaller
// than MIN_RUN_LENGTH items.
size_t part_count(size_t items)
{
    if (items == 0)
        return 1;
    const size_t threads = cpu_helper_threads(SIZE_MAX) + 1;
    const size_t parts = (items + RUN_LENGTH - 1) / RUN_LENGTH;
    const size_t even = (parts + threads - 1) / threads * threads;
    return std::max<size_t>(1, std::min(even, items / MIN_RUN_LENGTH));
}

// A run's part of a section's records, read in place.
struct ASSIGNMENT_RUN
{
    const HDB_SECTION *section;
    size_t begin;
    size_t end;
    // A null record is an error of the store: the walk passes it over and
    // this thread reports it once the runs are decided.
    bool saw_null = false;

    // The record at index, with the one a few places ahead asked for early
    // (only the line the walks read: the variable, the flags, the value and
    // the target lie in the first line of a record, which starts a line).
    template <size_t AHEAD = PREFETCH_AHEAD> const HDB_ASSIGNMENT *at(size_t index) const
    {
        static_assert(alignof(HDB_ASSIGNMENT) >= 64);
        if (index + AHEAD < end)
        {
            if (const HDB_ASSIGNMENT *ahead = section->get_assignment(index + AHEAD))
                prefetch_line(reinterpret_cast<const char *>(&ahead->get_target_str()));
        }
        return section->get_assignment(index);
    }
};

// A section to walk and the place its rows show (none for the settings
// table).
struct NON_DEFAULT_PLACE;
struct WALKED_SECTION
{
    const HDB_SECTION *section;
    const NON_DEFAULT_PLACE *place;
};

// Cuts the sections' records into runs, in order, all of one length; each
// run is made by make(run, its records, its section).
template <typename RUN, typename MAKE>
void cut_into_runs(const std::vector<WALKED_SECTION> &sections, std::vector<RUN> &runs, const MAKE &make)
{
    size_t records = 0;
    for (const WALKED_SECTION &walked : sections)
        records += walked.section->get_assignment_count();
    const size_t parts = part_count(records);
    const size_t length = std::max<size_t>(1, (records + parts - 1) / parts);
    // The runs are made in place: a run may be large to move.
    size_t count = runs.size();
    for (const WALKED_SECTION &walked : sections)
        count += (walked.section->get_assignment_count() + length - 1) / length;
    runs.reserve(count);
    for (const WALKED_SECTION &walked : sections)
    {
        const size_t count = walked.section->get_assignment_count();
        for (size_t begin = 0; begin < count; begin += length)
            make(runs.emplace_back(), ASSIGNMENT_RUN{walked.section, begin, std::min(count, begin + length)}, walked);
    }
}

// The shortest run of a walk cut into shortening runs.
constexpr size_t TAIL_RUN_LENGTH = 512;

// Cuts the sections' records into runs, in order, each a share of the
// records left after it (at most RUN_LENGTH, at least TAIL_RUN_LENGTH): the
// threads take runs as they come, and joining at different times, they
// still finish close together, as the last runs taken are short. runs are
// as many as cut, those there already (kept from a walk before) made again
// in place.
template <typename RUN, typename MAKE>
void cut_into_shortening_runs(const std::vector<WALKED_SECTION> &sections, std::vector<RUN> &runs,
                              const MAKE &make)
{
    size_t records = 0;
    for (const WALKED_SECTION &walked : sections)
        records += walked.section->get_assignment_count();
    const size_t share = 2 * (cpu_helper_threads(SIZE_MAX) + 1);
    const auto cut = [&sections, records, share](const auto &take) {
        size_t left = records;
        for (const WALKED_SECTION &walked : sections)
        {
            const size_t count = walked.section->get_assignment_count();
            for (size_t begin = 0; begin < count;)
            {
                const size_t length = std::min(count - begin, std::clamp(left / share, TAIL_RUN_LENGTH, RUN_LENGTH));
                take(walked, begin, begin + length);
                begin += length;
                left -= length;
            }
        }
    };
    size_t count = 0;
    cut([&count](const WALKED_SECTION &, size_t, size_t) { ++count; });
    // The runs are made in place: a run may be large to move.
    runs.reserve(count);
    while (runs.size() > count)
        runs.pop_back();
    while (runs.size() < count)
        runs.emplace_back();
    size_t next = 0;
    cut([&runs, &make, &next](const WALKED_SECTION &walked, size_t begin, size_t end) {
        make(runs[next++], ASSIGNMENT_RUN{walked.section, begin, end}, walked);
    });
}

// Waits while value is old: first spinning, as the hand-overs waited for
// are mostly due within some tens of microseconds; then yielding, which on
// an idle machine returns at once and on a busy one lets others run; then,
// past a few hundred microseconds, asleep until notified (a thread that
// only yields on a busy machine may not run again for a scheduler's slice
// once it is told; a thread woken from its sleep runs soon). The store that
// ends the wait is followed by a notify.
void wait_while(const std::atomic<uint32_t> &value, uint32_t old)
{
    // Some 70 microseconds of pauses.
    constexpr int SPINS = 4096;
    for (int i = 0; i < SPINS; ++i)
    {
        if (value.load(std::memory_order_acquire) != old)
            return;
#if defined(__x86_64__)
        __builtin_ia32_pause();
#endif
    }
    // The helpers wait for the last runs and then the cut of the pieces,
    // for 200,000 rows longer than the spin (the sort of its 3,000 samples
    // alone some 60 microseconds).
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(250);
    do
    {
        if (value.load(std::memory_order_acquire) != old)
            return;
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < until);
    while (value.load(std::memory_order_acquire) == old)
        value.wait(old, std::memory_order_acquire);
}

// body(run) for every run, on the worker threads when there are several;
// then a null record any run met is reported with text.
template <typename RUN, typename BODY>
void decide_runs(std::vector<RUN> &runs, const BODY &body, const char *text)
{
    if (cpu_helper_threads(runs.size()) == 0)
    {
        for (RUN &run : runs)
            body(run);
    }
    else
    {
        cpu_for_each_index(runs.size(), [&runs, &body](size_t r) { body(runs[r]); });
    }
    KCU_REQUIRE(std::none_of(runs.begin(), runs.end(), [](const RUN &run) { return run.run.saw_null; }), text);
}

// Several rows may share a key: a variable at its default (v + 1002) and
// variable v + 1000 set otherwise sort to the same place and both show.
using SETTINGS_ROWS = std::multimap<int, std::vector<std::string>>;
using LISTED = std::unordered_set<int>;
// The first eight bytes of the size bytes at name, zero-padded, as a number
// that orders as the bytes do. Names differing there order as their numbers;
// equal numbers leave the order to the whole names. Eight bytes are read
// from name whatever its size (NAME_TEXT keeps them readable).
uint64_t name_prefix(const char *name, size_t size)
{
    if (size == 0)
        return 0;
    uint64_t bytes;
    std::memcpy(&bytes, name, sizeof bytes);
    if constexpr (std::endian::native == std::endian::little)
        bytes = __builtin_bswap64(bytes);
    return size >= 8 ? bytes : bytes & ~(UINT64_MAX >> (8 * size));
}

// A run's names one after another, each written in its place (a number's
// digits straight from the conversion), with sixteen bytes of room past the
// last so that any name's first eight bytes can be read at once, and its
// first sixteen copied so into its row.
class NAME_TEXT
{
public:
    static constexpr size_t SLACK = 16;
    // Room for count more bytes after the names.
    char *room(size_t count)
    {
        if (m_size + count + SLACK > m_capacity)
            grow(m_size + count + SLACK);
        return m_data.get() + m_size;
    }
    // The count bytes at room() belong to the names.
    void added(size_t count) { m_size += count; }
    const char *data() const { return m_data.get(); }
    size_t size() const { return m_size; }
    // The bytes after the names that room(count) has made writable.
    size_t room_left() const { return m_capacity - m_size - SLACK; }
    void clear() { m_size = 0; }
    void swap(NAME_TEXT &other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    void grow(size_t needed)
    {
        const size_t capacity = std::max({needed, 2 * m_capacity, size_t{4096}});
        std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_size != 0)
            std::memcpy(data.get(), m_data.get(), m_size);
        m_data = std::move(data);
        m_capacity = capacity;
    }
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// A name's size and the number name_prefix gives for it.
struct NAME_MADE
{
    size_t size;
    uint64_t prefix;
};

// The room a number's name may take (its eleven characters at most, eight
// bytes stored at once).
constexpr size_t NUMBER_NAME_ROOM = 11;

// Writes the name of a variable named by its number at at, which has
// NUMBER_NAME_ROOM bytes of room; answers its size and prefix.
[[gnu::always_inline]] inline NAME_MADE write_number_name(int type, char *at)
{
    if (type >= 0 && type < 100000000)
    {
        // Up to eight digits made side by side in one word, the first in
        // its lowest byte, then stored at once (room keeps eight bytes past
        // any name): the four digits of each half, then the two of each
        // quarter, then each digit.
        const auto v = static_cast<uint32_t>(type);
        const uint64_t halves = v / 10000 | uint64_t{v % 10000} << 32;
        const uint64_t hundreds_of_halves = (halves * 10486) >> 20 & (uint64_t{0x7F} << 32 | 0x7F);
        const uint64_t quarters = (halves - 100 * hundreds_of_halves) << 16 | hundreds_of_halves;
        uint64_t tens = (quarters * 103) >> 10 & 0x000F000F000F000F;
        tens |= (quarters - 10 * tens) << 8;
        // The digits but the last that are leading zeros are the word's
        // lowest bytes that are zero.
        const size_t size = 8 - static_cast<size_t>(__builtin_ctzll(tens | uint64_t{1} << 56)) / 8;
        // The leading zeros dropped.
        const uint64_t in_order = (tens + 0x3030303030303030) >> (8 * (8 - size));
        const uint64_t prefix = __builtin_bswap64(in_order);
        std::memcpy(at, std::endian::native == std::endian::little ? &in_order : &prefix, sizeof in_order);
        return NAME_MADE{size, prefix};
    }
    const size_t size = static_cast<size_t>(std::to_chars(at, at + NUMBER_NAME_ROOM, type).ptr - at);
    return NAME_MADE{size, name_prefix(at, size)};
}

// A name made by write_number_name (eight bytes at most, as its prefix),
// and its digits' places in the prefix as nines and as the nines' value,
// and its last digit's.
struct NUMBER_NAME
{
    NAME_MADE name{0, 0};
    uint64_t nines = 0;
    uint64_t nine_values = 0;
    uint64_t last_digit = 0;
    uint64_t last_unit = 0;

    void made(NAME_MADE made)
    {
        name = made;
        const unsigned last_at = 8 * (8 - static_cast<unsigned>(std::min<size_t>(made.size, 8)));
        const uint64_t digits = ~uint64_t{0} << last_at;
        nines = 0x3939393939393939 & digits;
        nine_values = 0x0909090909090909 & digits;
        last_digit = uint64_t{0xFF} << last_at;
        last_unit = uint64_t{1} << last_at;
    }
};

// Writes the name of the number one more than last's at at, as
// write_number_name would, and makes last that name; false, with nothing
// written, when it has a digit more (all nines). The nines at the end turn
// to zeros and the digit before them grows by one, in one word; a last
// digit other than nine (nine names in ten) only grows.
[[gnu::always_inline]] inline bool write_next_number_name(NUMBER_NAME &last, char *at)
{
    const uint64_t not_nines = last.name.prefix ^ last.nines;
    if ((not_nines & last.last_digit) != 0) [[likely]]
    {
        last.name.prefix += last.last_unit;
    }
    else
    {
        if (not_nines == 0)
            return false;
        const uint64_t unit = uint64_t{1} << (static_cast<unsigned>(__builtin_ctzll(not_nines)) & ~7U);
        last.name.prefix = last.name.prefix + unit - (last.nine_values & (unit - 1));
    }
    const uint64_t in_order = __builtin_bswap64(last.name.prefix);
    std::memcpy(at, std::endian::native == std::endian::little ? &in_order : &last.name.prefix, sizeof in_order);
    return true;
}

// A value of at most seven bytes that its string keeps in itself (a short
// string), known by its bytes and its size as one word, read at once;
// NOT_SHORT_VALUE for any other.
constexpr uint64_t NOT_SHORT_VALUE = ~uint64_t{0};
[[gnu::always_inline]] inline uint64_t short_value_key(const std::string &value)
{
    const size_t size = value.size();
    const auto within = static_cast<size_t>(reinterpret_cast<uintptr_t>(value.data()) -
                                            reinterpret_cast<uintptr_t>(&value));
    if (size > 7 || within > sizeof(std::string) - sizeof(uint64_t))
        return NOT_SHORT_VALUE;
    uint64_t word;
    std::memcpy(&word, value.data(), sizeof word);
    if constexpr (std::endian::native != std::endian::little)
        word = __builtin_bswap64(word);
    // The bytes past the text are the string's own, of any value: they are
    // cleared by the mask of its size's low bytes, read from a table (one
    // operation, where the mask made from the size took five).
    static constexpr std::array<uint64_t, 8> LOW_BYTES = [] {
        std::array<uint64_t, 8> masks{};
        for (size_t n = 0; n < masks.size(); ++n)
            masks[n] = (uint64_t{1} << (8 * n)) - 1;
        return masks;
    }();
    return (word & LOW_BYTES[size]) | uint64_t{size} << 56;
}

// Appends the user name of the variable of this type and name (null for
// none) to names, as ACF_REPORT_VARIABLE::append_user_name does; answers
// its size and prefix. The prefix is taken from what was written only where
// it must be: eight bytes read back at once from the smaller stores just
// made wait until those stores are done, a stall of some twenty cycles a
// name.
[[gnu::always_inline]] inline NAME_MADE append_user_name(int type, const char *name, NAME_TEXT &names)
{
    if (name != nullptr)
    {
        const size_t size = std::strlen(name);
        char *const at = names.room(size);
        std::memcpy(at, name, size);
        names.added(size);
        return NAME_MADE{size, name_prefix(size >= 8 ? name : at, size)};
    }
    char *const at = names.room(NUMBER_NAME_ROOM);
    const NAME_MADE made = write_number_name(type, at);
    names.added(made.size);
    return made;
}

int sort_key(int variable, const std::vector<std::string> &row)
{
    if (variable == ACF_VARIABLE_TYPE_TOP_LEVEL_ENTITY)
        return 0;
    if (variable == ACF_VARIABLE_TYPE_FAMILY)
        return 1;
    const bool at_default = row.size() == 3 && gen_stricmp(row[1], row[2]) == 0;
    return variable + 2 + (at_default ? 1000 : 0);
}

// The traits that select a tool's settings for the report types
// (none without report types).
std::vector<int> report_traits(const int *report_types)
{
    std::vector<int> traits;
    for (int i = 0; report_types != nullptr && i < MAX_REPORT_TYPES && report_types[i] != REPORT_TYPE_END; ++i)
    {
        const int trait = report_types[i] == 0 ? 10 : report_types[i] == 1 ? 11 : report_types[i] == 2 ? 12 : 0;
        if (trait != 0)
            traits.push_back(trait);
    }
    return traits;
}

struct COLLECT_CONTEXT
{
    const CMP_FACADE *facade;
    const ACF_MANAGER *acf;
    const uint8_t *categories;
    // The traits of the report types, one of which a setting must have.
    std::vector<int> traits;
    DEV_FAMILY_ENUM family;
};

// A run of a section's assignments and those of them that may show in the
// settings table, as far as their variables alone tell.
struct SETTINGS_RUN
{
    ASSIGNMENT_RUN run;
    int section_type;
    std::vector<const HDB_ASSIGNMENT *> candidates;
};

// The sections in the order they are read (each before its children).
void add_settings_sections(std::vector<WALKED_SECTION> &sections, const HDB_SECTION &section)
{
    sections.push_back(WALKED_SECTION{&section, nullptr});
    for (const HDB_SECTION *child : section.get_sections())
    {
        if (child != nullptr)
            add_settings_sections(sections, *child);
    }
}

// The variables looked at at once by listed_in_block.
constexpr size_t LISTED_BLOCK = 16;

// A bit for each of the LISTED_BLOCK variables from variables that is below
// unlisted, the first variable's the lowest.
uint32_t listed_in_block(const int *variables, int unlisted)
{
#if defined(__SSE2__)
    const __m128i bound = _mm_set1_epi32(unlisted);
    uint32_t listed = 0;
    for (size_t k = 0; k < LISTED_BLOCK; k += 4)
    {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(variables + k));
        const int below = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(four, bound)));
        listed |= static_cast<uint32_t>(below) << k;
    }
    return listed;
#else
    uint32_t listed = 0;
    for (size_t k = 0; k < LISTED_BLOCK; ++k)
        listed |= uint32_t{variables[k] < unlisted} << k;
    return listed;
#endif
}

// What the variable itself decides; the tool, the file categories and the
// variables already listed are asked in order afterwards.
void find_settings_candidates(const COLLECT_CONTEXT &c, SETTINGS_RUN &run)
{
    // Variables listed nowhere have no trait while none is set: those are
    // passed over without asking.
    const int unlisted = acf_any_trait_set() ? INT32_MAX : acf_first_unlisted_variable();
    const auto is_candidate = [&c, &run](int type) {
        const auto variable = static_cast<ACF_VARIABLE_TYPE_ENUM>(type);
        return acf_variable_has_any_trait(variable, c.traits) &&
               acf_is_variable_allowed_in_section_type(variable, run.section_type) &&
               acf_variable_includes_family(variable, c.family) &&
               !acf_test_variable_trait_of(variable, TRAIT_NOT_IN_TOOL_SETTINGS);
    };
    const HDB_SECTION &section = *run.run.section;
    if (const int *variables = section.get_variables())
    {
        // The section's list of variables decides; a record is read only
        // when its variable may show (the list is read in order, which the
        // processor fetches ahead unasked).
        const auto take = [&](size_t i) {
            if (!is_candidate(variables[i]))
                return;
            const HDB_ASSIGNMENT *assignment = section.get_assignment(i);
            if (assignment == nullptr)
                run.run.saw_null = true;
            else
                run.candidates.push_back(assignment);
        };
        // Most variables of a large section are listed nowhere: they are
        // passed over a block at a time, by the bits of those listed.
        size_t i = run.run.begin;
        for (; i + LISTED_BLOCK <= run.run.end; i += LISTED_BLOCK)
        {
            for (uint32_t listed = listed_in_block(variables + i, unlisted); listed != 0; listed &= listed - 1)
                take(i + static_cast<size_t>(std::countr_zero(listed)));
        }
        for (; i < run.run.end; ++i)
        {
            if (variables[i] < unlisted)
                take(i);
        }
        return;
    }
    for (size_t i = run.run.begin; i < run.run.end; ++i)
    {
        // Most records take a compare: the loads of many are asked for at
        // once.
        const HDB_ASSIGNMENT *assignment = run.run.at<SETTINGS_PREFETCH_AHEAD>(i);
        if (assignment == nullptr)
        {
            run.run.saw_null = true;
            continue;
        }
        if (assignment->get_variable() < unlisted && is_candidate(assignment->get_variable()))
            run.candidates.push_back(assignment);
    }
}

void add_settings_row(const COLLECT_CONTEXT &c, const HDB_ASSIGNMENT &assignment, SETTINGS_ROWS &rows,
                      LISTED &listed)
{
    const auto variable = static_cast<ACF_VARIABLE_TYPE_ENUM>(assignment.get_variable());
    if (!kcu_is_tool_setting_reportable(c.facade, variable) || !kcu_is_in_file_categories(c.categories, variable) ||
        listed.count(variable) != 0)
        return;
    const DEV_FAMILY_ENUM family = c.family;
    const std::string option = acf_get_variable_ui_name_string(variable);
    std::string setting = assignment.get_value_str();
    const char *default_value = c.acf->get_assignment_default_value(variable, family, nullptr, false);
    std::string def = default_value != nullptr ? default_value : "";
    const char *window_default =
        default_value != nullptr ? acf_get_report_window_default(variable, false, false, family) : nullptr;
    if (variable != ACF_VARIABLE_TYPE_FAMILY)
    {
        setting = acf_string_to_user_friendly(setting);
        def = acf_string_to_user_friendly(def);
    }
    if (default_value != nullptr && window_default != nullptr)
    {
        if (gen_stricmp(setting, def) == 0)
            setting = window_default;
        def = window_default;
    }
    std::vector<std::string> row{option, setting, def};
    const int key = sort_key(variable, row);
    rows.emplace(key, std::move(row));
    listed.insert(variable);
}

// The texts a run's rows show besides their names, each kept once and
// known by its id. Values repeat (ON, OFF, a handful of defaults): the few
// texts met last are looked at first, the very last one before the others.
// Every text stays where it is as long as the set, in a string of its own
// with room for sixteen characters at least, so that a row copies its first
// sixteen bytes at once.
class RUN_TEXTS
{
public:
    static constexpr uint32_t NOT_SUPPORTED_ID = 0;
    static constexpr uint32_t NONE_ID = 1;

    RUN_TEXTS()
    {
        add(NOT_SUPPORTED);
        add(RDB_NONE);
    }
    RUN_TEXTS(const RUN_TEXTS &) = delete;
    RUN_TEXTS &operator=(const RUN_TEXTS &) = delete;
    RUN_TEXTS(RUN_TEXTS &&) = default;
    RUN_TEXTS &operator=(RUN_TEXTS &&) = default;

    // Only the texts it starts with, the room of the others kept.
    void clear()
    {
        m_texts.resize(NONE_ID + 1);
        m_owned.resize(NONE_ID + 1);
        m_short_values.clear();
        m_values.clear();
        m_defaults.clear();
        m_lasting.clear();
    }

    // The id of the user-friendly form of a value.
    [[gnu::always_inline]] uint32_t friendly_value(std::string_view raw)
    {
        // Most values are short (ON, OFF, small numbers): those are known
        // by their bytes as one word, compared at once.
        if (raw.size() <= SHORT_VALUE::MAX)
        {
            return m_short_values.find(SHORT_VALUE(raw), [this, raw](SHORT_VALUE key) {
                return SHORT_FORM{key, keep_value(raw).id};
            });
        }
        return m_values.find(raw, [this](std::string_view text) { return keep_value(text); });
    }
    // The id of the user-friendly form of a default: a text that lives as
    // long as the process (a table's own), known by its address; null for
    // none (the form of an empty text).
    uint32_t friendly_default(const char *text)
    {
        return m_defaults.find(text, [this](const char *raw) {
            return LASTING{raw, add(acf_string_to_user_friendly(raw != nullptr ? std::string(raw) : std::string()))};
        });
    }
    // The id of a text that lives as long as the process, as it stands.
    uint32_t lasting(const char *text)
    {
        return m_lasting.find(text, [this](const char *raw) { return LASTING{raw, add(raw)}; });
    }
    // Every text ends in a null character.
    std::string_view operator[](uint32_t id) const { return m_texts[id]; }
    // The texts by id, in place until more are added.
    const std::string_view *by_id() const { return m_texts.data(); }

private:
    struct FORM
    {
        std::string_view raw;
        uint32_t id;
    };
    // A value of at most eight bytes: its bytes in order in one word, the
    // rest zero, and its size.
    struct SHORT_VALUE
    {
        static constexpr size_t MAX = 8;
        uint64_t word = 0;
        size_t size = 0;

        SHORT_VALUE() = default;
        // Reads only the text's own bytes: two overlapping loads of four
        // bytes, or for fewer than four its first, middle and last byte.
        explicit SHORT_VALUE(std::string_view text) : size(text.size())
        {
            const auto *at = reinterpret_cast<const unsigned char *>(text.data());
            if (size >= 4)
            {
                uint32_t first;
                uint32_t last;
                std::memcpy(&first, at, sizeof first);
                std::memcpy(&last, at + size - 4, sizeof last);
                word = first | uint64_t{last} << (8 * (size - 4));
            }
            else if (size != 0)
            {
                word = at[0] | uint64_t{at[size / 2]} << (8 * (size / 2)) | uint64_t{at[size - 1]} << (8 * (size - 1));
            }
        }
    };
    struct SHORT_FORM
    {
        SHORT_VALUE raw;
        uint32_t id;
    };
    struct LASTING
    {
        const char *raw;
        uint32_t id;
    };
    // Texts that live as long as the process are known by their address.
    static bool same_raw(const char *a, const char *b) { return a == b; }
    static bool same_raw(SHORT_VALUE a, SHORT_VALUE b) { return a.word == b.word && a.size == b.size; }
    // Short values are SHORT_VALUEs: these are longer.
    static bool same_raw(std::string_view a, std::string_view b)
    {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
    }
    // The last few texts met and their ids.
    template <typename ENTRY> struct RECENT
    {
        static constexpr size_t KEPT = 8;
        std::array<ENTRY, KEPT> entries{};
        size_t size = 0;
        size_t last = 0;

        void clear()
        {
            size = 0;
            last = 0;
        }

        template <typename RAW, typename MAKE> uint32_t find(RAW raw, const MAKE &make)
        {
            if (size != 0 && same_raw(entries[last].raw, raw))
                return entries[last].id;
            for (size_t i = 0; i < size; ++i)
            {
                if (same_raw(entries[i].raw, raw))
                {
                    last = i;
                    return entries[i].id;
                }
            }
            // Once all places are taken, the one after the last met is.
            last = size < KEPT ? size++ : (last + 1) % KEPT;
            entries[last] = make(raw);
            return entries[last].id;
        }
    };
    // The value kept, with the id of its user-friendly form.
    FORM keep_value(std::string_view text)
    {
        const std::string &kept = m_owned.emplace_back(text);
        return FORM{kept, add(acf_string_to_user_friendly(kept))};
    }
    uint32_t add(std::string_view text)
    {
        std::string &shown = m_owned.emplace_back();
        shown.reserve(std::max(text.size(), size_t{16}));
        shown.assign(text);
        m_texts.push_back(shown);
        return static_cast<uint32_t>(m_texts.size() - 1);
    }
    std::vector<std::string_view> m_texts;
    std::deque<std::string> m_owned;
    RECENT<SHORT_FORM> m_short_values;
    RECENT<FORM> m_values;
    RECENT<LASTING> m_defaults;
    RECENT<LASTING> m_lasting;
};

// The entity and section columns of the rows of one section.
struct NON_DEFAULT_PLACE
{
    std::string entity;
    std::string section_id;
    // Whether the section holds the revision's own settings: those at their
    // default are left out.
    bool global;
};

// A non-default row before it is made: where its name lies in its run's
// names, and the ids of its setting and default columns in the run's texts.
// The rows are made once sorted, so the table measures each as its cells
// are made and they are freed in the order made.
struct NON_DEFAULT_ENTRY
{
    uint32_t name_begin;
    uint32_t name_size;
    uint32_t shown;
    uint32_t default_column;
};

// An entry by the first eight bytes of its name as a number: its run and
// its place in the run.
struct NON_DEFAULT_KEY
{
    uint64_t prefix;
    uint32_t run;
    uint32_t entry;
};

// The word whose eight bytes are those of two four-byte members in order,
// first then second.
constexpr uint64_t two_halves(uint64_t first, uint64_t second)
{
    return std::endian::native == std::endian::little ? first | second << 32 : first << 32 | second;
}

// Writes a key or an entry as its two words, the first member's (or two
// members') eight bytes and the next eight.
template <typename ITEM> [[gnu::always_inline]] inline void store_words(ITEM *item, uint64_t first, uint64_t second)
{
    static_assert(sizeof(ITEM) == 2 * sizeof(uint64_t) && std::is_trivially_copyable_v<ITEM>);
    std::memcpy(reinterpret_cast<char *>(item), &first, sizeof first);
    std::memcpy(reinterpret_cast<char *>(item) + sizeof first, &second, sizeof second);
}
static_assert(offsetof(NON_DEFAULT_KEY, entry) == offsetof(NON_DEFAULT_KEY, run) + sizeof(uint32_t) &&
              offsetof(NON_DEFAULT_ENTRY, name_size) == sizeof(uint32_t) &&
              offsetof(NON_DEFAULT_ENTRY, default_column) == offsetof(NON_DEFAULT_ENTRY, shown) + sizeof(uint32_t));

// A run's entries and keys are made as room for as many as its records,
// each written once in place (no check of the room and store of the size
// per item), then cut to those made.
using NON_DEFAULT_ENTRIES = std::vector<NON_DEFAULT_ENTRY, KTL_UNSET_ALLOCATOR<NON_DEFAULT_ENTRY>>;
using NON_DEFAULT_KEYS = std::vector<NON_DEFAULT_KEY, KTL_UNSET_ALLOCATOR<NON_DEFAULT_KEY>>;

// A run of a section's assignments and the rows it found, with the texts
// they show.
struct NON_DEFAULT_RUN
{
    ASSIGNMENT_RUN run;
    const NON_DEFAULT_PLACE *place = nullptr;
    NAME_TEXT names;
    NON_DEFAULT_ENTRIES entries;
    NON_DEFAULT_KEYS keys;
    // The prefixes of some of its sorted keys, evenly spaced, from which
    // the pieces are cut.
    std::vector<uint64_t> sample;
    RUN_TEXTS texts;

    // Empty, its rooms kept for the next report's run in its place.
    void forget()
    {
        run = ASSIGNMENT_RUN{};
        place = nullptr;
        names.clear();
        entries.clear();
        keys.clear();
        sample.clear();
        texts.clear();
    }

    std::string_view name_of(const NON_DEFAULT_KEY &key) const
    {
        const NON_DEFAULT_ENTRY &entry = entries[key.entry];
        return std::string_view(names.data() + entry.name_begin, entry.name_size);
    }
};

// A report's runs, with their rooms (names, entries, keys, sample, texts),
// are kept on the thread from one report to the next: a tool writing its
// files again cuts its runs alike, and each run takes back the rooms of
// the run in its place the last time (its own size, as the runs shorten
// toward the end) instead of fresh pages and a few allocations a run. The
// runs are taken from the thread while in use (a report made meanwhile by
// a task on the thread finds none).
class KEPT_RUNS
{
public:
    KEPT_RUNS() : m_runs(std::move(s_kept)) { s_kept.clear(); }
    ~KEPT_RUNS()
    {
        while (m_runs.size() > KEPT)
            m_runs.pop_back();
        for (NON_DEFAULT_RUN &run : m_runs)
            run.forget();
        s_kept = std::move(m_runs);
    }
    KEPT_RUNS(const KEPT_RUNS &) = delete;
    KEPT_RUNS &operator=(const KEPT_RUNS &) = delete;
    std::vector<NON_DEFAULT_RUN> &runs() { return m_runs; }

private:
    // The runs of a few hundred thousand settings.
    static constexpr size_t KEPT = 128;
    std::vector<NON_DEFAULT_RUN> m_runs;
    static thread_local std::vector<NON_DEFAULT_RUN> s_kept;
};
thread_local std::vector<NON_DEFAULT_RUN> KEPT_RUNS::s_kept;

// The sections of the revision or of an entity, in the order they are read
// (each before its children); their places are kept for the runs.
struct NON_DEFAULT_WALK
{
    const std::string &top_name;
    std::deque<NON_DEFAULT_PLACE> places;
    std::vector<WALKED_SECTION> sections;

    // The section (none for the name space's own place), then its
    // children.
    void add(const std::string &entity, const std::string &section_name, const HDB_SECTION *section,
             const std::vector<HDB_SECTION *> &children)
    {
        NON_DEFAULT_PLACE &place = places.emplace_back(NON_DEFAULT_PLACE{
            entity, section_name.empty() || section_name == top_name ? std::string(RDB_NONE) : section_name, false});
        place.global = gen_stricmp(place.section_id, RDB_NONE) == 0 && gen_stricmp(entity, RDB_NONE) == 0;
        if (section != nullptr)
            sections.push_back(WALKED_SECTION{section, &place});
        for (const HDB_SECTION *child : children)
        {
            if (child != nullptr)
                add(entity, child->get_name(), child, child->get_sections());
        }
    }
};

// What the assignment itself tells.
bool never_non_default(const HDB_ASSIGNMENT &a)
{
    return a.is_parameter() || !a.get_target_str().empty() || a.test_flag(HDB_ASSIGNMENT::FLAG_HOLDS_DEFAULT);
}

// The variables that never show, whatever else they are.
constexpr std::array<int, 6> NEVER_NON_DEFAULT_TYPES{
    79, 80, 81, 91, static_cast<int>(ACF_VARIABLE_TYPE_FAMILY), static_cast<int>(ACF_VARIABLE_TYPE_DEVICE)};

bool never_non_default_type(int type)
{
    return std::find(NEVER_NON_DEFAULT_TYPES.begin(), NEVER_NON_DEFAULT_TYPES.end(), type) !=
           NEVER_NON_DEFAULT_TYPES.end();
}

// What its variable tells besides its type.
bool never_non_default_kind(const ACF_REPORT_VARIABLE &variable)
{
    return variable.category == ACF_FILE_CATEGORY_CONSTRAINT_FILES ||
           variable.category == ACF_FILE_CATEGORY_ENTITY_FILES || variable.not_in_non_defaults;
}

// What its variable tells.
bool never_non_default(const ACF_REPORT_VARIABLE &variable)
{
    return never_non_default_type(static_cast<int>(variable.type)) || never_non_default_kind(variable);
}

void find_non_default_settings(DEV_FAMILY_ENUM family, uint32_t run_index, NON_DEFAULT_RUN &run)
{
    const bool global = run.place->global;
    RUN_TEXTS &texts = run.texts;
    // The last few pairs of setting and default compared, and whether they
    // agree: few pairs recur, often taking turns (ON, OFF against one
    // default).
    struct COMPARED
    {
        uint32_t setting = UINT32_MAX;
        uint32_t def = UINT32_MAX;
        bool at_default = false;
    };
    std::array<COMPARED, 4> compared{};
    size_t next_compared = 0;
    // Room for a row of every record, cut to those made at the end.
    run.entries.resize(run.run.end - run.run.begin);
    run.keys.resize(run.run.end - run.run.begin);
    NON_DEFAULT_ENTRY *const entries = run.entries.data();
    NON_DEFAULT_KEY *const keys = run.keys.data();
    uint32_t made_rows = 0;
    // Variables listed nowhere answer alike while no trait is set: the
    // answer is asked for once, and what a row takes from it (whether it
    // shows, its default's columns) is found once for them all.
    const int unlisted_from = acf_any_trait_set() ? INT32_MAX : acf_first_unlisted_variable();
    const ACF_REPORT_VARIABLE unlisted = acf_get_report_variable(
        static_cast<ACF_VARIABLE_TYPE_ENUM>(std::min(unlisted_from, acf_first_unlisted_variable())), family);
    const bool unlisted_never = never_non_default_kind(unlisted);
    const bool unlisted_types_vary =
        *std::max_element(NEVER_NON_DEFAULT_TYPES.begin(), NEVER_NON_DEFAULT_TYPES.end()) >= unlisted_from;
    std::optional<std::pair<uint32_t, uint32_t>> unlisted_defaults;
    const auto default_columns = [&texts](const ACF_REPORT_VARIABLE &variable) {
        const uint32_t def = texts.friendly_default(variable.default_value);
        uint32_t column = RUN_TEXTS::NONE_ID;
        if (!texts[def].empty())
            column = variable.window_default != nullptr ? texts.lasting(variable.window_default) : def;
        return std::pair<uint32_t, uint32_t>{def, column};
    };
    const auto add_row = [&](int type, const char *name, uint32_t setting, bool includes_family,
                             uint32_t default_column) __attribute__((always_inline)) {
        const uint32_t shown = includes_family ? setting : RUN_TEXTS::NOT_SUPPORTED_ID;
        const size_t name_begin = run.names.size();
        const NAME_MADE made = append_user_name(type, name, run.names);
        keys[made_rows] = NON_DEFAULT_KEY{made.prefix, run_index, made_rows};
        entries[made_rows] = NON_DEFAULT_ENTRY{static_cast<uint32_t>(name_begin), static_cast<uint32_t>(made.size),
                                               shown, default_column};
        ++made_rows;
    };
    // A record that may show, of any variable.
    const auto decide = [&](const HDB_ASSIGNMENT &assignment, int type) __attribute__((noinline))
    {
        // The default's text and the default column's.
        std::pair<uint32_t, uint32_t> defaults;
        bool includes_family;
        const char *name;
        if (type >= unlisted_from)
        {
            if (unlisted_never || (unlisted_types_vary && never_non_default_type(type)))
                return;
            if (!unlisted_defaults)
                unlisted_defaults = default_columns(unlisted);
            defaults = *unlisted_defaults;
            includes_family = unlisted.includes_family;
            name = unlisted.name;
        }
        else
        {
            const ACF_REPORT_VARIABLE variable =
                acf_get_report_variable(static_cast<ACF_VARIABLE_TYPE_ENUM>(type), family);
            if (never_non_default(variable))
                return;
            defaults = default_columns(variable);
            includes_family = variable.includes_family;
            name = variable.name;
        }
        const uint32_t def = defaults.first;
        const uint32_t setting = texts.friendly_value(assignment.get_value_str());
        if (global)
        {
            const COMPARED *found = nullptr;
            for (const COMPARED &pair : compared)
            {
                if (pair.setting == setting && pair.def == def)
                {
                    found = &pair;
                    break;
                }
            }
            if (found == nullptr)
            {
                COMPARED &pair = compared[next_compared];
                next_compared = (next_compared + 1) % compared.size();
                pair = COMPARED{setting, def, gen_stricmp(texts[setting].data(), texts[def].data()) == 0};
                found = &pair;
            }
            if (found->at_default)
                return;
        }
        add_row(type, name, setting, includes_family, defaults.second);
    };
    const size_t end = run.run.end;
    size_t i = run.run.begin;
    // The record at i when it may be shown (a missing one is noted).
    const auto candidate = [&run](size_t at) __attribute__((always_inline)) -> const HDB_ASSIGNMENT * {
        const HDB_ASSIGNMENT *assignment = run.run.at<NON_DEFAULT_PREFETCH_AHEAD>(at);
        if (assignment == nullptr) [[unlikely]]
        {
            run.run.saw_null = true;
            return nullptr;
        }
        return never_non_default(*assignment) ? nullptr : assignment;
    };
    // The revision's own settings of variables listed nowhere, named by
    // their number, are most records of a large revision: their own loop
    // holds what they share (the default's columns, whether each setting
    // met is at the default) in registers rather than on the stack.
    if (global && !unlisted_never && !unlisted_types_vary && unlisted.name == nullptr)
    {
        const bool includes_family = unlisted.includes_family;
        // Settings by id below 64 whose comparison with the default is
        // known, and those at the default.
        uint64_t known = 0;
        uint64_t at_default = 0;
        // What a row of a value shows, its setting's column and its
        // default's as they lie in its entry; AT_DEFAULT for a value that
        // shows no row.
        constexpr uint64_t AT_DEFAULT = ~uint64_t{0};
        const auto columns_of = [&](const std::string &value) __attribute__((noinline)) -> uint64_t
        {
            if (!unlisted_defaults)
                unlisted_defaults = default_columns(unlisted);
            const std::pair<uint32_t, uint32_t> defaults = *unlisted_defaults;
            const uint32_t setting = texts.friendly_value(value);
            const uint64_t bit = setting < 64 ? uint64_t{1} << setting : 0;
            if ((known & bit) == 0)
            {
                const bool same = gen_stricmp(texts[setting].data(), texts[defaults.first].data()) == 0;
                known |= bit;
                at_default |= same ? bit : 0;
                if (same)
                    return AT_DEFAULT;
            }
            else if ((at_default & bit) != 0)
            {
                return AT_DEFAULT;
            }
            return two_halves(includes_family ? setting : RUN_TEXTS::NOT_SUPPORTED_ID, defaults.second);
        };
        // The last two short values met (ON and OFF taking turns, say) and
        // their columns, held here; no value's key is EMPTY.
        constexpr uint64_t EMPTY = NOT_SHORT_VALUE - 1;
        uint64_t seen_key = EMPTY;
        uint64_t seen_columns = 0;
        uint64_t before_key = EMPTY;
        uint64_t before_columns = 0;
        // The rows made and the names (where they lie, their size, and
        // the size they may reach in the room made) held here while the
        // loop makes rows, written back around a record decided out of line
        // and whenever the names need more room.
        uint32_t made = made_rows;
        size_t names_size = 0;
        size_t names_limit = 0;
        char *names = nullptr;
        const auto take_names = [&run, &names_size, &names_limit, &names] {
            names_size = run.names.size();
            names = run.names.room(NUMBER_NAME_ROOM) - names_size;
            names_limit = names_size + run.names.room_left() - NUMBER_NAME_ROOM;
        };
        const auto give_names = [&run, &names_size] { run.names.added(names_size - run.names.size()); };
        take_names();
        // The last name made by write_number_name and the variable whose
        // name is one more (records made in order follow one another):
        // its digits are that name's, counted up, not made again.
        NUMBER_NAME last;
        int64_t next_type = INT64_MIN;
        // The key's run and entry, as they lie in it.
        uint64_t run_and_made = two_halves(run_index, made);
        for (; i < end; ++i)
        {
            const HDB_ASSIGNMENT *assignment = candidate(i);
            if (assignment == nullptr)
                continue;
            const int type = assignment->get_variable();
            if (type < unlisted_from)
            {
                made_rows = made;
                give_names();
                decide(*assignment, type);
                made = made_rows;
                take_names();
                run_and_made = two_halves(run_index, made);
                continue;
            }
            const std::string &value = assignment->get_value_str();
            const uint64_t key = short_value_key(value);
            uint64_t columns;
            if (key == seen_key)
            {
                columns = seen_columns;
            }
            else if (key == before_key)
            {
                columns = before_columns;
            }
            else
            {
                columns = columns_of(value);
                if (key != NOT_SHORT_VALUE)
                {
                    before_key = seen_key;
                    before_columns = seen_columns;
                    seen_key = key;
                    seen_columns = columns;
                }
            }
            if (columns == AT_DEFAULT)
                continue;
            if (names_size > names_limit) [[unlikely]]
            {
                give_names();
                take_names();
            }
            char *const at = names + names_size;
            if (type != next_type || !write_next_number_name(last, at))
            {
                last.made(write_number_name(type, at));
                // Names past eight digits are not counted up.
                next_type = type >= 0 && type < 100000000 ? int64_t{type} : INT64_MIN;
            }
            ++next_type;
            // Each written as two words from registers (their halves are
            // not gathered in vector registers first).
            store_words(&keys[made], last.name.prefix, run_and_made);
            store_words(&entries[made], two_halves(names_size, last.name.size), columns);
            names_size += last.name.size;
            ++made;
            run_and_made += two_halves(0, 1);
        }
        made_rows = made;
        give_names();
    }
    for (; i < end; ++i)
    {
        const HDB_ASSIGNMENT *assignment = candidate(i);
        if (assignment == nullptr)
            continue;
        decide(*assignment, assignment->get_variable());
    }
    run.entries.resize(made_rows);
    run.keys.resize(made_rows);
}

// Room for count items that the thread keeps from one report to the next:
// fresh pages for every report would cost a fault each. The room is taken
// from the thread while in use (a task run by the thread meanwhile finds
// none) and kept again unless it grew past KEPT items.
template <typename T, size_t KEPT> class THREAD_ROOM
{
public:
    explicit THREAD_ROOM(size_t count) : m_items(std::move(s_kept))
    {
        if (m_items.size() < count)
            m_items.resize(count);
    }
    ~THREAD_ROOM()
    {
        if (m_items.size() <= KEPT)
            s_kept = std::move(m_items);
    }
    THREAD_ROOM(const THREAD_ROOM &) = delete;
    THREAD_ROOM &operator=(const THREAD_ROOM &) = delete;
    T *data() { return m_items.data(); }

private:
    std::vector<T> m_items;
    static thread_local std::vector<T> s_kept;
};
template <typename T, size_t KEPT> thread_local std::vector<T> THREAD_ROOM<T, KEPT>::s_kept;

// The bits of the keys' prefixes that differ between keys, packed
// together: packed prefixes order as the prefixes do, and are few bits
// long (names of five digits differ in 22 of their 64 bits), so that they
// are sorted in two passes rather than one a byte.
class PREFIX_PACKING
{
public:
    // pext: whether PEXT packs; it may only where pext_is_quick() says so.
    PREFIX_PACKING(const NON_DEFAULT_KEY *keys, size_t count, bool pext) : m_pext(pext)
    {
        const uint64_t first = count != 0 ? keys[0].prefix : 0;
        uint64_t differ = 0;
        for (size_t k = 0; k < count; ++k)
            differ |= keys[k].prefix ^ first;
        m_mask = differ;
        if (differ == 0)
            return;
        if (m_pext)
        {
            m_bits = static_cast<unsigned>(std::popcount(differ));
        }
        else
        {
            // The span from the lowest bit that differs to the highest.
            m_shift = static_cast<unsigned>(std::countr_zero(differ));
            m_bits = 64 - static_cast<unsigned>(std::countl_zero(differ)) - m_shift;
            m_mask = m_bits == 64 ? UINT64_MAX : (uint64_t{1} << m_bits) - 1;
        }
    }
    unsigned bits() const { return m_bits; }
    bool pext() const { return m_pext; }

    // The packed prefix; PEXT as pext() answers.
    template <bool PEXT> uint64_t operator()(uint64_t prefix) const
    {
#if defined(__x86_64__)
        if constexpr (PEXT)
        {
            // Asked for directly: the build does not assume the
            // instruction, which pext_is_quick() checks for.
            uint64_t packed;
            asm("pext %2, %1, %0" : "=r"(packed) : "r"(prefix), "r"(m_mask));
            return packed;
        }
#endif
        return prefix >> m_shift & m_mask;
    }

    // The packing instruction where the processor has it and it is quick
    // (older AMD processors run it as microcode, at many cycles a bit).
    static bool pext_is_quick() { return s_pext; }

private:
    static bool find_pext_is_quick()
    {
#if defined(__x86_64__)
        __builtin_cpu_init();
        return __builtin_cpu_supports("bmi2") && !__builtin_cpu_is("amdfam15h") && !__builtin_cpu_is("amdfam17h");
#else
        return false;
#endif
    }
    static inline const bool s_pext = find_pext_is_quick();
    bool m_pext;
    uint64_t m_mask = 0;
    unsigned m_shift = 0;
    unsigned m_bits = 0;
};

// keys[0, count) sorted by their packed prefixes a digit at a time, the
// lowest first, each pass keeping the order of the last: no comparison
// whose outcome the processor cannot guess. scratch holds as many keys.
template <bool PEXT>
void sort_by_packed_prefix(NON_DEFAULT_KEY *keys, NON_DEFAULT_KEY *scratch, size_t count,
                           const PREFIX_PACKING &packing)
{
    // Digits of up to 11 bits for many keys (2,048 places to count in),
    // of up to 8 for a few.
    const unsigned widest = count >= 1024 ? 11 : 8;
    const unsigned passes = (packing.bits() + widest - 1) / widest;
    const unsigned width = (packing.bits() + passes - 1) / passes;
    const uint64_t digit_mask = (uint64_t{1} << width) - 1;
    const size_t places = size_t{1} << width;
    constexpr size_t MAX_PASSES = 8;
    THREAD_ROOM<uint32_t, MAX_PASSES << 11> room(passes * places);
    uint32_t *const counts = room.data();
    std::fill(counts, counts + passes * places, 0);
    // Most sorts take one or two passes: their digits are counted without
    // a loop over the passes for each key.
    if (passes == 1)
    {
        for (size_t k = 0; k < count; ++k)
            ++counts[packing.operator()<PEXT>(keys[k].prefix) & digit_mask];
    }
    else if (passes == 2)
    {
        uint32_t *const high = counts + places;
        for (size_t k = 0; k < count; ++k)
        {
            const uint64_t packed = packing.operator()<PEXT>(keys[k].prefix);
            ++counts[packed & digit_mask];
            ++high[packed >> width & digit_mask];
        }
    }
    else
    {
        for (size_t k = 0; k < count; ++k)
        {
            const uint64_t packed = packing.operator()<PEXT>(keys[k].prefix);
            for (unsigned d = 0; d < passes; ++d)
                ++counts[d * places + (packed >> (d * width) & digit_mask)];
        }
    }
    NON_DEFAULT_KEY *from = keys;
    NON_DEFAULT_KEY *to = scratch;
    for (unsigned d = 0; d < passes; ++d)
    {
        uint32_t *const at = counts + d * places;
        // A digit all keys share takes no pass.
        if (std::find(at, at + places, count) != at + places)
            continue;
        uint32_t start = 0;
        for (size_t v = 0; v < places; ++v)
        {
            const uint32_t here = at[v];
            at[v] = start;
            start += here;
        }
        const unsigned shift = d * width;
        for (size_t k = 0; k < count; ++k)
            to[at[packing.operator()<PEXT>(from[k].prefix) >> shift & digit_mask]++] = from[k];
        std::swap(from, to);
    }
    if (from != keys)
        std::copy(from, from + count, keys);
}

// Keys lying in name order in up to this many stretches are merged rather
// than sorted: a run's records made in name order (its names of four digits
// before those of five) or a piece's parts of a few sorted runs take one or
// two merges, a compare and a copy a key each, instead of a count and two
// passes of the sort.
constexpr size_t MERGED_STRETCHES = 4;

// The prefix by which keys (or samples, which are prefixes) mostly order.
uint64_t prefix_of(const NON_DEFAULT_KEY &key)
{
    return key.prefix;
}
uint64_t prefix_of(uint64_t sample)
{
    return sample;
}

// Where keys[0, count) turn back, as less orders them (as their prefixes
// where those differ): the starts of the stretches in order (the first 0),
// as many as found; none once there are more than MAX.
template <size_t MAX, typename KEY, typename LESS>
size_t find_ordered_stretches(const KEY *keys, size_t count, const LESS &less, std::array<size_t, MAX> &starts)
{
    starts[0] = 0;
    size_t found = 1;
    for (size_t k = 1; k < count; ++k)
    {
        // Most keys differ from the last in their prefix.
        const uint64_t prefix = prefix_of(keys[k]);
        const uint64_t last = prefix_of(keys[k - 1]);
        if (prefix > last || (prefix == last && !less(keys[k], keys[k - 1])))
            continue;
        if (found == MAX)
            return 0;
        starts[found++] = k;
    }
    return found;
}

// keys[0, count), in order within each stretch from starts[s] to the next
// start, merged into the order of less, two stretches at a time, the
// earlier stretch's key first among equal ones; scratch holds as many keys.
template <size_t MAX, typename KEY, typename LESS>
void merge_stretches(KEY *keys, KEY *scratch, size_t count, const LESS &less, std::array<size_t, MAX> starts,
                     size_t stretches)
{
    KEY *from = keys;
    KEY *to = scratch;
    while (stretches > 1)
    {
        size_t merged = 0;
        for (size_t s = 0; s < stretches; s += 2)
        {
            const size_t begin = starts[s];
            const size_t middle = s + 1 < stretches ? starts[s + 1] : count;
            const size_t end = s + 2 < stretches ? starts[s + 2] : count;
            // A last stretch without a partner is copied.
            std::merge(from + begin, from + middle, from + middle, from + end, to + begin, less);
            starts[merged++] = begin;
        }
        stretches = merged;
        std::swap(from, to);
    }
    if (from != keys)
        std::copy(from, from + count, keys);
}

// keys[0, count) sorted by name, keeping their order among equal names;
// scratch holds as many keys. pext: whether PEXT packs the prefixes (the
// order is the same either way).
template <typename NAME_OF>
void sort_by_name(NON_DEFAULT_KEY *keys, NON_DEFAULT_KEY *scratch, size_t count, const NAME_OF &name_of,
                  bool pext = PREFIX_PACKING::pext_is_quick())
{
    const auto name_less = [&name_of](const NON_DEFAULT_KEY &a, const NON_DEFAULT_KEY &b) {
        return a.prefix < b.prefix || (a.prefix == b.prefix && name_of(a) < name_of(b));
    };
    std::array<size_t, MERGED_STRETCHES> starts;
    if (const size_t stretches = find_ordered_stretches(keys, count, name_less, starts))
    {
        merge_stretches(keys, scratch, count, name_less, starts, stretches);
        return;
    }
    // The first eight bytes of the names as numbers are sorted first.
    const PREFIX_PACKING packing(keys, count, pext);
    if (packing.bits() != 0)
    {
        if (packing.pext())
            sort_by_packed_prefix<true>(keys, scratch, count, packing);
        else
            sort_by_packed_prefix<false>(keys, scratch, count, packing);
    }
    // Names agreeing in their first eight bytes are put in order by the
    // whole name, still in the order found among equal names.
    const auto by_name = [&name_of](const NON_DEFAULT_KEY &a, const NON_DEFAULT_KEY &b) {
        return name_of(a) < name_of(b);
    };
    // Most prefixes are a single key's: the keys are passed over until two
    // neighbours agree.
    for (size_t k = 1; k < count; ++k)
    {
        if (keys[k].prefix != keys[k - 1].prefix)
            continue;
        const size_t first = k - 1;
        size_t last = k + 1;
        while (last < count && keys[last].prefix == keys[first].prefix)
            ++last;
        if (!std::is_sorted(keys + first, keys + last, by_name))
            std::stable_sort(keys + first, keys + last, by_name);
        // keys[last] begins another prefix.
        k = last;
    }
}

// A few pieces' keys and as many for their sort.
using KEY_ROOM = THREAD_ROOM<NON_DEFAULT_KEY, 32 * RUN_LENGTH>;

// Keys in name order: where they begin and how many.
using KEY_PART = std::pair<const NON_DEFAULT_KEY *, size_t>;

// Whether key a comes before key b: by prefix, then by name.
template <typename NAME_OF>
bool key_before(const NON_DEFAULT_KEY &a, const NON_DEFAULT_KEY &b, const NAME_OF &name_of)
{
    return a.prefix < b.prefix || (a.prefix == b.prefix && name_of(a) < name_of(b));
}

// Whether the parts' keys (each part in name order), one part after the
// other, are in name order: no part's first key comes before the last key
// of the part before it.
template <typename NAME_OF> bool parts_follow(const KEY_PART *parts, size_t part_count, const NAME_OF &name_of)
{
    const NON_DEFAULT_KEY *last = nullptr;
    for (size_t p = 0; p < part_count; ++p)
    {
        if (parts[p].second == 0)
            continue;
        if (last != nullptr && key_before(parts[p].first[0], *last, name_of))
            return false;
        last = &parts[p].first[parts[p].second - 1];
    }
    return true;
}

// The keys of the parts (each in name order), count in all, sorted by name,
// those of an earlier part first among equal names: in room (2 * count
// keys) or, for a single part, in place. Up to MERGED_STRETCHES parts are
// merged straight from where they lie; more are gathered and sorted.
template <typename NAME_OF>
const NON_DEFAULT_KEY *sort_parts(const KEY_PART *parts, size_t part_count, size_t count, NON_DEFAULT_KEY *room,
                                  const NAME_OF &name_of)
{
    std::array<KEY_PART, MERGED_STRETCHES> taken;
    size_t found = 0;
    for (size_t p = 0; p < part_count && found <= MERGED_STRETCHES; ++p)
    {
        if (parts[p].second == 0)
            continue;
        if (found < MERGED_STRETCHES)
            taken[found] = parts[p];
        ++found;
    }
    const auto less = [&name_of](const NON_DEFAULT_KEY &a, const NON_DEFAULT_KEY &b) {
        return key_before(a, b, name_of);
    };
    const auto merge = [&less](KEY_PART a, KEY_PART b, NON_DEFAULT_KEY *to) {
        std::merge(a.first, a.first + a.second, b.first, b.first + b.second, to, less);
    };
    static_assert(MERGED_STRETCHES == 4, "up to two rounds of merges");
    switch (found)
    {
    case 0:
        return room;
    case 1:
        return taken[0].first;
    case 2:
        merge(taken[0], taken[1], room);
        return room;
    case 3:
    case 4: {
        const size_t half = taken[0].second + taken[1].second;
        merge(taken[0], taken[1], room);
        // A third part alone is merged from where it lies.
        KEY_PART rest = taken[2];
        if (found == 4)
        {
            merge(taken[2], taken[3], room + half);
            rest = {room + half, count - half};
        }
        merge({room, half}, rest, room + count);
        return room + count;
    }
    default:
        break;
    }
    size_t at = 0;
    for (size_t p = 0; p < part_count; ++p)
    {
        std::copy(parts[p].first, parts[p].first + parts[p].second, room + at);
        at += parts[p].second;
    }
    sort_by_name(room, room + count, count, name_of);
    return room;
}


// The name of a key's entry.
struct NAME_OF_KEY
{
    const std::vector<NON_DEFAULT_RUN> &runs;

    std::string_view operator()(const NON_DEFAULT_KEY &key) const { return runs[key.run].name_of(key); }
};

// The sorted rows are made in pieces side by side: each piece holds the
// keys of a range of prefixes (all keys of one prefix lie in one piece),
// and the ranges, taken from a sample of the keys, cut them into about as
// many pieces as part_count gives, of about equal size. Each run's keys are sorted as the run is decided,
// so a piece finds its keys of each run as one part of them; gathered in
// the runs' order and sorted, they keep the order found among equal names.
constexpr size_t PIECE_SAMPLE_STEP = 64;

// A run's keys sorted by name, as found among equal names, and its sample
// of them.
void sort_run(NON_DEFAULT_RUN &run)
{
    KEY_ROOM scratch(run.keys.size());
    sort_by_name(run.keys.data(), scratch.data(), run.keys.size(),
                 [&run](const NON_DEFAULT_KEY &key) { return run.name_of(key); });
    // Taken here, while the keys are in this thread's cache: the thread
    // cutting the pieces reads the samples alone, while the others wait.
    run.sample.clear();
    run.sample.reserve(run.keys.size() / PIECE_SAMPLE_STEP + 1);
    for (size_t k = PIECE_SAMPLE_STEP / 2; k < run.keys.size(); k += PIECE_SAMPLE_STEP)
        run.sample.push_back(run.keys[k].prefix);
}

// The runs' samples, each sorted, lying in order in up to this many
// stretches are merged rather than sorted (a merge of all stretches costs
// a few compares a sample, a sort some twelve).
constexpr size_t MERGED_SAMPLE_STRETCHES = 16;

// The pieces by the least prefix of each but the first; each piece finds
// its part of every run's keys as it is made.
struct NON_DEFAULT_PIECES
{
    std::vector<uint64_t> bounds;
    // The keys of all pieces.
    size_t keys = 0;

    size_t count() const { return bounds.size() + 1; }
    // The part [first, last) of a run's sorted keys in piece p.
    std::pair<size_t, size_t> part(const NON_DEFAULT_KEYS &run_keys, size_t p) const
    {
        const auto at = [&run_keys](uint64_t bound) {
            return static_cast<size_t>(
                std::lower_bound(run_keys.begin(), run_keys.end(), bound,
                                 [](const NON_DEFAULT_KEY &key, uint64_t least) { return key.prefix < least; }) -
                run_keys.begin());
        };
        return {p == 0 ? 0 : at(bounds[p - 1]), p == bounds.size() ? run_keys.size() : at(bounds[p])};
    }
};

NON_DEFAULT_PIECES cut_into_pieces(const std::vector<NON_DEFAULT_RUN> &runs)
{
    NON_DEFAULT_PIECES cut;
    for (const NON_DEFAULT_RUN &run : runs)
        cut.keys += run.keys.size();
    KCU_REQUIRE(cut.keys <= UINT32_MAX, "non-default rows can be counted");
    const size_t wanted = part_count(cut.keys);
    if (wanted > 1)
    {
        std::vector<uint64_t> sample;
        for (const NON_DEFAULT_RUN &run : runs)
            sample.insert(sample.end(), run.sample.begin(), run.sample.end());
        // Each run's sample is sorted, and runs of records made in name
        // order continue one another's: the samples are mostly merged at a
        // few turns, while the helpers wait.
        std::array<size_t, MERGED_SAMPLE_STRETCHES> starts;
        if (const size_t stretches =
                find_ordered_stretches(sample.data(), sample.size(), std::less<uint64_t>(), starts))
        {
            const std::unique_ptr<uint64_t[]> scratch = std::make_unique_for_overwrite<uint64_t[]>(sample.size());
            merge_stretches(sample.data(), scratch.get(), sample.size(), std::less<uint64_t>(), starts, stretches);
        }
        else
        {
            std::sort(sample.begin(), sample.end());
        }
        for (size_t p = 1; p < wanted && !sample.empty(); ++p)
        {
            const uint64_t bound = sample[p * sample.size() / wanted];
            if (cut.bounds.empty() || bound > cut.bounds.back())
                cut.bounds.push_back(bound);
        }
    }
    return cut;
}

// The rows made from the runs' keys, piece by piece.
struct NON_DEFAULT_ROWS
{
    // What a run's rows read, side by side (a run itself is some thousand
    // bytes, its place's texts behind a pointer).
    // (A line each, found by a shift.)
    struct alignas(64) RUN_VIEW
    {
        const NON_DEFAULT_ENTRY *entries;
        const char *names;
        const std::string_view *texts;
        std::string_view entity;
        std::string_view section_id;

        // Runs of one place share its texts.
        bool same_place(const RUN_VIEW &other) const
        {
            return entity.data() == other.entity.data() && section_id.data() == other.section_id.data();
        }
    };

    NON_DEFAULT_ROWS(const std::vector<NON_DEFAULT_RUN> &runs, const NON_DEFAULT_PIECES &pieces)
        : runs(runs), pieces(pieces)
    {
        views.reserve(runs.size());
        for (const NON_DEFAULT_RUN &run : runs)
            views.push_back(RUN_VIEW{run.entries.data(), run.names.data(), run.texts.by_id(), run.place->entity,
                                     run.place->section_id});
    }

    const std::vector<NON_DEFAULT_RUN> &runs;
    const NON_DEFAULT_PIECES &pieces;
    std::vector<RUN_VIEW> views;

    size_t size() const { return pieces.keys; }

    // Rows of plain texts, one block each with its texts in it, made a few
    // hundred at a time (each batch call sets up its widths, shared texts
    // and room again): a row's name, setting and default, then its run's
    // place, given once for rows of one place that follow one another.
    static constexpr size_t ROWS_AT_ONCE = 256;
    static constexpr size_t OWN_COLUMNS = 3;
    static constexpr size_t COLUMNS = OWN_COLUMNS + 2;
    // Where places take turns this often (rows of many entities' settings,
    // sorted by name), each row is given with its place.
    static constexpr size_t SHORT_PLACE_RUN = 8;
    static constexpr size_t SHORT_PLACE_RUNS_MAX = 4;

    // Piece p's keys sorted, and its rows into its batch.
    void make_piece(size_t p, RDB_VALUE_ROW_BATCH &batch) const
    {
        std::vector<KEY_PART> parts(runs.size());
        size_t count = 0;
        for (size_t r = 0; r < runs.size(); ++r)
        {
            const auto [first, last] = pieces.part(runs[r].keys, p);
            parts[r] = {runs[r].keys.data() + first, last - first};
            count += last - first;
        }
        // Runs of records made in name order often hold parts that follow
        // one another: their rows are made from where they lie, part after
        // part, not from a copy merged first (once places take turns too
        // often, every later row is given with its place).
        if (parts_follow(parts.data(), parts.size(), NAME_OF_KEY{runs}))
        {
            bool with_places = false;
            for (const auto &[first, size] : parts)
            {
                KEY_LIST keys{first, first + size};
                if (!with_places && size != 0)
                    with_places = !make_rows_by_place(keys, batch);
                make_rows_with_places(keys, batch);
            }
            return;
        }
        KEY_ROOM room(2 * count);
        const NON_DEFAULT_KEY *const keys =
            sort_parts(parts.data(), parts.size(), count, room.data(), NAME_OF_KEY{runs});
        KEY_LIST sorted{keys, keys + count};
        make_rows_by_place(sorted, batch);
        make_rows_with_places(sorted, batch);
    }

private:
    // The sorted entries lie in no order: each entry is asked for early,
    // and its name as its texts are gathered, to be in once the rows are
    // made. AHEAD: whether the key that far ahead is known to be there
    // (yes, no), or is looked for (unknown).
    enum class AHEAD
    {
        UNKNOWN,
        YES,
        NO
    };
    [[gnu::always_inline]] static void ask_for_entry(const RUN_VIEW *views, const NON_DEFAULT_KEY &key)
    {
        prefetch_line(reinterpret_cast<const char *>(&views[key.run].entries[key.entry]));
    }
    [[gnu::always_inline]] static const NON_DEFAULT_ENTRY &entry_of(const RUN_VIEW &view, const NON_DEFAULT_KEY &key)
    {
        const NON_DEFAULT_ENTRY &entry = view.entries[key.entry];
        prefetch_line(view.names + entry.name_begin);
        return entry;
    }

    // Keys in name order where they lie, taken one after the other.
    struct KEY_LIST
    {
        const NON_DEFAULT_KEY *key;
        const NON_DEFAULT_KEY *end;

        size_t left() const { return static_cast<size_t>(end - key); }
        // The keys that may be taken with the key PREFETCH_AHEAD on there.
        size_t left_ahead() const { return left() > PREFETCH_AHEAD ? left() - PREFETCH_AHEAD : 0; }
        const NON_DEFAULT_KEY &front() const { return *key; }
        void skip(size_t taken) { key += taken; }
        // The next key; the entry of the key PREFETCH_AHEAD on is asked for.
        template <AHEAD KNOWN> [[gnu::always_inline]] const NON_DEFAULT_KEY &take(const RUN_VIEW *views)
        {
            if (KNOWN == AHEAD::YES || (KNOWN == AHEAD::UNKNOWN && left() > PREFETCH_AHEAD))
                ask_for_entry(views, key[PREFETCH_AHEAD]);
            return *key++;
        }
    };

    // A row's own columns, written in place one by one (an array made first
    // and copied there is written and read again at once, in pieces of
    // another size).
    [[gnu::always_inline]] static void own_columns(const RUN_VIEW &view, const NON_DEFAULT_ENTRY &entry,
                                                   std::string_view *to)
    {
        to[0] = std::string_view(view.names + entry.name_begin, entry.name_size);
        to[1] = view.texts[entry.shown];
        to[2] = view.texts[entry.default_column];
    }

    // The rows of the keys, their places given once for each run of rows
    // of one place, until places take turns too often; answers whether it
    // made them all (keys is left at the key it stopped at). Each row's
    // texts go into its row as they are found, not gathered first.
    bool make_rows_by_place(KEY_LIST &keys, RDB_VALUE_ROW_BATCH &batch) const
    {
        const RUN_VIEW *const view_list = views.data();
        size_t short_runs = 0;
        // The rows are made in stretches of at most ROWS_AT_ONCE that, but
        // for the last few, have the keys PREFETCH_AHEAD on, or end where
        // the place does: none of it is tested a row but the place.
        while (keys.left() != 0)
        {
            // The place's run, whose place a row of the same run shares.
            const uint32_t place_first_run = keys.front().run;
            const RUN_VIEW &place = view_list[place_first_run];
            const std::array<std::string_view, 2> shared{place.entity, place.section_id};
            // Up to rows rows of the next keys while they are of place.
            const auto add_rows = [&]<AHEAD KNOWN>(size_t rows) __attribute__((always_inline)) {
                auto source = [view_list, keys, &place,
                               place_run = place_first_run](std::array<std::string_view, OWN_COLUMNS> &own)
                    KCU_MUTABLE_ALWAYS_INLINE {
                        const NON_DEFAULT_KEY &key = keys.take<KNOWN>(view_list);
                        const RUN_VIEW &view = view_list[key.run];
                        if (key.run != place_run) [[unlikely]]
                        {
                            if (!place.same_place(view))
                                return false;
                            place_run = key.run;
                        }
                        own_columns(view, entry_of(view, key), own.data());
                        return true;
                    };
                // Names and texts keep room for sixteen bytes.
                return batch.add_text_rows_from<OWN_COLUMNS, 2>(rdb_detail::READABLE_TEXT_ROWS{source}, rows, shared);
            };
            size_t place_rows = 0;
            for (;;)
            {
                const size_t ahead = keys.left_ahead();
                const size_t rows = std::min(ahead != 0 ? ahead : keys.left(), ROWS_AT_ONCE);
                const size_t made = ahead != 0 ? add_rows.template operator()<AHEAD::YES>(rows)
                                               : add_rows.template operator()<AHEAD::NO>(rows);
                keys.skip(made);
                place_rows += made;
                if (made != rows || keys.left() == 0)
                    break;
            }
            if (keys.left() != 0 && place_rows < SHORT_PLACE_RUN && ++short_runs > SHORT_PLACE_RUNS_MAX)
                return false;
        }
        return true;
    }

    // The rows of the keys, each with its place.
    void make_rows_with_places(KEY_LIST &keys, RDB_VALUE_ROW_BATCH &batch) const
    {
        const RUN_VIEW *const view_list = views.data();
        while (keys.left() != 0)
        {
            auto source = [view_list, keys](std::array<std::string_view, COLUMNS> &row) KCU_MUTABLE_ALWAYS_INLINE {
                    const NON_DEFAULT_KEY &key = keys.take<AHEAD::UNKNOWN>(view_list);
                    const RUN_VIEW &view = view_list[key.run];
                    own_columns(view, entry_of(view, key), row.data());
                    row[3] = view.entity;
                    row[4] = view.section_id;
                    return true;
                };
            keys.skip(batch.add_text_rows_from<COLUMNS, 0>(source, std::min(ROWS_AT_ONCE, keys.left()), {}));
        }
    }
};

// The rows are made in pieces by helper threads, each piece into a batch of
// its own, measured as they are made, while this thread appends the pieces'
// batches to the table in order; a piece no helper has taken yet when its
// turn comes is made here, and while a helper still makes it this thread
// makes the next piece not yet taken. Every hand-over is a release store
// and an acquire load of a piece's state.
class NON_DEFAULT_ROW_MAKER
{
public:
    NON_DEFAULT_ROW_MAKER(const NON_DEFAULT_ROWS &rows, size_t pieces, RDB_TABLE_OBJECT &table)
        : m_made(rows), m_pieces(pieces), m_state(pieces)
    {
        for (size_t p = 0; p < pieces; ++p)
            m_batches.emplace_back(table);
    }

    // A helper's work: the next pieces not yet taken, until none is left.
    void help()
    {
        while (help_once())
        {
        }
    }

    // This thread's work: every piece's rows into the table in order.
    // Returns at the first piece that failed; its error is then kept. Never
    // throws.
    void hand_over(RDB_TABLE_OBJECT &table) noexcept
    {
        for (size_t p = 0; p < m_pieces; ++p)
        {
            try
            {
                if (take(p))
                {
                    make(p);
                }
                else
                {
                    // Other pieces are made here while there are any.
                    while (m_state[p].load(std::memory_order_acquire) == TAKEN && help_once())
                    {
                    }
                    wait_while(m_state[p], TAKEN);
                    const uint32_t state = m_state[p].load(std::memory_order_acquire);
                    if (state == FAILED)
                    {
                        m_next.store(m_pieces, std::memory_order_relaxed);
                        return;
                    }
                }
                table.add_value_rows(m_batches[p]);
            }
            catch (...)
            {
                keep_error(std::current_exception());
                m_next.store(m_pieces, std::memory_order_relaxed);
                return;
            }
        }
    }

    // After the helpers are done: the first error is thrown (the rows not
    // appended go with their batches).
    void finish()
    {
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    enum : uint32_t
    {
        FREE,
        TAKEN,
        MADE,
        FAILED,
    };

    // Makes the next piece not yet taken, if any is left; false when none
    // is. A piece that fails stops the taking of pieces.
    bool help_once() noexcept
    {
        const size_t p = m_next.fetch_add(1, std::memory_order_relaxed);
        if (p >= m_pieces)
            return false;
        if (!take(p))
            return true;
        try
        {
            make(p);
            m_state[p].store(MADE, std::memory_order_release);
        }
        catch (...)
        {
            keep_error(std::current_exception());
            m_state[p].store(FAILED, std::memory_order_release);
            m_next.store(m_pieces, std::memory_order_relaxed);
        }
        m_state[p].notify_one();
        return true;
    }
    bool take(size_t p)
    {
        uint32_t expected = FREE;
        return m_state[p].compare_exchange_strong(expected, TAKEN, std::memory_order_relaxed);
    }
    void make(size_t p) { m_made.make_piece(p, m_batches[p]); }
    void keep_error(std::exception_ptr error)
    {
        std::lock_guard<std::mutex> guard(m_error_mutex);
        if (!m_error)
            m_error = std::move(error);
    }

    const NON_DEFAULT_ROWS &m_made;
    const size_t m_pieces;
    std::vector<std::atomic<uint32_t>> m_state;
    std::deque<RDB_VALUE_ROW_BATCH> m_batches;
    alignas(64) std::atomic<size_t> m_next{1};
    std::mutex m_error_mutex;
    std::exception_ptr m_error;
};

// The table's rows in name order.
void make_non_default_rows(const NON_DEFAULT_ROWS &made, RDB_TABLE_OBJECT &table)
{
    const size_t pieces = made.pieces.count();
    const size_t helpers = cpu_helper_threads(pieces);
    table.reserve_rows(static_cast<size_t>(table.get_number_of_rows()) + made.size());
    if (helpers == 0)
    {
        RDB_VALUE_ROW_BATCH batch(table);
        for (size_t p = 0; p < pieces; ++p)
        {
            made.make_piece(p, batch);
            table.add_value_rows(batch);
        }
        return;
    }
    NON_DEFAULT_ROW_MAKER maker(made, pieces, table);
    cpu_run_beside_helpers(helpers, [&maker] { maker.help(); },
                           [&maker, &table]() noexcept { maker.hand_over(table); });
    maker.finish();
}

// The runs decided (body(run) for each) and their rows made into the table
// in name order, in one working of the helpers beside this thread: each
// takes runs until none is left, waits while this thread, once every run
// is decided, cuts the pieces, then takes pieces. One wake-up of the
// helpers a table instead of one for the runs and another for the rows.
template <typename BODY>
void decide_and_make_non_default_rows(std::vector<NON_DEFAULT_RUN> &runs, const BODY &body,
                                      RDB_TABLE_OBJECT &table)
{
    const size_t helpers = cpu_helper_threads(runs.size());
    if (helpers == 0)
    {
        decide_runs(runs, body, "asgn != NULL");
        const NON_DEFAULT_PIECES pieces = cut_into_pieces(runs);
        make_non_default_rows(NON_DEFAULT_ROWS{runs, pieces}, table);
        return;
    }
    enum : uint32_t
    {
        DECIDING,
        MAKING,
        STOPPED,
    };
    const size_t count = runs.size();
    KCU_REQUIRE(count <= UINT32_MAX, "the runs can be counted");
    std::atomic<size_t> next_run{0};
    // The runs not yet decided; whoever decides the last one tells this
    // thread.
    std::atomic<uint32_t> undecided{static_cast<uint32_t>(count)};
    std::atomic<bool> failed{false};
    std::atomic<uint32_t> phase{DECIDING};
    std::mutex error_mutex;
    std::exception_ptr error;
    const auto keep_error = [&](std::exception_ptr e) {
        std::lock_guard<std::mutex> guard(error_mutex);
        if (!error)
            error = std::move(e);
    };
    // Every run taken is counted as decided, its body left out after a
    // failure, so that this thread knows when no run is still being worked.
    const auto decide = [&]() noexcept {
        for (size_t r = next_run.fetch_add(1, std::memory_order_relaxed); r < count;
             r = next_run.fetch_add(1, std::memory_order_relaxed))
        {
            if (!failed.load(std::memory_order_relaxed))
            {
                try
                {
                    body(runs[r]);
                }
                catch (...)
                {
                    keep_error(std::current_exception());
                    failed.store(true, std::memory_order_relaxed);
                }
            }
            if (undecided.fetch_sub(1, std::memory_order_acq_rel) == 1)
                undecided.notify_one();
        }
    };
    std::optional<NON_DEFAULT_PIECES> pieces;
    std::optional<NON_DEFAULT_ROWS> rows;
    std::optional<NON_DEFAULT_ROW_MAKER> maker;
    cpu_run_beside_helpers(
        helpers,
        [&] {
            decide();
            wait_while(phase, DECIDING);
            if (phase.load(std::memory_order_acquire) == MAKING)
                maker->help();
        },
        [&]() noexcept {
            decide();
            for (uint32_t left; (left = undecided.load(std::memory_order_acquire)) != 0;)
                wait_while(undecided, left);
            try
            {
                if (failed.load(std::memory_order_relaxed))
                {
                    phase.store(STOPPED, std::memory_order_release);
                    phase.notify_all();
                    return;
                }
                KCU_REQUIRE(std::none_of(runs.begin(), runs.end(),
                                         [](const NON_DEFAULT_RUN &run) { return run.run.saw_null; }),
                            "asgn != NULL");
                pieces.emplace(cut_into_pieces(runs));
                rows.emplace(NON_DEFAULT_ROWS{runs, *pieces});
                table.reserve_rows(static_cast<size_t>(table.get_number_of_rows()) + rows->size());
                maker.emplace(*rows, pieces->count(), table);
            }
            catch (...)
            {
                keep_error(std::current_exception());
                phase.store(STOPPED, std::memory_order_release);
                phase.notify_all();
                return;
            }
            phase.store(MAKING, std::memory_order_release);
            phase.notify_all();
            maker->hand_over(table);
        });
    if (error)
        std::rethrow_exception(error);
    maker->finish();
}

const ACF_MANAGER *checked_acf_for_report()
{
    const ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    KCU_REQUIRE(acf, "acf_mgr");
    KCU_REQUIRE(!acf->is_revision_information_unavailable(),
                "ACF mananger may have been closed already. It may be needed to write the report");
    return acf;
}
} // namespace

std::vector<uint32_t> kcu_non_default_parts_order(const std::vector<std::vector<std::string>> &parts)
{
    // The names one after another, eight bytes readable past the last.
    std::string text;
    std::vector<std::string_view> placed;
    std::vector<NON_DEFAULT_KEY> keys;
    for (const std::vector<std::string> &part : parts)
        for (const std::string &name : part)
            text += name;
    text.append(8, '\0');
    size_t begin = 0;
    for (const std::vector<std::string> &part : parts)
    {
        for (const std::string &name : part)
        {
            keys.push_back(NON_DEFAULT_KEY{name_prefix(text.data() + begin, name.size()), 0,
                                           static_cast<uint32_t>(keys.size())});
            placed.emplace_back(text.data() + begin, name.size());
            begin += name.size();
        }
    }
    std::vector<KEY_PART> key_parts;
    size_t at = 0;
    for (const std::vector<std::string> &part : parts)
    {
        key_parts.emplace_back(keys.data() + at, part.size());
        at += part.size();
    }
    std::vector<NON_DEFAULT_KEY> room(2 * keys.size());
    const NON_DEFAULT_KEY *sorted =
        sort_parts(key_parts.data(), key_parts.size(), keys.size(), room.data(),
                   [&placed](const NON_DEFAULT_KEY &key) { return placed[key.entry]; });
    std::vector<uint32_t> order;
    for (size_t k = 0; k < keys.size(); ++k)
        order.push_back(sorted[k].entry);
    return order;
}

bool kcu_non_default_sort_has_pext()
{
    return PREFIX_PACKING::pext_is_quick();
}

std::vector<uint32_t> kcu_non_default_name_order(const std::vector<std::string> &names, KCU_PREFIX_PACKING packing)
{
    KCU_REQUIRE(packing == KCU_PREFIX_PACKING::SPAN || kcu_non_default_sort_has_pext(),
                "the processor packs by PEXT");
    // The names one after another, eight bytes readable past the last.
    std::string text;
    std::vector<std::string_view> placed;
    std::vector<NON_DEFAULT_KEY> keys;
    for (const std::string &name : names)
        text += name;
    text.append(8, '\0');
    size_t begin = 0;
    for (const std::string &name : names)
    {
        keys.push_back(NON_DEFAULT_KEY{name_prefix(text.data() + begin, name.size()), 0,
                                       static_cast<uint32_t>(keys.size())});
        placed.emplace_back(text.data() + begin, name.size());
        begin += name.size();
    }
    std::vector<NON_DEFAULT_KEY> scratch(keys.size());
    sort_by_name(keys.data(), scratch.data(), keys.size(),
                 [&placed](const NON_DEFAULT_KEY &key) { return placed[key.entry]; },
                 packing == KCU_PREFIX_PACKING::PEXT);
    std::vector<uint32_t> order;
    for (const NON_DEFAULT_KEY &key : keys)
        order.push_back(key.entry);
    return order;
}

bool kcu_is_tool_setting_reportable(const CMP_FACADE *facade, ACF_VARIABLE_TYPE_ENUM variable)
{
    if (variable < 473 || variable > 476)
        return true;
    const TSET_UTIL util(facade != nullptr ? facade->get_revision_namespace() : nullptr);
    return !util.get_tool(ETI_EDA_CATEGORY_SIMULATION).is_none();
}

bool kcu_is_in_file_categories(const uint8_t *file_categories, ACF_VARIABLE_TYPE_ENUM variable)
{
    KCU_REQUIRE(file_categories != nullptr, "!assignment_types.empty()");
    const int category = acf_get_file_category(variable);
    for (int i = 0; i < MAX_CATEGORIES && file_categories[i] != CATEGORY_END; ++i)
    {
        if (file_categories[i] == category)
            return true;
    }
    return false;
}

RDB_TABLE_OBJECT *kcu_create_compiler_settings_panel(const CMP_FACADE *facade, const std::string &name,
                                                     const uint8_t *file_categories, const int *report_types)
{
    KCU_REQUIRE(facade != nullptr, "facade != NULL");
    RDB_TABLE_OBJECT *table = rdb_create_table(name);
    table->add_row(rdb_create_row({RDB_OPTION, RDB_SETTING, RDB_DEFAULT_VALUE}));

    SETTINGS_ROWS rows;
    LISTED listed;
    const COLLECT_CONTEXT context{facade, checked_acf_for_report(), file_categories, report_traits(report_types),
                                  facade->get_internal_family()};
    HDB_NAMESPACE *revision = facade->get_revision_namespace();
    if (revision != nullptr)
    {
        // Chips first: a chip's own value wins over the revision's.
        std::vector<WALKED_SECTION> sections;
        for (HDB_CHIP *chip : revision->get_chips())
        {
            if (const HDB_SECTION *section = chip->get_section())
                add_settings_sections(sections, *section);
        }
        for (const HDB_SECTION *section : revision->get_sections())
            add_settings_sections(sections, *section);
        std::vector<SETTINGS_RUN> runs;
        cut_into_runs(sections, runs, [](SETTINGS_RUN &run, const ASSIGNMENT_RUN &records, const WALKED_SECTION &) {
            run.run = records;
            run.section_type = records.section->get_type();
        });
        if (!runs.empty())
            KCU_REQUIRE(report_types != nullptr, "!report_types.empty()");
        decide_runs(runs, [&context](SETTINGS_RUN &run) { find_settings_candidates(context, run); },
                    "assignment != NULL");
        for (const SETTINGS_RUN &run : runs)
            for (const HDB_ASSIGNMENT *assignment : run.candidates)
                add_settings_row(context, *assignment, rows, listed);
    }

    KCU_REQUIRE(file_categories != nullptr, "!assignment_types.empty()");
    bool device_row = false;
    bool decided = false;
    for (int i = 0; i < MAX_CATEGORIES && !decided; ++i)
    {
        const int category = file_categories[i];
        if (category >= CATEGORY_END)
            break;
        if (category != 4 && category != 5)
            continue;
        decided = true;
        HDB_CHIP *chip = revision != nullptr ? revision->begin_chip() : nullptr;
        KCU_REQUIRE(chip != nullptr && chip->get_device() != nullptr,
                    "chip != NULL && chip->get_device() != NULL");
        device_row = category == 5 || gen_stricmp(chip->get_device()->get_name(), "AUTO") != 0;
    }
    if (device_row)
    {
        std::vector<std::string> row{acf_get_variable_ui_name_string(ACF_VARIABLE_TYPE_DEVICE),
                                     revision->begin_chip()->get_device()->get_name()};
        const int key = sort_key(ACF_VARIABLE_TYPE_DEVICE, row);
        rows.emplace(key, std::move(row));
    }

    for (auto &[key, cells] : rows)
    {
        const bool changed = cells.size() == 3 && cells[1] != cells[2];
        RDB_TABLE_ROW *row = rdb_create_row(std::move(cells));
        if (changed)
            rdb_set_table_row_color(row, ROW_COLOUR_CHANGED, true);
        table->add_row(row);
    }
    return table;
}

void kcu_add_settings_panels(RDB_FOLDER_OBJECT *app_folder, const KCU_FRAMEWORK *framework,
                             const uint8_t *file_categories, const int *report_types)
{
    KCU_REQUIRE(framework != nullptr && framework->get_facade() != nullptr,
                "framework != NULL && framework->get_facade() != NULL");
    const std::string app_name = framework->get_app_name();
    RDB_FOLDER_OBJECT *folder = app_folder;
    if (gen_stricmp(app_name, "Analysis & Synthesis") == 0)
    {
        RDB_OBJECT *existing = app_folder != nullptr ? app_folder->find_object(RDB_SETTINGS) : nullptr;
        if (existing != nullptr && existing->get_type() == RDB_OBJECT_TYPE_FOLDER)
        {
            folder = rdb_get_folder_by_name(app_folder, RDB_SETTINGS, true);
        }
        else
        {
            folder = new RDB_FOLDER_OBJECT(RDB_SETTINGS);
            KCU_REQUIRE(folder != nullptr, "folder != NULL");
            folder->set_creator_module(framework->get_dbg_name());
            if (app_folder == nullptr || !app_folder->add_object_to_list_top(folder))
            {
                delete folder;
                folder = nullptr;
            }
        }
    }
    const std::string name = app_name + " " + RDB_SETTINGS;
    RDB_TABLE_OBJECT *table =
        kcu_create_compiler_settings_panel(framework->get_facade(), name, file_categories, report_types);
    if (folder == nullptr || table == nullptr)
    {
        delete table;
        MSG_INTERNAL_ERROR::report("folder != NULL && object != NULL", MODULE, __FILE__, __LINE__);
        return;
    }
    table->set_creator_module(framework->get_dbg_name());
    if (RDB_OBJECT *old = folder->find_object(name))
        folder->remove_object_from_list(old);
    folder->add_object_to_list_top(table);
}

void kcu_create_non_default_global_settings_information(const CMP_FACADE *facade, RDB_NEW_TABLE_OBJECT *table)
{
    const ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    KCU_REQUIRE(acf, "acf_manager");
    if (acf->is_revision_information_unavailable())
        return;
    KCU_REQUIRE(table != nullptr && facade != nullptr, "table != NULL && facade != NULL");
    const HDB_NAMESPACE *revision = facade->get_revision_namespace();
    if (revision == nullptr)
        return;
    const std::string top_name = revision->get_name();
    const std::string none = RDB_NONE;
    NON_DEFAULT_WALK walk{top_name, {}, {}};
    walk.add(none, top_name, nullptr, revision->get_sections());
    for (const HDB_SOURCE_COMPONENT *component : revision->get_components())
    {
        KCU_REQUIRE(component != nullptr, "sc != 0");
        if (component->is_primitive())
            continue;
        const std::string &entity = component->get_name() == top_name ? none : component->get_name();
        walk.add(entity, component->get_name(), nullptr, component->get_sections());
    }
    KEPT_RUNS kept;
    std::vector<NON_DEFAULT_RUN> &runs = kept.runs();
    cut_into_shortening_runs(walk.sections, runs,
                             [](NON_DEFAULT_RUN &run, const ASSIGNMENT_RUN &records, const WALKED_SECTION &walked) {
                                 run.run = records;
                                 run.place = walked.place;
                             });
    KCU_REQUIRE(runs.size() <= UINT32_MAX, "the runs can be counted");
    const DEV_FAMILY_ENUM family = facade->get_internal_family();
    const NON_DEFAULT_RUN *first = runs.data();
    decide_and_make_non_default_rows(
        runs,
        [family, first](NON_DEFAULT_RUN &run) {
            find_non_default_settings(family, static_cast<uint32_t>(&run - first), run);
            sort_run(run);
        },
        *table);
}

#undef KCU_MUTABLE_ALWAYS_INLINE
