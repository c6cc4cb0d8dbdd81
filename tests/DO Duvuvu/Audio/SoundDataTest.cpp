/*
 * Checks the path from an Ogg file or an in-memory sound resource to samples in the output format,
 * and on to an OpenAL buffer. The tests write small files or hand-built headers, run them through
 * OggStream, LoadOggSound or ConvertSoundResource, and compare frame counts and samples with
 * values worked out here. The output format comes from the global gAudioPrefs, so it has to be set
 * before a conversion runs. A recurring rule is that a conversion yields fewer samples than its
 * source holds, by as many bytes as the header of its form takes: 68 for the extended form, 22 for
 * the standard one.
 */
#include <gtest/gtest.h>

#include <AL/al.h>
#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "AudioPrefs.h"
#include "AudioTestSupport.h"
#include "Memory.h"
#include "ResultCodes.h"
#include "SoundData.h"
#include "SoundEffects.h"
#include "SourcePool.h"
#include "TestSupport.h"

namespace {

using audiotest::AudioTest;
using audiotest::WriteOgg;

class SoundDataTest : public AudioTest {
 protected:
  // gtest builds a new fixture for each test, so tests can reuse file names such as mono.ogg.
  testsupport::TempDir dir;
};

// Counts the entries of /proc/self/fd, which include "." and ".." and the descriptor that opendir
// itself holds. The extras are the same on each call, so only the difference between two counts
// means anything. If the directory can't be opened the result is 0.
int OpenDescriptorCount() {
  int count = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++count;
    closedir(d);
  }
  return count;
}

TEST_F(SoundDataTest, DecodedLengths) {
  const std::string mono = dir / "mono.ogg";
  const std::string stereo = dir / "stereo.ogg";
  WriteOgg(mono, 1, 44100, 44100);
  WriteOgg(stereo, 2, 22050, 11025);

  OggStream stream;
  ASSERT_EQ(stream.Open(mono.c_str()), 1);
  // One channel of 44100 frames at 2 bytes a sample makes 88200 bytes.
  EXPECT_EQ(stream.TotalBytes(), 88200);
  EXPECT_EQ(stream.Channels(), 1);
  // Rates are 16.16 fixed point: 44100 is 0xAC44, held in the upper half.
  EXPECT_EQ(stream.Rate(), 0xAC440000u);
  EXPECT_EQ(stream.ChunkSize(), 16384);
  std::vector<char> buffer(16384);
  const SInt32 n = stream.Read(buffer.data(), 16384);
  // A read may stop short of the size asked for, so only a range is checked; Tell must then agree
  // with the bytes actually returned.
  EXPECT_GT(n, 15360);
  EXPECT_LE(n, 16384);
  EXPECT_EQ(stream.Tell(), n);
  EXPECT_EQ(stream.Rewind(), 0);
  EXPECT_EQ(stream.Tell(), 0);

  // Opened again without a Close, so Open has to replace the file it already holds. 11025 frames
  // of two 16-bit channels make 44100 bytes.
  ASSERT_EQ(stream.Open(stereo.c_str()), 1);
  EXPECT_EQ(stream.TotalBytes(), 44100);
  stream.Close();
  EXPECT_EQ(stream.GetState(), OggStream::kClosed);
  EXPECT_EQ(stream.TotalBytes(), 0);
  EXPECT_EQ(stream.ChunkSize(), 0);

  // The whole-file load: 44100 frames in, 34 frames fewer out.
  SoundSample sample;
  ASSERT_EQ(LoadOggSound(&sample, mono.c_str()), 0);
  // The 34 missing frames are 68 bytes of 16-bit mono, the size of the extended header.
  EXPECT_EQ(GetSoundHeaderFrames(sample.Header()), 44066u);
  EXPECT_EQ(sample.command.code, kBufferCmd);
  EXPECT_EQ(sample.fileName, mono);
}

