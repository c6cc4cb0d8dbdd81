/*
 * Makes sound files for the audio tests and measures what OpenAL plays. A test's body can run in a
 * child process whose OpenAL renders into a wave file; the parent then reads that file's samples
 * back and can judge them by level. While sound plays, the device's clock, converted to frames at
 * 44100 Hz, places events in that file and times the gaps between pumps. Configuration goes
 * through environment variables, so it has to be set before OpenAL starts.
 */
#include "AudioTestSupport.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "AudioPrefs.h"
#include "AudioStartup.h"
#include "EarlyChannels.h"
#include "SourcePool.h"
#include "TestSupport.h"

namespace audiotest {

void WriteOgg(const std::string& path, int channels, long rate, long frames,
              const std::function<float(long, int)>& sample) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) {
    vorbis_info_clear(&vi);
    std::fclose(file);
    FAIL() << "libvorbisenc refused " << channels << " channels at " << rate << " Hz";
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 12345);
  ogg_packet header, comments, codes;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codes);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codes);
  ogg_page page;
  // Flushing puts the three header packets out on their own pages, since Vorbis audio has to begin
  // on a fresh page.
  while (ogg_stream_flush(&os, &page)) {
    std::fwrite(page.header, 1, page.header_len, file);
    std::fwrite(page.body, 1, page.body_len, file);
  }
  auto value = [&](long f, int c) {
    return sample ? sample(f, c) : static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * f / rate));
  };
  long done = 0;
  bool eos = false;
  while (!eos) {
    // Feeds at most 1024 frames a turn: 2500 frames go in as 1024, 1024 and 452. The next turn has
    // none left and writes 0, which tells the encoder that the sound has ended; without it the
    // last page would never be marked and the loop would not finish.
    const long n = std::min(1024L, frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (long f = 0; f < n; ++f)
        for (int c = 0; c < channels; ++c) buffer[c][f] = value(done + f, c);
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      // The packet argument is null because the bitrate manager takes the block and hands out its
      // packets below.
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page)) {
          std::fwrite(page.header, 1, page.header_len, file);
          std::fwrite(page.body, 1, page.body_len, file);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  // The encoder's state refers to vi, so the block and the state are cleared first and vi last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  std::fclose(file);
}

std::vector<int16_t> ReadWaveData(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples;
  // Skips the RIFF id, the file size and the WAVE id, four bytes each. A missing file gives no
  // bytes, so the loop is not entered and the result is empty.
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    uint32_t size;
    std::memcpy(&size, &bytes[pos + 4], 4);
    if (std::memcmp(&bytes[pos], "data", 4) == 0) {
      // A size larger than what the file holds is cut to the bytes present, and an odd last byte
      // is dropped.
      const size_t n = std::min<size_t>(size, bytes.size() - pos - 8) / 2;
      samples.resize(n);
      std::memcpy(samples.data(), &bytes[pos + 8], n * 2);
      return samples;
    }
    // Chunks are padded to an even length: one of 16 bytes moves on by 24, one of 17 by 26.
    pos += 8 + size + (size & 1);
  }
  return samples;
}

// Takes every channels-th value from channel on: for {3, 9, 4, 9} and channel 0 of 2 that is
// sqrt((9 + 16) / 2), about 3.54. A channel without samples gives 0.
double Rms(const std::vector<int16_t>& interleaved, int channel, int channels) {
  double sum = 0;
  size_t count = 0;
  for (size_t i = channel; i < interleaved.size(); i += channels) {
    sum += static_cast<double>(interleaved[i]) * interleaved[i];
    ++count;
  }
  return count ? std::sqrt(sum / count) : 0.0;
}

void AudioTest::SetUp() {
  InitAudioGlobals();
  SetDefaultAudioPrefs(&gAudioPrefs);
}

void AudioTest::TearDown() {
  ShutdownAudioForTesting();
  ExitAudioGlobals();
}

