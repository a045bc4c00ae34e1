/*
 * Turns the bytes of a movie into calls on its display and entries in its character table, as the
 * bytes arrive. Append fills the 8-byte file header first and then copies the rest into one body
 * buffer sized from that header. EnsureHeader reads the movie header once, and Step interprets one
 * complete tag per call through InterpretTag and its handlers. Seek drives Step to a frame and
 * rewinds first when the frame lies behind. RewindStream clears the display, the characters and
 * the JPEG decoder so that a replay starts clean, while Reset also drops the body, the action
 * queue and the limit counts.
 */
#include "movie/movie_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "movie/font_definition.h"
#include "movie/jpeg_decoder.h"
#include "movie/movie_display.h"

namespace glim {

const char* TagName(uint32_t code) {
  static const char* const kNames[kTagCodeCount] = {
      "End",       "ShowFrame",  "DefineShape",        "FreeCharacter", "PlaceObject",
      "RemoveObject", "DefineBits", "DefineButton",    "JPEGTables",    "SetBackgroundColor",
      "DefineFont", "DefineText", "DoAction",          "DefineFontInfo"};
  // A code at or past kTagCodeCount, such as 200, gets "Unknown" instead of reading past kNames.
  return code < kTagCodeCount ? kNames[code] : "Unknown";
}

bool ReadTagHeader(const uint8_t* body, int32_t size, int32_t position, TagHeader* out) {
  StreamReader reader(body, size, position);
  if (reader.Remaining() < 2) return false;
  uint32_t word = reader.U16();
  out->start = position;
  // Example: the word 0x0183 (387) gives code 387 >> 6 = 6 (DefineBits) and length 387 & 0x3F = 3.
  out->code = word >> 6;
  out->length = word & 0x3F;
  // Length 63 is an escape: the real length is the U32 that follows, so this header takes 6 bytes,
  // and it counts as not yet arrived until all 6 are in.
  if (out->length == 63) {
    if (reader.Remaining() < 4) return false;
    out->length = reader.U32();
  }
  out->bodyStart = reader.position;
  // end is 64-bit so that bodyStart plus a U32 length near 4 GiB cannot wrap; Step compares it
  // with the bytes received.
  out->end = out->bodyStart + out->length;
  return true;
}

// These asserts make the build fail if a capacity and the limit reported for it drift apart.
static_assert(FrameActionQueue::kCapacity == LimitInfoOf(LimitKind::kFrameActions).limit);
static_assert(FontInfo::kMaxNameBytes == LimitInfoOf(LimitKind::kFontName).limit);

MovieStream::MovieStream() {
  characters_.SetOwner(this);
  characters_.Pool().CountRefusalsIn(&limits_, LimitKind::kCharacters);
  // Reset puts the new stream in its empty state; no display is attached yet, so nothing is
  // cleared.
  Reset();
}

MovieStream::~MovieStream() {
  // Reset runs before Destroy, so the display is cleared and the characters are freed while the
  // table still exists.
  Reset();
  characters_.Destroy();
}

StreamReader MovieStream::ReaderAt(uint32_t offset) const {
  // An offset above INT32_MAX is clamped, so the reader starts past every received byte and not at
  // a negative position.
  int32_t start = offset > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(offset);
  return StreamReader(body_, received_, start);
}

void MovieStream::Append(const uint8_t* bytes, int32_t count) {
  // After an error every later chunk is ignored until Reset.
  if (error_ != 0 || count <= 0) return;
  // The header can arrive over several calls (for example chunks of 3 and 5 bytes); once it is
  // complete, the rest of the same chunk goes on to the body copy below.
  while (expected_ < 0) {
    int32_t take = std::min(kFileHeaderSize - headerByteCount_, count);
    std::memcpy(headerBytes_ + headerByteCount_, bytes, static_cast<size_t>(take));
    headerByteCount_ += take;
    bytes += take;
    count -= take;
    if (headerByteCount_ < kFileHeaderSize) return;
    if (std::memcmp(headerBytes_, "GMV", 3) != 0) {
      error_ = kStepBadSignature;
      return;
    }
    version_ = headerBytes_[3];
    StreamReader lengthReader(headerBytes_, kFileHeaderSize, 4);
    // The U32 counts the 8 header bytes, so a total of 108 gives a 100-byte body; the 64-bit value
    // lets a total below 8 go negative instead of wrapping.
    int64_t bodyLength = static_cast<int64_t>(lengthReader.U32()) - kFileHeaderSize;
    // A total length below the header's own 8 bytes announces no body at all: such a file is
    // not a movie, and is refused like a wrong signature.
    if (bodyLength < 0) {
      error_ = kStepBadSignature;
      return;
    }
    if (bodyLength > kMaxBodyBytes) {
      error_ = kStepOutOfMemory;
      return;
    }
    // One spare byte so that an empty body still gets a buffer of its own.
    body_ = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bodyLength) + 1));
    if (!body_) {
      error_ = kStepOutOfMemory;
      return;
    }
    // kMaxBodyBytes (256 MiB) keeps bodyLength within int32 range for this cast.
    expected_ = static_cast<int32_t>(bodyLength);
    reader_ = StreamReader(body_, 0, 0);
  }
  // Bytes beyond the announced body length are dropped.
  count = std::min(count, expected_ - received_);
  if (count <= 0) return;
  std::memcpy(body_ + received_, bytes, static_cast<size_t>(count));
  received_ += count;
  // Only the data pointer and the byte count are refreshed; the parse position stays where Step
  // left it.
  reader_.data = body_;
  reader_.available = received_;
}

