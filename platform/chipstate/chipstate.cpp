// The chip database entry and its model.
#include "chipstate/chipstate.h"
#include "chipstate/chipstate_sdm.h"

#include <sstream>

std::string CDB_CHIP_DB_ENTRY::get_setting(const std::string &name) const
{
    auto it = m_settings.find(name);
    return it == m_settings.end() ? std::string() : it->second;
}

// A stored value wins, even a stored 0; the switch gives the default for variables never set: -1
// for 801, RESERVED_UNRESERVED for 719, 0 for the rest.
int CDB_CHIP_DB_ENTRY::get_device_option(int variable) const
{
    const auto it = m_device_options.find(variable);
    if (it != m_device_options.end())
        return it->second;
    switch (variable)
    {
    case 801:
        return -1;
    case 719:
        return RESERVED_UNRESERVED;
    default:
        return 0;
    }
}

// Pin ids from 0 to just below k_indexed_pins are answered from a vector indexed by id, other ids
// from the map. An id past the vector's end gives 0, so the vector must hold every such low pin
// that m_pin_voltages holds.
int CDB_CHIP_DB_ENTRY::get_voltage_at_pin(int pin_id) const
{
    if (pin_id >= 0 && pin_id < k_indexed_pins)
        return static_cast<size_t>(pin_id) < m_pin_voltage_by_id.size() ? m_pin_voltage_by_id[static_cast<size_t>(pin_id)]
                                                                         : 0;
    const auto it = m_pin_voltages.find(pin_id);
    return it == m_pin_voltages.end() ? 0 : it->second;
}

int CDB_CHIP_DB_ENTRY::get_dev_voltage_at_iobank(int bank) const
{
    const auto it = m_bank_voltages.find(bank);
    return it == m_bank_voltages.end() ? 0 : it->second;
}

// Decides whether write_bytes() adds the config section. A map counts as soon as it has an entry,
// even one with value 0, while a core voltage or temperature of 0 counts as unset; leaving those
// out loses nothing because read_bytes() starts them at 0.
bool CDB_CHIP_DB_ENTRY::has_configuration() const
{
    return !m_device_options.empty() || !m_pin_voltages.empty() || !m_bank_voltages.empty() || m_core_mv != 0 ||
           m_min_tj != 0 || m_max_tj != 0;
}

namespace
{
void put_text(std::ostream &os, const std::string &s) { os << s.size() << ' ' << s << '\n'; }

// Reads back what put_text() wrote: "ab c" is stored as "4 ab c" and a newline. The length prefix
// lets a text hold spaces and newlines. A length above limit is refused before the resize, so
// damaged input cannot demand a huge buffer. On false, s may hold part of the text.
bool get_text(std::istream &is, std::string &s, size_t limit)
{
    size_t len = 0;
    if (!(is >> len) || is.get() != ' ' || len > limit)
    {
        return false;
    }
    s.resize(len);
    is.read(s.data(), static_cast<std::streamsize>(len));
    return static_cast<size_t>(is.gcount()) == len && is.get() == '\n';
}
} // namespace

// Stored form: the device, the setting count, then name and value pairs;
// every text as "<length> <bytes>\n"; then one line "<part> <timing part>
// <base family> <user family>". Bytes without that line (written before the
// chosen device was kept) read as no device chosen. When the entry targets
// migration devices (or shares their pin frame) a last section follows:
// "migration <same frame 0|1> <count>\n" and each device's name as a text.
// When the entry holds configuration options, conditions or supply voltages,
// a last section follows: "config <core mV> <min Tj> <max Tj> <options>
// <pin voltages> <bank voltages>\n", then each map's "<key> <value>\n" pairs
// in key order.
bool CDB_CHIP_DB_ENTRY::write_bytes(std::string &out) const
{
    std::ostringstream os;
    put_text(os, m_device);
    os << m_settings.size() << '\n';
    for (const auto &[k, v] : m_settings)
    {
        put_text(os, k);
        put_text(os, v);
    }
    os << static_cast<int>(m_part) << ' ' << static_cast<int>(m_timing_part) << ' '
       << static_cast<int>(m_base_family) << ' ' << static_cast<int>(get_user_family()) << '\n';
    if (!m_migration_devices.empty() || m_migration_same_frame)
    {
        os << "migration " << (m_migration_same_frame ? 1 : 0) << ' ' << m_migration_devices.size() << '\n';
        for (const std::string &device : m_migration_devices)
            put_text(os, device);
    }
    if (has_configuration())
    {
        // With 850 mV, temperatures 0 and 100 and the single option 719 = 2, this section reads
        // "config 850 0 100 1 0 0", then "719 2".
        os << "config " << m_core_mv << ' ' << m_min_tj << ' ' << m_max_tj << ' ' << m_device_options.size() << ' '
           << m_pin_voltages.size() << ' ' << m_bank_voltages.size() << '\n';
        // The order must match both the counts in the line above and the maps array in
        // read_bytes().
        for (const std::map<int, int> *map : {&m_device_options, &m_pin_voltages, &m_bank_voltages})
        {
            for (const auto &[key, value] : *map)
                os << key << ' ' << value << '\n';
        }
    }
    out = os.str();
    return true;
}

