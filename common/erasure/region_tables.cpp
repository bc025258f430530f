/*
 * Builds nibble product tables for one coefficient. Multiplication distributes over XOR, so a
 * symbol's product is the XOR of its nibbles' products.
 */
#include "erasure/region_kernel.h"

Gf256Tables gf256_tables_for(uint8_t c) {
  Gf256Tables tables;
  for (uint16_t n = 0; n < 16; ++n) {
    tables.low[n] = static_cast<uint8_t>(gf_multiply(Field::gf256, c, n));
    tables.high[n] = static_cast<uint8_t>(gf_multiply(Field::gf256, c, n << 4));
  }
  return tables;
}

Gf65536Tables gf65536_tables_for(uint16_t c) {
  Gf65536Tables tables;
  for (int place = 0; place < 4; ++place) {
    for (uint16_t n = 0; n < 16; ++n) {
      // For place 3 and n = 15 the operand is 0xF000, which still fits 16 bits.
      const uint16_t product =
          gf_multiply(Field::gf65536, c, static_cast<uint16_t>(n << (4 * place)));
      tables.product[place][0][n] = static_cast<uint8_t>(product & 0xFF);
      tables.product[place][1][n] = static_cast<uint8_t>(product >> 8);
    }
  }
  return tables;
}