TEST_F(SoundDataTest, ResourceHeaderGivesTheFramesWritten) {
  const std::string mono = dir / "mono.ogg";
  WriteOgg(mono, 1, 44100, 44100);
  OggStream stream;
  ASSERT_EQ(stream.Open(mono.c_str()), 1);
  Handle resource = nullptr;
  // With no samples passed, the byte count alone sizes the block and sets the frames: 88200 bytes
  // / (1 channel * 2 bytes) = 44100.
  ASSERT_EQ(NewSoundHandle(&resource, 1, stream.Rate(), 16, 60, nullptr, stream.TotalBytes()), 0);
  SoundHeader* header = GetSoundHeader(resource);
  EXPECT_EQ(GetSoundHeaderFrames(header), 44100u);
  EXPECT_EQ(GetSoundHeaderDataOffset(header), 68);
  // The sound header starts 6 bytes into the resource, so the block is 6 + 68 bytes larger than
  // its samples.
  EXPECT_EQ(reinterpret_cast<Ptr>(header), *resource + 6);
  EXPECT_EQ(GetHandleBlockSize_Audio(resource), 6 + 68 + 88200);
  DisposeHandleBlock_Audio(resource);
}

// A resource of 16-bit samples, built in memory.
Handle MakeResource(SInt16 channels, UInt32 rate, const std::vector<SInt16>& samples) {
  Handle resource = nullptr;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can't be used in a function that
  // returns a value. The last argument is a byte count, hence the doubling. The caller disposes
  // the handle.
  EXPECT_EQ(NewSoundHandle(&resource, channels, rate, 16, 60, samples.data(),
                           static_cast<SInt32>(samples.size() * 2)),
            0);
  return resource;
}

// Copies the samples out as one interleaved run of frames times channels. The sample must have a
// header and hold 16-bit data, since neither is checked here.
std::vector<SInt16> Samples16(const SoundSample& sample) {
  SoundHeader* header = sample.Header();
  const size_t n = GetSoundHeaderFrames(header) * GetSoundHeaderChannels(header);
  std::vector<SInt16> out(n);
  std::memcpy(out.data(), GetSoundHeaderData(header), n * 2);
  return out;
}

