#include "AviWriter.h"

#include <cerrno>

#include "../CrossPlatform/FileSpec.h"
#include "AviFormat.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>
#include <cstring>

uint32_t FourCCFromText(const char* text) {
  uint32_t code = 0;
  for (int i = 0; i < 4 && text && text[i]; ++i)
    code |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
  return code;
}

namespace {

constexpr uint32_t kSuperIndexBytes = sizeof(AviIndexHeader) + sizeof(AviSuperIndexEntry) * kAviSuperIndexSlots;
// LIST size "odml" "dmlh" size and the record: what the JUNK placeholder must cover.
constexpr uint32_t kOdmlListBytes = 12 + 8 + kAviDmlhBytes;

} // namespace

bool CAviWriter::Put(const void* data, long size) {
  if (!failed_ && size > 0 && !file_.Put(data, static_cast<size_t>(size)))
    failed_ = true;
  return !failed_;
}

bool CAviWriter::PutAt(int64_t offset, const void* data, long size) {
  if (!failed_ && size > 0 && !file_.PutAt(offset, data, static_cast<size_t>(size)))
    failed_ = true;
  return !failed_;
}

void CAviWriter::Abandon() {
  encoder_.Close();
  if (file_.IsOpen())
    file_.Close();
  chunks_.clear();
  segments_.clear();
}

MovieFault CAviWriter::Open(const char* path, const CDib& image, const MovieWriterOptions& options) {
  Abandon();
  path_ = path ? path : "";
  const CodecEntry* codec = MovieCodecFor(kMovieAvi, options.compressor.code);
  const int quality = options.compressor.quality >= 0 ? options.compressor.quality : options.quality;
  const int keyFrameInterval = options.compressor.keyFrameInterval;
  const MoviePicture& picture = options.picture;
  failed_ = false;
  framesAdded_ = 0;
  totalChunks_ = 0;
  largestChunk_ = 0;
  firstSegmentFrames_ = 0;
  if (!image.Pixels() || (image.BitsPerPixel() != 24 && image.BitsPerPixel() != 32))
    return MovieFault::BadImage;
  if (!options.rate.Valid())
    return MovieFault::BadFrameRate;
  if (!codec)
    return MovieFault::UnknownCodec;
  if (image.BitsPerPixel() == 32 && !CodecCarriesAlpha(*codec))
    return MovieFault::CodecHasNoAlpha;
  picture_ = picture;
  compressed_ = codec->encoder != nullptr;
  // The compressor is opened before the file, so a refusal leaves no file behind.
  if (compressed_) {
    encoder_.SetPacketsOnly(options.compressedFrames);
    const MovieFault opened = encoder_.Open(*codec, image.Width(), image.Height(), image.BitsPerPixel(),
                                            options.rate, quality, false, keyFrameInterval, picture);
    if (opened != MovieFault::None)
      return opened;
  }
  chunkId_ = compressed_ ? FourCC("00dc") : FourCC("00db");

  FileSpec spec;
  createError_ = 0;
  if (!path || !spec.SetPath(path) || !file_.Create(spec.name)) {
    createError_ = path && spec.name[0] ? errno : 0;
    Abandon();
    return MovieFault::CannotCreateFile;
  }
  streamHeader_ = AviStreamHeader{};
  // 2997 over 100, or exactly 30000 over 1001.
  streamHeader_.rate = static_cast<uint32_t>(options.rate.TimeScale());
  streamHeader_.scale = static_cast<uint32_t>(options.rate.FrameTicks());
  mainHeader_ = AviMainHeader{};
  segment_ = options.segment;
  segmentTag_ = segment_.Whole() ? std::string() : SegmentTag(options, image);
  const MovieFault written = WriteHeaders(image, options.rate, compressed_ ? codec : nullptr);
  if (written != MovieFault::None) {
    Abandon();
    RemovePartialMovie(spec.name);
    return written;
  }
  return MovieFault::None;
}

