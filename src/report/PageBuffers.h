#pragma once

// Qt's PDF writer compresses each page it ends through two buffers of
// 10 MiB, taken and given back once a page. glibc takes blocks that large
// straight from the system, or from the top of its heap, which it gives
// back as soon as twice its threshold lies free there: every page then
// cost mapping, faulting in and unmapping (with a flush of every core's
// address cache) 20 MiB, which took a third of the list's time.
//
// Keeps those buffers in the heap between pages: raises glibc's threshold
// once for the process as a freed block of 24 MiB would (mallopt(3),
// M_MMAP_THRESHOLD: the threshold follows the largest block freed, up to
// 32 MiB, and the heap is trimmed at twice it). At most 48 MiB of free heap
// is then kept, whatever the count of invoices. Elsewhere it does nothing.
void keepPdfPageBuffers();
