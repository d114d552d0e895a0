// File names of dictionary files: the suffix that goes with a file type.
#include <cstring>

#include "ruv/dict.h"
#include "ruv/path.h"

namespace {

// Appends text when the result still fits in size - 1 characters.
void append_suffix(char *name, long size, const char *suffix)
{
    size_t have = std::strlen(name), more = std::strlen(suffix);
    if (static_cast<long>(have + more) >= size) return;
    std::memcpy(name + have, suffix, more + 1);
}

}  // namespace

void dictobj_enforce_filesuffix(char *name, long size, long *type)
{
    if (!name || !type || size <= 0) return;
    const char *dot = std::strrchr(name, '.');
    const char *suffix = dot ? dot : "";
    bool json = std::strcmp(suffix, ".json") == 0;
    bool yaml = std::strcmp(suffix, ".yaml") == 0 || std::strcmp(suffix, ".yml") == 0;
    if (*type == static_cast<long>(FILETYPE_JSON)) {
        if (!json) append_suffix(name, size, ".json");
    } else if (*type == static_cast<long>(FILETYPE_YAML)) {
        if (!yaml) append_suffix(name, size, ".yaml");
    } else if (*type == 0) {
        if (yaml) {
            *type = static_cast<long>(FILETYPE_YAML);
        } else {
            *type = static_cast<long>(FILETYPE_JSON);
            if (!json) append_suffix(name, size, ".json");
        }
    }
}