void CAviWriter::WriteVideoProperties(const CDib& image, MovieRate rate) {
  // The OpenDML video properties: the frame's display shape and, interlaced, its two fields in
  // the order they are shown.
  const uint32_t w = static_cast<uint32_t>(image.Width());
  const uint32_t h = static_cast<uint32_t>(image.Height());
  const bool interlaced = picture_.fields != FieldOrder::kProgressive;
  const uint32_t fields = interlaced ? 2 : 1;
  AviVideoProperties properties;
  const int whole = rate.WholeFrames();
  properties.videoStandard = whole == 25 ? kAviStandardPal : (whole == 30 ? kAviStandardNtsc : 0);
  properties.verticalRefreshRate = static_cast<uint32_t>(whole) * fields;
  properties.hTotal = w;
  properties.vTotal = h;
  uint32_t ax = static_cast<uint32_t>(picture_.aspectX);
  uint32_t ay = static_cast<uint32_t>(picture_.aspectY);
  if (ax == 0 || ay == 0) {
    ax = w;
    ay = h;
  }
  properties.frameAspectRatio = (ax << 16) | (ay & 0xffff);
  properties.frameWidth = w;
  properties.frameHeight = h;
  properties.fieldsPerFrame = fields;
  AviFieldDescription field[2];
  for (uint32_t i = 0; i < fields; ++i) {
    field[i].compressedHeight = h / fields;
    field[i].compressedWidth = w;
    field[i].validHeight = h / fields;
    field[i].validWidth = w;
    // The line of the frame each field starts on, counted from the top: the first field in
    // time first.
    const bool lowerFirst = picture_.fields == FieldOrder::kLowerFirst;
    field[i].videoYValidStartLine = interlaced ? ((i == 0) == lowerFirst ? 1u : 0u) : 0u;
  }
  const uint32_t size = static_cast<uint32_t>(sizeof properties + sizeof(AviFieldDescription) * fields);
  PutCode(FourCC("vprp"));
  Put(&size, 4);
  Put(&properties, sizeof properties);
  Put(field, static_cast<long>(sizeof(AviFieldDescription) * fields));
}

