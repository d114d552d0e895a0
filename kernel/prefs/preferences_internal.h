// The preference record shared by the store, its attributes and the kernel's own
// preferences inside kernel/prefs.
#pragma once

#include <vector>

#include "ruv/core.h"

namespace ruv_prefs {

struct Preference {
    symbol *name = nullptr;
    symbol *type = nullptr;
    symbol *label = nullptr;
    symbol *style = nullptr;
    symbol *category = nullptr;
    long attrflags = 0;
    method getter = nullptr;
    method setter = nullptr;
    long prefflags = 0;
    char *optionStorage = nullptr;  // on/off options keep their value in the caller's byte
    method optionChanged = nullptr;
    std::vector<atom> value;  // the last value given (what off-main-thread readers see)
    bool hasValue = false;
    object *attribute = nullptr;            // the store object's attribute, when attributes exist
    std::vector<object *> classAttributes;  // one per class given to preferences_ruvclass
};

// Looks a defined preference up (null when not defined).
Preference *preference_find(symbol *name);
// Reads and writes a preference as its attributes do (attribute getter conventions).
ruv_err preference_read(Preference *p, long *ac, atom **av);
ruv_err preference_write(Preference *p, long ac, atom *av);

// Makes (or refreshes) the preference's attribute on the store object and on each
// class, and takes them away again at shutdown.
void attach_attribute(Preference *p, object *store, const std::vector<ruvclass *> &classes);
void detach_attribute(Preference *p, const std::vector<ruvclass *> &classes);

// Defines the preferences the kernel's own layers read (the scheduler's among them).
void define_kernel_preferences();

}  // namespace ruv_prefs