// Parses into locals and assigns the members only once the whole input has been accepted, so a
// false return leaves the entry as it was. Counts are checked against the input size before their
// loops run, which bounds the work on damaged input.
bool CDB_CHIP_DB_ENTRY::read_bytes(const std::string &in)
{
    std::istringstream is(in);
    std::string device;
    size_t count = 0;
    if (!get_text(is, device, in.size()) || !(is >> count) || count > in.size())
    {
        return false;
    }
    std::map<std::string, std::string> settings;
    for (size_t i = 0; i < count; ++i)
    {
        std::string k, v;
        if (!get_text(is, k, in.size()) || !get_text(is, v, in.size()))
        {
            return false;
        }
        settings[k] = v;
    }
    int chosen[4] = {DEV_PART_INVALID, DEV_PART_INVALID, DEV_FAMILY_INVALID, DEV_FAMILY_INVALID};
    std::set<std::string> migration_devices;
    int same_frame = 0;
    int core_mv = 0;
    int min_tj = 0;
    int max_tj = 0;
    std::map<int, int> options;
    std::map<int, int> pin_voltages;
    std::map<int, int> bank_voltages;
    if (is.peek() != std::char_traits<char>::eof())
    {
        for (int &value : chosen)
        {
            if (!(is >> value) || value < 0)
            {
                return false;
            }
        }
        // Extraction stops at the newline, so it has to be taken here for peek() below to see the
        // end of input.
        if (is.get() != '\n')
        {
            return false;
        }
        std::string word;
        // Stays empty at the end of input; otherwise it names the next section, and migration has
        // to come before config.
        if (is.peek() != std::char_traits<char>::eof() && !(is >> word))
        {
            return false;
        }
        if (word == "migration")
        {
            size_t devices = 0;
            if (!(is >> same_frame) || (same_frame != 0 && same_frame != 1) || !(is >> devices) ||
                devices > in.size() || is.get() != '\n')
            {
                return false;
            }
            for (size_t i = 0; i < devices; ++i)
            {
                std::string device;
                if (!get_text(is, device, in.size()))
                {
                    return false;
                }
                migration_devices.insert(std::move(device));
            }
            // Without the clearing, an input ending here would leave "migration" in word and fail
            // the final check.
            word.clear();
            if (is.peek() != std::char_traits<char>::eof() && !(is >> word))
            {
                return false;
            }
        }
        if (word == "config")
        {
            size_t counts[3] = {0, 0, 0};
            if (!(is >> core_mv >> min_tj >> max_tj >> counts[0] >> counts[1] >> counts[2]) || is.get() != '\n')
            {
                return false;
            }
            std::map<int, int> *maps[3] = {&options, &pin_voltages, &bank_voltages};
            for (int m = 0; m < 3; ++m)
            {
                // Each pair takes at least four bytes.
                if (counts[m] > in.size() / 4)
                {
                    return false;
                }
                for (size_t i = 0; i < counts[m]; ++i)
                {
                    int key = 0;
                    int value = 0;
                    // A key that occurs twice makes emplace() fail, and the input is rejected.
                    if (!(is >> key >> value) || is.get() != '\n' || !maps[m]->emplace(key, value).second)
                    {
                        return false;
                    }
                }
            }
            word.clear();
        }
        // Catches an unknown section word and any bytes left over after the last section.
        if (!word.empty() || is.peek() != std::char_traits<char>::eof())
        {
            return false;
        }
    }
    m_device = device;
    m_settings = std::move(settings);
    m_migration_devices = std::move(migration_devices);
    m_migration_same_frame = same_frame == 1;
    m_core_mv = core_mv;
    m_min_tj = min_tj;
    m_max_tj = max_tj;
    m_device_options = std::move(options);
    m_pin_voltages = std::move(pin_voltages);
    // The vector is derived from the map and not stored, so it is rebuilt; emptying it first
    // removes the voltages of the previous pins.
    m_pin_voltage_by_id.clear();
    for (const auto &[pin_id, voltage] : m_pin_voltages)
        index_pin_voltage(pin_id, voltage);
    m_bank_voltages = std::move(bank_voltages);
    m_part = static_cast<DEV_PART_ENUM>(chosen[0]);
    m_timing_part = static_cast<DEV_PART_ENUM>(chosen[1]);
    m_base_family = static_cast<DEV_FAMILY_ENUM>(chosen[2]);
    set_user_family(static_cast<DEV_FAMILY_ENUM>(chosen[3]));
    return true;
}

bool CDB_CHIP_KDB_MODEL::write_bytes(std::string &out) const
{
    if (!m_entry)
    {
        // Cannot be mistaken for an entry, whose bytes begin with the decimal length of the device
        // name.
        out = "none";
        return true;
    }
    return m_entry->write_bytes(out);
}

bool CDB_CHIP_KDB_MODEL::read_bytes(const std::string &in)
{
    if (in == "none")
    {
        m_entry.reset();
        return true;
    }
    // Read into a new entry, so the current one survives input that fails to parse.
    auto e = std::make_unique<CDB_CHIP_DB_ENTRY>();
    if (!e->read_bytes(in))
    {
        return false;
    }
    m_entry = std::move(e);
    return true;
}

int cdb_get_num_of_sdm_io(const CDB_CHIP_DB_ENTRY &chip)
{
    const DEV_FAMILY_ENUM family = chip.get_base_family_enum();
    // The base family decides, not the user family: 17 for the two named families, 0 for the
    // others.
    return family == DEV_FAMILY_SARNDEL || family == DEV_FAMILY_PELLISH ? 17 : 0;
}