bool MovieStream::EnsureHeader() {
  if (error_ != 0 || !body_) return false;
  if (headerParsed_) return true;
  // The longest header fits in 21 bytes; a complete body that is shorter still holds its header.
  if (received_ < kLongestMovieHeader && received_ < expected_) return false;
  reader_.position = 0;
  frameRect_ = reader_.ReadRect();
  uint32_t rate = reader_.U16();
  frameCount_ = static_cast<uint16_t>(reader_.U16());
  // The 8.8 rate becomes 16.16 Fixed: a stored 0x0C00 (12 fps) gives 12.0, and the interval
  // 65536000 / (12 << 16) = 83 ms.
  frameRate_ = static_cast<Fixed>(rate << 8);
  frameInterval_ = rate ? 65536000 / frameRate_ : kZeroRateFrameInterval;
  // Replays resume here, right after the movie header, so a rewind never reads the header again.
  rewindPosition_ = reader_.position;
  currentFrame_ = -1;
  headerParsed_ = true;
  return true;
}

int32_t MovieStream::Step() {
  if (error_ != 0) return error_;
  if (endReached_) return kStepEnd;
  if (!EnsureHeader()) return kStepNeedData;
  TagHeader tag;
  // When the tag header or the tag body is incomplete, the position stays at the tag start, so the
  // Step after the next Append retries the same tag.
  if (!ReadTagHeader(body_, received_, reader_.position, &tag)) return kStepNeedData;
  if (tag.end > received_) return kStepNeedData;  // resumes at this tag after more data
  tagEnd_ = static_cast<int32_t>(tag.end);
  reader_.position = tag.bodyStart;
  // The limit keeps handlers inside this tag's bytes.
  reader_.limit = tagEnd_;
  reader_.AlignBits();
  // Codes of 14 and above are skipped without effect.
  if (tag.code < kTagCodeCount) InterpretTag(tag.code);
  reader_.position = tagEnd_;
  return error_;
}

int32_t MovieStream::Seek(int32_t frame) {
  if (error_ != 0) return error_;
  if (!headerParsed_ && !EnsureHeader()) return kStepNeedData;
  // Example: at frame 5, Seek(2) clears everything and steps from the first tag until three
  // ShowFrame tags have raised the frame from -1 to 2.
  if (frame < currentFrame_) RewindStream();
  int32_t result = kStepDone;
  while (currentFrame_ < frame && result == kStepDone) result = Step();
  return result;
}

void MovieStream::RewindStream() {
  // The display is cleared before the characters are freed, so no placed object refers to a freed
  // record.
  if (display_) display_->ClearAll();
  characters_.FreeAll();
  currentFrame_ = -1;
  endReached_ = false;
  reader_.position = rewindPosition_;
  // The decoder goes too, because JPEGTables has no effect while a decoder exists and the replay
  // must rebuild it.
  DestroyJpeg();
}

void MovieStream::Reset() {
  RewindStream();
  std::free(body_);
  body_ = nullptr;
  headerParsed_ = false;
  currentFrame_ = -1;
  endReached_ = false;
  headerByteCount_ = 0;
  received_ = 0;
  expected_ = -1;
  rewindPosition_ = 0;
  reader_ = StreamReader();
  error_ = 0;
  // The action queue and the limit counts are cleared only here, not by RewindStream.
  actions_.Clear();
  limits_.Clear();
}

