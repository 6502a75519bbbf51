// The system calls of a tree's copy alone, on one thread, with nothing of
// the installer around them: the floor under the copy's processor time per
// file. usage: copy_calls_tool cp|ours SOURCE-FOLDER NEW-TARGET-FOLDER
//   cp:   what `cp -r` asks per file: a new file by its name, the kernel's
//         copy to the end of the source
//   ours: what the installer's copy asks per file: an unnamed file, the
//         kernel's copy of the source's size, its times, its description
//         (the stamp the record keeps), then its name
// Both list each folder once and make each folder by name. Regular files
// and folders only; anything else fails.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool g_ours = false;

bool Fail(const char* what, const char* name) {
    std::fprintf(stderr, "copy_calls_tool: %s %s: %s\n", what, name, std::strerror(errno));
    return false;
}

bool CopyFile(int sourceDir, int targetDir, const char* name) {
    const int in = ::openat(sourceDir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || ::fstat(in, &st) != 0)
        return Fail("open", name);
    const mode_t mode = st.st_mode & 07777;
    const int out = g_ours
                        ? ::openat(targetDir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode)
                        : ::openat(targetDir, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0)
        return Fail("create", name);
    off_t left = st.st_size;
    while (!g_ours || left > 0) {
        const ssize_t n = ::copy_file_range(
            in, nullptr, out, nullptr, g_ours ? static_cast<size_t>(left) : size_t{1} << 30, 0);
        if (n < 0)
            return Fail("copy", name);
        if (n == 0)
            break;
        left -= n;
    }
    if (g_ours) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        struct stat written {};
        if (::futimens(out, times) != 0 || ::fstat(out, &written) != 0 ||
            ::linkat(out, "", targetDir, name, AT_EMPTY_PATH) != 0)
            return Fail("name", name);
    }
    ::close(out);
    ::close(in);
    return true;
}

bool CopyTree(int sourceDir, int targetDir) {
    DIR* dir = ::fdopendir(::openat(sourceDir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return Fail("list", ".");
    bool ok = true;
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        if (e->d_type == DT_REG) {
            ok = CopyFile(sourceDir, targetDir, e->d_name);
        } else if (e->d_type == DT_DIR) {
            if (::mkdirat(targetDir, e->d_name, 0755) != 0)
                ok = Fail("make", e->d_name);
            const int source = ::openat(sourceDir, e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int target = ::openat(targetDir, e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ok = ok && source >= 0 && target >= 0 && CopyTree(source, target);
            ::close(source);
            ::close(target);
        } else {
            errno = EINVAL;
            ok = Fail("neither file nor folder:", e->d_name);
        }
        if (!ok)
            break;
    }
    ::closedir(dir);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "cp") != 0 && std::strcmp(argv[1], "ours") != 0)) {
        std::fprintf(stderr, "usage: copy_calls_tool cp|ours SOURCE-FOLDER NEW-TARGET-FOLDER\n");
        return 2;
    }
    g_ours = std::strcmp(argv[1], "ours") == 0;
    if (::mkdir(argv[3], 0755) != 0)
        return Fail("make", argv[3]) ? 0 : 1;
    const int source = ::open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int target = ::open(argv[3], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (source < 0 || target < 0)
        return Fail("open", argv[2]) ? 0 : 1;
    return CopyTree(source, target) ? 0 : 1;
}
