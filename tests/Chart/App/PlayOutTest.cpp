// Render > Play Out in the program: the form, the stream as a receiver on the loopback sees it,
// edits in the tabs going on air, Stop Play Out, and addresses that are refused. Each play-out
// lasts a few seconds at most.
#include "../LiveReceiver.h"
#include "Chart/Producer/PlayOutCommand.h"
#include "Chart/Tab/TabPages.h"
#include "Chart/Tab/TabPanel.h"
#include "ScenePaneFixture.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

class PlayOutTest : public PanesTest {
protected:
  void SetUp() override {
    PanesTest::SetUp();
    if (HasFatalFailure())
      return;
    // A main window as a maximised one on a 1920 by 1080 screen, so the tab rows have their room.
    host->MoveTo(0, 0, 1920, 1080, true);
    host->HandleEvent(WM_SIZE, 0, 0);
    Pump();
    panel = gTabPanel;
    ASSERT_NE(panel, nullptr);
    gShow->settings.antiAliasing = 0;
    port = FreePort(SOCK_DGRAM);
    address = "udp://127.0.0.1:" + std::to_string(port);
    WritePrefString("PlayOutAddress", address.c_str());
    WritePrefString("PlayOutSize", "320x240");
  }
  void TearDown() override {
    StopPlayOut();
    PanesTest::TearDown();
  }
  // Render > Play Out with the form accepted as it comes.
  void PlayOutCommand() {
    script.shown.clear();
    PostTyping(scene->Handle(), "\r");
    host->Command(kCmdPlayOut);
  }
  // Runs the program's events until the play-out has sent at least frames frames (twenty
  // seconds at most: a loaded machine starts slowly). False when it is not on air.
  bool WaitForSent(int64_t frames) {
    PlayoutStatus status;
    for (int i = 0; i < 1000 && PlayOutStatus(status) && status.sent < frames; ++i) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return PlayOutStatus(status) && status.sent >= frames;
  }
  void ClickTabRow(int tab, int row) {
    Rect client;
    panel->GetClientRect(client);
    Click(panel, tab * panel->tabWidth + panel->tabWidth / 2, 8);
    Click(panel, client.Width() / 2 + 12, tabs::kFirstRowTop + tabs::kRowHeight * row + 9);
  }
  std::string Setting(const char* key) const {
    char value[256];
    ReadPrefString(key, "(none)", value, 255);
    return value;
  }

  CTabPanel* panel = nullptr;
  int port = 0;
  std::string address;
};

} // namespace

TEST_F(PlayOutTest, TheShowGoesOnAirAndAnEditInTheTabsFollowsItThere) {
  auto received = Receive(address + "?timeout=12000000");
  WaitUntilBound(port);
  PlayOutCommand();
  ASSERT_TRUE(PlayingOut()) << (script.shown.empty() ? "" : script.shown.back());
  EXPECT_EQ(Flags(kCmdPlayOut), kMenuGrayed);
  EXPECT_EQ(Flags(kCmdStopPlayOut), kMenuPlain);
  EXPECT_EQ(Setting("PlayOutAddress"), address) << "the form is kept once the show is on air";
  ASSERT_TRUE(WaitForSent(30));
  EXPECT_EQ(gControlStrip.StatusText().rfind("Play Out to " + address + ": on air 00:00:00:00, sent ", 0), 0u)
      << gControlStrip.StatusText();

  // The program goes on while on air: the bar chart becomes a pie on the Style page.
  ClickTabRow(tabs::kTabStyle, 4);
  ASSERT_EQ(gShow->settings.style, kStylePie);
  ASSERT_TRUE(WaitForSent(90));

  host->Command(kCmdStopPlayOut);
  EXPECT_FALSE(PlayingOut());
  EXPECT_EQ(Flags(kCmdPlayOut), kMenuPlain);
  EXPECT_EQ(Flags(kCmdStopPlayOut), kMenuGrayed);
  EXPECT_EQ(gControlStrip.StatusText(), "");
  EXPECT_TRUE(script.shown.empty()) << script.shown.front();

  // The picture stands until the edit, then shows the pie. The receiver may join a frame or two
  // late, on the first key frame it sees.
  EXPECT_TRUE(StillThenChanged(received.get(), 80, 2, 20));
}

TEST_F(PlayOutTest, LoadingAnotherShowOrQuittingTakesItOffAir) {
  PlayOutCommand();
  ASSERT_TRUE(PlayingOut());
  host->NewShow();
  EXPECT_FALSE(PlayingOut());
  EXPECT_EQ(Flags(kCmdStopPlayOut), kMenuGrayed);

  PlayOutCommand();
  ASSERT_TRUE(PlayingOut());
  ASSERT_TRUE(WaitForSent(5));
  EndProgram();
  EXPECT_FALSE(PlayingOut());
}

TEST_F(PlayOutTest, AWrongFieldOrAnAddressThatCannotBeReachedIsSaidAndTheFormComesBack) {
  const std::string closed = "tcp://127.0.0.1:" + std::to_string(FreePort(SOCK_STREAM));
  const struct {
    const char* key;
    std::string typed;
    std::string said; // the start of the message
  } cases[] = {
      {"PlayOutAddress", "http://example.com/live",
       "Address \"http://example.com/live\" is not a udp://, srt://, rist://, rtp:// or tcp:// address."},
      {"PlayOutAddress", "-", "Address \"-\" is not a udp://"},
      {"PlayOutKey", "file.ts", "Key Address \"file.ts\" is not a udp://"},
      {"PlayOutKey", address, "Key Address \"" + address + "\" is the fill's own address"},
      {"PlayOutSize", "wide", "Size \"wide\" is not a width and height such as 1920x1080"},
      {"PlayOutSize", "5000x10", "Size \"5000x10\" is not a width and height"},
      {"PlayOutControl", "70000", "Control Port \"70000\" is not a port number from 1 to 65535"},
      {"PlayOutAddress", closed, "The play-out could not start: " + closed + ": "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    WritePrefString("PlayOutAddress", address.c_str());
    WritePrefString("PlayOutKey", "");
    WritePrefString("PlayOutSize", "320x240");
    WritePrefString("PlayOutControl", "");
    WritePrefString(c.key, c.typed.c_str());
    // The form comes back after the message as it was typed: Enter there gives the same
    // message again, and Esc ends the command.
    int forms = 0;
    script.afterMessage = [&](const std::string&) { PostTyping(scene->Handle(), ++forms < 2 ? "\r" : "\x1b"); };
    PlayOutCommand();
    script.afterMessage = nullptr;
    EXPECT_FALSE(PlayingOut());
    ASSERT_EQ(script.shown.size(), 2u);
    EXPECT_EQ(script.shown[0].rfind(c.said, 0), 0u) << script.shown[0];
    EXPECT_EQ(script.shown[1], script.shown[0]);
    EXPECT_EQ(Flags(kCmdStopPlayOut), kMenuGrayed);
  }
}
