#include "platform/Memory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Memory {

namespace {
std::function<void()> &releaseForTests() {
    static std::function<void()> release;
    return release;
}
}  // namespace

void releaseFreed() {
    if (releaseForTests()) {
        releaseForTests()();
        return;
    }
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void setReleaseForTests(std::function<void()> release) { releaseForTests() = std::move(release); }

}  // namespace Memory
