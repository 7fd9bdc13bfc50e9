#pragma once
// The set-up of a bench that runs the whole program in its own process, as `corvalo --start-game
// --input RIDE` does: a fresh flash folder, the ride's controller script, the demo disc and the
// front end's start of free skate on level 10 (without `startGame`, the boot and the front end as
// the script drives them). boot::Main then runs it.

#include <filesystem>
#include <string>
#include <utility>

#include "code/fe/FrontEndManager.h"
#include "code/main/VykAppMan.h"
#include "platform/dvd/DiscHost.h"
#include "platform/nand/NANDHost.h"
#include "platform/pad/PadHost.h"

namespace corvalo::bench {

inline bool SetUpDemoGame(const std::filesystem::path& nand, const char* disc, const char* ride, std::string& error,
                          bool startGame = true) {
    std::filesystem::remove_all(nand);
    std::filesystem::create_directories(nand);
    platform::pad::ControllerScript script;
    if (!platform::nand::Mount(nand.string())) {
        error = "cannot mount " + nand.string();
        return false;
    }
    if (!platform::pad::LoadControllerScript(ride, &script, &error)) return false;
    platform::dvd::SetDiscRoot(disc);
    platform::pad::UseScript(std::move(script));
    static Vyk::VykAppMan sApp;
    if (startGame) Vyk::FE::FrontEndManager::StartGameOnBoot({10, 0});
    return true;
}

}  // namespace corvalo::bench
