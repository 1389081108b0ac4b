// The int32 sorting network.
#include "crypto_sort.h"
#include "sort.h"

// Checks three sorters through check_sort on the input as signed words, so 0xffffffff, read as -1,
// must land before 0.
FUZZ_TARGET {
  fuzz::check_sort<int32_t>({crypto_sort_int32_avx2_constbranchindex,
                             crypto_kem_sntrup761_avx_constbranchindex_crypto_sort_int32,
                             crypto_kem_sntrup761_avx_timingleaks_crypto_sort_int32},
                            data, size);
  return 0;
}