TEST_F(SoundDataTest, ConversionKeepsHalvesOrMixes) {
  std::vector<SInt16> source(200);
  // Runs from -3000 to 4363, so the values fit 16 bits, differ from each other and include
  // negative ones that show how a mean is rounded.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<SInt16>(i * 37 - 3000);

  {  // 22050 Hz at "Sample Rate" 44100: no change.
    Handle resource = MakeResource(1, kRate22050, source);
    SoundSample sample;
    EXPECT_EQ(ConvertSoundResource(&sample, resource, 0), 1);
    const std::vector<SInt16> out = Samples16(sample);
    ASSERT_EQ(out.size(), 200u - 34u);
    // The output keeps the lower source rate: a conversion does not raise 22050 Hz to the
    // preferred 44100.
    EXPECT_EQ(GetSoundHeaderRate(sample.Header()), kRate22050);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], source[i]) << i;
    DisposeHandleBlock_Audio(resource);
  }
  {  // 44100 Hz at 22050: the mean of each pair.
    gAudioPrefs.sampleRate = kRate22050;
    Handle resource = MakeResource(1, kRate44100, source);
    SoundSample sample;
    EXPECT_EQ(ConvertSoundResource(&sample, resource, 1), 1);
    EXPECT_EQ(sample.command.code, kPlaySampleCmd);
    const std::vector<SInt16> out = Samples16(sample);
    ASSERT_EQ(out.size(), (200u - 34u) / 2);
    // The division rounds toward zero: the first pair, -3000 and -2963, sums to -5963 and gives
    // -2981, where a right shift would give -2982.
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], (source[2 * i] + source[2 * i + 1]) / 2) << i;
    DisposeHandleBlock_Audio(resource);
    // The preferences are global, so the rate is put back for the blocks that follow.
    gAudioPrefs.sampleRate = kRate44100;
  }
  {  // 32000 Hz at 22050: the integer ratio is 1, so each source sample is
     // four sub-steps, averaged over the 5 or 6 each output sample takes.
    gAudioPrefs.sampleRate = kRate22050;
    std::vector<SInt16> ramp(200);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<SInt16>(100 * i);
    Handle resource = MakeResource(1, 32000u << 16, ramp);
    SoundSample sample;
    ConvertSoundResource(&sample, resource, 0);
    const std::vector<SInt16> out = Samples16(sample);
    // Worked in integers from left to right: 332 * 22050 / 32000 = 228, and half of that is 114
    // samples.
    ASSERT_EQ(out.size(), (400u - 68u) * 22050u / 32000u / 2u);
    // There are 4 * 32000 / 22050, about 5.8, sub-steps to an output sample, so the groups end at
    // sub-steps 5, 11, 17, 23, 29 and 34. The last group shown covers 29 to 33: three of sample 7
    // and two of sample 8, (3*700 + 2*800) / 5 = 740.
    const std::vector<SInt16> expected = {20, 150, 300, 450, 600, 740};  // (4*0 + 100) / 5, (3*100 + 3*200) / 6, ...
    EXPECT_EQ(std::vector<SInt16>(out.begin(), out.begin() + 6), expected);
    DisposeHandleBlock_Audio(resource);
    gAudioPrefs.sampleRate = kRate44100;
  }
  {  // Stereo to 16-bit mono: (l + r) >> 1, rounding down.
    gAudioPrefs.stereo = 0;
    std::vector<SInt16> stereo = {-3, 0, 5, 6, -7, -8, 100, -101};
    // The padding keeps the four pairs clear of the 68 bytes that a conversion leaves out; the
    // pairs alone are only 16 bytes.
    stereo.resize(200, 1);
    Handle resource = MakeResource(2, kRate44100, stereo);
    SoundSample sample;
    ConvertSoundResource(&sample, resource, 0);
    const std::vector<SInt16> out = Samples16(sample);
    ASSERT_EQ(GetSoundHeaderChannels(sample.Header()), 1);
    ASSERT_GE(out.size(), 4u);
    // -3 + 0 shifted right gives -2, where a division would give -1. The third and fourth pairs,
    // with sums of -15 and -1, tell the two apart in the same way.
    EXPECT_EQ(out[0], -2);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(out[2], -8);
    EXPECT_EQ(out[3], -1);
    DisposeHandleBlock_Audio(resource);
  }
}

// Holds the samples last handed to RecordUpload, which is a plain function and so has to leave its
// result in a global.
std::vector<SInt16> gUpload;

UInt32 RecordUpload(ALSound*, UInt32, SInt32, const void* data, SInt32 bytes, SInt32) {
  gUpload.assign(static_cast<const SInt16*>(data), static_cast<const SInt16*>(data) + bytes / 2);
  return 1;
}

