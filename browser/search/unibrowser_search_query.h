// The query builder: one SELECT over the file database's table of indexed files, built
// from a list of search-term tokens level by level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ruv/core.h"
#include "ruv/db.h"
#include "ruv/linklist.h"

struct RUV_API t_unibrowser_queryinfo {
    linklist *tokens;  // not owned
    std::string selectprefix;
    std::string whereclause;
    std::string orderby;
    bool includefactory;
    int32_t limitcount = 0;

    t_unibrowser_queryinfo(linklist *tokens, bool includefactory);
    std::string querystring() const;
    // Hands the order, the limit and the factory choice to the query that holds this one.
    void passto(t_unibrowser_queryinfo &target);
};

// Builds the conditions of the tokens; 0 when anything was written, else -1. Without
// factory content asked for, the condition that keeps it out is appended.
RUV_API long unibrowser_search_parse(t_unibrowser_queryinfo &query, const char *defaultfield);
RUV_API long unibrowser_search_parse_do(t_unibrowser_queryinfo &query, const char *defaultfield);

// A date term's text as "YYYY-MM-DD"; false when it is not a date.
RUV_API bool unibrowser_search_fixdate(std::string &text);
// " OR _status IS 'project:<name>'" for each open project.
RUV_API void unibrowser_search_addprojectstatus(std::string &text);
// The condition of the collection named by the value ("name" or "name@owner"); empty
// when there is none.
RUV_API std::string unibrowser_search_collection_contents_to_string(const char *value,
                                                                    t_unibrowser_queryinfo &query);
// The names as a list of SQL literals: 'a','b'.
RUV_API std::string unibrowser_search_quote_filelist(const std::vector<std::string> &names);

// The SELECT of a search text, with its normalised text and elements; 0, or -1 when
// the text writes no condition.
RUV_API long unibrowser_search_statement(const char *text, std::string &sql, struct _string *normalised,
                                         dictionary *elements);
// The searches on a given database (the exported functions use the front end's).
RUV_API long unibrowser_search_dosearch_in(t_database *db, const char *text, dictionary *result);
RUV_API long unibrowser_search_autocomplete_in(t_database *db, long mode, const char *text,
                                               dictionary *result);
RUV_API long unibrowser_search_ootd_in(t_database *db, dictionary *result);
RUV_API long unibrowser_search_snippets_in(t_database *db, long id, const char *text, dictionary *result,
                                           long exact);
// The file database the searches use; null when there is none.
t_database *unibrowser_search_database(void);
// Posts the error of a search without a database.
void unibrowser_search_nodatabase(void);
