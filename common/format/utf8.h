// Reading UTF-8 in names: the part names' cut to six bytes and the names a header stores.
#pragma once

#include <cstddef>
#include <string_view>

// True for a byte that continues a UTF-8 character (10xxxxxx).
bool is_utf8_continuation_byte(char byte);

// The bytes of the UTF-8 character that `lead` begins: 2 to 4 for a lead byte, 1 for any other
// byte (ASCII, or one that begins no UTF-8 character). The bytes after it are not looked at.
size_t utf8_length_begun_by(char lead);

// The bytes a valid UTF-8 character that starts at `at` takes (2 to 4), or 0 when none starts
// there: a lead byte followed by its continuation bytes, with no overlong form, no surrogate
// and nothing above U+10FFFF.
size_t utf8_character_length(std::string_view text, size_t at);
