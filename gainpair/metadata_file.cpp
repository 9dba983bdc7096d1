// The gain-map metadata text file: lines of "--", a key and one or three numbers.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>

#include "gainpair/gainpair_input.h"

namespace {

constexpr size_t kMaxKeyLength = 127;

// Applies one key with its three values (a single value arrives already tripled). Numbers that
// are not finite, or a flag outside int, are refused: the library would get nonsense, and a
// float-to-int cast of them is undefined.
void parse_argument(uhdr_gainmap_metadata* metadata, const char* key, const float* values) {
  struct Triplet {
    const char* key;
    float* field;
  };
  const Triplet triplets[] = {
      {"maxContentBoost", metadata->max_content_boost}, {"minContentBoost", metadata->min_content_boost},
      {"gamma", metadata->gamma},                       {"offsetSdr", metadata->offset_sdr},
      {"offsetHdr", metadata->offset_hdr},
  };
  for (const Triplet& triplet : triplets) {
    if (std::strcmp(key, triplet.key) != 0) continue;
    if (std::isfinite(values[0]) && std::isfinite(values[1]) && std::isfinite(values[2])) {
      for (int i = 0; i < 3; ++i) triplet.field[i] = values[i];
      return;
    }
    break;
  }
  const bool finite = std::isfinite(values[0]);
  if (finite && std::strcmp(key, "hdrCapacityMin") == 0) {
    metadata->hdr_capacity_min = values[0];
  } else if (finite && std::strcmp(key, "hdrCapacityMax") == 0) {
    metadata->hdr_capacity_max = values[0];
  } else if (finite && std::strcmp(key, "useBaseColorSpace") == 0 && values[0] >= -2147483648.0f &&
             values[0] < 2147483648.0f) {
    metadata->use_base_cg = static_cast<int>(values[0]);
  } else {
    std::cout << " Ignoring argument " << key << std::endl;
  }
}

// Scans one line as "--%s %f %f %f" would, with the key bounded: the number of items read, or
// 0 when the key is longer than the limit (such a line is never a setting).
int ScanLine(const std::string& line, char (&key)[kMaxKeyLength + 1], float (&values)[3]) {
  int keyEnd = 0;
  if (std::sscanf(line.c_str(), "--%127s%n", key, &keyEnd) != 1) return 0;
  const char next = line.c_str()[keyEnd];
  if (std::strlen(key) == kMaxKeyLength && next != '\0' && !std::isspace(static_cast<unsigned char>(next))) {
    return 0;
  }
  const int count = std::sscanf(line.c_str() + keyEnd, "%f %f %f", &values[0], &values[1], &values[2]);
  return 1 + (count > 0 ? count : 0);
}

}  // namespace

bool GainpairInput::fillGainMapMetadataDescriptor() {
  FILE* file = OpenInput(metadataPath);
  if (file == nullptr) return false;
  // Lines of any length: getline grows its buffer as needed.
  char* buffer = nullptr;
  size_t capacity = 0;
  ssize_t length;
  while ((length = ::getline(&buffer, &capacity, file)) >= 0) {
    std::string line(buffer, static_cast<size_t>(length));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    char key[kMaxKeyLength + 1] = {};
    float values[3] = {0, 0, 0};
    switch (ScanLine(line, key, values)) {
      case 2:
        values[1] = values[2] = values[0];
        parse_argument(&gainMapMetadata, key, values);
        break;
      case 4:
        parse_argument(&gainMapMetadata, key, values);
        break;
      default:
        std::cout << " Ignoring line " << line << std::endl;
        break;
    }
  }
  std::free(buffer);
  fclose(file);
  return true;
}

void GainpairInput::writeGainMapMetadataToFile(const uhdr_gainmap_metadata* metadata,
                                               std::ostream& out) {
  auto uniform = [](const float* v) { return v[0] == v[1] && v[1] == v[2]; };
  const std::pair<const char*, const float*> triplets[] = {
      {"--maxContentBoost ", metadata->max_content_boost},
      {"--minContentBoost ", metadata->min_content_boost},
      {"--gamma ", metadata->gamma},
      {"--offsetSdr ", metadata->offset_sdr},
      {"--offsetHdr ", metadata->offset_hdr},
  };
  bool allUniform = true;
  for (const auto& triplet : triplets) allUniform = allUniform && uniform(triplet.second);
  for (const auto& [name, v] : triplets) {
    out << name << static_cast<double>(v[0]);
    if (!allUniform) out << " " << static_cast<double>(v[1]) << " " << static_cast<double>(v[2]);
    out << std::endl;
  }
  out << "--hdrCapacityMin " << static_cast<double>(metadata->hdr_capacity_min) << std::endl;
  out << "--hdrCapacityMax " << static_cast<double>(metadata->hdr_capacity_max) << std::endl;
  out << "--useBaseColorSpace " << metadata->use_base_cg << std::endl;
}
