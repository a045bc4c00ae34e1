// Checks on where a tool is told to write, made before any work is done; each refusal is bad
// usage (exit status 2).
//
// - "-" is standard output. Binary output (images, video, movies) is refused when standard
//   output is a terminal, where it would only garble the screen.
// - A file name must carry the extension of what is written into it (".png" for PNG images,
//   in any case), so that a PNG never lands in "photo.jpg". Devices and named pipes
//   (/dev/null, a FIFO) take any output.
// - The output must not be one of the tool's inputs, under any name: the same file reached
//   through a symbolic or hard link is the same file.
//
// Usage: FileIdentity movie = IdentifyFile(inputPath);           // before reading it
//        if (!CheckOutputTarget(output, kPngOutput, {movie}, &error)) exit with 2;
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace glimcli {

// What a tool writes: its file extension (lower case, with the dot) and its name in messages.
struct OutputKind {
  std::string_view extension;
  std::string_view what;
};

constexpr OutputKind kPngOutput{".png", "PNG images"};
constexpr OutputKind kY4mOutput{".y4m", "YUV4MPEG2 video"};
constexpr OutputKind kMovieOutput{".glm", "Glimmora movies"};

// An existing file, told apart from every other by its device and inode.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
};

// The file `path` names, symbolic links followed ("-": standard input); `exists` is false when
// there is none.
FileIdentity IdentifyFile(const std::string& path);

// True when `path` ends with the extension, in any case.
bool HasExtension(std::string_view path, std::string_view extension);

// True when `path` names an existing device, named pipe or socket.
bool IsSpecialFile(const std::string& path);

// True when the file `output` names (links followed) is one of `inputs`.
bool IsOneOf(const std::string& output, const std::vector<FileIdentity>& inputs);

// The three checks above; false with a message when one refuses. `name` is the output as
// given, or a pattern standing for several.
bool CheckOutputTarget(const std::string& name, const OutputKind& kind,
                       const std::vector<FileIdentity>& inputs, std::string* error);

// The message for an output that is one of the inputs.
std::string OverwritesInput(const std::string& output);

// False with a message when standard output is a terminal.
bool CheckBinaryStandardOutput(const OutputKind& kind, std::string* error);

}  // namespace glimcli
