#pragma once
// The cinematics' scenes as the simulation asks about them: the camera-take runtime's scene
// plug-in (gVozAdadiRudovid, null until the scene camera is up) and its bridge to the scene that
// drives the camera, whose hash and type (Vyk::Scene::SceneManager::GetSceneType) the NIS
// manager reads. Main thread.

#include "code/Vaz/vyk/VazScenes.h"
#include "code/scene/sys/SceneManager.h"
