#pragma once
// Front-end and HUD sounds by name. A sound map turns a name ("ui_gate_pass") into the number of a
// sound of the front-end sound project and plays it through one of the project's generated
// classes: Fe_single for one-shots (made and released at once, the sound plays on) and
// Fe_persistent for loops that run until stopped. The names live in text files the sound
// designers edit: one entry a line, the name, then its number; the rest of the line is ignored.
//
// Parsing: white space (space, tab, line feed, vertical tab, form feed) before the name and
// before the number is skipped; a token runs up to white space or one of "(", ")", ","; the
// number reads like atoi (sign, digits, stops at anything else; no digits gives 0); carriage
// returns are dropped. Names repeat freely and the first one wins. Entries past the capacity are
// dropped, names of kMaxName or more characters too (reported once): no name is cut to fit.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "audiocore/AudioCore.h"
#include "audiocore/SoundInterfaces.h"
#include "dizov/FileLoader.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"

namespace Vyk::Audio {

template <class T, int32_t N> class cSoundMap {
public:
    static constexpr int32_t kCapacity = N;
    static constexpr uint32_t kMaxName = 64;  // with the terminator
    static constexpr uint32_t kKept = 16;

    cSoundMap() = default;
    ~cSoundMap() { StopAll(); }
    cSoundMap(const cSoundMap&) = delete;
    cSoundMap& operator=(const cSoundMap&) = delete;

    // Loads and parses the whole file (appending to what the map holds). A file that does not
    // load leaves the map as it is and is reported once; false then.
    bool load(const char* fileName) {
        dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
        Qe::Allocator::ICoreAllocator* allocator = AudioCore::GetAudioAllocator();
        if (!allocator) allocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        uint32_t size = 0;
        void* text = loader && fileName ? loader->SyncLoad(fileName, &size, 1, 16, allocator) : nullptr;
        if (!text) {
            if (!mReportedMissing) OSReport("cSoundMap: %s did not load; its sounds stay silent\n", fileName ? fileName : "(null)");
            mReportedMissing = true;
            return false;
        }
        Parse(static_cast<const char*>(text), size);
        allocator->Free(text, 0);
        return true;
    }

    // The entries of `size` bytes of map text.
    void Parse(const char* text, uint32_t size) {
        Parser p{text, size, 0};
        while (!p.AtEnd()) {
            parseLine(&p);
            p.SkipLine();
        }
    }

    // One-shot: the first entry of the name makes a Fe_single of its number (azimuth 0) and
    // releases it at once; an unknown name plays nothing.
    void play(const char* name) {
        const int32_t i = Find(name);
        if (i < 0) return;
        Trace("play", name, mValues[i]);
        T sound(mValues[i], 0);
        Keep(name, sound.mpClass != nullptr);
    }

    // Loop: starts the first entry of the name unless it runs; an unknown name does nothing.
    void startPersistentSound(const char* name, int32_t azimuth, int32_t movement) {
        const int32_t i = Find(name);
        if (i < 0 || mLoops[i]) return;
        Trace("start", name, mValues[i]);
        // The loops live in the map's own storage, so starting one never fails for memory.
        mLoops[i] = ::new (static_cast<void*>(mLoopStorage[i])) T(mValues[i], azimuth, movement);
        Keep(name, mLoops[i]->mpClass != nullptr);
    }

    void stopPersistentSound(const char* name) {
        const int32_t i = Find(name);
        if (i < 0 || !mLoops[i]) return;
        Trace("stop", name, mValues[i]);
        mLoops[i]->~T();
        mLoops[i] = nullptr;
        ++mStops;
    }

    // Every running loop stopped (the map's end).
    void StopAll() {
        for (T*& loop : mLoops) {
            if (loop) loop->~T();
            loop = nullptr;
        }
    }

    // The first entry of the name, or -1.
    int32_t Find(const char* name) const {
        if (!name) return -1;
        for (int32_t i = 0; i < mNumSounds; ++i)
            if (std::strcmp(mKeys[i], name) == 0) return i;
        return -1;
    }
    int32_t GetNumSounds() const { return mNumSounds; }
    const char* GetKey(int32_t i) const { return i >= 0 && i < mNumSounds ? mKeys[i] : ""; }
    int32_t GetValue(int32_t i) const { return i >= 0 && i < mNumSounds ? mValues[i] : 0; }
    bool IsPlaying(const char* name) const {
        const int32_t i = Find(name);
        return i >= 0 && mLoops[i] != nullptr;
    }
    int32_t GetPlayingCount() const {
        int32_t n = 0;
        for (const T* loop : mLoops) n += loop != nullptr;
        return n;
    }

    // What was played or started, for the trace and tests: the count of sound instances made
    // (with or without a module behind them), those the broker gave an instance, the last names.
    uint32_t GetPlayCount() const { return mPlays; }
    uint32_t GetStartCount() const { return mPlays; }
    uint32_t GetStopCount() const { return mStops; }
    uint32_t GetCreatedInstances() const { return mCreated; }
    const char* GetKept(uint32_t i) const {
        const uint32_t kept = mPlays < kKept ? mPlays : kKept;
        return i < kept ? mKept[(mPlays - kept + i) % kKept] : "";
    }
    void ClearKept() { mPlays = 0, mStops = 0, mCreated = 0; }

private:
    struct Parser {
        const char* text;
        uint32_t size, at;
        bool AtEnd() {
            SkipReturns();
            return at >= size;
        }
        void SkipReturns() {
            while (at < size && text[at] == '\r') ++at;
        }
        static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'; }
        static bool Ends(char c) { return IsSpace(c) || c == '(' || c == ')' || c == ','; }
        void SkipSpace() {
            for (SkipReturns(); at < size && IsSpace(text[at]); SkipReturns()) ++at;
        }
        // The token's characters into `out` (at most `room` - 1 of them); its full length returned.
        uint32_t Token(char* out, uint32_t room) {
            uint32_t n = 0;
            for (SkipReturns(); at < size && !Ends(text[at]); SkipReturns()) {
                if (n + 1 < room) out[n] = text[at];
                ++n, ++at;
            }
            out[n + 1 < room ? n : room - 1] = '\0';
            return n;
        }
        void SkipLine() {
            while (at < size && text[at] != '\n') ++at;
            if (at < size) ++at;
        }
    };

    static int32_t ToInt(const char* token) {
        const char* s = token;
        const bool negative = *s == '-';
        if (*s == '-' || *s == '+') ++s;
        int64_t v = 0;
        for (; *s >= '0' && *s <= '9'; ++s)
            if (v < int64_t(INT32_MAX) + 1) v = v * 10 + (*s - '0');
        v = negative ? -v : v;
        return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    }

    void parseLine(Parser* p) {
        char name[kMaxName], number[24];
        p->SkipSpace();
        const uint32_t length = p->Token(name, sizeof name);
        p->SkipSpace();
        p->Token(number, sizeof number);
        if (length >= kMaxName) {
            if (!mReportedLong) OSReport("cSoundMap: a name of %u characters is dropped (at most %u)\n", length, kMaxName - 1);
            mReportedLong = true;
            return;
        }
        if (mNumSounds >= N) return;
        std::memcpy(mKeys[mNumSounds], name, length + 1);
        mValues[mNumSounds] = ToInt(number);
        ++mNumSounds;
    }

    void Trace(const char* verb, const char* name, int32_t value) {
        char line[kMaxName + 32];
        std::snprintf(line, sizeof line, "%s %s %d", verb, name, int(value));
        Vyk::CallTrace(line);
    }
    void Keep(const char* name, bool created) {
        std::snprintf(mKept[mPlays % kKept], kMaxName, "%s", name);
        ++mPlays;
        mCreated += created;
    }

    char mKeys[N][kMaxName] = {};
    int32_t mValues[N] = {};
    T* mLoops[N] = {};
    alignas(T) uint8_t mLoopStorage[N][sizeof(T)];
    int32_t mNumSounds = 0;
    char mKept[kKept][kMaxName] = {};
    uint32_t mPlays = 0, mStops = 0, mCreated = 0;
    bool mReportedMissing = false, mReportedLong = false;
};

using cFeSingleSoundMap = cSoundMap<Dulk::Fe_single, 100>;
using cPersistentSoundMap = cSoundMap<Dulk::Fe_persistent, 50>;

}  // namespace Vyk::Audio
