#pragma once
// What the save thread tells the running game when a load finishes. Without a simulation (the
// front end before a game, tests) there is nobody to tell.

namespace Vyk::MemCard {

// The current profile changed: cMsgProfileLoadComplete on the presentation queue (loads that
// succeed), and the career forgets its cached chapter and recomputes its open challenges for
// the profile now current (a load, or the defaults after the file could not be read).
void AnnounceProfileLoaded(bool succeeded);
// The created skater of a profile was read: cMsgCACLoadComplete on the challenge queue.
void AnnounceCACLoaded();
// A replay's frames are in the frame store: the running game module opens the replay editor.
void AnnounceReplayLoaded();
// Counts of the announcements made so far (tests).
int AnnouncedProfileLoads();    // those that succeeded
int AnnouncedProfileChanges();  // all
int AnnouncedReplayLoads();

}  // namespace Vyk::MemCard
