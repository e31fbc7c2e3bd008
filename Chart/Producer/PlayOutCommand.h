// The Render menu's "Play Out": the show played out live as a stream while the program goes on
// (the "Play Out" form, then the play-out job on a thread of its own with the status line on the
// control strip), every edit of the show going on air as it is made, and "Stop Play Out".
#pragma once

#include "../../Common/Utilities/ItemDialog.h"
#include "../Live/Playout.h"

#include <string>

// The "Play Out" form: four items, each value at most 63 characters.
constexpr int kPlayOutFormItems = 4;
using PlayOutFormValues = ItemText[kPlayOutFormItems];
extern const ItemText kPlayOutFormLabels[kPlayOutFormItems];

// The form's values from the settings ("PlayOutAddress", "PlayOutKey", "PlayOutSize",
// "PlayOutControl"); the size defaults to the frame rate's movie size.
void ReadPlayOutForm(PlayOutFormValues& values);
void StorePlayOutForm(const PlayOutFormValues& values);
// Why the form's values cannot be played out: the first field that is wrong, with what it takes
// ("Address \"x\" is not a udp://, srt://, rist://, rtp:// or tcp:// address."); "" when they can.
std::string PlayOutFormProblem(const PlayOutFormValues& values);

// The whole command: the form until it is cancelled or the show is on air (a wrong field or a
// stream that cannot start says why and brings the form back as typed). Nothing while on air.
void PlayOut();
// Takes the show off air; nothing when it is not on air.
void StopPlayOut();
// The main window's status tick while on air: the status line, an edit not yet handed over, and
// a play-out that ended by itself (said once in a message).
void PlayOutTick();
// The show may have been edited: when what it shows differs from what was last handed over, a
// copy goes on air. Cheap when nothing changed; nothing when not on air.
void PlayOutShowEdited();
bool PlayingOut();
// The play-out's status while on air; false when not on air.
bool PlayOutStatus(PlayoutStatus& status);
