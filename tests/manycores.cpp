// Preloaded into a test so that the process sees a machine with many cores: limits that depend
// on the number of cores are then checked as a large workstation or build server would see them.
#include <dlfcn.h>
#include <sched.h>
#include <unistd.h>

#include <cstring>

namespace {
constexpr int cores = 64;
}

extern "C" int sched_getaffinity(pid_t, size_t size, cpu_set_t *set)
{
    std::memset(set, 0, size);
    for (int i = 0; i < cores; ++i)
        CPU_SET_S(i, size, set);
    return 0;
}

extern "C" long sysconf(int name)
{
    if (name == _SC_NPROCESSORS_ONLN || name == _SC_NPROCESSORS_CONF)
        return cores;
    using Sysconf = long (*)(int);
    static const auto next = reinterpret_cast<Sysconf>(dlsym(RTLD_NEXT, "sysconf"));
    return next(name);
}