// Whatever the output format, a loaded file holds what converting its whole
// decoded resource gives, header and samples, and the effect uploaded from it
// is the decoder's output mixed to mono.
TEST_F(SoundDataTest, LoadedFileMatchesItsConvertedDecoding) {
  StartOpenAL();
  struct Prefs {
    UInt32 rate;
    UInt8 size;
    UInt8 stereo;
  };
  const Prefs formats[] = {{kRate44100, 16, 1}, {kRate44100, 16, 0}, {kRate22050, 16, 1},
                           {kRate11025, 16, 0}, {kRate44100, 8, 1},  {kRate22050, 8, 0}};
  struct File {
    int channels;
    long rate;
  };
  const File files[] = {{1, 44100}, {2, 44100}, {2, 22050}, {1, 11025}};
  for (const File& file : files) {
    const std::string path = dir / ("noise" + std::to_string(file.channels) + "x" + std::to_string(file.rate) + ".ogg");
    UInt32 seed = 7;
    // Noise from a fixed seed, restarted for each file, so a run can be repeated. Bits 8 to 23 of
    // the generator are scaled to -0.5 up to just under 0.5.
    WriteOgg(path, file.channels, file.rate, 3000, [&](long, int) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f - 0.5f;
    });
    OggStream stream;
    ASSERT_EQ(stream.Open(path.c_str()), 1);
    const SInt32 total = stream.TotalBytes();
    std::vector<SInt16> decoded(static_cast<size_t>(total / 2));
    SInt32 filled = 0;
    // A single read may return only part of what was asked for, so reads are repeated until the
    // whole decoding is in. The break keeps an early end or an error from looping for ever, and
    // the check after the loop reports it.
    while (filled < total) {
      const SInt32 n = stream.Read(reinterpret_cast<char*>(decoded.data()) + filled, total - filled);
      if (n < 1) break;
      filled += n;
    }
    ASSERT_EQ(filled, total);

    for (const Prefs& prefs : formats) {
      SCOPED_TRACE(path + " at " + std::to_string(prefs.rate >> 16) + " Hz, " + std::to_string(prefs.size) +
                   " bits, stereo " + std::to_string(prefs.stereo));
      gAudioPrefs.sampleRate = prefs.rate;
      gAudioPrefs.sampleSize = prefs.size;
      gAudioPrefs.stereo = prefs.stereo;
      Handle resource = MakeResource(static_cast<SInt16>(file.channels), stream.Rate(), decoded);
      SoundSample converted;
      ConvertSoundResource(&converted, resource, 0);
      // The resource goes before the converted sample is read, so the sample must own its data.
      DisposeHandleBlock_Audio(resource);
      SoundSample loaded;
      ASSERT_EQ(LoadOggSound(&loaded, path.c_str()), 0);
      ASSERT_NE(loaded.Header(), nullptr);
      ASSERT_NE(converted.Header(), nullptr);
      const SInt32 headerSize = GetSoundHeaderDataOffset(converted.Header());
      const SInt64 dataBytes = GetSoundHeaderDataBytes(converted.Header());
      ASSERT_EQ(GetSoundHeaderDataOffset(loaded.Header()), headerSize);
      ASSERT_EQ(GetSoundHeaderDataBytes(loaded.Header()), dataBytes);
      // One comparison covers header and samples, as the data follow the header directly.
      EXPECT_EQ(std::memcmp(loaded.Header(), converted.Header(), static_cast<size_t>(headerSize + dataBytes)), 0);
      EXPECT_EQ(loaded.command.code, kBufferCmd);

      ALSound sound;
      ASSERT_EQ(ALSound::LoadSample(&sound, &loaded, 0, nullptr), 1);
      // Formats that lower the file's rate or its sample size stop here. An 11025 Hz file at a
      // preferred 22050 goes on, since its rate is not raised.
      if (prefs.rate >> 16 < file.rate || prefs.size != 16) continue;
      // Unresampled 16-bit output: the buffer is the decoding itself, mixed
      // to mono, less the 68 bytes the converters never take.
      const size_t frames = (decoded.size() * 2 - 68) / (2 * file.channels);
      std::vector<SInt16> expected(frames);
      for (size_t f = 0; f < frames; ++f) {
        expected[f] = file.channels == 1 ? decoded[f]
                                         : static_cast<SInt16>((decoded[2 * f] + decoded[2 * f + 1]) >> 1);
      }
      ALint size = 0;
      alGetBufferi(ALSound::GetBuffer(&sound, 0), AL_SIZE, &size);
      EXPECT_EQ(size, static_cast<ALint>(frames * 2));
      // The same sound is loaded a second time with RecordUpload as its callback, so that the
      // samples themselves can be compared and not just their size.
      ASSERT_EQ(ALSound::LoadSample(&sound, &loaded, 1, RecordUpload), 1);
      EXPECT_EQ(gUpload, expected);
    }
  }
}

