// The cords of a patcher by the box each came from: one cord in its slot, a list past one.
#include "patcher/document/cords_by_box.h"

#include <algorithm>
#include <new>

bool remove_newest(std::vector<object *> &list, object *o)
{
    for (auto it = list.end(); it != list.begin();) {
        --it;
        if (*it == o) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

CordsByBox::~CordsByBox()
{
    by_box_.all_keys([this](object *box) {
        delete list_of(*by_box_.find(box));
        return true;
    });
}

bool CordsByBox::add(object *box, object *line)
{
    if (!line) return false;
    if (!box) {
        unboxed_.push_back(line);
        return true;
    }
    uintptr_t *held = by_box_.find(box);
    if (!held) return by_box_.set(box, reinterpret_cast<uintptr_t>(line));
    if (std::vector<object *> *list = list_of(*held)) {
        list->push_back(line);
        return true;
    }
    auto *list = new (std::nothrow) std::vector<object *>{reinterpret_cast<object *>(*held), line};
    if (!list) return false;
    *held = reinterpret_cast<uintptr_t>(list) | 1;
    return true;
}

bool CordsByBox::remove(object *box, object *line)
{
    if (!box) return remove_newest(unboxed_, line);
    uintptr_t *held = by_box_.find(box);
    if (!held) return false;
    std::vector<object *> *list = list_of(*held);
    if (!list) return reinterpret_cast<object *>(*held) == line && by_box_.erase(box);
    if (!remove_newest(*list, line)) return false;
    // Back to one cord in the slot.
    if (list->size() == 1) {
        *held = reinterpret_cast<uintptr_t>(list->front());
        delete list;
    }
    return true;
}

bool CordsByBox::remove_anywhere(object *line)
{
    if (remove(nullptr, line)) return true;
    object *holder = nullptr;
    by_box_.all_keys([&](object *box) {
        const uintptr_t held = *by_box_.find(box);
        const std::vector<object *> *list = list_of(held);
        const bool here = list ? std::find(list->begin(), list->end(), line) != list->end()
                               : reinterpret_cast<object *>(held) == line;
        if (here) holder = box;
        return !here;
    });
    return holder && remove(holder, line);
}
