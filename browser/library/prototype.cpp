// The object prototype store: the prototype files of the application's and the enabled
// packages' "object-prototypes" folders, by class and by prototype name, read once at
// start-up, and the lookups that hand a prototype out as a dictionary or as message text.
#include "ruv/prototype.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "patcher/document/jpatcher_hooks.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace {

constexpr const char *kFolderName = "object-prototypes";
constexpr const char *kDictionarySuffix = ".ruvproto";

// One class: its prototypes in the order found and the folders that hold them.
struct ClassRecord {
    symbol *name = nullptr;
    std::vector<t_prototype> prototypes;
    std::vector<short> folders;
};

struct Store {
    // Classes in the order they were found, so that a lookup by name alone always
    // settles on the same class; the index finds a class by name.
    std::vector<ClassRecord *> classes;
    std::unordered_map<symbol *, ClassRecord *> byname;
    long types[TYPELIST_SIZE] = {};
    short typecount = 0;
    bool ready = false;
};

Store &store()
{
    static auto *s = new Store();
    return *s;
}

// Messages sent to "#XXX" (a placeholder that old prototype texts address) are taken
// and dropped.
void protoxxx_anything(object *, symbol *, long, atom *) {}

void make_placeholder()
{
    ruvclass *c = class_new("protoxxx", nullptr, nullptr, sizeof(object), nullptr, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<method>(protoxxx_anything), "anything", atomtype_gimme, 0);
    if (auto *placeholder = static_cast<object *>(object_alloc(c))) gensym("#XXX")->thing = placeholder;
}

bool is_prototype_type(long type)
{
    const Store &s = store();
    return type && typelist_included(type, s.types, s.typecount);
}

void add_file(ClassRecord &record, const char *file, short folder)
{
    char name[MAX_FILENAME_CHARS];
    std::strncpy(name, file, sizeof name - 1);
    name[sizeof name - 1] = 0;
    fileformat_stripsuffix(name, store().types, store().typecount);
    symbol *prototype = gensym(name);
    for (const t_prototype &p : record.prototypes)
        if (p.name == prototype) return;  // the first file found keeps the name
    record.prototypes.push_back({gensym(file), prototype, folder});
}

// Depth first: a sub-folder's files join before the folder's later entries.
void scan_folder(ClassRecord &record, short folder)
{
    void *walk = path_openfolder(folder);
    if (!walk) return;
    long type = 0;
    char name[MAX_FILENAME_CHARS];
    while (path_foldernextfile(walk, &type, name, 0)) {
        if (type == RUV_FOURCC('f', 'o', 'l', 'd')) {
            short sub = 0;
            if (path_getpath(folder, name, &sub) == 0 && sub) scan_folder(record, sub);
        } else if (is_prototype_type(type)) {
            add_file(record, name, folder);
        }
    }
    path_closefolder(walk);
}

void update_class(symbol *classname, short folder)
{
    Store &s = store();
    ClassRecord *&record = s.byname[classname];
    if (!record) {
        record = new ClassRecord();
        record->name = classname;
        s.classes.push_back(record);
    }
    bool known = false;
    for (short f : record->folders) known = known || f == folder;
    if (!known) record->folders.push_back(folder);
    // Every folder of the class again: files of a folder met earlier keep their names.
    for (short f : record->folders) scan_folder(*record, f);
}

// A prototype folder: one sub-folder per class; "ruv" and "r4v" group class folders.
void gather_folder(short folder)
{
    void *walk = path_openfolder(folder);
    if (!walk) return;
    long type = 0;
    char name[MAX_FILENAME_CHARS];
    while (path_foldernextfile(walk, &type, name, 0)) {
        if (type != RUV_FOURCC('f', 'o', 'l', 'd')) continue;
        short sub = 0;
        if (path_getpath(folder, name, &sub) != 0 || !sub) continue;
        if (!std::strcmp(name, "ruv") || !std::strcmp(name, "r4v")) {
            void *group = path_openfolder(sub);
            if (!group) continue;
            long t = 0;
            char classname[MAX_FILENAME_CHARS];
            while (path_foldernextfile(group, &t, classname, 0)) {
                short classfolder = 0;
                if (t == RUV_FOURCC('f', 'o', 'l', 'd') && path_getpath(sub, classname, &classfolder) == 0 &&
                    classfolder)
                    update_class(gensym(classname), classfolder);
            }
            path_closefolder(group);
        } else {
            update_class(gensym(name), sub);
        }
    }
    path_closefolder(walk);
}

t_prototype *find(symbol *classname, symbol *name)
{
    if (!classname || !name) return nullptr;
    auto it = store().byname.find(classname);
    if (it == store().byname.end()) return nullptr;
    for (t_prototype &p : it->second->prototypes)
        if (p.name == name) return &p;
    return nullptr;
}

t_prototype *find_anyclass(symbol *name)
{
    for (ClassRecord *record : store().classes)
        if (t_prototype *p = find(record->name, name)) return p;
    return nullptr;
}

// The patcher model asks through its hooks: it lies below the browser.
void *hook_getnamed(symbol *classname, symbol *name)
{
    return prototype_getnamed(classname, name);
}

long hook_getdictionary(symbol *classname, symbol *name, dictionary **d)
{
    return prototype_getdictionary(classname, name, d);
}

long hook_getbinbuf(symbol *classname, symbol *name, binbuf **b)
{
    return prototype_getbinbuf(classname, name, b);
}

[[maybe_unused]] const bool s_hooked = [] {
    PatcherHooks &hooks = patcher_hooks();
    hooks.prototype_getnamed = hook_getnamed;
    hooks.prototype_getdictionary = hook_getdictionary;
    hooks.prototype_getbinbuf = hook_getbinbuf;
    return true;
}();

}  // namespace

void prototype_init5(void)
{
    Store &s = store();
    if (s.ready) return;
    linklist *folders = packages_createsubpathlist(kFolderName, 1);
    const long count = folders ? linklist_getsize(folders) : 0;
    if (count == 0) {
        if (folders) object_free(folders);
        return;
    }
    make_placeholder();
    s.ready = true;
    typelist_make(s.types, TYPELIST_PATCHERS, &s.typecount);
    short own = 0;
    if (const short support = path_getsupportpath();
        !support || path_getpath(support, kFolderName, &own) != 0)
        own = 0;
    for (long i = 0; i < count; ++i) {
        const auto folder = static_cast<short>(reinterpret_cast<intptr_t>(linklist_getindex(folders, i)));
        gather_folder(folder);
        // The application's own prototypes are found through the store only, never by
        // an ordinary file lookup.
        if (i == 0 && folder == own) path_remove(PATH_LIST_SEARCH, folder, 1);
    }
    object_free(folders);
}

t_prototype *prototype_getnamed(symbol *classname, symbol *name)
{
    return find(classname, name);
}

long prototype_getdictionary(symbol *classname, symbol *name, dictionary **d)
{
    if (!d) return -1;
    *d = nullptr;
    t_prototype *p = classname ? find(classname, name) : find_anyclass(name);
    if (!p) return -1;
    if (!std::strstr(p->filename->name, kDictionarySuffix)) return -1;
    if (!path_exists(p->path, p->filename->name)) return -1;
    return dictionary_read(p->filename->name, p->path, d);
}

long prototype_getbinbuf(symbol *classname, symbol *name, binbuf **b)
{
    if (!b) return -1;
    *b = nullptr;
    t_prototype *p = find(classname, name);
    if (!p) return -1;
    *b = binbuf_new();
    if (!*b) return -1;
    return binbuf_read(*b, p->filename->name, p->path, 0);
}
