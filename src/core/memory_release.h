#pragma once

// glibc raises its mmap threshold to the size of the first large block freed, and from then on
// keeps freed blocks of that size (full-size images, 8 MiB each) in its heaps: a restore of many
// records left hundreds of MiB resident. With the threshold fixed at 1 MiB, every such block goes
// back to the system when it is freed. For the whole process; call once at start.
void return_large_blocks_to_system();

// The heaps' free pages go back to the system now. An OCR engine is some 60 MiB in many small
// blocks: freed, they stay resident until the heap is trimmed.
void return_free_memory_to_system();