TEST_F(SoundDataTest, EightBitOffsetBinarySilenceBecomesZero) {
  // A standard-form resource: 8-bit mono, 128 is silence.
  Handle resource = NewHandleBlockClear_Audio(6 + 22 + 100);
  UInt8* header = reinterpret_cast<UInt8*>(*resource) + 6;
  const UInt32 length = 100;
  const UInt32 rate = kRate22050;
  // The fields are written by offset from the header's start: the length at 4, the rate at 8 and
  // the form at 20, with the samples from 22.
  std::memcpy(header + 4, &length, 4);
  std::memcpy(header + 8, &rate, 4);
  header[20] = kStdSoundHeader;
  std::memset(header + 22, 128, 100);
  // One sample off silence shows the shift by 128: 192 becomes 64, while the others become 0.
  header[22] = 128 + 64;
  SoundSample sample;
  ConvertSoundResource(&sample, resource, 0);
  SoundHeader* out = sample.Header();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(soundheader::Encode(out), kStdSoundHeader);
  ASSERT_EQ(GetSoundHeaderFrames(out), 100u - 22u);
  const auto* data = reinterpret_cast<const SInt8*>(GetSoundHeaderData(out));
  EXPECT_EQ(data[0], 64);
  for (UInt32 i = 1; i < 78; ++i) EXPECT_EQ(data[i], 0) << i;
  DisposeHandleBlock_Audio(resource);
}

TEST_F(SoundDataTest, ShortEffectsConvertToNothing) {
  StartOpenAL();
  // 34 mono frames are exactly the 68 bytes left out, and 33 are only 66, so the subtraction must
  // stop at zero and not wrap round.
  for (long frames : {0L, 10L, 33L, 34L}) {
    const std::string path = dir / ("short" + std::to_string(frames) + ".ogg");
    WriteOgg(path, 1, 44100, frames);
    SoundSample sample;
    ASSERT_EQ(LoadOggSound(&sample, path.c_str()), 0) << frames;
    ASSERT_NE(sample.Header(), nullptr);
    EXPECT_EQ(GetSoundHeaderFrames(sample.Header()), 0u) << frames;
    ALSound sound;
    EXPECT_EQ(ALSound::LoadSample(&sound, &sample, 0, nullptr), 1) << frames;
    // A sound with no frames still gets a buffer of its own.
    EXPECT_NE(ALSound::GetBuffer(&sound, 0), 0u);
  }
}

TEST_F(SoundDataTest, OpenCloseCyclesAndRefusals) {
  const std::string good = dir / "good.ogg";
  WriteOgg(good, 2, 44100, 2000);
  const int before = OpenDescriptorCount();
  OggStream stream;
  // There is no Close between the opens, so each Open must release the file before it or the
  // descriptor count checked below would grow.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(stream.Open(good.c_str()), 1);
  stream.Close();
  for (int i = 0; i < 20; ++i) {
    SoundSample sample;
    ASSERT_EQ(LoadOggSound(&sample, good.c_str()), 0);
  }
  EXPECT_EQ(OpenDescriptorCount(), before);

  const std::string text = dir / "not.ogg";
  std::ofstream(text) << "this is not an ogg file at all, just some text that goes on for a while";
  SoundSample sample;
  EXPECT_EQ(LoadOggSound(&sample, text.c_str()), kErrFailed);
  EXPECT_EQ(LoadOggSound(&sample, (dir / "missing.ogg").c_str()), kErrFailed);
  EXPECT_EQ(OpenDescriptorCount(), before);

  const std::string fast = dir / "96k.ogg";
  const std::string wide = dir / "6ch.ogg";
  // These two are real Ogg files, refused for their 96000 Hz rate and their six channels.
  WriteOgg(fast, 1, 96000, 960);
  WriteOgg(wide, 6, 22050, 441);
  EXPECT_EQ(stream.Open(fast.c_str()), 0);
  EXPECT_EQ(stream.Open(wide.c_str()), 0);
  EXPECT_EQ(LoadOggSound(&sample, wide.c_str()), kErrFailed);
  EXPECT_EQ(OpenDescriptorCount(), before);
}

