// JSON files: a dictionary read from, or written to, a file in a folder given by path id,
// and a patcher document read with its boxes and cords left in the text.
#include <cstring>
#include <string>
#include <vector>

#include "kernel/paths/path_internal.h"
#include "kernel/text/json_reader_internal.h"
#include "ruv/atom.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sysfile.h"

namespace {

// The text of a JSON file, with the console lines of dictionary_read for a file that
// cannot be had.
long read_text(const char *filename, short path, ruv_handle *out)
{
    *out = nullptr;
    sysfile *f = nullptr;
    const short opened = path_opensysfile(filename, path, &f, READ_PERM);
    if (opened != 0 || !f) return opened != 0 ? opened : -1;
    sysfile_offset size = 0;
    sysfile_geteof(f, &size);
    if (size > JSON_FILE_MAXSIZE) {
        sysfile_close(f);
        error("dictionary_read: %s is larger than the %ld bytes a JSON file may have", filename, JSON_FILE_MAXSIZE);
        return -1;
    }
    ruv_handle text = sysmem_newhandle(0);
    if (!text) {
        sysfile_close(f);
        return -1;
    }
    const ruv_err readerr = sysfile_readtextfile(f, text, 0, 0);
    sysfile_close(f);
    if (readerr != 0) {
        sysmem_freehandle(text);
        error("dictionary_read: %s could not be read as text (error %ld)", filename, static_cast<long>(readerr));
        return readerr;
    }
    *out = text;
    return 0;
}

void report_parse_error(jsonreader *reader, const char *text, const char *filename)
{
    char message[JSONREADER_ERRORSTRING_SIZE];
    jsonreader_errorstring(reader, text, message);
    cpost("dictionary_read error in %s:\n", filename);
    cpost("%s", message);
    cpost("\n");
    error("dictionary_read: %s: %s", filename, message);
}

// The dictionary a parse made, or null: a top-level array is no dictionary.
dictionary *dictionary_result(atom &result)
{
    if (result.type != atomtype_obj || !result.value.v_obj) return nullptr;
    if (atomisdictionary(&result)) return static_cast<dictionary *>(result.value.v_obj);
    object_free(result.value.v_obj);
    return nullptr;
}

// Reads the file's text and parses it, passing over arrays when passed is given, its
// strings made symbols at once when symbols is.
long read_parsed(const char *filename, short path, ruv_handle *text, dictionary **d,
                 std::vector<ruv::json::PassedArray> *passed, bool symbols = false)
{
    *d = nullptr;
    const long readerr = read_text(filename, path, text);
    if (readerr != 0) return readerr;
    jsonreader *reader = jsonreader_new();
    if (!reader) return -1;
    atom result{};
    const long length = sysmem_handlesize(*text);
    const long err = symbols ? jsonreader_parse_symbols(reader, **text, length, &result)
                             : jsonreader_parse_passing(reader, **text, length, &result, passed);
    if (err != 0)
        report_parse_error(reader, **text, filename);
    else
        *d = dictionary_result(result);
    object_free(reader);
    return err;
}

}  // namespace

namespace {

long read_whole(const char *filename, short path, dictionary **d, bool symbols)
{
    if (!d) return -1;
    *d = nullptr;
    if (!filename) return -1;
    ruv_handle text = nullptr;
    const long err = read_parsed(filename, path, &text, d, nullptr, symbols);
    if (text) sysmem_freehandle(text);
    return err;
}

}  // namespace

long dictionary_read(const char *filename, short path, dictionary **d)
{
    return read_whole(filename, path, d, false);
}

long dictionary_read_symbols(const char *filename, short path, dictionary **d)
{
    return read_whole(filename, path, d, true);
}

long dictionary_read_passing(const char *filename, short path, ruv::json::PassedDocument *doc)
{
    if (!doc || !filename) return -1;
    doc->names = ruv::json::LocalNames::now();
    const long err = read_parsed(filename, path, &doc->text, &doc->d, &doc->passed);
    doc->length = doc->text ? sysmem_handlesize(doc->text) : 0;
    if (err != 0 || !doc->d) {
        doc->passed.clear();
        if (doc->text) sysmem_freehandle(doc->text);
        doc->text = nullptr;
        doc->length = 0;
    }
    return err;
}

long dictionary_write(dictionary *d, const char *filename, short path)
{
    if (!d || !filename) return -1;
    jsonwriter *w = jsonwriter_new();
    if (!w) return -1;
    ruv_handle text = nullptr;
    if (jsonwriter_writedictionary(w, d) != 0 || jsonwriter_getoutput(w, &text) != 0 || !text) {
        object_free(w);
        return -1;
    }
    const long err = path_writetextfile(filename, path, FILETYPE_JSON, text);
    object_free(w);
    if (err != 0) object_error(nullptr, "error %ld writing %s", err, filename);
    return err;
}
