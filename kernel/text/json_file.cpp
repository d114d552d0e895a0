// JSON files: a dictionary read from, or written to, a file in a folder given by path id.
#include <cstring>
#include <string>

#include "kernel/paths/path_internal.h"
#include "ruv/atom.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sysfile.h"

long dictionary_read(const char *filename, short path, dictionary **d)
{
    if (!d) return -1;
    *d = nullptr;
    if (!filename) return -1;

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

    jsonreader *reader = jsonreader_new();
    if (!reader) {
        sysmem_freehandle(text);
        return -1;
    }
    atom result{};
    const long length = sysmem_handlesize(text);
    const long err = jsonreader_parse_len(reader, *text, length, &result);
    if (err != 0) {
        char message[JSONREADER_ERRORSTRING_SIZE];
        jsonreader_errorstring(reader, *text, message);
        cpost("dictionary_read error in %s:\n", filename);
        cpost("%s", message);
        cpost("\n");
        error("dictionary_read: %s: %s", filename, message);
    } else if (result.type == atomtype_obj && result.value.v_obj) {
        if (atomisdictionary(&result))
            *d = static_cast<dictionary *>(result.value.v_obj);
        else
            object_free(result.value.v_obj);  // a top-level array is no dictionary
    }
    object_free(reader);
    sysmem_freehandle(text);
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
    // The text goes to a file beside the target first, which then replaces it: a write
    // that fails half-way leaves the old file as it was.
    const std::string temporary = ruv::paths::temporary_name(filename);
    sysfile *f = nullptr;
    const short created = path_createsysfile(temporary.c_str(), path, FILETYPE_JSON, &f);
    if (created != 0 || !f) {
        const long code = created != 0 ? created : -1;
        object_error(nullptr, "error %ld writing %s", code, filename);
        object_free(w);
        return code;
    }
    ruv_err err = sysfile_writetextfile(f, text, TEXT_LB_UNIX);
    const ruv_err closed = sysfile_close(f);
    if (err == 0) err = closed;
    object_free(w);
    if (err != 0) {
        path_deletefile(temporary.c_str(), path);
        object_error(nullptr, "error %ld writing %s", static_cast<long>(err), filename);
        return err;
    }
    const short replaced = path_overwritefile(temporary.c_str(), path, filename, FILETYPE_JSON);
    if (replaced != 0) {
        path_deletefile(temporary.c_str(), path);
        return replaced;
    }
    return 0;
}
