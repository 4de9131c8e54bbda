#pragma once
// The copy of a declaration file that travels: a zlib stream (RFC 1950: zlib
// header, deflate data at the default level, Adler-32 trailer), the same
// bytes zlib's compress2 gives, written piece by piece so that memory stays
// the same whatever the file's size.
#include <string>

namespace zim {

// Compresses `origem` into `destino`, replacing it. Raises erro with the
// reason on failure, and then removes what was written.
void CompactaArquivo(const std::string& origem, const std::string& destino);

}  // namespace zim
