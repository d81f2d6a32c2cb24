#pragma once

// Gives the memory that the program freed back to the system. After a large
// piece of work (an import of many events) the freed blocks stay reserved by the
// allocator, scattered between blocks still in use, and the process keeps its
// peak size; this returns every wholly free page.
namespace FreedMemory {
void giveBack();
}