std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the first count bytes, which must be no more than the vector holds. The temporary stream
// is closed at the end of the statement, so the file is complete on return.
void WriteBytes(const std::string& path, const std::vector<char>& bytes, size_t count) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(count));
}

TEST_F(SoundDataTest, OggCutInHalfLoadsWhatDecodes) {
  // Noise, so that the audio pages outweigh the headers and half the file
  // still holds whole pages.
  const std::string whole = dir / "whole.ogg";
  UInt32 seed = 1;
  WriteOgg(whole, 1, 44100, 88200, [&](long, int) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f - 0.5f;
  });
  SoundSample full;
  ASSERT_EQ(LoadOggSound(&full, whole.c_str()), 0);
  const std::vector<SInt16> wholeSamples = Samples16(full);
  // 88200 frames less the 34 left out.
  ASSERT_EQ(wholeSamples.size(), 88166u);

  const std::vector<char> bytes = ReadBytes(whole);
  const std::string half = dir / "half.ogg";
  WriteBytes(half, bytes, bytes.size() / 2);
  const int before = OpenDescriptorCount();
  OggStream stream;
  ASSERT_EQ(stream.Open(half.c_str()), 1);
  const SInt64 halfBytes = stream.TotalBytes64();
  // More than 68 bytes must decode, or nothing would be left to compare after the conversion;
  // 176400 is the whole file's 88200 frames at 2 bytes each.
  EXPECT_GT(halfBytes, 68);
  EXPECT_LT(halfBytes, 176400);
  stream.Close();

  SoundSample sample;
  ASSERT_EQ(LoadOggSound(&sample, half.c_str()), 0);
  const std::vector<SInt16> halfSamples = Samples16(sample);
  EXPECT_EQ(static_cast<SInt64>(halfSamples.size()), halfBytes / 2 - 34);
  // Has to stop the test on failure, because std::equal below would read past the end of
  // wholeSamples if the half were longer.
  ASSERT_LT(halfSamples.size(), 88166u);
  // What decodes is the start of the whole file, sample for sample.
  EXPECT_TRUE(std::equal(halfSamples.begin(), halfSamples.end(), wholeSamples.begin()));

  // Cut inside the headers nothing can decode.
  const std::string headless = dir / "headless.ogg";
  WriteBytes(headless, bytes, 200);
  EXPECT_EQ(LoadOggSound(&sample, headless.c_str()), kErrFailed);
  EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(SoundDataTest, EmptyStreamDoesNotRewind) {
  const std::string path = dir / "empty.ogg";
  WriteOgg(path, 2, 44100, 0);
  OggStream stream;
  // A file with headers and no audio opens normally, unlike one that is refused.
  ASSERT_EQ(stream.Open(path.c_str()), 1);
  EXPECT_EQ(stream.TotalBytes(), 0);
  char buffer[1024];
  EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0);
  // With nothing to go back to, Rewind reports vorbisfile's end-of-file code; the stream must
  // still answer reads and Tell afterwards.
  EXPECT_EQ(stream.Rewind(), OV_EOF);
  EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0);
  EXPECT_EQ(stream.Tell(), 0);
}

TEST_F(SoundDataTest, ShortResourceHeaderCopyStaysInside) {
  // 10 bytes leave 4 after the 6-byte prefix, too few to reach the form byte at offset 20 of the
  // header.
  Handle tiny = NewHandleBlockClear_Audio(10);
  EXPECT_EQ(GetSoundHeader(tiny), nullptr);
  SoundSample sample;
  EXPECT_EQ(ConvertSoundResource(&sample, tiny, 0), 0);
  DisposeHandleBlock_Audio(tiny);
}

