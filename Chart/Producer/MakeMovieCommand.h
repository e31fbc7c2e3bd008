// The main window's "Make Movie File" command: the options form, the file, the compression
// settings, then the movie job with the progress box on the scene view and Esc to stop.
#pragma once

#include "../../Common/CrossPlatform/Types.h"
#include "../../Common/Utilities/ItemDialog.h"
#include "../Movie/MakeMovie.h"

#include <cstdint>
#include <string>

// The "Make Movie Options" form: nine items, each value at most 63 characters.
constexpr int kMovieFormItems = 9;
using MovieFormValues = ItemText[kMovieFormItems];
extern const ItemText kMovieFormLabels[kMovieFormItems];

// The form's values from the settings (the end always from the frame of the last keyframe). The
// kept start is offered only for the show file it was typed for (MovieStartShow); any other
// show, and one never saved, starts at 00:00:00.
void ReadMovieForm(MovieFormValues& values, int lastKeyFrame, const char* showFile);
// The movie the form asks for. Width and height above 4096 are used as 4096 and below 1 as 0;
// the frame rate is held to 0..60; start and end to the timeline and the hold to 0 or more.
// The three timecode texts are rewritten in their normal form from the frames used; the
// other texts stay as typed.
void ParseMovieForm(MovieFormValues& values, int lastKeyFrame, int maxFrame, MovieOptions& options);
// Why the form's values cannot make a movie: the first field that is wrong, with what it takes
// ("Width \"5000\" is not a whole number of pixels from 1 to 4096."), or a range without frames.
// "" when they can. Nothing is changed.
std::string MovieFormProblem(const MovieFormValues& values, int lastKeyFrame, int maxFrame);
// Stores the eight option texts the form keeps, and the show file the start belongs to.
void StoreMovieForm(const MovieFormValues& values, const char* showFile);

// The filter and default extension of the save dialog for the stored MovieType.
const char* MovieFileFilter(int movieType);
const char* MovieFileExtension(int movieType);
// The MovieType a chosen path stores for the kind of movie it makes (MovieKindForPath): 1
// QuickTime, 2 DPS, 3 VideoToaster, 4 a picture sequence, 0 AVI.
int MovieTypeForPath(const char* path);
// The fields of the movie for the form's "Render Fields?" text: none when it is empty, else the
// lower field first for 480 or 486 lines and the upper one otherwise, swapped by flop ("Flop
// Field Order").
FieldOrder MovieFieldOrder(const char* fieldsText, int height, bool flop);

// The progress box on the scene view and Esc from the event queue. Each frame takes one event
// from the queue and drops it unless it is the cancel key, so no other window acts while the
// movie is made. The frame display and the timeline follow the frame being rendered.
class CMovieProgressBox : public CMovieProgress {
public:
  // box: in the scene view's client pixels; fields: the order the frames are rendered in, which
  // the progress text says.
  explicit CMovieProgressBox(const Rect& box, FieldOrder fields = FieldOrder::kProgressive);
  void PassStarting(int from, int to) override;
  void FrameStarting(int frame) override;
  void Show(float fraction, bool inHold) override;
  // Esc in a frame loop, any key in a hold. Closing the main window (or File > Exit) asks
  // whether to stop the movie and quit, or quit when it is finished.
  bool CancelRequested(bool inHold) override;
  // While a frame is late only a request to stop is taken from the queue, so every other event
  // still goes by at one a frame; a frame waited for over five seconds takes the events as they
  // come, so a stop queued behind others is still seen.
  bool CancelWhileWaiting() override;
  // Esc ends only the frame loop it was pressed in: the reversed pass still runs. Stopping to
  // quit ends the movie there.
  bool RunReversedPass(bool) override { return !stopping_; }
  // The user asked to quit while the frames were made: the program quits after the movie.
  bool QuitAfter() const { return quitAfter_; }

private:
  // Asks what a close request during the movie means; true when the movie stops now.
  bool AskToStop();
  // Takes the next event and says whether it stops the frames.
  bool TakeCancelEvent(bool inHold);

  Rect box_;
  std::string renderingText_;
  bool quitAfter_ = false;
  bool stopping_ = false;
  uint32_t startTick_ = 0; // when the pass's frame loop began
  uint32_t holdTick_ = 0;  // when the hold being written began
  int waitPolls_ = 0;      // polls since the frame that is late was asked for
};
// Where the box goes: the tab panel's client rectangle with its top moved to 70 pixels above
// its bottom, shrunk by 6 on every side. Without a tab panel the space left of the scene view
// stands in for it.
Rect MovieProgressRect();

// The whole command. 1 when a movie was written (also one stopped with Esc), 0 otherwise.
// The renderers are kept for the next movie of the run.
int MakeMovie();
// Ends the renderers the command keeps between movies (at the program's end).
void ReleaseMovieRenderers();