MovieFault CAviWriter::WriteHeaders(const CDib& image, MovieRate rate, const CodecEntry* codec) {
  const uint32_t zero = 0;
  riffOffset_ = 0;
  PutCode(FourCC("RIFF"));
  Put(&zero, 4);
  PutCode(FourCC("AVI "));

  const int64_t hdrl = Position();
  PutCode(FourCC("LIST"));
  Put(&zero, 4);
  PutCode(FourCC("hdrl"));

  mainHeader_.microSecPerFrame = static_cast<uint32_t>(std::lround(1e6 * streamHeader_.scale / streamHeader_.rate));
  mainHeader_.width = static_cast<uint32_t>(image.Width());
  mainHeader_.height = static_cast<uint32_t>(image.Height());
  const uint32_t mainSize = sizeof(AviMainHeader);
  PutCode(FourCC("avih"));
  Put(&mainSize, 4);
  mainHeaderOffset_ = Position();
  Put(&mainHeader_, sizeof mainHeader_);

  const int64_t strl = Position();
  PutCode(FourCC("LIST"));
  Put(&zero, 4);
  PutCode(FourCC("strl"));

  streamHeader_.handler = codec ? FourCCFromText(codec->code) : 0;
  streamHeader_.frame[2] = static_cast<int16_t>(image.Width());
  streamHeader_.frame[3] = static_cast<int16_t>(image.Height());
  const uint32_t streamSize = sizeof(AviStreamHeader);
  PutCode(FourCC("strh"));
  Put(&streamSize, 4);
  streamHeaderOffset_ = Position();
  Put(&streamHeader_, sizeof streamHeader_);

  // The frame format is the image's own 40-byte header; a compressor names itself in it and
  // appends what its decoder needs.
  BitmapInfoHeader format = *image.Header();
  const uint8_t* extra = nullptr;
  uint32_t extraSize = 0;
  if (codec) {
    const AVCodecContext* context = encoder_.Context();
    extra = context->extradata;
    extraSize = context->extradata ? static_cast<uint32_t>(context->extradata_size) : 0;
    format.size = 40 + extraSize;
    format.bitCount = static_cast<uint16_t>(image.BitsPerPixel() == 32 ? 32 : 24);
    format.compression = FourCCFromText(codec->code);
    format.sizeImage = static_cast<uint32_t>(image.Width()) * static_cast<uint32_t>(image.Height()) * (format.bitCount / 8);
  }
  const uint32_t formatSize = 40 + extraSize;
  PutCode(FourCC("strf"));
  Put(&formatSize, 4);
  Put(&format, 40);
  Put(extra, static_cast<long>(extraSize));
  if (formatSize & 1)
    Put(&zero, 1);

  WriteVideoProperties(image, rate);

  // Room for the super index; it stays JUNK while the file is one segment.
  superIndexOffset_ = Position();
  PutCode(FourCC("JUNK"));
  Put(&kSuperIndexBytes, 4);
  const std::vector<uint8_t> blank(kSuperIndexBytes > kOdmlListBytes ? kSuperIndexBytes : kOdmlListBytes, 0);
  Put(blank.data(), kSuperIndexBytes);
  const uint32_t strlSize = static_cast<uint32_t>(Position() - strl - 8);
  PutAt(strl + 4, &strlSize, 4);

  dmlhOffset_ = Position();
  const uint32_t junkSize = kOdmlListBytes - 8;
  PutCode(FourCC("JUNK"));
  Put(&junkSize, 4);
  Put(blank.data(), junkSize);
  const uint32_t hdrlSize = static_cast<uint32_t>(Position() - hdrl - 8);
  PutAt(hdrl + 4, &hdrlSize, 4);
  if (!segment_.Whole()) {
    // A segment says which frames it holds, as an INFO comment readers show and join checks.
    std::string tag = segmentTag_;
    tag.push_back(0);
    if (tag.size() % 2)
      tag.push_back(0);
    const uint32_t tagSize = static_cast<uint32_t>(tag.size());
    const uint32_t listSize = 4 + 8 + tagSize;
    PutCode(FourCC("LIST"));
    Put(&listSize, 4);
    PutCode(FourCC("INFO"));
    PutCode(FourCC("ICMT"));
    Put(&tagSize, 4);
    Put(tag.data(), static_cast<long>(tag.size()));
  }

  moviOffset_ = Position();
  PutCode(FourCC("LIST"));
  Put(&zero, 4);
  PutCode(FourCC("movi"));
  return failed_ ? WriteFaultFor(file_.Error()) : MovieFault::None;
}

MovieFault CAviWriter::StartSegment() {
  if (segments_.size() >= static_cast<size_t>(kAviSuperIndexSlots))
    return MovieFault::FileTooLarge;
  const uint32_t zero = 0;
  riffOffset_ = Position();
  PutCode(FourCC("RIFF"));
  Put(&zero, 4);
  PutCode(FourCC("AVIX"));
  moviOffset_ = Position();
  PutCode(FourCC("LIST"));
  Put(&zero, 4);
  PutCode(FourCC("movi"));
  return failed_ ? WriteFaultFor(file_.Error()) : MovieFault::None;
}

