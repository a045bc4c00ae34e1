/*
 * Reads the keyframes of an animation from the source and evaluates the transform at any frame.
 * ReadAnimation checks each keyframe object, carries each keyframe's parts into the next so that
 * left-out parts inherit, and tags each keyframe with its easing. PartsAt finds the two keyframes
 * around a frame and turns the elapsed fraction into progress with EasedProgress. It then
 * interpolates every part linearly with that one progress value. EasedProgress follows the cubic
 * Bézier curves in the kCurves table.
 */
#include "glmc/keyframes.h"

#include <array>
#include <string_view>

namespace glmc {
namespace {

constexpr int64_t kMaxKeyframe = 0xFFFE;  // a movie has at most 65535 frames

struct TimingCurve {
  Easing easing;
  std::string_view name;
  double x1, y1, x2, y2;  // control points of the curve from (0, 0) to (1, 1)
};

constexpr std::array<TimingCurve, 4> kCurves = {{
    {Easing::Linear, "linear", 0, 0, 1, 1},
    {Easing::EaseIn, "ease-in", 0.42, 0, 1, 1},
    {Easing::EaseOut, "ease-out", 0, 0, 0.58, 1},
    {Easing::EaseInOut, "ease-in-out", 0.42, 0, 0.58, 1},
}};

// One coordinate of the curve at parameter s, with control values c1, c2 and ends 0 and 1.
double Bezier(double c1, double c2, double s) {
  // Bernstein form of a cubic whose end values are 0 and 1, so the first term drops out; with
  // controls 0 and 1 at s = 0.5 it gives 0.375 + 0.125 = 0.5.
  double r = 1 - s;
  return 3 * r * r * s * c1 + 3 * r * s * s * c2 + s * s * s;
}

const TimingCurve& CurveOf(Easing easing) {
  for (const TimingCurve& curve : kCurves)
    if (curve.easing == easing) return curve;
  // Only reached for an easing not listed in kCurves, which then falls back to the linear curve.
  return kCurves[0];
}

Easing ReadEasing(const Json& value, const Pointer& where) {
  std::string name = ReadString(value, where);
  // Names are compared exactly, so "Ease-In" is unknown.
  for (const TimingCurve& curve : kCurves)
    if (curve.name == name) return curve.easing;
  throw SourceError(where, "unknown easing '" + name +
                               "'; expected linear, ease-in, ease-out or ease-in-out");
}

double Lerp(double from, double to, double progress) {
  return from + (to - from) * progress;
}

Point Lerp(const Point& from, const Point& to, double progress) {
  return {Lerp(from.x, to.x, progress), Lerp(from.y, to.y, progress)};
}

}  // namespace

double EasedProgress(Easing easing, double t) {
  // Clamping first makes both ends exact and keeps t outside 0..1 from reaching the search; Linear
  // skips the search because its curve is the identity.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  if (easing == Easing::Linear) return t;
  const TimingCurve& curve = CurveOf(easing);
  // x(s) rises from 0 to 1 (both x controls lie in 0..1): halve the interval of s until it
  // is as narrow as a double can tell, which takes a fixed number of steps and so gives the
  // same answer everywhere.
  double low = 0, high = 1;
  // For ease-in-out at t = 0.5, x(0.5) = 0.1575 + 0.2175 + 0.125 = 0.5, so the search closes on s
  // = 0.5 and y(0.5) = 0.375 + 0.125 = 0.5.
  for (int step = 0; step < 64; ++step) {
    double middle = (low + high) / 2;
    if (Bezier(curve.x1, curve.x2, middle) < t)
      low = middle;
    else
      high = middle;
  }
  return Bezier(curve.y1, curve.y2, (low + high) / 2);
}

Animation ReadAnimation(ObjectReader& object, double twipsPerUnit) {
  Easing easing = Easing::Linear;
  // The object's easing is read before the keyframes so that each keyframe can default to it.
  if (const Json* value = object.Find("easing")) easing = ReadEasing(*value, object.At("easing"));
  Pointer at = object.At("keyframes");
  const Json& list = ReadArray(object.Required("keyframes"), at, 1);
  Animation animation;
  // Carries each keyframe's parts into the next, so a part a keyframe omits keeps its earlier
  // value; the first keyframe starts from a default TransformParts.
  TransformParts parts;
  for (size_t i = 0; i < list.size(); ++i) {
    ObjectReader entry(list[i], at / i);
    Keyframe key;
    key.where = entry.Where();
    key.frame = ReadInteger(entry.Required("frame"), entry.At("frame"), 0, kMaxKeyframe);
    // Frames must strictly increase: 0, 10, 10 fails at the third keyframe's "frame", naming frame
    // 10, and PartsAt relies on no segment having zero length.
    if (i > 0 && key.frame <= animation.keys.back().frame)
      throw SourceError(entry.At("frame"), "keyframes must come in increasing frame order (after "
                                           "frame " + std::to_string(animation.keys.back().frame) +
                                               ")");
    if (entry.Has("matrix"))
      throw SourceError(entry.At("matrix"), "a keyframe takes translate, scale, rotate and skew, "
                                            "which can be interpolated, not a matrix");
    key.parts = parts = ReadTransformParts(entry, parts, twipsPerUnit);
    key.easing = easing;
    if (const Json* own = entry.Find("easing")) key.easing = ReadEasing(*own, entry.At("easing"));
    // Runs after every read, the optional easing included, so only keys that no read took are
    // reported.
    entry.Finish();
    animation.keys.push_back(std::move(key));
  }
  return animation;
}

TransformParts PartsAt(const Animation& animation, int64_t frame) {
  const std::vector<Keyframe>& keys = animation.keys;
  // Outside the keyed range the end keyframes hold; keys is never empty because ReadArray required
  // one element.
  if (frame <= keys.front().frame) return keys.front().parts;
  if (frame >= keys.back().frame) return keys.back().parts;
  // The loop ends because frame lies below the last keyframe here; with keyframes at 0, 10 and 30
  // and frame 20, next becomes 2 and t = 10 / 20 = 0.5.
  size_t next = 1;
  while (keys[next].frame <= frame) ++next;
  const Keyframe& from = keys[next - 1];
  const Keyframe& to = keys[next];
  double t = double(frame - from.frame) / double(to.frame - from.frame);
  // The earlier keyframe's easing shapes the whole segment, and all four parts share this
  // progress.
  double progress = EasedProgress(from.easing, t);
  TransformParts parts;
  parts.translate = Lerp(from.parts.translate, to.parts.translate, progress);
  parts.scale = Lerp(from.parts.scale, to.parts.scale, progress);
  parts.rotate = Lerp(from.parts.rotate, to.parts.rotate, progress);
  parts.skew = Lerp(from.parts.skew, to.parts.skew, progress);
  return parts;
}

}  // namespace glmc
