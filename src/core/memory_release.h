#pragma once

// glibc gives each thread that allocates while another does a heap of its own, up to eight per
// core, and each heap keeps what its thread freed: after a burst of whole-desktop captures about
// 110 MiB stayed resident with the default, under 55 MiB with two heaps and a trim at the end of
// the burst. For the whole process; call once at start, before any thread.
void keep_freed_memory_small();

// The heaps' free pages go back to the system now. An OCR engine is some 60 MiB in many small
// blocks: freed, they stay resident until the heap is trimmed.
void return_free_memory_to_system();
