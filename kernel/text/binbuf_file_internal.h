// Pieces shared by the message-file files: the binary form's reader and writer over a
// tool file, and the safe save that writes a file under a temporary name beside the
// final one and then replaces it.
#pragma once

#include <string>
#include <vector>

#include "ruv/binbuf.h"
#include "ruv/toolfile.h"

namespace ruv_binfile {

// Writes the header and every atom of b in the binary form; false when the tool file
// reported a write error.
bool write_binary(toolfile *f, binbuf *b);

// How a read of the binary form ended.
enum class ReadResult { ok, damaged, no_memory };

// Reads the header and then atoms to the end of the file. Damage (a cut atom, an
// unknown tag, a symbol index beyond the symbols read so far, a bad size) is posted
// with the file name and answers damaged; atoms holds nothing useful then.
// check_version: a header other than 2 or 3 answers damaged after "%s: bad magic
// number" (or the caller's own text). macroman: symbols that are not UTF-8 are read
// as Mac Roman.
struct ReadOptions {
    bool check_version = true;
    bool macroman = false;
    const char *bad_header = "%s: bad magic number";
};
ReadResult read_binary(toolfile *f, const char *name, const ReadOptions &options, std::vector<atom> &atoms);

// A name for the temporary file beside `name` in the folder (no file of that name
// exists), or `name` itself when it holds a folder separator.
std::string temporary_name(const char *name, short path);

// Replaces the final file by the temporary one after a successful write; on failure
// the temporary file is removed and the old file stays. 0, or the error (also stored
// in g_ruv_file_error).
long finish_save(const std::string &temporary, const char *name, short path, long type, long write_error);

}  // namespace ruv_binfile
