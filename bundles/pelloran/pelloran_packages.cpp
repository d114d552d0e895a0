// The package manager's side of the browser backend: its page's selectors, each passed
// to the browser communicator on the server thread and its answer turned into the
// reply; the methods through which the application's package services and the
// communicator push to that page; and the internal class kept for the page's lifetime.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bundles/pelloran/pelloran.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"

namespace pelloran {

namespace {

// Most selectors build a `PackageRequest` from the payload, ask the communicator with a direct
// `object_method` call that blocks the connection's server thread, and fill `r.result` with the
// answer and the request id. Answering true sends that result. Installing and self-updating answer
// false once accepted; their outcome arrives later through methods that `packagemanager_init` adds
// to the class, which push to the instance bound to "##pelloran_pman##".
// `packagemanager_get_package_dict` builds the package list for both the reply and the change
// push. This pointer holds the one internal object, made on the first successful initialisation.
object *s_manager = nullptr;

// Sends the full current package list, not just the change. The instance that gets the message
// does not matter, since the target is looked up by symbol.
void package_changed(t_pelloran *)
{
    dictionary *d = dictionary_new();
    packagemanager_get_package_dict(d);
    push_symbolic(S("##pelloran_pman##"), "package_changed", d);
    object_free(d);
}

// The dictionary stays the sender's: neither this method nor `install_from_ruv` frees it.
void selfupdate_from_ruv(t_pelloran *, dictionary *d)
{
    push_symbolic(S("##pelloran_pman##"), "packagemanager_selfupdate", d);
}

void install_from_ruv(t_pelloran *, dictionary *d)
{
    push_symbolic(S("##pelloran_pman##"), "package_install", d);
}

// ---- reading requests ------------------------------------------------------------------

// The request id and the remainder parsed as JSON; the object when it is a dictionary
// (freed with the request), any other outcome freed at once.
struct PackageRequest {
    // The payload `12 {"name": "foo"}` gives the id "12" and a dictionary in `object`. Valid JSON
    // of another kind, such as an array, leaves `object` null while the status is still 0, so
    // callers have to check both.
    explicit PackageRequest(const char *payload) : rid(parse_request_id(payload))
    {
        json = parse_json(rid.remainder.c_str());
        if (json.value && is_class(json.value, "dictionary"))
            object = reinterpret_cast<dictionary *>(json.value);
        else if (json.value)
            object_free(json.value);
        // The value now belongs to `object` or has been freed. From here on only `reader` and
        // `status` of `json` are of use.
        json.value = nullptr;
    }
    ~PackageRequest()
    {
        if (object) object_free(object);
    }
    // A copy would free the same dictionary a second time in its destructor.
    PackageRequest(const PackageRequest &) = delete;
    PackageRequest &operator=(const PackageRequest &) = delete;

    // The object's text "name" as a symbol, or null.
    symbol *name() const
    {
        // Null covers a missing dictionary, a missing entry and one that is not text; callers then
        // skip the communicator. The symbol does not depend on the dictionary staying alive.
        const char *text = nullptr;
        if (!object || !dictionary_entryisstring(object, S("name")) ||
            dictionary_getstring(object, S("name"), &text) != 0 || !text)
            return nullptr;
        return S(text);
    }
    // Needs a non-null `object`, which each caller checks first. The id travels inside the
    // dictionary handed to the communicator, whereas `reply_id` puts it into the reply.
    void add_id() const { dictionary_appendstring(object, S("id"), rid.id.c_str()); }
    void reply_id(dictionary *result) const { dictionary_appendstring(result, S("id"), rid.id.c_str()); }
    // The reader's status when the text did not parse, else `otherwise`.
    long failed_status(long otherwise) const { return json.status != 0 ? json.status : otherwise; }

    RequestId rid;
    Json json;
    dictionary *object = nullptr;
};

// Kernel methods return a pointer-sized value; an integer answer is carried in it and converted
// back here.
long as_long(void *result)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(result));
}

// A communicator's answer that is an integer.
template <typename... A>
long ask_long(const char *selector, A... args)
{
    return as_long(object_method(communicator(), S(selector), args...));
}

