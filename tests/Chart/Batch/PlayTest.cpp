// plotvane-cli play: the stream as a receiver on the loopback sees it, its control connection and
// the data file it watches. Each play-out lasts a few seconds at most.
#include "BatchFixture.h"
#include "../LiveReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

namespace {

class Play : public BatchFolderTest {
protected:
  // A show whose bar chart fills the frame: set 1's values and range chosen so a change shows.
  std::string MakeShow() {
    const std::string show = File("s.pvn");
    EXPECT_EQ(Run({"new", show}).status, 0);
    std::ofstream(File("c.json")) << R"({"dataMin": 0, "dataMax": 100, "antiAliasing": 0})";
    EXPECT_EQ(Run({"apply", show, File("c.json")}).status, 0);
    return show;
  }
  // Plays in a thread of this process, as the tool would run.
  std::future<BatchResult> Start(std::vector<std::string> args) {
    args.insert(args.begin(), "play");
    return std::async(std::launch::async, [args] { return RunBatchCommand(args); });
  }
};

} // namespace

TEST_F(Play, UdpAndSrtCarryEveryFrameAtTheShowsRate) {
  const std::string show = MakeShow();
  const int udp = FreePort(SOCK_DGRAM);
  const int srt = FreePort(SOCK_DGRAM);
  const struct {
    std::string receive;
    std::string send;
    int port;
  } cases[] = {
      {"udp://127.0.0.1:" + std::to_string(udp) + "?timeout=12000000", "udp://127.0.0.1:" + std::to_string(udp), udp},
      {"srt://127.0.0.1:" + std::to_string(srt) + "?mode=listener&timeout=12000000",
       "srt://127.0.0.1:" + std::to_string(srt) + "?mode=caller", srt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.send);
    auto received = Receive(c.receive);
    WaitUntilBound(c.port);
    const BatchResult r = Start({show, "--to", c.send, "--size", "320x240", "--for", "00:00:02:00"}).get();
    ASSERT_EQ(r.status, 0) << r.err;
    // Two seconds are 60 ticks, each sent or (on a machine held up) skipped.
    int sent = 0, repeated = 0, late = 0, skipped = 0;
    const size_t counts = r.out.find(": sent ");
    ASSERT_NE(counts, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + counts, ": sent %d, repeated %d, late %d, skipped %d", &sent, &repeated,
                          &late, &skipped),
              4)
        << r.out;
    EXPECT_EQ(sent + skipped, 60) << r.out;
    const std::string frames = received.get();
    // The receiver may join a frame or two late, on the first key frame it sees.
    EXPECT_GE(frames.size() / kFrameBytes, 55u);
    EXPECT_LE(frames.size() / kFrameBytes, 60u);
  }
}

TEST_F(Play, RateExactStreamsSayTheirRateOver1001) {
  const std::string show = MakeShow();
  const std::string cli = std::string(PV_BINARY_DIR) + "/Chart/Batch/plotvane-cli";
  for (const bool exact : {false, true}) {
    const std::string probe = Capture("'" + cli + "' play '" + show + "' --to - --size 160x120 --for 00:00:00:10" +
                                      (exact ? " --rate-exact" : "") +
                                      " 2>/dev/null | ffprobe -v error -show_entries stream=r_frame_rate,avg_frame_rate "
                                      "-of csv=p=0 -");
    EXPECT_EQ(probe, exact ? "30000/1001,30000/1001\n" : "2997/100,2997/100\n");
  }
}

TEST_F(Play, TheKeyStreamGoesFrameForFrameWithTheFill) {
  const std::string show = MakeShow();
  const int fill = FreePort(SOCK_DGRAM);
  const int key = FreePort(SOCK_DGRAM);
  auto fills = Receive("udp://127.0.0.1:" + std::to_string(fill) + "?timeout=12000000");
  auto keys = Receive("udp://127.0.0.1:" + std::to_string(key) + "?timeout=12000000");
  WaitUntilBound(fill);
  WaitUntilBound(key);
  const BatchResult r = Start({show, "--to", "udp://127.0.0.1:" + std::to_string(fill), "--key-to",
                               "udp://127.0.0.1:" + std::to_string(key), "--size", "320x240", "--for", "00:00:01:15"})
                            .get();
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string f = fills.get();
  const std::string k = keys.get();
  EXPECT_EQ(f.size(), k.size()) << "as many key frames as fill frames";
  ASSERT_GE(k.size(), kFrameBytes);
  // The key is white where the chart is and black around it.
  const std::string last = k.substr(k.size() - kFrameBytes);
  EXPECT_NE(last.find('\xff'), std::string::npos);
  EXPECT_LT(static_cast<unsigned char>(last[0]), 16);
}