namespace {

struct WrittenConfig {
  pid_t writer;
  std::string name;
};

std::vector<WrittenConfig>& OpenALConfigs() {
  static std::vector<WrittenConfig> configs;
  return configs;
}

// OpenAL Soft may read the file whenever it starts, so it goes only when the
// process ends; a forked child that exits must leave its parent's files.
void RemoveOpenALConfigs() {
  for (const WrittenConfig& config : OpenALConfigs())
    if (config.writer == getpid()) std::remove(config.name.c_str());
}

}  // namespace

std::string WriteOpenALConfig(const std::string& text) {
  std::string name = std::filesystem::temp_directory_path() / "duvuvu-alsoft-XXXXXX";
  const int fd = mkstemp(name.data());
  // The call to empty() builds the static list before the handler is registered, so at exit the
  // handler runs before the list is destroyed. Testing for an empty list before the push registers
  // it once, and a forked child inherits both.
  if (fd >= 0 && OpenALConfigs().empty()) std::atexit(RemoveOpenALConfigs);
  if (fd >= 0) OpenALConfigs().push_back({getpid(), name});
  if (fd >= 0) {
    const ssize_t written = write(fd, text.data(), text.size());
    (void)written;
    close(fd);
  }
  setenv("ALSOFT_CONF", name.c_str(), 1);
  return name;
}

std::vector<int16_t> PlayInWaveChild(const std::string& folder, const std::function<void()>& body) {
  if (IsOpenALStarted() || IsEarlyOpenALStarted()) {
    ADD_FAILURE() << "OpenAL was started in this process: a child would keep its configuration";
    return {};
  }
  const std::string wave = folder + "/heard.wav";
  const testsupport::ChildResult child = testsupport::RunInChild(
      [&] {
        // Without the output limiter a full-scale sound is written as it was played.
        const std::string config = folder + "/alsoft.conf";
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before body can start OpenAL.
        std::ofstream(config) << "[general]\nsample-type = int16\nchannels = stereo\nfrequency = 44100\n"
                                 "hrtf = false\ndither = false\noutput-limiter = false\n[wave]\nfile = "
                              << wave << "\n";
        setenv("ALSOFT_CONF", config.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        body();
        // Closing the device writes the wave file's sizes.
        ShutdownAudioForTesting();
        // _Exit skips the exit handlers and destructors copied from the parent, and with them the
        // flushing of output, so buffered failure messages are written out first. The exit status
        // carries the failure to the parent.
        std::fflush(nullptr);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      60000);
  EXPECT_TRUE(child.exited && child.exitStatus == 0)
      << "the child ended with status " << child.exitStatus << ", signal " << child.signal
      << (child.timedOut ? ", timed out" : "") << "\n"
      << child.stdoutText << child.stderrText;
  return ReadWaveData(wave);
}

// Needs a current context, so build it after OpenAL has started. Without a device or the clock
// extension get_ stays null and available() is false; the other calls must not be made then.
RenderedFrames::RenderedFrames() : device_(alcGetContextsDevice(alcGetCurrentContext())) {
  if (device_ && alcIsExtensionPresent(device_, "ALC_SOFT_device_clock"))
    get_ = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device_, "alcGetInteger64vSOFT"));
}

int64_t RenderedFrames::operator()() const {
  ALCint64SOFT nanoseconds = 0;
  get_(device_, ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
  // Multiplying first keeps the fraction until the end: 10000000 ns gives 441 frames. The product
  // fits 64 bits for about 58 hours of sound.
  return nanoseconds * 44100 / 1000000000;
}

void RenderedFrames::WaitForNextStep() const {
  const int64_t from = (*this)();
  while ((*this)() == from) usleep(500);
}

// An end of -1 means that no pump has run, so the first one records no gap. If one ends at frame
// 1000 and the next starts at 1441, the gap is 441. During body, lastStart() still gives the
// previous pump's start.
void PumpWatch::Pump(const std::function<void()>& body) {
  const int64_t start = rendered_();
  if (lastEnd_ >= 0) longestBetween_ = std::max(longestBetween_, start - lastEnd_);
  body();
  lastStart_ = start;
  lastEnd_ = rendered_();
}

}  // namespace audiotest
