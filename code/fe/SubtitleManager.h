#pragma once
// The subtitle manager singleton. Subtitles come with the front end; until then Init and Purge
// are reported on the call trace.

#include "dizov/SingletonHolder.h"

namespace Vyk::FE {

class SubtitleManager {
public:
    void Init();
    void Purge();
};

}  // namespace Vyk::FE

template <> const char* dizov::SingletonHolder<Vyk::FE::SubtitleManager>::sName;
