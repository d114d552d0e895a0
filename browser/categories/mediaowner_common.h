// What the media category owners (images, videos, plug-ins, audio) share: their
// standard attributes, the filter-tab and extra dictionaries they answer, escaping of
// names put into details, and the "Include Built-in Content" option boxes they lay out
// in the browser's patcher. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "browser/categories/ownerbase.h"
#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

struct ruvclass;

namespace ruv_owners {

// A function of an owner as the method it is registered as.
template <typename F>
method as_method(F f)
{
    return reinterpret_cast<method>(f);
}

// Registers the creator under the registration name, with the owner's on/off
// built-in-content preference bound to flag when it has one.
void register_owner(const char *registration, method creator, const char *option = nullptr,
                    const char *option_label = nullptr, char *flag = nullptr);
// The extra's "category", or null when it names none (missing or empty).
symbol *extra_category(dictionary *extra);
// A simple preference's symbol, or the fallback when it has none.
symbol *simplepref_sym(const char *key, const char *fallback);
void simplepref_setsym(const char *key, symbol *value);

// The radio group and label that switch built-in content on and off, made once in the
// patcher the browser gives; the owner attaches to the radio group.
struct IncludeOption {
    object *radio = nullptr;
    object *label = nullptr;
    object *browser = nullptr;

    // Makes the boxes on the first call (attaching owner); then shows the flag.
    void layout(object *owner, object *browser, object *patcher, const rect &area, bool include);
    // True when the sender is the radio group; then *value is its truth (false when
    // it holds no value, in which case nothing is to change).
    bool read(object *sender, bool *value) const;
    // Frees both boxes.
    void drop(object *owner);
};

// The collections that hold an owner's files, found by its two base queries (built-in
// content left out, then included), and the filter tabs made of them.
struct CollectionTabs {
    linklist *without = nullptr;  // collections holding files outside built-in content
    linklist *with = nullptr;     // collections holding any of the files
    bool done = false;            // the base queries ran
    bool closed = false;
    bool changed = false;  // a collection changed while a browser showed the tabs

    // The SQL of base query n: the format with the built-in-content condition, or
    // null once done or beyond the two queries. The text lives in sql.
    char *basequery(long n, const char *format, std::string &sql) const;
    void baseresult(object *owner, long n, const char *filename);
    void finalize();
    dictionary *filtertab(bool include) const;
    dictionary *ouc(bool include, long tab) const;
    // Empties both lists for the next base queries (only once they ran).
    void drop();
    // A notice of the collection manager: drops now when closed, else at "close".
    void notify(object *owner, symbol *message, object *sender, void *data);
    void close();
};

// What the image and video owners share: collection tabs, the include option and the
// texts they answer, with the SQL formats and labels that set them apart.
struct CollectionOwner {
    CollectionTabs tabs;
    IncludeOption option;
    bool include = true;
    char *include_global = nullptr;  // the process-wide flag the option writes back
    const char *resultsclass_key = nullptr;
    const char *base_format = nullptr;
    const char *query_format = nullptr;
    const char *view_first = nullptr;  // the grid view's button label
    void (*before_close)(object *owner) = nullptr;
    std::string sql, display, details;
};

// The object record both begin with.
struct CollectionOwnerObject {
    ruv_owner::OwnerBase base;
    CollectionOwner *co;
};

// A new owner of the class with the look and the state given; the results view's
// class comes from the owner's simple preference.
CollectionOwnerObject *collectionowner_new(ruvclass *c, CollectionOwner *co, const ruv_owner::OwnerLook &look,
                                           const char *resultsclass_default);
// Adds the messages both answer alike ("basequery" ... "close"; not "notify").
void collectionowner_addmethods(ruvclass *c);
// A notice: the include option's radio group, else the collection manager's.
void collectionowner_notify(CollectionOwnerObject *x, symbol *s, symbol *message, object *sender, void *data);
// The display name and path metadata of a kept row; its kind is the owner's.
void collectionowner_keep(CollectionOwnerObject *x, char **fields, char **displayname, dictionary **metadata);

// The base query's or query's text: the format with its "%s" replaced in order.
std::string fill(const char *format, const std::vector<std::string> &values);

}  // namespace ruv_owners
