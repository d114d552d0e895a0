// The watchpoint record and what the watchpoints window shares with it.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "ruv/outlet.h"
#include "ruv/wiretap.h"

struct t_wiretap {
    object ob;
    symbol *senderclass;
    object *patcher;
    object *src;
    object *dst;
    object *cord;
    outlet *o;
    long id;
    long lastcount;
    atom *last;  // owned
    void *receiver;
    long msgcount;
    object *history;  // owned
    long historyon;
    int32_t flags;
    // Guards the record (last message, count, history) against the window's reads.
    std::mutex *lock;
    // Tells the attached objects of a message recorded on another thread, on the main one.
    object *notifier;
};

struct t_history {
    object ob;
    long capacity;
    long start;
    long count;
    atom *atoms;  // owned, capacity atoms
};

t_wiretap *wiretap_cast(object *x);
const std::vector<t_wiretap *> &wiretap_list();

// The watchpoints window (tapwindow.cpp): its preference, and its classes left to be
// made (tapwindow_makeclasses) when the window first opens or one is asked for by
// name.
void tapwindow_initclasses();
RUV_API void tapwindow_makeclasses();
