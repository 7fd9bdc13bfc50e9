#pragma once
// The end credits' lines, read from "data\fe\credits\credits.txt" when the credits screen asks
// for them and freed once it has copied them: the roll's start and end points and speeds, then
// per line a font index (0-3), a size, a line spacing and the quoted text. A line with an empty
// text is dropped; so is one whose font index has no font (reported). Main thread.

#include <array>
#include <cstdint>
#include <vector>

namespace Vyk {
class cTextParser;
}

namespace Vyk::FE {

struct tCreditEntry {
    char m_strText[256];
    const char* m_strFont;  // one of the credits' font names
    int32_t m_nFontSize;
    int32_t m_nLineOffset;  // 0 when parsed
    float m_fLineSpacing;
};

class cCreditsManager {
public:
    static constexpr const char* kCreditsFile = "data\\fe\\credits\\credits.txt";
    static constexpr std::array<const char*, 4> kFonts = {"Copal Std Outline", "Copal Std Solid", "Flood Std",
                                                          "Tempo Std Heavy Condensed"};

    cCreditsManager() = default;
    virtual ~cCreditsManager();
    cCreditsManager(const cCreditsManager&) = delete;
    cCreditsManager& operator=(const cCreditsManager&) = delete;

    void ParseCreditEntries();  // the disc's file; a missing one reads as empty
    void ParseCreditEntries(const char* text, int32_t length);
    void ExtractSettings(cTextParser& parser);
    void ExtractCreditEntry(cTextParser& parser);
    void CleanCreditEntryVector();
    uint32_t GetDroppedLines() const { return mDroppedLines; }  // font indices outside the table

    std::vector<tCreditEntry*> m_vData;
    float m_aCreditSpeeds[3] = {};  // minimum, maximum, increment
    int32_t m_aStartEndPoints[4] = {};  // start x, start y, end x, end y

private:
    uint32_t mDroppedLines = 0;
};

}  // namespace Vyk::FE