// The caller owns the answer: `package_exists` frees it, while `package_update` puts it into the
// reply.
template <typename... A>
dictionary *ask_dictionary(const char *selector, A... args)
{
    return static_cast<dictionary *>(object_method(communicator(), S(selector), args...));
}

// A page names files inside its package only: an absolute path or a step up is refused
// before the communicator is asked.
bool escapes_package(dictionary *object)
{
    // Without a text under "filepath" there is nothing to refuse, and the request goes on to the
    // communicator.
    const char *path = nullptr;
    if (!object || !dictionary_entryisstring(object, S("filepath")) ||
        dictionary_getstring(object, S("filepath"), &path) != 0 || !path)
        return false;
    if (path[0] == '/') return true;
    // Compares whole segments between slashes: "a/../b" is refused at its second segment, while
    // "..a/b" passes because its first segment has three characters. A doubled slash gives an
    // empty segment, and skipping the slash keeps the loop moving.
    for (const char *p = path; *p;) {
        const char *end = std::strchr(p, '/');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n == 2 && p[0] == '.' && p[1] == '.') return true;
        p += n;
        if (*p == '/') ++p;
    }
    return false;
}

std::string version_text(long major, long minor, long patch)
{
    // Three 64-bit numbers of at most 20 characters, two dots and the terminator need 63 bytes.
    char text[64];
    std::snprintf(text, sizeof text, "%ld.%ld.%ld", major, minor, patch);
    return text;
}

// ---- selectors -------------------------------------------------------------------------

bool get_package_list(Request &r)
{
    // The categories stand beside "id" at the top level of the reply. Without a communicator the
    // reply holds the id alone.
    dictionary_appendstring(r.result, S("id"), parse_request_id(r.payload).id.c_str());
    packagemanager_get_package_dict(r.result);
    return true;
}

bool package_enable(Request &r)
{
    PackageRequest q(r.payload);
    if (!q.json.reader) return false;
    // The value -1 stands for no usable "enable" entry. With a valid name it is still passed to
    // the communicator, and the reply repeats the value sent, not the communicator's answer.
    atom_long enable = -1;
    if (symbol *name = q.name()) {
        if (dictionary_getlong(q.object, S("enable"), &enable) != 0) enable = -1;
        object_method(communicator(), S("enablepackage"), name, reinterpret_cast<void *>(intptr_t(enable)));
    }
    q.reply_id(r.result);
    dictionary_appendlong(r.result, S("enable"), enable);
    return true;
}

// The rows that pass the package's name and reply the integer answer under `key`.
bool named_status(Request &r, const char *selector, const char *key, long fallback)
{
    PackageRequest q(r.payload);
    if (!q.json.reader) return false;
    symbol *name = q.name();
    // Without a usable name the communicator is not asked and the fallback is replied: -1 for a
    // removal, 0 for the modified check.
    const long answer = name ? ask_long(selector, name) : fallback;
    q.reply_id(r.result);
    dictionary_appendlong(r.result, S(key), answer);
    return true;
}

bool package_remove(Request &r)
{
    return named_status(r, "removepackage", "remove", -1);
}

bool package_update(Request &r)
{
    PackageRequest q(r.payload);
    if (!q.json.reader) return false;
    symbol *name = q.name();
    dictionary *info = name ? ask_dictionary("getpackageinfo_ind", name) : nullptr;
    q.reply_id(r.result);
    // The page always finds an "update" dictionary, empty when there was no name or no answer. The
    // result takes the dictionary over, so it is not freed here.
    dictionary_appenddictionary(r.result, S("update"),
                                reinterpret_cast<::object *>(info ? info : dictionary_new()));
    return true;
}