MovieFault CAviWriter::FinishSegment(bool last) {
  const bool first = riffOffset_ == 0;
  const uint32_t count = static_cast<uint32_t>(chunks_.size());
  // A segment gets its own chunk index once the file has more than one.
  if (!last || !segments_.empty()) {
    const int64_t at = Position();
    const uint32_t size = sizeof(AviIndexHeader) + sizeof(AviChunkIndexEntry) * count;
    AviIndexHeader header;
    header.longsPerEntry = 2;
    header.indexType = kAviIndexOfChunks;
    header.entriesInUse = count;
    header.chunkId = chunkId_;
    const uint64_t base = static_cast<uint64_t>(riffOffset_);
    header.reserved[0] = static_cast<uint32_t>(base);
    header.reserved[1] = static_cast<uint32_t>(base >> 32);
    PutCode(FourCC("ix00"));
    Put(&size, 4);
    Put(&header, sizeof header);
    std::vector<AviChunkIndexEntry> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
      entries[i].offset = static_cast<uint32_t>(chunks_[i].dataOffset - riffOffset_);
      entries[i].size = chunks_[i].size | (chunks_[i].key ? 0 : kAviNotKeyFrame);
    }
    Put(entries.data(), static_cast<long>(sizeof(AviChunkIndexEntry) * count));
    segments_.push_back(SegmentEntry{at, size + 8, count});
  }
  const uint32_t moviSize = static_cast<uint32_t>(Position() - moviOffset_ - 8);
  PutAt(moviOffset_ + 4, &moviSize, 4);

  if (first) {
    firstSegmentFrames_ = count;
    const uint32_t size = sizeof(AviOldIndexEntry) * count;
    PutCode(FourCC("idx1"));
    Put(&size, 4);
    std::vector<AviOldIndexEntry> entries(count);
    const int64_t base = moviOffset_ + 8;
    for (uint32_t i = 0; i < count; ++i) {
      entries[i].chunkId = chunkId_;
      entries[i].flags = chunks_[i].key ? kAviKeyFrame : 0;
      entries[i].offset = static_cast<uint32_t>(chunks_[i].dataOffset - 8 - base);
      entries[i].size = chunks_[i].size;
    }
    Put(entries.data(), static_cast<long>(size));
  }
  const uint32_t riffSize = static_cast<uint32_t>(Position() - riffOffset_ - 8);
  PutAt(riffOffset_ + 4, &riffSize, 4);
  chunks_.clear();
  return failed_ ? WriteFaultFor(file_.Error()) : MovieFault::None;
}

MovieFault CAviWriter::WriteChunk(const void* data, uint32_t size, bool key) {
  const int64_t need = 8 + static_cast<int64_t>(size) + (size & 1);
  const bool first = riffOffset_ == 0;
  const int64_t entries = static_cast<int64_t>(chunks_.size()) + 1;
  const int64_t indexes = 8 + static_cast<int64_t>(sizeof(AviIndexHeader)) + 8 * entries + (first ? 8 + 16 * entries : 0);
  if (!chunks_.empty() && Position() + need + indexes - riffOffset_ > segmentLimit_) {
    MovieFault fault = FinishSegment(false);
    if (fault == MovieFault::None)
      fault = StartSegment();
    if (fault != MovieFault::None) {
      failed_ = true;
      return fault;
    }
  }
  const int64_t at = Position();
  if (failed_ || !file_.PutChunk(chunkId_, data, size)) {
    failed_ = true;
    return WriteFaultFor(file_.Error());
  }
  chunks_.push_back(ChunkEntry{at + 8, size, key});
  ++totalChunks_;
  if (size > largestChunk_)
    largestChunk_ = size;
  return MovieFault::None;
}

MovieFault CAviWriter::AddPacket(const unsigned char* data, int size, bool key) {
  if (!IsOpen())
    return MovieFault::NotOpen;
  if (failed_)
    return WriteFaultFor(file_.Error());
  if (!data || size < 0)
    return MovieFault::BadImage;
  MovieFault fault = WriteChunk(data, static_cast<uint32_t>(size), key);
  if (fault == MovieFault::WriteFailed)
    fault = WriteFaultFor(file_.Error());
  if (fault == MovieFault::None)
    ++framesAdded_;
  return fault;
}

