// What the automatic help box shows and what its links do: the title, digest,
// description and reference link from the class information of the documented class,
// the see-also menu of related objects, topics, tutorials and vignettes (sorted per
// kind), and the answers to a choice in the menu and to clicks on the two links.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "helpweaver.h"
#include "ruv/atom.h"
#include "ruv/classinfo.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace helpweaver {
namespace {

// A text entry of the dictionary, whether it is held as a symbol or a string object.
std::string text_entry(dictionary *d, const char *key, bool *found = nullptr)
{
    // The flag lets a caller tell a missing entry from one that is present but empty, as both
    // return "". The result is a copy, so it outlives the dictionary.
    if (found) *found = false;
    if (!d || !dictionary_hasentry(d, S(key))) return "";
    symbol *s = nullptr;
    if (dictionary_getsym(d, S(key), &s) == 0 && s) {
        if (found) *found = true;
        return s->name;
    }
    const char *t = nullptr;
    if (dictionary_getstring(d, S(key), &t) == 0 && t) {
        if (found) *found = true;
        return t;
    }
    return "";
}

// Changes ASCII letters only and ignores the locale, so the bytes of accented UTF-8 characters
// pass through intact.
std::string lowered(std::string t)
{
    for (char &c : t)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return t;
}

// The caller owns the dictionary and must free it on every path, as fill_top and fill_seealsos do.
// Null when there is no help name yet.
dictionary *class_info(Weaver *x)
{
    if (!x->helpname) return nullptr;
    return object_refpage_get_class_info_fromclassname_ex(S("box"), x->helpname);
}

// The first n lines of the text (n 0: all of it).
std::string first_lines(const std::string &text, long n)
{
    // For "a\nb\nc" and n 2, the first newline is found at 1, the search resumes at 2 and finds
    // the second at 3, and the result is "a\nb" without its closing newline. A text with fewer
    // newlines than n comes back whole.
    if (n <= 0) return text;
    size_t at = 0;
    for (long i = 0; i < n; ++i) {
        at = text.find('\n', at);
        if (at == std::string::npos) return text;
        if (i + 1 < n) ++at;
    }
    return text.substr(0, at);
}

// One see-also entry while the menu is being sorted: name is its key in the dictionary, text what
// the menu shows. Both are cut to 511 characters, so they fit a Row.
struct Item {
    long kind;
    std::string name, text;
};

// Must be called once for each entry appended to the menu, in the same order, because menu_chosen
// uses the menu's index to find the row.
void add_row(Weaver *x, long kind, const std::string &text)
{
    auto *row = static_cast<Row *>(sysmem_newptrclear(sizeof(Row)));
    if (!row) return;
    row->kind = kind;
    std::snprintf(row->text, sizeof row->text, "%s", text.c_str());
    linklist_append(x->rows, row);
}

void append_entry(object *menu, symbol *entry)
{
    atom a;
    atom_setsym(&a, entry);
    object_method_typed(menu, S("append"), 1, &a, nullptr);
}

// Plain byte order, so capitals sort before small letters. Object texts have been lowered
// beforehand and sort regardless of case; topics and vignettes have not.
bool text_precedes(const Item &a, const Item &b)
{
    return std::strcmp(a.text.c_str(), b.text.c_str()) < 0;
}

// The file name is base plus suffix, so a tutorial row "intro" looks for "intro.ruvtut.xml". If
// the file is found, its full path goes to the application object bound to the symbol "ruv"; only
// a failed search posts a message.
void open_document(Weaver *x, const char *suffix, const char *base)
{
    char name[2048];
    std::snprintf(name, sizeof name, "%s%s", base, suffix);
    short path = 0;
    long type = 0;
    char full[MAX_PATH_CHARS];
    object *app = static_cast<object *>(S("ruv")->thing);
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0 && path_topathname(path, name, full) == 0) {
        if (live(app)) {
            atom a;
            atom_setsym(&a, S(full));
            object_method_typed(app, S("showdoc"), 1, &a, nullptr);
        }
        return;
    }
    object_post(face(x->seemenu), "could not locate %s%s", base, suffix);
}

void menu_chosen(Weaver *x)
{
    object *menu = face(x->seemenu);
    if (!menu) return;
    // A negative index means that no entry is chosen. Headers and separators have rows of kind 0,
    // which fall through to the default and do nothing.
    const long index = long(object_attr_getlong(menu, S("activeindex")));
    if (index < 0) return;
    auto *row = static_cast<Row *>(linklist_getindex(x->rows, index));
    if (!row) return;
    switch (row->kind) {
        case 1:
            // An operator's row holds the operator itself, so it is translated first: "+" opens
            // the help of "plus".
            classname_openhelp(help_name_of(row->text).c_str());
            break;
        case 2:
            open_document(x, ".ruvtut.xml", row->text);
            break;
        case 3:
            open_document(x, ".ruvvig.xml", row->text);
            break;
        default:
            break;
    }
}

// Takes the record's own pointer by reference and clears it, so later face() calls yield null and
// the setters, the pulse and helpweaver_free skip the box.
void forget(Weaver *x, object *&box, object *sender)
{
    object_detach_byptr(x, sender);
    box = nullptr;
}

}  // namespace

