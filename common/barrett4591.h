// The range of Barrett-7 reduction modulo 4591, x - 4591 round(7x / 2^15):
// the largest magnitude it leaves over every int16, found by trying them
// all.  Defined once here for the units whose bounds rest on it.
#ifndef SNTRUP_COMMON_BARRETT4591_H
#define SNTRUP_COMMON_BARRETT4591_H

#include "modular.h"

namespace sntrup::modular {

inline constexpr int32_t kBarrett4591Range = barrett_range(barrett_factor(4591), 4591);
static_assert(barrett_factor(4591) == 7 && kBarrett4591Range == 2881);

}  // namespace sntrup::modular

#endif