bool package_exists(Request &r)
{
    PackageRequest q(r.payload);
    if (!q.json.reader) return false;
    long exists = 0;
    std::string version;
    if (symbol *name = q.name()) {
        if (dictionary *all = ask_dictionary("getpackageinfo")) {
            ::object *local = nullptr;
            if (dictionary_entryisdictionary(all, S("local")) &&
                dictionary_getdictionary(all, S("local"), &local) == 0 && local &&
                dictionary_hasentry(reinterpret_cast<dictionary *>(local), name)) {
                // Presence in the "local" category is enough; a package without a version text
                // still counts as existing, with an empty version.
                exists = 1;
                ::object *entry = nullptr;
                const char *text = nullptr;
                if (dictionary_getdictionary(reinterpret_cast<dictionary *>(local), name, &entry) == 0 &&
                    entry && dictionary_entryisstring(reinterpret_cast<dictionary *>(entry), S("version")) &&
                    dictionary_getstring(reinterpret_cast<dictionary *>(entry), S("version"), &text) == 0 &&
                    text)
                    version.assign(text, strnlen(text, 63));
            }
            // Only now, because `local`, `entry` and `text` all point into this dictionary; the
            // version was copied out before.
            object_free(all);
        }
    }
    q.reply_id(r.result);
    dictionary_appendlong(r.result, S("exists"), exists);
    dictionary_appendstring(r.result, S("version"), version.c_str());
    return true;
}

bool package_install(Request &r)
{
    PackageRequest q(r.payload);
    if (!q.json.reader) return false;
    // Text that did not parse replies the reader's status, and an object with none of "url",
    // "urls" and "files" replies -1. Otherwise the communicator's answer decides: 0 sends no reply
    // now, anything else is reported at once.
    long status = q.json.status;
    if (status == 0) {
        if (q.object &&
            (dictionary_entryisstring(q.object, S("url")) || dictionary_hasentry(q.object, S("urls")) ||
             dictionary_hasentry(q.object, S("files")))) {
            q.add_id();
            status = ask_long("installpackage", q.object);
        } else {
            status = -1;
        }
    }
    // Accepted: the outcome comes later, through package_install_from_ruv.
    if (status == 0) return false;
    q.reply_id(r.result);
    dictionary_appendlong(r.result, S("status"), status);
    return true;
}

// The rows that hand the whole object, "id" added or not, and reply its integer result.
bool object_status(Request &r, const char *selector, bool with_id, bool reader_status)
{
    PackageRequest q(r.payload);
    if (!q.json.reader) return false;
    // With `reader_status` a parse failure is reported by the reader's own code; without it every
    // unusable payload gives -1. JSON that parsed but is no dictionary gives -1 either way.
    long status = reader_status ? q.failed_status(-1) : -1;
    if (q.object) {
        if (with_id) q.add_id();
        status = ask_long(selector, q.object);
    }
    q.reply_id(r.result);
    dictionary_appendlong(r.result, S("status"), status);
    return true;
}

bool package_setdomain(Request &r)
{
    return object_status(r, "package_setdomain", true, false);
}
bool package_setinfoforfolder(Request &r)
{
    return object_status(r, "package_setinfoforfolder", true, true);
}
bool package_packfolder(Request &r)
{
    return object_status(r, "package_packfolder", true, true);
}
bool package_openhomepatcher(Request &r)
{
    return object_status(r, "package_openhomepatcher", false, false);
}

bool package_getinfoforfolder(Request &r)
{
    PackageRequest q(r.payload);
    if (!q.json.reader) return false;
    long status = q.json.status;
    // The communicator answers by adding "info" to the dictionary it was handed, so a result of 0
    // is only half the check: a failed lookup replaces the status, and a null entry makes it -1.
    if (status == 0 && q.object) {
        q.add_id();
        status = ask_long("package_getinfoforfolder", q.object);
        if (status == 0) {
            ::object *info = nullptr;
            status = dictionary_getdictionary(q.object, S("info"), &info);
            if (status == 0 && info) {
                // Takes the entry out while keeping `info` alive, then moves it into the reply.
                // Left in place, it would belong to two dictionaries and be freed twice.
                dictionary_chuckentry(q.object, S("info"));
                dictionary_appenddictionary(r.result, S("info"), info);
            } else if (status == 0) {
                status = -1;
            }
        }
    } else if (status == 0) {
        status = -1;
    }
    q.reply_id(r.result);
    dictionary_appendlong(r.result, S("status"), status);
    return true;
}

