// The uint32 sort through the int32 network.
#include "crypto_sort.h"
#include "sort.h"

// Checks three sorters through check_sort on unsigned words, so 0x80000000 must land after
// 0x7fffffff, where a signed comparison would put it first.
FUZZ_TARGET {
  fuzz::check_sort<uint32_t>({crypto_sort_uint32_useint32_constbranchindex,
                              crypto_kem_sntrup761_avx_constbranchindex_crypto_sort_uint32,
                              crypto_kem_sntrup761_avx_timingleaks_crypto_sort_uint32},
                             data, size);
  return 0;
}
