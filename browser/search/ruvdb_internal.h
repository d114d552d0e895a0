// What the file database's front end shares between its files: the rows it makes of a
// folder's files (read on its worker), the kind words it gives them, and the SQL that
// writes them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ruv/db.h"

namespace ruv_index {

// One `_things` row of a file; an empty optional is NULL.
struct FileRow {
    std::string filename;
    std::optional<std::string> type;  // four characters
    std::optional<std::string> typedesc;
    std::string path;  // the folder in the index's path form
    std::string name;
    std::optional<std::string> desc;
    std::optional<std::string> meta;
    std::optional<std::string> tags;
    std::optional<std::string> refs;
    std::optional<std::string> package;
    std::string kind;
    std::string created;
    std::string modified;
};

// The kind word of a file by its name (and its four-character type, 0 when unknown),
// with the type description of a plug-in.
struct Kind {
    std::string kind;
    std::optional<std::string> typedesc;
};
Kind kind_of(const std::string &filename, long type);

// True for a folder that is read as one file (a bundle or a plug-in).
bool folder_is_file(const std::string &name);

// The rows of the files directly in a folder (a native path), hidden ones left out.
std::vector<FileRow> read_folder(const std::string &folder);
// The row of one file; none when it does not exist or is a folder that is no file.
std::optional<FileRow> read_file(const std::string &folder, const std::string &name);

// The index's form of a native folder.
std::string index_path(const std::string &folder);

// The date-time text of the engine for seconds since 1970 (local time).
std::string date_text(long long unixseconds);

// Replaces the rows of the folder's files (of its file of that name, when one is
// given) by these, in one transaction, keeping the time each file that was there
// already was first added. 0, or -1.
long replace_rows(t_database *db, const std::string &path, const std::string &filename,
                  const std::vector<FileRow> &rows, const std::string &now);
// Removes one file's row, or a folder's rows when the name is empty. 0, or -1.
long remove_rows(t_database *db, const std::string &path, const std::string &filename);

// Makes the tables (and their indexes) that are missing. 0, or -1.
long create_tables(t_database *db);

}  // namespace ruv_index
