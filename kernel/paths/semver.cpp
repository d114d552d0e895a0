// Semantic versions: parsing "major.minor.patch[-prerelease][+metadata]" and
// comparing two parsed versions.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruv/path.h"

namespace {

// Reads a version from left to right with a pointer that each helper moves past what it accepted,
// and compares two parsed versions field by field. The three numbers decide first, then the
// pre-release, then the metadata; the first difference settles the result. The two text parts are
// held as checked strings and split into identifiers only when compared.
bool parse_number(const char *&p, long &value)
{
    // strtol would also take leading spaces and a sign, so the first character must be a digit.
    if (!isdigit((unsigned char)*p)) return false;
    errno = 0;
    char *end = nullptr;
    long v = strtol(p, &end, 10);
    if (errno == ERANGE || v < 0) return false;
    value = v;
    p = end;
    return true;
}

// Dot-separated identifiers of letters, digits and hyphens, none empty.
bool parse_part(const char *&p, const char *stops, char *out)
{
    const char *start = p;
    // Runs up to a stop character or the end of the text; with empty stops only the end counts.
    while (*p && !strchr(stops, *p)) {
        if (!isalnum((unsigned char)*p) && *p != '-' && *p != '.') return false;
        // A dot at the start, at the end or next to another dot would leave an empty identifier.
        if (*p == '.' && (p == start || p[1] == 0 || p[1] == '.' || strchr(stops, p[1]))) return false;
        p++;
    }
    size_t n = (size_t)(p - start);
    // Leaves room for the closing zero; a part that is too long fails and is not cut short.
    if (n == 0 || n >= SEMVER_PARTCHARS) return false;
    memcpy(out, start, n);
    out[n] = 0;
    return true;
}

std::vector<std::string> identifiers(const char *part)
{
    std::vector<std::string> out;
    std::string current;
    for (const char *p = part; *p; p++) {
        if (*p == '.') {
            out.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    out.push_back(current);
    return out;
}

bool all_digits(const std::string &s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (!isdigit((unsigned char)c)) return false;
    return true;
}

std::string without_leading_zeros(const std::string &s)
{
    size_t first = s.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : s.substr(first);
}

// Identifier by identifier: numbers by value and below words, words by their bytes;
// with equal leading identifiers the longer list is the greater.
int compare_identifiers(const char *a, const char *b)
{
    std::vector<std::string> x = identifiers(a), y = identifiers(b);
    for (size_t i = 0; i < x.size() && i < y.size(); i++) {
        bool nx = all_digits(x[i]), ny = all_digits(y[i]);
        int c = 0;
        if (nx && ny) {
            std::string sx = without_leading_zeros(x[i]), sy = without_leading_zeros(y[i]);
            // Without leading zeros the longer number is the larger, so 9 comes before 10, and
            // numbers too big for a long still compare rightly.
            c = sx.size() != sy.size() ? (sx.size() < sy.size() ? -1 : 1) : sx.compare(sy);
        } else if (nx != ny) {
            c = nx ? -1 : 1;
        } else {
            c = x[i].compare(y[i]);
        }
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

short sign(long d)
{
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}

}  // namespace

short semver_parse(const char *text, semver *version)
{
    if (!text || !version) return -1;
    // Filled first and copied out at the end, so a failed parse leaves the caller's version as it
    // was.
    semver v{};
    const char *p = text;
    if (!parse_number(p, v.major) || *p++ != '.') return -1;
    if (!parse_number(p, v.minor) || *p++ != '.') return -1;
    if (!parse_number(p, v.patch)) return -1;
    // "1.2.3-rc.1+build.5" gives pre-release "rc.1" and metadata "build.5".
    if (*p == '-') {
        p++;
        if (!parse_part(p, "+", v.prerelease)) return -1;
    }
    if (*p == '+') {
        p++;
        if (!parse_part(p, "", v.metadata)) return -1;
    }
    if (*p) return -1;
    *version = v;
    return 0;
}

// Returns -1, 0 or 1. A null argument gives 0, the same as equal versions.
short semver_compare(const semver *a, const semver *b)
{
    if (!a || !b) return 0;
    if (a->major != b->major) return sign(a->major - b->major);
    if (a->minor != b->minor) return sign(a->minor - b->minor);
    if (a->patch != b->patch) return sign(a->patch - b->patch);
    bool pa = a->prerelease[0] != 0, pb = b->prerelease[0] != 0;
    if (pa != pb) return pa ? -1 : 1;  // a pre-release comes before its release
    if (pa) {
        if (int c = compare_identifiers(a->prerelease, b->prerelease)) return (short)c;
    }
    bool ma = a->metadata[0] != 0, mb = b->metadata[0] != 0;
    // Metadata counts in this order: 1.0.0 comes before 1.0.0+5.
    if (ma != mb) return ma ? 1 : -1;
    if (ma) return (short)compare_identifiers(a->metadata, b->metadata);
    return 0;
}
