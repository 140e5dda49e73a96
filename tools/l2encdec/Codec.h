#pragma once
// Encoding and decoding between a plain table file and our encoded file, streamed in chunks so
// memory use stays small and never depends on sizes read from the input.
#include "EncodedFormat.h"
#include "Files.h"

namespace l2encdec {

// Compresses the whole input into the output in the encoded layout.
void Encode(InputFile& in, ReplacingOutput& out);

// Reads and checks the header of an encoded file: magic, version, the compressed size against
// the file's size and the plain size against what the compressed size can hold.
Header ReadHeader(InputFile& in);

// Decompresses the data after a header read by ReadHeader into the output, checking the plain
// size and the CRC-32. Stops as soon as the data produces more than its declared size.
void DecodeBody(InputFile& in, const Header& header, ReplacingOutput& out);

}  // namespace l2encdec
