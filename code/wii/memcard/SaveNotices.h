#pragma once
// What the save thread tells the running game when a load finishes. Without a simulation (the
// front end before a game, tests) there is nobody to tell.

namespace Vyk::MemCard {

// A profile load ended: cMsgProfileLoadComplete on the presentation queue (loads that succeed),
// and the career recomputes its open challenges for the profile now loaded (every load).
void AnnounceProfileLoaded(bool succeeded);
// The created skater of a profile was read: cMsgCACLoadComplete on the challenge queue.
void AnnounceCACLoaded();
// A replay's frames are in the frame store: the running game module opens the replay editor.
void AnnounceReplayLoaded();
// Counts of the announcements made so far (tests).
int AnnouncedProfileLoads();
int AnnouncedReplayLoads();

}  // namespace Vyk::MemCard
