#pragma once
// Localised texts for a test: each label set goes into a language pack built by our pack writer
// (tools/lang), which is put in front of the localiser as its only database. ClearLabels removes
// it again. The localiser is initialised when it is not yet.

namespace corvalo::test {

// False when the writer refuses the text (a character the histogram cannot hold).
bool SetLabel(const char* label, const char* text);
void ClearLabels();

}  // namespace corvalo::test
