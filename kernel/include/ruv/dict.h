// The dict box object and the dictionary wrapper: "dict" ("box") holds a named
// dictionary of the registry, shares it with every instance of the same name and
// answers messages that edit, query, read, write and pass it; "dictwrap" ("nobox")
// is the same without inlets and outlets, answering through a return atom. Also the
// YAML form of dictionary files (through the outside class "yaml"), the file-suffix
// rule of dictionary files, and what the dict object asks of a collection ("coll").
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Longest file name the dict object reads or writes, terminating zero included.
#define DICTOBJ_FILENAME_MAX 2048

// File type of YAML dictionary files.
#define FILETYPE_YAML RUV_FOURCC('Y', 'A', 'M', 'L')

// ---- YAML files ----------------------------------------------------------------

// Read and write a dictionary as a YAML file of a folder, through one object of the
// class "yaml" made by name on first use (its methods "dictionary_yamlread" and
// "dictionary_yamlwrite"). -1 when the class or a method is missing; otherwise the
// method's result (0, or an error code after a console error). A read that fails
// leaves *d null.
RUV_API long dictionary_read_yaml(const char *filename, short path, dictionary **d);
RUV_API long dictionary_write_yaml(dictionary *d, const char *filename, short path);

// ---- file suffixes -------------------------------------------------------------

// Makes the file name agree with the type (the suffix is the text from the last full
// stop): 'JSON' wants ".json", 'YAML' ".yaml" or ".yml" (".yaml" is appended when
// missing). With *type 0 the suffix chooses: ".yaml"/".yml" give 'YAML', ".json"
// 'JSON', anything else 'JSON' with ".json" appended. Appending never makes the name
// longer than size - 1 characters (it is left as it is then).
RUV_API void dictobj_enforce_filesuffix(char *name, long size, long *type);

// ---- the dict object -----------------------------------------------------------

// The constructor of both classes: classname "dictwrap" makes a wrapper.
RUV_API void *dictobj_new(symbol *classname, long argc, atom *argv);
// The instance's dictionary (not retained) and name; null for anything else.
RUV_API dictionary *dictobj_getdictionary(object *x);
RUV_API symbol *dictobj_getname(object *x);
// The change notice: "modified" on the target dictionary (the instance's own when
// null) and on the own one, then on every instance of the same name.
RUV_API void dictobj_modify(object *x, dictionary *target);

// Registers "dict" in "box" and "dictwrap" in "nobox" (kernel start-up).
RUV_API void dictobj_initclass(void);

// ---- what the dict object asks of a collection -------------------------------------
//
// A "coll" object binds itself to the symbol of its name and answers, by
// object_method:
//   "getname"                    -> its name (symbol *)
//   "entrycount"                 -> the number of entries (long, as the result word)
//   "getentry" index, atom *key, long *count, atom **values
//                                -> 0 with the key (an integer or symbol atom) and the
//                                   entry's atoms (borrowed), -1 past the end
// and, by typed message, "store" key values... (a new key at the end, an existing key
// replaced in place). Instances of the same name share their entries.

RUV_END_C
