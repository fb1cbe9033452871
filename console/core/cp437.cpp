/*
 * Appends one Unicode character, encoded by utf8_of, to a growing string.
 */
#include "console/core/cp437.h"

namespace console {

void append_utf8(std::string& out, char32_t character) { out += utf8_of(character).view(); }

}  // namespace console
