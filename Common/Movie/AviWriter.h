// Our RIFF AVI writer: one video stream ("vids", rate over scale the frame rate), the frame
// format from the image's header, one sample per frame, a legacy idx1 index and, once the file
// passes the segment limit, the OpenDML extension (AVIX segments with ix00 indexes and an indx
// super index), so a long uncompressed movie plays whole.
#pragma once

#include "../CDib/CDib.h"
#include "AviFormat.h"
#include "MovieFault.h"
#include "MovieFile.h"
#include "MovieWriter.h"
#include "VideoEncoder.h"

#include <cstdint>
#include <string>
#include <vector>

class CAviWriter : public CMovieWriter {
public:
  // The largest size of one RIFF segment: 1 GB, as players expect of the first one.
  static constexpr int64_t kDefaultSegmentLimit = int64_t{1} << 30;

  CAviWriter() = default;
  ~CAviWriter() override { Abandon(); }
  CAviWriter(const CAviWriter&) = delete;
  CAviWriter& operator=(const CAviWriter&) = delete;

  // Tests lower the limit to reach the OpenDML path without gigabytes.
  void SetSegmentLimit(int64_t bytes) { segmentLimit_ = bytes; }

  MovieKind Kind() const override { return kMovieAvi; }
  // The compressor's code must be one AVI offers ("" or "DIB ": the image's rows as they are).
  // The stream's rate is the movie's in hundredths over a scale of 100, or exactly (30000 over
  // 1001 for 29.97) when the rate says so.
  MovieFault Open(const char* path, const CDib& image, const MovieWriterOptions& options) override;
  MovieFault AddFrame(const CDib& image) override;
  MovieFault AddPacket(const unsigned char* data, int size, bool key) override;
  // Flushes the compressor, writes the indexes and fixes the headers.
  MovieFault Close() override;
  bool IsOpen() const override { return file_.IsOpen(); }
  long FramesAdded() const { return framesAdded_; }

private:
  struct ChunkEntry {
    int64_t dataOffset = 0; // from the start of the file, past the chunk header
    uint32_t size = 0;
    bool key = true;
  };
  struct SegmentEntry {
    int64_t indexOffset = 0;
    uint32_t indexSize = 0;
    uint32_t frames = 0;
  };

  MovieFault WriteHeaders(const CDib& image, MovieRate rate, const CodecEntry* codec);
  void WriteVideoProperties(const CDib& image, MovieRate rate);
  MovieFault WriteChunk(const void* data, uint32_t size, bool key);
  MovieFault FinishSegment(bool last);
  MovieFault StartSegment();
  MovieFault PatchHeaders();
  bool Put(const void* data, long size);
  bool PutCode(uint32_t code) { return Put(&code, 4); }
  bool PutAt(int64_t offset, const void* data, long size);
  int64_t Position() const { return file_.Position(); }
  void Abandon();

  CMovieFile file_;
  CVideoEncoder encoder_;
  MoviePicture picture_;
  MovieSegment segment_;
  std::string segmentTag_; // what a segment's INFO comment says
  bool compressed_ = false;
  uint32_t chunkId_ = 0;
  int64_t segmentLimit_ = kDefaultSegmentLimit;

  int64_t riffOffset_ = 0;   // header of the current RIFF segment
  int64_t moviOffset_ = 0;   // header of its movi list
  int64_t mainHeaderOffset_ = 0;
  int64_t streamHeaderOffset_ = 0;
  int64_t superIndexOffset_ = 0; // JUNK until the file needs OpenDML
  int64_t dmlhOffset_ = 0;

  AviMainHeader mainHeader_;
  AviStreamHeader streamHeader_;
  std::vector<ChunkEntry> chunks_; // of the current segment
  std::vector<SegmentEntry> segments_;
  uint32_t firstSegmentFrames_ = 0;
  uint32_t totalChunks_ = 0;
  uint32_t largestChunk_ = 0;
  long framesAdded_ = 0;
  bool failed_ = false;
};
