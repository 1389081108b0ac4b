// The eleven constant tables of the big-by-small product, computed at
// compile time from their formulas (tables.h) and exported under C names.
#include "BIGxSMALL/tables.h"

namespace t = sntrup::bigxsmall::tables;
using sntrup::bigxsmall::Int16Table;

namespace {
// A constinit const table of class type can't be read in a constant expression, so the asserts
// check these constexpr copies, which are then exported below.
constexpr auto kTwist96 = t::twist96(false), kTwist96Inv = t::twist96(true), kTwistPre = t::twist_full(false),
               kTwistPost = t::twist_full(true);
// The first entries the tables are known by.
static_assert(kTwist96.v[0] == 1262 && kTwist96.v[1] == 567 && kTwist96.v[2] == -1757 && kTwist96.v[3] == 1477);
// Entry 0 is omega^-1 * 6^-1 in Montgomery form: 182 * 6 * 245 = 267540, which is 1262 = 2^16
// modulo q.
static_assert(kTwist96Inv.v[0] == 182 && kTwist96Inv.v[1] == -1522 && kTwist96Inv.v[2] == 418 &&
              kTwist96Inv.v[3] == -519);
// Entry 0 is 2^32 / 4 modulo q; entry 16 opens block 1, which divides by 2 instead: 2 * -1256 +
// 4591 = 2079.
static_assert(kTwistPost.v[0] == -1256 && kTwistPost.v[16] == 2079 && kTwistPost.v[17] == 762 &&
              kTwistPost.v[18] == 1750);
static_assert(kTwistPre.v[0] == 1262 && kTwistPre.v[17] == t::mont(t::kOmega3));
}  // namespace

extern "C" {
constinit const Int16Table<80> BIGxSMALL_const_buff = t::const_buff();
constinit const Int16Table<256> BIGxSMALL_twiddle_rader17_full = t::spread_slots(t::kRaderSlots, false);
// Entry i must stay the companion of entry i above: 495 * 15631 modulo 2^16 = 4097.
constinit const Int16Table<256> BIGxSMALL_twiddle_rader17_qinv_full = t::spread_slots(t::kRaderSlots, true);
// These slots carry the factor 1751 that reduce_ring later removes.
constinit const Int16Table<256> BIGxSMALL_twiddle_irader17_full = t::spread_slots(t::kIraderSlots, false);
constinit const Int16Table<256> BIGxSMALL_twiddle_irader17_qinv_full = t::spread_slots(t::kIraderSlots, true);
constinit const Int16Table<16> BIGxSMALL_OMEGA3_buff = t::uniform16(t::mont(t::kOmega3));
// No companion table is needed: split_rows derives it with mullo.
constinit const Int16Table<16> BIGxSMALL_OMEGA3INV_buff = t::uniform16(t::mont(t::inv(t::kOmega3)));
constinit const Int16Table<1536> BIGxSMALL_twist96_table = kTwist96;
constinit const Int16Table<1536> BIGxSMALL_twist96_inv_table = kTwist96Inv;
constinit const Int16Table<1536> BIGxSMALL_twist_full_pre = kTwistPre;
constinit const Int16Table<1536> BIGxSMALL_twist_full_post = kTwistPost;
}

