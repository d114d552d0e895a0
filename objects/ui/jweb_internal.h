// The web view box's record, shared by the box, its page bridge and its history.
#pragma once

#include "ruv/core.h"
#include "ruv/jbox.h"

struct t_jweb {
    jbox b;
    void *outlet;
    symbol *url;
    symbol *shown_url;
    symbol *title;
    void *components;  // std::vector of the web components by view (the views own them)
    char pending;
    char scrollbars;
    char res_report;
    char autosize;
    double margins[2];  // right, bottom
    linklist *history;  // of "jweb_history" entries, newest first
    linklist *stack;    // URL symbols, newest first
    long position;
    char record;
    symbol *prev_url;
    symbol *prev_title;
    symbol *deferred_url;
    char patcher_title;
    symbol *patcher_title_prefix;
    char enablefind;
    object *findview;
    char *findtext;
    long port;
    char hasport;
    // What the page's server asks of a page besides the port (hex digits; empty: none).
    symbol *token;
};

// One recorded page.
struct t_jweb_history {
    object ob;
    symbol *url;
    symbol *title;
    long views;
    long last_access;
};
