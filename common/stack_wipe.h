// Entry points that leave nothing of their work on the stack.
//
// call_wiped<Fn, Bytes>(a...) calls Fn(a...) through the clearing routine
// sntrup_stack_wiped_call (stack_wipe.cpp), which, once Fn returns, clears
// the vector registers, zeroes the Bytes of stack directly below its own
// frame (every frame Fn and its callees had, the return address of the call
// included, provided they stayed within Bytes) and the caller-saved general
// registers, and returns Fn's result.  The routine is assembly: no compiler
// can drop the stores, and it calls nothing (no libc routine, so no lazy
// binding runs between the call and the wipe).  Bytes is the entry point's
// stated stack budget; a test runs each entry point on a stack of that size
// with a guard page below.
//
// Fn takes at most four arguments, each a pointer or an integer, and returns
// int; covering an entry point is one line:
//   extern "C" int entry(unsigned char *a, const unsigned char *b) {
//     return sntrup::stack::call_wiped<entry_body, kEntryStackBytes>(a, b);
//   }
#ifndef SNTRUP_COMMON_STACK_WIPE_H
#define SNTRUP_COMMON_STACK_WIPE_H

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace sntrup::stack {

using Word = std::uintptr_t;
using Body = int (*)(Word, Word, Word, Word);

// The wipe works in steps of four 32-byte stores.
inline constexpr std::size_t kStepBytes = 128;

}  // namespace sntrup::stack

// (a0..a3, body, bytes): body(a0, a1, a2, a3), then the wipe of bytes below
// the routine's frame; bytes a positive multiple of kStepBytes.
extern "C" int sntrup_stack_wiped_call(sntrup::stack::Word a0, sntrup::stack::Word a1, sntrup::stack::Word a2,
                                       sntrup::stack::Word a3, sntrup::stack::Body body, std::size_t bytes);

namespace sntrup::stack {

template <class T>
[[gnu::always_inline]] inline Word to_word(T v) {
  static_assert(std::is_pointer_v<T> || std::is_integral_v<T>);
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<Word>(v);
  else
    return static_cast<Word>(v);
}

template <class T>
[[gnu::always_inline]] inline T from_word(Word w) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<T>(w);
  else
    return static_cast<T>(w);
}

template <auto Fn>
struct Wiped;

// Fn's arguments pass through the routine in the first four argument
// registers, as words; the body turns them back into Fn's types.
template <class... A, int (*Fn)(A...)>
struct Wiped<Fn> {
  static_assert(sizeof...(A) <= 4, "the clearing routine passes four arguments");

  static int body(Word a0, Word a1, Word a2, Word a3) {
    const Word w[4] = {a0, a1, a2, a3};
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return Fn(from_word<A>(w[I])...);
    }(std::index_sequence_for<A...>{});
  }

  template <std::size_t Bytes>
  [[gnu::always_inline]] static int call(A... a) {
    static_assert(Bytes >= kStepBytes && Bytes % kStepBytes == 0);
    Word w[4] = {to_word(a)...};
    return sntrup_stack_wiped_call(w[0], w[1], w[2], w[3], &body, Bytes);
  }
};

template <auto Fn, std::size_t Bytes, class... A>
[[gnu::always_inline]] inline int call_wiped(A... a) {
  return Wiped<Fn>::template call<Bytes>(a...);
}

}  // namespace sntrup::stack

#endif
