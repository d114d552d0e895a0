// For the file database's tests: the rows of an SQL query as texts (every value of
// every record, "NULL" for none), and a value as a single-quoted SQL literal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ruv/db.h"
#include "ruv/object.h"

namespace ruvtest {

using DbRows = std::vector<std::vector<std::string>>;

inline DbRows db_rows(t_database *db, const std::string &sql)
{
    DbRows out;
    t_db_result *r = nullptr;
    EXPECT_EQ(db_query_direct(db, &r, sql.c_str()), 0) << sql;
    const long fields = db_result_numfields(r);
    while (char **record = db_result_nextrecord(r)) {
        std::vector<std::string> row;
        for (long f = 0; f < fields; f++) row.push_back(record[f] ? record[f] : "NULL");
        out.push_back(row);
    }
    if (r) object_free(r);
    return out;
}

inline std::string quoted(const std::string &value)
{
    std::string out = "'";
    for (char c : value) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

}  // namespace ruvtest