std::string help_name_of(const std::string &classname)
{
    static const std::pair<const char *, const char *> kOperators[] = {
        {"+", "plus"},        {"-", "minus"},          {"*", "times"},    {"/", "div"},
        {">", "greaterthan"}, {">=", "greaterthaneq"}, {"<", "lessthan"}, {"<=", "lessthaneq"},
        {"==", "equals"},     {"!=", "notequals"},     {"&", "bitand"},   {"|", "bitor"},
        {"&&", "logand"},     {"||", "logor"},         {"%", "modulo"},   {"<<", "shiftleft"},
        {">>", "shiftright"}};
    // Only an exact match is translated: "*" gives "times", while "*~" comes back unchanged.
    for (const auto &[op, word] : kOperators)
        if (classname == op) return word;
    return classname;
}

symbol *menu_symbol(const char *text)
{
    if (!text || !*text) return S("");
    // Only a text that is exactly "-" is escaped; longer texts beginning with a dash pass as they
    // are.
    if (std::strcmp(text, "-") == 0) return S("\\-");
    return S(text);
}

bool tutorial_precedes(const char *a, const char *b)
{
    // Orders numbered tutorials by value: for "Basics 2: a" and "Basics 10: b" the parts before
    // the colon share "Basics", and 2 comes before 10, where a byte comparison would put 10 first.
    // Equal numbers precede neither way, so the stable sort keeps their dictionary order.
    const char *ca = std::strchr(a, ':'), *cb = std::strchr(b, ':');
    if (ca && cb) {
        const std::string pa = std::string(a, ca).substr(0, 255), pb = std::string(b, cb).substr(0, 255);
        const size_t la = pa.rfind(' '), lb = pb.rfind(' ');
        if (la != std::string::npos && lb != std::string::npos && pb.compare(0, la, pa, 0, la) == 0) {
            char *enda = nullptr, *endb = nullptr;
            const long na = std::strtol(pa.c_str() + la + 1, &enda, 10);
            const long nb = std::strtol(pb.c_str() + lb + 1, &endb, 10);
            // strtol leaves its end pointer at the start when there are no digits, so "Basics one:
            // a" is not read as 0 but falls back to the byte comparison below.
            if (enda != pa.c_str() + la + 1 && endb != pb.c_str() + lb + 1) return na < nb;
        }
    }
    return std::strcmp(a, b) < 0;
}

void fill_top(Weaver *x)
{
    if (!x->helpname) return;
    if (dictionary *info = class_info(x)) {
        bool found = false;
        const std::string display = text_entry(info, "q31object", &found);
        // Without this entry the title and both link texts stay as they are; a title box newly
        // made by make_top then still shows "ObjectName".
        if (found) {
            set_text(x->title, S(display.c_str()));
            if (object *ref = face(x->refbutton)) {
                char text[512];
                std::snprintf(text, sizeof text, "open %s reference", display.c_str());
                object_attr_setsym(ref, S("text"), S(text));
            }
            if (object *t = face(x->transport)) object_attr_setsym(t, S("text"), S("open GlobalTransport"));
        }
        const std::string digest = text_entry(info, "digest", &found);
        if (found) set_text(x->digest, S(digest.c_str()));
        const std::string description = text_entry(info, "description");
        // An empty or missing description leaves the box alone, so text the author wrote there
        // survives.
        if (!description.empty()) set_text(x->description, S(first_lines(description, x->linelimit).c_str()));
        object_free(info);
    }
    // Stands outside the class information block, so a picture is shown even for a class that has
    // no such information.
    if (x->haspicture && live(x->pictureframe) && x->picpath) {
        if (object *pic = face(x->picture)) object_attr_setsym(pic, S("pic"), x->picpath);
        typedmess(face(x->pictureframe), S("bringtofront"), 0, nullptr);
        typedmess(face(x->picture), S("sendtoback"), 0, nullptr);
    }
}

