// An allocator for the large pixel buffers of the page threads: buffers from kMappedBytes up are
// mapped from the kernel and unmapped when freed, smaller ones come from the heap.
//
// Why: once a freed buffer of a page has raised the heap's mmap threshold, the next pages'
// buffers come from the per-thread arenas of the page threads, and a freed buffer there joins
// the top of its arena, which the heap never hands back (malloc_trim does not trim the tops of
// thread arenas). Every arena a page thread ever used then kept a page's worth of memory for
// the rest of the process. Mapped buffers leave the arenas alone and whatever the process set
// for its heap stays as it was.
//
// Stateless; any thread may allocate, and free what another allocated. Throws std::bad_alloc.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>

namespace fenrowe {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's heap keeps its overflow checks on every buffer and has no such arenas.
inline constexpr std::size_t kMappedBytes = static_cast<std::size_t>(-1);
#else
inline constexpr std::size_t kMappedBytes = 1 << 20;
#endif

template <class T>
struct MappedAllocator {
  using value_type = T;

  MappedAllocator() = default;
  template <class U>
  MappedAllocator(const MappedAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kMappedBytes) return static_cast<T*>(::operator new(bytes));
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }

  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kMappedBytes) {
      ::operator delete(p);
    } else {
      ::munmap(p, bytes);
    }
  }

  template <class U>
  bool operator==(const MappedAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace fenrowe
