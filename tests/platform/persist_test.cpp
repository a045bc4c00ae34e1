// Persistence: memory and file streams with their read results, exact reads of records, and the
// memory property bag as a page's parameters use it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "component_helpers.h"
#include "platform/component/persist.h"

namespace glim {
namespace {

// Each test must start and end with no live component objects, so a reference left held anywhere
// in a test fails its TearDown.
class PersistTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(LiveComponentObjects(), 0u); }
  void TearDown() override { EXPECT_EQ(LiveComponentObjects(), 0u); }
};

TEST_F(PersistTest, MemoryStreamReadsEndWithFalseAndSeeksFillGapsWithZeros) {
  RefPtr<MemoryStream> stream;
  // The stream starts at position 0 over five bytes.
  ASSERT_EQ(MemoryStream::Create(&stream, {1, 2, 3, 4, 5}), S_OK);
  uint8_t buffer[8] = {};
  uint32_t read = 99;
  EXPECT_EQ(stream->Read(buffer, 3, &read), S_OK);
  EXPECT_EQ(read, 3u);
  // From position 3 only bytes 4 and 5 remain, so asking for 8 yields 2 bytes and S_FALSE: a short
  // read at the end is not an error.
  EXPECT_EQ(stream->Read(buffer, 8, &read), S_FALSE) << "the data ended";
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(buffer[0], 4);
  // At the end a read still succeeds with S_FALSE and a count of 0.
  EXPECT_EQ(stream->Read(buffer, 1, &read), S_FALSE);
  EXPECT_EQ(read, 0u);

  uint64_t position = 0;
  // Two bytes past the end of 5 gives position 7; seeking past the end does not grow the data.
  ASSERT_EQ(stream->Seek(2, SeekOrigin::End, &position), S_OK);
  EXPECT_EQ(position, 7u);
  const uint8_t tail[] = {9};
  // Writing at 7 grows the data to 8 bytes and fills the gap at 5 and 6 with zeros.
  ASSERT_EQ(stream->Write(tail, 1, nullptr), S_OK);
  EXPECT_EQ(stream->Bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 9}));
  // After the write the position is 8, so -3 from Current lands on 5.
  ASSERT_EQ(stream->Seek(-3, SeekOrigin::Current, &position), S_OK);
  EXPECT_EQ(position, 5u);
  // A negative result, position arithmetic that would overflow (INT64_MIN from 5, INT64_MAX past
  // 8) and an origin outside the enum are each refused with STG_E_INVALIDFUNCTION.
  ASSERT_EQ(stream->Seek(-1, SeekOrigin::Begin, &position), STG_E_INVALIDFUNCTION);
  ASSERT_EQ(stream->Seek(INT64_MIN, SeekOrigin::Current, &position), STG_E_INVALIDFUNCTION);
  ASSERT_EQ(stream->Seek(INT64_MAX, SeekOrigin::End, &position), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream->Seek(0, static_cast<SeekOrigin>(7), &position), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(position, 5u) << "failed seeks keep the position";

  // Seeking exactly to kMaxBytes is allowed; only a write there fails.
  ASSERT_EQ(stream->Seek(static_cast<int64_t>(MemoryStream::kMaxBytes), SeekOrigin::Begin, nullptr), S_OK);
  uint32_t written = 99;
  // One byte at kMaxBytes would need kMaxBytes + 1 bytes, so the write is refused, reports 0
  // written and leaves the size at 8.
  EXPECT_EQ(stream->Write(tail, 1, &written), STG_E_MEDIUMFULL) << "nothing past the limit is allocated";
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(stream->Bytes().size(), 8u);
}

TEST_F(PersistTest, ExactReadsTellATruncatedRecordFromAWholeOne) {
  RefPtr<MemoryStream> stream;
  // Four bytes for the signature leave one byte for the 16-byte record.
  ASSERT_EQ(MemoryStream::Create(&stream, {0x4E, 0x61, 0xBC, 0x00, 0x01}), S_OK);
  uint8_t signature[4];
  EXPECT_EQ(ReadExact(stream.Get(), signature, 4), S_OK);
  uint8_t fields[16];
  // Unlike Read, which returns S_FALSE on a short read, ReadExact fails when fewer bytes than
  // asked remain.
  EXPECT_EQ(ReadExact(stream.Get(), fields, 16), STG_E_READFAULT) << "only 1 of 16 bytes left";
}

// Uses TMPDIR unless it is unset or empty, else /tmp; the process id keeps parallel test runs from
// sharing a file.
std::string TemporaryPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/glimplay-" + std::to_string(getpid()) + "-" + name;
}

