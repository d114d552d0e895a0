// The named path lists seen from outside: printing them, testing how a name
// resolves, handing the application folder to an object, and keeping the user's
// search path in "ruvsearchpaths.ruvpref" (JSON) in the settings folder.
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "path_internal.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"

namespace fs = std::filesystem;
using namespace ruv::paths;

namespace {

constexpr const char *kSearchPathFile = "ruvsearchpaths.ruvpref";

// A null answer means the list has no title, and path_printlist takes it as the sign of an unknown
// list and prints nothing.
const char *list_title(long list)
{
    switch (list) {
        case PATH_LIST_STARTUP:
            return "-- startup paths:";
        case PATH_LIST_SEARCH:
            return "-- search paths:";
        case PATH_LIST_HELP:
            return "-- help paths:";
        case PATH_LIST_ACTION:
            return "-- action paths:";
        case PATH_LIST_DEFAULT:
            return "-- current default paths:";
        default:
            return nullptr;
    }
}

// The settings folder's id, made when asked.
short settings_folder(bool create)
{
    std::string folder = standard_folder(PATH_FOLDER_PREFERENCES);
    std::error_code ec;
    // The error code overload keeps a failed creation from throwing; the folder test on the next
    // line decides whether there is a folder to use.
    if (create) fs::create_directories(folder, ec);
    if (!is_folder(folder)) return 0;
    // An id of 0 stands for failure here. Elsewhere in the layer 0 means the first folder of the
    // default path, so callers must test for it before passing the id on.
    auto id = id_for_folder(normalise(folder));
    return id ? *id : 0;
}

}  // namespace

void path_printlist(long list)
{
    const char *title = list_title(list);
    if (!title) return;
    post("%s", title);
    for (const LookupFolder &f : list_snapshot(list)->folders) post("%s", f.folder.c_str());
}

void path_printnamed(void)
{
    for (long list :
         {PATH_LIST_STARTUP, PATH_LIST_SEARCH, PATH_LIST_HELP, PATH_LIST_ACTION, PATH_LIST_DEFAULT})
        path_printlist(list);
}

void path_test(const char *name)
{
    if (!name || !*name) return;
    // The lookup gets a writable copy, so the messages can still quote the name as it was given,
    // while the full path is built from the copy as the lookup left it.
    char buffer[MAX_PATH_CHARS];
    if (!copy_out(buffer, sizeof buffer, name)) return;
    short path = 0;
    long type = 0;
    if (locatefile_extended(buffer, &path, &type, nullptr, 0) != 0) {
        post("%s: not found", name);
        return;
    }
    char full[MAX_PATH_CHARS];
    path_topathname(path, buffer, full);
    char code[5];
    fileformat_typetostring(type, code);
    post("%s: %s (path %d, type '%s')", name, full, (int)path, code);
}

void path_sendapppath(object *receiver)
{
    if (!receiver) return;
    std::string folder = standard_folder(PATH_FOLDER_APPLICATION);
    if (folder.empty()) return;
    // The receiver gets the folder with a closing separator, "/opt/app" as "/opt/app/"; the test
    // keeps a root folder from becoming "//". The path itself is the message name, sent without
    // arguments.
    if (folder.back() != '/') folder += '/';
    typedmess(receiver, gensym(folder.c_str()), 0, nullptr);
}

short path_savesearchpath(void)
{
    short folder = settings_folder(true);
    if (!folder) return -1;
    dictionary *d = dictionary_new();
    if (!d) return -1;
    std::vector<atom> paths;
    // Folders are written in list order, so that loading, which adds them one by one from the
    // front, goes through them in the same order.
    for (const LookupFolder &f : list_snapshot(PATH_LIST_SEARCH)->folders) {
        atom a;
        a.type = atomtype_sym;
        a.value.v_sym = gensym(f.folder.c_str());
        paths.push_back(a);
    }
    // The array is handed to the dictionary and not freed here; only the dictionary is freed, once
    // the file is written.
    atomarray *array = atomarray_new((long)paths.size(), paths.data());
    dictionary_appendatomarray(d, gensym("searchpaths"), (object *)array);
    long err = dictionary_write(d, kSearchPathFile, folder);
    object_free(d);
    return err == 0 ? 0 : -1;
}

short path_loadsearchpath(void)
{
    // Loading passes false so that a mere read does not create the settings folder; a missing
    // folder or file gives -1 and leaves the list as it was.
    short folder = settings_folder(false);
    if (!folder || !path_exists(folder, kSearchPathFile)) return -1;
    dictionary *d = nullptr;
    if (dictionary_read(kSearchPathFile, folder, &d) != 0 || !d) return -1;
    object *array = nullptr;
    short result = -1;
    if (dictionary_getatomarray(d, gensym("searchpaths"), &array) == 0 && array) {
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms((atomarray *)array, &ac, &av);
        // Entries are added to the search list without clearing it first. An entry that is neither
        // a symbol nor a string object leaves `text` null and is skipped.
        for (long i = 0; i < ac; i++) {
            const char *text = nullptr;
            if (av[i].type == atomtype_sym)
                text = av[i].value.v_sym->name;
            else if (av[i].type == atomtype_obj && av[i].value.v_obj &&
                     object_classname_compare(av[i].value.v_obj, gensym("string")))
                text = string_getptr((string *)av[i].value.v_obj);  // how the reader gives JSON text
            if (text) path_addnamed(PATH_LIST_SEARCH, text, 0, 0);
        }
        // Finding the array is what counts as success: an empty array, or folders that could not
        // be added, still give 0.
        result = 0;
    }
    // The texts taken from the array must not be used after this point, which is why the folders
    // are added before it.
    object_free(d);
    return result;
}
