#pragma once
// Contrast ratios between tones, and the tones that reach a ratio against another.

namespace orlith::Contrast {

// Both tones clamped to 0..100; (greater Y + 5) / (smaller Y + 5).
double ratioOfTones(double toneA, double toneB);
// A tone at least `ratio` lighter (or darker) than `tone`, or -1 when none exists.
double lighter(double tone, double ratio);
double darker(double tone, double ratio);
// As above, but 100 (or 0) where no tone reaches the ratio.
double lighterUnsafe(double tone, double ratio);
double darkerUnsafe(double tone, double ratio);

}  // namespace orlith::Contrast