bool package_openinfilebrowser(Request &r)
{
    PackageRequest q(r.payload);
    // Points into the request's dictionary, which lives until this function returns. No reply is
    // sent, so a failure to parse just ends the request.
    const char *query = nullptr;
    if (q.object && dictionary_entryisstring(q.object, S("query")) &&
        dictionary_getstring(q.object, S("query"), &query) == 0 && query)
        object_method(communicator(), S("package_openinfilebrowser"), const_cast<char *>(query));
    return false;
}

bool package_ismodified(Request &r)
{
    return named_status(r, "package_ismodified", "modified", 0);
}

bool package_geticon(Request &r)
{
    PackageRequest q(r.payload);
    if (!q.json.reader) return false;
    std::string icon;
    // The request's own dictionary doubles as the argument of "package_readfile": the media type
    // and the fixed file name go in, and the content comes back under "data". Any failure leaves
    // the icon text empty, and the reply is still sent.
    if (q.name()) {
        dictionary_appendstring(q.object, S("mediatype"), "image");
        dictionary_appendstring(q.object, S("filepath"), "icon.png");
        const char *data = nullptr;
        if (ask_long("package_readfile", q.object) == 0 && dictionary_entryisstring(q.object, S("data")) &&
            dictionary_getstring(q.object, S("data"), &data) == 0 && data)
            icon = data;
    }
    dictionary_appendstring(r.result, S("icon"), icon.c_str());
    q.reply_id(r.result);
    return true;
}

// A text the communicator leaves in a kernel memory block, copied and the block freed.
bool package_text(Request &r, const char *selector, const char *key)
{
    PackageRequest q(r.payload);
    if (!q.json.reader) return false;
    std::string text;
    if (symbol *name = q.name()) {
        // Passed by address for the communicator to fill in. If it stays null, the reply carries
        // an empty text under `key`.
        char *block = nullptr;
        object_method(communicator(), S(selector), name, &block);
        if (block) {
            text = block;
            sysmem_freeptr(block);
        }
    }
    q.reply_id(r.result);
    dictionary_appendstring(r.result, S(key), text.c_str());
    return true;
}

bool package_getlicensefile(Request &r)
{
    return package_text(r, "package_getlicensefile", "licensefile");
}
bool package_getreadme(Request &r)
{
    return package_text(r, "package_getreadme", "readme");
}

bool packagemanager_gestalt(Request &r)
{
    // The version is held in hexadecimal digits, one for each part: 0x0815 becomes "8.1.5".
    // Anything above the lowest three digits is masked off.
    const long v = static_cast<long>(static_cast<uint16_t>(ruvversion()));
    dictionary_appendstring(r.result, S("ruv_version"),
                            version_text((v >> 8) & 0xF, (v >> 4) & 0xF, v & 0xF).c_str());
    long major = 0, minor = 0, patch = 0;
    sysinfo_getosversion(&major, &minor, &patch);
    dictionary *platform = dictionary_new();
    dictionary_appendstring(platform, S("version"), version_text(major, minor, patch).c_str());
    dictionary_appendstring(platform, S("platform"), "x64");
    dictionary *os = dictionary_new();
    dictionary_appenddictionary(os, S("macintosh"), reinterpret_cast<::object *>(platform));
    dictionary_appenddictionary(r.result, S("os"), reinterpret_cast<::object *>(os));
    dictionary_appendlong(r.result, S("ruvforvell"), S("##ruvforvelleditor##")->thing ? 1 : 0);
    dictionary *api = dictionary_new();
    dictionary_appendlong(api, S("major"), 2);
    dictionary_appendlong(api, S("minor"), 0);
    dictionary_appenddictionary(r.result, S("api_version"), reinterpret_cast<::object *>(api));
    dictionary_appendstring(r.result, S("id"), parse_request_id(r.payload).id.c_str());
    return true;
}

// There is no JSON to read: the payload supplies just the id, and the communicator is asked
// without arguments.
bool relaunchruv(Request &r)
{
    dictionary_appendstring(r.result, S("id"), parse_request_id(r.payload).id.c_str());
    dictionary_appendlong(r.result, S("status"), ask_long("relaunchruv"));
    return true;
}

