// gen_sounds: makes the game's sound clips (engine, click, earnings jingle
// and three music loops) as small mono WAV files, from nothing but code,
// so every clip the game ships can be made again and checked.
//
//   gen_sounds DIR          writes the clips into DIR
//   gen_sounds --check DIR  exit status 0 when DIR holds them as made here
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Clip {
  const char* name;
  int rate;
  std::vector<float> samples;
};

// A small deterministic noise source, the same on every machine.
struct Noise {
  uint32_t state = 0x2545F491u;
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.f - 1.f;
  }
};

double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Adds a tone of a few partials with an attack-decay envelope.
void tone(std::vector<float>& out, int rate, double start, double length, double hz, float gain,
          std::initializer_list<std::pair<double, float>> partials, double attack = 0.01, double decay = 4.0) {
  auto first = static_cast<size_t>(start * rate);
  auto count = static_cast<size_t>(length * rate);
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double env = std::min(1.0, t / attack) * std::exp(-decay * t);
    // Every note ends at rest, so loops meet without a click.
    double tail = std::min(1.0, (length - t) / 0.02);
    double v = 0;
    for (auto [mult, amp] : partials) v += amp * std::sin(2 * kPi * hz * mult * t);
    out[first + i] += static_cast<float>(gain * env * tail * v);
  }
}

void kick(std::vector<float>& out, int rate, double start, float gain) {
  auto first = static_cast<size_t>(start * rate);
  double phase = 0;
  for (size_t i = 0; i < static_cast<size_t>(0.25 * rate) && first + i < out.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    phase += 2 * kPi * (45 + 90 * std::exp(-t * 30)) / rate;
    out[first + i] += static_cast<float>(gain * std::exp(-t * 14) * std::sin(phase));
  }
}

void hat(std::vector<float>& out, int rate, double start, float gain, Noise& n) {
  auto first = static_cast<size_t>(start * rate);
  float prev = 0;
  for (size_t i = 0; i < static_cast<size_t>(0.05 * rate) && first + i < out.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    float x = n.next();
    float hi = x - prev;  // a crude high-pass: brighter than plain noise
    prev = x;
    out[first + i] += static_cast<float>(gain * std::exp(-t * 90) * hi);
  }
}

void normalise(std::vector<float>& s, float peak) {
  float most = 0;
  for (float v : s) most = std::max(most, std::fabs(v));
  if (most > 0)
    for (float& v : s) v *= peak / most;
}

Clip engine() {
  // One second of a diesel idle: 50 firing pulses, a whole number of
  // cycles, so the loop is seamless.
  const int rate = 22050;
  Clip c{"engine", rate, std::vector<float>(rate)};
  Noise n;
  float rumble = 0;
  for (int i = 0; i < rate; ++i) {
    double t = static_cast<double>(i) / rate;
    double firing = std::pow(0.5 + 0.5 * std::sin(2 * kPi * 50 * t), 6.0);
    double body = 0.6 * std::sin(2 * kPi * 25 * t) + 0.3 * std::sin(2 * kPi * 50 * t) + 0.15 * std::sin(2 * kPi * 100 * t);
    rumble += 0.08f * (n.next() - rumble);
    c.samples[static_cast<size_t>(i)] = static_cast<float>(body * (0.5 + firing) + 0.8 * rumble * firing);
  }
  normalise(c.samples, 0.7f);
  return c;
}

Clip click() {
  const int rate = 22050;
  Clip c{"click", rate, std::vector<float>(static_cast<size_t>(0.06 * rate))};
  Noise n;
  for (size_t i = 0; i < c.samples.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    c.samples[i] = static_cast<float>(std::exp(-t * 120) * (0.7 * std::sin(2 * kPi * 1900 * t) + 0.3 * n.next()) +
                                      0.4 * std::exp(-t * 60) * std::sin(2 * kPi * 700 * t));
  }
  normalise(c.samples, 0.8f);
  return c;
}

Clip earnings() {
  // A rising four-note chime and a shimmer of coins.
  const int rate = 22050;
  Clip c{"earnings", rate, std::vector<float>(static_cast<size_t>(1.3 * rate))};
  const int notes[] = {72, 76, 79, 84};
  for (int k = 0; k < 4; ++k)
    tone(c.samples, rate, 0.09 * k, 1.3 - 0.09 * k, noteHz(notes[k]), 0.5f, {{1, 1.f}, {2.76, 0.35f}, {5.4, 0.12f}}, 0.003, 3.5);
  for (int k = 0; k < 14; ++k) tone(c.samples, rate, 0.3 + 0.05 * k, 0.25, 2400 + 300 * (k % 5), 0.12f, {{1, 1.f}}, 0.001, 25);
  normalise(c.samples, 0.8f);
  return c;
}

// Eight seconds at 120 beats a minute: four bars of four beats.
struct Song {
  const char* name;
  int chords[4][3];  // one triad a bar, MIDI notes
  int bassOctave;    // added to the chord's root
  bool drums;
  bool eighths;      // bass on every half beat
  double arpDecay;
};

