#include "code/wii/be/CACBackEnd.h"

namespace Vyk::BE {

tPlayerPartsRecord CACBackEnd::mPlayer[CAC::NUM_PLAYERS] = {};

tPlayerPartsRecord* CACBackEnd::GetPlayerPartsRecord(CAC::PLAYERS player) {
    return &mPlayer[player >= 0 && player < CAC::NUM_PLAYERS ? player : 0];
}

}  // namespace Vyk::BE
