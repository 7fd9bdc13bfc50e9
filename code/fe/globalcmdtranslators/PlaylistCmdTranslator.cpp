#include "code/fe/globalcmdtranslators/PlaylistCmdTranslator.h"

#include <cstdio>

#include "code/audio/Music/MusicSystem.h"
#include "code/audio/Music/Tracks/MusicTracks.h"
#include "dizov/SingletonHolder.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "platform/os/OSReport.h"

namespace Vyk::FE {

const char* const PlaylistCmdTranslator::kMethodNames[kNumMethods] = {
#define CORVALO_PLAYLIST_NAME(name) #name,
    CORVALO_PLAYLIST_METHODS(CORVALO_PLAYLIST_NAME)
#undef CORVALO_PLAYLIST_NAME
};

namespace {

Audio::MusicSystem* Music() { return dizov::SingletonHolder<Audio::MusicSystem>::Get(); }
OvoValue* None() { return OvoValueFactory::CreateUndefined(); }

void AddEntry(OvoValue* list, int32_t entry, int32_t id, const Audio::MusicTrack& song, bool enabled) {
    char name[24];
    std::snprintf(name, sizeof name, "ID%d", int(entry));
    OvoBaseCmdTranslator::AddReturnParam(list, name, id);
    std::snprintf(name, sizeof name, "name%d", int(entry));
    OvoBaseCmdTranslator::AddReturnParam(list, name, song.GetTitle());
    std::snprintf(name, sizeof name, "artist%d", int(entry));
    OvoBaseCmdTranslator::AddReturnParam(list, name, song.GetArtist());
    std::snprintf(name, sizeof name, "type%d", int(entry));
    OvoBaseCmdTranslator::AddReturnParam(list, name, int32_t(song.GetSongType()));
    std::snprintf(name, sizeof name, "enabled%d", int(entry));
    OvoBaseCmdTranslator::AddReturnParam(list, name, enabled);
}

}  // namespace

void PlaylistCmdTranslator::Initialize() {
#define CORVALO_PLAYLIST_ADD(name) AddMethod(#name, sMethod_##name);
    CORVALO_PLAYLIST_METHODS(CORVALO_PLAYLIST_ADD)
#undef CORVALO_PLAYLIST_ADD
}

OvoValue* PlaylistCmdTranslator::sMethod_GetPlaylist(OvoValue*, int) {
    OvoObject* list = CreateNewOvoObject(kListCapacity);
    if (!list) return GetUndefinedValue();
    int32_t entries = 0;
    if (Audio::MusicSystem* music = Music()) {
        for (const Audio::eSongType type : {Audio::eSongType_License, Audio::eSongType_Composed})
            for (int32_t i = 0; i < kNumSongs; ++i) {
                const Audio::MusicTrack* song = music->GetSongBank()->GetSong(i + 1);
                if (!song || song->GetSongType() != type) continue;
                AddEntry(list, entries++, i, *song, music->GetSongEnabled(i + 1));
            }
    }
    // The entries written, not the bank's size: a song of no type is left out of both.
    AddReturnParam(list, "size", entries);
    return list;
}

OvoValue* PlaylistCmdTranslator::sMethod_SetSongEnabled(OvoValue*, int) {
    const int32_t id = GetIntParam(0);
    const bool enabled = GetBoolParam(1);
    Audio::MusicSystem* music = Music();
    if (!music || id < 0 || id >= kNumSongs) return None();
    music->SetSongEnabled(id + 1, enabled);
    const Audio::MusicTrack* song = music->GetSongBank()->GetSong(id + 1);
    OSReport("Playlist: song %d \"%s\" turned %s\n", int(id + 1), song ? song->GetTitle() : "", enabled ? "on" : "off");
    return None();
}

OvoValue* PlaylistCmdTranslator::sMethod_ExitJukaraMenu(OvoValue*, int) {
    OSReport("Playlist: the music menu is left\n");
    if (Audio::MusicSystem* music = Music()) music->OnExitingJukaraMenu();
    return None();
}

}  // namespace Vyk::FE
