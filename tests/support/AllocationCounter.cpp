#include "support/AllocationCounter.h"
#include "support/SanitizerAllocator.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// The test program replaces the global allocation functions and forwards them to
// glibc's own, counting the calls of a thread while a counter is active on it.
// Under ThreadSanitizer the runtime owns the allocation functions (it must see every
// allocation), so that build counts nothing; it runs only the concurrency cases.
// Under AddressSanitizer the runtime owns them too: memory it hands out through the
// functions it intercepts (strdup, say) would otherwise come back to glibc's free, which
// ends the process (a system library frees such strings at exit). There the counting is
// done by a hook the runtime calls for every allocation.
#if defined (__SANITIZE_THREAD__)
 #define VARDEX_THREAD_SANITIZER 1
#elif defined (__has_feature)
 #if __has_feature (thread_sanitizer)
  #define VARDEX_THREAD_SANITIZER 1
 #endif
#endif
#ifndef VARDEX_THREAD_SANITIZER
 #define VARDEX_THREAD_SANITIZER 0
#endif
#define VARDEX_COUNT_THROUGH_SANITIZER_HOOKS (VARDEX_SANITIZER_ALLOCATOR && ! VARDEX_THREAD_SANITIZER)
#if VARDEX_COUNT_THROUGH_SANITIZER_HOOKS
 #include <sanitizer/allocator_interface.h>
#endif

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);
    void* __libc_memalign (size_t, size_t);
}

namespace
{
    thread_local int activeCounters = 0;
    thread_local int allocations = 0;
    thread_local std::size_t largestRequest = 0;
    thread_local std::size_t requestedBytes = 0;

#if ! VARDEX_SANITIZER_ALLOCATOR || VARDEX_COUNT_THROUGH_SANITIZER_HOOKS
    inline void noteAllocation (std::size_t size) noexcept
    {
        if (activeCounters > 0)
        {
            ++allocations;
            requestedBytes += size;
            if (size > largestRequest)
                largestRequest = size;
        }
    }
#endif

#if VARDEX_COUNT_THROUGH_SANITIZER_HOOKS
    void noteSanitizerAllocation (const volatile void*, std::size_t size) { noteAllocation (size); }
    void noteSanitizerFree (const volatile void*) {}

    // Installed while the program starts, before any test thread exists.
    [[maybe_unused]] const int sanitizerHooks = __sanitizer_install_malloc_and_free_hooks (noteSanitizerAllocation,
                                                                                          noteSanitizerFree);
#endif

#if ! VARDEX_SANITIZER_ALLOCATOR
    void* allocateOrThrow (std::size_t size)
    {
        noteAllocation (size);
        if (auto* p = __libc_malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        noteAllocation (size);
        if (auto* p = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }
#endif
}

#if ! VARDEX_SANITIZER_ALLOCATOR
extern "C"
{
    void* malloc (size_t size)            { noteAllocation (size); return __libc_malloc (size); }
    void* calloc (size_t n, size_t size)  { noteAllocation (n * size); return __libc_calloc (n, size); }
    void* realloc (void* p, size_t size)  { noteAllocation (size); return __libc_realloc (p, size); }
    void free (void* p)                   { __libc_free (p); }
}

void* operator new (std::size_t size)                                   { return allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                 { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept   { noteAllocation (size); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation (size); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t a)               { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)             { return allocateAlignedOrThrow (size, a); }
void operator delete (void* p) noexcept                                 { __libc_free (p); }
void operator delete[] (void* p) noexcept                               { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept                    { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept                  { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept               { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept             { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept  { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
#endif

namespace vardextest
{
AllocationCounter::AllocationCounter() : startCount (allocations), outerLargest (largestRequest), startTotal (requestedBytes)
{
    ++activeCounters;
    largestRequest = 0;
}
AllocationCounter::~AllocationCounter()
{
    --activeCounters;
    if (outerLargest > largestRequest)
        largestRequest = outerLargest;
}
int AllocationCounter::count() const noexcept { return allocations - startCount; }
std::size_t AllocationCounter::largestBytes() const noexcept { return largestRequest; }
std::size_t AllocationCounter::totalBytes() const noexcept { return requestedBytes - startTotal; }
}
