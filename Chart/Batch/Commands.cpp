#include "Commands.h"

#include "BatchSupport.h"
#include "Manual.h"
#include "Version.h"

#include "../../Common/CrossPlatform/Messages.h"
#include "../../Common/CrossPlatform/Prefs.h"

#include <cstring>
#include <new>
#include <ostream>

const BatchCommand kBatchCommands[] = {
    {"new", "OUT.pvn [--force]", "write a default show", RunNew,
     "Writes a show with one keyframe, two sample data sets and every chart setting at its default. "
     "An existing file is kept unless --force is given."},
    {"info", "SHOW.pvn [--assets DIR]...", "print the show as JSON", RunInfo,
     "Prints showId; keyFrames (each with frame, x, y, widthScale, heightScale, spin, tilt, ease and "
     "dataSet); every chart setting by its name (style, visibility, lighting, titleFont, ..., title, "
     "spacing), with fonts as {size, style, face, colour}, colours as packed numbers (red in the low "
     "byte, then green, then blue) and texture and background files as their paths; then setNames, "
     "labels and values (4 sets of 32); then references: each texture and background file the show "
     "refers to, with its setting, the path the show stores, whether it is found and where (at).\n\n"
     "A picture or movie missing at its stored path is looked for by its file name beside the show, "
     "then in each folder --assets names, in order (a name differing only in case counts, as a show "
     "made on Windows may spell it). apply reads past references."},
    {"eval", "SHOW.pvn (--frame N | --frames A:B) [--rate 2997|2500|2397]",
     "print the evaluated chart state of frames as JSON", RunEval,
     "For --frame N one JSON object, for --frames A:B a JSON array with one object per frame on its own "
     "line. Each object holds frame (after clamping to the timeline), x, y, widthScale, heightScale, "
     "spin, tilt, ease, dataSet, chartWidth, chartHeight, showSet and, when Animate Data is on, "
     "currentValues (32 values).\n\n"
     "The timeline is ten minutes long at the frame rate: --rate (hundredths of a frame a second), "
     "else FrameRate from the settings file, else 2997 (29.97 frames a second)."},
    {"import", "SHOW.pvn DATA.txt|DATA.csv [--at COL,ROW] [--csv] [--csv-separator C] [--replace] [--fit-range] [-o OUT.pvn]",
     "lay tab-delimited or CSV data over the data grid (--replace: empty the rest first) and save", RunImport,
     "Reads the text as Load Data from File does: the first line names the data sets, the first column "
     "names the labels, the other cells are the values (read like C's atof: 12.5 is 12.5, 1,5 is 1). "
     "--at COL,ROW puts the text's first cell on that cell of the grid (columns 0 to 4, rows 0 to 32; "
     "row 0 holds the set names, column 0 the labels). The show is saved in place, or to -o OUT.pvn.\n\n"
     "Files saved by spreadsheets as UTF-8 or as Unicode text (UTF-16) are converted to the "
     "Windows-1252 text a show stores (characters it lacks become ?). At most 32767 bytes, 33 rows "
     "and 5 columns are taken. The data lies over what the grid held, so cells it does not reach keep "
     "their contents; with --replace every set name, label and value is emptied first (names and labels "
     "empty, values 0; the title stays), so a week with fewer rows leaves none of last week's behind.\n\n"
     "A data file whose name ends in .csv (in any case), or any file with --csv, is read as CSV: fields "
     "separated by commas, or by the character --csv-separator gives (which implies --csv); a field in "
     "double quotes may hold separators, line ends and doubled quotes; lines end in CR LF, LF or CR. "
     "The cells land on the grid as the same cells of a tab-delimited file would; an empty field clears "
     "its cell. A quote left open, or text after a closing quote, is refused with its line number, and "
     "nothing is written.\n\n"
     "--fit-range then sets Data Min and Max to the range that shows every value, as the Sets page's "
     "Fit Range to Data does: both ends multiples of a step of 1, 2, 2.5 or 5 times a power of ten "
     "(at most ten steps), with zero kept in view for bars, areas and pies and for stacked sets (which "
     "are fitted to their stacks). Data with no numbers, or numbers too far apart for the value axis, "
     "are refused, and nothing is written."},
    {"apply", "SHOW.pvn CHANGES.json|- [--fit-range] [-o OUT.pvn]",
     "set the settings, keyframes and data given as JSON (the keys info prints) and save", RunApply,
     "Reads a JSON object from the file, or from standard input for -, and sets the keys it gives, in "
     "the names and forms info prints; keys not given keep their values. keyFrames replaces the whole "
     "list (1 to 64 keyframes, the first at frame 0, frames in order and within the timeline); what a "
     "keyframe leaves out takes the value of a new show's first keyframe. A font may give only some of "
     "size, style, face and colour. setNames, labels, setColour, setTexture and values are whole "
     "arrays. Texts are UTF-8 and must fit the show's Windows-1252 code page and 63 bytes.\n\n"
     "The show is saved in place or to -o OUT.pvn, evaluated at frame 0 as import saves it. An unknown "
     "key, a value of the wrong type or one outside what the show can hold is refused with one line "
     "naming it, and nothing is written. So info of one show piped into apply on a new show gives the "
     "same show file, apart from the show id.\n\n"
     "--fit-range fits Data Min and Max to the data after the changes, as import --fit-range does "
     "(over any dataMin and dataMax the changes give)."},
    {"frame", "SHOW.pvn --frame N [--size WxH] [--rate 2997|2500|2397] [--alpha] [--aspect 4:3|16:9] [--assets DIR]... [--allow-missing] -o OUT.png|.bmp|.tga|.tif",
     "render one frame as a movie frame and write it as a picture", RunFrame,
     "Renders the frame with the show's anti-aliasing and its background picture when See Video? is "
     "on, and writes it as a PNG, BMP, Targa or TIFF picture, chosen by the name's ending. --alpha keeps "
     "the chart's coverage as the picture's alpha (PNG, Targa and TIFF); --aspect draws it for a 4:3 or "
     "16:9 picture (else AspectMode from the settings). The size is 720 by "
     "486, or 720 by 576 at the PAL rate 2500, unless --size gives one from 1x1 to 4096x4096; the frame "
     "number is clamped to the timeline as for eval.\n\n"
     "A background picture or movie (when See Video? is on) or a texture the show names that cannot be "
     "read stops the command with the file's name and the reason, and no picture is written; "
     "--allow-missing draws without it instead. Pictures the show misses at their stored paths are first "
     "looked for beside the show and in the --assets folders, as info says; with --allow-missing one "
     "found nowhere is named on stderr.\n\n"
     "It draws with OpenGL through Mesa and needs no display or GPU; when OpenGL cannot start it says "
     "so and names the Debian packages to install (libegl-mesa0 libgl1-mesa-dri)."},
    {"render",
     "SHOW.pvn OUT.avi|.mov|.mp4|.mkv|.dps|.rtv|.png|.tga|.tif|- [SHOW.pvn OUT ...] [--list FILE] [--size WxH] [--start TC] [--end TC] [--hold TC] [--fps F] "
     "[--quality Q] [--reverse] [--codec FOURCC] [--rate R] [--rate-exact] [--alpha] [--key KEY_OUT] [--fields|--progressive] "
     "[--field-order upper|lower] [--aspect 4:3|16:9] [--jobs N] [--frames A-B | --segments N --segment K] "
     "[--nut] [--assets DIR]... [--allow-missing] [--quiet] [--force]",
     "render the movie the Make Movie command would (codes: plotvane-cli codecs)", RunRender,
     "The movie holds the frames from --start (default 00:00:00) up to, not including, --end (default: "
     "the last keyframe), each hold (--hold, default none) of the first and last frame, and with "
     "--reverse the same pass backwards. Timecodes are MM:SS:FF at the frame rate; +N and -N move from "
     "the default; none may lie past the end of the ten-minute timeline.\n\n"
     "The kind of file follows the name (.mov, .dps, .rtv anywhere in the path; else a name ending in "
     ".png, .tga, .tif or .tiff is a picture sequence, NAME_00000.png on, or numbered as a %0Nd in the "
     "name says; else AVI). Defaults: "
     "720 by 486 (576 at rate 2500), 29.97 frames a second (25 at 2500, 23.976 at 2397), quality 100, full uncompressed "
     "frames in AVI files and Animation in QuickTime movies; --codec picks another compressor by its "
     "code. A name ending in .mp4 writes MP4 (H.264 only), one ending in .mkv Matroska (FFV1 by default, "
     "PNG, Photo - JPEG, ProRes and H.264; alpha with FFV1, PNG and ProRes 4444); a name with no ending "
     "the program knows is refused with the list. Rates are written in hundredths (29.97 as 2997/100); "
     "--rate-exact writes 23.976, 29.97 and 59.94 as 24000/1001, 30000/1001 and 60000/1001, as editors' "
     "NTSC projects run, in the container and in the H.264 stream (other rates stay as they are; DPS and "
     "VideoToaster files and pictures carry none). - writes Matroska to standard output, or NUT with --nut "
     "(the same compressors and alpha; progress on "
     "standard error only when it is a terminal, the closing note on standard error); --quiet prints "
     "neither progress nor notes. An existing movie is kept unless --force is given. A background picture or movie (when See "
     "Video? is on) or a texture the show names that cannot be read stops the render with the file's "
     "name and the reason before anything is written; --allow-missing renders without it. DPS and VideoToaster files need their "
     "companion libraries (MsMjpgEnc.so with DPSMaker5.so, and KelvoRTV.so) next to the program, in "
     "lib/plotvane beside its bin folder or on the system's library path.\n\n"
     "--alpha renders the chart's coverage as alpha with straight colour, into QuickTime as ProRes 4444 "
     "(ap4h), Animation or PNG, into AVI as 32-bit frames or FFV1, and into PNG, Targa and TIFF "
     "pictures; --key KEY_OUT also writes the alpha as an opaque grey movie of the same kind, frame for "
     "frame (it implies --alpha). --fields renders each frame as two fields half a frame apart, lower "
     "field first at 480 and 486 lines and upper first otherwise; --field-order sets it (and implies "
     "--fields). --aspect draws for a 4:3 or 16:9 picture (else AspectMode from the settings), and the "
     "movie says the shape.\n\n"
     "--jobs N renders the frames on N renderers at once (default: the number of processors, at most "
     "8; frames larger than HD take fewer, within 360 MB of frame memory: two at 3840x2160, one at "
     "4096x4096) while the movie is written beside them, in frame order; the movie is the same byte for byte "
     "whatever N, and --jobs 1 makes one frame after the other. For an anti-aliased show each renderer "
     "is a process of its own (plotvane-cli started again, ended with it), whose software rasteriser "
     "gets its share of the processors through LP_NUM_THREADS unless that is set already; otherwise "
     "the renderers are threads. A show whose background movie is shown "
     "is rendered one frame after the other, since that movie is read in frame order.\n\n"
     "On a terminal a progress bar with the time to go is drawn on stderr. A frame that cannot be "
     "rendered or written stops the render, names the frame and removes the unfinished movie. Ctrl+C "
     "(or kill) during the frames ends them as Esc does in the program: the movie is closed with the "
     "frames made so far and plays, and the tool says at which frame it stopped.\n\n"
     "--frames A-B renders only the movie's frames A to B (from 0, in the movie's own order: the head "
     "hold, the frames, the tail hold and, with --reverse, the reversed pass), and --segments N "
     "--segment K the K-th (from 1) of N parts as equal as whole frames allow: a segment, which says in "
     "its comment which frames of which movie it holds, for plotvane-cli join. A picture sequence's "
     "segment numbers its pictures by their places in the movie.\n\n"
     "Several shows render in one run, one after the other with the same options: as pairs "
     "(render A.pvn A.mov B.pvn B.mov ...) and from --list FILE, a show and its movie a line separated "
     "by a tab (or a space where neither name has one; empty lines and lines beginning with # are "
     "skipped). The renderers are started once for the run, so each later show begins at once; every "
     "movie is the one a run of its own would make. A show that cannot be rendered is named and the "
     "run goes on with the next; the exit status is then the first failure's. Ctrl+C ends the run. "
     "--key names one key movie and so takes one show."},
    {"collect", "SHOW.pvn DIR [--assets DIR]... [--allow-missing] [--force]",
     "copy the show and every picture and movie it refers to into one folder", RunCollect,
     "Copies each texture and background file the show refers to into DIR (made when missing) and "
     "writes the show there under its own name, referring to the copies, so the folder can be copied "
     "to another machine or folder as a whole: a show looks for a missing file by its name beside "
     "itself. Files are found as info says (the stored path, beside the show, the --assets folders). "
     "A file used twice is copied once; two files of one name get wall.bmp and wall-2.bmp; a file of "
     "that name already in DIR with the same bytes is used as it is. A file found nowhere stops the "
     "command with its name and nothing is written, unless --allow-missing, which keeps its path as "
     "the show stores it. An existing show in DIR is replaced only with --force."},
    {"join", "OUT SEGMENT... [--force]", "join a movie rendered in segments into one, without re-encoding", RunJoin,
     "Joins the segments render --segments or --frames made (in any order) into OUT, a movie of the same "
     "kind, copying each frame as it was compressed. Each segment says in its comment which frames of "
     "the movie it holds and how it was written; the segments must agree on size, alpha, rate, "
     "compressor, quality, key frames, fields and shape, and together hold every frame of the movie "
     "once. Intra-frame compressors join as they are; an H.264 segment starts with a key frame and its "
     "groups of pictures are closed, as render makes them. AVI and QuickTime movies are written by the "
     "same writers as render, so the joined movie is what one render of the whole writes (with H.264 up "
     "to the encoder's choices, which see only its segment). Picture sequences are joined as they are: "
     "a segment's pictures are numbered by their places in the movie and are moved to OUT's names. DPS "
     "and VideoToaster files cannot be joined. An existing movie is replaced only with --force, and only "
     "by a finished one: the movie is written under a temporary name beside OUT and takes OUT's name "
     "when whole, so a failed or killed join leaves what was at OUT as it was."},
    {"play",
     "SHOW.pvn --to URL [--key-to URL] [--codec FOURCC] [--alpha] [--nut] [--size WxH] [--aspect 4:3|16:9] "
     "[--fields] [--field-order upper|lower] [--rate R] [--rate-exact] [--quality Q] [--start TC] [--end TC] [--hold TC] "
     "[--reverse] [--loop | --hold-last] [--watch FILE] [--morph N] [--control [HOST:]PORT] "
     "[--control-allow ADDR,...] [--for TC]",
     "play the show out live, in real time, as a stream", RunPlay,
     "Plays the show's frames in real time at its frame rate, timed from a monotonic clock from the first "
     "frame on, as a live stream: to udp://, srt://, rist:// or rtp:// addresses as MPEG-TS with H.264 "
     "coded for low delay, and to tcp:// addresses or - (standard output) as streamable Matroska (--nut: "
     "NUT), which may carry any of the movie compressors and, with --alpha, the alpha of FFV1 or PNG "
     "(--codec FFV1 is the default with --alpha). --key-to URL sends the key (the alpha as opaque grey, "
     "as render's --key writes it) as a second stream, frame for frame with the fill. --size, --aspect, "
     "--fields, --field-order, --rate, --rate-exact and --quality are as for render; the programme is --start to --end "
     "with holds and --reverse as a movie's frames are, then it ends, starts again (--loop) or stays on "
     "the last frame (--hold-last). --for TC ends the play-out after that long.\n\n"
     "The clock never drifts: tick k of the frame rate is due k periods after the first, and a frame "
     "sent on it carries time stamp k. When a picture is not ready in time the one before goes again on "
     "its tick: frames are repeated, never late. When not even that can leave in time (compressing is "
     "slower than the rate) the ticks gone by are skipped: no frame is sent for them, and the next one "
     "carries the time stamp of the tick it goes on. The frames sent, repeated and late (sent more than "
     "2 ms after their tick) and the ticks skipped are printed when the play-out ends, and on standard "
     "error whenever the process is sent SIGUSR1. Ctrl+C (or kill) ends it after the frame being sent.\n\n"
     "--watch FILE reads the data file (tab text, CSV by its .csv ending, or a changes file as apply "
     "takes by its .json ending) again each time it is written and closed, or renamed into place; a "
     "file caught half-written is read again, never shown. The values on air move to the new ones over "
     "--morph N frames (default half a second), eased in and out; names, labels and every other setting "
     "change at once.\n\n"
     "--control [HOST:]PORT takes commands on a TCP connection, one a line, each answered with one line "
     "(OK ... or ERR reason): PLAY [TIMECODE], STOP, GOTO TIMECODE, APPLY {json} (the keys and checks of "
     "apply, values moved as with --watch), LOAD SHOW [CUT] (the next show, its values moved from those "
     "on air unless CUT), STATUS (the frame on air, frames sent, repeated and late, ticks skipped, the show), QUIT. A bad "
     "line gets ERR and changes nothing; several clients may connect. It listens on 127.0.0.1 unless "
     "--control-allow names the address (and the clients) it may also serve, 0.0.0.0 for any."},
    {"codecs", "", "list the compressors each kind of movie file offers", RunCodecs,
     "Lists the compressors of each kind of movie file with their codes, and whether the companion "
     "libraries are installed and where they are looked for."},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace {

// Messages the show would put in a box (a background that does not load) go to stderr.
class BatchMessages : public MessageHandler {
public:
  explicit BatchMessages(std::ostream& err) : err_(err) {}
  void Show(const char* text) override { err_ << "plotvane-cli: " << text << "\n"; }
  int AskYesNoCancel(const char*, const char*) override { return -1; }
  bool AskYesNo(const char*, const char*) override { return false; }

private:
  std::ostream& err_;
};

} // namespace

int RunBatch(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  if (argc < 2) {
    PrintBatchHelp(err);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if ((name == "--help" || name == "-h" || name == "help") && argc < 3) {
    PrintBatchHelp(out);
    return kExitOk;
  }
  // plotvane-cli help render: that command's help.
  if (name == "help") {
    for (const BatchCommand* c = kBatchCommands; c->name; ++c) {
      if (c->name == std::string(argv[2])) {
        PrintCommandHelp(*c, out);
        return kExitOk;
      }
    }
    UsageError(err, argv[2], "unknown command (try plotvane-cli --help)");
    return kExitUsage;
  }
  if (name == "--version") {
    out << "plotvane-cli (Kelvoworks Plotvane) " PV_VERSION "\n";
    return kExitOk;
  }
  const BatchCommand* command = nullptr;
  for (const BatchCommand* c = kBatchCommands; c->name; ++c)
    if (name == c->name)
      command = c;
  if (!command) {
    UsageError(err, name, "unknown command (try plotvane-cli --help)");
    return kExitUsage;
  }
  BatchArgs args(argv + 2, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      PrintCommandHelp(*command, out);
      return kExitOk;
    }
  }

  LoadPrefs();
  BatchMessages messages(err);
  MessageHandler* previous = SetMessageHandler(&messages);
  int status;
  try {
    status = command->run(args, out, err);
  } catch (const std::bad_alloc&) {
    status = InputError(err, command->name, "not enough memory to go on");
  } catch (const std::exception& e) {
    status = InputError(err, command->name, std::string("internal error: ") + e.what());
  }
  SetMessageHandler(previous);
  out.flush();
  return status;
}
