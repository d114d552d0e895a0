// A zip reader and writer of the tests' own, independent of the bundle's library: the
// reader walks the central directory and gives every header field, the writer makes
// stored entries with whatever names, attributes, hosts and extra fields a test needs,
// hostile ones included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ziptest {

inline uint32_t crc32_of(const std::string &data)
{
    uint32_t crc = 0xffffffffu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline uint32_t le(const std::string &s, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

inline void put(std::string &s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

struct Entry {
    std::string name;
    uint16_t made_by = 0x0315;
    uint16_t needed = 20;
    uint16_t method = 0;
    uint16_t dos_time = 0;
    uint16_t dos_date = 0x21;  // 1980-01-01
    uint32_t crc = 0;
    uint32_t compressed = 0;
    uint32_t uncompressed = 0;
    uint32_t external = 0;
    std::string central_extra;
    std::string local_extra;
    std::string data;  // as stored
};

// The entries of an archive's central directory, in order; empty when it has none.
inline std::vector<Entry> read_central(const std::string &zip)
{
    std::vector<Entry> out;
    if (zip.size() < 22) return out;
    size_t end = zip.size() - 22;
    while (end > 0 && le(zip, end, 4) != 0x06054b50) end--;
    if (le(zip, end, 4) != 0x06054b50) return out;
    const uint32_t count = le(zip, end + 10, 2);
    size_t at = le(zip, end + 16, 4);
    for (uint32_t i = 0; i < count && at + 46 <= zip.size() && le(zip, at, 4) == 0x02014b50; i++) {
        Entry e;
        e.made_by = static_cast<uint16_t>(le(zip, at + 4, 2));
        e.needed = static_cast<uint16_t>(le(zip, at + 6, 2));
        e.method = static_cast<uint16_t>(le(zip, at + 10, 2));
        e.dos_time = static_cast<uint16_t>(le(zip, at + 12, 2));
        e.dos_date = static_cast<uint16_t>(le(zip, at + 14, 2));
        e.crc = le(zip, at + 16, 4);
        e.compressed = le(zip, at + 20, 4);
        e.uncompressed = le(zip, at + 24, 4);
        const uint32_t name_length = le(zip, at + 28, 2), extra_length = le(zip, at + 30, 2),
                       comment_length = le(zip, at + 32, 2);
        e.external = le(zip, at + 38, 4);
        const uint32_t local = le(zip, at + 42, 4);
        e.name = zip.substr(at + 46, name_length);
        e.central_extra = zip.substr(at + 46 + name_length, extra_length);
        if (local + 30 <= zip.size()) {
            const uint32_t ln = le(zip, local + 26, 2), lx = le(zip, local + 28, 2);
            e.local_extra = zip.substr(local + 30 + ln, lx);
            e.data = zip.substr(local + 30 + ln + lx, e.compressed);
        }
        out.push_back(e);
        at += 46 + name_length + extra_length + comment_length;
    }
    return out;
}

// A stored entry holding data (sizes and CRC filled in).
inline Entry stored(const std::string &name, const std::string &data, uint32_t mode)
{
    Entry e;
    e.name = name;
    e.data = data;
    e.crc = crc32_of(data);
    e.compressed = e.uncompressed = static_cast<uint32_t>(data.size());
    e.external = mode << 16;
    return e;
}

// The fields the local and the central header share, from the version needed on.
inline void put_fields(std::string &s, const Entry &e, const std::string &extra)
{
    put(s, e.needed, 2);
    put(s, 0, 2);
    put(s, e.method, 2);
    put(s, e.dos_time, 2);
    put(s, e.dos_date, 2);
    put(s, e.crc, 4);
    put(s, e.compressed, 4);
    put(s, e.uncompressed, 4);
    put(s, static_cast<uint32_t>(e.name.size()), 2);
    put(s, static_cast<uint32_t>(extra.size()), 2);
}

// The archive of the entries; entry_count overrides the directory's count when non-zero
// (a count above 65,535 is written in the 64-bit end records).
inline std::string write_archive(const std::vector<Entry> &entries, uint32_t entry_count = 0)
{
    std::string zip, central;
    for (const Entry &e : entries) {
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        put(zip, 0x04034b50, 4);
        put_fields(zip, e, e.local_extra);
        zip += e.name + e.local_extra + e.data;
        put(central, 0x02014b50, 4);
        put(central, e.made_by, 2);
        put_fields(central, e, e.central_extra);
        put(central, 0, 2);
        put(central, 0, 2);
        put(central, 0, 2);
        put(central, e.external, 4);
        put(central, offset, 4);
        central += e.name + e.central_extra;
    }
    const uint32_t at = static_cast<uint32_t>(zip.size());
    const uint32_t count = entry_count ? entry_count : static_cast<uint32_t>(entries.size());
    zip += central;
    if (count > 0xffff) {
        const uint32_t record = static_cast<uint32_t>(zip.size());
        put(zip, 0x06064b50, 4);
        put(zip, 44, 4), put(zip, 0, 4);  // size of the rest, 64-bit
        put(zip, 0x0315, 2);
        put(zip, 45, 2);
        put(zip, 0, 4);
        put(zip, 0, 4);
        put(zip, count, 4), put(zip, 0, 4);
        put(zip, count, 4), put(zip, 0, 4);
        put(zip, static_cast<uint32_t>(central.size()), 4), put(zip, 0, 4);
        put(zip, at, 4), put(zip, 0, 4);
        put(zip, 0x07064b50, 4);
        put(zip, 0, 4);
        put(zip, record, 4), put(zip, 0, 4);
        put(zip, 1, 4);
    }
    const uint32_t short_count = count > 0xffff ? 0xffff : count;
    put(zip, 0x06054b50, 4);
    put(zip, 0, 4);
    put(zip, short_count, 2);
    put(zip, short_count, 2);
    put(zip, static_cast<uint32_t>(central.size()), 4);
    put(zip, at, 4);
    put(zip, 0, 2);
    return zip;
}

}  // namespace ziptest
