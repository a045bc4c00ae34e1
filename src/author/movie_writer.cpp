/*
 * Implements MovieWriter. Each tag helper builds its body in a BitWriter; Tag puts a header from
 * WriteTagHeader in front of it and appends both to the one tags buffer, counting ShowFrame tags
 * as they pass. Finish then lays out the 8-byte file prefix, the movie header and the tags. A
 * value that does not fit its field is still written, masked or clamped, and only sets the failed
 * state, so the output keeps its layout.
 */
#include "author/movie_writer.h"

#include "author/records.h"

namespace glim {
namespace {

// Three signature bytes, the version byte and the U32 total length.
constexpr uint32_t kFileHeaderSize = 8;
constexpr uint8_t kSignature[3] = {'G', 'M', 'V'};

}  // namespace

void WriteTagHeader(BitWriter& out, uint32_t code, uint64_t length, bool forceLong) {
  if (code > MovieWriter::kMaxTagCode) out.MarkFailed();
  // The code fills the upper 10 bits and a short length the lower 6; masking keeps an oversized
  // code from spilling past the top. Code 6 with a 10-byte body gives (6 << 6) | 10 = 394.
  uint32_t word = (code & MovieWriter::kMaxTagCode) << 6;
  // A length of exactly 63 goes long, since 63 in the low bits announces the U32 length that
  // follows.
  if (length < MovieWriter::kShortLengthLimit && !forceLong) {
    out.WriteU16(word | static_cast<uint32_t>(length));
    return;
  }
  if (length > UINT32_MAX) out.MarkFailed();
  out.WriteU16(word | MovieWriter::kShortLengthLimit);
  out.WriteU32(static_cast<uint32_t>(length));
}

void MovieWriter::Tag(uint32_t code, std::span<const uint8_t> body, bool forceLong) {
  WriteTagHeader(tags, code, body.size(), forceLong);
  tags.WriteBytes(body);
  if (code == static_cast<uint32_t>(TagCode::ShowFrame)) ++showFrames;
}

void MovieWriter::Tag(TagCode code, std::span<const uint8_t> body, bool forceLong) {
  Tag(static_cast<uint32_t>(code), body, forceLong);
}

void MovieWriter::Tag(TagCode code, const BitWriter& body, bool forceLong) {
  // The body's bytes are still copied after its failure is recorded.
  if (body.Failed()) failed = true;
  Tag(code, body.Bytes(), forceLong);
}

void MovieWriter::End() { Tag(TagCode::End, std::span<const uint8_t>()); }

void MovieWriter::ShowFrame() { Tag(TagCode::ShowFrame, std::span<const uint8_t>()); }

void MovieWriter::PlaceObject(uint32_t characterId, uint32_t depth, const Matrix2D& matrix) {
  BitWriter body;
  body.WriteU16(characterId);
  body.WriteU16(depth);
  WriteMatrix(body, matrix);
  Tag(TagCode::PlaceObject, body);
}

void MovieWriter::RemoveObject(uint32_t characterId, uint32_t depth) {
  BitWriter body;
  body.WriteU16(characterId);
  body.WriteU16(depth);
  Tag(TagCode::RemoveObject, body);
}

void MovieWriter::SetBackgroundColor(Rgba color) {
  BitWriter body;
  WriteRgb(body, color);
  Tag(TagCode::SetBackgroundColor, body);
}

void MovieWriter::FreeCharacter(uint32_t characterId) {
  BitWriter body;
  body.WriteU16(characterId);
  Tag(TagCode::FreeCharacter, body);
}

void MovieWriter::DoAction(std::span<const uint8_t> actions) { Tag(TagCode::DoAction, actions); }

std::vector<uint8_t> MovieWriter::Finish() {
  if (version > 0xFF) failed = true;
  BitWriter header;
  WriteRect(header, frameRect);
  header.WriteU16(frameRate);
  uint32_t count = FrameCount();
  header.WriteU16(count > 0xFFFF ? 0xFFFF : count);  // more ShowFrames than the field holds
  if (count > 0xFFFF || header.Failed()) failed = true;

  uint64_t total = uint64_t{kFileHeaderSize} + header.Size() + tags.Size();
  if (total > UINT32_MAX) failed = true;
  BitWriter file;
  file.WriteBytes(kSignature);
  file.WriteU8(version & 0xFF);
  file.WriteU32(static_cast<uint32_t>(total));
  file.WriteBytes(header.Bytes());
  file.WriteBytes(tags.Bytes());
  return file.Take();
}

}  // namespace glim
