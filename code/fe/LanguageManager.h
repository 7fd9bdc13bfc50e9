#pragma once
// The language manager: which language pack the game shows. Packs come with the front end; until
// then it keeps the region flag and whether a language is loaded.


namespace Vyk::FE {

class LanguageManager {
public:
    void Initialize(bool euBuild);
    void LoadLanguage();
    void Shutdown();
    bool IsInitialized() const { return mInitialized; }
    bool IsEUBuild() const { return mEUBuild; }

private:
    bool mInitialized = false;
    bool mEUBuild = false;
};

// The one language manager; it lives as long as the program.
LanguageManager* GetLanguageManager();

}  // namespace Vyk::FE