TEST_F(Play, ControlCommandsAnswerAndApplyChangesWhatIsOnAir) {
  const std::string show = MakeShow();
  // A show cut short: LOAD leaves the one on air as it is and says so.
  const std::string cut = File("cut.pvn");
  {
    std::ifstream whole(show, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  const int udp = FreePort(SOCK_DGRAM);
  const int port = FreePort(SOCK_STREAM);
  auto received = Receive("udp://127.0.0.1:" + std::to_string(udp) + "?timeout=12000000");
  WaitUntilBound(udp);
  auto played = Start({show, "--to", "udp://127.0.0.1:" + std::to_string(udp), "--size", "320x240", "--morph", "0",
                       "--control", "127.0.0.1:" + std::to_string(port), "--for", "00:00:04:00"});
  {
    ControlClient client(port);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(client.Ask("STATUS").rfind("OK on air 00:00:00:00, sent ", 0), 0u);
    // Bad lines change nothing and say why.
    const struct {
      const char* line;
      const char* says;
    } bad[] = {
        {"DANCE", "ERR unknown command"},
        {"GOTO 9:99:99:99", "ERR "},
        {"GOTO soon", "ERR 'soon' is not a timecode"},
        {"APPLY {\"visibility\": 101}", "ERR visibility: must be from 0 to 100"},
        {"APPLY {\"colour\": 5}", "ERR colour: no such key"},
        {"APPLY [1", "ERR not JSON"},
        {"LOAD /no/such.pvn", "ERR /no/such.pvn: cannot be read"},
    };
    const std::string loadCut = "LOAD " + cut;
    EXPECT_EQ(client.Ask(loadCut), "ERR " + cut + ": is a damaged or incomplete Plotvane show, so nothing was loaded");
    for (const auto& b : bad)
      EXPECT_EQ(client.Ask(b.line).rfind(b.says, 0), 0u) << b.line;
    // A second client that goes away in the middle of a line changes nothing either.
    {
      ControlClient other(port);
      other.SendRaw("APPLY {\"dataMax\": 1");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(client.Ask("APPLY {\"dataMax\": 1000}"), "OK applied");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const std::string status = client.Ask("STATUS");
    EXPECT_NE(status.find(", repeated "), std::string::npos) << status;
    EXPECT_EQ(client.Ask("STOP").rfind("OK stopped at", 0), 0u);
    EXPECT_EQ(client.Ask("QUIT"), "OK quitting");
  }
  const BatchResult r = played.get();
  EXPECT_EQ(r.status, 0) << r.err;
  // The bars shrink to a tenth once the range grows tenfold; before that the picture stands.
  EXPECT_TRUE(StillThenChanged(received.get(), 40, 5, 15));
}

TEST_F(Play, AControlConnectionBeyondTheLoopbackIsRefusedUnlessAllowed) {
  const std::string show = MakeShow();
  const BatchResult r =
      Run({"play", show, "--to", "udp://127.0.0.1:9", "--control", "0.0.0.0:" + std::to_string(FreePort(SOCK_STREAM))});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("0.0.0.0 is not a loopback address"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--control-allow 0.0.0.0"), std::string::npos) << r.err;
}

TEST_F(Play, AChangedDataFileGoesOnAir) {
  const std::string show = MakeShow();
  const std::string data = File("data.txt");
  // Every set's every bar, so the whole chart moves.
  const auto table = [](const char* value) {
    std::string text = "\tA\tB\tC\tD\n";
    for (const char* label : {"x", "y", "z", "w", "v"})
      text += std::string(label) + "\t" + value + "\t" + value + "\t" + value + "\t" + value + "\n";
    return text;
  };
  std::ofstream(data) << table("90");
  const int udp = FreePort(SOCK_DGRAM);
  auto received = Receive("udp://127.0.0.1:" + std::to_string(udp) + "?timeout=12000000");
  WaitUntilBound(udp);
  const int port = FreePort(SOCK_STREAM);
  auto played = Start({show, "--to", "udp://127.0.0.1:" + std::to_string(udp), "--size", "320x240", "--morph", "5",
                       "--watch", data, "--control", std::to_string(port), "--for", "00:00:03:00"});
  {
    // Once the play-out is well on air (a loaded machine may take a while to start it).
    ControlClient client(port);
    const auto sent = [&client] {
      const std::string status = client.Ask("STATUS");
      const size_t at = status.find(", sent ");
      return at == std::string::npos ? 0 : std::atoi(status.c_str() + at + 7);
    };
    for (int i = 0; i < 200 && sent() < 30; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  {
    // Written beside it and renamed into place, as a script writes it.
    std::ofstream(data + ".new") << table("5");
    std::filesystem::rename(data + ".new", data);
  }
  const BatchResult r = played.get();
  EXPECT_EQ(r.status, 0) << r.err;
  // The file's first values from the first frame on, the new ones at the end.
  EXPECT_TRUE(StillThenChanged(received.get(), 60, 5, 15));
}

TEST_F(Play, BadRequestsSayWhy) {
  const std::string show = MakeShow();
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"play", show}, "needs a show and where to send it"},
      {{"play", show, "--to", "http://x"}, "'http://x' is not udp://"},
      {{"play", show, "--to", "udp://127.0.0.1:9", "--alpha"}, "MPEG-TS carries no alpha"},
      {{"play", show, "--to", "udp://127.0.0.1:9", "--codec", "png"},
       "cannot be streamed there; the compressors are avc1"},
      {{"play", show, "--to", "-", "--alpha", "--codec", "avc1"}, "drops the alpha"},
      {{"play", show, "--to", "udp://127.0.0.1:9", "--loop", "--hold-last"}, "never reaches its last frame"},
  };
  for (const auto& c : cases) {
    const BatchResult r = Run(c.args);
    EXPECT_EQ(r.status, 1) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}