// A resource's header is handed on only when its block holds the whole
// header of its form: 22 bytes for the standard one, 68 for the extended.
TEST_F(SoundDataTest, ResourceHeaderOnlyWhenItsFormFits) {
  struct Case {
    SInt32 headerBytes;
    UInt8 encode;
    bool handedOn;
  };
  for (const Case& c :
       {Case{21, kStdSoundHeader, false}, Case{22, kStdSoundHeader, true}, Case{30, kExtSoundHeader, false},
        Case{67, kExtSoundHeader, false}, Case{68, kExtSoundHeader, true}}) {
    Handle resource = NewHandleBlockClear_Audio(6 + c.headerBytes);
    // The guard keeps the write inside the block. A 21-byte header just holds its form byte yet is
    // still one short of the standard form.
    if (c.headerBytes > 20) (*resource)[6 + 20] = static_cast<char>(c.encode);
    EXPECT_EQ(GetSoundHeader(resource) != nullptr, c.handedOn) << c.headerBytes;
    SoundSample sample;
    // Run for refused headers as well, to show that a conversion copes with them; the result
    // itself is not compared.
    ConvertSoundResource(&sample, resource, 0);
    DisposeHandleBlock_Audio(resource);
  }
}

// A header that claims more frames than its block holds, or frames and
// channels beyond any block, converts only the frames that are there.
TEST_F(SoundDataTest, ClaimedFramesAreBoundByTheBlock) {
  struct Claim {
    UInt32 frames;
    UInt32 channels;
  };
  // The second claim's product is far beyond 32 bits, so the bound can't come from simply
  // multiplying the header's counts.
  for (const Claim& claim : {Claim{1000000, 1}, Claim{0xFFFFFFFF, 0x7FFFFFFF}}) {
    for (UInt32 rate : {kRate44100, kRate22050}) {
      gAudioPrefs.sampleRate = rate;
      Handle resource = MakeResource(1, kRate44100, std::vector<SInt16>(100, 1000));
      soundheader::Set32(GetSoundHeader(resource), soundheader::kFrames, claim.frames);
      soundheader::Set32(GetSoundHeader(resource), soundheader::kChannels, claim.channels);
      SoundSample sample;
      ConvertSoundResource(&sample, resource, 0);
      DisposeHandleBlock_Audio(resource);
      ASSERT_NE(sample.Header(), nullptr);
      const std::vector<SInt16> out = Samples16(sample);
      // All 100 frames come through, not 66: the claim exceeds the block, so what is there sets
      // the count. At 22050 Hz each pair makes one, giving 50.
      EXPECT_EQ(out.size(), rate == kRate44100 ? 100u : 50u) << claim.frames;
      // The mean of two equal samples is the same value, so 1000 is expected at both rates, and a
      // different value would point to data from elsewhere.
      EXPECT_EQ(std::count(out.begin(), out.end(), 1000), static_cast<std::ptrdiff_t>(out.size())) << claim.frames;
    }
  }
}

TEST_F(SoundDataTest, HeaderAccessorsByForm) {
  UInt8 bytes[100] = {};
  auto* header = reinterpret_cast<SoundHeader*>(bytes);
  // The same zeroed bytes serve for both forms, with only the form byte changed. For the
  // compressed form the accessors give 0 or null.
  bytes[20] = kCmpSoundHeader;
  EXPECT_EQ(GetSoundHeaderRate(header), 0u);
  EXPECT_EQ(GetSoundHeaderChannels(header), 0);
  EXPECT_EQ(GetSoundHeaderDataOffset(header), 0);
  EXPECT_EQ(GetSoundHeaderData(header), nullptr);
  EXPECT_EQ(GetSoundHeaderRate(nullptr), 0u);
  bytes[20] = kStdSoundHeader;
  // The standard form has a fixed layout, so 8 bits and one channel follow from the form byte
  // alone.
  EXPECT_EQ(GetSoundHeaderSampleSize(header), 8);
  EXPECT_EQ(GetSoundHeaderChannels(header), 1);
  EXPECT_EQ(GetSoundHeaderDataOffset(header), 22);
}

}  // namespace
