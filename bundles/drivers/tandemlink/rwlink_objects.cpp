// The named objects of the ReWire link: semaphores and shared-memory blocks under
// system names private to the user ("/ruv.<uid>." + the link's name), made afresh by
// their maker with mode 0600 and refused to an opener when someone else owns them or
// others may read or write them; and the policy of the link's threads.
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "bundles/drivers/tandemlink/tandemlink.h"

namespace {

constexpr mode_t kPrivateMode = 0600;

// Keeps a failure from being returned as 0, which callers read as success.
int32_t error_or_generic(int e)
{
    return e ? int32_t(e) : -1;
}

bool holds_parent_step(const char *s)
{
    return std::strchr(s, '/') != nullptr || std::strstr(s, "..") != nullptr;
}

// Whether an object opened by name is the user's own and closed to everyone else.
bool is_private(const struct stat &st)
{
    return st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Named semaphores live as files of /dev/shm; their owner and mode are checked there
// before the semaphore is opened.
int32_t check_semaphore_file(const char *systemname)
{
    char path[512];
    // The leading slash is skipped: /ruv.1000.workc1 is looked for as
    // /dev/shm/sem.ruv.1000.workc1.
    std::snprintf(path, sizeof path, "/dev/shm/sem.%s", systemname + 1);
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : error_or_generic(errno);  // sem_open answers for a missing one
    struct stat st {};
    int32_t result = fstat(fd, &st) == 0 ? (is_private(st) ? 0 : EACCES) : error_or_generic(errno);
    close(fd);
    return result;
}

}  // namespace

// Both work and ~/work give ~/work, so either spelling leads to the same objects.
int32_t rwlink_basename(const char *linkname, char *out, size_t size)
{
    if (!linkname || !out || size == 0) return -1;
    const char *rest = std::strncmp(linkname, "~/", 2) == 0 ? linkname + 2 : linkname;
    size_t length = std::strlen(rest);
    if (length == 0 || length > kLinkNameMax || holds_parent_step(rest)) return -1;
    int n = std::snprintf(out, size, "~/%s", rest);
    return n >= 0 && size_t(n) < size ? 0 : -1;
}

// For user 1000, ~/workc1 becomes /ruv.1000.workc1. The effective user is part of the name, so two
// sides running as different users do not reach the same object.
int32_t rwlink_systemname(const char *name, char *out, size_t size)
{
    if (!name || !out || size == 0) return -1;
    const char *rest = std::strncmp(name, "~/", 2) == 0 ? name + 2 : name;
    // The link name (at most 200 bytes) and a suffix of at most 3.
    if (*rest == 0 || std::strlen(rest) > kLinkNameMax + 3 || holds_parent_step(rest)) return -1;
    int n = std::snprintf(out, size, "/ruv.%u.%s", unsigned(geteuid()), rest);
    return n >= 0 && size_t(n) < size ? 0 : -1;
}

int32_t rwsem_open(_rwsem *sem, const char *name, int32_t create, uint32_t initial)
{
    if (!sem || !name) return -1;
    // Set to null before the steps that can fail, so that after a failed open the wait, post and
    // close calls refuse the record.
    sem->sem = nullptr;
    char systemname[kLinkNameSize];
    if (rwlink_systemname(name, systemname, sizeof systemname) != 0) return EINVAL;
    std::snprintf(sem->name, sizeof sem->name, "%s", name);
    sem_t *s = SEM_FAILED;
    if (create) {
        // A semaphore left from an earlier run would keep its old count, as sem_open ignores the
        // initial value for an existing one. A side that still has the old one open stays on it
        // and must open the name again.
        sem_unlink(systemname);
        s = sem_open(systemname, O_CREAT | O_EXCL, kPrivateMode, initial);
    } else {
        if (int32_t refused = check_semaphore_file(systemname)) return refused;
        s = sem_open(systemname, 0);
    }
    if (s == SEM_FAILED) return error_or_generic(errno);
    sem->sem = s;
    return 0;
}

// Only this process's handle goes; the name lives on until rwsem_unlink.
int32_t rwsem_close(_rwsem *sem)
{
    if (!sem || !sem->sem) return -1;
    int32_t result = sem_close(sem->sem) == 0 ? 0 : error_or_generic(errno);
    sem->sem = nullptr;
    return result;
}

int32_t rwsem_unlink(const char *name)
{
    char systemname[kLinkNameSize];
    if (rwlink_systemname(name, systemname, sizeof systemname) != 0) return EINVAL;
    return sem_unlink(systemname) == 0 ? 0 : error_or_generic(errno);
}

int32_t rwsem_wait(_rwsem *sem)
{
    if (!sem || !sem->sem) return -1;
    // A signal can interrupt the wait without a post having come, so the wait starts again.
    while (sem_wait(sem->sem) != 0)
        if (errno != EINTR) return error_or_generic(errno);
    return 0;
}

int32_t rwsem_trywait(_rwsem *sem)
{
    if (!sem || !sem->sem) return -1;
    // EAGAIN is the ordinary answer when the count is 0, not a broken semaphore.
    return sem_trywait(sem->sem) == 0 ? 0 : error_or_generic(errno);
}

int32_t rwsem_post(_rwsem *sem)
{
    if (!sem || !sem->sem) return -1;
    return sem_post(sem->sem) == 0 ? 0 : error_or_generic(errno);
}

namespace {

// Takes over fd: a failed mapping closes it, a successful one leaves it in the block for
// rwshmem_close. The block's fields are filled in only on success, so its address stays null
// otherwise.
int32_t map_block(_rwshmem *block, int fd, int64_t size, int32_t readonly)
{
    void *addr =
        mmap(nullptr, size_t(size), readonly ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (addr == MAP_FAILED) {
        int32_t e = error_or_generic(errno);
        close(fd);
        return e;
    }
    block->addr = addr;
    block->size = size;
    block->fd = fd;
    block->readonly = readonly;
    return 0;
}

int32_t open_existing(_rwshmem *block, const char *name, int64_t expected, int32_t readonly)
{
    char systemname[kLinkNameSize];
    if (rwlink_systemname(name, systemname, sizeof systemname) != 0) return EINVAL;
    int fd = shm_open(systemname, (readonly ? O_RDONLY : O_RDWR) | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return error_or_generic(errno);
    struct stat st {};
    // The checks run on the opened descriptor, so they describe the very object that gets mapped.
    // The size matters because touching pages past an object's end raises SIGBUS: with 4096 bytes
    // expected, a block of 2048 gives EINVAL.
    int32_t refused = fstat(fd, &st) != 0                        ? error_or_generic(errno)
                      : !is_private(st)                          ? EACCES
                      : st.st_size <= 0 || st.st_size < expected ? EINVAL
                                                                 : 0;
    if (refused) {
        close(fd);
        return refused;
    }
    return map_block(block, fd, expected > 0 ? expected : int64_t(st.st_size), readonly);
}

// The old contents are overwritten without being unmapped, so an open block must be closed first.
// The name must not point into the block, which is zeroed before the copy. The descriptor becomes
// -1 because 0 is a valid one.
void reset_block(_rwshmem *block, const char *name)
{
    std::memset(block, 0, sizeof *block);
    block->fd = -1;
    std::snprintf(block->name, sizeof block->name, "%s", name);
}

}  // namespace

int32_t rwshmem_open(_rwshmem *block, const char *name, int64_t size, int32_t readonly)
{
    if (!block || !name || size < 0) return -1;
    reset_block(block, name);
    if (size == 0) return open_existing(block, name, 0, readonly);
    char systemname[kLinkNameSize];
    if (rwlink_systemname(name, systemname, sizeof systemname) != 0) return EINVAL;
    // An older block loses its name but lives on where it is still mapped, so a peer has to open
    // the name again to see the new one.
    shm_unlink(systemname);
    int fd = shm_open(systemname, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateMode);
    if (fd < 0) return error_or_generic(errno);
    // A new object has no length; this gives it size bytes, all zero. On failure the name is
    // removed again so that no opener finds a half-made block.
    if (ftruncate(fd, off_t(size)) != 0) {
        int32_t e = error_or_generic(errno);
        close(fd);
        shm_unlink(systemname);
        return e;
    }
    int32_t e = map_block(block, fd, size, 0);
    if (e) shm_unlink(systemname);
    return e;
}

int32_t rwshmem_openchecked(_rwshmem *block, const char *name, int64_t expected, int32_t readonly)
{
    // An expected size of 0 is refused because open_existing would then accept a block of any size
    // above 0.
    if (!block || !name || expected <= 0) return -1;
    reset_block(block, name);
    return open_existing(block, name, expected, readonly);
}

int32_t rwshmem_close(_rwshmem *block)
{
    if (!block || !block->addr) return -1;
    int32_t result = munmap(block->addr, size_t(block->size)) == 0 ? 0 : error_or_generic(errno);
    // The descriptor is closed even if unmapping failed, and the first error is the one returned.
    if (block->fd >= 0 && close(block->fd) != 0 && result == 0) result = error_or_generic(errno);
    block->addr = nullptr;
    block->size = 0;
    block->fd = -1;
    return result;
}

int32_t rwshmem_unlink(const char *name)
{
    char systemname[kLinkNameSize];
    if (rwlink_systemname(name, systemname, sizeof systemname) != 0) return EINVAL;
    return shm_unlink(systemname) == 0 ? 0 : error_or_generic(errno);
}

int32_t machthread_setrealtime(pthread_t thread, uint64_t period_ns)
{
    (void)period_ns;  // a FIFO thread runs until it blocks; the period only sized the old policy
    sched_param param{};
    int lowest = sched_get_priority_min(SCHED_FIFO);
    int highest = sched_get_priority_max(SCHED_FIFO);
    // Three quarters up the range: with Linux's 1 to 99 this is 1 + 98 * 3 / 4 = 74 in whole
    // numbers.
    param.sched_priority = lowest + (highest - lowest) * 3 / 4;
    int e = pthread_setschedparam(thread, SCHED_FIFO, &param);
    // Without the right to real-time scheduling the link still works, only less tightly.
    return e == 0 || e == EPERM ? 0 : int32_t(e);
}

int32_t machthread_clearrealtime(pthread_t thread, int32_t timeshare)
{
    (void)timeshare;
    sched_param param{};
    // SCHED_OTHER accepts only priority 0 on Linux, which the zeroed param holds.
    int e = pthread_setschedparam(thread, SCHED_OTHER, &param);
    return e == 0 || e == EPERM ? 0 : int32_t(e);
}

pthread_t machthread_self(void)
{
    return pthread_self();
}
