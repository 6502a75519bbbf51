// A DirectX setup library for tests: returns the result a test picks and
// remembers how it was called. Built once with the DirectXSetup entry and
// once without it.

#include <cstdint>
#include <cstring>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_result = 0;
int g_calls = 0;
void* g_owner = nullptr;
char g_root[300] = {};
std::uint32_t g_flags = 0;
} // namespace

PROBE_EXPORT void ProbeSetResult(int result) {
    g_result = result;
}
PROBE_EXPORT int ProbeCalls() {
    return g_calls;
}
PROBE_EXPORT void* ProbeOwner() {
    return g_owner;
}
PROBE_EXPORT const char* ProbeRoot() {
    return g_root;
}
PROBE_EXPORT std::uint32_t ProbeFlags() {
    return g_flags;
}

#ifndef PROBE_WITHOUT_ENTRY
PROBE_EXPORT int DirectXSetup(void* owner, char* rootPath, std::uint32_t flags) {
    ++g_calls;
    g_owner = owner;
    std::strncpy(g_root, rootPath ? rootPath : "(null)", sizeof g_root - 1);
    g_flags = flags;
    return g_result;
}
#endif
