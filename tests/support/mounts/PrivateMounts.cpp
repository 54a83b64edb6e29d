/*
 * Forks a child, moves it into new user and mount namespaces, runs `body` there and turns the
 * child's end into one int for the caller. The ids are read before the fork, while they are still
 * those of the old namespace. A step that fails ends the child early, so `body` runs only after
 * all of them succeeded.
 */
#include "PrivateMounts.h"

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vt::test {

namespace {

bool WriteWhole(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A short write counts as failure.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

}  // namespace

int RunWithPrivateMounts(const std::function<int()>& body)
{
    // Everything the child writes is prepared here: after the fork only system calls follow.
    const std::string uidMap = "0 " + std::to_string(::getuid()) + " 1\n";
    const std::string gidMap = "0 " + std::to_string(::getgid()) + " 1\n";
    const pid_t pid = ::fork();
    if (pid < 0) return kNoPrivateMounts;
    if (pid == 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(kNoPrivateMounts);
        // The order matters: without privilege, the kernel takes gid_map only after setgroups is
        // denied.
        if (!WriteWhole("/proc/self/setgroups", "deny") || !WriteWhole("/proc/self/uid_map", uidMap) ||
            !WriteWhole("/proc/self/gid_map", gidMap))
            ::_exit(kNoPrivateMounts);
        // Mounts of this namespace stay in it.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(kNoPrivateMounts);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return kNoPrivateMounts;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // SIGKILL (9) gives 137.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace vt::test