MovieFault CAviWriter::AddFrame(const CDib& image) {
  if (!IsOpen())
    return MovieFault::NotOpen;
  if (failed_)
    return WriteFaultFor(file_.Error());
  if (!image.Pixels() || image.Width() != static_cast<int>(mainHeader_.width) ||
      image.Height() != static_cast<int>(mainHeader_.height))
    return MovieFault::ImageSizeChanged;
  MovieFault fault = MovieFault::None;
  if (compressed_) {
    fault = encoder_.Encode(image, framesAdded_, [this](const AVPacket& packet) {
      return WriteChunk(packet.data, static_cast<uint32_t>(packet.size), (packet.flags & AV_PKT_FLAG_KEY) != 0) ==
             MovieFault::None;
    });
  } else {
    const uint32_t size = static_cast<uint32_t>(image.RowLength()) * static_cast<uint32_t>(image.Height());
    fault = WriteChunk(image.Pixels(), size, true);
  }
  if (fault == MovieFault::WriteFailed)
    fault = WriteFaultFor(file_.Error());
  if (fault == MovieFault::None)
    ++framesAdded_;
  return fault;
}

MovieFault CAviWriter::PatchHeaders() {
  mainHeader_.totalFrames = firstSegmentFrames_;
  mainHeader_.suggestedBufferSize = largestChunk_ + 8;
  mainHeader_.maxBytesPerSec =
    static_cast<uint32_t>(static_cast<uint64_t>(largestChunk_) * streamHeader_.rate / streamHeader_.scale);
  streamHeader_.length = totalChunks_;
  streamHeader_.suggestedBufferSize = largestChunk_;
  PutAt(mainHeaderOffset_, &mainHeader_, sizeof mainHeader_);
  PutAt(streamHeaderOffset_, &streamHeader_, sizeof streamHeader_);
  if (segments_.size() > 1) {
    std::vector<uint8_t> index(8 + kSuperIndexBytes, 0);
    const uint32_t code = FourCC("indx");
    std::memcpy(index.data(), &code, 4);
    std::memcpy(index.data() + 4, &kSuperIndexBytes, 4);
    AviIndexHeader header;
    header.longsPerEntry = 4;
    header.indexType = kAviIndexOfIndexes;
    header.entriesInUse = static_cast<uint32_t>(segments_.size());
    header.chunkId = chunkId_;
    std::memcpy(index.data() + 8, &header, sizeof header);
    for (size_t i = 0; i < segments_.size(); ++i) {
      const AviSuperIndexEntry entry{static_cast<uint64_t>(segments_[i].indexOffset), segments_[i].indexSize,
                                     segments_[i].frames};
      std::memcpy(index.data() + 8 + sizeof header + i * sizeof entry, &entry, sizeof entry);
    }
    PutAt(superIndexOffset_, index.data(), static_cast<long>(index.size()));

    std::vector<uint8_t> odml(kOdmlListBytes, 0);
    const uint32_t words[5] = {FourCC("LIST"), kOdmlListBytes - 8, FourCC("odml"), FourCC("dmlh"), kAviDmlhBytes};
    std::memcpy(odml.data(), words, sizeof words);
    std::memcpy(odml.data() + sizeof words, &totalChunks_, 4);
    PutAt(dmlhOffset_, odml.data(), static_cast<long>(odml.size()));
  }
  return failed_ ? WriteFaultFor(file_.Error()) : MovieFault::None;
}

MovieFault CAviWriter::Close() {
  if (!IsOpen())
    return MovieFault::NotOpen;
  MovieFault fault = MovieFault::None;
  if (compressed_ && !failed_) {
    fault = encoder_.Flush([this](const AVPacket& packet) {
      return WriteChunk(packet.data, static_cast<uint32_t>(packet.size), (packet.flags & AV_PKT_FLAG_KEY) != 0) ==
             MovieFault::None;
    });
  }
  const MovieFault finished = FinishSegment(true);
  const MovieFault patched = PatchHeaders();
  // Closing writes what is buffered and reports it; forcing the movie to disk is left to the system.
  const bool closed = file_.Close();
  encoder_.Close();
  chunks_.clear();
  segments_.clear();
  if (fault != MovieFault::None)
    return fault;
  if (finished != MovieFault::None)
    return finished;
  if (patched != MovieFault::None)
    return patched;
  return closed ? MovieFault::None : WriteFaultFor(file_.Error());
}
