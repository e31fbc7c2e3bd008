// The control strip on the main window's client area: mode switch, readouts, frame-rate
// text and the transport box with its image buttons, and real-time playback. The main window
// attaches it once it exists and forwards its paints, left-button events and playback keys.
#pragma once

#include "../../Common/CrossPlatform/Window.h"
#include "../Doc/Show.h"
#include "ControlStripLayout.h"

#include <cstdint>
#include <string>

// Image button states.
constexpr int kButtonUp = 0;
constexpr int kButtonPressed = 1;
constexpr int kButtonLatched = 2;
constexpr int kButtonDisabled = 3;

// Bitmap resources of the transport box's buttons.
constexpr int kBitmapStopUp = 102;
constexpr int kBitmapForwardPressed = 103;
constexpr int kBitmapForwardLatched = 104;
constexpr int kBitmapBackwardUp = 105;
constexpr int kBitmapBackwardPressed = 106;
constexpr int kBitmapBackwardLatched = 107;
constexpr int kBitmapForwardUp = 108;
constexpr int kBitmapStopPressed = 109;
constexpr int kBitmapKeyFrameUp = 111;
constexpr int kBitmapKeyFramePressed = 112;
constexpr int kBitmapCloseUp = 122;
constexpr int kBitmapClosePressed = 121;

// A button drawn from bitmap resources (0 means none) on its host window.
class CImageButton {
public:
  void Init(CWindow* host, int up, int pressed, int disabled, int latched);
  // Stores the state and draws its image; a state outside 0..3 draws nothing.
  void SetButtonState(int state);
  void PlaceButton(const Rect& rect);
  // When the button is not disabled and (x, y) lies on it, edges included: SetButtonState.
  bool HitButton(int x, int y, int state);
  int State() const { return state_; }
  const Rect& Place() const { return rect_; }

private:
  CWindow* host_ = nullptr;
  int ids_[4] = {};  // up, pressed, disabled, latched
  Rect rect_;
  int state_ = kButtonUp;
};

class CControlStrip {
public:
  // host is the main window.
  void Attach(CWindow* host);
  void Detach();
  CWindow* Host() const { return host_; }

  // Paints the strip with the show's chart state (all zero without a scene view), then the
  // frame display. Nothing before the main window attached it.
  void Draw();
  // Repaints the timecode box with the frame's timecode.
  void DrawFrameDisplay(int frame);
  // Left-button events on the host's client area, in client coordinates.
  void MouseDown(int x, int y);
  void MouseUp(int x, int y);

  // Starts (1 forward, -1 backward) or stops (0) playback. Returns when playback has ended:
  // at the end frame or below frame 0, at a key press, or at a click on a transport button.
  void Play(int direction);
  int Direction() const { return direction_; }
  // Renders the current frame at 320 by 240 off-screen and shows it at the scene view's top left.
  void TestRender();
  // A line of status under the readouts, on a grey box left of the transport box ("" for none,
  // and the tiles show again); drawn at once and with every paint of the strip.
  void SetStatusText(const std::string& text);
  const std::string& StatusText() const { return status_; }
  // Where the status line goes; valid once the strip has been laid out.
  Rect StatusBox() const;

  const StripLayout& Layout() const { return layout_; }
  bool HasLayout() const { return laidOut_; }
  // The performance-counter ticks of one frame of the last playback (of start-up before any).
  int64_t TicksPerFrame() const { return ticksPerFrame_; }

  CImageButton closeButton; // made but never placed or drawn
  CImageButton playBackward;
  CImageButton stop;
  CImageButton playForward;
  CImageButton keyFrame;

private:
  bool ComputeLayout();
  void DrawStatus();
  void RunPlaybackLoop();
  // True when a polled event ends playback; the event is consumed either way.
  bool EndsPlayback(const Event& event);

  CWindow* host_ = nullptr;
  StripLayout layout_;
  bool laidOut_ = false;
  int direction_ = 0;
  int64_t startCounter_ = 0;
  int64_t ticksPerFrame_ = 1;
  int startFrame_ = 0;
  int endFrame_ = 0;
  std::string status_;
};

extern CControlStrip gControlStrip;

// Performance-counter ticks of one frame at rate (hundredths of a frame per second).
int64_t TicksPerFrameAt(int rate);
