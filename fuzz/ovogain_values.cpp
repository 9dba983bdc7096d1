// ovogain's value converters (pixel format, CICP, CLLI, grid, jobs) and the list splitter beneath
// them, on the fuzzer's bytes as one option value. The trailing option byte picks the converter,
// or for the splitter its separator, value type and expected count.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/ovogain/args.h"
#include "apps/ovogain/value_helpers.h"
#include "fuzz/fuzz_support.h"

namespace {

template <typename Converter>
void Convert(const std::string& text) {
  const auto converted = Converter().from_str(text);
  if (converted) {
    (void)converted.value();
  } else {
    (void)converted.error().size();
  }
}

template <typename T>
void Split(const std::string& text, char separator, int expected_count) {
  std::vector<T> values;
  if (avif::ParseList(text, separator, expected_count, &values) && expected_count > 0) {
    // A successful parse with a count guarantees that many values, which the converters index.
    if (values.size() != static_cast<size_t>(expected_count)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const lumra::fuzz::OptionsAndInput in = lumra::fuzz::SplitTrailingOptions(data, size);
  const std::string text(reinterpret_cast<const char*>(in.data), in.size);
  switch (in.options % 8) {
    case 0: Convert<avif::PixelFormatConverter>(text); break;
    case 1: Convert<avif::CicpConverter>(text); break;
    case 2: Convert<avif::ClliConverter>(text); break;
    case 3: Convert<avif::GridOptionsConverter>(text); break;
    case 4: Convert<avif::JobsConverter>(text); break;
    default: {
      static constexpr char kSeparators[] = {'/', ',', 'x', ' '};
      const char separator = kSeparators[(in.options >> 3) % 4];
      const int expected_count = static_cast<int>((in.options >> 5) % 4);
      switch (in.options % 8) {
        case 5: Split<unsigned int>(text, separator, expected_count); break;
        case 6: Split<unsigned short>(text, separator, expected_count); break;
        default: Split<int>(text, separator, expected_count); break;
      }
    }
  }
  return 0;
}
