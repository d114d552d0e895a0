// The photo grid's cell cache: a cell made for a file is kept, with its picture, for
// every later grid that shows the same file. Cells are keyed by the file's full path,
// so same-named files of two folders keep cells of their own, and the cache holds a
// bounded number, so that browsing many folders over a session does not keep every
// picture ever shown in memory.
#include "browser/views/photogrid.h"

Photo2ComponentCache *Photo2ComponentCache::instance_ = nullptr;

Photo2ComponentCache &Photo2ComponentCache::instance()
{
    if (!instance_) instance_ = new Photo2ComponentCache();
    return *instance_;
}

Photo2ComponentCache::~Photo2ComponentCache()
{
    for (Entry &e : order_) drop(e.cell);
    order_.clear();
    index_.clear();
    if (instance_ == this) instance_ = nullptr;
}

Photo2Component *Photo2ComponentCache::find(const std::string &path)
{
    auto found = index_.find(path);
    if (found == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, found->second);
    return found->second->cell;
}

void Photo2ComponentCache::store(const std::string &path, Photo2Component *cell)
{
    if (!cell) return;
    if (auto found = index_.find(path); found != index_.end()) {
        Photo2Component *old = found->second->cell;
        order_.erase(found->second);
        index_.erase(found);
        if (old != cell) drop(old);
    }
    order_.push_front({path, cell});
    index_[path] = order_.begin();
    while (order_.size() > kCapacity) {
        Entry last = order_.back();
        order_.pop_back();
        index_.erase(last.path);
        drop(last.cell);
    }
}

// A cell a grid still shows stays with that grid until it clears; any other goes now.
void Photo2ComponentCache::drop(Photo2Component *cell)
{
    PhotoGrid2ContentComponent *owner = cell ? cell->getOwner() : nullptr;
    if (owner && cell->getParentComponent() == owner)
        owner->adopt(cell);
    else
        delete cell;
}
