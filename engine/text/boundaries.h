// Caret stops in a text: user-perceived characters (grapheme clusters) and words, found
// with QTextBoundaryFinder so combining marks, emoji sequences and surrogate pairs stay whole.
#pragma once

#include <QString>

#include "engine/text/value.h"

namespace engine::text_boundary {

// The number of user-perceived characters.
int characterCount(const QString& text);
// The offset after the first `count` characters.
int offsetOfCharacter(const QString& text, int count);
int nextCharacter(const QString& text, int offset);
int previousCharacter(const QString& text, int offset);
// Start of the next word (or the end), start of the previous word (or 0): ctrl+arrows.
int nextWordStart(const QString& text, int offset);
int previousWordStart(const QString& text, int offset);
// The word (or run of spaces or punctuation) at `offset`: a double click selects it.
TextRange wordAt(const QString& text, int offset);

}  // namespace engine::text_boundary
