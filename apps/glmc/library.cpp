/*
 * Turns the "library" object into definitions, then into character tags. ReadLibrary reads each
 * entry as a shape, bitmap, button, font or text, or imports an SVG file as one or more shapes. It
 * rejects names given twice and more definitions than ids allow. A Library built from that list
 * gives each definition the id of its position plus 1, and Resolve maps names used elsewhere to
 * those ids, checking their kind. Write emits the tags with bitmaps first, then fonts, shapes,
 * texts and buttons, so each character is defined before anything that refers to it.
 */
#include "glmc/library.h"

#include <array>
#include <utility>

#include "author/button_writer.h"
#include "author/jpeg_writer.h"
#include "common/input_file.h"
#include "glmc/image_loader.h"
#include "glmc/svg_import.h"
#include "glmc/units.h"

namespace glmc {
namespace {

// Ids are a definition's position plus 1, so 65535 definitions take ids 1 through 65535.
constexpr size_t kMaxDefinitions = 0xFFFF;  // ids are 16-bit, and 0 is never used

constexpr std::array<std::pair<const char*, uint8_t>, 4> kStateNames = {{
    {"up", glim::kButtonUp},
    {"over", glim::kButtonOver},
    {"down", glim::kButtonDown},
    {"hit", glim::kButtonHitTest},
}};

BitmapDef ReadBitmap(ObjectReader& object) {
  BitmapDef bitmap;
  bitmap.fileWhere = object.At("file");
  bitmap.file = ReadString(object.Required("file"), bitmap.fileWhere);
  if (const Json* matte = object.Find("matte"))
    bitmap.matte = ReadColor(*matte, object.At("matte"));
  return bitmap;
}

uint8_t ReadStates(const Json& value, const Pointer& where) {
  // At least one state is required; a repeated name ORs the same bit again, so ["up", "up"] equals
  // ["up"].
  const Json& list = ReadArray(value, where, 1);
  uint8_t states = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string name = ReadString(list[i], where / i);
    uint8_t bit = 0;
    for (const auto& [known, flag] : kStateNames)
      if (name == known) bit = flag;
    // bit is still 0 when no known name matched.
    if (!bit)
      throw SourceError(where / i, "unknown state '" + name + "'; expected up, over, down or hit");
    states |= bit;
  }
  return states;
}

ButtonDef ReadButton(ObjectReader& object, double twipsPerUnit) {
  ButtonDef button;
  Pointer at = object.At("records");
  const Json& records = ReadArray(object.Required("records"), at, 1);
  for (size_t i = 0; i < records.size(); ++i) {
    ObjectReader entry(records[i], at / i);
    ButtonRecordSpec record;
    record.where = entry.Where();
    record.character = ReadString(entry.Required("character"), entry.At("character"));
    record.states = ReadStates(entry.Required("states"), entry.At("states"));
    // By default the depth offset is the record's position from 1: the first record gets 1 and the
    // second 2.
    record.depthOffset = static_cast<uint16_t>(i + 1);
    if (const Json* depth = entry.Find("depth"))
      record.depthOffset = static_cast<uint16_t>(ReadInteger(*depth, entry.At("depth"), 0, 0xFFFF));
    record.transform = ReadTransform(entry, twipsPerUnit);
    entry.Finish();
    button.records.push_back(std::move(record));
  }
  if (const Json* actions = object.Find("actions"))
    button.actions = ReadActions(*actions, object.At("actions"));
  return button;
}

Definition ReadDefinition(const std::string& name, const Json& value, const Pointer& where,
                          double twipsPerUnit) {
  ObjectReader object(value, where);
  // body starts as an empty ShapeDef and is replaced by the reader that the type selects.
  Definition definition{name, where, ShapeDef{}};
  std::string type = ReadString(object.Required("type"), object.At("type"));
  if (type == "shape")
    definition.body = ReadShape(object, twipsPerUnit);
  else if (type == "bitmap")
    definition.body = ReadBitmap(object);
  else if (type == "button")
    definition.body = ReadButton(object, twipsPerUnit);
  else if (type == "font")
    definition.body = ReadFont(object);
  else if (type == "text")
    definition.body = ReadText(object, twipsPerUnit);
  else
    throw SourceError(object.At("type"), "unknown definition type '" + type +
                                             "'; expected shape, bitmap, button, font or text");
  // Runs after the type's reader so that the keys it took count as known; any other member is
  // reported.
  object.Finish();
  return definition;
}

// The shapes of an SVG entry: one for the whole drawing, or one per top-level element.
std::vector<Definition> ImportSvgEntry(const std::string& name, const Json& value,
                                       const Pointer& where, const std::filesystem::path& directory,
                                       std::vector<SourceWarning>* warnings) {
  ObjectReader object(value, where);
  Pointer at = object.At("svg");
  std::string file = ReadString(object.Required("svg"), at);
  SvgImportOptions options;
  if (const Json* groups = object.Find("groups"))
    options.splitGroups = ReadBool(*groups, object.At("groups"));
  // Runs before the file is read, so a misspelt key is reported without touching the disk.
  object.Finish();
  if (file.empty() || file == "-") throw SourceError(at, "expected the name of an SVG file");
  static const glimcli::ReadLimit kSvgLimit{size_t{16} << 20, "an SVG drawing (16 MiB)"};
  std::vector<uint8_t> bytes;
  std::string error;
  // The file is relative to the source's directory; read failures and SVG errors are both thrown
  // at the "svg" value.
  if (!glimcli::ReadInputFile((directory / file).string(), kSvgLimit, &bytes, &error))
    throw SourceError(at, error);
  SvgDrawing drawing;
  try {
    drawing = ImportSvg(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        options);
  } catch (const SvgError& e) {
    throw SourceError(at, file + ": " + e.what());
  }
  for (const std::string& warning : drawing.warnings)
    warnings->push_back({at.to_string(), file + ": " + warning});
  std::vector<Definition> definitions;
  for (SvgPart& part : drawing.parts) {
    // Every path, fill and line points at the "svg" value, so mistakes found while building the
    // shape are reported there.
    for (ShapePath& path : part.shape.paths) path.where = path.fill.where = path.line.where = at;
    // A non-empty importedFrom makes WriteShape measure the shape in CSS pixels.
    part.shape.importedFrom = file;
    // A part without a name keeps the entry's name; entry "logo" with part "star" becomes
    // "logo/star".
    definitions.push_back({part.name.empty() ? name : name + "/" + part.name, where,
                           std::move(part.shape)});
  }
  return definitions;
}

// Lists the kinds for a message: {Shape, Text} gives "shape or text", and three kinds give "shape,
// bitmap or text".
std::string Joined(std::initializer_list<DefinitionKind> kinds) {
  std::string text;
  size_t i = 0;
  for (DefinitionKind kind : kinds) {
    if (i) text += i + 1 == kinds.size() ? " or " : ", ";
    text += KindName(kind);
    ++i;
  }
  return text;
}

void WriteShape(glim::MovieWriter& movie, uint16_t id, const ShapeDef& shape,
                const LibrarySettings& settings, const Library& library) {
  // Bitmap fills are resolved by name when the shape is built, and only a bitmap is accepted.
  BitmapResolver bitmaps = [&](const std::string& name, const Pointer& where) {
    return library.Resolve(name, where, {DefinitionKind::Bitmap}, "a bitmap fill");
  };
  // Imported drawings measure in CSS pixels.
  double twipsPerUnit = shape.importedFrom.empty() ? settings.twipsPerUnit : kTwipsPerPixel;
  BuiltShape built = BuildShape(shape, twipsPerUnit, bitmaps);
  glim::DefineShape(movie, id, built.bounds, built.fills, built.lines, built.records);
}

void WriteButton(glim::MovieWriter& movie, uint16_t id, const ButtonDef& button,
                 const LibrarySettings& settings, const Library& library,
                 const FrameIndex& frames) {
  std::vector<glim::ButtonRecord> records;
  for (const ButtonRecordSpec& spec : button.records) {
    glim::ButtonRecord record;
    record.flags = spec.states;
    // A record may show a shape or a text, with the same id that Write gives that definition.
    record.characterId =
        library.Resolve(spec.character, spec.where / "character",
                        {DefinitionKind::Shape, DefinitionKind::Text}, "a button record");
    record.depthOffset = spec.depthOffset;
    record.matrix = PlacementMatrix(spec.transform, settings.twipsPerUnit, spec.where);
    records.push_back(record);
  }
  glim::ActionListWriter actions;
  WriteActions(button.actions, frames, &actions);
  glim::DefineButton(movie, id, records, actions);
}

}  // namespace