Clip music(const Song& song) {
  const int rate = 11025;
  const double beat = 0.5;
  Clip c{song.name, rate, std::vector<float>(static_cast<size_t>(8 * rate))};
  Noise n;
  for (int bar = 0; bar < 4; ++bar) {
    const int* chord = song.chords[bar];
    double t0 = bar * 4 * beat;
    // Pad: the triad held for the bar.
    for (int k = 0; k < 3; ++k)
      tone(c.samples, rate, t0, 4 * beat, noteHz(chord[k]), 0.12f, {{1, 1.f}, {2, 0.3f}, {3, 0.1f}}, 0.25, 0.4);
    // Bass on the root.
    int steps = song.eighths ? 8 : 4;
    for (int s = 0; s < steps; ++s) {
      double len = 4 * beat / steps;
      tone(c.samples, rate, t0 + s * len, len, noteHz(chord[0] + song.bassOctave), 0.35f, {{1, 1.f}, {2, 0.4f}}, 0.01, 3.0);
    }
    // Arpeggio over the chord, up an octave, in eighths.
    for (int s = 0; s < 8; ++s) {
      int note = chord[s % 3] + 12 + (s >= 6 ? 12 : 0);
      tone(c.samples, rate, t0 + s * beat / 2, beat / 2, noteHz(note), 0.16f, {{1, 1.f}, {3, 0.15f}}, 0.005, song.arpDecay);
    }
    if (song.drums)
      for (int b = 0; b < 4; ++b) {
        if (b % 2 == 0) kick(c.samples, rate, t0 + b * beat, 0.6f);
        hat(c.samples, rate, t0 + b * beat + beat / 2, 0.25f, n);
      }
  }
  normalise(c.samples, 0.7f);
  return c;
}

std::vector<Clip> allClips() {
  std::vector<Clip> clips{engine(), click(), earnings()};
  // Menu: calm, C major I-vi-IV-V.
  clips.push_back(music({"music_menu", {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}, -24, false, false, 5.0}));
  // Road: driving, A minor i-VI-III-VII with drums.
  clips.push_back(music({"music_road", {{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62}}, -24, true, true, 7.0}));
  // Night: mellow, D dorian.
  clips.push_back(music({"music_night", {{62, 65, 69}, {55, 59, 62}, {60, 64, 67}, {57, 60, 64}}, -24, false, true, 3.0}));
  return clips;
}

std::vector<int16_t> pcm(const Clip& c) {
  std::vector<int16_t> out(c.samples.size());
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<int16_t>(std::lround(std::max(-1.f, std::min(1.f, c.samples[i])) * 32767.f));
  return out;
}

void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
}
void put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

std::string wav(const Clip& c) {
  std::vector<int16_t> data = pcm(c);
  auto bytes = static_cast<uint32_t>(data.size() * 2);
  std::string s = "RIFF";
  put32(s, 36 + bytes);
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1);  // PCM
  put16(s, 1);  // mono
  put32(s, static_cast<uint32_t>(c.rate));
  put32(s, static_cast<uint32_t>(c.rate * 2));
  put16(s, 2);
  put16(s, 16);
  s += "data";
  put32(s, bytes);
  for (int16_t v : data) put16(s, static_cast<uint16_t>(v));
  return s;
}

// The clip as written, compared sample by sample: the sine of another C
// library may differ in its last bit.
bool matches(const std::string& made, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (have.size() != made.size() || have.compare(0, 44, made, 0, 44) != 0) return false;
  for (size_t i = 44; i + 1 < made.size(); i += 2) {
    auto a = static_cast<int16_t>(static_cast<uint8_t>(made[i]) | static_cast<uint8_t>(made[i + 1]) << 8);
    auto b = static_cast<int16_t>(static_cast<uint8_t>(have[i]) | static_cast<uint8_t>(have[i + 1]) << 8);
    if (std::abs(a - b) > 2) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (!(argc == 2 && argv[1][0] != '-') && !check) {
    std::fprintf(stderr, "usage: gen_sounds DIR | gen_sounds --check DIR\n");
    return 2;
  }
  std::filesystem::path dir = argv[argc - 1];
  int bad = 0;
  for (const Clip& c : allClips()) {
    std::filesystem::path file = dir / (std::string(c.name) + ".wav");
    std::string made = wav(c);
    if (check) {
      if (!matches(made, file)) {
        std::fprintf(stderr, "gen_sounds: %s differs from what gen_sounds makes (run gen_sounds %s)\n",
                     file.string().c_str(), dir.string().c_str());
        ++bad;
      }
      continue;
    }
    std::filesystem::create_directories(dir);
    std::ofstream out(file, std::ios::binary);
    out << made;
    if (!out) {
      std::fprintf(stderr, "gen_sounds: cannot write %s\n", file.string().c_str());
      return 1;
    }
    std::printf("%s: %.2f s, %zu bytes\n", file.string().c_str(), static_cast<double>(c.samples.size()) / c.rate,
                made.size());
  }
  return bad ? 1 : 0;
}