bool packagemanager_selfupdate(Request &r)
{
    PackageRequest q(r.payload);
    if (!q.json.reader) return false;
    const char *url = nullptr;
    if (q.object && dictionary_entryisstring(q.object, S("url")) &&
        dictionary_getstring(q.object, S("url"), &url) == 0 && url && *url) {
        // The id is added to a clone, which is freed as soon as the call returns, so the
        // communicator cannot rely on it later. A non-zero answer is not passed on; the page gets
        // -1, as it does when "url" is missing or empty.
        dictionary *copy = dictionary_clone(q.object);
        dictionary_appendstring(copy, S("id"), q.rid.id.c_str());
        const long status = ask_long("packagemanager_selfupdate", copy);
        object_free(copy);
        // Accepted: the outcome comes later, through packagemanager_selfupdate_from_ruv.
        if (status == 0) return false;
    }
    q.reply_id(r.result);
    dictionary_appendlong(r.result, S("status"), -1);
    return true;
}

bool packagemanager_getfiletypes(Request &r)
{
    PackageRequest q(r.payload);
    if (!q.json.reader) return false;
    // The communicator writes its answer into the request's dictionary. The reply gets a clone
    // because `q` frees the original; on failure it has no "filetypes" entry.
    if (q.object && ask_long("packagemanager_getfiletypes", q.object) == 0)
        dictionary_appenddictionary(r.result, S("filetypes"),
                                    reinterpret_cast<::object *>(dictionary_clone(q.object)));
    q.reply_id(r.result);
    return true;
}

bool packagemanager_getservermode(Request &r)
{
    dictionary_appendstring(r.result, S("id"), parse_request_id(r.payload).id.c_str());
    const char *mode = "production";
    auto *app = static_cast<::object *>(S("ruv")->thing);
    // The method is looked up before it is called, so an application object without it leaves the
    // mode at "production". Symbols are unique for each name, so comparing pointers is enough.
    if (app && object_getmethod(app, S("getpbs")) &&
        static_cast<symbol *>(object_method(app, S("getpbs"))) == S("development"))
        mode = "development";
    dictionary_appendstring(r.result, S("mode"), mode);
    return true;
}

bool package_readfile(Request &r)
{
    PackageRequest q(r.payload);
    if (!q.json.reader) return false;
    // Put in first so that the reply has a "data" entry even when the path is refused or the read
    // fails; a successful read is merged over it.
    dictionary_appendstring(r.result, S("data"), "");
    long result = q.failed_status(0);
    if (q.object && escapes_package(q.object)) {
        result = -1;
    } else if (q.object) {
        result = ask_long("package_readfile", q.object);
        if (result == 0) dictionary_merge_to_existing(q.object, r.result);
    }
    q.reply_id(r.result);
    dictionary_appendlong(r.result, S("result"), result);
    return true;
}

bool package_writefile(Request &r)
{
    PackageRequest q(r.payload);
    if (!q.json.reader) return false;
    long result = q.failed_status(0);
    // A refused path gives -1 without the communicator being asked. Without a dictionary the
    // reader's status stands.
    if (q.object) result = escapes_package(q.object) ? -1 : ask_long("package_writefile", q.object);
    q.reply_id(r.result);
    dictionary_appendlong(r.result, S("result"), result);
    return true;
}