const char* KindName(DefinitionKind kind) {
  switch (kind) {
    case DefinitionKind::Shape: return "shape";
    case DefinitionKind::Bitmap: return "bitmap";
    case DefinitionKind::Button: return "button";
    case DefinitionKind::Font: return "font";
    case DefinitionKind::Text: return "text";
  }
  // Only reached for a value outside the enumerators.
  return "?";
}

std::vector<Definition> ReadLibrary(const Json& value, const Pointer& where,
                                    double twipsPerUnit,
                                    const std::filesystem::path& directory,
                                    std::vector<SourceWarning>* warnings) {
  // Only checks that the library is an object; the members are walked directly, in source order.
  ObjectReader object(value, where);  // checks that it is an object
  std::vector<Definition> definitions;
  std::map<std::string, Pointer> defined;
  for (const auto& [name, entry] : value.items()) {
    Pointer at = where / name;
    if (name.empty()) throw SourceError(at, "a definition needs a name");
    object.Find(name);
    std::vector<Definition> read;
    // An object with "svg" and no "type" is an SVG import; anything else goes to ReadDefinition,
    // which reports a missing type.
    if (entry.is_object() && entry.contains("svg") && !entry.contains("type"))
      read = ImportSvgEntry(name, entry, at, directory, warnings);
    else
      read.push_back(ReadDefinition(name, entry, at, twipsPerUnit));
    for (Definition& definition : read) {
      // Checks names across entries and SVG parts: an entry named "logo/star" next to an SVG entry
      // "logo" with part "star" is rejected, naming both pointers.
      auto [it, fresh] = defined.emplace(definition.name, at);
      if (!fresh)
        throw SourceError(at, "'" + definition.name + "' is defined twice (also by " +
                                  it->second.to_string() + ")");
      definitions.push_back(std::move(definition));
    }
    // Checked after each entry, so an SVG import that pushes the total past the limit is also
    // caught.
    if (definitions.size() > kMaxDefinitions)
      throw SourceError(where, "a movie holds at most 65535 definitions");
  }
  return definitions;
}