void fill_seealsos(Weaver *x)
{
    if (!x->helpname) return;
    dictionary *info = class_info(x);
    if (!info) return;
    // Leaves before anything is cleared, so a class without this entry keeps the menu saved in its
    // help file.
    if (!dictionary_hasentry(info, S("seealsos"))) {
        object_free(info);
        return;
    }
    object *menu = face(x->seemenu);
    if (menu) typedmess(menu, S("clear"), 0, nullptr);
    // The menu and the rows are cleared together, since an old row left behind would shift every
    // later index.
    linklist_clear(x->rows);
    object *seealsos = nullptr;
    if (dictionary_getdictionary(info, S("seealsos"), &seealsos) != 0 || !seealsos || !menu) {
        object_free(info);
        return;
    }
    std::vector<Item> objects, topics, tutorials, vignettes;
    auto *kinds = reinterpret_cast<dictionary *>(seealsos);
    long nkinds = 0;
    symbol **kindkeys = nullptr;
    dictionary_getkeys_ordered(kinds, &nkinds, &kindkeys);
    for (long k = 0; k < nkinds; ++k) {
        object *group = nullptr;
        if (dictionary_getdictionary(kinds, kindkeys[k], &group) != 0 || !group) continue;
        const std::string kind = kindkeys[k]->name;
        auto *items = reinterpret_cast<dictionary *>(group);
        long n = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered(items, &n, &keys);
        for (long i = 0; i < n; ++i) {
            Item item;
            // Kinds other than these three count as objects, here and again where the item is put
            // into its list; the two places must agree, or a row would open the wrong sort of
            // document.
            item.kind = kind == "topic" || kind == "vignette" ? 3 : kind == "tutorial" ? 2 : 1;
            item.name = std::string(keys[i]->name).substr(0, 511);
            object *value = nullptr;
            std::string digest, display;
            if (dictionary_getdictionary(items, keys[i], &value) == 0 && value) {
                digest = text_entry(reinterpret_cast<dictionary *>(value), "digest");
                display = text_entry(reinterpret_cast<dictionary *>(value), "displayname");
            }
            // An object shows its display name, or else its key, in lower case; the other kinds
            // show their digest, or else their key.
            if (item.kind == 1)
                item.text = lowered(display.empty() ? item.name : display).substr(0, 511);
            else
                item.text = (digest.empty() ? item.name : digest).substr(0, 511);
            if (kind == "topic")
                topics.push_back(item);
            else if (kind == "vignette")
                vignettes.push_back(item);
            else if (kind == "tutorial")
                tutorials.push_back(item);
            else
                objects.push_back(item);
        }
        if (keys) dictionary_freekeys(items, n, keys);
    }
    // Freed only after the loop, which reads kindkeys on every turn. The texts have been copied
    // into the items by then.
    if (kindkeys) dictionary_freekeys(kinds, nkinds, kindkeys);
    // Sorting is stable, so entries with equal texts keep the order of the dictionary.
    std::stable_sort(objects.begin(), objects.end(), text_precedes);
    std::stable_sort(topics.begin(), topics.end(), text_precedes);
    std::stable_sort(vignettes.begin(), vignettes.end(), text_precedes);
    std::stable_sort(tutorials.begin(), tutorials.end(), [](const Item &a, const Item &b) {
        return tutorial_precedes(a.text.c_str(), b.text.c_str());
    });
    // Adds an empty row of kind 0 for each heading to keep the two lists in step. With two objects
    // and one topic the menu holds a heading at 0, the objects at 1 and 2, the separator at 3, a
    // heading at 4 and the topic at 5, which is also the index of its row.
    auto header = [&](const char *text) {
        append_entry(menu, S(text));
        add_row(x, 0, "");
    };
    auto entries = [&](const std::vector<Item> &list, bool byname) {
        for (const Item &item : list) {
            // Topics, tutorials and vignettes show their digest, but their row keeps the key, from
            // which open_document builds the file name.
            append_entry(menu, menu_symbol(item.text.c_str()));
            add_row(x, item.kind, byname ? item.name : item.text);
        }
    };
    if (!objects.empty()) {
        header("(Objects:)");
        // An object's row holds the class name, which is the text it shows.
        entries(objects, false);
        header("<separator>");
    }
    if (!topics.empty()) {
        header("(Topics:)");
        entries(topics, true);
    }
    if (!tutorials.empty()) {
        header("(Tutorials:)");
        entries(tutorials, true);
    }
    if (!vignettes.empty()) {
        header("(Vignettes:)");
        entries(vignettes, true);
    }
    object_free(info);
}

void *weaver_notify(Weaver *x, symbol *, symbol *msg, void *sender, void *)
{
    object *menu = face(x->seemenu), *ref = face(x->refbutton), *transport = face(x->transport);
    // The test for a null sender is needed because face() gives null for a box that is gone, and
    // two nulls would otherwise match.
    if (sender && sender == menu) {
        if (msg == S("modified"))
            menu_chosen(x);
        else if (msg == S("free"))
            forget(x, x->seemenu, menu);
        return nullptr;
    }
    const bool fromref = sender && sender == ref, fromtransport = sender && sender == transport;
    if (!fromref && !fromtransport) return nullptr;
    // Before build has set the help name, clicks on either link are ignored.
    if (msg == S("mousedown") && x->helpname) {
        object *app = static_cast<object *>(S("ruv")->thing);
        if (fromref) {
            // The application opens the class's reference page.
            if (live(app)) {
                atom a;
                atom_setsym(&a, x->helpname);
                object_method_typed(app, S("htmlref"), 1, &a, nullptr);
            }
        } else if (live(app)) {
            atom a[2];
            atom_setsym(a, symbol_unique());
            atom_setsym(a + 1, S("GlobalTransport.ruvpat"));
            object_method_typed(app, S("openfile"), 2, a, nullptr);
        }
    } else if (msg == S("free")) {
        forget(x, fromref ? x->refbutton : x->transport, static_cast<object *>(sender));
        // The pulse drives both links, so the loss of either one stops it for the other as well.
        stop_pulse(x);
    }
    return nullptr;
}

}  // namespace helpweaver
