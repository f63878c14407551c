#include "report/PageBuffers.h"

#include <cstddef>
#include <cstdlib>

void keepPdfPageBuffers()
{
#if defined(__GLIBC__)
    // Above the writer's two buffers together, below glibc's 32 MiB cap.
    constexpr std::size_t kBlock = std::size_t(24) << 20;
    // Through a volatile pointer: the compiler may drop a block taken and
    // freed unused.
    void *volatile block = std::malloc(kBlock);
    std::free(block);
#endif
}
