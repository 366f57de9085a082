// Loaded into the private office before its own libraries (LD_PRELOAD): makes the office put its
// pipes' sockets into the folder OSL_SOCKET_PATH names, the office's own profile folder, which only
// its user can enter.
//
// The office's runtime makes a pipe's socket in /tmp, else in /var/tmp, and takes the folder of its
// bootstrap variable OSL_SOCKET_PATH only when neither is writable to it; it asks with access(). In
// the office's own program (soffice.bin), with OSL_SOCKET_PATH set, that question about these two
// folders is answered "not writable"; every other question, and every other program the office runs
// (its start script, its launcher), goes to the C library unchanged. The sockets are then the user's
// alone by where they live, whatever the umask the office runs under.
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

bool redirecting = false;

using AccessFunction = int (*)(const char*, int);

AccessFunction libraryAccess() {
    static AccessFunction next = reinterpret_cast<AccessFunction>(dlsym(RTLD_NEXT, "access"));
    return next;
}

// Whether this process is the office's own program, asked once as it is loaded.
__attribute__((constructor)) void decide() {
    const char* folder = getenv("OSL_SOCKET_PATH");
    if (folder == nullptr || folder[0] != '/') return;
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) return;
    program[length] = '\0';
    const char* name = strrchr(program, '/');
    redirecting = name != nullptr && strcmp(name, "/soffice.bin") == 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int access(const char* path, int mode) {
    if (redirecting && (mode & W_OK) != 0 && (strcmp(path, "/tmp") == 0 || strcmp(path, "/var/tmp") == 0)) {
        errno = EACCES;
        return -1;
    }
    const AccessFunction next = libraryAccess();
    if (next == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return next(path, mode);
}
