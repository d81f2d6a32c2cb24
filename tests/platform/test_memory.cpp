#include "platform/Memory.h"

#include <QFile>
#include <QRegularExpression>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

// Built with AddressSanitizer, malloc and free are the sanitizer's: it keeps freed
// blocks in quarantine on purpose (to catch a use after free), so they never go
// back to the system whatever the program asks.
#if defined(__SANITIZE_ADDRESS__)
#define SYSTEM_ALLOCATOR_REPLACED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SYSTEM_ALLOCATOR_REPLACED 1
#endif
#endif

namespace {

// The process's resident size, as the system counts it.
double residentMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024.0 : -1;
}

}  // namespace

// A large file read line by line leaves ~100 MB of freed small blocks under one
// block still in use (the import of 100,000 events did): they go back to the system.
TEST(MemoryTest, FreedSmallBlocksGoBackToTheSystem) {
#if defined(SYSTEM_ALLOCATOR_REPLACED)
    GTEST_SKIP() << "built with AddressSanitizer: its allocator, not the system's, holds the freed blocks";
#endif
    if (residentMb() < 0)
        GTEST_SKIP() << "no /proc here";
    std::vector<char *> blocs;
    for (int i = 0; i < 300000; ++i) {
        blocs.push_back(static_cast<char *>(std::malloc(200)));
        std::memset(blocs.back(), i & 0xff, 200);
    }
    // One block above them stays in use, so the heap's top cannot shrink by itself.
    char *garde = static_cast<char *>(std::malloc(200));
    std::memset(garde, 1, 200);
    for (char *b : blocs)
        std::free(b);
    const double avant = residentMb();

    Memory::releaseFreed();

    EXPECT_LT(residentMb(), avant - 30) << "resident before: " << avant << " MB";
    std::free(garde);
}
