// The arguments of an abstraction while its patcher is read from its file: the words
// "#1" to "#9" of its boxes' texts (and of the subpatchers inside it) read them, "#0"
// its instance number. A document opened on its own binds none.
#pragma once

#include "ruv/core.h"
#include "ruv/dictionary.h"

class PatcherArgsScope {
public:
    PatcherArgsScope(long argc, const atom *argv);
    ~PatcherArgsScope();
    PatcherArgsScope(const PatcherArgsScope &) = delete;
    PatcherArgsScope &operator=(const PatcherArgsScope &) = delete;

    const PatcherArgsScope *outer;
    long argc;
    atom argv[10];
};

// Replaces the words "#0" to "#9" of a box's text by the bound arguments.
void patcher_args_replace(long ac, atom *av);

// True while an abstraction's arguments are bound.
bool patcher_args_bound();

// While a box is made from an entry read from a document's text in which no "#" stands
// (nor a backslash, whose escape could write one): none of the entry's values can be a
// word for the arguments, and they are not looked through for one.
class PlainEntryScope {
public:
    explicit PlainEntryScope(const dictionary *entry);
    ~PlainEntryScope();
    PlainEntryScope(const PlainEntryScope &) = delete;
    PlainEntryScope &operator=(const PlainEntryScope &) = delete;

private:
    const dictionary *outer_;
};

// True while the box of this entry is made within a PlainEntryScope of it.
bool patcher_entry_plain(const dictionary *entry);
