// The console's text form of a dictionary (its indented JSON text, one key and its
// value per line) and the posting of a dictionary as one console row.
#include "editor/console/console.h"

#include <cstring>

#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"

long dictionary_stringify(dictionary *d, char **text)
{
    if (!text) return -1;
    *text = nullptr;
    if (!d) return -1;
    jsonwriter *w = jsonwriter_new();
    if (!w) return -1;
    long err = jsonwriter_writedictionary(w, d);
    ruv_handle h = nullptr;
    if (!err) err = jsonwriter_getoutput(w, &h);
    if (!err && h && *h) {
        const char *src = *h;
        const size_t n = std::strlen(src);
        char *out = static_cast<char *>(sysmem_newptr(static_cast<long>(n) + 1));
        if (out) {
            // Line ends of any kind become newlines; trailing ones are dropped.
            size_t k = 0;
            for (size_t i = 0; i < n; ++i) {
                if (src[i] == '\r') {
                    out[k++] = '\n';
                    if (i + 1 < n && src[i + 1] == '\n') ++i;
                } else {
                    out[k++] = src[i];
                }
            }
            while (k > 0 && out[k - 1] == '\n') --k;
            out[k] = 0;
            *text = out;
        } else {
            err = -4;
        }
    } else if (!err) {
        err = -1;
    }
    object_free(w);
    return err;
}

void object_postdictionary(object *obj, dictionary *d)
{
    char *text = nullptr;
    if (dictionary_stringify(d, &text) == 0 && text && text[0]) {
        object_poststring(obj, POST_KIND_POST, POST_FLAGS_DICTIONARY, text);
        post_dispatch(obj, text);
    }
    sysmem_freeptr(text);
}
