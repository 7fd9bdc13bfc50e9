#pragma once
// "Playlist": the in-game music menu's song list. The list holds the licensed songs first, then
// the composed ones, each entry with its zero-based song id, title, artist, type and enable flag;
// "size" counts the entries listed. Song ids outside 0 to 23 are refused.

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

#define CORVALO_PLAYLIST_METHODS(X) X(GetPlaylist) X(SetSongEnabled) X(ExitJukaraMenu)

namespace Vyk::FE {

class PlaylistCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr uint32_t kNumMethods = 3;
    static const char* const kMethodNames[kNumMethods];
    static constexpr int32_t kNumSongs = 24;  // song numbers 1 to 24
    static constexpr int32_t kListCapacity = 5 * kNumSongs + 1;

    PlaylistCmdTranslator() : OvoBaseCmdTranslator("Playlist") {}
    void Initialize() override;

#define CORVALO_PLAYLIST_DECLARE(name) static OvoValue* sMethod_##name(OvoValue* self, int argCount);
    CORVALO_PLAYLIST_METHODS(CORVALO_PLAYLIST_DECLARE)
#undef CORVALO_PLAYLIST_DECLARE
};

}  // namespace Vyk::FE
