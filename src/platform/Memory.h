#pragma once
#include <functional>

// The process's memory as the system sees it.
namespace Memory {

// Hands the heap's free pages back to the system. A pass that allocates and frees
// many small blocks (a large file read line by line) leaves them with the
// allocator otherwise, and the process keeps its peak size.
void releaseFreed();

// Tests: `release` is called in its place (null: the release itself).
void setReleaseForTests(std::function<void()> release);

}  // namespace Memory
