// Little-endian byte images of integer arrays.
#ifndef SNTRUP_COMMON_LITTLE_ENDIAN_H
#define SNTRUP_COMMON_LITTLE_ENDIAN_H

#include <cstring>

namespace sntrup {

// On this little-endian target the in-memory image of an integer array is
// its little-endian byte encoding, so an array codec is a copy of the image,
// and nothing at all when it is called in place (out == in).
[[gnu::always_inline]] inline void copy_le_image(void *out, const void *in, std::size_t bytes) {
  if (out != in) std::memcpy(out, in, bytes);
}

}  // namespace sntrup

#endif