TEST_F(PersistTest, FileStreamWritesAndReadsBackAndReportsOpenFailures) {
  const std::string path = TemporaryPath("stream.bin");
  {
    RefPtr<FileStream> out;
    ASSERT_EQ(FileStream::Open(path, FileMode::CreateWrite, &out), S_OK);
    const char text[] = "GMV settings";
    ASSERT_EQ(out->Write(text, 12, nullptr), S_OK);
    ASSERT_EQ(out->Seek(0, SeekOrigin::Begin, nullptr), S_OK);
    // Overwriting the first byte after the seek leaves the other eleven bytes in place, giving
    // "XMV settings".
    ASSERT_EQ(out->Write("X", 1, nullptr), S_OK);
  }
  RefPtr<FileStream> in;
  ASSERT_EQ(FileStream::Open(path, FileMode::Read, &in), S_OK);
  char buffer[32] = {};
  uint32_t read = 0;
  // The 32-byte buffer is larger than the 12-byte file, so the read ends with S_FALSE and a count
  // of 12.
  EXPECT_EQ(in->Read(buffer, sizeof buffer, &read), S_FALSE);
  EXPECT_EQ(std::string(buffer, read), "XMV settings");
  uint64_t position = 0;
  // Eight before the end of a 12-byte file is position 4.
  ASSERT_EQ(in->Seek(-8, SeekOrigin::End, &position), S_OK);
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(in->Read(buffer, 8, &read), S_OK);
  EXPECT_EQ(std::string(buffer, read), "settings");
  EXPECT_EQ(in->Seek(-1, SeekOrigin::Begin, nullptr), STG_E_INVALIDFUNCTION);
  // The reader is released before the file is removed.
  in.Reset();
  std::remove(path.c_str());

  RefPtr<FileStream> failed;
  EXPECT_EQ(FileStream::Open(path, FileMode::Read, &failed), STG_E_FILENOTFOUND);
  // /tmp is a directory, so opening it for reading is denied rather than not found.
  EXPECT_EQ(FileStream::Open("/tmp", FileMode::Read, &failed), STG_E_ACCESSDENIED);
  EXPECT_EQ(FileStream::Open("/nonexistent-dir/x.bin", FileMode::CreateWrite, &failed), STG_E_FILENOTFOUND);
  // Every failed open leaves the out pointer empty.
  EXPECT_FALSE(failed);

  // A full disk is reported, not taken for a successful save.
  if (FileStream::Open("/dev/full", FileMode::CreateWrite, &failed) == S_OK) {
    uint32_t written = 0;
    EXPECT_EQ(failed->Write("abc", 3, &written), STG_E_MEDIUMFULL);
    EXPECT_EQ(written, 0u);
  }
}

TEST_F(PersistTest, PropertyBagMatchesNamesWithoutCaseAndConvertsToTheTypeAsked) {
  RefPtr<MemoryPropertyBag> bag;
  ASSERT_EQ(MemoryPropertyBag::Create(&bag), S_OK);
  // Both lambdas turn UTF-8 names into the wide strings the bag takes.
  auto write = [&](const char* name, Variant value) {
    UniqueString wide = Wide(name);
    ScopedVariant owned(value);
    return bag->Write(wide.Get(), &owned.v);
  };
  // The caller's type goes into the variant before Read: the bag converts to that type, and Empty
  // asks for the value as stored.
  auto read = [&](const char* name, VarType type, Variant* value) {
    UniqueString wide = Wide(name);
    value->type = type;
    return bag->Read(wide.Get(), value);
  };
  ASSERT_EQ(write("Movie", VariantFromUtf8("intro.glm")), S_OK);
  ASSERT_EQ(write("Loop", VariantFromUtf8("false")), S_OK);
  ASSERT_EQ(write("Play", VariantFromUtf8("1")), S_OK);
  // "MOVIE" matches "Movie" without case, so the count stays 3 and index 0 keeps the first
  // spelling with the new value.
  ASSERT_EQ(write("MOVIE", VariantFromUtf8("other.glm")), S_OK) << "replaces, keeps its place";
  ASSERT_EQ(bag->Count(), 3u);
  EXPECT_EQ(bag->NameAt(0), u"Movie");
  EXPECT_EQ(Utf8Of(bag->ValueAt(0)), "other.glm");

  // "false" and "1" convert to Bool and "1" to I4; "other.glm" is no Bool, giving a mismatch; a
  // name never written gives E_INVALIDARG; both failures leave the type Empty.
  struct Case {
    const char* name;
    VarType type;
    HResult result;
    VarType resultType;
    int32_t number;  // the I4 or Bool value
  } cases[] = {
      {"loop", VarType::Bool, S_OK, VarType::Bool, kVariantFalse},
      {"Play", VarType::Bool, S_OK, VarType::Bool, kVariantTrue},
      {"play", VarType::I4, S_OK, VarType::I4, 1},
      {"Movie", VarType::Bool, DISP_E_TYPEMISMATCH, VarType::Empty, 0},
      {"SRC", VarType::String, E_INVALIDARG, VarType::Empty, 0},
  };
  for (const Case& c : cases) {
    ScopedVariant value;
    EXPECT_EQ(read(c.name, c.type, &value.v), c.result) << c.name;
    EXPECT_EQ(value.v.type, c.resultType) << c.name;
    // Picks boolValue or i4 by the type actually returned, 0 for any other.
    int32_t number = value.v.type == VarType::Bool ? value.v.boolValue : value.v.type == VarType::I4 ? value.v.i4 : 0;
    EXPECT_EQ(number, c.number) << c.name;
  }
  ScopedVariant asStored;
  ASSERT_EQ(read("movie", VarType::Empty, &asStored.v), S_OK);
  EXPECT_EQ(Utf8Of(asStored.v), "other.glm");
}

}  // namespace
}  // namespace glim
