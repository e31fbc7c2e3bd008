// Render > Play Out in the program: the form, the stream as a receiver on the loopback sees it,
// edits in the tabs going on air, Stop Play Out, and addresses that are refused. Each play-out
// lasts a few seconds at most.
#include "../LiveReceiver.h"
#include "Chart/Producer/PlayOutCommand.h"
#include "Chart/Tab/TabPages.h"
#include "Chart/Tab/TabPanel.h"
#include "Common/Movie/AviWriter.h"
#include "Common/Workers/ThreadStart.h"
#include "ScenePaneFixture.h"

#include <chrono>
#include <cstring>
#include <future>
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
  // A control line's answer while the program goes on with its events (twenty seconds at most).
  std::string Ask(ControlClient& client, const std::string& line) {
    auto reply = std::async(std::launch::async, [&client, line] { return client.Ask(line); });
    for (int i = 0; i < 1000 && reply.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready; ++i)
      Pump();
    return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? reply.get() : "(no answer)";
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

TEST_F(PlayOutTest, WhereNoThreadCanStartItSaysSoAndGoesOffAir) {
  const struct {
    int threads; // the thread starts the system still gives
    const char* said;
  } cases[] = {
      {0, "The play-out could not start: no thread could be started for the play-out"},
      {1, "The play-out stopped: no thread could be started for the frame clock"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.threads);
    script.afterMessage = [&](const std::string&) { PostTyping(scene->Handle(), "\x1b"); };
    SetThreadStartsLeftForTests(c.threads);
    PlayOutCommand();
    // A play-out that started and then ended is told at the next status tick.
    for (int i = 0; i < 500 && script.shown.empty(); ++i) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    SetThreadStartsLeftForTests(-1);
    script.afterMessage = nullptr;
    EXPECT_FALSE(PlayingOut());
    ASSERT_FALSE(script.shown.empty());
    EXPECT_EQ(script.shown[0].rfind(c.said, 0), 0u) << script.shown[0];
    EXPECT_EQ(Flags(kCmdStopPlayOut), kMenuGrayed);
    EXPECT_EQ(gControlStrip.StatusText(), "");
  }
}

TEST_F(PlayOutTest, LoadOnTheControlConnectionLoadsTheShowInTheProgramAndPutsItOnAir) {
  // The next show: the same chart as a pie.
  gShow->settings.style = kStylePie;
  FileSpec next;
  next.SetPath(Path("next.pvn").c_str());
  ASSERT_TRUE(gShow->SaveShowFile(next));
  host->NewShow();
  gShow->settings.antiAliasing = 0;
  ASSERT_EQ(gShow->settings.style, kStyleBar);
  const int controlPort = FreePort(SOCK_STREAM);
  WritePrefString("PlayOutControl", std::to_string(controlPort).c_str());
  auto received = Receive(address + "?timeout=12000000");
  WaitUntilBound(port);
  PlayOutCommand();
  ASSERT_TRUE(PlayingOut()) << (script.shown.empty() ? "" : script.shown.back());
  ASSERT_TRUE(WaitForSent(30));
  ControlClient client(controlPort);

  // Unsaved changes are not thrown away from afar, and a file that is no show changes nothing.
  gShow->SetModified(true);
  EXPECT_EQ(Ask(client, "LOAD " + Path("next.pvn")), "ERR the show in the program has unsaved changes: save it there first");
  gShow->SetModified(false);
  EXPECT_EQ(Ask(client, "LOAD " + Path("none.pvn")), "ERR " + Path("none.pvn") + ": cannot be read");
  EXPECT_EQ(gShow->settings.style, kStyleBar);

  EXPECT_EQ(Ask(client, "LOAD " + Path("next.pvn") + " CUT"), "OK loaded next.pvn");
  EXPECT_EQ(gShow->settings.style, kStylePie) << "the program has the show";
  EXPECT_STREQ(gShow->showFile.name, Path("next.pvn").c_str());
  EXPECT_NE(std::strstr(host->Title(), "next"), nullptr) << host->Title();
  EXPECT_TRUE(PlayingOut()) << "still on air";
  PlayoutStatus status;
  ASSERT_TRUE(PlayOutStatus(status));
  ASSERT_TRUE(WaitForSent(status.sent + 30));
  EXPECT_NE(Ask(client, "STATUS").find(", show next.pvn"), std::string::npos);
  host->Command(kCmdStopPlayOut);
  EXPECT_TRUE(script.shown.empty()) << script.shown.front();
  // The bars stood until the LOAD, then the pie went on air.
  EXPECT_TRUE(StillThenChanged(received.get(), 70, 2, 20));
}

TEST_F(PlayOutTest, ABackgroundMoviePlaysOutWithTheShow) {
  // A movie a second long, dark and light by turns every five frames, behind a chart that
  // stands still.
  const std::string movie = Path("clip.avi");
  {
    CDib image(64, 48, 24);
    CAviWriter writer;
    MovieWriterOptions options;
    options.rate = MovieRate{2997};
    ASSERT_EQ(writer.Open(movie.c_str(), image, options), MovieFault::None);
    for (int i = 0; i < 30; ++i) {
      for (int y = 0; y < image.Height(); ++y)
        std::memset(image.Row(y), (i / 5) % 2 ? 230 : 20, static_cast<size_t>(image.RowLength()));
      ASSERT_EQ(writer.AddFrame(image), MovieFault::None);
    }
    ASSERT_EQ(writer.Close(), MovieFault::None);
  }
  FileSpec spec;
  spec.SetPath(movie.c_str());
  ASSERT_TRUE(gShow->SetBackground(spec, false));
  gShow->settings.seeVideo = 1;
  KeyAt(29); // the programme plays the movie's length, then stays on its last frame
  auto received = Receive(address + "?timeout=12000000");
  WaitUntilBound(port);
  PlayOutCommand();
  ASSERT_TRUE(PlayingOut()) << (script.shown.empty() ? "" : script.shown.back());
  ASSERT_TRUE(WaitForSent(60));
  host->Command(kCmdStopPlayOut);
  const std::string frames = received.get();
  ASSERT_GE(frames.size() / kFrameBytes, 40u);
  // The frames go dark and light with the movie: between the darkest and the lightest, far more
  // than the chart alone would change them.
  double darkest = 255;
  double lightest = 0;
  for (size_t f = 0; f < frames.size() / kFrameBytes; ++f) {
    double sum = 0;
    for (size_t i = 0; i < kFrameBytes; ++i)
      sum += static_cast<unsigned char>(frames[f * kFrameBytes + i]);
    darkest = std::min(darkest, sum / kFrameBytes);
    lightest = std::max(lightest, sum / kFrameBytes);
  }
  EXPECT_GT(lightest - darkest, 60) << darkest << " to " << lightest;
}

TEST_F(PlayOutTest, TheStreamHasTheRateMoviesAreWrittenAt) {
  // "Exact rate" in Compression Settings: 29.97 as 30000/1001, else in hundredths. Matroska
  // (tcp://) says the rate as it was given; H.264 in MPEG-TS cannot tell them apart.
  for (const auto& [exact, rate] : {std::pair{0, "2997/100"}, std::pair{1, "30000/1001"}}) {
    SCOPED_TRACE(rate);
    WritePrefInt("MovieRateExact", exact);
    const int tcp = FreePort(SOCK_STREAM);
    const std::string at = "tcp://127.0.0.1:" + std::to_string(tcp);
    WritePrefString("PlayOutAddress", at.c_str());
    auto probed = std::async(std::launch::async, [at] {
      return Capture("ffprobe -v error -i '" + at + "?listen=1&listen_timeout=12000' -select_streams v:0 " +
                     "-show_entries stream=r_frame_rate -of csv=p=0");
    });
    WaitUntilBound(tcp, true);
    PlayOutCommand();
    ASSERT_TRUE(PlayingOut());
    for (int i = 0; i < 1000 && probed.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready; ++i)
      Pump();
    StopPlayOut();
    EXPECT_EQ(probed.get(), std::string(rate) + "\n");
  }
  WritePrefInt("MovieRateExact", 0);
}