void MovieStream::DestroyJpeg() {
  if (!jpeg_) return;
  DestroyJpegDecoder(jpeg_);
  jpeg_ = nullptr;
}

// Handlers never fail: a missing character, a failed allocation or an unusable body leaves the
// tag without effect. Each starts with the reader at the tag body; Step moves past the tag
// whatever the handler consumed.
void MovieStream::InterpretTag(uint32_t code) {
  switch (code) {
    case kTagEnd: endReached_ = true; break;
    case kTagShowFrame: ++currentFrame_; break;
    case kTagDefineShape: DefineCharacter(CharacterType::Shape, true); break;
    case kTagFreeCharacter: FreeCharacterTag(); break;
    case kTagPlaceObject: PlaceObjectTag(); break;
    case kTagRemoveObject: RemoveObjectTag(); break;
    case kTagDefineBits: DefineBitsTag(this, &reader_); break;
    case kTagDefineButton: DefineCharacter(CharacterType::Button, false); break;
    case kTagJpegTables: JpegTablesTag(this, &reader_); break;
    case kTagSetBackgroundColor: SetBackgroundColorTag(); break;
    case kTagDefineFont: DefineCharacter(CharacterType::Font, false); break;
    case kTagDefineText: DefineCharacter(CharacterType::Text, true); break;
    case kTagDoAction:
      // Only the offset of the action body is queued; a 17th entry before the queue is emptied is
      // dropped and counted.
      if (!actions_.Push(static_cast<uint32_t>(reader_.position)))
        limits_.Hit(LimitKind::kFrameActions);
      break;
    case kTagDefineFontInfo: DefineFontInfoTag(); break;
    default: break;
  }
}

void MovieStream::DefineCharacter(CharacterType type, bool hasBounds) {
  uint16_t id = static_cast<uint16_t>(reader_.U16());
  Character* c = characters_.Create(id);
  // A refused Create (counted through CountRefusalsIn) leaves the tag without effect.
  if (!c) return;
  c->type = type;
  if (hasBounds) c->bounds = reader_.ReadRect();
  // Only offsets are kept, from just after the id (and bounds) to the tag end; the bytes are read
  // again later through ReaderAt.
  c->dataOffset = static_cast<uint32_t>(reader_.position);
  c->dataEnd = static_cast<uint32_t>(tagEnd_);
}

void MovieStream::FreeCharacterTag() {
  uint16_t id = static_cast<uint16_t>(reader_.U16());
  // Objects still showing the character go first, so none is left pointing at a released record.
  if (display_) characters_.ForEachWithId(id, [this](Character* c) { display_->ForgetCharacter(c); });
  characters_.Free(id);
}

void MovieStream::PlaceObjectTag() {
  uint32_t id = reader_.U16();
  uint32_t depth = reader_.U16();
  Matrix2D matrix = reader_.ReadMatrix();
  Character* c = characters_.Find(id);
  // Example: id 3 at depth 7 gives the key 0x00030007; a PlaceObject naming an undefined id places
  // nothing.
  if (c && display_) display_->Place(c, PlacementKey(id, depth), matrix);
}

void MovieStream::RemoveObjectTag() {
  uint32_t id = reader_.U16();
  uint32_t depth = reader_.U16();
  // Removal needs only the key, so it works even after the character has been freed.
  if (display_) display_->Remove(PlacementKey(id, depth));
}

void MovieStream::SetBackgroundColorTag() {
  Rgba color = reader_.ReadRgb();
  if (display_) display_->SetBackgroundColor(color, kBackgroundPriorityMovie);
}

void MovieStream::DefineFontInfoTag() {
  uint16_t id = static_cast<uint16_t>(reader_.U16());
  Character* c = characters_.Find(id);
  // Font info attaches only to an existing Font character.
  if (!c || c->type != CharacterType::Font) return;
  c->fontInfoOffset = static_cast<uint32_t>(reader_.position);
  c->fontInfoEnd = static_cast<uint32_t>(tagEnd_);
  // The info starts with the name's length byte.
  if (reader_.position < tagEnd_ && body_[reader_.position] > FontInfo::kMaxNameBytes)
    limits_.Hit(LimitKind::kFontName);
}

}  // namespace glim
