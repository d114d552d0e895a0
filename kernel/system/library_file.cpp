// The file libruv was loaded from, found among the loaded objects by address.
#include "kernel/system/library_file.h"

#include <link.h>

#include <cstdint>

namespace ruv {

namespace {

struct Search {
    uintptr_t address;
    std::string file;
};

int find_object(dl_phdr_info *info, size_t, void *data)
{
    auto *search = static_cast<Search *>(data);
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        // The range is half open and uses the size in memory, so a segment's zero-filled tail
        // counts too.
        if (search->address >= start && search->address < start + segment.p_memsz) {
            if (info->dlpi_name) search->file = info->dlpi_name;
            // A non-zero result stops dl_iterate_phdr at this object.
            return 1;
        }
    }
    return 0;
}

std::string find_library_file()
{
    // This function's own address serves as the probe, since its code lies inside libruv; no match
    // leaves the name empty.
    Search search{reinterpret_cast<uintptr_t>(&library_file), {}};
    dl_iterate_phdr(find_object, &search);
    return search.file;
}

}  // namespace

const std::string &library_file()
{
    static const std::string file = find_library_file();
    return file;
}

}  // namespace ruv
