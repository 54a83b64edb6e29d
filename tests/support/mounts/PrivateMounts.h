#pragma once
// Runs test code in a child process that has a mount namespace of its own: the child is root
// of a new user namespace, may mount and unmount, and nothing it mounts is seen outside.
// Systems that allow no user namespaces refuse; the test then says so and skips.

#include <functional>

namespace vt::test {

// The child's exit status when the system refused the namespace.
inline constexpr int kNoPrivateMounts = 77;

// Forks, enters the namespace in the child and ends the child with the result of `body`
// (which may also replace the process with execv). Returns the child's exit status; a
// child ended by a signal gives 128 + its number. `body` runs in a child of a possibly
// multi-threaded process: it should do little more than system calls or an exec.
int RunWithPrivateMounts(const std::function<int()>& body);

}  // namespace vt::test