// These are the names a page sends. The message sent to the communicator is named separately in
// each function, for example "removepackage" for `package_remove`, so renaming one does not rename
// the other.
PELLORAN_SELECTOR("get_package_list", get_package_list);
PELLORAN_SELECTOR("package_enable", package_enable);
PELLORAN_SELECTOR("package_remove", package_remove);
PELLORAN_SELECTOR("package_update", package_update);
PELLORAN_SELECTOR("package_exists", package_exists);
PELLORAN_SELECTOR("package_install", package_install);
PELLORAN_SELECTOR("package_setdomain", package_setdomain);
PELLORAN_SELECTOR("package_getinfoforfolder", package_getinfoforfolder);
PELLORAN_SELECTOR("package_setinfoforfolder", package_setinfoforfolder);
PELLORAN_SELECTOR("package_packfolder", package_packfolder);
PELLORAN_SELECTOR("package_openhomepatcher", package_openhomepatcher);
PELLORAN_SELECTOR("package_openinfilebrowser", package_openinfilebrowser);
PELLORAN_SELECTOR("package_ismodified", package_ismodified);
PELLORAN_SELECTOR("package_geticon", package_geticon);
PELLORAN_SELECTOR("package_getlicensefile", package_getlicensefile);
PELLORAN_SELECTOR("package_getreadme", package_getreadme);
PELLORAN_SELECTOR("packagemanager_gestalt", packagemanager_gestalt);
PELLORAN_SELECTOR("relaunchruv", relaunchruv);
PELLORAN_SELECTOR("packagemanager_selfupdate", packagemanager_selfupdate);
PELLORAN_SELECTOR("packagemanager_getfiletypes", packagemanager_getfiletypes);
PELLORAN_SELECTOR("packagemanager_getservermode", packagemanager_getservermode);
PELLORAN_SELECTOR("package_readfile", package_readfile);
PELLORAN_SELECTOR("package_writefile", package_writefile);

}  // namespace

void packagemanager_get_package_dict(dictionary *reply)
{
    object *c = communicator();
    auto *info = c ? static_cast<dictionary *>(object_method(c, S("getpackageinfo"))) : nullptr;
    if (!info) return;
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(info, &count, &keys) == 0) {
        for (long i = 0; i < count; ++i) {
            object *category = nullptr;
            // Entries with an empty key or a value that is no dictionary are left out of the
            // reply.
            if (!keys[i] || !*keys[i]->name || !dictionary_entryisdictionary(info, keys[i]) ||
                dictionary_getdictionary(info, keys[i], &category) != 0 || !category)
                continue;
            auto *cat = reinterpret_cast<dictionary *>(category);
            atomarray *packages = atomarray_new(0, nullptr);
            // Makes the array free its package clones when the reply that holds it is freed.
            atomarray_flags(packages, ATOMARRAY_FLAG_FREECHILDREN);
            long n = 0;
            symbol **names = nullptr;
            if (dictionary_getkeys_ordered(cat, &n, &names) == 0) {
                for (long k = 0; k < n; ++k) {
                    object *package = nullptr;
                    if (!dictionary_entryisdictionary(cat, names[k]) ||
                        dictionary_getdictionary(cat, names[k], &package) != 0 || !package)
                        continue;
                    atom a;
                    // A clone is needed because `info` and everything inside it is freed at the
                    // end, while the reply lives on.
                    atom_setobj(&a, dictionary_clone(reinterpret_cast<dictionary *>(package)));
                    atomarray_appendatom(packages, &a);
                }
                dictionary_freekeys(cat, n, names);
            }
            // Done even when no package was added, so an empty category appears as an empty array.
            dictionary_appendatomarray(reply, keys[i], reinterpret_cast<object *>(packages));
        }
        dictionary_freekeys(info, count, keys);
    }
    object_free(info);
}

// The two methods marked `atomtype_cant` take a dictionary pointer, not atoms, so they can be
// called from code only and not by a typed message. The methods are added on every call; the
// internal class and its object are made once.
void packagemanager_init(ruvclass *c)
{
    class_addmethod(c, M(package_changed), "package_changed", 0);
    class_addmethod(c, M(selfupdate_from_ruv), "packagemanager_selfupdate_from_ruv", atomtype_cant, 0);
    class_addmethod(c, M(install_from_ruv), "package_install_from_ruv", atomtype_cant, 0);
    if (s_manager) return;
    ruvclass *m = class_new("_packagemanager", nullptr, nullptr, sizeof(object), nullptr, 0);
    // On failure the class is freed and `s_manager` stays null, so a later call tries again.
    if (class_register(S("nobox"), m) != 0) {
        class_free(m);
        return;
    }
    s_manager = static_cast<object *>(object_new(S("nobox"), S("_packagemanager")));
}

}  // namespace pelloran
