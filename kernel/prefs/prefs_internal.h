// What the preference files share inside kernel/prefs: finding the preferences
// folder, reading a JSON or text file of it so that a file that does not parse is
// kept aside instead of being lost, and replacing a file safely.
#pragma once

#include <string>

#include "ruv/core.h"

namespace ruv_prefs {

// The path id of the preferences folder ("" = the folder itself, else a subfolder),
// made when create is true. 0 and *path, or non-zero and *path 0.
short folder(const char *subfolder, bool create, short *path);

// broken: the file could not be read and was kept aside (a fresh file may be
// written); stuck: it could not be read nor kept aside, so it must not be written
// over in this run.
enum class ReadResult { ok, missing, broken, stuck };

// Reads the JSON dictionary file `name` of folder `path`. A file that exists but
// does not hold a JSON dictionary is renamed aside (see keep_aside) and reported
// once on the console with `what` naming the file's use.
ReadResult read_json(const char *name, short path, dictionary **d, const char *what);

// Reads the whole text file `name` of folder `path` into *text (UTF-8): ok,
// missing, or broken for a file that is there but cannot be read as text (nothing
// is kept aside here).
ReadResult read_text(const char *name, short path, std::string &text);

// Reads the message file `name` of folder `path` (0: the preferences folder) and
// sends its messages to the objects bound to their first symbols.
ReadResult read_messages(const char *name, short path);

// Renames the file aside to "<name>.broken" (".broken-2", ... when taken) and posts
// "<what>: <name> could not be read: kept as <new name>, defaults used". 0 when renamed.
short keep_aside(const char *name, short path, const char *what);

// Writes the text into a temporary file of its own beside `name` and renames it over
// `name`. 0, or non-zero when the old file was left as it was.
short write_text(const char *name, short path, long type, const std::string &text);

// True on the main thread (or before the threads exist).
bool on_main_thread();

}  // namespace ruv_prefs