Library::Library(std::vector<Definition> definitions) : definitions_(std::move(definitions)) {
  // ReadLibrary keeps names unique, so each name maps to exactly one position.
  for (size_t i = 0; i < definitions_.size(); ++i) index_[definitions_[i].name] = i;
}

uint16_t Library::Resolve(const std::string& name, const Pointer& where,
                          std::initializer_list<DefinitionKind> allowed, const char* role) const {
  auto it = index_.find(name);
  if (it == index_.end()) {
    // Suggestions come only from the allowed kinds, so a misspelt name in a button record suggests
    // only shapes and texts.
    std::vector<std::string> names;
    for (const Definition& d : definitions_)
      if (std::find(allowed.begin(), allowed.end(), d.Kind()) != allowed.end())
        names.push_back(d.name);
    std::string message = "no definition named '" + name + "' in the library";
    if (std::optional<std::string> near = ClosestName(name, names))
      message += " (did you mean '" + *near + "'?)";
    throw SourceError(where, message);
  }
  const Definition& definition = definitions_[it->second];
  if (std::find(allowed.begin(), allowed.end(), definition.Kind()) == allowed.end())
    throw SourceError(where, "'" + name + "' is a " + KindName(definition.Kind()) + "; " + role +
                                 " takes a " + Joined(allowed));
  // Position plus 1: the third definition gets id 3, matching the ids the writers use.
  return static_cast<uint16_t>(it->second + 1);
}

void Library::WriteBitmaps(glim::MovieWriter& movie, const LibrarySettings& settings) const {
  glim::JpegEncoder encoder(settings.jpegQuality);
  // The JPEG tables are written once, just before the first bitmap, and not at all when the
  // library has no bitmap.
  bool tablesWritten = false;
  for (size_t i = 0; i < definitions_.size(); ++i) {
    const auto* bitmap = std::get_if<BitmapDef>(&definitions_[i].body);
    if (!bitmap) continue;
    std::filesystem::path file = settings.directory / bitmap->file;
    RgbImage image;
    try {
      image = LoadImage(file.string(), bitmap->matte);
    } catch (const ImageError& e) {
      // An image that cannot be loaded is reported at the bitmap's "file" value.
      throw SourceError(bitmap->fileWhere, e.what());
    }
    if (!tablesWritten) {
      glim::WriteJpegTables(movie, encoder);
      tablesWritten = true;
    }
    // LoadImage was given the matte, and the pixels are passed with three samples each.
    glim::JpegPixels pixels{image.samples.data(), image.width, image.height, 3};
    glim::WriteDefineBits(movie, static_cast<uint32_t>(i + 1), encoder, pixels);
  }
}

void Library::Write(glim::MovieWriter& movie, const LibrarySettings& settings,
                    const FrameIndex& frames) const {
  // Bitmaps come first because shapes may fill with them and refer to their ids.
  WriteBitmaps(movie, settings);
  FontResolver fonts = [this](const std::string& name, const Pointer& where) {
    return Resolve(name, where, {DefinitionKind::Font}, "a text run");
  };
  FontSet fontSet;
  for (size_t i = 0; i < definitions_.size(); ++i)
    if (const auto* font = std::get_if<FontDef>(&definitions_[i].body))
      fontSet.Add(static_cast<uint16_t>(i + 1), definitions_[i].name, *font);
  // Every text is passed to Collect before WriteFonts, so the fonts are written only after all
  // texts have been seen.
  for (const Definition& definition : definitions_)
    if (const auto* text = std::get_if<TextDef>(&definition.body)) fontSet.Collect(*text, fonts);
  fontSet.WriteFonts(movie, settings.directory);
  for (size_t i = 0; i < definitions_.size(); ++i)
    if (const auto* shape = std::get_if<ShapeDef>(&definitions_[i].body))
      WriteShape(movie, static_cast<uint16_t>(i + 1), *shape, settings, *this);
  for (size_t i = 0; i < definitions_.size(); ++i)
    if (const auto* text = std::get_if<TextDef>(&definitions_[i].body))
      fontSet.WriteText(movie, static_cast<uint16_t>(i + 1), *text, settings.twipsPerUnit, fonts);
  // Buttons come last because their records refer to shapes and texts, which are written above.
  for (size_t i = 0; i < definitions_.size(); ++i)
    if (const auto* button = std::get_if<ButtonDef>(&definitions_[i].body))
      WriteButton(movie, static_cast<uint16_t>(i + 1), *button, settings, *this, frames);
}

}  // namespace glmc
