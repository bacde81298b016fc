#include "platform/store/save_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace hive {

SaveLock::Outcome SaveLock::Take(const std::string& savePath) {
    Release();
    const std::string path = savePath + ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file left in a folder that is read-only now still guards it: flock needs no write.
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Outcome::Unlocked;
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? Outcome::InUse : Outcome::Unlocked;
    }
    _fd = fd;
    return Outcome::Held;
}

void SaveLock::Release() {
    // The file stays: removing it would let a third copy lock a new file while a second still
    // waits on the old one.
    if (_fd >= 0) close(_fd);
    _fd = -1;
}

}  // namespace hive
