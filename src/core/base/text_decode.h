#pragma once

#include <string>
#include <string_view>

#include "core/base/text_util.h"

namespace cw {

// Text of a file as UTF-8: UTF-8 or UTF-16 (either byte order) when the bytes start with the
// matching byte-order mark (which is dropped), otherwise the bytes as Windows-1252 characters.
std::string DecodeTextWithBom(std::string_view bytes);

// UTF-16 code units (two bytes each, in the given order) as UTF-8. An unpaired surrogate becomes
// U+FFFD; an odd last byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

// The lines of a text, each followed by CR LF. A line ends at CR LF, at a lone CR or at a lone
// LF; a line break at the very end starts no further line.
std::string NormalizeLineEnds(std::string_view text);

}  // namespace cw
