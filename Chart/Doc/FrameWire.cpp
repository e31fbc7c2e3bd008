#include "FrameWire.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kWireMagic = 0x44465650; // "PVFD"

// What stands behind the chart of one description.
enum : uint8_t {
  kNoPicture = 0,
  kSamePicture = 1, // the picture the channel carried last
  kNewPicture = 2,  // width, height, bits, palette and pixels follow
};

// Depths the renderer turns into textures (an 8-bit picture carries its palette).
bool DrawableBits(int32_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

class WireOut {
public:
  explicit WireOut(std::vector<unsigned char>& out) : out_(out) {}
  void Context(const char*) {}
  void U8(const uint8_t& v) { out_.push_back(v); }
  void U16(const int16_t& v) { Put(static_cast<uint16_t>(v), 2); }
  void U32(const uint32_t& v) { Put(v, 4); }
  void I32(const int32_t& v) { Put(static_cast<uint32_t>(v), 4); }
  void U64(uint64_t v) { Put(v, 8); }
  void F32(const float& v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    Put(bits, 4);
  }
  // A text field of size bytes: its length up to the first NUL, then those bytes.
  void Text(const char* field, size_t size, const char*) {
    const size_t length = strnlen(field, size);
    Put(length, 4);
    out_.insert(out_.end(), field, field + length);
  }
  void Bytes(const void* data, size_t length) {
    const auto* p = static_cast<const unsigned char*>(data);
    out_.insert(out_.end(), p, p + length);
  }

private:
  void Put(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      out_.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
  std::vector<unsigned char>& out_;
};

class WireIn {
public:
  WireIn(const unsigned char* bytes, size_t size) : p_(bytes), left_(size) {}
  bool Ok() const { return why_.empty(); }
  const std::string& Why() const { return why_; }
  size_t Left() const { return left_; }
  void Fail(const std::string& why) {
    if (why_.empty())
      why_ = why;
    left_ = 0;
  }
  void Context(const char* what) { what_ = what; }

  void U8(uint8_t& v) { v = static_cast<uint8_t>(Get(1)); }
  void U16(int16_t& v) { v = static_cast<int16_t>(static_cast<uint16_t>(Get(2))); }
  void U32(uint32_t& v) { v = static_cast<uint32_t>(Get(4)); }
  void I32(int32_t& v) { v = static_cast<int32_t>(static_cast<uint32_t>(Get(4))); }
  uint64_t U64() { return Get(8); }
  void F32(float& v) {
    const auto bits = static_cast<uint32_t>(Get(4));
    std::memcpy(&v, &bits, 4);
  }
  // A text of at most size bytes without a NUL inside, into a field of size bytes (the rest
  // zero, so a shorter text is terminated).
  void Text(char* field, size_t size, const char* name) {
    const uint64_t length = Get(4);
    if (!Ok())
      return;
    if (length > size)
      return Fail(std::string(name) + " of " + std::to_string(length) + " bytes is longer than its " +
                  std::to_string(size));
    if (length > left_)
      return Fail(std::string("the message ends inside ") + name);
    if (std::memchr(p_, 0, length))
      return Fail(std::string(name) + " holds a NUL byte");
    std::memset(field, 0, size);
    std::memcpy(field, p_, length);
    Skip(length);
  }
  // The next length bytes, or null (and the message refused) when fewer came.
  const unsigned char* Bytes(uint64_t length) {
    if (!Ok())
      return nullptr;
    if (length > left_) {
      Fail(std::string("the message ends inside ") + what_);
      return nullptr;
    }
    const unsigned char* at = p_;
    Skip(length);
    return at;
  }

private:
  uint64_t Get(int bytes) {
    if (!Ok())
      return 0;
    if (left_ < static_cast<size_t>(bytes)) {
      Fail(std::string("the message ends inside ") + what_);
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
      v |= static_cast<uint64_t>(p_[i]) << (8 * i);
    Skip(static_cast<size_t>(bytes));
    return v;
  }
  void Skip(uint64_t n) {
    p_ += n;
    left_ -= n;
  }
  const unsigned char* p_;
  size_t left_;
  const char* what_ = "the header";
  std::string why_;
};

template <class Io, class Font>
void FontFields(Io& io, Font& font, const char* name) {
  io.F32(font.size);
  io.I32(font.style);
  io.Text(font.face, sizeof font.face, name);
  io.U32(font.colour);
}

// Every field of a description but its picture, in wire order; Frame is const for writing.
template <class Io, class Frame>
void DescriptionFields(Io& io, Frame& d) {
  io.Context("the placement");
  for (auto* v : {&d.state.x, &d.state.reserved0, &d.state.y, &d.state.widthScale, &d.state.heightScale,
                   &d.state.spin, &d.state.tilt, &d.state.reserved7, &d.state.ease, &d.state.dataSet,
                   &d.state.reserved10, &d.state.reserved11})
    io.F32(*v);
  io.I32(d.state.frame);
  io.U16(d.state.reserved13);
  io.U16(d.state.selectedMark);
  io.F32(d.aspectRatio);
  io.I32(d.antiAliasing);

  io.Context("the chart settings");
  for (auto* v : {&d.style, &d.visibility, &d.lighting, &d.gridLines})
    io.I32(*v);
  io.U32(d.gridColour);
  io.I32(d.tickLength);
  io.I32(d.tickLines);
  io.U32(d.tickColour);
  io.U32(d.wallColour);
  io.U8(d.seeBack);
  io.U8(d.seeLeft);
  io.U8(d.seeBottom);
  io.F32(d.dataMin);
  io.F32(d.dataMax);
  for (auto* v : {&d.placement, &d.seriesWidth, &d.seriesDepth})
    io.I32(*v);
  io.U8(d.animateData);
  io.I32(d.showSet);
  for (auto& colour : d.setColour)
    io.U32(colour);

  io.Context("the texts");
  FontFields(io, d.titleFont, "the title's typeface");
  FontFields(io, d.valuesFont, "the values' typeface");
  io.I32(d.decimalPlaces);
  io.I32(d.spacing);
  io.Text(d.title, sizeof d.title, "the title");
  io.Text(d.prefix, sizeof d.prefix, "the prefix");
  io.Text(d.suffix, sizeof d.suffix, "the suffix");

  io.Context("the textures");
  io.Text(d.wallTexture.name, sizeof d.wallTexture.name, "the wall texture's name");
  for (auto& texture : d.setTexture)
    io.Text(texture.name, sizeof texture.name, "a set texture's name");

  io.Context("the values");
  for (auto& row : d.values)
    for (auto& v : row)
      io.F32(v);
  for (auto& v : d.currentValues)
    io.F32(v);
}

int LabelCount(const FrameDescription& d) {
  int n = kMaxLabels;
  while (n > 0 && d.labels[n - 1][0] == 0)
    --n;
  return n;
}

std::string PictureSize(int32_t width, int32_t height, int32_t bits) {
  return std::to_string(width) + " x " + std::to_string(height) + " at " + std::to_string(bits) + " bits";
}

// A picture's width, height, bits, palette and pixels, rebuilt into a picture of our own.
std::shared_ptr<CDib> ReadPicture(WireIn& in) {
  in.Context("the picture");
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 0;
  uint32_t paletteEntries = 0;
  in.I32(width);
  in.I32(height);
  in.I32(bits);
  in.U32(paletteEntries);
  if (!in.Ok())
    return nullptr;
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide || !DrawableBits(bits)) {
    in.Fail("a picture of " + PictureSize(width, height, bits) + " cannot be drawn (sides 1 to " +
            std::to_string(kMaxImageSide) + ", 8, 16, 24 or 32 bits)");
    return nullptr;
  }
  const auto expectedEntries = static_cast<uint32_t>(CDib::PaletteSizeFor(bits));
  if (paletteEntries != expectedEntries) {
    in.Fail("a picture at " + std::to_string(bits) + " bits comes with " + std::to_string(paletteEntries) +
            " palette entries, not " + std::to_string(expectedEntries));
    return nullptr;
  }
  const unsigned char* palette = in.Bytes(uint64_t{paletteEntries} * sizeof(PaletteEntry));
  const uint64_t pixelBytes = in.U64();
  if (!in.Ok())
    return nullptr;
  const uint64_t expectedBytes = static_cast<uint64_t>(CDib::RowLengthFor(width, bits)) * static_cast<uint64_t>(height);
  if (pixelBytes != expectedBytes) {
    in.Fail("a picture of " + PictureSize(width, height, bits) + " needs " + std::to_string(expectedBytes) +
            " bytes of pixels, not " + std::to_string(pixelBytes));
    return nullptr;
  }
  if (pixelBytes > in.Left()) {
    in.Fail("a picture of " + PictureSize(width, height, bits) + " needs " + std::to_string(expectedBytes) +
            " bytes of pixels, the message has " + std::to_string(in.Left()) + " left");
    return nullptr;
  }
  const unsigned char* pixels = in.Bytes(pixelBytes);
  std::shared_ptr<CDib> picture;
  try {
    picture = std::make_shared<CDib>(1, 1, 24);
  } catch (const std::bad_alloc&) {
    in.Fail("not enough memory for the picture");
    return nullptr;
  }
  if (!picture->Create(width, height, bits) || !picture->Pixels() ||
      static_cast<uint64_t>(picture->RowLength()) * static_cast<uint64_t>(picture->Height()) != pixelBytes ||
      static_cast<uint32_t>(picture->PaletteSize()) != paletteEntries) {
    in.Fail("not enough memory for a picture of " + PictureSize(width, height, bits));
    return nullptr;
  }
  if (paletteEntries > 0)
    std::memcpy(picture->Palette(), palette, paletteEntries * sizeof(PaletteEntry));
  std::memcpy(picture->Pixels(), pixels, pixelBytes);
  return picture;
}

void WritePicture(WireOut& out, const CDib& picture) {
  out.I32(picture.Width());
  out.I32(picture.Height());
  out.I32(picture.BitsPerPixel());
  out.U32(static_cast<uint32_t>(picture.PaletteSize()));
  out.Bytes(picture.Palette(), static_cast<size_t>(picture.PaletteSize()) * sizeof(PaletteEntry));
  const uint64_t pixelBytes =
      static_cast<uint64_t>(picture.RowLength()) * static_cast<uint64_t>(picture.Height());
  out.U64(pixelBytes);
  out.Bytes(picture.Pixels(), pixelBytes);
}

} // namespace

bool CFrameWireWriter::Write(const FrameDescription* frames, int count, std::vector<unsigned char>& out) {
  if (!frames || count < 1 || count > kMostFrameDescriptions)
    return false;
  const size_t before = out.size();
  const CDib* sent = sent_;
  try {
    WireOut wire(out);
    wire.U32(kWireMagic);
    wire.I32(count);
    for (int i = 0; i < count; ++i) {
      const FrameDescription& d = frames[i];
      DescriptionFields(wire, d);
      const int labels = LabelCount(d);
      wire.I32(labels);
      for (int k = 0; k < labels; ++k)
        wire.Text(d.labels[k], sizeof d.labels[k], "a label");
      const CDib* picture = d.background && d.background->Pixels() ? d.background : nullptr;
      if (!picture) {
        wire.U8(kNoPicture);
      } else if (picture == sent && picture->Width() == sentWidth_ && picture->Height() == sentHeight_ &&
                 picture->BitsPerPixel() == sentBits_) {
        wire.U8(kSamePicture);
      } else {
        wire.U8(kNewPicture);
        WritePicture(wire, *picture);
        sent = picture;
        sentWidth_ = picture->Width();
        sentHeight_ = picture->Height();
        sentBits_ = picture->BitsPerPixel();
      }
    }
  } catch (const std::bad_alloc&) {
    out.resize(before);
    Forget();
    return false;
  }
  sent_ = sent;
  return true;
}

void CFrameWireWriter::Forget() {
  sent_ = nullptr;
  sentWidth_ = sentHeight_ = sentBits_ = 0;
}

bool CFrameWireReader::Read(const unsigned char* bytes, size_t size, FrameDescription* frames, int& count,
                            std::string& why) {
  WireIn in(bytes, bytes ? size : 0);
  uint32_t magic = 0;
  int32_t described = 0;
  in.U32(magic);
  in.I32(described);
  if (in.Ok() && magic != kWireMagic)
    in.Fail("it is not a frame description");
  if (in.Ok() && (described < 1 || described > kMostFrameDescriptions))
    in.Fail(std::to_string(described) + " descriptions in one message, not 1 or " +
            std::to_string(kMostFrameDescriptions));
  FrameDescription read[kMostFrameDescriptions];
  std::shared_ptr<const CDib> last = last_;
  std::vector<std::shared_ptr<const CDib>> shown;
  for (int i = 0; i < described && in.Ok(); ++i) {
    FrameDescription& d = read[i];
    DescriptionFields(in, d);
    in.Context("the labels");
    int32_t labels = 0;
    in.I32(labels);
    if (in.Ok() && (labels < 0 || labels > kMaxLabels))
      in.Fail(std::to_string(labels) + " labels, not 0 to " + std::to_string(kMaxLabels));
    for (int k = 0; k < labels && in.Ok(); ++k)
      in.Text(d.labels[k], sizeof d.labels[k], "a label");
    in.Context("the picture");
    uint8_t kind = kNoPicture;
    in.U8(kind);
    if (!in.Ok())
      break;
    if (kind == kSamePicture) {
      if (!last)
        in.Fail("a description shows the picture before, and none came");
      d.background = last.get();
      shown.push_back(last);
    } else if (kind == kNewPicture) {
      if (std::shared_ptr<CDib> picture = ReadPicture(in)) {
        last = picture;
        d.background = picture.get();
        shown.push_back(std::move(picture));
      }
    } else if (kind != kNoPicture) {
      in.Fail("the picture's kind " + std::to_string(kind) + " is unknown");
    }
  }
  if (in.Ok() && in.Left() > 0)
    in.Fail(std::to_string(in.Left()) + " bytes follow the last description");
  if (!in.Ok()) {
    why = "the frame description is damaged: " + in.Why();
    return false;
  }
  for (int i = 0; i < described; ++i)
    frames[i] = read[i];
  count = described;
  last_ = std::move(last);
  shown_ = std::move(shown);
  return true;
}
