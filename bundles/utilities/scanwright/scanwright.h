// What the parts of the scanwright bundle share: the three info folders, the scan
// context that tells which info files a scan or import left stale, and reading an info
// file without troubling the console.
#pragma once

#include <string>
#include <vector>

#include "ruv/dictionary.h"
#include "ruv/object.h"

namespace scanwright {

enum Format { kVst = 0, kVst3 = 1, kAudioUnit = 2, kFormats = 3 };

struct FormatInfo {
    const char *folder;      // in the preferences folder
    const char *infosuffix;  // of its info files
    long infotype;
    const char *plugsuffix;  // of its plug-in bundles (none for AudioUnits)
    const char *volume;      // the path volume naming the folder
    const char *listname;    // the scanner's list
    const char *deadname;    // the scanner's list of what it could not scan
};

const FormatInfo &format_info(int format);

// The native path of a format's info folder, made when missing; empty when it cannot
// be had.
std::string info_folder(int format, bool create);

struct ScanContext {
    struct Folder {
        std::string dir;  // empty: no folder
        short path = 0;
        std::vector<std::string> stale;  // names of the info files not yet handled
    } folders[kFormats];
};

void context_initialize(ScanContext &context);
// With remove, every info file still named stale is deleted first.
void context_cleanup(ScanContext &context, bool remove);
// Takes the name off the folder's stale list.
void mark_handled(ScanContext::Folder &folder, const std::string &name);

// The info file as a dictionary (the caller frees it), or null when it is missing, too
// large or not a JSON object.
dictionary *read_info(const std::string &file);
// JSON text that is one object, as a dictionary (the caller frees it); else null.
dictionary *parse_object(const std::string &text);

// Whether the dictionary holds the text key equal to value (any value when null).
bool has_text(dictionary *d, const char *key, const char *value = nullptr);

// The start-up scan (once a run): the plug-in folders into info files.
long startup_scan();

// Lets the next start-up scan run again (after a reset scan).
void reset_startup();

// The scanner link: binds the scan and progress functions and makes the status object.
void register_link();
// The scan-status object every "vstscan" box attaches to; null before the bundle loads.
object *status_object();
// Has a running scan kill its scanner and stop.
void quit_scan();

// The "vstscan" box class, registered by the bundle.
void register_box();

// Imports the scanner's lists of every format into info files and block lists.
void finish_scan();

// Largest scanned list read; a larger one is refused.
constexpr long kMaxListBytes = 64L << 20;

}  // namespace scanwright
