#pragma once
// The timeline of sprites and movies: entering a frame (init actions, places, removals, the
// background colour once per movie load), queueing or running its scripts, labels, the one-time
// init actions and class-package exports, and the replay of a frame into a pseudo list for seeks.

#include <cstdint>

class OvoCIH;
class OvoDisplayList;
class OvoPseudoDisplayList;
struct OvoMovie;
struct OvoCharacterAnimation;
struct OvoControl;
struct OvoCharacter;

namespace OvoTimeline {

void doFrameControls(const OvoMovie* movie, OvoDisplayList* list, OvoCIH* clip, int32_t frame);
void queueFrameActions(const OvoMovie* movie, OvoCIH* clip, int32_t frame);  // to the back of the queue
void runFrameActions(const OvoMovie* movie, OvoCIH* clip, int32_t frame);    // at once, in order
void DoTemporaryFrameControls(const OvoMovie* movie, OvoPseudoDisplayList* list, int32_t frame);
// The 0-based frame of a label (labels compare without case), -1 when the movie has none such.
int32_t labelToFrame(const OvoMovie* movie, const char* label);

// Init actions of a placed character id (and of the placements of its first frame).
void ExecuteInitActions(OvoCharacterAnimation* root, OvoCIH* clip, int32_t id);
void ExecuteInitAction(OvoCharacterAnimation* root, OvoCIH* clip, int32_t id);
void ExportClassDefinitionAssets(OvoCharacterAnimation* root, OvoCIH* clip);
// Every init action and export marked as run is marked to run again.
void ResetInitIndicators(OvoCharacterAnimation* root);

// Runs a frame or event stream for clip, the interpreter's static state saved around it.
void RunStream(const uint8_t* code, OvoCIH* clip);
// Control i of frame f, null outside the movie.
OvoControl* ControlAt(const OvoMovie* movie, int32_t frame, int32_t i);
int32_t ControlCount(const OvoMovie* movie, int32_t frame);
const OvoMovie* MovieOf(const OvoCharacter* c);  // of a sprite or movie character, else null

}  // namespace OvoTimeline
