#pragma once
// The challenge layer's asset manager lives with the challenge assets.
#include "vykchallengeassets/ChallengeAssetManager.h"
