// sntrup_stack_wiped_call(a0, a1, a2, a3, body, bytes): body(a0..a3), then
// the stack below this routine's frame and the registers cleared.
//
// Frame (rsp on entry is 8 mod 16):
//   rbp + 8   return address into the entry point
//   rbp       the caller's rbp
//   rbp - 8   the caller's rbx (rbx keeps bytes across the call)
//   ...       up to 24 bytes of padding, never written: rsp is rounded down
//             to a multiple of 32, the top of the region
//   top - 8   return address of the call of body: the first word of the region
// After body returns, vzeroall clears ymm0..15 (whatever body or a lazy
// binding left there), rsp moves down to top - bytes so that the region is
// this routine's own frame while it is zeroed (a signal handler's frame goes
// below it, and valgrind sees stores to live stack), and ymm0, now zero, is
// stored from top downwards, 128 bytes a step.  Then the caller-saved
// registers other than eax (body's result) are cleared.  The vector
// registers are not touched again after vzeroall, so they leave zero.
//
// The test build of the routine (SNTRUP_STACK_WIPE_TEST_SEAM, linked only
// into a test program, in no archive or library) also has the switch
// sntrup_stack_wipe_test_skip, which skips the stores while it is nonzero,
// so that the tests can show that their check finds what the wipe removes.
#include "common/stack_wipe.h"

#ifdef SNTRUP_STACK_WIPE_TEST_SEAM
extern "C" {
[[gnu::visibility("hidden")]] volatile int sntrup_stack_wipe_test_skip = 0;
}
#define SNTRUP_STACK_WIPE_SKIP_TEST "  cmpl $0, sntrup_stack_wipe_test_skip(%rip)\n  jne 2f\n"
#else
#define SNTRUP_STACK_WIPE_SKIP_TEST ""
#endif

static_assert(sntrup::stack::kStepBytes == 4 * 32);

asm(R"(
  .pushsection .text
  .globl sntrup_stack_wiped_call
  .hidden sntrup_stack_wiped_call
  .type sntrup_stack_wiped_call, @function
  .p2align 5
sntrup_stack_wiped_call:
  pushq %rbp
  movq %rsp, %rbp
  pushq %rbx
  movq %r9, %rbx
  andq $-32, %rsp
  callq *%r8
  vzeroall
  movq %rsp, %rdi
  subq %rbx, %rsp
)" SNTRUP_STACK_WIPE_SKIP_TEST R"(
1:
  vmovdqa %ymm0, -32(%rdi)
  vmovdqa %ymm0, -64(%rdi)
  vmovdqa %ymm0, -96(%rdi)
  vmovdqa %ymm0, -128(%rdi)
  subq $128, %rdi
  cmpq %rsp, %rdi
  ja 1b
2:
  xorl %ecx, %ecx
  xorl %edx, %edx
  xorl %esi, %esi
  xorl %edi, %edi
  xorl %r8d, %r8d
  xorl %r9d, %r9d
  xorl %r10d, %r10d
  xorl %r11d, %r11d
  leaq -8(%rbp), %rsp
  popq %rbx
  popq %rbp
  retq
  .size sntrup_stack_wiped_call, .-sntrup_stack_wiped_call
  .popsection
)");
