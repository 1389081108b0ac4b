// The default crypto_declassify: the bytes stay as they are.  Under valgrind
// they become defined, so that a timing check of code that declassifies a
// value derived from secrets (an accepted branch, say) stops tracking it.
#include <valgrind/memcheck.h>

#include "crypto_declassify.h"

extern "C" void crypto_declassify(void *x, unsigned long long xlen) {
  (void)VALGRIND_MAKE_MEM_DEFINED(x, xlen);
}
