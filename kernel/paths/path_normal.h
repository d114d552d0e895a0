// The normal form the path layer keeps paths in, worked out on the text alone: "." and
// empty names (repeated separators) drop out, ".." takes back the name before it,
// climbs no higher than the root of an absolute path and stays at the front of a
// relative one; no separator trails but the root's own; an empty text stays empty and
// a relative one that comes to nothing is ".".
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace ruv::paths {

inline std::string normal_form(std::string_view path)
{
    if (path.empty()) return {};
    const bool absolute = path[0] == '/';
    std::string out;
    out.reserve(path.size());
    if (absolute) out.push_back('/');
    const size_t base = out.size();  // nothing before this is ever taken back
    size_t kept = 0;                 // names in `out` that a ".." may take back
    const char *p = path.data();
    const char *const end = p + path.size();
    while (p < end) {
        const char *stop = static_cast<const char *>(memchr(p, '/', static_cast<size_t>(end - p)));
        if (!stop) stop = end;
        const size_t n = static_cast<size_t>(stop - p);
        if (n == 0 || (n == 1 && p[0] == '.')) {
            // nothing to keep
        } else if (n == 2 && p[0] == '.' && p[1] == '.') {
            if (kept > 0) {
                const size_t slash = out.find_last_of('/');
                out.resize(slash == std::string::npos || slash < base ? base : slash);
                kept--;
            } else if (!absolute) {
                if (out.size() > base) out.push_back('/');
                out.append("..");
            }
        } else {
            if (out.size() > base) out.push_back('/');
            out.append(p, n);
            kept++;
        }
        p = stop + 1;
    }
    if (out.empty()) out.push_back('.');
    return out;
}

}  // namespace ruv::paths
