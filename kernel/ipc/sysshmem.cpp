// Named semaphores and named shared memory for bundles. Names are made this
// user's (the user id joins the system name), objects are created 0600 and
// exclusively after an old one of the name is removed, so another user's object
// is never opened or replaced.
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "ruv/ipc.h"
#include "ruv/sysmem.h"

// Wraps POSIX named semaphores and shared memory in calls that return 0 or -1. The create and open
// forms of each kind share one worker: a flag selects creation for semaphores, a size above 0
// selects it for memory. A shared block is opened, measured, mapped and only then recorded here,
// so a caller gets either a complete record or null. The record keeps the mapped length, the
// address and the descriptor together because closing needs all three. Waiting and posting act
// directly on the system semaphore.
struct _sysshmem {
    int64_t size;
    void *address;
    int32_t fd;
};

namespace {

// "/" + the name without slashes + "." + the effective user id.
std::string system_name(const char *name)
{
    std::string out = "/";
    for (const char *p = name; *p; ++p) {
        if (*p == '/' && out.size() == 1) continue;  // a leading slash is the system's own
        // For user id 501, "/a/b" becomes "/a_b.501": the first slash is dropped because out
        // already holds one, the later one turns into an underscore.
        out += *p == '/' ? '_' : *p;
    }
    return out + "." + std::to_string(static_cast<long>(geteuid()));
}

bool usable(const char *name)
{
    // Tests null before reading the name; 199 bytes pass and 200 are refused.
    return name && *name && std::string(name).size() < 200;
}

}  // namespace

// ---- semaphores ---------------------------------------------------------------------------

long syssem_new(sem_t **sem, const char *name, long create, long, long value)
{
    if (!sem) return -1;
    *sem = nullptr;
    if (!usable(name) || value < 0) return -1;
    const std::string system = system_name(name);
    sem_t *s = SEM_FAILED;
    if (create) {
        // O_EXCL makes sem_open fail if the name exists, so the old name goes first. Processes
        // that already have the old semaphore open keep using that one.
        sem_unlink(system.c_str());
        s = sem_open(system.c_str(), O_CREAT | O_EXCL, 0600, (unsigned int)value);
    } else {
        s = sem_open(system.c_str(), 0);
    }
    if (s == SEM_FAILED) return -1;
    *sem = s;
    return 0;
}

long syssem_create(sem_t **sem, const char *name, long flags, long value)
{
    return syssem_new(sem, name, 1, flags, value);
}

long syssem_open(sem_t **sem, const char *name, long flags)
{
    return syssem_new(sem, name, 0, flags, 0);
}

long syssem_close(sem_t *sem)
{
    if (!sem) return 0;
    return sem_close(sem) == 0 ? 0 : -1;
}

long syssem_wait(sem_t *sem)
{
    if (!sem) return -1;
    int r;
    // A signal can end the wait early with EINTR; the loop then waits again, so 0 means the
    // semaphore was really taken.
    while ((r = sem_wait(sem)) != 0 && errno == EINTR) {
    }
    return r == 0 ? 0 : -1;
}

long syssem_trywait(sem_t *sem)
{
    if (!sem) return -1;
    return sem_trywait(sem) == 0 ? 0 : -1;
}

long syssem_post(sem_t *sem)
{
    if (!sem) return -1;
    return sem_post(sem) == 0 ? 0 : -1;
}

// ---- shared memory ------------------------------------------------------------------------

long sysshmem_alloc(sysshmem **block, const char *name, long size, long flags)
{
    if (!block) return -1;
    *block = nullptr;
    if (!usable(name) || size < 0) return -1;
    const std::string system = system_name(name);
    const bool readonly = (flags & SYSSHMEM_READONLY) != 0;
    int fd = -1;
    // A size above 0 creates a fresh block; size 0, which sysshmem_open passes, attaches to an
    // existing one.
    if (size > 0) {
        shm_unlink(system.c_str());
        fd = shm_open(system.c_str(), (readonly ? O_RDONLY : O_RDWR) | O_CREAT | O_EXCL, 0600);
        // A block made read-only still needs its size.
        if (fd >= 0 && readonly) {
            // ftruncate needs a descriptor open for writing, so a second one sets the size and is
            // closed again, while the read-only one stays for the mapping.
            const int writer = shm_open(system.c_str(), O_RDWR, 0600);
            const bool sized = writer >= 0 && ftruncate(writer, size) == 0;
            if (writer >= 0) close(writer);
            if (!sized) {
                close(fd);
                fd = -1;
            }
        } else if (fd >= 0 && ftruncate(fd, size) != 0) {
            close(fd);
            fd = -1;
        }
    } else {
        fd = shm_open(system.c_str(), readonly ? O_RDONLY : O_RDWR, 0);
    }
    if (fd < 0) return -1;
    struct stat st {};
    // The real size comes from the object, since an opener passes 0. An empty object is refused
    // because mmap rejects a length of 0.
    if (fstat(fd, &st) != 0 || st.st_size <= 0) {
        close(fd);
        return -1;
    }
    void *address =
        mmap(nullptr, (size_t)st.st_size, readonly ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED) {
        close(fd);
        return -1;
    }
    auto *b = static_cast<sysshmem *>(sysmem_newptrclear((long)sizeof(sysshmem)));
    if (!b) {
        munmap(address, (size_t)st.st_size);
        close(fd);
        return -1;
    }
    b->size = st.st_size;
    b->address = address;
    b->fd = fd;
    *block = b;
    return 0;
}

long sysshmem_open(sysshmem **block, const char *name, long flags)
{
    return sysshmem_alloc(block, name, 0, flags);
}

long sysshmem_getsize(sysshmem *block)
{
    return block ? (long)block->size : 0;
}

void *sysshmem_getptr(sysshmem *block)
{
    return block ? block->address : nullptr;
}

long sysshmem_close(sysshmem *block)
{
    if (!block) return -1;
    long err = 0;
    if (block->address && munmap(block->address, (size_t)block->size) != 0) err = -1;
    if (block->fd && close(block->fd) != 0) err = -1;
    sysmem_freeptr(block);
    return err;
}
