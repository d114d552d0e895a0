// The zip archive routines of the zipwell bundle: packing a file or folder tree with
// its modes, links, times and user attributes, and unpacking it again without ever
// writing outside the destination folder.
#pragma once

#include <stddef.h>
#include <time.h>

#include <string>

namespace zipwell {

// Entries and archives larger than these are refused when read.
constexpr unsigned long kMaxEntrySize = 1UL << 30;
constexpr unsigned long kMaxEntries = 100000;
constexpr size_t kMaxNameBytes = 1024;

// Packs the file or folder at source into a new archive; 1 on success, 0 on failure
// (a partial archive is left closed on disk). level -1 is the library's default.
int compress_path(const char *source, const char *archive, int level);
// As compress_path, then gives the archive the source's access and modification times.
int compress_path_preserving_time(const char *source, const char *archive, int level);

// Unpacks the archive into the folder dest (ending in "/"); 1 on success, 0 when an
// entry is refused or fails. With project non-null (room for 2,048 bytes) it receives
// the path of the last project document of the archive, or stays empty. With why
// non-null it receives what made the unpacking refuse the archive (empty otherwise),
// so that a refused archive is told in one line.
int do_decompress_path(const char *archive, const char *dest, char *project, std::string *why = nullptr);

// Joins the parts (a null-terminated list) with "/" into out (room for 1,024 bytes).
// 1, or 0 when the text grows too long.
int combine_paths(char *out, const char *const *parts);

// The modification time held in the first block of a zip extra field. 1 when found.
int zipwell_extrafield_to_localtime(const unsigned char *extra, size_t length, struct tm *out);

// The suffix of name counts as one whose data is packed without compression.
bool is_raw_suffix(const char *name);

}  // namespace zipwell
