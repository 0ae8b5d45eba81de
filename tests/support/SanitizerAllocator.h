#pragma once

// VARDEX_SANITIZER_ALLOCATOR is 1 when the address, thread or memory sanitizer is built in.
// Those bring allocators of their own: glibc's heap figures no longer see the program's
// memory, and running out of memory ends the process instead of failing the allocation.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define VARDEX_SANITIZER_ALLOCATOR 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define VARDEX_SANITIZER_ALLOCATOR 1
 #endif
#endif
#ifndef VARDEX_SANITIZER_ALLOCATOR
 #define VARDEX_SANITIZER_ALLOCATOR 0
#endif
