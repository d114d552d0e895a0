// Shared pieces of the "yaml" class: the reader and writer behind its two methods,
// and how a plain YAML scalar is taken (number, boolean, null or text), which the
// writer also asks so that a text that would read back as something else is quoted.
#pragma once

#include <string>

#include "ruv/core.h"

namespace ruv_yaml {

// Deepest nesting of mappings and sequences read or written.
constexpr int kMaxDepth = 1024;
// Most values one document may expand to (aliases may repeat a node many times).
constexpr long kMaxValues = 10'000'000;
// Largest file read.
constexpr long kMaxFileSize = 1L << 30;

// What a plain scalar stands for: the atom it reads as. Texts that are not a number,
// boolean or null give false (and a is untouched).
bool resolve_plain(const std::string &text, atom *a);

// 0 and *d the document's dictionary (the caller owns it), or an error code; the
// errors are posted on the console.
long read_file(const char *filename, short path, dictionary **d);
// 0, or an error code (posted). The file is replaced whole or not at all.
long write_file(dictionary *d, const char *filename, short path);

}  // namespace ruv_yaml
