// MD5 (RFC 1321) over data that already carries its padding, as the ICC templates do.
#pragma once

#include <cstddef>
#include <cstdint>

// `length` is a multiple of 64: the message, 0x80, zeros and the bit length in the last 8 bytes.
void computeMD5(const uint8_t* blocks, size_t length, uint8_t digest[16]);
